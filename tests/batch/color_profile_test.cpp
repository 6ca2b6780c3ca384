// A photo described by a wide-gamut profile keeps its colours: JPEG and PNG outputs carry the
// profile, GIF and TIFF outputs (which do not) get their pixels converted to sRGB, and the log says so.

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

TEST(ColorProfile, GifAndTiffGetSrgbPixelsJpegAndPngKeepTheProfile) {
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

    // GIF and TIFF files cannot hold the profile: their pixels move into sRGB. JPEG and PNG keep it.
    const struct {
        int32_t format;
        const char* name;
        bool converted;
    } cases[] = {{ofGIF, "p.gif", true}, {ofTIFF, "p.tif", true}, {ofJPEG, "p.jpg", false}, {ofPNG, "p.png", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TImgSettings s = DefaultSettings(kPresets[0], "");
        s.ImgFormat = c.format;
        s.ImgColors = c.format == ofGIF ? cc256 : ccNoChange;
        s.OutRename = false;
        s.OutFolderSame = false;
        s.OutFolderName = (dir / "out").string();
        test::TRecordingView view;
        TBatchRun run(view);
        ASSERT_TRUE(run.Run(s, {source.string()}).Started);
        bool logged = false;
        for (const std::string& line : view.log) logged = logged || line.find("converted to sRGB") != std::string::npos;
        EXPECT_EQ(logged, c.converted);

        const fs::path written = dir / "out" / c.name;
        TImageComponent out;
        out.LoadImageFile(written.string());
        ASSERT_FALSE(out.IO().Aborting);
        const uint8_t* p = out.ImageBuffer().ScanLine(8) + 8 * 3;
        if (c.converted) {
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], want[static_cast<size_t>(k)], 2) << k;
            const uint8_t* before = decoded.ImageBuffer().ScanLine(8) + 8 * 3;
            int moved = 0;
            for (int k = 0; k < 3; ++k) moved += std::abs(p[k] - before[k]);
            EXPECT_GT(moved, 20) << "the colour must move into sRGB";
        } else if (c.format == ofJPEG) {
            EXPECT_EQ(JpegIccProfile(out.Params().JpegMarkers), profile);
        } else if (test::HaveCommand("/usr/bin/python3")) {
            // The PNG's iCCP chunk, as another reader sees it.
            const std::string seen = test::RunCommand(
                "/usr/bin/python3 -c \"import sys; from PIL import Image; "
                "sys.stdout.write(Image.open(sys.argv[1]).info.get('icc_profile', b'').hex())\" '" +
                written.string() + "'").out;
            std::string hex;
            for (uint8_t b : profile) {
                static constexpr char kDigits[] = "0123456789abcdef";
                hex += kDigits[b >> 4];
                hex += kDigits[b & 15];
            }
            EXPECT_EQ(seen, hex);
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
