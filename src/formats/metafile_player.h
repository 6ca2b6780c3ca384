#pragma once
// The record players of the two metafile forms. Each walks its records within the bounds the
// header gave, checks every size, count and offset before use, skips the records it does not
// draw by their size, and stops at the end record. A record whose size is impossible or runs
// past the data ends the playback with a failure; what was drawn before it stays.

#include <cairo.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/format_codec.h"
#include "formats/io_failure.h"
#include "formats/metafile_header.h"

namespace luma {

struct TPlayResult {
    TIOFailure failure = TIOFailure::None;
    std::string detail;
};

// Plays the records so that the picture's frame covers (0, 0) to (width, height) on `cr`.
TPlayResult PlayWmf(std::span<const uint8_t> file, const TMetafileHeader& header, cairo_t* cr,
                    int32_t width, int32_t height, TIOProgress& progress);
TPlayResult PlayEmf(std::span<const uint8_t> file, const TMetafileHeader& header, cairo_t* cr,
                    int32_t width, int32_t height, TIOProgress& progress);

// The enhanced metafile some writers embed in a WMF, in comment escapes ("WMFC"), joined from
// its pieces; empty when there is none or its pieces do not add up. The recording system plays
// that copy in place of the WMF records, and so does this player.
std::vector<uint8_t> EmbeddedEmf(std::span<const uint8_t> file, const TMetafileHeader& header);

// Text of the 8-bit records (Windows-1252) as code points.
std::u32string AnsiToUtf32(std::span<const uint8_t> bytes);

}  // namespace luma
