#pragma once
// AVIF and HEIC reading, and AVIF writing, over libheif.
//
// ReadAvif, ReadHeic and WriteAvif (declared in format_codec.h) are the format modules the I/O
// object calls. HEIC has no writer.
//
// Readers: the primary image of the file, as libheif decodes it (its own rotation and mirroring
// applied, a grid of tiles put together), becomes a pk24RGB buffer and, when the image has an
// alpha channel, an alpha plane. Both readers take either kind of file: the brand decides nothing.
// FrameCount says how many top-level images the file holds. Sizes pass the pixel and memory
// budgets before libheif decodes; its errors become the read's reason.
//
// Writer: AV1 at AvifQuality (100: lossless, full-resolution colour in RGB coding); an alpha
// plane that is not fully opaque is written as the alpha image. When the libheif in use has no
// AV1 encoder the write fails with "format not available" and says so.

#include "formats/format_codec.h"

namespace luma {

// Whether the libheif in use can write AVIF.
bool HaveAvifEncoder();

}  // namespace luma
