#pragma once
// The headers of the two metafile forms and the picture's own size in pixels.
//
// - Placeable WMF: a 22-byte header (key 0x9AC6CDD7, bounding box in logical units, units per
//   inch) before the 18-byte WMF header. Size = bounding box x 96 / units per inch.
// - WMF without the placeable header: the size is the first window extent the records set,
//   taken as pixels (there is nothing else to go by); no extent means a picture of size 0.
// - EMF: the header record (type 1, " EMF" signature) with the frame in 0.01 mm and the
//   reference device's size in pixels and millimetres. Size = frame x 96 / 2540.
// Sizes are rounded to the nearest pixel, ties to even.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace luma {

enum class TMetafileKind : uint8_t { Wmf, Emf };

struct TMetaRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct TMetafileHeader {
    TMetafileKind kind = TMetafileKind::Wmf;
    // WMF: the logical rectangle that becomes the picture (placeable bounding box, or the
    // window origin and extent of a plain WMF), and whether the placeable header was there.
    bool placeable = false;
    TMetaRect logicalBounds;
    int32_t unitsPerInch = 0;
    // EMF: frame in 0.01 mm, reference device in pixels and millimetres (both positive; a
    // header with zeros gets a 96 dpi device).
    TMetaRect frame;
    int32_t devicePixelsX = 0, devicePixelsY = 0;
    int32_t deviceMillimetresX = 0, deviceMillimetresY = 0;
    // Where the records start and end (end within the file; EMF: the header's byte count when
    // it is smaller than the file).
    size_t recordsBegin = 0;
    size_t recordsEnd = 0;
    // Object-table size (WMF header's object count, EMF header's handle count).
    uint32_t objectCount = 0;
    // The picture's own size in pixels at 96 dpi (0 when it has none).
    int32_t width = 0;
    int32_t height = 0;
};

// Reads and checks the header. False, with a reason in `why`, when the bytes are not a
// metafile this player reads.
bool ParseMetafileHeader(std::span<const uint8_t> file, TMetafileHeader& header, std::string& why);

}  // namespace luma
