/*
 * Decodes device-independent bitmaps into top-row-first pixels, each stored as 0xFF in the top
 * byte followed by red, green and blue. ReadHeader parses either the 12-byte core header or a
 * header of 40 bytes or more, and reads the three bit-field masks when the compression calls for
 * them. DecodeDib checks the format, the dimensions and the byte count before allocating anything.
 * It then builds the palette for 8 bits or fewer and converts each row, flipping files stored
 * bottom first. DecodePackedDib finds where the pixel bits start after the header and colour
 * table, and splits the buffer for DecodeDib.
 */
#include "formats/metafile_dib.h"

#include "formats/byte_io.h"

namespace luma {

namespace {

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;

struct TDibHeader {
    int32_t width = 0;
    int32_t height = 0;  // negative: top row first
    uint32_t bits = 0;
    uint32_t compression = kBiRgb;
    uint32_t colorsUsed = 0;
    uint32_t headerSize = 0;
    uint32_t masks[3] = {0, 0, 0};
    // Set for the 12-byte header, whose colour-table entries take 3 bytes instead of 4.
    bool core = false;
};

bool ReadHeader(std::span<const uint8_t> info, TDibHeader& h) {
    TByteCursor in(info);
    h.headerSize = in.LE32();
    if (h.headerSize == 12) {
        h.core = true;
        h.width = in.LE16();
        // Sign-extended, so a negative top-down height survives the 16-bit field.
        h.height = static_cast<int16_t>(in.LE16());
        in.LE16();  // planes
        h.bits = in.LE16();
        return in.Ok();
    }
    // A header claiming more bytes than info holds is rejected.
    if (h.headerSize < 40 || h.headerSize > info.size()) return false;
    h.width = in.LE32s();
    h.height = in.LE32s();
    in.LE16();
    h.bits = in.LE16();
    h.compression = in.LE32();
    in.LE32();  // image size
    in.LE32();  // resolution
    in.LE32();
    h.colorsUsed = in.LE32();
    in.LE32();  // important colours
    if (!in.Ok()) return false;
    if (h.compression == kBiBitfields) {
        // The masks follow a 40-byte header; longer headers hold them inside.
        TByteCursor m(info, 40);
        for (uint32_t& mask : h.masks) mask = m.LE32();
        if (!m.Ok()) return false;
    }
    return true;
}

// Scales the field under mask to 0..255 with rounding; e.g. mask 0x7C00 and field value 16 give
// shift 10, m 31, and (16*255+15)/31 = 132.
uint32_t Expand(uint32_t value, uint32_t mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1u) == 0) ++shift;
    const uint32_t m = mask >> shift;
    const uint32_t v = (value & mask) >> shift;
    return m == 0 ? 0 : static_cast<uint32_t>((static_cast<uint64_t>(v) * 255 + m / 2) / m);
}

}  // namespace

bool DecodeDib(std::span<const uint8_t> info, std::span<const uint8_t> bits, TMetaBitmap& out) {
    TDibHeader h;
    if (!ReadHeader(info, h)) return false;
    if (h.compression != kBiRgb && !(h.compression == kBiBitfields && (h.bits == 16 || h.bits == 32)))
        return false;
    if (h.bits != 1 && h.bits != 4 && h.bits != 8 && h.bits != 16 && h.bits != 24 && h.bits != 32)
        return false;
    const bool topDown = h.height < 0;
    const int64_t width = h.width;
    // Negated in 64 bits so a height of INT32_MIN cannot overflow.
    const int64_t height = topDown ? -static_cast<int64_t>(h.height) : h.height;
    int64_t pixels = 0;
    if (width <= 0 || height <= 0 || !CheckedMul(width, height, pixels) ||
        pixels > kMaxMetaBitmapPixels)
        return false;

    // Colour table.
    std::vector<uint32_t> palette;
    if (h.bits <= 8) {
        // Defaults to 2^bits entries and never reads past 256.
        uint32_t count = h.colorsUsed != 0 ? h.colorsUsed : (1u << h.bits);
        if (count > 256) count = 256;
        const size_t entry = h.core ? 3 : 4;
        const size_t tableAt = h.headerSize + (h.compression == kBiBitfields && h.headerSize == 40 ? 12 : 0);
        TByteCursor t(info, tableAt);
        // Sized to 2^bits so every index a pixel can hold is valid; entries the table lacks stay
        // opaque black.
        palette.resize(1u << h.bits, 0xFF000000u);
        for (uint32_t i = 0; i < count && i < palette.size(); ++i) {
            if (!t.Has(entry)) break;  // a short table leaves the rest black
            const uint8_t* p = t.Here();
            palette[i] = 0xFF000000u | (static_cast<uint32_t>(p[2]) << 16) |
                         (static_cast<uint32_t>(p[1]) << 8) | p[0];
            t.Skip(entry);
        }
    }
    uint32_t masks[3] = {h.masks[0], h.masks[1], h.masks[2]};
    // Uncompressed 16-bit pixels use 5 bits per channel.
    if (h.compression == kBiRgb && h.bits == 16) {
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    }

    // Rows are padded to 4 bytes; e.g. width 3 at 24 bits gives (72+31)/32*4 = 12 bytes.
    const int64_t stride = ((width * h.bits + 31) / 32) * 4;
    int64_t needed = 0;
    // The bit block must cover every row before the output is allocated.
    if (!CheckedMul(stride, height, needed) || needed > static_cast<int64_t>(bits.size()))
        return false;

    out.width = static_cast<int32_t>(width);
    out.height = static_cast<int32_t>(height);
    out.monochrome = h.bits == 1;
    out.bottomUp = !topDown;
    out.pixels.assign(static_cast<size_t>(pixels), 0xFF000000u);
    for (int64_t row = 0; row < height; ++row) {
        // Bottom-first files store the last output row first.
        const uint8_t* src = bits.data() + (topDown ? row : height - 1 - row) * stride;
        uint32_t* dst = out.pixels.data() + row * width;
        for (int64_t x = 0; x < width; ++x) {
            uint32_t c = 0;
            switch (h.bits) {
            // The most significant bit or high nibble is the leftmost pixel.
            case 1: c = palette[(src[x >> 3] >> (7 - (x & 7))) & 1]; break;
            case 4: c = palette[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 15]; break;
            case 8: c = palette[src[x]]; break;
            case 16: {
                const uint32_t v = LoadLE16(src + x * 2);
                c = 0xFF000000u | (Expand(v, masks[0]) << 16) | (Expand(v, masks[1]) << 8) |
                    Expand(v, masks[2]);
                break;
            }
            case 24: {
                const uint8_t* p = src + x * 3;
                c = 0xFF000000u | (static_cast<uint32_t>(p[2]) << 16) |
                    (static_cast<uint32_t>(p[1]) << 8) | p[0];
                break;
            }
            default: {
                const uint32_t v = LoadLE32(src + x * 4);
                if (h.compression == kBiBitfields) {
                    c = 0xFF000000u | (Expand(v, masks[0]) << 16) | (Expand(v, masks[1]) << 8) |
                        Expand(v, masks[2]);
                } else {
                    // The top byte is ignored and alpha forced opaque.
                    c = 0xFF000000u | (v & 0x00FFFFFFu);
                }
                break;
            }
            }
            dst[x] = c;
        }
    }
    return true;
}

bool DecodePackedDib(std::span<const uint8_t> packed, TMetaBitmap& out) {
    TDibHeader h;
    if (!ReadHeader(packed, h)) return false;
    size_t tableBytes = 0;
    if (h.bits <= 8 && h.bits > 0) {
        // A colorsUsed of 0 or 256 and above falls back to 2^bits; e.g. 4 bits with colorsUsed 0
        // gives 16 entries, 64 bytes, so the bits start at 104.
        const uint32_t count = h.colorsUsed != 0 && h.colorsUsed < 256 ? h.colorsUsed : (1u << (h.bits > 8 ? 8 : h.bits));
        tableBytes = static_cast<size_t>(count) * (h.core ? 3 : 4);
    }
    // Bit-field masks sit right after a 40-byte header.
    if (h.compression == kBiBitfields && h.headerSize == 40) tableBytes += 12;
    const size_t bitsAt = h.headerSize + tableBytes;
    if (bitsAt > packed.size()) return false;
    // The info span ends where the bits begin, so table reads stay inside header and table.
    return DecodeDib(packed.first(bitsAt), packed.subspan(bitsAt), out);
}

}  // namespace luma
