#pragma once
// Which files go to the server in binary mode and which in text mode.
//
// A file is binary when its extension with the leading dot (".PNG") equals one entry of the
// binary-extension list without regard to letter case; every other file is text. A file without
// extension is binary only when the list holds an empty entry.

#include <string>
#include <string_view>
#include <vector>

namespace luma {

// The file in the settings folder whose lines replace the default list.
inline constexpr const char* kBinaryExtensionsFile = "binext.txt";

// The built-in list: the common binary kinds and every image format the program writes, so that
// its own outputs never go in text mode.
const std::vector<std::string>& DefaultBinaryExtensions();

// The lines of a "binext.txt" text (LF or CRLF ends; a final line end adds no entry). Entries are
// kept as written, an empty line included.
std::vector<std::string> ParseBinaryExtensions(std::string_view text);

// The list in use: the lines of "binext.txt" in folder when that file exists and has lines,
// otherwise the default list.
std::vector<std::string> LoadBinaryExtensions(const std::string& folder);

bool IsBinaryFile(const std::string& path, const std::vector<std::string>& binaryExtensions);

}  // namespace luma
