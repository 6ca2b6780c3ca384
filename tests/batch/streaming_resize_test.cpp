// Resizing JPEG files while they decode: the written files must be the very bytes of the
// whole-picture path, for every kind of source and every setting that follows the resize.

#include "batch/streaming_resize.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <stop_token>
#include <string>
#include <tuple>
#include <vector>

#include "batch/batch_run.h"
#include "batch_test_support.h"
#include "formats/image_component.h"
#include "support/pictures.h"
#include "support/test_support.h"

namespace luma {
namespace {

namespace fs = std::filesystem;

// A picture with fine detail, gradients and hard edges, so that any row or column taken from the
// wrong place shows in the output.
TRGB Detail(int32_t x, int32_t y) {
    if ((x / 5 + y / 3) % 7 == 0) return TRGB{250, 20, 240};
    return TRGB{static_cast<uint8_t>(x * 7 + y), static_cast<uint8_t>(y * 3 - x),
                static_cast<uint8_t>((x * y) >> 3)};
}

struct TSourceShape {
    const char* name;
    int32_t width;
    int32_t height;
    uint8_t colorSpace;  // as the writer takes it: 1 gray, 2 YCbCr, 3 CMYK
    bool progressive;
};

void WriteJpeg(const fs::path& path, const TSourceShape& shape) {
    TImageComponent image;
    test::MakePicture(image.ImageBuffer(), shape.width, shape.height, Detail);
    image.Params().JpegColorSpace = shape.colorSpace;
    image.Params().JpegProgressive = shape.progressive;
    image.Params().JpegQuality = 90;
    image.SaveAsJPEG(path.string());
}

class StreamingResizeTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_ / "in");
        settings_ = DefaultSettings(kPresets[0], "");  // Website: JPEG, 450 x 338, quality 80
        settings_.OutFolderSame = false;
        settings_.ImgResize = scCustom;
        settings_.ImgWidth = 40;
        settings_.ImgHeight = 30;
        const TSourceShape shapes[] = {
            {"wide.jpg", 333, 101, 2, false},    {"tall.jpg", 45, 517, 2, false},
            {"row.jpg", 300, 1, 2, false},       {"column.jpg", 1, 250, 2, false},
            {"dot.jpg", 1, 1, 2, false},         {"gray.jpg", 129, 77, 1, false},
            {"progressive.jpg", 250, 190, 2, true}, {"rgb.jpg", 121, 93, 0, false},
            {"small.jpg", 23, 17, 2, false},
        };
        for (const TSourceShape& shape : shapes) {
            sources_.push_back((dir_ / "in" / shape.name).string());
            WriteJpeg(sources_.back(), shape);
        }
        // Files made elsewhere: EXIF orientation (turned upright first), resolution from EXIF, IPTC
        // block, subsampling layouts, a CMYK file (decoded whole), a damaged one.
        for (const char* name : {"hopper_orientation_6.jpg", "exif-200dpcm.jpg", "app13.jpg", "flower.jpg",
                                 "subsampling_410.jpg", "subsampling_422.jpg", "subsampling_440.jpg",
                                 "pil_sample_cmyk.jpg", "jpeg_ff00_header.jpg", "icc-after-SOF.jpg"}) {
            const fs::path from = test::TestDataDir() / "jpeg" / name;
            if (!fs::exists(from)) continue;
            sources_.push_back((dir_ / "in" / name).string());
            fs::copy_file(from, sources_.back());
        }
        // Cut short: libjpeg makes up the missing rows (a warning); and cut inside the header.
        const std::string flower = test::ReadFileBytes(dir_ / "in" / "progressive.jpg");
        sources_.push_back((dir_ / "in" / "cut.jpg").string());
        test::WriteFileBytes(sources_.back(), flower.substr(0, flower.size() * 2 / 3));
        sources_.push_back((dir_ / "in" / "header.jpg").string());
        test::WriteFileBytes(sources_.back(), flower.substr(0, 300));
    }

    // Converts every source with and without streaming; the outcomes, logs and files must agree.
    void ExpectSameOutput(const TImgSettings& base, bool draft = false) {
        std::vector<std::string> logs[2];
        std::vector<TFileOutcome> outcomes[2];
        for (int streaming = 0; streaming < 2; ++streaming) {
            TImgSettings s = base;
            s.OutFolderName = (dir_ / (streaming ? "streamed" : "whole")).string();
            test::TRecordingView view;
            TBatchRun run(view);
            run.Streaming = streaming != 0;
            run.Draft = draft;
            const TBatchResult result = run.Run(s, sources_);
            ASSERT_TRUE(result.Started);
            outcomes[streaming] = result.Outcomes;
            for (const std::string& line : view.log) {
                std::string text = line;
                const size_t at = text.find(s.OutFolderName);
                if (at != std::string::npos) text.replace(at, s.OutFolderName.size(), "OUT");
                logs[streaming].push_back(text);
            }
        }
        EXPECT_EQ(outcomes[0], outcomes[1]);
        EXPECT_EQ(logs[0], logs[1]);
        size_t compared = 0;
        for (const auto& entry : fs::directory_iterator(dir_ / "whole")) {
            SCOPED_TRACE(entry.path().filename().string());
            const fs::path other = dir_ / "streamed" / entry.path().filename();
            ASSERT_TRUE(fs::exists(other));
            EXPECT_TRUE(test::ReadFileBytes(entry.path()) == test::ReadFileBytes(other)) << "bytes differ";
            ++compared;
        }
        EXPECT_GE(compared, sources_.size() - 1);  // only the file cut inside its header fails
        fs::remove_all(dir_ / "whole");
        fs::remove_all(dir_ / "streamed");
    }

    test::TempDir dir_;
    TImgSettings settings_;
    std::vector<std::string> sources_;
};

TEST_F(StreamingResizeTest, WritesTheSameBytesAsTheWholePicturePath) {
    ExpectSameOutput(settings_);
}

TEST_F(StreamingResizeTest, SettingsAfterTheResizeGiveTheSameBytes) {
    struct TCase {
        const char* what;
        void (*apply)(TImgSettings&);
    };
    const TCase cases[] = {
        {"stretched to the box", [](TImgSettings& s) { s.ImgAspect = false; }},
        {"may enlarge", [](TImgSettings& s) { s.ImgOnlySmaller = false; }},
        {"enlarged", [](TImgSettings& s) {
             s.ImgOnlySmaller = false;
             s.ImgWidth = 700;
             s.ImgHeight = 600;
         }},
        {"palette GIF", [](TImgSettings& s) { s.ImgFormat = ofGIF; s.ImgColors = cc256; }},
        {"1-bit BMP", [](TImgSettings& s) { s.ImgFormat = ofBMP; s.ImgColors = ccBWOrdered; }},
        {"watermarked PNG", [](TImgSettings& s) {
             s.ImgFormat = ofPNG;
             s.UseTextWatermark = true;
             s.WatermarkText = "(c)";
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TImgSettings s = settings_;
        c.apply(s);
        ExpectSameOutput(s);
    }
}

TEST_F(StreamingResizeTest, DraftDecodesGiveTheSameBytes) {
    settings_.ImgWidth = 20;
    settings_.ImgHeight = 20;
    ExpectSameOutput(settings_, true);
}

// Which files stream, and what the load leaves behind.
TEST_F(StreamingResizeTest, StreamsPlainRowsAndLoadsOtherFilesWhole) {
    struct TCase {
        const char* name;
        bool streams;
        int32_t width, height;  // the image after the load
    };
    const TCase cases[] = {
        {"wide.jpg", true, 39, 12},       {"gray.jpg", true, 39, 23},    {"progressive.jpg", true, 39, 29},
        {"rgb.jpg", true, 39, 29},        {"dot.jpg", false, 1, 1},      {"column.jpg", false, 1, 250},
        {"small.jpg", false, 23, 17},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TImageComponent image;
        TStreamingResize streaming(settings_, image);
        image.LoadImageFile((dir_ / "in" / c.name).string());
        ASSERT_FALSE(image.IO().Aborting);
        EXPECT_EQ(streaming.Done(), c.streams);
        EXPECT_EQ(image.ImageBuffer().Width(), c.width) << image.ImageBuffer().Height();
        EXPECT_EQ(image.ImageBuffer().Height(), c.height) << image.ImageBuffer().Width();
        EXPECT_EQ(image.ImageBuffer().PixelKind(), pk24RGB);
    }
    // One pixel enlarged, one column stretched.
    for (const auto& [name, aspect, width, height] :
         {std::tuple{"dot.jpg", true, 30, 30}, std::tuple{"column.jpg", false, 40, 30}}) {
        SCOPED_TRACE(name);
        TImgSettings s = settings_;
        s.ImgOnlySmaller = false;
        s.ImgAspect = aspect;
        TImageComponent image;
        TStreamingResize streaming(s, image);
        image.LoadImageFile((dir_ / "in" / name).string());
        EXPECT_TRUE(streaming.Done());
        EXPECT_EQ(image.ImageBuffer().Width(), width);
        EXPECT_EQ(image.ImageBuffer().Height(), height);
    }
    // A CMYK file and a size step that leaves the picture alone load the whole picture.
    TImageComponent image;
    {
        TImgSettings onlySmaller = settings_;
        onlySmaller.ImgOnlySmaller = true;
        onlySmaller.ImgWidth = 400;
        onlySmaller.ImgHeight = 400;
        TStreamingResize streaming(onlySmaller, image);
        image.LoadImageFile((dir_ / "in" / "wide.jpg").string());
        EXPECT_FALSE(streaming.Done());
        EXPECT_EQ(image.ImageBuffer().Width(), 333);
    }
    EXPECT_EQ(image.IO().JpegRows, nullptr) << "the offer ends with the object";
    const fs::path cmyk = dir_ / "in" / "cmyk.jpg";
    WriteJpeg(cmyk, {"cmyk.jpg", 64, 48, 3, false});
    TStreamingResize streaming(settings_, image);
    image.LoadImageFile(cmyk.string());
    ASSERT_FALSE(image.IO().Aborting);
    EXPECT_FALSE(streaming.Done());
    EXPECT_EQ(image.ImageBuffer().Width(), 64);
}

// A processing page that records the file gauge and stops the run once it reaches a position.
class TStopAtView final : public TBatchView {
public:
    TStopAtView(std::stop_source& stop, int32_t at) : stop_(stop), at_(at) {}
    std::vector<int32_t> positions;
    void SetStepName(const std::string&) override {}
    void SetProgressText(const std::string&) override {}
    void AppendLog(const std::string&) override {}
    void ClearLog() override {}
    void SetOverall(int32_t, int32_t) override {}
    void SetFileProgress(int32_t percent) override {
        positions.push_back(percent);
        if (percent >= at_ && percent < 100) stop_.request_stop();
    }
    void SetCancelEnabled(bool) override {}
    void RunEnded(bool) override {}

private:
    std::stop_source& stop_;
    int32_t at_;
};

TEST_F(StreamingResizeTest, TheGaugeMovesAndAStopEndsTheFileDuringAStreamedLoad) {
    const fs::path big = dir_ / "in" / "big.jpg";
    WriteJpeg(big, {"big.jpg", 1200, 1600, 2, false});
    settings_.OutFolderName = (dir_ / "out").string();
    for (const int32_t at : {101, 20}) {
        SCOPED_TRACE(at);
        fs::remove_all(dir_ / "out");
        std::stop_source stop;
        TStopAtView view(stop, at);
        TBatchRun run(view);
        const TBatchResult result = run.Run(settings_, {big.string()}, stop.get_token());
        // The load (rows decoded and resized together) moves the gauge in many small steps.
        std::vector<int32_t> during;
        for (int32_t p : view.positions) {
            if (p > 0 && p < 20) during.push_back(p);
        }
        EXPECT_GT(during.size(), 10u) << testing::PrintToString(view.positions);
        if (at > 100) {
            EXPECT_EQ(result.Outcomes[0], TFileOutcome::Converted);
            EXPECT_EQ(view.positions.back(), 100);
        } else {
            EXPECT_TRUE(result.Stopped);
            EXPECT_EQ(result.Outcomes[0], TFileOutcome::NotReached);
            EXPECT_TRUE(fs::is_empty(dir_ / "out")) << "nothing is written for a stopped file";
            // The rows stop within a step of the gauge; only the load's closing report follows.
            ASSERT_GE(view.positions.size(), 2u);
            EXPECT_LE(view.positions[view.positions.size() - 2], 21) << testing::PrintToString(view.positions);
            EXPECT_LE(view.positions.back(), 45);
        }
    }
}

}  // namespace
}  // namespace luma
