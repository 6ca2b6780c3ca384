#pragma once
// Pictures stored the way a camera stores them for each EXIF orientation, and the EXIF blocks
// that say so: the tests turn them upright and compare with the picture as meant to be seen.

#include <cstdint>
#include <string>
#include <vector>

#include "support/pictures.h"

namespace luma::test {

// Where the stored pixel (x, y) of a width x height picture lands in the upright picture, by the
// EXIF definition of each orientation (1..8).
inline void UprightPlace(int32_t orientation, int32_t width, int32_t height, int32_t x, int32_t y,
                         int32_t& ux, int32_t& uy) {
    switch (orientation) {
    case 2: ux = width - 1 - x; uy = y; break;
    case 3: ux = width - 1 - x; uy = height - 1 - y; break;
    case 4: ux = x; uy = height - 1 - y; break;
    case 5: ux = y; uy = x; break;
    case 6: ux = height - 1 - y; uy = x; break;
    case 7: ux = height - 1 - y; uy = width - 1 - x; break;
    case 8: ux = y; uy = width - 1 - x; break;
    default: ux = x; uy = y; break;
    }
}

// The stored form of an upright uprightWidth x uprightHeight picture for an orientation.
inline void MakeStoredPicture(TImageBuffer& image, int32_t orientation, int32_t uprightWidth,
                              int32_t uprightHeight, const TPixelFn& upright) {
    const bool swap = orientation >= 5 && orientation <= 8;
    const int32_t width = swap ? uprightHeight : uprightWidth;
    const int32_t height = swap ? uprightWidth : uprightHeight;
    MakePicture(image, width, height, [&](int32_t x, int32_t y) {
        int32_t ux = 0, uy = 0;
        UprightPlace(orientation, width, height, x, y, ux, uy);
        return upright(ux, uy);
    });
}

// Four solid quadrants, all different, so that any turn or mirror shows: red top left, green top
// right, blue bottom left, white bottom right.
inline TRGB Quadrants(int32_t x, int32_t y, int32_t width, int32_t height) {
    const bool right = x >= width / 2;
    const bool bottom = y >= height / 2;
    if (!bottom) return right ? TRGB{0, 255, 0} : TRGB{0, 0, 255};
    return right ? TRGB{255, 255, 255} : TRGB{255, 0, 0};
}

// An EXIF block (the TIFF structure, no "Exif" signature) whose IFD0 holds XResolution (72/1)
// and the Orientation, in either byte order.
inline std::vector<uint8_t> ExifTiffBlock(uint16_t orientation, bool bigEndian) {
    std::vector<uint8_t> b;
    const auto u16 = [&](uint32_t v) {
        if (bigEndian) b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)});
        else b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)});
    };
    const auto u32 = [&](uint32_t v) {
        if (bigEndian) b.insert(b.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
        else b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
    };
    b.insert(b.end(), bigEndian ? std::initializer_list<uint8_t>{'M', 'M'} : std::initializer_list<uint8_t>{'I', 'I'});
    u16(42);
    u32(8);
    u16(2);                                   // entries
    u16(0x011A), u16(5), u32(1), u32(38);     // XResolution -> rational at 38
    u16(0x0112), u16(3), u32(1), u16(orientation), u16(0);
    u32(0);                                   // no next IFD
    u32(72), u32(1);
    return b;
}

// The payload of a JPEG APP1 marker holding that block.
inline std::vector<uint8_t> ExifApp1(uint16_t orientation, bool bigEndian = false) {
    std::vector<uint8_t> payload = {'E', 'x', 'i', 'f', 0, 0};
    const std::vector<uint8_t> tiff = ExifTiffBlock(orientation, bigEndian);
    payload.insert(payload.end(), tiff.begin(), tiff.end());
    return payload;
}

}  // namespace luma::test
