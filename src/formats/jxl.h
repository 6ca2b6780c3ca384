#pragma once
// JPEG XL reading and writing over libjxl.
//
// ReadJxl and WriteJxl (declared in format_codec.h) are the format module the I/O object calls.
//
// Reader: the first frame (of an animation too; Animated says so), turned upright as the file's
// orientation asks, becomes a pk24RGB buffer in 8-bit samples, with an alpha plane when the file
// has an alpha channel. Sizes pass the pixel and memory budgets before libjxl decodes pixels.
//
// Writer: lossy at JxlQuality on the scale of libjxl's own tool (90 is visually lossless);
// JxlQuality 100 writes a lossless file. An alpha plane that is not fully opaque is written as
// the alpha channel. Failures abort with the library's reason; nothing is thrown.

#include "formats/format_codec.h"

namespace luma {

// The encoder's distance (0 lossless, 1 visually lossless, up to 15) for a quality of 1..100.
float JxlDistanceFromQuality(int32_t quality);

}  // namespace luma
