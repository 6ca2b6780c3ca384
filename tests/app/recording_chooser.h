#pragma once
// A chooser for window tests: records every request and answers from queues filled beforehand,
// so no real dialog ever opens.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/chooser.h"

namespace luma::test {

class TRecordingChooser : public TChooser {
public:
    struct TRequest {
        std::string kind;  // "OpenImages", "ChooseFolder", "ChooseFont", "ChooseColor"
        std::string title;
        std::string startFolder;
        std::vector<TFileFilter> filters;
        bool recurse = false;
        bool showRecurseCheckBox = false;
        std::optional<TFontChoice> font;
        std::optional<TColor> color;
    };

    // What was asked, in order.
    std::vector<TRequest> requests;

    // Answers, taken from the front; with none queued every chooser is cancelled.
    std::deque<std::vector<std::string>> imageAnswers;
    // A folder answer with the check box state it leaves (ignored without a check box).
    struct TFolderAnswer {
        std::optional<std::string> folder;
        bool recurse = false;
    };
    std::deque<TFolderAnswer> folderAnswers;
    std::deque<std::optional<TFontChoice>> fontAnswers;
    std::deque<std::optional<TColor>> colorAnswers;

    std::vector<std::string> OpenImages(const std::string& title, const std::vector<TFileFilter>& filters,
                                        const std::string& startFolder) override;
    std::optional<std::string> ChooseFolder(const std::string& title, const std::string& startFolder, bool& recurse,
                                            bool showRecurseCheckBox) override;
    std::optional<TFontChoice> ChooseFont(const TFontChoice& current) override;
    std::optional<TColor> ChooseColor(TColor current) override;
};

}  // namespace luma::test
