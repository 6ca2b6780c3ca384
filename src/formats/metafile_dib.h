#pragma once
// Device-independent bitmaps inside metafile records (bitmap records and pattern brushes):
// the BITMAPINFOHEADER family (40 bytes and longer) and the 12-byte core header; 1, 4, 8, 16,
// 24 and 32 bits per pixel, uncompressed or with bit-field masks. Run-length and embedded
// JPEG/PNG bitmaps are not decoded (their records are skipped). Every size is checked against
// the bytes the record holds before anything is allocated.

#include <cstdint>
#include <span>
#include <vector>

namespace luma {

// A decoded bitmap, top row first, one 0xAARRGGBB word per pixel (alpha always 0xFF).
struct TMetaBitmap {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
    // A 1-bit bitmap (monochrome pattern brushes draw it in the text and background colours).
    bool monochrome = false;
    // The file stored the rows bottom first (source rectangles then count rows from the bottom).
    bool bottomUp = false;
};

// Largest bitmap a record may unpack (pixels).
constexpr int64_t kMaxMetaBitmapPixels = 32'000'000;

// Decodes a DIB from its header (with the colour table) and its pixel bits, held apart.
bool DecodeDib(std::span<const uint8_t> info, std::span<const uint8_t> bits, TMetaBitmap& out);
// Decodes a packed DIB: header, colour table and bits one after the other.
bool DecodePackedDib(std::span<const uint8_t> packed, TMetaBitmap& out);

}  // namespace luma
