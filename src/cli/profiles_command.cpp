// lumatrans-cli profiles [add NAME ... | remove NAME]
//
// The FTP server profiles from a terminal. Listing reads the store without changing it; adding
// saves the profile (which makes it the current one, as in the profile dialog).

#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/password_input.h"
#include "cli/profile_args.h"
#include "ftp/profile.h"
#include "ftp/profile_rules.h"

namespace luma::cli {

namespace {

// For problems with the arguments, as opposed to Fail below, which reports failed actions with
// status 1.
int Usage(const std::string& error) { return UsageError("profiles", error); }

int Fail(const std::string& message) {
    std::fprintf(stderr, "lumatrans-cli profiles: %s\n", message.c_str());
    return 1;
}

// Rows whose stored profile cannot be read are skipped, but the marker is compared with the index
// in the full name list, so skipping does not move it to another row.
int List() {
    std::vector<std::string> names;
    const int current = ListProfiles(names);
    std::vector<TProfileRow> rows;
    for (size_t i = 0; i < names.size(); ++i) {
        TProfileRow row{names[i], {}, static_cast<int>(i) == current};
        if (!ReadStoredProfile(names[i], row.Profile)) continue;
        rows.push_back(std::move(row));
    }
    // The hint goes to stderr with status 0, so stdout stays empty when nothing is stored.
    if (rows.empty()) {
        std::fprintf(stderr, "No profiles are stored; add one with: lumatrans-cli profiles add NAME --host HOST\n");
        return 0;
    }
    std::fputs(FormatProfileTable(rows).c_str(), stdout);
    return 0;
}

// The name and firewall checks run before the password is read, so a refused add never prompts or
// reads standard input.
int Add(TProfilesArgs& parsed) {
    std::vector<std::string> names;
    ListProfiles(names);
    if (IndexOfName(names, parsed.Name) >= 0 && !parsed.Replace) {
        return Fail("a profile named '" + parsed.Name + "' is already stored (give --replace to replace it)");
    }
    if (!parsed.Profile.Firewall.empty() && !FirewallExists(parsed.Profile.Firewall)) {
        return Fail("no firewall entry named '" + parsed.Profile.Firewall + "' is stored");
    }
    // Without --password-stdin the profile is saved with whatever Password the parsed profile
    // holds.
    if (parsed.PasswordFromStdin && !ReadPasswordLine(parsed.Profile.Password)) {
        return Fail("no password on standard input");
    }
    if (!parsed.Profile.SaveToRegistry(parsed.Name)) {
        return Fail("the profile could not be stored in " + InternetStorePath());
    }
    return 0;
}

int Remove(const std::string& name) {
    std::vector<std::string> names;
    ListProfiles(names);
    // The profile is deleted under the name as stored rather than as typed, which matters when the
    // two differ in letter case.
    const int index = IndexOfName(names, name);
    if (index < 0) return Fail("no profile named '" + name + "' is stored");
    // A default profile is enough here; only its delete call is used.
    TProfile profile;
    if (!profile.DeleteFromRegistry(names[static_cast<size_t>(index)])) {
        return Fail("the profile could not be removed from " + InternetStorePath());
    }
    return 0;
}

}  // namespace

int RunProfiles(const std::vector<std::string>& args) {
    TProfilesArgs parsed = ParseProfilesArgs(args);
    if (!parsed.Error.empty()) return Usage(parsed.Error);
    switch (parsed.Action) {
        case TProfilesAction::Help:
            std::fputs(kProfilesUsage, stdout);
            return 0;
        case TProfilesAction::List:
            return List();
        case TProfilesAction::Add:
            return Add(parsed);
        case TProfilesAction::Remove:
            return Remove(parsed.Name);
    }
    // Reached only if Action holds a value outside the enum.
    return 2;
}

}  // namespace luma::cli
