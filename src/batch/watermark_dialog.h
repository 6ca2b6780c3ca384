#pragma once
// The rules of the "Watermark Properties" dialog, free of any toolkit: the twelve fields it edits,
// which controls are enabled, the check made on OK and the live preview.

#include <cstdint>
#include <string>

#include "batch/img_settings.h"

namespace luma {

class TImageComponent;
class TSurface;
class TUserPrompt;

// The watermark part of a preset, as the dialog edits it.
struct TWatermarkFields {
    bool UseTextWatermark = false;
    bool UseImageWatermark = false;
    std::string WatermarkText;
    std::string WatermarkImage;
    int32_t TextPosition = 0;
    int32_t ImagePosition = 0;
    std::string TextFontName;
    int32_t TextFontSize = 0;
    bool TextFontBold = false;
    bool TextFontItalics = false;
    bool TextFontUnderline = false;
    int32_t TextFontColor = 0;  // 0x00BBGGRR
    bool operator==(const TWatermarkFields&) const = default;
};

TWatermarkFields WatermarkFieldsOf(const TImgSettings& s);
// Copies the twelve fields into `s`, leaving every other field alone.
void StoreWatermarkFields(const TWatermarkFields& fields, TImgSettings& s);

// The captions of the position lists, in the order of their values.
inline constexpr const char* kWatermarkPositionNames[] = {"Top Left",    "Top Center",    "Top Right",   "Center",
                                                          "Bottom Left", "Bottom Center", "Bottom Right"};

struct TWatermarkEnabling {
    bool TextControls = false;
    bool ImageControls = false;
    bool operator==(const TWatermarkEnabling&) const = default;
};
TWatermarkEnabling WatermarkEnabling(bool useText, bool useImage);

inline constexpr const char* kWatermarkNotFoundCaption = "File Not Found";
inline constexpr const char* kWatermarkNotFoundText =
    "The image file specified for the watermark could not be found.\r\n\r\nPlease check the image path.";

// The check made on OK: false, after a warning, when the image watermark is ticked and its path
// names no existing file; true when the dialog may close and store.
bool ConfirmWatermarkFields(const TWatermarkFields& fields, TUserPrompt& prompt);

// The dialog's preview: `preview` becomes a copy of `base` with the text mark drawn when it is
// ticked, then the image mark when it is ticked and its file exists, exactly as a run draws them.
// Nothing is logged; a missing, unreadable or undrawable watermark file leaves the image mark out.
void RenderWatermarkPreview(const TSurface& base, const TWatermarkFields& fields, TSurface& preview,
                            TImageComponent& watermark);

}  // namespace luma
