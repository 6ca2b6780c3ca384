/*
 * Tests the preview rules. They fit a picture's size to the screen, pick the one selected source
 * to preview, and let TPreviewState decide which buttons are enabled as pictures are loaded,
 * turned, saved and cleared.
 */
#include "batch/preview_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace luma {
namespace {

// Picture size, screen size and expected window size, in that order.
struct SizeCase {
    int w, h, screenW, screenH, ew, eh;
};

class PreviewWindowSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(PreviewWindowSizeTest, ShrinksOnlyTheDimensionThatExceedsTheScreen) {
    const SizeCase c = GetParam();
    EXPECT_EQ(PreviewWindowSize(c.w, c.h, c.screenW, c.screenH), (TPreviewWindowSize{c.ew, c.eh}));
}

// In every case a dimension above the screen becomes the screen's size less 50 (1280 to 1230, 1024
// to 924) while the other is kept, so 2000 x 500 gives 1230 x 500.
INSTANTIATE_TEST_SUITE_P(Screens, PreviewWindowSizeTest,
                         ::testing::Values(SizeCase{4000, 3000, 1280, 1024, 1230, 924},
                                           SizeCase{640, 480, 1280, 1024, 640, 480},
                                           // Equal to the screen is not larger than it.
                                           SizeCase{1280, 1024, 1280, 1024, 1280, 1024},
                                           SizeCase{1281, 1025, 1280, 1024, 1230, 924},
                                           SizeCase{2000, 500, 1280, 1024, 1230, 500},
                                           SizeCase{500, 2000, 1280, 1024, 500, 924}));

TEST(PreviewPathFor, OnlyExactlyOneSelectedEntryIsPreviewed) {
    TSourceList list;
    for (const char* name : {"/pics/a.jpg", "/pics/b.png"}) ASSERT_TRUE(list.AddFile(name));
    list.ClearSelection();
    EXPECT_EQ(PreviewPathFor(list), std::nullopt);
    // Selecting index 0 as well leaves two entries selected, so no path comes back.
    list.Select(1);
    EXPECT_EQ(PreviewPathFor(list), std::optional<std::string>("/pics/b.png"));
    list.Select(0);
    EXPECT_EQ(PreviewPathFor(list), std::nullopt);
    EXPECT_EQ(PreviewPathFor(TSourceList{}), std::nullopt);
}

// The four buttons (rotate both ways share one state) and the picture's visibility.
struct Buttons {
    bool visible, rotate, save, fullSize;
    bool operator==(const Buttons&) const = default;
};

// Reads the four flags in the order of Buttons so a whole state compares in one check.
Buttons Of(const TPreviewState& s) {
    return {s.ImageVisible(), s.RotateEnabled(), s.SaveEnabled(), s.FullSizeEnabled()};
}

TEST(PreviewState, ButtonsFollowSelectionTurnsAndSaves) {
    TPreviewState s;
    EXPECT_EQ(Of(s), (Buttons{false, false, false, false}));
    s.Turned();  // nothing shown: nothing to turn
    EXPECT_EQ(Of(s), (Buttons{false, false, false, false}));

    // With a decoded picture, rotate and full size come on; save waits for a turn.
    s.Loaded(true);
    EXPECT_EQ(Of(s), (Buttons{true, true, false, true}));
    s.Turned();
    EXPECT_EQ(Of(s), (Buttons{true, true, true, true}));
    s.Saved();
    EXPECT_EQ(Of(s), (Buttons{true, true, false, true}));

    // Turning image A and then loading image B leaves save disabled.
    s.Turned();
    s.Loaded(true);
    EXPECT_EQ(Of(s), (Buttons{true, true, false, true}));

    // Two entries selected: hidden, all four disabled, the turn forgotten.
    s.Turned();
    s.Cleared();
    EXPECT_EQ(Of(s), (Buttons{false, false, false, false}));
}

TEST(PreviewState, UndecodedPictureCanBeViewedButNeverWrittenBack) {
    TPreviewState s;
    // An undecoded picture is shown with full size, but rotate stays off and a turn never enables
    // save.
    s.Loaded(false);
    EXPECT_EQ(Of(s), (Buttons{true, false, false, true}));
    s.Turned();
    EXPECT_FALSE(s.SaveEnabled());
}

}  // namespace
}  // namespace luma
