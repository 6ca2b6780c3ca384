/*
 * Lets window tests script the choosers: each call appends a TRequest with its arguments to
 * requests, then takes the next queued answer of its own kind through TakeFront. An empty queue
 * yields the cancelled result, so a test that queues nothing sees every chooser cancelled.
 */
#include "recording_chooser.h"

namespace luma::test {

namespace {

template <class T>
T TakeFront(std::deque<T>& answers, T none) {
    if (answers.empty()) return none;
    T answer = std::move(answers.front());
    answers.pop_front();
    return answer;
}

}  // namespace

std::vector<std::string> TRecordingChooser::OpenImages(const std::string& title, const std::vector<TFileFilter>& filters,
                                                       const std::string& startFolder) {
    requests.push_back(TRequest{"OpenImages", title, startFolder, filters, false, false, {}, {}});
    return TakeFront(imageAnswers, std::vector<std::string>{});
}

std::optional<std::string> TRecordingChooser::ChooseFolder(const std::string& title, const std::string& startFolder,
                                                           bool& recurse, bool showRecurseCheckBox) {
    requests.push_back(TRequest{"ChooseFolder", title, startFolder, {}, recurse, showRecurseCheckBox, {}, {}});
    const TFolderAnswer answer = TakeFront(folderAnswers, TFolderAnswer{});
    // recurse changes only when a folder was chosen and the check box was shown, so a cancel or a
    // call without the box leaves the caller's value, as the Qt chooser does.
    if (answer.folder && showRecurseCheckBox) recurse = answer.recurse;
    return answer.folder;
}

std::optional<TFontChoice> TRecordingChooser::ChooseFont(const TFontChoice& current) {
    requests.push_back(TRequest{"ChooseFont", "", "", {}, false, false, current, {}});
    return TakeFront(fontAnswers, std::optional<TFontChoice>{});
}

std::optional<TColor> TRecordingChooser::ChooseColor(TColor current) {
    requests.push_back(TRequest{"ChooseColor", "", "", {}, false, false, {}, current});
    return TakeFront(colorAnswers, std::optional<TColor>{});
}

}  // namespace luma::test
