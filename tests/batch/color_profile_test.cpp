// A photo described by a wide-gamut profile keeps its colours: GIF outputs (which cannot carry the
// profile) get their pixels converted to sRGB; JPEG, PNG, TIFF, WebP, AVIF and JPEG XL outputs keep the
// pixels and carry the profile; the log says which.

#include "formats/icc_profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <jxl/decode_cxx.h>
#include <lcms2.h>

#include "batch/batch_run.h"
#include "batch_test_support.h"
#include "formats/camera_data.h"
#include "formats/heif.h"
#include "formats/image_component.h"
#include "support/test_support.h"

namespace luma {
namespace {

namespace fs = std::filesystem;

// An RGB profile with a D65 white: Adobe RGB (1998) primaries and a 2.2 gamma, or Display P3
// primaries and the sRGB curve.
std::vector<uint8_t> WideGamutProfile(bool displayP3 = false) {
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE adobe = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    const cmsCIExyYTRIPLE p3 = {{0.68, 0.32, 1.0}, {0.265, 0.69, 1.0}, {0.15, 0.06, 1.0}};
    const double srgbCurve[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    cmsToneCurve* curve = displayP3 ? cmsBuildParametricToneCurve(nullptr, 4, srgbCurve) : cmsBuildGamma(nullptr, 2.2);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, displayP3 ? &p3 : &adobe, curves);
    cmsFreeToneCurve(curve);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<uint8_t> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// The sRGB value lcms2 gives for one pixel (blue, green, red) of the profile.
std::vector<uint8_t> ToSrgb(const std::vector<uint8_t>& profile, const uint8_t* bgr) {
    cmsHPROFILE from = cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM t = cmsCreateTransform(from, TYPE_BGR_8, srgb, TYPE_BGR_8, INTENT_PERCEPTUAL, 0);
    std::vector<uint8_t> out(3);
    cmsDoTransform(t, bgr, out.data(), 1);
    cmsDeleteTransform(t);
    cmsCloseProfile(srgb);
    cmsCloseProfile(from);
    return out;
}

// The profile a JPEG XL file describes its pixels with, as libjxl gives it back (it may store a
// profile it recognises as a colour encoding of its own), and whether the picture is coded in its
// own colour space rather than perceptually; an empty profile when there is none.
struct TJxlColour {
    std::vector<uint8_t> profile;
    bool ownSpace = false;
};
TJxlColour JxlColour(const fs::path& file) {
    const std::string bytes = test::ReadFileBytes(file);
    const JxlDecoderPtr decoder = JxlDecoderMake(nullptr);
    if (decoder == nullptr ||
        JxlDecoderSubscribeEvents(decoder.get(), JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING) != JXL_DEC_SUCCESS ||
        JxlDecoderSetInput(decoder.get(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) != JXL_DEC_SUCCESS) {
        return {};
    }
    JxlDecoderCloseInput(decoder.get());
    TJxlColour colour;
    for (JxlDecoderStatus status = JxlDecoderProcessInput(decoder.get()); status != JXL_DEC_COLOR_ENCODING;
         status = JxlDecoderProcessInput(decoder.get())) {
        JxlBasicInfo info;
        if (status == JXL_DEC_BASIC_INFO && JxlDecoderGetBasicInfo(decoder.get(), &info) == JXL_DEC_SUCCESS) {
            colour.ownSpace = info.uses_original_profile != JXL_FALSE;
        } else {
            return {};
        }
    }
    size_t size = 0;
    if (JxlDecoderGetICCProfileSize(decoder.get(), nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL, &size) != JXL_DEC_SUCCESS)
        return {};
    colour.profile.resize(size);
    if (JxlDecoderGetColorAsICCProfile(decoder.get(), nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL, colour.profile.data(),
                                       size) != JXL_DEC_SUCCESS) {
        colour.profile.clear();
    }
    return colour;
}

TEST(ColorProfile, GifGetsSrgbPixelsEveryOtherOutputKeepsTheProfile) {
    test::TempDir dir;
    const std::vector<uint8_t> profile = WideGamutProfile();
    ASSERT_FALSE(IsSrgbProfile(profile));
    const fs::path source = dir / "p.jpg";
    {
        TImageComponent image;
        image.ImageBuffer().Allocate(16, 16, pk24RGB);
        image.ImageBuffer().Fill(0x10D010);  // 0x00BBGGRR: a saturated green
        std::vector<uint8_t> app2 = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, 1, 1};
        app2.insert(app2.end(), profile.begin(), profile.end());
        image.Params().JpegMarkers.Add(0xE2, app2);
        image.Params().JpegQuality = 100;
        image.SaveAsJPEG(source.string());
    }
    TImageComponent decoded;
    decoded.LoadImageFile(source.string());
    ASSERT_EQ(JpegIccProfile(decoded.Params().JpegMarkers), profile);
    const uint8_t* before = decoded.ImageBuffer().ScanLine(8) + 8 * 3;
    const std::vector<uint8_t> want = ToSrgb(profile, before);
    const bool exiv2 = test::HaveCommand("exiv2");

    // GIF files cannot hold the profile: their pixels move into sRGB. Every other output keeps the
    // pixels as they are and carries the profile (quality 100 is lossless for WebP, AVIF, JPEG XL).
    enum TCheck { ckConverted, ckOurReader, ckExiv2, ckLibjxl };
    const struct {
        int32_t format;
        int32_t quality;
        const char* name;
        TCheck check;
        int tolerance;  // of the pixels kept
    } cases[] = {{ofGIF, 100, "p.gif", ckConverted, 2},  {ofJPEG, 100, "p.jpg", ckOurReader, 3},
                 {ofPNG, 100, "p.png", ckExiv2, 0},       {ofTIFF, 100, "p.tif", ckExiv2, 0},
                 {ofWEBP, 100, "p.webp", ckExiv2, 0},     {ofWEBP, 90, "p.webp", ckExiv2, 8},
                 {ofAVIF, 100, "p.avif", ckExiv2, 0},     {ofAVIF, 90, "p.avif", ckExiv2, 8},
                 {ofJXL, 100, "p.jxl", ckLibjxl, 0},      {ofJXL, 90, "p.jxl", ckLibjxl, 8}};
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " quality " << c.quality);
        if (c.format == ofAVIF && !HaveAvifEncoder()) continue;
        TImgSettings s = DefaultSettings(kPresets[0], "");
        s.ImgFormat = c.format;
        s.ImgQuality = c.quality;
        s.ImgColors = c.format == ofGIF ? cc256 : ccNoChange;
        s.OutRename = false;
        s.OutFolderSame = false;
        s.OutFolderName = (dir / ("out" + std::to_string(++row))).string();
        test::TRecordingView view;
        TBatchRun run(view);
        ASSERT_TRUE(run.Run(s, {source.string()}).Started);
        // The log says which: converted, or kept with the profile's name.
        bool converted = false;
        bool carried = false;
        for (const std::string& line : view.log) {
            converted = converted || line.find("converted to sRGB") != std::string::npos;
            carried = carried || line.find("Colour profile kept (" + IccProfileName(profile) + ")") != std::string::npos;
        }
        EXPECT_EQ(converted, c.check == ckConverted);
        EXPECT_EQ(carried, c.check != ckConverted);

        const fs::path written = fs::path(s.OutFolderName) / c.name;
        TImageComponent out;
        out.LoadImageFile(written.string());
        ASSERT_FALSE(out.IO().Aborting);
        const uint8_t* p = out.ImageBuffer().ScanLine(8) + 8 * 3;
        if (c.check == ckConverted) {
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], want[static_cast<size_t>(k)], c.tolerance) << k;
            int moved = 0;
            for (int k = 0; k < 3; ++k) moved += std::abs(p[k] - before[k]);
            EXPECT_GT(moved, 20) << "the colour must move into sRGB";
            continue;
        }
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], before[k], c.tolerance) << k;
        if (c.check == ckOurReader) {
            EXPECT_EQ(JpegIccProfile(out.Params().JpegMarkers), profile);
        } else if (c.check == ckExiv2 && exiv2) {
            // The profile as another reader finds it in the file.
            const std::string seen = test::RunCommand("exiv2 -pC " + test::ShellQuote(written) + " 2>/dev/null").out;
            EXPECT_EQ(std::vector<uint8_t>(seen.begin(), seen.end()), profile);
        } else if (c.check == ckLibjxl) {
            // libjxl may keep the profile as an encoding of its own: the colours it describes count.
            const std::vector<uint8_t> kept = JxlColour(written).profile;
            ASSERT_FALSE(kept.empty());
            const std::vector<uint8_t> seen = ToSrgb(kept, before);
            for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(seen[k], want[k], 1) << k;
        }
    }
}

// Lossy JPEG XL codes perceptually only when libjxl can name the profile (its decoder gives such a
// picture back in its own space); with any other profile the pixels are coded in their own space,
// so the colours come back right either way.
TEST(ColorProfile, LossyJpegXlGivesTheColoursBackWithANamedOrAnyProfile) {
    test::TempDir dir;
    for (const bool displayP3 : {true, false}) {
        SCOPED_TRACE(displayP3 ? "Display P3" : "Adobe RGB with a 2.2 gamma");
        const std::vector<uint8_t> profile = WideGamutProfile(displayP3);
        const fs::path file = dir / (displayP3 ? "p3.jxl" : "adobe.jxl");
        TImageComponent image;
        image.ImageBuffer().Allocate(16, 16, pk24RGB);
        image.ImageBuffer().Fill(0x10D010);
        AddIccMarkers(image.Params().JpegMarkers, profile);
        image.Params().JxlQuality = 90;
        image.IO().SaveAs(ftJXL, file.string());
        ASSERT_FALSE(image.IO().Aborting);

        const TJxlColour colour = JxlColour(file);
        EXPECT_EQ(colour.ownSpace, !displayP3);
        const uint8_t green[3] = {0x10, 0xD0, 0x10};
        const std::vector<uint8_t> want = ToSrgb(profile, green);
        ASSERT_FALSE(colour.profile.empty());
        const std::vector<uint8_t> described = ToSrgb(colour.profile, green);
        for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(described[k], want[k], 1) << k;
        TImageComponent back;
        back.LoadImageFile(file.string());
        ASSERT_FALSE(back.IO().Aborting);
        const uint8_t* p = back.ImageBuffer().ScanLine(8) + 8 * 3;
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], green[k], 8) << k;
    }
}

TEST(ColorProfile, ChunksMustMakeOneWholeProfile) {
    const auto chunk = [](uint8_t sequence, uint8_t count, uint8_t byte) {
        return std::vector<uint8_t>{'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, sequence, count, byte};
    };
    TJpegMarkerList markers;
    markers.Add(0xE2, chunk(2, 2, 'b'));
    markers.Add(0xE2, chunk(1, 2, 'a'));
    EXPECT_EQ(JpegIccProfile(markers), (std::vector<uint8_t>{'a', 'b'}));
    TJpegMarkerList missing;
    missing.Add(0xE2, chunk(1, 3, 'a'));
    missing.Add(0xE2, chunk(3, 3, 'c'));
    EXPECT_TRUE(JpegIccProfile(missing).empty());
    TJpegMarkerList bad;
    bad.Add(0xE2, chunk(0, 1, 'a'));
    EXPECT_TRUE(JpegIccProfile(bad).empty());
}

}  // namespace
}  // namespace luma
