/*
 * Reads and builds the JPEG markers that carry camera data: APP1 blocks with the EXIF or XMP
 * signature, and APP2 blocks holding an ICC profile. The readers return views into the first
 * matching marker's bytes, past the signature. Each Add function puts the signature in front of
 * the payload and leaves out a block whose payload would not fit kMaxMarkerData. A profile larger
 * than that is split over several APP2 markers, each numbered and carrying the total count.
 */
#include "formats/camera_data.h"

#include <algorithm>
#include <cstring>

#include "formats/byte_io.h"
#include "formats/icc_profile.h"
#include "formats/io_params.h"

namespace luma {

namespace {

constexpr uint8_t kApp1 = 0xE1;
constexpr uint8_t kApp2 = 0xE2;
// The explicit lengths keep the trailing zero bytes as part of each signature.
constexpr std::string_view kExifSignature("Exif\0\0", 6);
constexpr std::string_view kXmpSignature("http://ns.adobe.com/xap/1.0/\0", 29);
constexpr std::string_view kIccSignature("ICC_PROFILE\0", 12);
// A marker's payload: the 16-bit length counts itself.
constexpr size_t kMaxMarkerData = 65533;

std::span<const uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

bool StartsWith(std::span<const uint8_t> data, std::string_view prefix) {
    return data.size() >= prefix.size() && std::memcmp(data.data(), prefix.data(), prefix.size()) == 0;
}

// An APP1 payload that starts with `signature`, without it; empty when there is none.
std::span<const uint8_t> App1Payload(const TJpegMarkerList& markers, std::string_view signature) {
    for (const TJpegMarker& marker : markers) {
        // The size test rejects a marker holding only the signature, so a found payload is never
        // empty; the first matching marker wins.
        if (marker.Code == kApp1 && marker.Data.size() > signature.size() && StartsWith(marker.Data, signature))
            return std::span<const uint8_t>(marker.Data).subspan(signature.size());
    }
    return {};
}

void AddWithSignature(TJpegMarkerList& markers, uint8_t code, std::string_view signature,
                      std::span<const uint8_t> payload) {
    std::vector<uint8_t> data(signature.begin(), signature.end());
    data.insert(data.end(), payload.begin(), payload.end());
    markers.Add(code, data);
}

}  // namespace

TCameraData KeptCameraData(const TJpegMarkerList& markers) {
    TCameraData kept;
    kept.Exif = KeptExif(markers);
    const std::span<const uint8_t> xmp = App1Payload(markers, kXmpSignature);
    // The packet ends at its first zero byte, or at the payload's end; with no XMP marker the span
    // is empty and so is the result.
    const auto end = std::find(xmp.begin(), xmp.end(), uint8_t{0});
    kept.Xmp = std::string_view(reinterpret_cast<const char*>(xmp.data()), static_cast<size_t>(end - xmp.begin()));
    kept.Icc = JpegIccProfile(markers);
    if (!IsRgbProfile(kept.Icc)) kept.Icc.clear();  // a CMYK or gray JPEG's profile: not our pixels
    return kept;
}

std::span<const uint8_t> KeptExif(const TJpegMarkerList& markers) {
    return App1Payload(markers, kExifSignature);
}

void AddExifMarker(TJpegMarkerList& markers, std::span<const uint8_t> exif) {
    // Stripping the signature here lets both forms be accepted, since AddWithSignature adds it
    // back.
    if (StartsWith(exif, kExifSignature)) exif = exif.subspan(kExifSignature.size());
    // A TIFF structure opens with "II*\0" (little-endian) or "MM\0*" (big-endian).
    const bool tiff = StartsWith(exif, std::string_view("II*\0", 4)) || StartsWith(exif, std::string_view("MM\0*", 4));
    if (!tiff || exif.size() + kExifSignature.size() > kMaxMarkerData) return;
    AddWithSignature(markers, kApp1, kExifSignature, exif);
}

void AddOffsetExifMarker(TJpegMarkerList& markers, std::span<const uint8_t> block) {
    if (block.size() < 4) return;
    // The test keeps 4 + skip within the block; skip equal to size - 4 leaves an empty span, which
    // then fails the TIFF test.
    const uint32_t skip = LoadBE32(block.data());
    if (skip <= block.size() - 4) AddExifMarker(markers, block.subspan(4 + skip));
}

void AddXmpMarker(TJpegMarkerList& markers, std::string_view packet) {
    if (packet.empty() || packet.size() + kXmpSignature.size() > kMaxMarkerData) return;
    AddWithSignature(markers, kApp1, kXmpSignature, Bytes(packet));
}

void AddIccMarkers(TJpegMarkerList& markers, std::span<const uint8_t> profile) {
    if (!IsRgbProfile(profile)) return;  // the pictures read here are RGB once decoded
    // Room left per marker after the signature and the two bytes for sequence number and count:
    // 65533 - 12 - 2 = 65519.
    constexpr size_t kChunk = kMaxMarkerData - kIccSignature.size() - 2;
    // Rounds up: a 140000-byte profile gives 3 chunks, two of 65519 bytes and one of 8962.
    const size_t count = (profile.size() + kChunk - 1) / kChunk;
    // An empty profile gives no chunks; more than 255 cannot be counted in one byte.
    if (count == 0 || count > 255) return;
    for (size_t i = 0; i < count; ++i) {
        const std::span<const uint8_t> piece = profile.subspan(i * kChunk, std::min(kChunk, profile.size() - i * kChunk));
        std::vector<uint8_t> data(kIccSignature.begin(), kIccSignature.end());
        // Sequence numbers run from 1 to count.
        data.push_back(static_cast<uint8_t>(i + 1));
        data.push_back(static_cast<uint8_t>(count));
        data.insert(data.end(), piece.begin(), piece.end());
        markers.Add(kApp2, data);
    }
}

}  // namespace luma
