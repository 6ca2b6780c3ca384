#include "formats/png_chunks.h"

#include <cstring>

#include <zlib.h>

namespace luma {

namespace {

constexpr size_t kSignatureSize = 8;

uint32_t ReadBe32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

}  // namespace

std::span<const uint8_t> FindPngChunk(std::span<const uint8_t> file, std::string_view type) {
    if (type.size() != 4 || file.size() < kSignatureSize) return {};
    size_t at = kSignatureSize;
    // Length and type (8 bytes), data, CRC (4 bytes); all of it inside the file.
    while (file.size() - at >= 12) {
        const uint32_t length = ReadBe32(&file[at]);
        if (length > file.size() - at - 12) return {};
        const uint8_t* name = &file[at + 4];
        if (std::memcmp(name, type.data(), 4) == 0) {
            const uint32_t stored = ReadBe32(&file[at + 8 + length]);
            const uLong crc = crc32(crc32(0, name, 4), name + 4, static_cast<uInt>(length));
            if (stored == static_cast<uint32_t>(crc)) return file.subspan(at + 8, length);
        }
        if (std::memcmp(name, "IEND", 4) == 0) return {};
        at += size_t{12} + length;
    }
    return {};
}

}  // namespace luma
