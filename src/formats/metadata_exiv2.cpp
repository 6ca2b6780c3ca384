#include "formats/metadata_exiv2.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <utility>
#include <mutex>

#include <exiv2/exiv2.hpp>

namespace luma {

namespace {

constexpr std::string_view kXmpLocationPrefixes[] = {
    "Xmp.exif.GPS",
    "Xmp.photoshop.City",
    "Xmp.photoshop.State",
    "Xmp.photoshop.Country",
    "Xmp.Iptc4xmpCore.Location",
    "Xmp.Iptc4xmpCore.CountryCode",
    "Xmp.Iptc4xmpExt.LocationCreated",
    "Xmp.Iptc4xmpExt.LocationShown",
};

bool IsXmpLocation(const std::string& key) {
    return std::any_of(std::begin(kXmpLocationPrefixes), std::end(kXmpLocationPrefixes),
                       [&](std::string_view prefix) { return key.compare(0, prefix.size(), prefix) == 0; });
}

// The XMP toolkit must be set up once before any thread uses it; the lock serialises its calls,
// which batch files converted at once may make together.
std::mutex& XmpLock() {
    static std::mutex lock;
    return lock;
}

void XmpLockFunction(void* data, bool lockOn) {
    auto* lock = static_cast<std::mutex*>(data);
    if (lockOn) {
        lock->lock();
    } else {
        lock->unlock();
    }
}

// Once per process: the XMP toolkit with its lock, and exiv2's diagnostics kept off the
// terminal (a damaged block is dealt with by the caller).
void Initialize() {
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize(XmpLockFunction, &XmpLock());
    });
}

// The block's tags and its byte order; invalidByteOrder when exiv2 finds no tag in it.
Exiv2::ByteOrder DecodeExif(std::span<const uint8_t> tiff, Exiv2::ExifData& exif) {
    Initialize();
    const Exiv2::ByteOrder order = Exiv2::ExifParser::decode(exif, tiff.data(), static_cast<uint32_t>(tiff.size()));
    return exif.empty() ? Exiv2::invalidByteOrder : order;
}

// IFD0 fields that describe the picture's origin, none of which a TIFF writer sets itself.
constexpr uint16_t kImageFieldsKept[] = {271, 272, 305, 306, 315, 316, 33432};
constexpr uint16_t kInteroperabilityLink = 40965;
constexpr uint16_t kMakerNote = 37500;

// The datum as a TIFF field, or nothing when its type is not a TIFF type or its size does not
// match its count.
std::optional<TTiffField> AsTiffField(const Exiv2::Exifdatum& datum) {
    static constexpr uint32_t kTypeSize[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
    const auto type = static_cast<uint32_t>(datum.typeId());
    const long count = datum.count();
    const long size = datum.size();
    if (type == 0 || type >= std::size(kTypeSize) || count <= 0 ||
        static_cast<uint64_t>(count) * kTypeSize[type] != static_cast<uint64_t>(size)) {
        return std::nullopt;
    }
    TTiffField field;
    field.Tag = datum.tag();
    field.Type = static_cast<uint16_t>(type);
    field.Count = static_cast<uint32_t>(count);
    field.Value.resize(static_cast<size_t>(size));
    if (datum.copy(field.Value.data(), Exiv2::littleEndian) != size) return std::nullopt;
    return field;
}

void AddOnce(std::vector<TTiffField>& fields, TTiffField field) {
    const bool present =
        std::any_of(fields.begin(), fields.end(), [&](const TTiffField& f) { return f.Tag == field.Tag; });
    if (!present) fields.push_back(std::move(field));
}

}  // namespace

std::optional<TExifForTiff> ExifFieldsForTiff(std::span<const uint8_t> tiff) {
    try {
        Exiv2::ExifData exif;
        const Exiv2::ByteOrder order = DecodeExif(tiff, exif);
        if (order == Exiv2::invalidByteOrder) return std::nullopt;
        TExifForTiff fields;
        // Values of a sound block fit in it; entries that share their values in a crafted one
        // must not multiply them.
        size_t valueBytes = 0;
        for (const Exiv2::Exifdatum& datum : exif) {
            const std::string group = datum.groupName();
            const uint16_t tag = datum.tag();
            std::vector<TTiffField>* into = nullptr;
            if (group == "Image" && std::find(std::begin(kImageFieldsKept), std::end(kImageFieldsKept), tag) !=
                                        std::end(kImageFieldsKept)) {
                into = &fields.Image;
            } else if (group == "Photo" && tag != kInteroperabilityLink && tag != kMakerNote) {
                into = &fields.Exif;
            } else if (group == "GPSInfo") {
                into = &fields.Gps;
            }
            if (into == nullptr) continue;
            std::optional<TTiffField> field = AsTiffField(datum);
            if (!field || field->Value.size() > tiff.size() - valueBytes) continue;
            valueBytes += field->Value.size();
            AddOnce(*into, std::move(*field));
        }
        return fields;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::vector<uint8_t>> ExifWithoutLocation(std::span<const uint8_t> tiff) {
    try {
        Exiv2::ExifData exif;
        const Exiv2::ByteOrder order = DecodeExif(tiff, exif);
        if (order == Exiv2::invalidByteOrder) return std::nullopt;
        for (auto it = exif.begin(); it != exif.end();) {
            if (it->groupName() == "GPSInfo" || it->key() == "Exif.Image.GPSTag") {
                it = exif.erase(it);
            } else {
                ++it;
            }
        }
        if (exif.empty()) return std::vector<uint8_t>();
        Exiv2::Blob blob;
        Exiv2::ExifParser::encode(blob, order, exif);
        return std::vector<uint8_t>(blob.begin(), blob.end());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::string> XmpWithoutLocation(std::string_view packet) {
    try {
        Initialize();
        Exiv2::XmpData xmp;
        if (Exiv2::XmpParser::decode(xmp, std::string(packet)) != 0) return std::nullopt;
        for (auto it = xmp.begin(); it != xmp.end();) {
            if (IsXmpLocation(it->key())) {
                it = xmp.erase(it);
            } else {
                ++it;
            }
        }
        std::string out;
        if (Exiv2::XmpParser::encode(out, xmp, Exiv2::XmpParser::useCompactFormat) != 0) return std::nullopt;
        return out;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace luma
