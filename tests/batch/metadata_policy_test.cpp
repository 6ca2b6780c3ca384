// What the written files keep of a photo's metadata under each policy, as a peer tool (exiv2)
// reads them: everything, everything but the place, or nothing. A GPS tag never survives
// "no location", whatever the output format, and even when the file would only be copied.

#include "formats/metadata_policy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "batch_test_support.h"
#include "formats/heif.h"
#include "formats/io_params.h"
#include "support/test_support.h"

namespace luma {
namespace {

namespace fs = std::filesystem;

std::string Q(const fs::path& path) { return "'" + path.string() + "'"; }

class MetadataPolicyTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::HaveCommand("exiv2")) GTEST_SKIP() << "exiv2 (the command) is not installed";
        fs::create_directories(dir_ / "in");
        source_ = dir_ / "in" / "photo.jpg";
        test::WriteSolidImage(source_.string(), 40, 30, 0x336699);
        // A camera's EXIF with a position, XMP and IPTC place names, and the photographer.
        const std::string set =
            " -M'set Exif.Image.Artist Ada' -M'set Exif.Photo.ExposureTime 1/250' -M'set Exif.GPSInfo.GPSLatitudeRef N'"
            " -M'set Exif.GPSInfo.GPSLatitude 48/1 51/1 24/1' -M'set Exif.GPSInfo.GPSLongitudeRef E'"
            " -M'set Exif.GPSInfo.GPSLongitude 2/1 21/1 3/1' -M'set Xmp.photoshop.City Paris'"
            " -M'set Xmp.exif.GPSLatitude 48,51.4N' -M'set Xmp.dc.creator Ada'"
            " -M'set Iptc.Application2.City Paris' -M'set Iptc.Application2.Byline Ada' ";
        ASSERT_EQ(test::RunQuiet("exiv2" + set + Q(source_)), 0);
        ASSERT_NE(Tags(source_).find("GPSLatitude"), std::string::npos);
    }

    // Every tag exiv2 finds in a file, one a line.
    static std::string Tags(const fs::path& file) {
        return test::RunCommand("exiv2 -q -pa " + Q(file) + " 2>/dev/null").out;
    }

    // Converts the photo with a format and policy; returns the output's tags.
    std::string Convert(int32_t format, int32_t policy, int32_t resize, int32_t maxKB = 0) {
        TImgSettings s = DefaultSettings(kPresets[0], "");
        s.ImgMaxKB = maxKB;
        s.ImgFormat = format;
        s.ImgResize = resize;
        s.ImgColors = ccNoChange;
        s.Metadata = policy;
        s.OutRename = false;
        s.OutFolderSame = false;
        s.OutFolderName = (dir_ / "out").string();
        fs::remove_all(dir_ / "out");
        test::TRecordingView view;
        TBatchRun run(view);
        const TBatchResult result = run.Run(s, {source_.string()});
        EXPECT_TRUE(result.Started);
        std::vector<fs::path> outputs;
        for (const auto& entry : fs::directory_iterator(dir_ / "out")) outputs.push_back(entry.path());
        if (outputs.size() != 1) {
            ADD_FAILURE() << "expected one output";
            return {};
        }
        return Tags(outputs[0]);
    }

    test::TempDir dir_;
    fs::path source_;
};

TEST_F(MetadataPolicyTest, EveryOutputThatHoldsMetadataKeepsWhatThePolicySays) {
    struct TCase {
        int32_t policy;
        bool location;  // GPS and place names
        bool rest;      // the photographer, in EXIF, XMP and IPTC
    };
    const struct {
        int32_t format;
        bool iptc;  // IPTC has a place in JPEG (APP13) and TIFF files only
    } formats[] = {{ofJPEG, true}, {ofPNG, false}, {ofTIFF, true}, {ofWEBP, false}, {ofAVIF, false}, {ofJXL, false}};
    for (const auto& f : formats) {
        if (f.format == ofAVIF && !HaveAvifEncoder()) continue;
        for (const TCase& c : {TCase{mpKeep, true, true}, TCase{mpNoLocation, false, true}, TCase{mpNone, false, false}}) {
            SCOPED_TRACE(testing::Message() << "format " << f.format << " policy " << c.policy);
            const std::string tags = Convert(f.format, c.policy, scSmall);
            std::vector<const char*> location = {"Exif.GPSInfo.GPSLatitude", "Exif.Image.GPSTag", "Xmp.photoshop.City",
                                                 "Xmp.exif.GPSLatitude"};
            std::vector<const char*> rest = {"Exif.Image.Artist", "Exif.Photo.ExposureTime", "Xmp.dc.creator"};
            if (f.iptc) {
                location.push_back("Iptc.Application2.City");
                rest.push_back("Iptc.Application2.Byline");
            }
            for (const char* key : location) EXPECT_EQ(tags.find(key) != std::string::npos, c.location) << key << "\n" << tags;
            for (const char* key : rest) EXPECT_EQ(tags.find(key) != std::string::npos, c.rest) << key << "\n" << tags;
            if (!c.location) {
                EXPECT_EQ(tags.find("GPS"), std::string::npos) << tags;
            }
        }
    }
}

// A file that needs nothing but a copy, and files held to a size budget: no position in any of them.
TEST_F(MetadataPolicyTest, NoLocationNeverLeavesAPosition) {
    const struct {
        int32_t format;
        int32_t resize;
        int32_t maxKB;  // a size budget encodes in memory before the file is written
    } cases[] = {{ofSameAsOriginal, scNoResize, 0}, {ofJPEG, scNoResize, 0}, {ofJPEG, scSmall, 100},
                 {ofSameAsOriginal, scNoResize, 100}, {ofWEBP, scSmall, 100}, {ofJXL, scSmall, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " budget " << c.maxKB);
        const std::string tags = Convert(c.format, mpNoLocation, c.resize, c.maxKB);
        EXPECT_EQ(tags.find("GPS"), std::string::npos) << tags;
        EXPECT_EQ(tags.find("City"), std::string::npos) << tags;
    }
}

// A block exiv2 cannot read is dropped rather than passed on with its position.
TEST(MetadataPolicy, UnreadableBlocksAreDroppedWhenTheLocationMustGo) {
    TIOParamsVals params;
    const std::vector<uint8_t> brokenExif = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 0xFF, 0xFF, 0xFF, 0x7F};
    const std::string xmpHead("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta", 39);
    const std::vector<uint8_t> brokenXmp(xmpHead.begin(), xmpHead.end());
    const std::vector<uint8_t> icc = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, 1, 1};
    params.JpegMarkers.Add(0xE1, brokenExif);
    params.JpegMarkers.Add(0xE1, brokenXmp);
    params.JpegMarkers.Add(0xE2, icc);
    TIOParamsVals none = params;
    ApplyMetadataPolicy(params, mpNoLocation);
    ASSERT_EQ(params.JpegMarkers.Count(), 1);
    EXPECT_EQ(params.JpegMarkers[0].Data, icc);
    // "None" keeps the colour profile too.
    none.JpegMarkers.Add(0xFE, icc);
    // The free text GIF and TIFF files carry goes with "none"; a TIFF's page name is not about the photo.
    none.GifComments = {"Taken at 48.85N 2.35E"};
    none.TiffImageDescription = "Holiday at home, 12 Rue X";
    none.TiffPageName = "page 1";
    ApplyMetadataPolicy(none, mpNone);
    ASSERT_EQ(none.JpegMarkers.Count(), 1);
    EXPECT_EQ(none.JpegMarkers[0].Code, 0xE2);
    EXPECT_TRUE(none.GifComments.empty());
    EXPECT_TRUE(none.TiffImageDescription.empty());
    EXPECT_EQ(none.TiffPageName, "page 1");
}

}  // namespace
}  // namespace luma
