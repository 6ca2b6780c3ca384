#pragma once
// Step 3 of the wizard (renaming, destination, existing files, watermark switches) as plain values:
// what each control shows, how the controls are stored back into a preset, which controls are
// enabled, and the destination folder check made before the step is left by Next.

#include <cstdint>
#include <string>

#include "batch/img_settings.h"

namespace luma {

class TUserPrompt;

// One value per step-3 control.
struct TRenamePageValues {
    bool Rename = true;            // "Rename file(s) as follows:" (else "Do Not Rename file(s)")
    std::string Template;          // the name stem edit
    int32_t Suffix = 1;            // suffix list index (0..7)
    int32_t Case = 0;              // "File Name Case:" list index (0..2)
    bool SameFolder = false;       // "Same Folder" (else "Specified Folder:")
    std::string Folder;            // the folder edit
    int32_t Overwrite = owSkip;    // "Skip" / "Overwrite" / "Overwrite unless original"
    int32_t Metadata = 0;          // "Photo Metadata:" list index (0..2)
    bool UseTextWatermark = false;   // shown only: a click is written into the preset at once
    bool UseImageWatermark = false;  // shown only: a click is written into the preset at once
    bool operator==(const TRenamePageValues&) const = default;
};

TRenamePageValues ShowRenamePage(const TImgSettings& s);

// Stores the controls into `s`; the watermark switches are not stored here (they are written on
// every click). A list or button index outside its choices keeps the record's value.
void StoreRenamePage(const TRenamePageValues& v, TImgSettings& s);

// Which step-3 controls are enabled, and the text of the extension label.
struct TRenamePageEnabling {
    bool Template = false;  // the stem edit, the "+" label, the suffix list and the extension label
    bool Folder = false;    // the folder edit and its browse button
    bool Next = false;      // the wizard's Next button
    std::string Extension;  // the extension label after the suffix list
    bool operator==(const TRenamePageEnabling&) const = default;
};

// `format` is the output format of the preset (`ImgFormat`).
TRenamePageEnabling RenamePageEnabling(const TRenamePageValues& v, int32_t format);

// The extension label: the format's extension (".*" for "Same as Original") in the letter case of
// the case choice.
std::string ExtensionLabel(int32_t format, int32_t caseChoice);

// The check made when step 3 is left by Next: with "Specified Folder:" the folder must exist or be
// created; when it cannot be, the message has been shown and the wizard stays on step 3.
bool CheckDestinationFolder(const TRenamePageValues& v, TUserPrompt& prompt);

}  // namespace luma
