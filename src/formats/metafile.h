#pragma once
// Metafile import (.wmf and .emf): what the I/O object and the rest of the program see.
//
// A metafile is played by our own player (metafile_*.cpp) onto a 24-bit picture one pixel
// smaller in each direction than the picture's size, over the I/O object's background colour.
// There is no metafile writer.

#include <cstdint>
#include <span>
#include <stdexcept>

#include "formats/format_codec.h"

namespace luma {

// Raised when the bytes are not a metafile this program can load (the picture could not be
// loaded at all). Aborting is not set by this path.
class EInvalidGraphic : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TMetafileImport : uint8_t {
    NoEffect,  // a 0 in the requested size: nothing done
    Empty,     // no picture (size 0 or 1): Aborting set, buffer unchanged
    Drawn,     // the buffer holds the picture (Aborting when records were damaged or a stop came)
};

// Imports metafile bytes at a requested size: width and height both negative keep the
// picture's own size; both positive set it; one negative follows the picture's proportions
// from the other; a 0 in either does nothing at all. Plays the picture onto the buffer (pk24RGB)
// and sets FileType (10 for an enhanced metafile, else 9), BitsPerSample, SamplesPerPixel,
// Width, Height, DpiX, DpiY and an empty ColorMap. A picture of width or height 0 or 1 aborts
// with the buffer unchanged; damaged records abort after drawing what came before them.
// Throws EInvalidGraphic when the header is not one of a metafile.
TMetafileImport ImportMetafileData(std::span<const uint8_t> file, int32_t width, int32_t height,
                                   TImageBuffer& image, TIOParamsVals& params, TIOProgress& progress);

}  // namespace luma
