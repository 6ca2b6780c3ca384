#include "formats/metadata_exiv2.h"

#include <algorithm>
#include <exception>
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

}  // namespace

std::optional<std::vector<uint8_t>> ExifWithoutLocation(std::span<const uint8_t> tiff) {
    try {
        Initialize();
        Exiv2::ExifData exif;
        const Exiv2::ByteOrder order =
            Exiv2::ExifParser::decode(exif, tiff.data(), static_cast<uint32_t>(tiff.size()));
        if (order == Exiv2::invalidByteOrder || exif.empty()) return std::nullopt;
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
