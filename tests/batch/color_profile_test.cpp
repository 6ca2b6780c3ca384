// A photo described by a wide-gamut profile keeps its colours: a JPEG output carries the profile,
// a GIF output (which cannot) gets its pixels converted to sRGB, and the log says so.

#include "formats/icc_profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <lcms2.h>

#include "batch/batch_run.h"
#include "batch_test_support.h"
#include "formats/image_component.h"
#include "support/test_support.h"

namespace luma {
namespace {

namespace fs = std::filesystem;

// An RGB profile with Adobe RGB (1998) primaries, a D65 white and a 2.2 gamma.
std::vector<uint8_t> WideGamutProfile() {
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(gamma);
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

TEST(ColorProfile, GifGetsSrgbPixelsAndJpegKeepsTheProfile) {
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
    const std::vector<uint8_t> want = ToSrgb(profile, decoded.ImageBuffer().ScanLine(8) + 8 * 3);

    for (int32_t format : {ofGIF, ofJPEG}) {
        SCOPED_TRACE(format);
        TImgSettings s = DefaultSettings(kPresets[0], "");
        s.ImgFormat = format;
        s.ImgColors = format == ofGIF ? cc256 : ccNoChange;
        s.OutRename = false;
        s.OutFolderSame = false;
        s.OutFolderName = (dir / "out").string();
        test::TRecordingView view;
        TBatchRun run(view);
        ASSERT_TRUE(run.Run(s, {source.string()}).Started);
        bool logged = false;
        for (const std::string& line : view.log) logged = logged || line.find("converted to sRGB") != std::string::npos;
        EXPECT_EQ(logged, format == ofGIF);

        TImageComponent out;
        out.LoadImageFile((dir / "out" / (format == ofGIF ? "p.gif" : "p.jpg")).string());
        ASSERT_FALSE(out.IO().Aborting);
        const uint8_t* p = out.ImageBuffer().ScanLine(8) + 8 * 3;
        if (format == ofGIF) {
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], want[static_cast<size_t>(c)], 2) << c;
            const uint8_t* before = decoded.ImageBuffer().ScanLine(8) + 8 * 3;
            int moved = 0;
            for (int c = 0; c < 3; ++c) moved += std::abs(p[c] - before[c]);
            EXPECT_GT(moved, 20) << "the colour must move into sRGB";
        } else {
            EXPECT_EQ(JpegIccProfile(out.Params().JpegMarkers), profile);
        }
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
