#pragma once
// Finding one chunk in a PNG stream held in memory, without libpng: for the ancillary chunks the
// reader tells libpng to skip (so that a bogus length never makes it allocate), but whose
// content this program still wants: the camera data (eXIf, the XMP iTXt chunk) and the iCCP profile.

#include <cstdint>
#include <span>
#include <string_view>

namespace luma {

class TJpegMarkerList;

// The data of the first chunk of `type` (four letters) with an intact CRC, or an empty span. The
// walk stops at IEND or at the first chunk that does not fit in `file`.
std::span<const uint8_t> FindPngChunk(std::span<const uint8_t> file, std::string_view type);

// Adds the file's EXIF (eXIf), XMP (the iTXt chunk "XML:com.adobe.xmp", uncompressed or not) and
// ICC profile (iCCP) to `markers` in the form a JPEG carries them. Damaged chunks are left out.
void ReadPngCameraData(std::span<const uint8_t> file, TJpegMarkerList& markers);

}  // namespace luma
