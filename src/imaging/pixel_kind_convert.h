#pragma once
// Conversion of a whole image buffer from one pixel kind to another.
//
// Gray levels use the fixed integer weights of gray.h. A 1-bit result follows the buffer's
// BWConversion: the 8 x 8 ordered dither, or the automatic threshold at gray8 of the mean
// colour (bw_convert.h). 24-bit to palette learns 256 colours with TColorQuantizer and maps each
// pixel to the index it returns. Gray to palette gives the identity gray ramp; 1-bit to palette
// defines entries 0 (black) and 1 (white) only.

#include "imaging/pixel_kind.h"

namespace luma {

class TImageBuffer;

// Converts every pixel of `image` to `kind`. Nothing happens when the image is empty, already of
// that kind, or `kind` is pkNone or unknown.
//
// Memory and temp-file storage keep their choice; the alpha plane is dropped with the old pixels.
// Surface storage is converted in place on its surface, so an image shown there stays visible,
// and keeps its alpha plane; a surface holds no 16-bit gray, so pk16Gray there means pk8Gray.
void ConvertPixelKind(TImageBuffer& image, TPixelKind kind);

}  // namespace luma
