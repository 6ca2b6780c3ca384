/*
 * Checks that the watermark preview draws exactly what a batch run draws on the same picture with
 * the same fields. This holds for every mix of ticked marks, for a two-colour base, and for a
 * missing mark file, and every rendering starts again from the untouched base. Other tests cover
 * how the watermark fields copy into and out of a settings record, which controls the check boxes
 * enable, and when OK needs an existing image file. The fixture provides a solid 160 x 90 base and
 * a solid 30 x 20 mark image saved in a temporary folder.
 */
#include "batch/watermark_dialog.h"

#include <gtest/gtest.h>

#include <cstring>

#include "batch/watermark.h"
#include "batch_test_support.h"
#include "formats/image_component.h"
#include "support/test_support.h"
#include "util/recording_prompt.h"

namespace luma {
namespace {

// Compares size, format, the used bytes of each row and the palette. Row padding is never
// compared: for a width of 160, a 1-bit row compares (160 + 7) / 8 = 20 bytes and a 24-bit row
// compares 480.
bool SamePixels(const TSurface& a, const TSurface& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.Format() != b.Format()) return false;
    const size_t rowBytes = (static_cast<size_t>(a.Width()) * static_cast<size_t>(a.BitsPerPixel()) + 7) / 8;
    for (int32_t y = 0; y < a.Height(); ++y) {
        if (std::memcmp(a.Row(y), b.Row(y), rowBytes) != 0) return false;
    }
    for (int32_t i = 0; i < a.PaletteSize(); ++i) {
        if (a.PaletteColor(i) != b.PaletteColor(i)) return false;
    }
    return true;
}

// Ticks both marks and sets fixed positions, font and colour, so that tests vary only what they
// need.
TWatermarkFields TextAndImage(const std::string& image) {
    TWatermarkFields f;
    f.UseTextWatermark = true;
    f.UseImageWatermark = true;
    f.WatermarkText = "Sample";
    f.WatermarkImage = image;
    f.TextPosition = 4;
    f.ImagePosition = 6;
    f.TextFontName = "DejaVu Sans";
    f.TextFontSize = 14;
    f.TextFontBold = true;
    f.TextFontColor = 0x0000FF;
    return f;
}

class WatermarkPreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        base_.ImageBuffer().Allocate(160, 90, pk24RGB);
        base_.ImageBuffer().Fill(0x00C000);
        markPath_ = (dir_ / "mark.bmp").string();
        test::WriteSolidImage(markPath_, 30, 20, 0xFF0000);
    }

    // What a run draws on the same base with the same fields.
    void RunDraws(const TWatermarkFields& f, TSurface& out) {
        // The fields go into a fresh record, as a run would see them. Text is drawn before the
        // image, on a copy of the base. The run's mark uses its own component, so no loaded mark
        // is shared with the preview.
        TImgSettings s;
        StoreWatermarkFields(f, s);
        out.Assign(base_.Bitmap());
        if (f.UseTextWatermark) DrawTextWatermark(out, s);
        if (f.UseImageWatermark) DrawImageWatermark(out, runMark_, s, [this](const std::string& l) { log_.push_back(l); });
    }

    test::TempDir dir_;
    std::string markPath_;
    // runMark_ and previewMark_ are separate, so neither drawing can reuse a mark the other
    // loaded.
    TImageComponent base_, runMark_, previewMark_;
    std::vector<std::string> log_;
};

TEST_F(WatermarkPreviewTest, PreviewIsWhatTheRunDraws) {
    struct Case {
        const char* name;
        bool text, image;
        int32_t textPos, imagePos;
    };
    // The case with both marks at one position checks that the overlap is drawn in the same order
    // as a run draws it.
    for (const Case c : {Case{"both overlapping", true, true, 4, 4}, Case{"text only", true, false, 3, 0},
                         Case{"image only", false, true, 0, 6}, Case{"neither", false, false, 0, 0}}) {
        SCOPED_TRACE(c.name);
        TWatermarkFields f = TextAndImage(markPath_);
        f.UseTextWatermark = c.text;
        f.UseImageWatermark = c.image;
        f.TextPosition = c.textPos;
        f.ImagePosition = c.imagePos;
        TSurface expected, preview;
        RunDraws(f, expected);
        RenderWatermarkPreview(base_.Bitmap(), f, preview, previewMark_);
        EXPECT_TRUE(SamePixels(preview, expected));
        // Only an unticked pair leaves the preview equal to the base.
        EXPECT_EQ(SamePixels(preview, base_.Bitmap()), !c.text && !c.image) << "a ticked mark changes pixels";
    }
    // A readable mark file makes the run log nothing.
    EXPECT_TRUE(log_.empty());
}

TEST_F(WatermarkPreviewTest, TwoColourBaseGetsTheSameMarksAsTheRun) {
    // The preview keeps the base's 1-bit format, as the run does.
    base_.Bitmap().SetFormat(sf1Bit);
    const TWatermarkFields f = TextAndImage(markPath_);
    TSurface expected, preview;
    RunDraws(f, expected);
    RenderWatermarkPreview(base_.Bitmap(), f, preview, previewMark_);
    EXPECT_EQ(preview.Format(), sf1Bit);
    EXPECT_TRUE(SamePixels(preview, expected));
}

// A missing or unreadable watermark file draws no image mark and logs nothing; the text still shows.
TEST_F(WatermarkPreviewTest, MissingOrUnreadableFileLeavesOnlyTheText) {
    const std::string broken = (dir_ / "broken.png").string();
    test::WriteFileBytes(broken, "not a picture");
    // An absent file, a file that is not a picture, and an empty path must each act as if the
    // image mark were unticked.
    for (const std::string& path : {(dir_ / "absent.bmp").string(), broken, std::string()}) {
        SCOPED_TRACE(path);
        TWatermarkFields f = TextAndImage(path);
        TWatermarkFields textOnly = f;
        textOnly.UseImageWatermark = false;
        TSurface expected, preview;
        RunDraws(textOnly, expected);
        RenderWatermarkPreview(base_.Bitmap(), f, preview, previewMark_);
        EXPECT_TRUE(SamePixels(preview, expected));
    }
}

TEST_F(WatermarkPreviewTest, RenderingAgainStartsFromTheBase) {
    TWatermarkFields f = TextAndImage(markPath_);
    TSurface preview, expected;
    RenderWatermarkPreview(base_.Bitmap(), f, preview, previewMark_);
    f.TextPosition = 0;
    f.ImagePosition = 0;
    // The same preview surface is reused, so leftovers from the first rendering would show.
    RenderWatermarkPreview(base_.Bitmap(), f, preview, previewMark_);
    RunDraws(f, expected);
    EXPECT_TRUE(SamePixels(preview, expected)) << "the marks of the previous rendering are gone";
    EXPECT_EQ(base_.ImageBuffer().PixelRGB(159, 89), ToRGB(0x00C000)) << "the base is never drawn on";
}

// No first picture: the base is empty and so is the preview, whatever is ticked.
TEST_F(WatermarkPreviewTest, EmptyBaseGivesAnEmptyPreview) {
    // The preview starts non-empty and must be emptied by the render.
    TSurface empty, preview(10, 10, sf24Bit);
    RenderWatermarkPreview(empty, TextAndImage(markPath_), preview, previewMark_);
    EXPECT_TRUE(preview.Empty());
}

TEST(WatermarkFieldsTest, CopyInAndOutTouchesOnlyTheTwelveFields) {
    TImgSettings s;
    s.OutFolderName = "/out/";
    s.ImgColors = ccBWOrdered;
    const TWatermarkFields f = TextAndImage("/marks/logo.gif");
    // Only the watermark fields change. The folder and the colour setting set above must survive.
    StoreWatermarkFields(f, s);
    EXPECT_EQ(WatermarkFieldsOf(s), f);
    EXPECT_EQ(s.OutFolderName, "/out/");
    EXPECT_EQ(s.ImgColors, ccBWOrdered);
}

TEST(WatermarkFieldsTest, EnablingFollowsTheCheckBoxes) {
    EXPECT_EQ(WatermarkEnabling(true, false), (TWatermarkEnabling{true, false}));
    EXPECT_EQ(WatermarkEnabling(false, true), (TWatermarkEnabling{false, true}));
    EXPECT_EQ(WatermarkEnabling(false, false), (TWatermarkEnabling{false, false}));
}

TEST(WatermarkFieldsTest, OkNeedsAnExistingImageOnlyWhenTheImageMarkIsTicked) {
    test::TempDir dir;
    const std::string present = (dir / "mark.bmp").string();
    test::WriteSolidImage(present, 4, 4, 0);
    struct Case {
        bool useImage;
        std::string path;
        bool ok;
    };
    for (const Case& c : {Case{false, "", true}, Case{false, (dir / "absent.bmp").string(), true},
                          Case{true, present, true}, Case{true, "", false},
                          Case{true, (dir / "absent.bmp").string(), false}, Case{true, dir.path().string(), false}}) {
        SCOPED_TRACE(c.path);
        TWatermarkFields f;
        f.UseTextWatermark = true;
        f.UseImageWatermark = c.useImage;
        f.WatermarkImage = c.path;
        TRecordingPrompt prompt;
        EXPECT_EQ(ConfirmWatermarkFields(f, prompt), c.ok);
        if (c.ok) {
            EXPECT_TRUE(prompt.messages.empty());
        } else {
            // Every failure shows a single warning with this caption and text and an OK button.
            EXPECT_EQ(prompt.messages,
                      (std::vector<TRecordingPrompt::TMessage>{
                          {"File Not Found",
                           "The image file specified for the watermark could not be found.\r\n\r\n"
                           "Please check the image path.",
                           TMsgIcon::Warning, TMsgButtons::OK}}));
        }
    }
}

}  // namespace
}  // namespace luma
