// lumatrans-cli firewalls [add NAME ... | remove NAME]
//
// The firewall (proxy) entries that server profiles connect through, from a terminal.

#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/firewall_args.h"
#include "cli/password_input.h"
#include "ftp/profile.h"
#include "ftp/profile_rules.h"

namespace luma::cli {

namespace {

int Usage(const std::string& error) { return UsageError("firewalls", error); }

// Prints to standard error with the command's prefix and returns 1, the failure status named in
// kFirewallsUsage.
int Fail(const std::string& message) {
    std::fprintf(stderr, "lumatrans-cli firewalls: %s\n", message.c_str());
    return 1;
}

// Entries whose load fails are left out without a message. When none remain, the hint goes to
// standard error and the status is still 0.
int List() {
    std::vector<std::string> names;
    ListFirewalls(names);
    std::vector<TFirewall> entries;
    for (const std::string& name : names) {
        TFirewall entry;
        if (entry.LoadFromRegistry(name)) entries.push_back(std::move(entry));
    }
    if (entries.empty()) {
        std::fprintf(stderr, "No firewall entries are stored; add one with: lumatrans-cli firewalls add NAME "
                             "--type socks5 --server HOST\n");
        return 0;
    }
    std::fputs(FormatFirewallTable(entries).c_str(), stdout);
    return 0;
}

// The name is checked before the password is read, so a taken name fails without consuming
// standard input. Without --password-stdin, the password field is not set here.
int Add(TFirewallsArgs& parsed) {
    if (FirewallExists(parsed.Name) && !parsed.Replace)
        return Fail("a firewall entry named '" + parsed.Name + "' is already stored (give --replace to replace it)");
    if (parsed.PasswordFromStdin && !ReadPasswordLine(parsed.Firewall.SocksPassword, "Proxy password: "))
        return Fail("no password on standard input");
    if (!parsed.Firewall.SaveToRegistry(parsed.Name))
        return Fail("the firewall entry could not be stored in " + InternetStorePath());
    return 0;
}

// The entry is found through IndexOfName and deleted under the name as ListFirewalls returns it.
int Remove(const std::string& name) {
    std::vector<std::string> names;
    ListFirewalls(names);
    const int index = IndexOfName(names, name);
    if (index < 0) return Fail("no firewall entry named '" + name + "' is stored");
    TFirewall entry;
    if (!entry.DeleteFromRegistry(names[static_cast<size_t>(index)]))
        return Fail("the firewall entry could not be removed from " + InternetStorePath());
    return 0;
}

}  // namespace

// Usage errors are reported before any action runs.
int RunFirewalls(const std::vector<std::string>& args) {
    TFirewallsArgs parsed = ParseFirewallsArgs(args);
    if (!parsed.Error.empty()) return Usage(parsed.Error);
    switch (parsed.Action) {
        case TFirewallsAction::Help:
            std::fputs(kFirewallsUsage, stdout);
            return 0;
        case TFirewallsAction::List:
            return List();
        case TFirewallsAction::Add:
            return Add(parsed);
        case TFirewallsAction::Remove:
            return Remove(parsed.Name);
    }
    // Reached only if Action holds a value outside the four enumerators.
    return 2;
}

}  // namespace luma::cli
