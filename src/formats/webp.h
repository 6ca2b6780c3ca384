#pragma once
// WebP reading and writing over libwebp.
//
// ReadWebp and WriteWebp (declared in format_codec.h) are the format module the I/O object calls.
//
// Reader: still files (lossy or lossless) are decoded into a pk24RGB buffer; an animation gives
// its first frame as composed on the canvas (Animated and FrameCount say so). A file with an
// alpha channel returns an alpha plane, as an animation whose first frame leaves part of the
// canvas transparent does. Sizes pass the pixel and memory budgets before libwebp allocates.
//
// Writer: lossy at WebpQuality; WebpQuality 100 writes a lossless file that keeps every pixel
// (colours under transparent pixels included). An alpha plane that is not fully opaque is
// written as the alpha channel. Failures abort with the library's reason; nothing is thrown.

#include "formats/format_codec.h"

namespace luma {

// The largest width and height a WebP file can hold.
inline constexpr int32_t kWebpMaxDimension = 16383;

}  // namespace luma
