/*
 * Decides the transfer mode for each file. LoadBinaryExtensions reads the extension list from the
 * settings folder or falls back to the built-in one, and IsBinaryFile compares a path's extension
 * against whichever list it is given.
 */
#include "ftp/transfer_mode.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "util/ascii_case.h"
#include "util/paths.h"

namespace luma {

const std::vector<std::string>& DefaultBinaryExtensions() {
    // Built once and returned by reference; LoadBinaryExtensions returns a copy of it.
    static const std::vector<std::string> list = {
        ".GIF", ".JPG", ".JPEG", ".EXE", ".ZIP", ".BMP", ".MOV", ".MPG", ".MP2",
        ".MP3", ".CAB", ".MPEG", ".AVI", ".PCX", ".PNG", ".TIF", ".TIFF",
        // The other pictures the program reads or writes: sent as text they would arrive damaged.
        ".WEBP", ".AVIF", ".HEIC", ".HEIF", ".JXL", ".WMF", ".EMF",
    };
    return list;
}

std::vector<std::string> ParseBinaryExtensions(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        // Example: "GIF\r\n\r\nPNG\n" gives "GIF", "", "PNG"; the final LF ends the loop without
        // adding an extra entry.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::vector<std::string> LoadBinaryExtensions(const std::string& folder) {
    // The file is read in binary mode, so CRs reach the parser, which strips them.
    std::ifstream in(AddTrailingSeparator(folder) + kBinaryExtensionsFile, std::ios::binary);
    if (in) {
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::vector<std::string> lines = ParseBinaryExtensions(text);
        // An empty file gives no lines and falls back to the defaults. A file holding a single
        // line end gives one empty entry and replaces the defaults with it.
        if (!lines.empty()) return lines;
    }
    return DefaultBinaryExtensions();
}

bool IsBinaryFile(const std::string& path, const std::vector<std::string>& binaryExtensions) {
    const std::string ext = ExtractFileExt(path);
    // The extension is compared with each entry ignoring ASCII case, so ".png" matches ".PNG".
    return std::any_of(binaryExtensions.begin(), binaryExtensions.end(),
                       [&](const std::string& entry) { return EqualsIgnoreAsciiCase(ext, entry); });
}

}  // namespace luma
