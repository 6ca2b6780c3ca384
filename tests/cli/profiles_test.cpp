// lumatrans-cli profiles end to end: adding with the password on standard input, listing without
// passwords, replacing, removing, refused names and the exit statuses; no server needed.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "ftp/profile.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

using luma::test::ShellQuote;
using luma::test::TCommandResult;

// Each test gets a fresh config folder, so the profile store internet.ini starts out absent.
class CliProfiles : public ::testing::Test {
protected:
    // Runs `lumatrans-cli profiles ARGS` with stdinText on its standard input; both outputs are read.
    TCommandResult Profiles(const std::string& args, const std::string& stdinText = "") const {
        // printf '%s' writes stdinText exactly, adding no newline, so a test controls whether a
        // line end is present; the empty default gives an empty standard input.
        return luma::test::RunCommand("printf '%s' " + ShellQuote(stdinText) + " | LUMATRANS_CONFIG_DIR=" +
                                      ShellQuote(Config()) + " " + ShellQuote(LUMA_CLI_PATH) + " profiles " + args +
                                      " 2>&1");
    }
    fs::path Config() const { return dir_ / "config"; }
    std::string StoreText() const { return luma::test::ReadFileBytes(Config() / "internet.ini"); }

    // Reads a profile the way the upload does, from this test's store.
    bool Stored(const std::string& name, luma::TProfile& profile) const {
        // ReadStoredProfile runs inside this process and finds the store through
        // LUMATRANS_CONFIG_DIR. The variable is removed afterwards so that nothing else in the
        // process is pointed at this test's folder.
        setenv("LUMATRANS_CONFIG_DIR", Config().c_str(), 1);
        const bool found = luma::ReadStoredProfile(name, profile);
        unsetenv("LUMATRANS_CONFIG_DIR");
        return found;
    }

    luma::test::TempDir dir_;
};

TEST_F(CliProfiles, AddedProfilesAreListedWithoutPasswordsAndStoredEnciphered) {
    // With no arguments the command lists profiles; with an empty store it says so and still exits
    // 0.
    const TCommandResult empty = Profiles("");
    EXPECT_EQ(empty.status, 0);
    EXPECT_NE(empty.out.find("No profiles are stored"), std::string::npos) << empty.out;

    // The password comes only on standard input, and this one ends in CRLF.
    EXPECT_EQ(Profiles("add Site --host ftp.example.org --user alice --password-stdin --folder /www --timeout 20 "
                       "--comment 'family pages'",
                       "hunter2-pw\r\n")
                  .status,
              0);
    // backup-pw comes with no line end at all, the other form of input.
    EXPECT_EQ(Profiles("add Backup --host 10.0.0.2 --port 2121 --active --tls --password-stdin", "backup-pw").status, 0);

    const TCommandResult list = Profiles("");
    EXPECT_EQ(list.status, 0) << list.out;
    // The last added is the current one.
    EXPECT_NE(list.out.find("* Backup  10.0.0.2:2121             (default)  active tls  (none)\n"), std::string::npos)
        << list.out;
    // Rows are padded into columns. A profile with a user shows user@host:port and one without
    // shows host:port, and the current profile is marked with *.
    EXPECT_NE(list.out.find("\n  Site    alice@ftp.example.org:21  /www       passive     (none)\n"), std::string::npos)
        << list.out;
    // Neither the listing nor the store file may contain a password as plain text.
    for (const char* secret : {"hunter2-pw", "backup-pw"}) {
        EXPECT_EQ(list.out.find(secret), std::string::npos) << list.out;
        EXPECT_EQ(StoreText().find(secret), std::string::npos) << StoreText();
    }
    EXPECT_EQ(Profiles("").out, list.out) << "listing changes nothing, not even the current profile";

    // The password arrives whole: the line end (CRLF included) is not part of it.
    luma::TProfile site;
    // Looking up "site" finds the profile added as "Site", so names match regardless of case.
    ASSERT_TRUE(Stored("site", site));
    EXPECT_EQ(site.Password, "hunter2-pw");
    EXPECT_EQ(site.Username, "alice");
    EXPECT_EQ(site.Timeout, 20);
    EXPECT_EQ(site.Comment, "family pages");
    EXPECT_TRUE(site.PassiveMode);
    luma::TProfile backup;
    ASSERT_TRUE(Stored("Backup", backup));
    EXPECT_EQ(backup.Password, "backup-pw");
    EXPECT_EQ(backup.Port, "2121");
    EXPECT_FALSE(backup.PassiveMode);
    EXPECT_TRUE(backup.UseTls);
    EXPECT_FALSE(site.UseTls);
}

TEST_F(CliProfiles, ExistingNamesNeedReplaceAndRemovingNeedsAStoredName) {
    ASSERT_EQ(Profiles("add Site --host old.example.org --password-stdin", "old-pw\n").status, 0);
    const std::string before = StoreText();

    // SITE counts as the same name as Site, so without --replace it is refused with status 1 and
    // the store stays byte for byte the same.
    const TCommandResult taken = Profiles("add SITE --host new.example.org");
    EXPECT_EQ(taken.status, 1) << taken.out;
    EXPECT_NE(taken.out.find("--replace"), std::string::npos) << taken.out;
    EXPECT_EQ(StoreText(), before);

    ASSERT_EQ(Profiles("add SITE --host new.example.org --replace").status, 0);
    luma::TProfile site;
    ASSERT_TRUE(Stored("Site", site));
    EXPECT_EQ(site.HostName, "new.example.org");
    EXPECT_EQ(site.Password, "") << "a replaced profile keeps nothing of the old one";

    // Removing a name that is not stored is a failure (status 1), not a usage error; the second
    // removal of site fails for the same reason.
    EXPECT_EQ(Profiles("remove Absent").status, 1);
    EXPECT_EQ(Profiles("remove site").status, 0);
    EXPECT_FALSE(Stored("Site", site));
    EXPECT_EQ(Profiles("remove site").status, 1);

    // A firewall entry that is not stored is refused rather than kept as a dangling name.
    EXPECT_EQ(Profiles("add Walled --host h --firewall Corp").status, 1);
    EXPECT_FALSE(Stored("Walled", site));
}

TEST_F(CliProfiles, RefusedNamesAndBadArgumentsAreUsageErrors) {
    // A slash, a backslash, a ']' and a trailing space are all refused, both when adding and when
    // removing, with status 2.
    const char* const refusedNames[] = {"add 'a/b' --host h", "add 'a\\b' --host h", "add 'x]' --host h",
                                        "add 'trailing ' --host h", "remove 'a]b'"};
    for (const char* args : refusedNames) {
        SCOPED_TRACE(args);
        const TCommandResult r = Profiles(args);
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_NE(r.out.find("Sorry, a profile name cannot contain any of the following characters:"),
                  std::string::npos)
            << r.out;
    }
    const char* const badArguments[] = {
        "add Site",                              // no host
        "add --host h",                          // no name
        "add Site --host h --password secret",   // passwords never on the command line
        "add Site --host h --port 70000",
        "add Site --host h --port x",
        "add Site --host h --timeout 0",
        "add Site --host h --bogus",
        "remove",
        "remove A B",
        "rename A B",
    };
    for (const char* args : badArguments) {
        SCOPED_TRACE(args);
        const TCommandResult r = Profiles(args);
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_EQ(r.out.find("secret"), std::string::npos) << "the refused password is not echoed:\n" << r.out;
    }
    // Every refused command stops before the store file is created.
    EXPECT_FALSE(fs::exists(Config() / "internet.ini")) << "nothing refused was stored";

    // --help exits 0 and names --password-stdin as the way to give a password.
    const TCommandResult help = Profiles("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--password-stdin"), std::string::npos);
}

}  // namespace
