/*
 * Reads, names, builds and applies ICC profiles through lcms2. JpegIccProfile joins APP2 chunks by
 * their sequence numbers, while IccProfileName, IsSrgbProfile and ConvertToSrgb open the bytes
 * with lcms2 and read the description. RgbProfileFromPrimaries builds a profile and serialises it.
 * Each lcms2 handle is held in a unique_ptr with its own closer, so every early return frees what
 * was opened.
 */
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
// Twelve bytes including the terminating NUL; each chunk then has a sequence byte and a total
// byte, so its payload starts at offset 14.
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
        // Data of 14 bytes or fewer is skipped, so a matching chunk carries at least one payload
        // byte.
        if (marker.Code != kApp2 || marker.Data.size() <= sizeof(kIccSignature) + 2 ||
            std::memcmp(marker.Data.data(), kIccSignature, sizeof(kIccSignature)) != 0) {
            continue;
        }
        const int sequence = marker.Data[sizeof(kIccSignature)];
        const int total = marker.Data[sizeof(kIccSignature) + 1];
        // Any number out of range, or a total that differs from an earlier chunk's, rejects the
        // whole profile; a repeated sequence number replaces the earlier chunk in its slot.
        if (sequence < 1 || total < 1 || sequence > total || (count != 0 && total != count)) return {};
        count = total;
        chunks[static_cast<size_t>(sequence - 1)] = &marker;
    }
    std::vector<uint8_t> profile;
    // Chunks are joined in slot order whatever order the markers came in: with a total of 3, a
    // chunk numbered 2 read first still lands second. A missing slot empties the result, and no
    // chunks at all gives an empty profile.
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

std::vector<uint8_t> RgbProfileFromPrimaries(const TPrimaries& p, bool linear,
                                             const std::string& description) {
    // The white point and primaries are given as xyY with Y fixed at 1.
    const cmsCIExyY white{p.WhiteX, p.WhiteY, 1.0};
    const cmsCIExyYTRIPLE primaries{{p.RedX, p.RedY, 1.0}, {p.GreenX, p.GreenY, 1.0}, {p.BlueX, p.BlueY, 1.0}};
    // The sRGB curve: type 4 with gamma 2.4, a = 1/1.055, b = 0.055/1.055, c = 1/12.92, d = 0.04045.
    const cmsFloat64Number srgb[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    const cmsFloat64Number one[1] = {1.0};
    struct TCurveFree {
        void operator()(cmsToneCurve* curve) const { cmsFreeToneCurve(curve); }
    };
    const std::unique_ptr<cmsToneCurve, TCurveFree> curve(
        linear ? cmsBuildParametricToneCurve(nullptr, 1, one) : cmsBuildParametricToneCurve(nullptr, 4, srgb));
    if (!curve) return {};
    // The same curve serves red, green and blue.
    cmsToneCurve* curves[3] = {curve.get(), curve.get(), curve.get()};
    const TProfile profile(cmsCreateRGBProfile(&white, &primaries, curves));
    if (!profile) return {};
    struct TMluFree {
        void operator()(cmsMLU* mlu) const { cmsMLUfree(mlu); }
    };
    const std::unique_ptr<cmsMLU, TMluFree> text(cmsMLUalloc(nullptr, 1));
    if (!text || !cmsMLUsetASCII(text.get(), "en", "US", description.c_str()) ||
        !cmsWriteTag(profile.get(), cmsSigProfileDescriptionTag, text.get())) {
        return {};
    }
    cmsUInt32Number size = 0;
    // The first call with a null buffer only reports the size; the second writes into a vector of
    // that size.
    if (!cmsSaveProfileToMem(profile.get(), nullptr, &size) || size == 0) return {};
    std::vector<uint8_t> bytes(size);
    if (!cmsSaveProfileToMem(profile.get(), bytes.data(), &size)) return {};
    // Keeps only the byte count the second call reports.
    bytes.resize(size);
    return bytes;
}

bool IsRgbProfile(std::span<const uint8_t> profile) {
    // The data colour space sits at bytes 16..19 of the 128-byte header.
    return profile.size() >= 128 && std::memcmp(profile.data() + 16, "RGB ", 4) == 0;
}

bool IsSrgbProfile(std::span<const uint8_t> profile) {
    // Matches by the substring "sRGB" in the description; an unreadable profile yields an empty
    // name and so false.
    return IccProfileName(profile).find("sRGB") != std::string::npos;
}

bool ConvertToSrgb(TImageBuffer& image, std::span<const uint8_t> profile) {
    if (image.PixelKind() != pk24RGB || image.Empty()) return false;
    const TProfile source = OpenProfile(profile);
    // A profile whose description names sRGB is treated as sRGB already and left alone.
    if (!source || cmsGetColorSpace(source.get()) != cmsSigRgbData || Description(source.get()).find("sRGB") != std::string::npos)
        return false;
    const TProfile srgb(cmsCreate_sRGBProfile());
    if (!srgb) return false;
    const TTransform transform(
        cmsCreateTransform(source.get(), TYPE_BGR_8, srgb.get(), TYPE_BGR_8, INTENT_PERCEPTUAL, 0));
    if (!transform) return false;
    for (int32_t y = 0; y < image.Height(); ++y) {
        uint8_t* row = image.ScanLine(y);
        // Rows are transformed in place, one scan line at a time.
        cmsDoTransform(transform.get(), row, row, static_cast<cmsUInt32Number>(image.Width()));
    }
    return true;
}

}  // namespace luma
