#include "formats/png_chunks.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <zlib.h>

#include "formats/camera_data.h"

namespace luma {

namespace {

constexpr size_t kSignatureSize = 8;
// No profile or XMP packet worth keeping is larger; a chunk that inflates beyond it is dropped.
constexpr size_t kMaxInflated = size_t{16} << 20;

uint32_t ReadBe32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Calls `take` with the data of each chunk of `type` with an intact CRC until it returns true.
template <class TTake>
void ForEachPngChunk(std::span<const uint8_t> file, std::string_view type, TTake take) {
    if (type.size() != 4 || file.size() < kSignatureSize) return;
    size_t at = kSignatureSize;
    // Length and type (8 bytes), data, CRC (4 bytes); all of it inside the file.
    while (file.size() - at >= 12) {
        const uint32_t length = ReadBe32(&file[at]);
        if (length > file.size() - at - 12) return;
        const uint8_t* name = &file[at + 4];
        if (std::memcmp(name, type.data(), 4) == 0) {
            const uint32_t stored = ReadBe32(&file[at + 8 + length]);
            const uLong crc = crc32(crc32(0, name, 4), name + 4, static_cast<uInt>(length));
            if (stored == static_cast<uint32_t>(crc) && take(file.subspan(at + 8, length))) return;
        }
        if (std::memcmp(name, "IEND", 4) == 0) return;
        at += size_t{12} + length;
    }
}

// A whole zlib stream inflated; nothing when it is damaged, unfinished or too large.
std::optional<std::vector<uint8_t>> Inflate(std::span<const uint8_t> data) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return std::nullopt;
    std::vector<uint8_t> out;
    z.next_in = const_cast<Bytef*>(data.data());  // zlib does not write through it
    z.avail_in = static_cast<uInt>(std::min<size_t>(data.size(), UINT32_MAX));
    int status = Z_OK;
    while (status == Z_OK && out.size() < kMaxInflated) {
        const size_t have = out.size();
        out.resize(std::min(kMaxInflated, std::max<size_t>(have * 2, 4096)));
        z.next_out = out.data() + have;
        z.avail_out = static_cast<uInt>(out.size() - have);
        status = inflate(&z, Z_NO_FLUSH);
        out.resize(out.size() - z.avail_out);
    }
    inflateEnd(&z);
    if (status != Z_STREAM_END) return std::nullopt;
    return out;
}

// The text after a keyword and its zero byte, or nothing when the keyword differs.
std::optional<std::span<const uint8_t>> AfterKeyword(std::span<const uint8_t> chunk, std::string_view keyword) {
    if (chunk.size() <= keyword.size() || std::memcmp(chunk.data(), keyword.data(), keyword.size()) != 0 ||
        chunk[keyword.size()] != 0) {
        return std::nullopt;
    }
    return chunk.subspan(keyword.size() + 1);
}

// iTXt after its keyword: compression flag, method, language tag, translated keyword, text.
std::optional<std::string> ItxtText(std::span<const uint8_t> rest) {
    if (rest.size() < 2 || rest[1] != 0) return std::nullopt;
    const bool compressed = rest[0] != 0;
    rest = rest.subspan(2);
    for (int field = 0; field < 2; ++field) {  // language tag and translated keyword
        const auto end = std::find(rest.begin(), rest.end(), uint8_t{0});
        if (end == rest.end()) return std::nullopt;
        rest = rest.subspan(static_cast<size_t>(end - rest.begin()) + 1);
    }
    if (!compressed) return std::string(rest.begin(), rest.end());
    const std::optional<std::vector<uint8_t>> text = Inflate(rest);
    if (!text) return std::nullopt;
    return std::string(text->begin(), text->end());
}

// iCCP: a profile name of 1 to 79 bytes, its zero byte, the method (0) and the zlib stream.
std::optional<std::vector<uint8_t>> IccpProfile(std::span<const uint8_t> chunk) {
    const auto end = std::find(chunk.begin(), chunk.end(), uint8_t{0});
    const auto nameLength = static_cast<size_t>(end - chunk.begin());
    if (nameLength == 0 || nameLength > 79 || chunk.size() < nameLength + 2 || chunk[nameLength + 1] != 0)
        return std::nullopt;
    return Inflate(chunk.subspan(nameLength + 2));
}

// The hex dump of a "Raw profile type NAME" text chunk (zTXt or tEXt), the form some tools give
// EXIF and XMP in PNG files: "\nNAME\n  LENGTH\n" then the bytes as hex digits over many lines.
std::optional<std::vector<uint8_t>> RawProfile(std::span<const uint8_t> file, std::string_view name) {
    const std::string keyword = "Raw profile type " + std::string(name);
    std::optional<std::string> text;
    ForEachPngChunk(file, "zTXt", [&](std::span<const uint8_t> chunk) {
        const std::optional<std::span<const uint8_t>> rest = AfterKeyword(chunk, keyword);
        if (!rest || rest->empty() || (*rest)[0] != 0) return false;
        if (const std::optional<std::vector<uint8_t>> inflated = Inflate(rest->subspan(1)))
            text = std::string(inflated->begin(), inflated->end());
        return true;
    });
    if (!text) {
        ForEachPngChunk(file, "tEXt", [&](std::span<const uint8_t> chunk) {
            const std::optional<std::span<const uint8_t>> rest = AfterKeyword(chunk, keyword);
            if (rest) text = std::string(rest->begin(), rest->end());
            return rest.has_value();
        });
    }
    if (!text) return std::nullopt;
    // The name line, then the length line.
    const size_t nameEnd = text->find('\n', text->find_first_not_of('\n'));
    const size_t lengthEnd = nameEnd == std::string::npos ? nameEnd : text->find('\n', nameEnd + 1);
    if (lengthEnd == std::string::npos) return std::nullopt;
    const unsigned long length = std::strtoul(text->c_str() + nameEnd + 1, nullptr, 10);
    if (length == 0 || length > (text->size() - lengthEnd) / 2) return std::nullopt;
    std::vector<uint8_t> bytes;
    bytes.reserve(length);
    int high = -1;
    for (size_t i = lengthEnd + 1; i < text->size() && bytes.size() < length; ++i) {
        const char c = (*text)[i];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) continue;  // line breaks
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<uint8_t>(high * 16 + digit));
            high = -1;
        }
    }
    if (bytes.size() != length) return std::nullopt;
    return bytes;
}

}  // namespace

std::span<const uint8_t> FindPngChunk(std::span<const uint8_t> file, std::string_view type) {
    std::span<const uint8_t> found;
    ForEachPngChunk(file, type, [&](std::span<const uint8_t> data) {
        found = data;
        return true;
    });
    return found;
}

void ReadPngCameraData(std::span<const uint8_t> file, TJpegMarkerList& markers) {
    if (const std::span<const uint8_t> exif = FindPngChunk(file, "eXIf"); !exif.empty()) {
        AddExifMarker(markers, exif);
    } else if (const std::optional<std::vector<uint8_t>> raw = RawProfile(file, "exif")) {
        AddExifMarker(markers, *raw);
    }
    std::optional<std::string> xmp;
    ForEachPngChunk(file, "iTXt", [&](std::span<const uint8_t> chunk) {
        const std::optional<std::span<const uint8_t>> rest = AfterKeyword(chunk, "XML:com.adobe.xmp");
        if (!rest) return false;
        xmp = ItxtText(*rest);
        return true;
    });
    if (!xmp) {
        if (const std::optional<std::vector<uint8_t>> raw = RawProfile(file, "xmp")) xmp = std::string(raw->begin(), raw->end());
    }
    if (xmp) AddXmpMarker(markers, *xmp);
    if (const std::optional<std::vector<uint8_t>> profile = IccpProfile(FindPngChunk(file, "iCCP")))
        AddIccMarkers(markers, *profile);
}

}  // namespace luma
