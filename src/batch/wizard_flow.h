#pragma once
// The main window's wizard as a step machine: which page shows, the step titles, the state of the
// wizard's buttons and what each user action does. The window implements TWizardHost and only moves
// values between its controls and the plain records of the pages; every decision is made here.
//
// Steps: 1 files and presets, 2 size and format, 3 renaming and destination, 4 confirmation
// summary, 5 processing. All calls are made on the user-interface thread.
//
// The run. Entering step 5 checks the destination folder and then asks the host to start the batch
// (TWizardHost::StartRun) with a copy of the preset and of the source paths, so that nothing the
// user does meanwhile reaches the run. The host runs it on its worker and calls RunEnded (or
// RunNotStarted) on this thread when it is over. While a run is going on:
// - Exit (step 5), Back and Change Settings stay live: the user may leave the processing page and
//   even edit presets; the run keeps its copy;
// - no second run can start: Finish is disabled wherever it shows and does nothing;
// - "Open Destination Folder" and "Upload Files..." are disabled until the run has ended;
// - closing the window is allowed: the host stops the run through its stop token after Closing().
// A run that ends after the user has left step 5 still sets the Finish caption, but the buttons of
// the step showing keep the states of that step.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "batch/img_settings.h"
#include "batch/rename_page.h"
#include "batch/size_page.h"

namespace luma {

class TBatchSettings;
class TSourceList;
class TUserPrompt;

inline constexpr int kFirstStep = 1;
inline constexpr int kSummaryStep = 4;
inline constexpr int kProcessingStep = 5;

inline constexpr const char* kConvertNowCaption = "Convert Now";
inline constexpr const char* kStartOverCaption = "Start Over";
inline constexpr const char* kCancelCaption = "Cancel";
inline constexpr const char* kExitCaption = "Exit";

// The title of a step (1..5); empty for any other number.
std::string_view StepTitle(int step);

struct TButtonState {
    bool Visible = false;
    bool Enabled = false;
    bool operator==(const TButtonState&) const = default;
};

// Every button whose state the wizard decides. Page buttons (Presets, UploadFiles,
// OpenDestination) are visible whenever their page is; their Visible is always true.
struct TWizardButtons {
    TButtonState Back;
    TButtonState Next;
    TButtonState Finish;          // btnFinish, captioned FinishCaption
    TButtonState ChangeSettings;  // sits where Back is and covers it while visible
    TButtonState RestoreDefaults;
    TButtonState UploadFiles;      // "Upload Files..." on the processing page
    TButtonState OpenDestination;  // "Open Destination Folder" on the processing page
    // The five convert buttons, their five edit buttons and "Make Thumbnail HTML Page..." on step 1.
    TButtonState Presets;
    std::string FinishCaption = kConvertNowCaption;  // "Convert Now" / "Start Over"
    std::string CancelCaption = kExitCaption;        // btnCancel: "Cancel" / "Exit"
    bool operator==(const TWizardButtons&) const = default;
};

// Edits the wizard may focus; the whole text is selected with the focus.
enum class TWizardEdit { Template, Folder };

// What the wizard needs from the window.
class TWizardHost {
public:
    virtual ~TWizardHost() = default;

    // Shows the page of `step` and hides the others.
    virtual void ShowPage(int step) = 0;
    virtual void SetStepTitle(const std::string& title) = 0;  // lblStepName
    virtual void SetButtons(const TWizardButtons& buttons) = 0;
    // Hover texts of the five convert buttons, preset 1 first.
    virtual void SetPresetHints(const std::array<std::string, kPresetCount>& hints) = 0;
    virtual void SetSummary(const std::string& text) = 0;  // the step-4 memo

    virtual TSizePageValues ReadSizePage() const = 0;
    virtual void WriteSizePage(const TSizePageValues& values) = 0;
    virtual void SetSizePageEnabling(const TSizePageEnabling& enabling) = 0;

    virtual TRenamePageValues ReadRenamePage() const = 0;
    virtual void WriteRenamePage(const TRenamePageValues& values) = 0;
    // Next is applied through SetButtons; the host sets the other controls.
    virtual void SetRenamePageEnabling(const TRenamePageEnabling& enabling) = 0;

    virtual void FocusEdit(TWizardEdit edit) = 0;

    // Starts the batch on the host's worker with these copies; the host later calls
    // TWizardFlow::RunEnded, or RunNotStarted when the destination folder could not be made.
    virtual void StartRun(TImgSettings settings, std::vector<std::string> sources) = 0;

    // Closes the window; its close handling calls TWizardFlow::Closing.
    virtual void Close() = 0;
};

// The folder "Open Destination Folder" opens: the folder of the first source entry when the preset
// writes into the source folders, else the preset's folder. Empty when there is nothing to open.
std::string DestinationToOpen(const TImgSettings& s, const TSourceList& list);

class TWizardFlow {
public:
    // `settings` holds the presets and CurrentPreset; `list` is the source list the window shows;
    // `prompt` asks for the batch name, shows the destination folder message, the Restore Defaults
    // question and the completion message.
    TWizardFlow(TWizardHost& host, TBatchSettings& settings, const TSourceList& list, TUserPrompt& prompt);

    // Shows step 1 (after the settings were loaded).
    void Start();

    int Step() const { return step_; }
    bool Running() const { return running_; }
    const TWizardButtons& Buttons() const { return buttons_; }

    // Step 1. `preset` is 1..5.
    void PresetConvert(int preset);  // the preset's convert button: batch name, then the summary
    void PresetEdit(int preset);     // the preset's edit button: step 2
    void RestoreDefaults();
    // The source list gained or lost entries (any step).
    void ListChanged();

    // The wizard buttons. An action whose button is hidden or disabled does nothing.
    void Next();
    void Back();
    void Finish();  // "Convert Now" / "Start Over"
    void ChangeSettings();
    void CancelOrExit();

    // Page events: a step-2 control changed (format, slider, size, colour choices), a step-3
    // renaming or folder choice, the stem or the folder text, or the case list changed.
    void SizePageChanged();
    void RenamePageChanged();
    // The watermark switches of step 3 go into the preset at once.
    void TextWatermarkClicked(bool on);
    void ImageWatermarkClicked(bool on);

    // The run started by StartRun has ended (cancelled: by "Cancel Processing" or a stop).
    void RunEnded(bool cancelled);
    // The run could not make its destination folder and did not start: back to step 3.
    void RunNotStarted();

    // "Open Destination Folder": the folder to open, empty while the button is not usable.
    std::string DestinationToOpen() const;

    // The window is closing: stores the page showing and writes the settings file. Later calls
    // (a run ending while the window goes away) are ignored.
    void Closing();

private:
    void ShowStep();
    void ShowStepButtons();
    void StoreShowingPage();
    void RebuildHints();
    void StartRun();
    void ApplyRenameEnabling(const TRenamePageValues& values);
    static bool Usable(const TButtonState& b) { return b.Visible && b.Enabled; }

    TWizardHost& host_;
    TBatchSettings& settings_;
    const TSourceList& list_;
    TUserPrompt& prompt_;
    int step_ = kFirstStep;
    bool running_ = false;
    bool closed_ = false;
    TWizardButtons buttons_;
};

}  // namespace luma
