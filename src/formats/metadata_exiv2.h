#pragma once
// The small part of exiv2 this program uses, behind plain types: no exiv2 header or exception
// leaves metadata_exiv2.cpp.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace luma {

// The EXIF TIFF structure (no "Exif" signature) without the GPS directory and its pointer, in the
// block's own byte order (empty when nothing else was in it); nothing when exiv2 finds no tag in
// the block.
std::optional<std::vector<uint8_t>> ExifWithoutLocation(std::span<const uint8_t> tiff);

// The XMP packet without the GPS properties (exif:GPS...) and the place names (photoshop:City,
// State, Country; Iptc4xmpCore:Location, CountryCode; Iptc4xmpExt:LocationCreated, LocationShown);
// nothing when exiv2 cannot parse it.
std::optional<std::string> XmpWithoutLocation(std::string_view packet);

}  // namespace luma
