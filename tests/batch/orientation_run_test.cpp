// Photos whose camera recorded an EXIF orientation, through the batch run: turned upright before
// the size box, so the fitted size, the watermark and the output are upright and the output's
// EXIF says 1; with the setting off, the picture and its tag stay as stored.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "batch/streaming_resize.h"
#include "batch_test_support.h"
#include "formats/image_component.h"
#include "support/orientation_fixture.h"
#include "support/test_support.h"

namespace luma {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kUprightWidth = 64;
constexpr int32_t kUprightHeight = 32;

TRGB UprightQuadrants(int32_t x, int32_t y) { return test::Quadrants(x, y, kUprightWidth, kUprightHeight); }

class OrientationRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_ / "in");
        for (int32_t orientation = 1; orientation <= 8; ++orientation) {
            TImageComponent image;
            test::MakeStoredPicture(image.ImageBuffer(), orientation, kUprightWidth, kUprightHeight, UprightQuadrants);
            image.Params().JpegMarkers.Add(0xE1, test::ExifApp1(static_cast<uint16_t>(orientation), orientation % 2 == 0));
            image.Params().JpegQuality = 95;
            sources_.push_back((dir_ / "in" / ("o" + std::to_string(orientation) + ".jpg")).string());
            image.SaveAsJPEG(sources_.back());
        }
        test::WriteSolidImage((dir_ / "mark.png").string(), 6, 6, 0x00FFFF);  // yellow
        settings_ = DefaultSettings(kPresets[0], "");
        settings_.OutFolderSame = false;
        settings_.OutFolderName = (dir_ / "out").string();
        settings_.OutRename = false;
        settings_.ImgResize = scCustom;
        settings_.ImgWidth = 32;
        settings_.ImgHeight = 32;
        settings_.ImgQuality = 95;
        settings_.UseImageWatermark = true;
        settings_.WatermarkImage = (dir_ / "mark.png").string();
        settings_.ImagePosition = 6;  // bottom right
    }

    // Converts every source; returns the outputs, read back.
    std::vector<TImageComponent> Convert(const TImgSettings& s, bool streaming) {
        fs::remove_all(dir_ / "out");
        test::TRecordingView view;
        TBatchRun run(view);
        run.Streaming = streaming;
        const TBatchResult result = run.Run(s, sources_);
        std::vector<TImageComponent> outputs(sources_.size());
        for (size_t i = 0; i < sources_.size(); ++i) {
            EXPECT_EQ(result.Outcomes.at(i), TFileOutcome::Converted);
            outputs[i].LoadImageFile((dir_ / "out" / fs::path(sources_[i]).filename()).string());
            EXPECT_FALSE(outputs[i].IO().Aborting);
        }
        return outputs;
    }

    test::TempDir dir_;
    TImgSettings settings_;
    std::vector<std::string> sources_;
};

// The colour at a point of `image`, which shows the stored picture of `orientation` scaled to
// its size, must be the upright picture's colour there.
void ExpectQuadrantAt(const TImageBuffer& image, int32_t orientation, int32_t x, int32_t y) {
    const bool swap = orientation >= 5;
    const int32_t storedWidth = swap ? kUprightHeight : kUprightWidth;
    const int32_t storedHeight = swap ? kUprightWidth : kUprightHeight;
    int32_t ux = 0, uy = 0;
    test::UprightPlace(orientation, storedWidth, storedHeight, x * storedWidth / image.Width(),
                       y * storedHeight / image.Height(), ux, uy);
    const TRGB want = UprightQuadrants(ux, uy);
    const uint8_t* p = image.ScanLine(y) + x * 3;
    EXPECT_LT(std::abs(p[0] - want.b) + std::abs(p[1] - want.g) + std::abs(p[2] - want.r), 60)
        << "at " << x << "," << y;
}

void ExpectPicture(const TImageBuffer& image, int32_t orientation) {
    for (int32_t qy : {1, 3})
        for (int32_t qx : {1, 3}) ExpectQuadrantAt(image, orientation, image.Width() * qx / 4, image.Height() * qy / 4);
}

TEST_F(OrientationRunTest, PhotosComeOutUprightWithTheirTagSayingSo) {
    for (bool streaming : {true, false}) {
        SCOPED_TRACE(streaming ? "streaming" : "whole picture");
        std::vector<TImageComponent> outputs = Convert(settings_, streaming);
        for (size_t i = 0; i < outputs.size(); ++i) {
            SCOPED_TRACE(sources_[i]);
            const TImageBuffer& out = outputs[i].ImageBuffer();
            // The upright 64 x 32 picture fitted into 32 x 32.
            ASSERT_EQ(out.Width(), 32);
            ASSERT_EQ(out.Height(), 16);
            ExpectPicture(out, 1);
            // The watermark sits at the upright picture's bottom right.
            const uint8_t* mark = out.ScanLine(13) + 29 * 3;
            EXPECT_LT(mark[0], 60);
            EXPECT_GT(mark[1], 200);
            EXPECT_GT(mark[2], 200);
            // The kept EXIF block is still there and says 1.
            const TIOParamsVals& params = outputs[i].Params();
            EXPECT_GE(params.JpegMarkers.IndexOf(0xE1), 0);
            EXPECT_EQ(params.ExifOrientation, 1);
        }
    }
}

TEST_F(OrientationRunTest, SwitchedOffThePictureAndItsTagStayAsStored) {
    settings_.AutoOrient = false;
    settings_.UseImageWatermark = false;
    std::vector<TImageComponent> outputs = Convert(settings_, true);
    for (size_t i = 0; i < outputs.size(); ++i) {
        const int32_t orientation = static_cast<int32_t>(i) + 1;
        SCOPED_TRACE(orientation);
        const TImageBuffer& out = outputs[i].ImageBuffer();
        EXPECT_EQ(out.Width(), orientation >= 5 ? 16 : 32);
        EXPECT_EQ(out.Height(), orientation >= 5 ? 32 : 16);
        ExpectPicture(out, orientation);
        EXPECT_EQ(outputs[i].Params().ExifOrientation, orientation);
    }
}

// A JPEG that is to be turned is not resized while it decodes: the box applies to the upright
// picture. Left as stored, it still streams.
TEST_F(OrientationRunTest, TurnedPhotosAreNotStreamed) {
    for (bool autoOrient : {true, false}) {
        TImgSettings s = settings_;
        s.AutoOrient = autoOrient;
        TImageComponent image;
        TStreamingResize streaming(s, image);
        image.LoadImageFile(sources_[5]);  // orientation 6
        ASSERT_FALSE(image.IO().Aborting);
        EXPECT_EQ(streaming.Done(), !autoOrient);
    }
}

}  // namespace
}  // namespace luma
