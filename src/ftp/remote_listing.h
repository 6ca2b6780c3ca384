#pragma once
// The remote folder view's entries, read from the server's LIST text.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace luma {

struct TRemoteEntry {
    std::string name;
    bool isFolder = false;
    bool isLink = false;
    int64_t size = 0;
    std::string modified;  // as the server wrote it

    bool operator==(const TRemoteEntry&) const = default;
};

// Entries of a LIST reply in the Unix ("drwxr-xr-x 2 owner group 4096 Jan  1 12:00 name") or the
// DOS ("01-31-24  09:15PM  <DIR>  name") form; lines of neither form ("total 12") are skipped, and
// "." and ".." are left out.
std::vector<TRemoteEntry> ParseRemoteListing(std::string_view text);

}  // namespace luma
