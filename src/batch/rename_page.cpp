/*
 * Maps step 3 of the wizard between a preset and plain control values, and derives which controls
 * are enabled. ShowRenamePage copies the record into the values. StoreRenamePage copies them back,
 * with range checks on the list and button indices. RenamePageEnabling decides whether Next may be
 * used, and CheckDestinationFolder decides whether leaving the step by Next succeeds.
 */
#include "batch/rename_page.h"

#include "batch/output_naming.h"
#include "util/paths.h"

namespace luma {

namespace {

bool InRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

// Blanks and control characters, as trimming removes them.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Empty text counts as blank, so an empty folder edit disables Next.
bool BlankText(const std::string& text) {
    for (char c : text) {
        if (!IsBlank(c)) return false;
    }
    return true;
}

}  // namespace

TRenamePageValues ShowRenamePage(const TImgSettings& s) {
    TRenamePageValues v;
    v.Rename = s.OutRename;
    v.Template = s.OutFileName;
    v.Suffix = s.OutSuffix;
    v.Case = s.OutCase;
    v.SameFolder = s.OutFolderSame;
    v.Folder = s.OutFolderName;
    v.Overwrite = s.OutOverwrite;
    v.Metadata = s.Metadata;
    v.UseTextWatermark = s.UseTextWatermark;
    v.UseImageWatermark = s.UseImageWatermark;
    return v;
}

void StoreRenamePage(const TRenamePageValues& v, TImgSettings& s) {
    s.OutRename = v.Rename;
    s.OutFileName = v.Template;
    // The bounds come from the caption tables, so the accepted range follows the number of
    // captions.
    if (InRange(v.Suffix, 0, static_cast<int32_t>(kSuffixCaptions.size()) - 1)) s.OutSuffix = v.Suffix;
    if (InRange(v.Case, 0, static_cast<int32_t>(kCaseCaptions.size()) - 1)) s.OutCase = v.Case;
    s.OutFolderSame = v.SameFolder;
    s.OutFolderName = v.Folder;
    if (InRange(v.Overwrite, owSkip, owOverwriteUnlessOriginal)) s.OutOverwrite = v.Overwrite;
    if (InRange(v.Metadata, 0, static_cast<int32_t>(kMetadataCaptions.size()) - 1)) s.Metadata = v.Metadata;
}

std::string ExtensionLabel(int32_t format, int32_t caseChoice) {
    if (!IsOutputFormat(format)) return {};
    return ApplyNameCase(std::string(kFormatExtensions[static_cast<size_t>(format)]), caseChoice);
}

TRenamePageEnabling RenamePageEnabling(const TRenamePageValues& v, int32_t format) {
    TRenamePageEnabling e;
    e.Template = v.Rename;
    e.Folder = !v.SameFolder;
    // A non-blank folder is required only while "Specified Folder:" is chosen.
    e.Next = v.SameFolder || !BlankText(v.Folder);
    e.Extension = ExtensionLabel(format, v.Case);
    return e;
}

bool CheckDestinationFolder(const TRenamePageValues& v, TUserPrompt& prompt) {
    // With "Same Folder" the check passes without touching the disk; otherwise EnsureFolder must
    // find or create the folder.
    return v.SameFolder || EnsureFolder(v.Folder, prompt);
}

}  // namespace luma
