/*
 * These tests cover how thumbnail settings are loaded and saved. LoadThumbSettings reads an INI
 * data file plus separate heading and comment text files from the folder handed to
 * TThumbSettingsFiles, and falls back to defaults when nothing is stored. SaveThumbSettings writes
 * all three back. The tests also check conversion between colours and their text, and the outcomes
 * of CheckOutputFolder. For those, a recording prompt returns its queued answers in order and
 * keeps each message shown.
 */
#include "thumbpages/thumb_settings.h"

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "util/ini_file.h"
#include "util/recording_prompt.h"

namespace luma {
namespace {

using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

// Each test gets a fresh temporary folder, so loading starts with no stored files.
TThumbSettingsFiles FilesIn(const TempDir& dir) { return TThumbSettingsFiles(dir.path().string() + "/"); }

TEST(ThumbSettings, FirstRunGivesTheDefaultsAndTheFolderHandedIn) {
    TempDir dir;
    // With nothing stored, the folder passed in becomes OutputFolder; it does not affect
    // PageNamePrefix.
    const TThumbSettings s = LoadThumbSettings(FilesIn(dir), "/pictures/last");
    EXPECT_EQ(s.PageNamePrefix, "pictures");
    EXPECT_EQ(s.TableRows, 5);
    EXPECT_EQ(s.TableCols, 5);
    EXPECT_EQ(s.CellPadding, 0);
    EXPECT_EQ(s.Align, taCenter);
    EXPECT_EQ(s.Width, 100);
    EXPECT_TRUE(s.SmallerOrg);
    EXPECT_EQ(s.OrgWidth, 640);
    EXPECT_TRUE(s.Thumbnail);
    EXPECT_EQ(s.Target, "_self");
    EXPECT_TRUE(s.Lowercase);
    EXPECT_EQ(s.Format, 0);
    // The two table colours are optional and empty by default.
    EXPECT_FALSE(s.BorderColor);
    EXPECT_FALSE(s.BackgroundColor);
    EXPECT_EQ(s.OutputFolder, "/pictures/last");
    EXPECT_EQ(s.Heading, "My Pictures");
    EXPECT_EQ(s.Comment, "This is a comment that might describe the images.");
    // In the stored colour encoding, PageBackground 16777215 shows as #FFFFFF, and PageLink
    // 16711680 shows as #0000FF, as ColourText confirms.
    EXPECT_EQ(s.PageBackground, 16777215u);
    EXPECT_EQ(s.PageLink, 16711680u);
}

TEST(ThumbSettings, StoredValuesFollowTheKeyEncodings) {
    TempDir dir;
    const TThumbSettingsFiles files = FilesIn(dir);
    // CRLF lines as the INI file holds them. The values are deliberately out of range or unusually
    // encoded.
    WriteFileBytes(files.DataFile,
                   "[STEP1]\r\nLowercase=2\r\nThumbnail=1\r\nFileName=1\r\nSmallerOrg=0\r\nBorderColor=-1\r\n"
                   "BackgroundColor=255\r\nTableRows=0\r\nTableCols=999\r\nFormat=7\r\n"
                   "[STEP2]\r\nLaunch=2\r\nHover=1\r\nPageLink=16711935\r\nOutputFolder=\r\nPageStyle=5\r\n");
    const TThumbSettings s = LoadThumbSettings(files, "/default");
    // Lowercase=2 and Launch=2 both read as false.
    EXPECT_FALSE(s.Lowercase) << "only 1 reads as true";
    EXPECT_FALSE(s.Launch);
    EXPECT_TRUE(s.Thumbnail);
    EXPECT_TRUE(s.FileName);
    EXPECT_TRUE(s.Hover);
    EXPECT_FALSE(s.SmallerOrg);
    // BorderColor=-1 reads as no colour, while BackgroundColor=255 holds a value.
    EXPECT_FALSE(s.BorderColor);
    ASSERT_TRUE(s.BackgroundColor);
    EXPECT_EQ(*s.BackgroundColor, 255u);
    EXPECT_EQ(s.PageLink, 16711935u);
    // TableRows 0 is raised to 1 and TableCols 999 lowered to 200. Format 7 reads as 0.
    EXPECT_EQ(s.TableRows, 1) << "ranges as the spin edits hold them";
    EXPECT_EQ(s.TableCols, 200);
    EXPECT_EQ(s.Format, 0);
    EXPECT_EQ(s.PageStyle, psClassic) << "an unknown style reads as the default";
    // Unlike the first-run case, a stored but empty folder is not replaced by the folder passed
    // in.
    EXPECT_EQ(s.OutputFolder, "") << "an empty stored folder stays empty";
}

TEST(ThumbSettings, SaveWritesEveryKeyInOrderAndReadsBack) {
    TempDir dir;
    const TThumbSettingsFiles files = FilesIn(dir);
    TThumbSettings s = LoadThumbSettings(files, "/out");
    // With no border colour, the saved value must be the -1 sentinel.
    s.BorderColor.reset();
    s.BackgroundColor = 0x00FF00;
    s.PageVLink = 0x123456;
    s.Heading = "<b>Line one</b>\r\nLine two";
    s.Comment = "";
    s.Thumbnail = false;
    s.PageStyle = psModern;
    ASSERT_TRUE(SaveThumbSettings(files, s));

    TIniFile ini;
    ASSERT_TRUE(ini.Load(files.DataFile));
    EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"STEP1", "STEP2"}));
    // Keys are written in this fixed order, including those left at their defaults.
    EXPECT_EQ(ini.Keys("STEP1"),
              (std::vector<std::string>{"PageNamePrefix", "Extension", "Homepage", "Width", "ImageAlign", "Format",
                                        "Lowercase", "FileName", "FileSize", "FileDim", "Thumbnail", "Target",
                                        "SmallerOrg", "OrgWidth", "Align", "TableRows", "TableCols", "CellPadding",
                                        "TableBorder", "BorderColor", "BackgroundColor"}));
    EXPECT_EQ(ini.Keys("STEP2"),
              (std::vector<std::string>{"PageTitle", "OutputFolder", "Launch", "DontUnderline", "Hover",
                                        "PageBackground", "PageText", "PageLink", "PageVLink", "PageALink",
                                        "PageFontName", "PageFontSize", "PageStyle"}));
    EXPECT_EQ(ini.Read("STEP1", "BorderColor"), "-1");
    // 65280 is 0x00FF00 written in decimal.
    EXPECT_EQ(ini.Read("STEP1", "BackgroundColor"), "65280");
    EXPECT_EQ(ini.Read("STEP1", "Thumbnail"), "0");
    EXPECT_EQ(ini.Read("STEP1", "Lowercase"), "1");
    EXPECT_EQ(ini.Read("STEP2", "PageBackground"), "16777215");
    // The heading goes to its own file with a CRLF appended. An empty comment leaves an empty
    // file.
    EXPECT_EQ(ReadFileBytes(files.HeadingFile), "<b>Line one</b>\r\nLine two\r\n");
    EXPECT_EQ(ReadFileBytes(files.CommentFile), "");

    // The stored "/out" wins over the folder passed here.
    const TThumbSettings back = LoadThumbSettings(files, "/elsewhere");
    EXPECT_FALSE(back.BorderColor) << "-1 reads back as None";
    EXPECT_EQ(back.BackgroundColor, std::optional<TColor>(0x00FF00));
    EXPECT_EQ(back.PageVLink, 0x123456u);
    EXPECT_EQ(back.Heading, s.Heading);
    EXPECT_EQ(back.Comment, "");
    EXPECT_FALSE(back.Thumbnail);
    EXPECT_EQ(back.PageStyle, psModern);
    EXPECT_EQ(back.OutputFolder, "/out");
}

TEST(ThumbSettings, TextFilesWithBareLineFeedsReadAsCrLfLines) {
    TempDir dir;
    const TThumbSettingsFiles files = FilesIn(dir);
    WriteFileBytes(files.CommentFile, "one\ntwo\n");
    // Bare line feeds become CRLF, and the final line break is dropped.
    EXPECT_EQ(LoadThumbSettings(files, "").Comment, "one\r\ntwo");
}

TEST(ThumbSettings, ColourText) {
    struct Case {
        TColor color;
        const char* text;
    };
    // Colours are stored with red in the low byte, so 0x00BB8811 reads as red 11, green 88, blue
    // BB and prints as #1188BB.
    for (const Case& c : {Case{16711680, "#0000FF"}, Case{255, "#FF0000"}, Case{16711935, "#FF00FF"},
                          Case{0x00BB8811, "#1188BB"}, Case{0, "#000000"}}) {
        EXPECT_EQ(ColorText(c.color), c.text) << c.color;
        EXPECT_EQ(ParseColorText(c.text), std::optional<TColor>(c.color)) << c.text;
    }
    // Decimal text also parses. Five hex digits and colour names do not.
    EXPECT_EQ(ParseColorText("255"), std::optional<TColor>(255));
    EXPECT_FALSE(ParseColorText("#12345"));
    EXPECT_FALSE(ParseColorText("red"));
}

TEST(ThumbSettings, OutputFolderCheckOutcomes) {
    TempDir dir;
    {
        TRecordingPrompt prompt;
        // A folder of only spaces counts as empty, and the prompt shows kNoOutputFolderText.
        EXPECT_EQ(CheckOutputFolder("   ", prompt), TOutputFolderCheck::Empty);
        EXPECT_EQ(prompt.Texts(), std::vector<std::string>{kNoOutputFolderText});
    }
    {
        TRecordingPrompt prompt;
        EXPECT_EQ(CheckOutputFolder(dir.path().string(), prompt), TOutputFolderCheck::Ready);
        EXPECT_TRUE(prompt.messages.empty());
    }
    // No and Cancel both decline, and neither creates the folder.
    for (TMsgResult answer : {TMsgResult::No, TMsgResult::Cancel}) {
        TRecordingPrompt prompt;
        prompt.messageAnswers.push_back(answer);
        const std::string missing = (dir.path() / "new").string();
        EXPECT_EQ(CheckOutputFolder(missing, prompt), TOutputFolderCheck::Declined);
        ASSERT_EQ(prompt.messages.size(), 1u);
        EXPECT_EQ(prompt.messages[0].text, kCreateOutputFolderText);
        EXPECT_EQ(prompt.messages[0].buttons, TMsgButtons::YesNoCancel);
        EXPECT_FALSE(std::filesystem::exists(missing));
    }
    {
        TRecordingPrompt prompt;
        prompt.messageAnswers.push_back(TMsgResult::Yes);
        const std::string deep = (dir.path() / "new" / "deep").string();
        // Yes creates every missing level, here two, at once.
        EXPECT_EQ(CheckOutputFolder(deep, prompt), TOutputFolderCheck::Ready);
        EXPECT_TRUE(std::filesystem::is_directory(deep));
    }
    {
        TRecordingPrompt prompt;
        prompt.messageAnswers.push_back(TMsgResult::Yes);
        // A plain file in the path makes creation fail, and the failure text follows the question.
        WriteFileBytes(dir / "file", "x");
        EXPECT_EQ(CheckOutputFolder((dir.path() / "file" / "sub").string(), prompt), TOutputFolderCheck::Failed);
        EXPECT_EQ(prompt.Texts(), (std::vector<std::string>{kCreateOutputFolderText, kOutputFolderFailedText}));
    }
}

}  // namespace
}  // namespace luma
