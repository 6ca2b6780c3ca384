/*
 * Tests for the store of FTP profiles and firewall entries, kept as "[Profiles\name]" and
 * "[Firewalls\name]" sections of internet.ini. Each test starts from an empty settings folder
 * supplied by SettingsFolderTest, seeds raw store text with WriteStore and checks the result with
 * StoreText. A profile is found by name without regard to case. Saving or loading a profile makes
 * it the current server, and ListProfiles returns that server's position in the sorted list.
 */
#include "ftp/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "ftp/profile_rules.h"
#include "settings_folder_fixture.h"
#include "util/recording_prompt.h"

namespace luma {
namespace {

using ProfileStoreTest = test::SettingsFolderTest;

// A new record and a record loaded from an entry with no values get different defaults:
// PassiveMode is true on a new record but false after a load, SavePassword goes from true to
// false, and SocksPort goes from 0 to 60.
TEST_F(ProfileStoreTest, NewRecordsAndMissingValuesHaveTheirOwnDefaults) {
    const TProfile fresh;
    EXPECT_EQ(fresh.KeyName, "Untitled");
    EXPECT_EQ(fresh.ItemName, "");
    EXPECT_EQ(fresh.Port, "21");
    EXPECT_TRUE(fresh.PassiveMode);
    EXPECT_EQ(fresh.Timeout, 60);

    const TFirewall freshFirewall;
    EXPECT_EQ(freshFirewall.ItemName, "Untitled");
    EXPECT_TRUE(freshFirewall.SavePassword);
    EXPECT_TRUE(freshFirewall.Shared);
    EXPECT_EQ(freshFirewall.FirewallType, ftProxy);
    EXPECT_EQ(freshFirewall.SocksPort, 0);

    // Entries that exist without any values, and entries that do not exist at all.
    WriteStore("[Profiles\\Bare]\n[Firewalls\\Bare]\n");
    // Both an empty section and a section that does not exist load successfully, so a missing
    // entry is not an error for LoadFromRegistry.
    for (const std::string name : {"Bare", "Absent"}) {
        TProfile profile;
        // The leftover HostName must not survive the load, which shows that loading resets every
        // field instead of merging into the record.
        profile.HostName = "left over";
        ASSERT_TRUE(profile.LoadFromRegistry(name));
        TProfile expected;
        expected.KeyName = name;
        expected.ItemName = name;
        expected.PassiveMode = false;
        EXPECT_EQ(profile, expected) << name;

        TFirewall firewall;
        ASSERT_TRUE(firewall.LoadFromRegistry(name));
        EXPECT_EQ(firewall.ItemName, name);
        EXPECT_FALSE(firewall.SavePassword);
        EXPECT_TRUE(firewall.Shared);
        EXPECT_EQ(firewall.FirewallType, ftProxy);
        EXPECT_EQ(firewall.SocksPort, 60);
        EXPECT_EQ(firewall.SocksPassword, "");
    }
}

// The same stored text goes into both PassiveMode and Timeout, so each case checks both readings.
// Trailing spaces are accepted, while hex, "$", "+" and trailing letters fall back to the
// defaults. "99999999999" still reads as a true flag, but it overflows int32_t, so Timeout falls
// back to 60.
TEST_F(ProfileStoreTest, NumbersAndFlagsReadAsDecimalTextWithDefaultsForAnythingElse) {
    struct Case {
        const char* stored;
        bool passive;  // default off
        int32_t timeout;  // default 60
    };
    const Case cases[] = {
        {"1", true, 1},      {"0", false, 0},          {"7", true, 7},           {"-5", true, -5},
        {"", false, 60},     {"yes", false, 60},       {"0x10", false, 60},      {"$10", false, 60},
        {"3 ", true, 3},     {"12abc", false, 60},     {"99999999999", true, 60}, {"+4", false, 60},
    };
    for (const Case& c : cases) {
        WriteStore(std::string("[Profiles\\P]\nPassiveMode=") + c.stored + "\nTimeout=" + c.stored + "\n");
        TProfile profile;
        ASSERT_TRUE(profile.LoadFromRegistry("P"));
        EXPECT_EQ(profile.PassiveMode, c.passive) << c.stored;
        EXPECT_EQ(profile.Timeout, c.timeout) << c.stored;
    }
}

TEST_F(ProfileStoreTest, ProfilesRoundTripWithoutPlainPasswordsInTheFile) {
    TProfile profile;
    profile.HostName = "ftp.example.org";
    profile.HostDirName = "/www/photos";
    profile.Password = "Sw0rdfish!";
    profile.Port = "2121";
    profile.Username = "maria";
    profile.Comment = "  spaces kept  ";
    profile.Firewall = "Office";
    profile.PassiveMode = false;
    profile.Timeout = 30;
    // Saving sets both KeyName and ItemName to the name it was saved under.
    ASSERT_TRUE(profile.SaveToRegistry("Home Site"));
    EXPECT_EQ(profile.KeyName, "Home Site");
    EXPECT_EQ(profile.ItemName, "Home Site");

    TProfile read;
    ASSERT_TRUE(read.LoadFromRegistry("home site"));  // names compare without regard to case
    TProfile expected = profile;
    // KeyName takes the spelling passed to the load, while ItemName keeps the stored "Home Site".
    expected.KeyName = "home site";
    EXPECT_EQ(read, expected);

    TFirewall firewall;
    firewall.Comment = "proxy at work";
    firewall.SocksPassword = "s0cks-secret";
    firewall.SocksServer = "socks.example.org";
    firewall.SocksUserCode = "u1";
    firewall.SavePassword = false;
    firewall.Shared = false;
    firewall.FirewallType = ftSocks5;
    firewall.SocksPort = 1080;
    ASSERT_TRUE(firewall.SaveToRegistry("Office"));
    TFirewall readFirewall;
    ASSERT_TRUE(readFirewall.LoadFromRegistry("Office"));
    EXPECT_EQ(readFirewall, firewall);

    const std::string text = StoreText();
    // Neither password may appear in the file as plain text.
    EXPECT_EQ(text.find("Sw0rdfish"), std::string::npos) << text;
    EXPECT_EQ(text.find("s0cks-secret"), std::string::npos) << text;
    EXPECT_NE(text.find("[Profiles\\Home Site]"), std::string::npos) << text;
    EXPECT_NE(text.find("[Firewalls\\Office]"), std::string::npos) << text;
    // Passwords are stored in the "v1:" form produced by the text cipher.
    EXPECT_NE(text.find("Password=v1:"), std::string::npos) << text;
}

TEST_F(ProfileStoreTest, StoreIsCreatedPrivate) {
    TProfile profile;
    ASSERT_TRUE(profile.SaveToRegistry("A"));
    struct stat info {};
    ASSERT_EQ(stat(Store().c_str(), &info), 0);
    // Masking with 0777 keeps only the permission bits, so the check requires read and write for
    // the owner and nothing for anyone else.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(ProfileStoreTest, TamperedPasswordReadsAsEmpty) {
    TProfile profile;
    profile.Password = "secret";
    profile.HostName = "h";
    ASSERT_TRUE(profile.SaveToRegistry("A"));
    std::string text = StoreText();
    // The offset 15 skips the 12 characters of "Password=v1:" and 3 more, so the change lands
    // inside the enciphered value.
    const std::size_t at = text.find("Password=v1:") + 15;
    // Choosing between 'Q' and 'R' guarantees that the character really changes.
    text[at] = text[at] == 'Q' ? 'R' : 'Q';
    WriteStore(text);
    TProfile read;
    ASSERT_TRUE(read.LoadFromRegistry("A"));
    // A value that fails to decipher reads as empty, and the other fields still load.
    EXPECT_EQ(read.Password, "");
    EXPECT_EQ(read.HostName, "h");

    WriteStore("[Profiles\\A]\nPassword=secret\n");  // written by hand in plain text
    ASSERT_TRUE(read.LoadFromRegistry("A"));
    // A plain value without the "v1:" form is not accepted as a password either.
    EXPECT_EQ(read.Password, "");
}

TEST_F(ProfileStoreTest, ListingIsInCaseInsensitiveOrderAndFindsTheCurrentServer) {
    std::vector<std::string> list{"stale"};
    // With no store the result is -1, and the list is emptied, so "stale" does not remain.
    EXPECT_EQ(ListProfiles(list), -1);  // no store yet
    EXPECT_TRUE(list.empty());

    // This store mixes two case variants of alpha, a nested section below Beta, firewall sections
    // and an unrelated section. Only the direct children of the profiles section are listed, each
    // once; for the two alpha variants the first spelling, "alpha", is kept.
    WriteStore("[Profiles]\nCurrentServer=BETA\n"
               "[Profiles\\gamma]\n[Profiles\\Beta]\n[profiles\\alpha]\n[Profiles\\Alpha]\n"
               "[Profiles\\Beta\\Deeper]\n[Firewalls\\zeta]\n[Firewalls\\Eta]\n[Other]\n");
    // 1 is the position of "Beta" in the sorted list, matched against CurrentServer=BETA without
    // regard to case.
    EXPECT_EQ(ListProfiles(list), 1);
    EXPECT_EQ(list, (std::vector<std::string>{"alpha", "Beta", "gamma"}));

    std::vector<std::string> firewalls;
    ListFirewalls(firewalls);
    EXPECT_EQ(firewalls, (std::vector<std::string>{"Eta", "zeta"}));
    // FirewallExists ignores case and looks only at firewall sections, so the profile "gamma" is
    // not found.
    EXPECT_TRUE(FirewallExists("ZETA"));
    EXPECT_FALSE(FirewallExists("gamma"));
}

TEST_F(ProfileStoreTest, LoadingAndSavingMakeTheCurrentServer) {
    TProfile profile;
    ASSERT_TRUE(profile.SaveToRegistry("One"));
    ASSERT_TRUE(profile.SaveToRegistry("Two"));
    EXPECT_EQ(CurrentServer(), "Two");
    ASSERT_TRUE(profile.LoadFromRegistry("One"));
    std::vector<std::string> list;
    // Loading "One" makes it current, at position 0.
    EXPECT_EQ(ListProfiles(list), 0);

    // Renaming in the edit dialog saves under the new name and keeps the old entry.
    ASSERT_TRUE(profile.SaveToRegistry("Uno"));
    // 2 is the position of "Uno", the entry saved last.
    EXPECT_EQ(ListProfiles(list), 2);
    EXPECT_EQ(list, (std::vector<std::string>{"One", "Two", "Uno"}));

    // Firewall entries leave the current server alone.
    TFirewall firewall;
    ASSERT_TRUE(firewall.SaveToRegistry("F"));
    ASSERT_TRUE(firewall.LoadFromRegistry("F"));
    EXPECT_EQ(CurrentServer(), "Uno");
}

TEST_F(ProfileStoreTest, ReadingAStoredProfileWritesNothing) {
    TProfile saved;
    saved.HostName = "ftp.example.org";
    saved.Password = "s3cret";
    ASSERT_TRUE(saved.SaveToRegistry("Site"));
    ASSERT_TRUE(saved.SaveToRegistry("Other"));
    const std::string before = StoreText();

    TProfile read;
    // Unlike LoadFromRegistry, ReadStoredProfile leaves the current server alone, so the store
    // text stays byte for byte the same.
    ASSERT_TRUE(ReadStoredProfile("SITE", read));
    EXPECT_EQ(read.HostName, "ftp.example.org");
    EXPECT_EQ(read.Password, "s3cret");
    // ItemName comes from the stored spelling "Site", not from the "SITE" that was asked for.
    EXPECT_EQ(read.ItemName, "Site");
    EXPECT_EQ(StoreText(), before) << "the current server must stay Other";

    // Absent and refused names fail and leave the record alone.
    for (const std::string name : {"Absent", "bad\\name", ""}) {
        TProfile untouched;
        untouched.HostName = "kept";
        EXPECT_FALSE(ReadStoredProfile(name, untouched)) << name;
        EXPECT_EQ(untouched.HostName, "kept");
    }
}

TEST_F(ProfileStoreTest, DeleteRemovesTheEntryAndResetsTheObject) {
    TProfile profile;
    profile.HostName = "h";
    ASSERT_TRUE(profile.SaveToRegistry("Keep"));
    ASSERT_TRUE(profile.SaveToRegistry("Gone"));
    // A nested section is added below "Gone" to check that deleting also removes sections under
    // the entry.
    WriteStore(StoreText() + "[Profiles\\Gone\\Below]\nX=1\n");
    // The name to delete is matched without regard to case.
    ASSERT_TRUE(profile.DeleteFromRegistry("GONE"));
    TProfile expected;
    expected.ItemName = "Gone";  // reset leaves ItemName as it was
    EXPECT_EQ(profile, expected);
    std::vector<std::string> list;
    ListProfiles(list);
    EXPECT_EQ(list, std::vector<std::string>{"Keep"});
    // No section starting with "[Profiles\Gone" remains, nested ones included.
    EXPECT_EQ(StoreText().find("[Profiles\\Gone"), std::string::npos);

    TFirewall firewall;
    firewall.Comment = "c";
    ASSERT_TRUE(firewall.SaveToRegistry("Office"));
    ASSERT_TRUE(firewall.DeleteFromRegistry("Office"));
    // After a delete the firewall record equals a newly built one.
    EXPECT_EQ(firewall, TFirewall());
    EXPECT_FALSE(FirewallExists("Office"));
}

TEST_F(ProfileStoreTest, NamesThatCannotBeSectionsAreRefusedWithTheMessage) {
    TProfile profile;
    ASSERT_TRUE(profile.SaveToRegistry("Good"));
    const std::string before = StoreText();
    // The refused names contain a "]", a backslash, a line break, a carriage return or trailing
    // white space, or are empty.
    for (const std::string name : {"a]b", "a\\b", "line\nbreak", "cr\rx", "", "blank ", "tab\t"}) {
        TRecordingPrompt prompt;
        EXPECT_FALSE(profile.SaveToRegistry(name, prompt)) << name;
        EXPECT_FALSE(profile.LoadFromRegistry(name, prompt)) << name;
        EXPECT_FALSE(profile.DeleteFromRegistry(name, prompt)) << name;
        TFirewall firewall;
        EXPECT_FALSE(firewall.SaveToRegistry(name, prompt)) << name;
        // Each of the four calls reports exactly one message through the prompt.
        ASSERT_EQ(prompt.messages.size(), 4u);
        EXPECT_EQ(prompt.messages[0].text, InvalidNameCharsMessage("profile"));
        EXPECT_EQ(prompt.messages[0].icon, TMsgIcon::Information);
        EXPECT_EQ(prompt.messages[3].text, InvalidNameCharsMessage("firewall"));
        // The overload without a prompt refuses the name as well.
        EXPECT_FALSE(firewall.SaveToRegistry(name));
    }
    // A refused name leaves KeyName and the store file unchanged.
    EXPECT_EQ(profile.KeyName, "Good");
    EXPECT_EQ(StoreText(), before);
}

TEST_F(ProfileStoreTest, AValueThatCannotBeStoredFailsTheWholeSave) {
    TProfile profile;
    profile.HostName = "h";
    ASSERT_TRUE(profile.SaveToRegistry("A"));
    const std::string before = StoreText();
    // A line break inside a value cannot be stored, so the whole save fails and nothing already in
    // the file is changed.
    profile.Comment = "two\nlines";
    EXPECT_FALSE(profile.SaveToRegistry("A"));
    EXPECT_EQ(StoreText(), before);
}

// When a firewall section has no ItemName, the section's own name is used, and saving under that
// name keeps a single entry.
TEST_F(ProfileStoreTest, FirewallWithoutItemNameReadsItsEntryName) {
    WriteStore("[Firewalls\\Lab]\nComment=no item name\n");
    TFirewall firewall;
    ASSERT_TRUE(firewall.LoadFromRegistry("Lab"));
    EXPECT_EQ(firewall.ItemName, "Lab");
    ASSERT_TRUE(firewall.SaveToRegistry(firewall.ItemName));
    std::vector<std::string> list;
    ListFirewalls(list);
    EXPECT_EQ(list, std::vector<std::string>{"Lab"});
}

TEST_F(ProfileStoreTest, CurrentProfileIsOneSharedObject) {
    CurrentProfile().HostName = "shared";
    // CurrentProfile returns the same object on every call, so changes made through one call are
    // seen by the next.
    EXPECT_EQ(&CurrentProfile(), &CurrentProfile());
    EXPECT_EQ(CurrentProfile().HostName, "shared");
    CurrentProfile().Clear();
    EXPECT_EQ(CurrentProfile().HostName, "");
}

}  // namespace
}  // namespace luma
