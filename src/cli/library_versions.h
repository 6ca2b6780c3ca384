#pragma once
// The versions of the libraries this program runs with, for `lumatrans-cli --version`.

#include <string>

namespace luma::cli {

// One line per library: "libjpeg-turbo 2.1.5 (JPEG 6.2)", "libpng 1.6.39", ...
std::string LibraryVersions();

}  // namespace luma::cli
