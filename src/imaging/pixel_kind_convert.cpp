// Pixel-kind conversion: the buffer re-creates its storage for the new kind (Reformat) and hands
// back the old pixels, which are converted row by row into the new ones.

#include "imaging/pixel_kind_convert.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "imaging/bw_convert.h"
#include "imaging/color_quantizer.h"
#include "imaging/gray.h"
#include "imaging/image_buffer.h"
#include "imaging/image_proc.h"

namespace luma {
namespace {

// Writes low byte first, so 0x1234 is stored as 0x34 then 0x12.
inline void Write16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
// Bit 0 of a row is the high bit of its first byte; for example, x = 9 reads bit 6 of byte 1.
inline bool BitAt(const uint8_t* row, int32_t x) {
    return ((row[x >> 3] >> (7 - (x & 7))) & 1) != 0;
}

void SetGrayRamp(TRGB* palette) {
    for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<uint8_t>(i);
        palette[i] = TRGB{v, v, v};
    }
}

// 24-bit to palette: 256 colours learnt from the whole image, each pixel its nearest index.
void QuantizeRows(const TImageBuffer& source, TImageBuffer& target, int32_t w, int32_t h) {
    // The quantizer learns its colours from the source and writes them into the target's palette.
    // IndexRow then gives each pixel of a row its index, which fits a byte with 256 colours.
    TColorQuantizer quantizer(source, 256, target.Palette(), -1);
    std::vector<int32_t> indices(static_cast<size_t>(w));
    for (int32_t y = 0; y < h; ++y) {
        quantizer.IndexRow(source.ScanLine(y), w, indices.data());
        uint8_t* d = target.ScanLine(y);
        for (int32_t x = 0; x < w; ++x) d[x] = static_cast<uint8_t>(indices[x]);
    }
}

// Writes the pixels of `source` into `target`, a buffer of the same size and another kind.
void ConvertRows(const TImageBuffer& source, TImageBuffer& target) {
    // Using the smaller of each size keeps every row and column read and written inside both
    // buffers.
    const int32_t w = std::min(target.Width(), source.Width());
    const int32_t h = std::min(target.Height(), source.Height());
    const TPixelKind from = source.PixelKind();

    // Gray levels of the palette entries, for palette sources.
    std::array<uint8_t, 256> gray8Of{};
    std::array<uint16_t, 256> gray16Of{};
    // A palette source is turned to gray once per entry here rather than once per pixel.
    if (from == pk8Palette) {
        for (int i = 0; i < 256; ++i) {
            const TRGB& e = source.Palette()[i];
            gray8Of[i] = gray8(e.r, e.g, e.b);
            gray16Of[i] = gray16(e.r, e.g, e.b);
        }
    }

    switch (target.PixelKind()) {
    case pk1Bit: {
        // The mean threshold needs a pass over the whole source, so it is computed only when the
        // conversion is not ordered.
        const bool ordered = target.BWConversion() == bwOrdered;
        const int32_t threshold = ordered ? 0 : MeanThreshold(source);
        std::vector<uint8_t> levels(static_cast<size_t>(w));
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* s = source.ScanLine(y);
            switch (from) {
            case pk8Palette:
                for (int32_t x = 0; x < w; ++x) levels[x] = gray8Of[s[x]];
                break;
            case pk8Gray: std::memcpy(levels.data(), s, static_cast<size_t>(w)); break;
            case pk16Gray:
                // 16-bit gray is stored low byte first, so s[2x + 1] is the high byte, used as the
                // 8-bit level.
                for (int32_t x = 0; x < w; ++x) levels[x] = s[2 * x + 1];
                break;
            case pk24RGB:
                // Pixels are stored blue, green, red, while gray8 takes red first.
                for (int32_t x = 0; x < w; ++x) levels[x] = gray8(s[3 * x + 2], s[3 * x + 1], s[3 * x]);
                break;
            default: break;
            }
            uint8_t* d = target.ScanLine(y);
            if (ordered) OrderedRow8(levels.data(), w, y, d);
            else ThresholdRow8(levels.data(), w, threshold, d);
        }
        break;
    }
    case pk8Palette: {
        // Only a 24-bit source needs a learnt palette; every other source gets a fixed one below.
        if (from == pk24RGB) {
            QuantizeRows(source, target, w, h);
            break;
        }
        TRGB* palette = target.Palette();
        // A 1-bit source uses only indices 0 and 1; gray sources map each level to the same index
        // through the identity ramp.
        if (from == pk1Bit) {
            palette[0] = TRGB{0, 0, 0};
            palette[1] = TRGB{255, 255, 255};
        } else {
            SetGrayRamp(palette);
        }
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* s = source.ScanLine(y);
            uint8_t* d = target.ScanLine(y);
            if (from == pk1Bit) {
                for (int32_t x = 0; x < w; ++x) d[x] = BitAt(s, x) ? 1 : 0;
            } else if (from == pk8Gray) {
                std::memcpy(d, s, static_cast<size_t>(w));
            } else {
                for (int32_t x = 0; x < w; ++x) d[x] = s[2 * x + 1];
            }
        }
        break;
    }
    case pk8Gray:
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* s = source.ScanLine(y);
            uint8_t* d = target.ScanLine(y);
            switch (from) {
            case pk1Bit:
                for (int32_t x = 0; x < w; ++x) d[x] = BitAt(s, x) ? 255 : 0;
                break;
            case pk8Palette:
                for (int32_t x = 0; x < w; ++x) d[x] = gray8Of[s[x]];
                break;
            case pk16Gray:
                for (int32_t x = 0; x < w; ++x) d[x] = s[2 * x + 1];
                break;
            case pk24RGB:
                for (int32_t x = 0; x < w; ++x) d[x] = gray8(s[3 * x + 2], s[3 * x + 1], s[3 * x]);
                break;
            default: break;
            }
        }
        break;
    case pk16Gray:
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* s = source.ScanLine(y);
            uint8_t* d = target.ScanLine(y);
            switch (from) {
            case pk1Bit:
                for (int32_t x = 0; x < w; ++x) Write16(d + 2 * x, BitAt(s, x) ? 65535 : 0);
                break;
            case pk8Palette:
                for (int32_t x = 0; x < w; ++x) Write16(d + 2 * x, gray16Of[s[x]]);
                break;
            case pk8Gray:
                // Multiplying by 256 puts the level in the high byte, so 255 becomes 65280, not
                // 65535.
                for (int32_t x = 0; x < w; ++x) Write16(d + 2 * x, static_cast<uint32_t>(s[x]) * 256);
                break;
            case pk24RGB:
                for (int32_t x = 0; x < w; ++x) {
                    Write16(d + 2 * x, gray16(s[3 * x + 2], s[3 * x + 1], s[3 * x]));
                }
                break;
            default: break;
            }
        }
        break;
    case pk24RGB:
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* s = source.ScanLine(y);
            uint8_t* d = target.ScanLine(y);
            switch (from) {
            case pk1Bit: Expand1BitRowTo24(s, d, w); break;
            case pk8Palette:
                for (int32_t x = 0; x < w; ++x) {
                    const TRGB& e = source.Palette()[s[x]];
                    d[3 * x] = e.b;
                    d[3 * x + 1] = e.g;
                    d[3 * x + 2] = e.r;
                }
                break;
            case pk8Gray:
                for (int32_t x = 0; x < w; ++x) d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = s[x];
                break;
            case pk16Gray:
                for (int32_t x = 0; x < w; ++x) d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = s[2 * x + 1];
                break;
            default: break;
            }
        }
        break;
    default: break;
    }
}

}  // namespace

void ConvertPixelKind(TImageBuffer& image, TPixelKind kind) {
    // Returns early for pkNone, for kinds past pk24RGB, and for empty images.
    if (kind == pkNone || kind > pk24RGB || image.Empty()) return;
    // This change comes before the same-kind test, so an 8-bit gray surface asked for pk16Gray is
    // left as it is.
    if (image.Storage() == psSurface && kind == pk16Gray) kind = pk8Gray;
    if (kind == image.PixelKind()) return;
    // Reformat re-creates the image's storage for the new kind and hands back the old pixels.
    // ConvertRows reads them, and they are freed when old goes out of scope.
    const std::unique_ptr<TImageBuffer> old = image.Reformat(kind);
    ConvertRows(*old, image);
}

}  // namespace luma
