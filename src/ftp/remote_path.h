#pragma once
// Remote folder arithmetic of the transfer window's "Up One Folder" and "New Folder" buttons.

#include <optional>
#include <string>

namespace luma {

// The folder above remotePath: "/www/images" -> "/www", "/www" -> "/", "/a/b/" -> "/a/b". Paths
// written with "\" are handled alike and keep their separators. nullopt at
// the top folder ("/" or "\"), and for a path without any separator, which has nothing above it
// that could be named.
std::optional<std::string> ParentFolder(const std::string& remotePath);

// The path of a new folder called name inside remotePath: remotePath + "/" + name, unchecked (at
// the top folder this gives "//name", which servers take as "/name").
std::string NewFolderPath(const std::string& remotePath, const std::string& name);

}  // namespace luma
