/*
 * Keeps the watermark dialog's rules apart from any toolkit. Fields are copied out of a preset for
 * editing and back into it on OK. The OK check refuses a ticked image mark whose file is absent.
 * The preview draws onto a copy of a base surface through the same drawing functions a run uses,
 * with a scratch TImgSettings that carries only the twelve edited fields.
 */
#include "batch/watermark_dialog.h"

#include <filesystem>
#include <system_error>

#include "batch/watermark.h"
#include "formats/image_component.h"
#include "imaging/surface.h"
#include "util/user_prompt.h"

namespace luma {

// Paired with StoreWatermarkFields: storing what this returns back into the same preset changes
// nothing, since both copy the same twelve fields.
TWatermarkFields WatermarkFieldsOf(const TImgSettings& s) {
    TWatermarkFields f;
    f.UseTextWatermark = s.UseTextWatermark;
    f.UseImageWatermark = s.UseImageWatermark;
    f.WatermarkText = s.WatermarkText;
    f.WatermarkImage = s.WatermarkImage;
    f.TextPosition = s.TextPosition;
    f.ImagePosition = s.ImagePosition;
    f.TextFontName = s.TextFontName;
    f.TextFontSize = s.TextFontSize;
    f.TextFontBold = s.TextFontBold;
    f.TextFontItalics = s.TextFontItalics;
    f.TextFontUnderline = s.TextFontUnderline;
    f.TextFontColor = s.TextFontColor;
    return f;
}

void StoreWatermarkFields(const TWatermarkFields& f, TImgSettings& s) {
    s.UseTextWatermark = f.UseTextWatermark;
    s.UseImageWatermark = f.UseImageWatermark;
    s.WatermarkText = f.WatermarkText;
    s.WatermarkImage = f.WatermarkImage;
    s.TextPosition = f.TextPosition;
    s.ImagePosition = f.ImagePosition;
    s.TextFontName = f.TextFontName;
    s.TextFontSize = f.TextFontSize;
    s.TextFontBold = f.TextFontBold;
    s.TextFontItalics = f.TextFontItalics;
    s.TextFontUnderline = f.TextFontUnderline;
    s.TextFontColor = f.TextFontColor;
}

TWatermarkEnabling WatermarkEnabling(bool useText, bool useImage) { return {useText, useImage}; }

namespace {

bool FileExists(const std::string& path) {
    // An empty path counts as missing. The error_code overload turns a filesystem error into false
    // instead of an exception, and a directory is not a regular file.
    if (path.empty()) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

bool ConfirmWatermarkFields(const TWatermarkFields& fields, TUserPrompt& prompt) {
    if (fields.UseImageWatermark && !FileExists(fields.WatermarkImage)) {
        prompt.MessageBox(kWatermarkNotFoundCaption, kWatermarkNotFoundText, TMsgIcon::Warning, TMsgButtons::OK);
        return false;
    }
    return true;
}

void RenderWatermarkPreview(const TSurface& base, const TWatermarkFields& fields, TSurface& preview,
                            TImageComponent& watermark) {
    preview.Assign(base);
    // Default-constructed, so every setting outside the twelve fields keeps its default value
    // here, not the preset's.
    TImgSettings s;
    StoreWatermarkFields(fields, s);
    try {
        if (fields.UseTextWatermark) DrawTextWatermark(preview, s);
    } catch (...) {
        // The preview shows what could be drawn; the run reports nothing for the text either.
    }
    // The file is checked again so that a missing file leaves the mark out without calling
    // DrawImageWatermark at all. The empty logger below drops any lines it would write.
    if (!fields.UseImageWatermark || !FileExists(fields.WatermarkImage)) return;
    try {
        DrawImageWatermark(preview, watermark, s, [](const std::string&) {});
    } catch (...) {
        // An unreadable watermark file leaves the preview without the image mark, as in a run.
    }
}

}  // namespace luma
