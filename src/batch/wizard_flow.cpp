/*
 * Drives the wizard as a step machine over step_. Each action checks that its button is usable,
 * stores the page showing through the host, moves step_ and calls ShowStep. ShowStep shows the
 * page, fills it from the current preset and publishes the whole buttons_ record with SetButtons.
 * Actions read buttons_ back through Usable, so the states a step set are also what gate the next
 * action. Entering step 5 starts a run, tracked by running_ until the host calls RunEnded or
 * RunNotStarted; closed_ makes later calls after Closing do nothing.
 */
#include "batch/wizard_flow.h"

#include <array>

#include "batch/batch_run.h"
#include "batch/output_naming.h"
#include "batch/settings_file.h"
#include "batch/source_list.h"
#include "util/paths.h"
#include "util/user_prompt.h"

namespace luma {

namespace {

// Indexed by step minus one, so the order must follow the step numbers.
constexpr std::array<std::string_view, 5> kStepTitles = {
    "Step 1 - Select Image File(s) for Batch Processing",
    "Step 2 - Select Image Size Options",
    "Step 3 - Select Image Renaming and Folder Options",
    "Step 4 - Confirmation Summary",
    "Processing Files",
};

constexpr TButtonState kHidden{false, false};
constexpr TButtonState kShown{true, true};
constexpr TButtonState kShownDisabled{true, false};

// Sets the fields that no step changes afterwards: the Enabled of ChangeSettings and
// RestoreDefaults, and the Visible of the three page buttons. ShowStep sets the rest for each
// step.
TWizardButtons InitialButtons() {
    TWizardButtons b;
    b.ChangeSettings.Enabled = true;
    b.RestoreDefaults.Enabled = true;
    b.Presets.Visible = true;
    b.UploadFiles.Visible = true;
    b.OpenDestination.Visible = true;
    return b;
}

}  // namespace

std::string_view StepTitle(int step) {
    // Step 1 maps to index 0 and step 5 to index 4, "Processing Files"; 0, 6 or a negative number
    // give an empty view.
    if (step < kFirstStep || step > kProcessingStep) return {};
    return kStepTitles[static_cast<size_t>(step - 1)];
}

std::string DestinationToOpen(const TImgSettings& s, const TSourceList& list) {
    if (!s.OutFolderSame) return s.OutFolderName;
    // With OutFolderSame set, the first source entry's Path is returned; an empty list gives an
    // empty string.
    return list.Empty() ? std::string() : list[0].Path;
}

TWizardFlow::TWizardFlow(TWizardHost& host, TBatchSettings& settings, const TSourceList& list,
                         TUserPrompt& prompt)
    : host_(host), settings_(settings), list_(list), prompt_(prompt), buttons_(InitialButtons()) {}

void TWizardFlow::Start() {
    step_ = kFirstStep;
    ShowStep();
}

void TWizardFlow::ShowStep() {
    host_.ShowPage(step_);
    host_.SetStepTitle(std::string(StepTitle(step_)));
    // Only step 1 shows Restore Defaults. Upload Files is disabled on every step shown; only
    // RunEnded enables it.
    buttons_.RestoreDefaults.Visible = step_ == kFirstStep;
    buttons_.UploadFiles.Enabled = false;
    const TImgSettings* current = settings_.Current();
    switch (step_) {
        case 1:
            RebuildHints();
            buttons_.Back = kHidden;
            buttons_.Next = {false, !list_.Empty()};
            buttons_.Finish = kHidden;
            buttons_.CancelCaption = kExitCaption;
            buttons_.ChangeSettings.Visible = false;
            buttons_.Presets.Enabled = !list_.Empty();
            break;
        case 2:
            // Without a current preset the page keeps what its controls held, and only the buttons
            // change.
            if (current != nullptr) {
                const TSizePageValues values = ShowSizePage(*current);
                host_.WriteSizePage(values);
                host_.SetSizePageEnabling(SizePageEnabling(values));
            }
            buttons_.Back = kShown;
            buttons_.Next = kShown;
            buttons_.Finish = kShownDisabled;
            buttons_.CancelCaption = kCancelCaption;
            buttons_.ChangeSettings.Visible = false;
            break;
        case 3:
            // Only these fields are set; the visibility of Back, Next and Finish carries over from
            // the step shown before, and ApplyRenameEnabling below decides Next.Enabled.
            buttons_.Back.Enabled = true;
            buttons_.Finish.Enabled = false;
            buttons_.CancelCaption = kCancelCaption;
            if (current != nullptr) {
                const TRenamePageValues values = ShowRenamePage(*current);
                host_.WriteRenamePage(values);
                if (values.Rename) host_.FocusEdit(TWizardEdit::Template);
                ApplyRenameEnabling(values);
                return;  // the enabling has published the buttons
            }
            break;
        case 4:
            host_.SetSummary(current != nullptr ? BuildConfirmationSummary(*current, static_cast<int>(list_.Count()),
                                                                           Today())
                                                : std::string());
            buttons_.Back.Visible = false;
            buttons_.Next.Visible = false;
            // Finish stays disabled while a run goes on, so the summary cannot start a second run;
            // RunEnded enables it again.
            buttons_.Finish = {true, !running_};
            buttons_.CancelCaption = kCancelCaption;
            buttons_.ChangeSettings.Visible = true;
            break;
        case 5:
            buttons_.Back = kShown;
            buttons_.Next = kShownDisabled;
            buttons_.Finish = kShownDisabled;
            buttons_.CancelCaption = kExitCaption;
            buttons_.OpenDestination.Enabled = false;  // until the run has ended
            // Published before StartRun, because StartRun may go straight back to step 3 through
            // RunNotStarted. Publishing afterwards would overwrite step 3's buttons with step 5's.
            host_.SetButtons(buttons_);
            StartRun();
            return;
        default:
            break;
    }
    host_.SetButtons(buttons_);
}

void TWizardFlow::StartRun() {
    const TImgSettings* current = settings_.Current();
    if (current == nullptr) return;
    // Asked here, on the user's thread, so that the run itself never has to ask.
    if (!current->OutFolderSame && !EnsureFolder(current->OutFolderName, prompt_)) {
        // running_ is set first because RunNotStarted ignores calls while no run is recorded. It
        // clears running_ again and goes back to step 3.
        running_ = true;
        RunNotStarted();
        return;
    }
    running_ = true;
    host_.StartRun(*current, list_.FullPaths());
}

void TWizardFlow::RebuildHints() {
    std::array<std::string, kPresetCount> hints;
    for (size_t i = 0; i < hints.size(); ++i) hints[i] = BuildPresetHint(settings_.Presets[i]);
    host_.SetPresetHints(hints);
}

void TWizardFlow::ApplyRenameEnabling(const TRenamePageValues& values) {
    const TImgSettings* current = settings_.Current();
    // With no current preset, the rename enabling is judged as for JPEG output.
    const TRenamePageEnabling enabling = RenamePageEnabling(values, current != nullptr ? current->ImgFormat : ofJPEG);
    host_.SetRenamePageEnabling(enabling);
    buttons_.Next.Enabled = enabling.Next;
    host_.SetButtons(buttons_);
}

void TWizardFlow::StoreShowingPage() {
    TImgSettings* current = settings_.Current();
    if (current == nullptr) return;
    // Only the pages of steps 2 and 3 edit the preset; on other steps nothing is stored.
    if (step_ == 2) StoreSizePage(host_.ReadSizePage(), *current);
    if (step_ == 3) StoreRenamePage(host_.ReadRenamePage(), *current);
}

void TWizardFlow::PresetConvert(int preset) {
    if (step_ != kFirstStep || !Usable(buttons_.Presets) || preset < 1 || preset > kPresetCount) return;
    // The preset becomes current before the batch-name question, so when AskBatchName returns
    // false it stays selected while step 1 keeps showing.
    settings_.CurrentPreset = preset;
    if (!AskBatchName(*settings_.Current(), prompt_)) return;
    step_ = kSummaryStep;
    ShowStep();
}

void TWizardFlow::PresetEdit(int preset) {
    if (step_ != kFirstStep || !Usable(buttons_.Presets) || preset < 1 || preset > kPresetCount) return;
    settings_.CurrentPreset = preset;
    step_ = 2;
    ShowStep();
}

void TWizardFlow::RestoreDefaults() {
    if (!Usable(buttons_.RestoreDefaults)) return;
    // The hints are rebuilt only when RestoreDefaults returns true.
    if (settings_.RestoreDefaults(prompt_)) RebuildHints();
}

void TWizardFlow::ListChanged() {
    buttons_.Presets.Enabled = !list_.Empty();
    // On other steps Next does not depend on the list, so only step 1's Next follows it.
    if (step_ == kFirstStep) buttons_.Next.Enabled = !list_.Empty();
    host_.SetButtons(buttons_);
}

void TWizardFlow::Next() {
    // Next never leaves step 4 or 5; the summary moves on through Finish.
    if (!Usable(buttons_.Next) || step_ >= kSummaryStep) return;
    // The destination folder is checked before anything is stored; on failure the page stays
    // unstored with the folder edit focused.
    if (step_ == 3) {
        const TRenamePageValues values = host_.ReadRenamePage();
        if (!CheckDestinationFolder(values, prompt_)) {
            host_.FocusEdit(TWizardEdit::Folder);
            return;
        }
    }
    StoreShowingPage();
    ++step_;
    ShowStep();
}

void TWizardFlow::Back() {
    if (!Usable(buttons_.Back) || step_ <= kFirstStep) return;
    StoreShowingPage();
    --step_;
    ShowStep();
}

void TWizardFlow::Finish() {
    if (!Usable(buttons_.Finish) || running_) return;
    // After a completed run, Finish reads Start Over and returns to step 1, resetting the caption;
    // otherwise it starts the run by showing step 5.
    if (buttons_.FinishCaption == kStartOverCaption) {
        buttons_.FinishCaption = kConvertNowCaption;
        step_ = kFirstStep;
    } else {
        step_ = kProcessingStep;
    }
    ShowStep();
}

void TWizardFlow::ChangeSettings() {
    if (!Usable(buttons_.ChangeSettings)) return;
    buttons_.FinishCaption = kConvertNowCaption;
    step_ = 2;
    ShowStep();
}

void TWizardFlow::CancelOrExit() {
    // The caption decides what happens: where it reads Exit the window closes, and where it reads
    // Cancel the wizard drops back to step 1.
    if (buttons_.CancelCaption == kExitCaption) {
        host_.Close();
        return;
    }
    step_ = kFirstStep;  // the page showing is not stored
    ShowStep();
}

void TWizardFlow::SizePageChanged() {
    if (step_ != 2) return;
    host_.SetSizePageEnabling(SizePageEnabling(host_.ReadSizePage()));
}

void TWizardFlow::RenamePageChanged() {
    if (step_ != 3) return;
    ApplyRenameEnabling(host_.ReadRenamePage());
}

void TWizardFlow::TextWatermarkClicked(bool on) {
    if (TImgSettings* current = settings_.Current()) current->UseTextWatermark = on;
}

void TWizardFlow::ImageWatermarkClicked(bool on) {
    if (TImgSettings* current = settings_.Current()) current->UseImageWatermark = on;
}

void TWizardFlow::RunEnded(bool cancelled) {
    // Ignored unless a run is recorded, so a late or repeated report does nothing, and after
    // Closing nothing is touched.
    if (!running_ || closed_) return;
    running_ = false;
    // Only a run that was not cancelled turns Finish into Start Over.
    if (!cancelled) buttons_.FinishCaption = kStartOverCaption;
    if (step_ == kProcessingStep) {
        buttons_.Finish.Enabled = true;
        buttons_.OpenDestination.Enabled = true;
        buttons_.UploadFiles.Enabled = !cancelled;
    } else if (step_ == kSummaryStep) {
        buttons_.Finish.Enabled = true;  // held back while the run went on
    }
    host_.SetButtons(buttons_);
    if (!cancelled) prompt_.MessageBox(kCompletedCaption, kCompletedText, TMsgIcon::Information, TMsgButtons::OK);
}

void TWizardFlow::RunNotStarted() {
    if (!running_ || closed_) return;
    running_ = false;
    // ShowStep refills step 3 from the current preset before the folder edit takes the focus.
    step_ = 3;
    ShowStep();
    host_.FocusEdit(TWizardEdit::Folder);
}

std::string TWizardFlow::DestinationToOpen() const {
    if (step_ != kProcessingStep || !Usable(buttons_.OpenDestination)) return {};
    const TImgSettings* current = settings_.Current();
    return current != nullptr ? luma::DestinationToOpen(*current, list_) : std::string();
}

void TWizardFlow::Closing() {
    // Guarded so that a second close stores and saves only once.
    if (closed_) return;
    closed_ = true;
    // The page showing is stored first so that its edits reach the settings file written next.
    StoreShowingPage();
    settings_.SaveSettings();
}

}  // namespace luma
