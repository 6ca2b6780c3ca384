#pragma once
// The standard choosers the windows open: image files, a folder (optionally with a "recurse"
// check box), a font and a colour. Windows take a TChooser, so that tests answer in place of
// the real dialogs and never wait on one.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "imaging/pixel_kind.h"

namespace luma {

// One entry of a file-type list: its text and its masks, separated by ";" ("*.jpg;*.jpeg").
struct TFileFilter {
    std::string Name;
    std::string Masks;
    bool operator==(const TFileFilter&) const = default;
};

// A font as the font chooser shows and returns it; Size in points.
struct TFontChoice {
    std::string Name;
    int32_t Size = 10;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool operator==(const TFontChoice&) const = default;
};

// The caption of the folder chooser's check box when it has one.
inline constexpr const char* kRecurseCaption = "Add Images from sub folders also (recurse)";

class TChooser {
public:
    virtual ~TChooser() = default;

    // Existing files chosen in an open dialog that allows several (full paths, in the dialog's
    // order); empty when cancelled. Filters are offered in order, the first one selected.
    virtual std::vector<std::string> OpenImages(const std::string& title, const std::vector<TFileFilter>& filters,
                                                const std::string& startFolder) = 0;

    // An existing folder, or nullopt when cancelled. With showRecurseCheckBox the chooser carries
    // the check box kRecurseCaption, ticked from recurse on entry; recurse takes its state on OK.
    virtual std::optional<std::string> ChooseFolder(const std::string& title, const std::string& startFolder,
                                                    bool& recurse, bool showRecurseCheckBox) = 0;

    // A font, starting from current; nullopt when cancelled.
    virtual std::optional<TFontChoice> ChooseFont(const TFontChoice& current) = 0;

    // A colour (0x00BBGGRR), starting from current; nullopt when cancelled.
    virtual std::optional<TColor> ChooseColor(TColor current) = 0;
};

}  // namespace luma
