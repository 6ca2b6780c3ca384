#pragma once
// The camera data of a file (EXIF, XMP) and its colour profile travel between reader and writer in
// the form a JPEG carries them: APP1 "Exif", APP1 XMP and APP2 "ICC_PROFILE" markers in
// TIOParamsVals::JpegMarkers. Readers of other formats store what they find that way, so the
// metadata policy, the orientation rewrite and every writer treat all sources alike; writers of
// other formats take the blocks out again with KeptCameraData.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace luma {

class TJpegMarkerList;

// Views into the markers (valid while they are unchanged), and the profile put together.
struct TCameraData {
    std::span<const uint8_t> Exif;  // the EXIF TIFF structure, without "Exif\0\0"
    std::string_view Xmp;           // the XMP packet, up to its first zero byte
    std::vector<uint8_t> Icc;       // the RGB ICC profile; empty when there is none, it is incomplete or not RGB
};

TCameraData KeptCameraData(const TJpegMarkerList& markers);
// The EXIF TIFF structure alone (a view into the markers).
std::span<const uint8_t> KeptExif(const TJpegMarkerList& markers);

// Adds an EXIF block, given as a TIFF structure with or without the "Exif\0\0" signature in front.
// A block that is not a TIFF structure or does not fit one marker is left out.
void AddExifMarker(TJpegMarkerList& markers, std::span<const uint8_t> exif);
// Adds an EXIF block as HEIF and JPEG XL files store it: four bytes (big-endian) giving the
// distance from their end to the TIFF header, then the block.
void AddOffsetExifMarker(TJpegMarkerList& markers, std::span<const uint8_t> block);
// Adds an XMP packet; one too long for a marker is left out.
void AddXmpMarker(TJpegMarkerList& markers, std::string_view packet);
// Adds an RGB ICC profile as the APP2 chunks that hold it (up to 255 of them); others are left out.
void AddIccMarkers(TJpegMarkerList& markers, std::span<const uint8_t> profile);

}  // namespace luma
