#pragma once
// The few IFD0 fields of an EXIF block this program reads itself: the resolution (XResolution,
// YResolution, ResolutionUnit) and the Orientation, which can also be rewritten in place. The rest
// of the camera data is carried, not interpreted. Every offset is checked against the block
// before use.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace luma {

struct TExifResolution {
    double x = 0;   // XResolution (0 when absent)
    double y = 0;   // YResolution (0 when absent)
    int unit = 2;   // ResolutionUnit: 2 inch (the default), 3 centimetre
};

// Parses an APP1 marker's data ("Exif\0\0" and a TIFF structure). Empty when the block is not
// EXIF or its IFD0 cannot be read.
std::optional<TExifResolution> ParseExifResolution(const uint8_t* data, size_t size);

// The TIFF structure inside an APP1 payload, or an empty span when the payload is not EXIF.
std::span<const uint8_t> ExifTiffOf(std::span<const uint8_t> app1);

// IFD0's Orientation (1..8) of an EXIF TIFF structure (the APP1 payload after its signature, or a
// PNG eXIf chunk); 1 when the block, the entry or its value is unusable.
int32_t ReadExifOrientation(std::span<const uint8_t> tiff);
// Rewrites IFD0's Orientation in place; false when the block holds no single-SHORT entry for it.
bool WriteExifOrientation(std::span<uint8_t> tiff, uint16_t value);

}  // namespace luma
