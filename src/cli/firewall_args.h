#pragma once
// The arguments of `lumatrans-cli firewalls` and the table it prints, apart from the store.

#include <string>
#include <vector>

#include "ftp/profile.h"

namespace luma::cli {

enum class TFirewallsAction { List, Add, Remove, Help };

struct TFirewallsArgs {
    TFirewallsAction Action = TFirewallsAction::List;
    std::string Name;        // Add and Remove
    TFirewall Firewall;      // Add: the values given, every other one at the new-entry defaults
    bool PasswordFromStdin = false;
    bool Replace = false;
    std::string Error;  // non-empty: usage error
};

TFirewallsArgs ParseFirewallsArgs(const std::vector<std::string>& args);

// The listing: a heading and one line per entry in columns. Shows no password.
std::string FormatFirewallTable(const std::vector<TFirewall>& entries);

extern const char* const kFirewallsUsage;

}  // namespace luma::cli
