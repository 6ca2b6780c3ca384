/*
 * Maps a wizard step, and whether a run is going, to enabled controls, button states and the next
 * step, with no toolkit involved. Only Finish has an effect beyond its result: through
 * CheckOutputFolder it may show messages and ask the user a question.
 */
#include "thumbpages/thumb_wizard_rules.h"

#include <filesystem>
#include <system_error>

#include "thumbpages/thumb_settings.h"

namespace luma {

TLinkEnabling LinkEnabling(bool linkToFullSize, bool smallerOriginals) {
    // The fields are Target, SmallerCheck and SmallerWidth: the first two follow the link box, the
    // last follows smallerOriginals alone.
    return {linkToFullSize, linkToFullSize, smallerOriginals};
}

TStepButtons StepButtons(TThumbStep step, bool running) {
    switch (step) {
        case TThumbStep::Settings:
            // The order is Back enabled, Next visible, Next enabled, Finish visible, Finish
            // enabled. On Progress, Finish shows but is never enabled.
            return {false, true, true, false, false};
        case TThumbStep::PageLook:
            return {!running, false, false, true, !running};
        case TThumbStep::Progress:
            return {!running, false, false, true, false};
    }
    // This is reached only by a value outside the three enumerators.
    return {};
}

TThumbStep NextStep(TThumbStep step) { return step == TThumbStep::Settings ? TThumbStep::PageLook : step; }

TThumbStep PreviousStep(TThumbStep step, bool running) {
    if (running) return step;
    switch (step) {
        case TThumbStep::Settings:
            return TThumbStep::Settings;
        case TThumbStep::PageLook:
            return TThumbStep::Settings;
        case TThumbStep::Progress:
            return TThumbStep::PageLook;
    }
    return step;
}

TFinishOutcome Finish(TThumbStep step, bool running, const std::string& outputFolder, TUserPrompt& prompt) {
    // The step comes back unchanged, with no run and no focus.
    if (step != TThumbStep::PageLook || running) return {step, false, false};
    switch (CheckOutputFolder(outputFolder, prompt)) {
        case TOutputFolderCheck::Ready:
            return {TThumbStep::Progress, true, false};
        case TOutputFolderCheck::Empty:
            // Nothing was entered, so the user stays on step 2 and the folder field takes the
            // focus.
            return {TThumbStep::PageLook, false, true};
        case TOutputFolderCheck::Declined:
        case TOutputFolderCheck::Failed:
            break;
    }
    // After Declined or Failed the user stays on step 2 without the focus change.
    return {TThumbStep::PageLook, false, false};
}

std::string BrowseStartFolder(const std::string& fieldText, const std::string& fallback) {
    std::error_code ec;
    // Empty text is never probed, and filesystem errors count as "no folder".
    if (!fieldText.empty() && std::filesystem::is_directory(fieldText, ec)) return fieldText;
    return fallback;
}

}  // namespace luma
