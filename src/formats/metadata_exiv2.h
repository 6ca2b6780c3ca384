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

// A directory entry for a TIFF file, its values in little-endian order.
struct TTiffField {
    uint16_t Tag = 0;
    uint16_t Type = 0;
    uint32_t Count = 0;
    std::vector<uint8_t> Value;
};

// What of an EXIF TIFF structure a TIFF file carries in its own directories: IFD0's descriptive
// fields (make, model, software, date, artist, host computer, copyright), and the Exif and GPS
// directories' fields. Left out: the links between directories (the writer makes its own), the
// maker note (its offsets point into the block it came from) and any field whose type is not a
// TIFF type. The values come to no more than the block's size. Nothing when exiv2 finds no tag
// in the block.
struct TExifForTiff {
    std::vector<TTiffField> Image;
    std::vector<TTiffField> Exif;
    std::vector<TTiffField> Gps;
};
std::optional<TExifForTiff> ExifFieldsForTiff(std::span<const uint8_t> tiff);

}  // namespace luma
