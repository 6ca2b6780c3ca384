#include "formats/metadata_policy.h"

#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "formats/io_params.h"
#include "formats/jpeg_exif.h"
#include "formats/metadata_exiv2.h"

namespace luma {

namespace {

constexpr uint8_t kApp1 = 0xE1;
constexpr uint8_t kApp13 = 0xED;
constexpr uint8_t kComment = 0xFE;
constexpr char kExifSignature[] = {'E', 'x', 'i', 'f', '\0', '\0'};
// Both signatures end with their NUL byte.
constexpr std::string_view kXmpSignature{"http://ns.adobe.com/xap/1.0/", 29};
constexpr std::string_view kExtendedXmpSignature{"http://ns.adobe.com/xmp/extension/", 35};
// Most payload bytes a marker can hold.
constexpr size_t kMaxMarkerPayload = 65533;

// IPTC datasets that name a place: content location code and name, city, sub-location,
// province or state, country code, country name.
constexpr uint8_t kIptcLocationSets[] = {26, 27, 90, 92, 95, 100, 101};

bool StartsWith(const std::vector<uint8_t>& data, std::string_view prefix) {
    return data.size() >= prefix.size() && std::memcmp(data.data(), prefix.data(), prefix.size()) == 0;
}

// The APP1 payload without the location, or nothing when it must be dropped as a whole.
std::optional<std::vector<uint8_t>> App1WithoutLocation(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out;
    if (const std::span<const uint8_t> tiff = ExifTiffOf(data); !tiff.empty()) {
        const std::optional<std::vector<uint8_t>> clean = ExifWithoutLocation(tiff);
        if (!clean || clean->empty()) return std::nullopt;
        out.assign(std::begin(kExifSignature), std::end(kExifSignature));
        out.insert(out.end(), clean->begin(), clean->end());
    } else if (StartsWith(data, kXmpSignature)) {
        const std::string_view packet(reinterpret_cast<const char*>(data.data()) + kXmpSignature.size(),
                                      data.size() - kXmpSignature.size());
        const std::optional<std::string> clean = XmpWithoutLocation(packet);
        if (!clean) return std::nullopt;
        out.assign(kXmpSignature.begin(), kXmpSignature.end());
        out.insert(out.end(), clean->begin(), clean->end());
    } else if (StartsWith(data, kExtendedXmpSignature)) {
        return std::nullopt;  // a slice of a larger packet: it cannot be cleaned on its own
    } else {
        return data;
    }
    if (out.size() > kMaxMarkerPayload) return std::nullopt;
    return out;
}

void RemoveIptcLocation(TIptcInfoList& iptc) {
    for (int32_t i = iptc.Count() - 1; i >= 0; --i) {
        for (uint8_t set : kIptcLocationSets) {
            if (iptc[i].Record == 2 && iptc[i].DataSet == set) {
                iptc.Delete(i);
                break;
            }
        }
    }
}

}  // namespace

void ApplyMetadataPolicy(TIOParamsVals& params, int32_t policy) {
    if (policy != mpNoLocation && policy != mpNone) return;
    TJpegMarkerList& markers = params.JpegMarkers;
    for (int32_t i = markers.Count() - 1; i >= 0; --i) {
        TJpegMarker& marker = markers[i];
        if (policy == mpNone) {
            if (marker.Code == kApp1 || marker.Code == kApp13 || marker.Code == kComment) markers.Delete(i);
        } else if (marker.Code == kApp1) {
            std::optional<std::vector<uint8_t>> clean = App1WithoutLocation(marker.Data);
            if (clean) {
                marker.Data = std::move(*clean);
            } else {
                markers.Delete(i);
            }
        }
    }
    if (policy == mpNone) {
        params.IptcInfo.Clear();
        params.IptcInfo.SetModified(false);  // nothing to write: its marker is gone
        // The free-text fields other formats carry from the source are comments too.
        params.GifComments.clear();
        params.TiffImageDescription.clear();
    } else {
        // A changed list is written afresh as the APP13 marker by the save.
        RemoveIptcLocation(params.IptcInfo);
    }
}

}  // namespace luma
