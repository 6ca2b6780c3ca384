/*
 * Checks TWizardFlow's five-step wizard by driving its button and page handlers against
 * TRecordingHost, which keeps every call it receives in plain fields. Real TBatchSettings in a
 * temporary folder, a TSourceList and a TRecordingPrompt sit behind the flow. Tests act as the
 * user by writing the host's page values and then calling the flow. They then read back the pages
 * shown, titles, button states, stored preset values, prompts and started runs. The fixture starts
 * the flow at step 1 with two files listed, GoTo walks the Email preset's edit path, and a run
 * ends only when a test calls RunEnded.
 */
#include "batch/wizard_flow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "batch/settings_file.h"
#include "batch/source_list.h"
#include "batch_test_support.h"
#include "support/test_support.h"
#include "util/recording_prompt.h"

namespace luma {
namespace {

// The window as the wizard sees it: controls are plain fields.
class TRecordingHost : public TWizardHost {
public:
    // The two arguments of one StartRun call, kept so tests can check what a run was given.
    struct TStartedRun {
        TImgSettings settings;
        std::vector<std::string> sources;
    };

    // Every step passed to ShowPage, in order, so pages.back() is the page now showing.
    std::vector<int> pages;
    std::string title;
    TWizardButtons buttons;
    std::array<std::string, kPresetCount> hints;
    // Counts SetPresetHints calls, which lets tests tell whether the hints were rebuilt rather
    // than only compare their text.
    int hintBuilds = 0;
    std::string summary;
    TSizePageValues sizePage;
    TSizePageEnabling sizeEnabling;
    TRenamePageValues renamePage;
    TRenamePageEnabling renameEnabling;
    // Every FocusEdit call in order; tests read back() for the latest focus.
    std::vector<TWizardEdit> focused;
    std::vector<TStartedRun> runs;
    int closes = 0;

    void ShowPage(int step) override { pages.push_back(step); }
    void SetStepTitle(const std::string& text) override { title = text; }
    void SetButtons(const TWizardButtons& b) override { buttons = b; }
    void SetPresetHints(const std::array<std::string, kPresetCount>& h) override {
        hints = h;
        ++hintBuilds;
    }
    void SetSummary(const std::string& text) override { summary = text; }
    // Returns whatever the test last wrote into sizePage, so writing that field before calling the
    // flow acts as the user editing step 2.
    TSizePageValues ReadSizePage() const override { return sizePage; }
    void WriteSizePage(const TSizePageValues& v) override { sizePage = v; }
    void SetSizePageEnabling(const TSizePageEnabling& e) override { sizeEnabling = e; }
    TRenamePageValues ReadRenamePage() const override { return renamePage; }
    void WriteRenamePage(const TRenamePageValues& v) override { renamePage = v; }
    void SetRenamePageEnabling(const TRenamePageEnabling& e) override { renameEnabling = e; }
    void FocusEdit(TWizardEdit edit) override { focused.push_back(edit); }
    // Records the run instead of starting one; the flow stays running until the test calls
    // RunEnded.
    void StartRun(TImgSettings settings, std::vector<std::string> sources) override {
        runs.push_back({std::move(settings), std::move(sources)});
    }
    void Close() override { ++closes; }
};

// One-based preset number, as PresetEdit, PresetConvert and CurrentPreset use it; the array index
// is kEmail - 1, that is 2.
constexpr int kEmail = 3;

class WizardFlowTest : public ::testing::Test {
protected:
    // Presets are loaded and pointed at the temporary output folder, and two files are listed, all
    // before Start, so the step 1 page that Start fills already sees them.
    void SetUp() override {
        settings_.LoadSettings();
        for (TImgSettings& s : settings_.Presets) s.OutFolderName = Out();
        list_.AddFile((dir_ / "a.jpg").string());
        list_.AddFile((dir_ / "b.png").string());
        flow_.Start();
    }
    std::string Out() const { return (dir_ / "out").string(); }
    TImgSettings& Email() { return settings_.Presets[kEmail - 1]; }

    // From step 1 along the edit path of the Email preset to `step`; step 5 leaves a run going.
    void GoTo(int step) {
        if (step >= 2) flow_.PresetEdit(kEmail);
        if (step >= 3) flow_.Next();
        if (step >= 4) flow_.Next();
        if (step >= 5) flow_.Finish();
        // An ASSERT inside a helper only returns from the helper, so the calling test goes on
        // after a failed walk.
        ASSERT_EQ(flow_.Step(), step);
    }

    // A whole run that ends as asked, from step 1 to the processing page.
    void RunToEnd(bool cancelled) {
        GoTo(5);
        flow_.RunEnded(cancelled);
    }

    // Members are built in declaration order: dir_ first, since home_ and settings_ use its path,
    // and flow_ last, so everything handed to it already exists.
    test::TempDir dir_;
    // The picture folder (a preset default) comes from this fake home.
    test::THomeOverride home_{dir_.path()};
    TBatchSettings settings_{dir_.path().string()};
    TSourceList list_;
    TRecordingPrompt prompt_;
    TRecordingHost host_;
    TWizardFlow flow_{host_, settings_, list_, prompt_};
};

TEST_F(WizardFlowTest, EveryStepShowsItsPageTitleAndButtons) {
    // Each TButtonState pair is visible then enabled, as the step 1 Next row (hiddenOn) and the
    // later ListChanged test (Next enabled but not visible) show.
    constexpr TButtonState hidden{false, false}, shown{true, true}, shownOff{true, false}, hiddenOn{false, true};
    struct Row {
        int step;
        const char* title;
        TButtonState back, next, finish, changeSettings;
        const char* cancel;
        bool restoreDefaults;
    } rows[] = {
        {1, "Step 1 - Select Image File(s) for Batch Processing", hidden, hiddenOn, hidden, hiddenOn, "Exit", true},
        {2, "Step 2 - Select Image Size Options", shown, shown, shownOff, hiddenOn, "Cancel", false},
        {3, "Step 3 - Select Image Renaming and Folder Options", shown, shown, shownOff, hiddenOn, "Cancel", false},
        {4, "Step 4 - Confirmation Summary", hiddenOn, hiddenOn, shown, shown, "Cancel", false},
        {5, "Processing Files", shown, shownOff, shownOff, shown, "Exit", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "step " << row.step);
        GoTo(row.step);
        EXPECT_EQ(host_.pages.back(), row.step);
        EXPECT_EQ(host_.title, row.title);
        const TWizardButtons& b = host_.buttons;
        // The buttons pushed to the host must equal the flow's own copy from Buttons().
        EXPECT_EQ(b, flow_.Buttons());
        EXPECT_EQ(b.Back, row.back);
        EXPECT_EQ(b.Next, row.next);
        EXPECT_EQ(b.Finish, row.finish);
        EXPECT_EQ(b.ChangeSettings, row.changeSettings);
        EXPECT_EQ(b.CancelCaption, row.cancel);
        EXPECT_EQ(b.FinishCaption, "Convert Now");
        EXPECT_EQ(b.RestoreDefaults.Visible, row.restoreDefaults);
        EXPECT_FALSE(b.UploadFiles.Enabled);
        EXPECT_TRUE(b.Presets.Enabled);
        // Back to step 1 before the next row, since GoTo always walks from step 1.
        flow_.Start();
    }
}

TEST_F(WizardFlowTest, EnteringAStepFillsItsPage) {
    // The one build comes from Start in SetUp.
    EXPECT_EQ(host_.hintBuilds, 1);
    EXPECT_EQ(host_.hints[kEmail - 1], BuildPresetHint(Email()));

    // Set before entering step 2, so the size page shows BMP and keeps quality disabled.
    Email().ImgFormat = ofBMP;
    GoTo(2);
    EXPECT_EQ(settings_.CurrentPreset, kEmail);
    EXPECT_EQ(host_.sizePage, ShowSizePage(Email()));
    EXPECT_FALSE(host_.sizeEnabling.Quality);

    flow_.Next();
    EXPECT_EQ(host_.renamePage, ShowRenamePage(Email()));
    EXPECT_EQ(host_.renameEnabling.Extension, ".bmp");
    EXPECT_EQ(host_.focused, std::vector<TWizardEdit>{TWizardEdit::Template}) << "renaming is on";

    flow_.Next();
    // The summary counts the two files listed in SetUp.
    EXPECT_EQ(host_.summary, BuildConfirmationSummary(Email(), 2, Today()));

    flow_.Finish();
    ASSERT_EQ(host_.runs.size(), 1u);
    EXPECT_EQ(host_.runs[0].sources, list_.FullPaths());
    EXPECT_EQ(host_.runs[0].settings.ImgFormat, ofBMP);
    EXPECT_TRUE(flow_.Running());
    // The destination folder must already exist when StartRun is recorded.
    EXPECT_TRUE(std::filesystem::is_directory(Out())) << "the destination is made before the run";
}

TEST_F(WizardFlowTest, ButtonTransitions) {
    struct Row {
        const char* name;
        int from;
        std::function<void(TWizardFlow&)> action;
        int to;
        int closes;
    } rows[] = {
        {"edit button", 1, [](TWizardFlow& f) { f.PresetEdit(2); }, 2, 0},
        {"convert button", 1, [](TWizardFlow& f) { f.PresetConvert(2); }, 4, 0},
        {"hidden Next on step 1", 1, [](TWizardFlow& f) { f.Next(); }, 1, 0},
        {"Exit on step 1", 1, [](TWizardFlow& f) { f.CancelOrExit(); }, 1, 1},
        {"Next on step 2", 2, [](TWizardFlow& f) { f.Next(); }, 3, 0},
        {"Back on step 2", 2, [](TWizardFlow& f) { f.Back(); }, 1, 0},
        {"Cancel on step 2", 2, [](TWizardFlow& f) { f.CancelOrExit(); }, 1, 0},
        {"disabled Finish on step 2", 2, [](TWizardFlow& f) { f.Finish(); }, 2, 0},
        {"Next on step 3", 3, [](TWizardFlow& f) { f.Next(); }, 4, 0},
        {"Back on step 3", 3, [](TWizardFlow& f) { f.Back(); }, 2, 0},
        {"Cancel on step 3", 3, [](TWizardFlow& f) { f.CancelOrExit(); }, 1, 0},
        {"Convert Now on step 4", 4, [](TWizardFlow& f) { f.Finish(); }, 5, 0},
        {"Change Settings on step 4", 4, [](TWizardFlow& f) { f.ChangeSettings(); }, 2, 0},
        {"hidden Back on step 4", 4, [](TWizardFlow& f) { f.Back(); }, 4, 0},
        {"Cancel on step 4", 4, [](TWizardFlow& f) { f.CancelOrExit(); }, 1, 0},
        {"Back on step 5", 5, [](TWizardFlow& f) { f.Back(); }, 4, 0},
        {"disabled Next on step 5", 5, [](TWizardFlow& f) { f.Next(); }, 5, 0},
        {"Change Settings on step 5", 5, [](TWizardFlow& f) { f.ChangeSettings(); }, 2, 0},
        {"Exit on step 5", 5, [](TWizardFlow& f) { f.CancelOrExit(); }, 5, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a fresh host, settings and flow, so no row sees another's state; only
        // list_ and prompt_ are shared.
        TRecordingHost host;
        TBatchSettings settings(dir_.path().string());
        // The presets are copied from the fixture so outputs go to the temporary out folder.
        settings.Presets = settings_.Presets;
        TWizardFlow flow(host, settings, list_, prompt_);
        flow.Start();
        if (row.from >= 2) flow.PresetEdit(kEmail);
        // Reaching the starting step: from 3 runs Next once; from 4 and from 5 both run Next
        // twice, because step < 4 caps the loop, and from 5 then adds Finish.
        for (int step = 2; step < row.from && step < 4; ++step) flow.Next();
        if (row.from == 5) flow.Finish();
        ASSERT_EQ(flow.Step(), row.from);
        row.action(flow);
        EXPECT_EQ(flow.Step(), row.to);
        // The page last shown must agree with Step(), including for actions that are ignored.
        EXPECT_EQ(host.pages.back(), row.to);
        EXPECT_EQ(host.closes, row.closes);
    }
}

TEST_F(WizardFlowTest, AnEmptyListDisablesThePresetsAndTheThumbnailButton) {
    TSourceList empty;
    TRecordingHost host;
    TWizardFlow flow(host, settings_, empty, prompt_);
    flow.Start();
    EXPECT_FALSE(host.buttons.Presets.Enabled);
    EXPECT_FALSE(host.buttons.Next.Enabled);
    flow.PresetConvert(1);
    flow.PresetEdit(1);
    EXPECT_EQ(flow.Step(), 1);
    // No preset was chosen, because the ignored clicks never reached the selection.
    EXPECT_EQ(settings_.CurrentPreset, 0);

    empty.AddFile((dir_ / "c.gif").string());
    flow.ListChanged();
    EXPECT_TRUE(host.buttons.Presets.Enabled);
    EXPECT_TRUE(host.buttons.Next.Enabled);
    // ListChanged re-enables Next on step 1 but leaves it hidden there.
    EXPECT_FALSE(host.buttons.Next.Visible);
}

TEST_F(WizardFlowTest, ListChangesLeaveNextOfLaterStepsAlone) {
    GoTo(5);
    list_.AddFile((dir_ / "c.gif").string());
    flow_.ListChanged();
    // On the processing page Next stays disabled whatever the list holds.
    EXPECT_FALSE(host_.buttons.Next.Enabled);
    flow_.Next();
    EXPECT_EQ(flow_.Step(), 5);
}

TEST_F(WizardFlowTest, ACancelledBatchNameKeepsStepOneWithThePresetChosen) {
    // nullopt stands for the user cancelling the name prompt.
    prompt_.inputAnswers = {std::nullopt};
    flow_.PresetConvert(2);
    EXPECT_EQ(flow_.Step(), 1);
    // The preset is chosen before the prompt, so it stays chosen after the cancel.
    EXPECT_EQ(settings_.CurrentPreset, 2);
    // The name given by the loaded defaults is left as it was.
    EXPECT_EQ(settings_.Presets[1].OutFileName, "filename");
    ASSERT_EQ(prompt_.inputs.size(), 1u);
    EXPECT_EQ(prompt_.inputs[0].caption, "Filename prefix");

    prompt_.inputAnswers = {std::string("auction")};
    flow_.PresetConvert(2);
    EXPECT_EQ(flow_.Step(), 4);
    EXPECT_EQ(settings_.Presets[1].OutFileName, "auction");
}

TEST_F(WizardFlowTest, CancelOnStepThreeKeepsStepTwoChangesOnly) {
    GoTo(2);
    // Stored when Next leaves step 2; the step 3 edits below are never stored, because Cancel
    // drops them.
    host_.sizePage.Format = ofGIF;
    flow_.Next();
    host_.renamePage.Template = "changed";
    host_.renamePage.Case = 2;
    flow_.CancelOrExit();
    EXPECT_EQ(flow_.Step(), 1);
    EXPECT_EQ(Email().ImgFormat, ofGIF);
    EXPECT_EQ(Email().OutFileName, "filename");
    EXPECT_EQ(Email().OutCase, 0);
}

TEST_F(WizardFlowTest, BackStoresThePageItLeaves) {
    GoTo(3);
    host_.renamePage.Overwrite = owOverwrite;
    flow_.Back();
    // Back from step 3 stores that page first, and Back from step 2 does the same for the size
    // page.
    EXPECT_EQ(Email().OutOverwrite, owOverwrite);
    host_.sizePage.SizeChoice = scMedium;
    flow_.Back();
    EXPECT_EQ(Email().ImgResize, scMedium);
}

TEST_F(WizardFlowTest, StepThreeEnablingFollowsThePageAndTheWatermarkSwitchesWriteAtOnce) {
    GoTo(3);
    host_.renamePage.SameFolder = false;
    // A blank folder while SameFolder is off keeps Next disabled.
    host_.renamePage.Folder = "  ";
    host_.renamePage.Rename = false;
    flow_.RenamePageChanged();
    EXPECT_FALSE(host_.buttons.Next.Enabled);
    EXPECT_FALSE(host_.renameEnabling.Template);
    flow_.Next();
    EXPECT_EQ(flow_.Step(), 3);

    host_.renamePage.SameFolder = true;
    flow_.RenamePageChanged();
    EXPECT_TRUE(host_.buttons.Next.Enabled);

    // The watermark switch writes to the preset on the click, not when the page is left.
    flow_.TextWatermarkClicked(true);
    EXPECT_TRUE(Email().UseTextWatermark);
    flow_.CancelOrExit();
    EXPECT_TRUE(Email().UseTextWatermark) << "not undone by Cancel";
}

TEST_F(WizardFlowTest, SizePageEnablingFollowsThePage) {
    GoTo(2);
    host_.sizePage.Format = ofPNG;
    host_.sizePage.Quality = 55;
    flow_.SizePageChanged();
    // PNG leaves the quality control disabled, but its text still follows the value, so 55 shows
    // as "55%".
    EXPECT_FALSE(host_.sizeEnabling.Quality);
    EXPECT_EQ(host_.sizeEnabling.QualityText, "55%");
}

TEST_F(WizardFlowTest, AFolderThatCannotBeMadeKeepsStepThree) {
    // A plain file named "plain" means no folder can be made beneath it.
    test::WriteFileBytes(dir_ / "plain", "x");
    const std::string bad = (dir_ / "plain" / "out").string();
    GoTo(3);
    host_.renamePage.Folder = bad;
    host_.renamePage.Template = "kept back";
    flow_.Next();
    EXPECT_EQ(flow_.Step(), 3);
    EXPECT_EQ(host_.focused.back(), TWizardEdit::Folder);
    // The page is not stored on failure, so the new template never reaches the preset.
    EXPECT_EQ(Email().OutFileName, "filename") << "the page is not stored";
    ASSERT_EQ(prompt_.messages.size(), 1u);
    EXPECT_EQ(prompt_.messages[0].caption, "Could Not Create Output Folder");

    // The same check at the start of the run sends the wizard back to step 3.
    host_.renamePage.Folder = Out();
    // A folder that can be made lets Next store the page and reach step 4. Only then is the
    // preset's folder broken, so the check inside Finish is what catches it.
    flow_.Next();
    Email().OutFolderName = bad;
    flow_.Finish();
    EXPECT_EQ(flow_.Step(), 3);
    EXPECT_FALSE(flow_.Running());
    EXPECT_TRUE(host_.runs.empty());
    // The page is refilled from the preset, which shows the folder that failed.
    EXPECT_EQ(host_.renamePage.Folder, bad);
    EXPECT_EQ(host_.focused.back(), TWizardEdit::Folder);
}

TEST_F(WizardFlowTest, ACompletedRunOffersUploadAndStartOver) {
    RunToEnd(false);
    const TWizardButtons& b = host_.buttons;
    EXPECT_EQ(b.FinishCaption, "Start Over");
    EXPECT_EQ(b.Finish, (TButtonState{true, true}));
    EXPECT_TRUE(b.UploadFiles.Enabled);
    EXPECT_TRUE(b.OpenDestination.Enabled);
    EXPECT_EQ(prompt_.messages.back(),
              (TRecordingPrompt::TMessage{kCompletedCaption, kCompletedText, TMsgIcon::Information, TMsgButtons::OK}));

    // Start Over returns to step 1 without starting a run.
    flow_.Finish();
    EXPECT_EQ(flow_.Step(), 1);
    EXPECT_EQ(host_.buttons.FinishCaption, "Convert Now");
    EXPECT_EQ(host_.runs.size(), 1u);
}

TEST_F(WizardFlowTest, ChangeSettingsAfterARunResetsTheFinishCaption) {
    RunToEnd(false);
    // Back to step 4 keeps the Start Over caption until ChangeSettings.
    flow_.Back();
    EXPECT_EQ(host_.buttons.FinishCaption, "Start Over");
    flow_.ChangeSettings();
    EXPECT_EQ(flow_.Step(), 2);
    EXPECT_EQ(host_.buttons.FinishCaption, "Convert Now");
}

TEST_F(WizardFlowTest, ACancelledRunOffersTheFolderButNotTheUpload) {
    RunToEnd(true);
    EXPECT_FALSE(host_.buttons.UploadFiles.Enabled);
    EXPECT_TRUE(host_.buttons.OpenDestination.Enabled);
    EXPECT_EQ(host_.buttons.FinishCaption, "Convert Now");
    EXPECT_TRUE(prompt_.messages.empty());
    flow_.Finish();
    // After a cancelled run, Convert Now on step 5 starts a new run.
    EXPECT_EQ(host_.runs.size(), 2u) << "Convert Now runs again";
}

TEST_F(WizardFlowTest, NoSecondRunStartsWhileOneRuns) {
    GoTo(5);
    EXPECT_FALSE(host_.buttons.OpenDestination.Enabled);
    flow_.Back();
    // While a run is going, Finish is shown on step 4 but disabled.
    EXPECT_EQ(host_.buttons.Finish, (TButtonState{true, false}));
    // Finish is ignored; ChangeSettings goes to step 2; the two Nexts return to step 4; the last
    // Finish is ignored again, leaving step 4 and one run.
    flow_.Finish();
    flow_.ChangeSettings();
    flow_.Next();
    flow_.Next();
    flow_.Finish();
    EXPECT_EQ(flow_.Step(), 4);
    EXPECT_EQ(host_.runs.size(), 1u);

    flow_.RunEnded(false);
    EXPECT_EQ(host_.buttons.Finish, (TButtonState{true, true}));
    // The upload button is enabled only when the run ends on the processing page.
    EXPECT_FALSE(host_.buttons.UploadFiles.Enabled) << "the processing page is not showing";
}

TEST_F(WizardFlowTest, OpenDestinationUsesThePresetFolderOrTheFirstSourceFolder) {
    // An empty string means there is nothing to open until a run has happened.
    EXPECT_EQ(flow_.DestinationToOpen(), "") << "not usable before a run";
    RunToEnd(true);
    EXPECT_EQ(flow_.DestinationToOpen(), Out());
    Email().OutFolderSame = true;
    // With OutFolderSame, the folder of the first source is used, with a trailing slash.
    EXPECT_EQ(flow_.DestinationToOpen(), dir_.path().string() + "/");
    // With no sources and OutFolderSame set, the free function also gives an empty string.
    EXPECT_EQ(DestinationToOpen(Email(), TSourceList()), "");
}

TEST_F(WizardFlowTest, ClosingOnStepTwoStoresThePageBeforeWritingTheFile) {
    GoTo(2);
    host_.sizePage.Format = ofTIFF;
    host_.sizePage.Width = 777;
    flow_.Closing();
    // A separate TBatchSettings reads the written file from the same folder, so the values can
    // only have come from disk.
    TBatchSettings reread(dir_.path().string());
    reread.LoadAllPresets();
    EXPECT_EQ(reread.Presets[kEmail - 1].ImgFormat, ofTIFF);
    EXPECT_EQ(reread.Presets[kEmail - 1].ImgWidth, 777);
}

TEST_F(WizardFlowTest, ARunEndingAfterTheWindowClosedIsIgnored) {
    GoTo(5);
    flow_.CancelOrExit();
    EXPECT_EQ(host_.closes, 1);
    flow_.Closing();
    const TWizardButtons before = host_.buttons;
    // Once Closing has run, RunEnded must not touch the buttons.
    flow_.RunEnded(true);
    EXPECT_EQ(host_.buttons, before);
    EXPECT_TRUE(std::filesystem::exists(settings_.IniPath));
}

TEST_F(WizardFlowTest, RestoreDefaultsRebuildsTheHintsOnlyOnYes) {
    Email().ImgWidth = 999;
    // The answers are used in order: No for the first RestoreDefaults and Yes for the second.
    prompt_.messageAnswers = {TMsgResult::No, TMsgResult::Yes};
    flow_.RestoreDefaults();
    EXPECT_EQ(host_.hintBuilds, 1);
    EXPECT_EQ(Email().ImgWidth, 999);
    flow_.RestoreDefaults();
    EXPECT_EQ(host_.hintBuilds, 2);
    // The Yes answer puts back the default width and rebuilds the hints exactly once.
    EXPECT_EQ(Email().ImgWidth, 350);
    EXPECT_EQ(host_.hints[kEmail - 1], BuildPresetHint(Email()));
}

}  // namespace
}  // namespace luma
