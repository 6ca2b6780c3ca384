#pragma once
// The arguments of `lumatrans-cli profiles` and the table it prints, apart from the store.

#include <string>
#include <vector>

#include "ftp/profile.h"

namespace luma::cli {

enum class TProfilesAction { List, Add, Remove, Help };

struct TProfilesArgs {
    TProfilesAction Action = TProfilesAction::List;
    std::string Name;  // Add and Remove
    // Add: the fields given, every other one at the new-profile defaults.
    TProfile Profile;
    bool PasswordFromStdin = false;
    bool Replace = false;
    std::string Error;  // non-empty: usage error
};

TProfilesArgs ParseProfilesArgs(const std::vector<std::string>& args);

// One row of the listing.
struct TProfileRow {
    std::string Name;
    TProfile Profile;
    bool Current = false;
};

// The listing: a heading and one line per row in columns, the current profile marked with "*".
// Shows no password.
std::string FormatProfileTable(const std::vector<TProfileRow>& rows);

extern const char* const kProfilesUsage;

}  // namespace luma::cli
