#pragma once
// The rules of the thumbnail wizard's three steps, free of any toolkit: which controls are enabled,
// which buttons show on each step, where "Next", "Back" and "Finish" lead, and the output-folder
// check that "Finish" makes before a run starts.

#include <string>

namespace luma {

class TUserPrompt;

enum class TThumbStep : int { Settings = 1, PageLook = 2, Progress = 3 };

// The enabled state of the link-dependent controls of step 1.
struct TLinkEnabling {
    bool Target = false;        // "Target" label and field
    bool SmallerCheck = false;  // "Create Smaller versions of originals"
    bool SmallerWidth = false;  // the smaller-version width label, field and "pixels" label
    bool operator==(const TLinkEnabling&) const = default;
};

// From "Link to Full Size Images" and "Create Smaller versions of originals". The smaller-version
// width follows its own check box only: smaller versions are made whether or not links are on.
TLinkEnabling LinkEnabling(bool linkToFullSize, bool smallerOriginals);

// The button row on a step.
struct TStepButtons {
    bool BackEnabled = false;
    bool NextVisible = false;
    bool NextEnabled = false;
    bool FinishVisible = false;
    bool FinishEnabled = false;
    bool operator==(const TStepButtons&) const = default;
};

// While a run is going "Back" is disabled as well, so that no second run can be started beside it.
TStepButtons StepButtons(TThumbStep step, bool running);

// "Next ->": step 1 leads to step 2; elsewhere nothing moves.
TThumbStep NextStep(TThumbStep step);
// "<- Back": one step back (also from the progress step); step 1 and a running run stay put.
TThumbStep PreviousStep(TThumbStep step, bool running);

// What "Finish" on step 2 leads to.
struct TFinishOutcome {
    TThumbStep Step = TThumbStep::PageLook;
    bool StartRun = false;     // enter the progress step and run the generator at once
    bool FocusFolder = false;  // the folder field gets the focus (nothing was entered)
    bool operator==(const TFinishOutcome&) const = default;
};

// Checks the output folder (empty, existing, or offered for creation through the prompt, with the
// messages of CheckOutputFolder). Anywhere but on step 2, or while a run is going, nothing happens.
TFinishOutcome Finish(TThumbStep step, bool running, const std::string& outputFolder, TUserPrompt& prompt);

// The folder the "Select Folder" chooser starts in: the field's folder when it exists, else fallback.
std::string BrowseStartFolder(const std::string& fieldText, const std::string& fallback);

}  // namespace luma
