#include "formats/icc_profile.h"

#include <array>
#include <cstring>
#include <memory>

#include <lcms2.h>

#include "formats/io_params.h"
#include "imaging/image_buffer.h"

namespace luma {

namespace {

constexpr uint8_t kApp2 = 0xE2;
constexpr char kIccSignature[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', '\0'};

struct TProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using TProfile = std::unique_ptr<void, TProfileCloser>;

struct TTransformDeleter {
    void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
using TTransform = std::unique_ptr<void, TTransformDeleter>;

TProfile OpenProfile(std::span<const uint8_t> profile) {
    if (profile.empty()) return nullptr;
    return TProfile(cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size())));
}

std::string Description(cmsHPROFILE profile) {
    std::array<char, 256> text{};
    const cmsUInt32Number got =
        cmsGetProfileInfoASCII(profile, cmsInfoDescription, "en", "US", text.data(), text.size());
    return got > 0 ? std::string(text.data()) : std::string();
}

}  // namespace

std::vector<uint8_t> JpegIccProfile(const TJpegMarkerList& markers) {
    // Chunk n of count (1-based) in slot n - 1.
    std::array<const TJpegMarker*, 255> chunks{};
    int count = 0;
    for (const TJpegMarker& marker : markers) {
        if (marker.Code != kApp2 || marker.Data.size() <= sizeof(kIccSignature) + 2 ||
            std::memcmp(marker.Data.data(), kIccSignature, sizeof(kIccSignature)) != 0) {
            continue;
        }
        const int sequence = marker.Data[sizeof(kIccSignature)];
        const int total = marker.Data[sizeof(kIccSignature) + 1];
        if (sequence < 1 || total < 1 || sequence > total || (count != 0 && total != count)) return {};
        count = total;
        chunks[static_cast<size_t>(sequence - 1)] = &marker;
    }
    std::vector<uint8_t> profile;
    for (int i = 0; i < count; ++i) {
        const TJpegMarker* chunk = chunks[static_cast<size_t>(i)];
        if (chunk == nullptr) return {};
        profile.insert(profile.end(), chunk->Data.begin() + sizeof(kIccSignature) + 2, chunk->Data.end());
    }
    return profile;
}

std::string IccProfileName(std::span<const uint8_t> profile) {
    const TProfile opened = OpenProfile(profile);
    return opened ? Description(opened.get()) : std::string();
}

bool IsSrgbProfile(std::span<const uint8_t> profile) {
    return IccProfileName(profile).find("sRGB") != std::string::npos;
}

bool ConvertToSrgb(TImageBuffer& image, std::span<const uint8_t> profile) {
    if (image.PixelKind() != pk24RGB || image.Empty()) return false;
    const TProfile source = OpenProfile(profile);
    if (!source || cmsGetColorSpace(source.get()) != cmsSigRgbData || Description(source.get()).find("sRGB") != std::string::npos)
        return false;
    const TProfile srgb(cmsCreate_sRGBProfile());
    if (!srgb) return false;
    const TTransform transform(
        cmsCreateTransform(source.get(), TYPE_BGR_8, srgb.get(), TYPE_BGR_8, INTENT_PERCEPTUAL, 0));
    if (!transform) return false;
    for (int32_t y = 0; y < image.Height(); ++y) {
        uint8_t* row = image.ScanLine(y);
        cmsDoTransform(transform.get(), row, row, static_cast<cmsUInt32Number>(image.Width()));
    }
    return true;
}

}  // namespace luma
