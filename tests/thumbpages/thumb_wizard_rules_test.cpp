/*
 * Tests the pure rules behind the thumbnail wizard: which link controls are enabled, which buttons
 * each step shows, how Next and Back move between the Settings, PageLook and Progress steps, what
 * Finish does with the output folder text, and where the folder browser starts. Finish is driven
 * with a TRecordingPrompt fed queued answers, so each case checks both the outcome and the exact
 * message texts in the order they were shown. A run in progress is passed as a flag, and several
 * rules freeze the wizard while it is set.
 */
#include "thumbpages/thumb_wizard_rules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "thumbpages/thumb_settings.h"
#include "util/recording_prompt.h"

namespace luma {
namespace {

using test::TempDir;
using test::WriteFileBytes;
using S = TThumbStep;

TEST(ThumbWizardRules, LinkAndSmallerVersionEnabling) {
    struct Case {
        bool link, smaller;
        TLinkEnabling expected;
    };
    const Case cases[] = {
        {true, true, {true, true, true}},
        {true, false, {true, true, false}},
        // Links off: target and the check box go grey, but smaller versions are still made, so
        // their width stays editable while the box is ticked.
        {false, true, {false, false, true}},
        {false, false, {false, false, false}},
    };
    // Streaming both inputs after the check makes a failing case name itself, since the table rows
    // have no labels.
    for (const Case& c : cases) {
        EXPECT_EQ(LinkEnabling(c.link, c.smaller), c.expected) << c.link << c.smaller;
    }
}

TEST(ThumbWizardRules, ButtonsOfEachStep) {
    struct Case {
        S step;
        bool running;
        TStepButtons expected;  // back, next shown, next enabled, finish shown, finish enabled
    };
    const Case cases[] = {
        {S::Settings, false, {false, true, true, false, false}},
        {S::PageLook, false, {true, false, false, true, true}},
        {S::Progress, false, {true, false, false, true, false}},
        // A run going: neither Back nor Finish may lead to a second one.
        {S::Progress, true, {false, false, false, true, false}},
        {S::PageLook, true, {false, false, false, true, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StepButtons(c.step, c.running), c.expected) << static_cast<int>(c.step) << c.running;
    }
}

TEST(ThumbWizardRules, NextAndBackMoves) {
    // Next only leads from Settings to PageLook; on PageLook and Progress it leaves the step
    // unchanged.
    EXPECT_EQ(NextStep(S::Settings), S::PageLook);
    EXPECT_EQ(NextStep(S::PageLook), S::PageLook);
    EXPECT_EQ(NextStep(S::Progress), S::Progress);
    // Back stops at Settings, and while a run is going Back from Progress stays on Progress.
    EXPECT_EQ(PreviousStep(S::Settings, false), S::Settings);
    EXPECT_EQ(PreviousStep(S::PageLook, false), S::Settings);
    EXPECT_EQ(PreviousStep(S::Progress, false), S::PageLook);
    EXPECT_EQ(PreviousStep(S::Progress, true), S::Progress);
}

TEST(ThumbWizardRules, FinishChecksTheOutputFolder) {
    // Three kinds of folder: one that exists, one missing two levels deep, and one that cannot
    // exist because a plain file sits where a parent folder must be.
    TempDir dir;
    WriteFileBytes(dir / "plain-file", "x");
    const std::string existing = dir.path().string();
    const std::string missing = (dir / "new" / "deeper").string();
    const std::string impossible = (dir / "plain-file" / "sub").string();

    struct Case {
        std::string name, folder;
        std::optional<TMsgResult> answer;
        TFinishOutcome expected;
        std::vector<std::string> messages;
    };
    // Text made only of blanks counts as empty, so no create question is asked. The declined and
    // cancelled cases come before the created one, so the missing folder still does not exist when
    // they run.
    const std::vector<Case> cases = {
        {"blanks only", "   ", {}, {S::PageLook, false, true}, {kNoOutputFolderText}},
        {"empty", "", {}, {S::PageLook, false, true}, {kNoOutputFolderText}},
        {"existing", existing, {}, {S::Progress, true, false}, {}},
        {"declined", missing, TMsgResult::No, {S::PageLook, false, false}, {kCreateOutputFolderText}},
        {"cancelled", missing, TMsgResult::Cancel, {S::PageLook, false, false}, {kCreateOutputFolderText}},
        {"created", missing, TMsgResult::Yes, {S::Progress, true, false}, {kCreateOutputFolderText}},
        {"cannot be created", impossible, TMsgResult::Yes, {S::PageLook, false, false},
         {kCreateOutputFolderText, kOutputFolderFailedText}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRecordingPrompt prompt;
        // Only cases that ask the create question queue an answer.
        if (c.answer) prompt.messageAnswers.push_back(*c.answer);
        EXPECT_EQ(Finish(S::PageLook, false, c.folder, prompt), c.expected);
        EXPECT_EQ(prompt.Texts(), c.messages);
    }
    // The created case made both missing levels, not just the last one.
    EXPECT_TRUE(std::filesystem::is_directory(missing));
}

TEST(ThumbWizardRules, CreateQuestionOffersYesNoCancel) {
    TempDir dir;
    TRecordingPrompt prompt;
    prompt.messageAnswers.push_back(TMsgResult::No);
    Finish(S::PageLook, false, (dir / "missing").string(), prompt);
    ASSERT_EQ(prompt.messages.size(), 1u);
    // The create question offers Cancel as well as Yes and No; in the table, No and Cancel both
    // leave the wizard on PageLook.
    EXPECT_EQ(prompt.messages[0].buttons, TMsgButtons::YesNoCancel);
}

TEST(ThumbWizardRules, FinishDoesNothingOffStepTwoOrDuringARun) {
    TRecordingPrompt prompt;
    // Finish acts only on PageLook with no run going; elsewhere it returns the current step and
    // asks nothing, even though an empty folder would bring a message on PageLook.
    EXPECT_EQ(Finish(S::Settings, false, "", prompt), (TFinishOutcome{S::Settings, false, false}));
    EXPECT_EQ(Finish(S::PageLook, true, "", prompt), (TFinishOutcome{S::PageLook, false, false}));
    EXPECT_EQ(Finish(S::Progress, false, "", prompt), (TFinishOutcome{S::Progress, false, false}));
    EXPECT_TRUE(prompt.messages.empty());
}

TEST(ThumbWizardRules, BrowseStartsInTheFieldsFolderWhenItExists) {
    TempDir dir;
    // The field's folder is returned unchanged when it is an existing directory; a missing or
    // empty one gives the fallback.
    EXPECT_EQ(BrowseStartFolder(dir.path().string(), "/fallback/"), dir.path().string());
    EXPECT_EQ(BrowseStartFolder((dir / "missing").string(), "/fallback/"), "/fallback/");
    EXPECT_EQ(BrowseStartFolder("", "/fallback/"), "/fallback/");
}

}  // namespace
}  // namespace luma
