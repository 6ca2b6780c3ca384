/*
 * Checks the size page's two-way mapping. ShowSizePage turns a settings record into control
 * values, and StoreSizePage writes control values back into a record. A round trip must leave
 * every record unchanged, Show must clamp values into the control ranges, and Store must keep the
 * record's value wherever no choice is selected. SizePageEnabling decides from format, size and
 * colour choices which controls are usable.
 */
#include "batch/size_page.h"

#include <gtest/gtest.h>

namespace luma {
namespace {

// Builds a record whose every size-page field holds a distinctive value, so that any field the
// round trip drops or swaps shows.
TImgSettings Record(int32_t format, int32_t resize, int32_t colors) {
    TImgSettings s;
    s.ImgFormat = format;
    s.ImgResize = resize;
    s.ImgColors = colors;
    s.ImgWidth = 123;
    s.ImgHeight = 45;
    s.ImgQuality = 67;
    s.ImgMaxKB = 250;
    s.ImgCustomColors = 500;
    s.ImgAspect = false;
    s.ImgOnlySmaller = true;
    s.AutoOrient = false;
    return s;
}

TEST(SizePageTest, ShowThenStoreLeavesEveryRecordAsItWas) {
    const TImgSettings records[] = {
        Record(ofJPEG, scCustom, cc24Bit),
        Record(ofBMP, scSmall, ccNoChange),  // quality and custom size are kept although not in use
        Record(ofPNG, scNoResize, ccCustom),
        Record(ofSameAsOriginal, scHandheld, ccBWThreshold),
    };
    for (const TImgSettings& original : records) {
        SCOPED_TRACE(::testing::Message() << "format " << original.ImgFormat << " colours " << original.ImgColors);
        TImgSettings s = original;
        // The target is filled with other values, so the record matches afterwards only if Store
        // wrote every field itself.
        s.ImgQuality = s.ImgWidth = s.ImgHeight = s.ImgCustomColors = s.ImgMaxKB = 0;
        s.ImgFormat = s.ImgResize = s.ImgColors = 3;
        s.AutoOrient = true;
        StoreSizePage(ShowSizePage(original), s);
        EXPECT_EQ(s.ImgFormat, original.ImgFormat);
        EXPECT_EQ(s.ImgResize, original.ImgResize);
        EXPECT_EQ(s.ImgColors, original.ImgColors);
        EXPECT_EQ(s.ImgQuality, 67);
        EXPECT_EQ(s.ImgMaxKB, 250) << "the size budget is kept like the quality";
        EXPECT_EQ(s.ImgWidth, 123);
        EXPECT_EQ(s.ImgHeight, 45);
        EXPECT_EQ(s.ImgAspect, false);
        EXPECT_EQ(s.ImgOnlySmaller, true);
        EXPECT_EQ(s.AutoOrient, false);
    }
}

TEST(SizePageTest, ShowMapsColoursAndBringsValuesIntoTheControlRanges) {
    TImgSettings s = Record(ofJPEG, scCustom, ccNoChange);
    // Each value lies outside its control range. Width 0 is raised to kMinSizeSpin, height 99999
    // is cut to kMaxSizeSpin, quality 250 becomes kMaxQuality, a negative budget becomes 0, and 1
    // colour is raised to kMinCustomColors.
    s.ImgWidth = 0;
    s.ImgHeight = 99999;
    s.ImgQuality = 250;
    s.ImgMaxKB = -5;
    s.ImgCustomColors = 1;
    const TSizePageValues v = ShowSizePage(s);
    EXPECT_FALSE(v.ChangeColors);
    EXPECT_EQ(v.ColorChoice, cc24Bit) << "the unticked box selects the 24-bit button";
    EXPECT_EQ(v.Width, kMinSizeSpin);
    EXPECT_EQ(v.Height, kMaxSizeSpin);
    EXPECT_EQ(v.Quality, kMaxQuality);
    EXPECT_EQ(v.MaxKB, 0);
    EXPECT_EQ(v.CustomColors, kMinCustomColors);

    // Any real colour choice ticks the box and selects its own button.
    s.ImgColors = cc16;
    EXPECT_TRUE(ShowSizePage(s).ChangeColors);
    EXPECT_EQ(ShowSizePage(s).ColorChoice, cc16);
}

TEST(SizePageTest, StoreTakesTheColourCountOnlyFromATickedCustomChoice) {
    struct Case {
        bool ticked;
        int32_t choice;
        int32_t colors;
        int32_t customColors;
    } cases[] = {
        {false, ccCustom, ccNoChange, 500},
        {true, cc256, cc256, 500},
        {true, ccCustom, ccCustom, 4000},
        {true, 0, cc16, 500},  // no button selected: the record keeps its choice
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "ticked " << c.ticked << " choice " << c.choice);
        TImgSettings s = Record(ofJPEG, scCustom, cc16);
        TSizePageValues v = ShowSizePage(s);
        v.ChangeColors = c.ticked;
        v.ColorChoice = c.choice;
        v.CustomColors = 4000;
        StoreSizePage(v, s);
        EXPECT_EQ(s.ImgColors, c.colors);
        EXPECT_EQ(s.ImgCustomColors, c.customColors);
    }
}

TEST(SizePageTest, StoreKeepsTheRecordForAnUnselectedListOrButton) {
    TImgSettings s = Record(ofGIF, scLarge, cc24Bit);
    TSizePageValues v = ShowSizePage(s);
    // -1 means no list entry and 6 matches no size button. Store keeps both record values.
    v.Format = -1;
    v.SizeChoice = 6;
    StoreSizePage(v, s);
    EXPECT_EQ(s.ImgFormat, ofGIF);
    EXPECT_EQ(s.ImgResize, scLarge);
}

TEST(SizePageTest, EnablingFollowsSizeColourAndFormatChoices) {
    struct Case {
        int32_t format;
        int32_t size;
        bool ticked;
        int32_t choice;
        TSizePageEnabling expected;
    } cases[] = {
        {ofJPEG, scCustom, true, ccCustom, {true, true, true, true, true, "42%"}},
        {ofBMP, scSmall, true, cc256, {false, true, true, false, false, "42%"}},
        {ofPNG, scNoResize, false, ccCustom, {false, false, false, false, false, "42%"}},
        {ofSameAsOriginal, scHandheld, false, cc24Bit, {false, true, false, false, false, "42%"}},
        // The formats after "Same as Original" with a quality of their own.
        {ofWEBP, scSmall, false, cc24Bit, {false, true, false, false, true, "42%"}},
        {ofAVIF, scSmall, false, cc24Bit, {false, true, false, false, true, "42%"}},
        {ofJXL, scSmall, false, cc24Bit, {false, true, false, false, true, "42%"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "format " << c.format << " size " << c.size);
        TSizePageValues v;
        v.Format = c.format;
        v.SizeChoice = c.size;
        v.ChangeColors = c.ticked;
        v.ColorChoice = c.choice;
        v.Quality = 42;
        EXPECT_EQ(SizePageEnabling(v), c.expected);
    }
}

}  // namespace
}  // namespace luma
