/*
 * Works out parent and child paths for remote folder navigation by string work alone, without
 * asking the server.
 */
#include "ftp/remote_path.h"

#include <algorithm>

namespace luma {

std::optional<std::string> ParentFolder(const std::string& remotePath) {
    std::string p = remotePath;
    const bool slashes = p.find('/') != std::string::npos;
    // Slashes become backslashes so that one search finds the cut for either style, and they are
    // turned back at the end. For example, "/www/images" is cut after "\www\", the trailing
    // separator is dropped, and "/www" is returned.
    if (slashes) std::replace(p.begin(), p.end(), '/', '\\');
    if (p == "\\") return std::nullopt;
    const std::size_t cut = p.find_last_of("\\:");
    if (cut == std::string::npos) return std::nullopt;
    p.resize(cut + 1);
    // The separator is kept when it is the only character left, so "/www" gives "/".
    if (p.size() > 1) p.pop_back();
    if (slashes) std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

std::string NewFolderPath(const std::string& remotePath, const std::string& name) {
    return remotePath + "/" + name;
}

}  // namespace luma
