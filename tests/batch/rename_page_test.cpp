/*
 * Tests the rename page's link to TImgSettings. ShowRenamePage reads the settings into page
 * values, and StoreRenamePage writes them back. RenamePageEnabling works out the control enabling
 * and the extension label from the values and output format. CheckDestinationFolder creates the
 * output folder, or reports through the prompt why it cannot.
 */
#include "batch/rename_page.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"
#include "util/recording_prompt.h"

namespace luma {
namespace {

TEST(RenamePageTest, ShowThenStoreRoundTripsAndLeavesTheWatermarkSwitchesAlone) {
    TImgSettings s;
    s.OutRename = false;
    s.OutFileName = "trip";
    s.OutSuffix = 3;
    s.OutCase = 2;
    s.OutFolderSame = true;
    s.OutFolderName = "/some/where";
    s.OutOverwrite = owOverwriteUnlessOriginal;
    s.UseTextWatermark = true;
    // The image watermark switch was never set, so it shows false; the text switch is read from
    // the settings.
    const TRenamePageValues shown = ShowRenamePage(s);
    EXPECT_TRUE(shown.UseTextWatermark);
    EXPECT_FALSE(shown.UseImageWatermark);

    TImgSettings target;
    StoreRenamePage(shown, target);
    EXPECT_EQ(ShowRenamePage(target).Template, "trip");
    TRenamePageValues back = ShowRenamePage(target);
    // The target never received the text switch, so it is set by hand before the other values are
    // compared.
    back.UseTextWatermark = true;
    EXPECT_EQ(back, shown);
    EXPECT_FALSE(target.UseTextWatermark) << "switches are written on click, not on leaving the page";
}

TEST(RenamePageTest, StoreKeepsTheRecordForAChoiceOutsideTheLists) {
    TImgSettings s;
    TRenamePageValues v = ShowRenamePage(s);
    // Suffix 8, case -1 and overwrite 3 lie outside their lists; storing falls back to suffix 1,
    // case 0 and owSkip.
    v.Suffix = 8;
    v.Case = -1;
    v.Overwrite = 3;
    StoreRenamePage(v, s);
    EXPECT_EQ(s.OutSuffix, 1);
    EXPECT_EQ(s.OutCase, 0);
    EXPECT_EQ(s.OutOverwrite, owSkip);
}

TEST(RenamePageTest, EnablingNextAndTheExtensionLabel) {
    struct Case {
        bool rename;
        bool same;
        const char* folder;
        int32_t format;
        int32_t caseChoice;
        // Compared whole. The third field is false for an empty or blank folder unless Same Folder
        // is on. In the label, case choice 2 gives capitals (.PNG) while 0 and 1 give lower case;
        // same as original shows .*.
        TRenamePageEnabling expected;
    } cases[] = {
        {true, false, "/out", ofJPEG, 0, {true, true, true, ".jpg"}},
        {false, false, " \t ", ofPNG, 2, {false, true, false, ".PNG"}},
        {true, false, "", ofTIFF, 1, {true, true, false, ".tif"}},
        {true, true, "", ofSameAsOriginal, 2, {true, false, true, ".*"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "folder '" << c.folder << "' format " << c.format);
        TRenamePageValues v;
        v.Rename = c.rename;
        v.SameFolder = c.same;
        v.Folder = c.folder;
        v.Case = c.caseChoice;
        EXPECT_EQ(RenamePageEnabling(v, c.format), c.expected);
    }
}

TEST(RenamePageTest, DestinationCheckCreatesTheFolderOrShowsWhyNot) {
    test::TempDir dir;
    // A plain file here means no folder below it can be created.
    test::WriteFileBytes(dir / "plain", "x");
    TRecordingPrompt prompt;
    TRenamePageValues v;

    v.SameFolder = true;
    v.Folder = (dir / "plain" / "below").string();
    EXPECT_TRUE(CheckDestinationFolder(v, prompt)) << "Same Folder needs no check";

    v.SameFolder = false;
    EXPECT_FALSE(CheckDestinationFolder(v, prompt));
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0].caption, "Could Not Create Output Folder");

    v.Folder = (dir / "new" / "deeper").string();
    EXPECT_TRUE(CheckDestinationFolder(v, prompt));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "new" / "deeper"));
    // A successful check adds no message to the prompt.
    EXPECT_EQ(prompt.messages.size(), 1u);
}

}  // namespace
}  // namespace luma
