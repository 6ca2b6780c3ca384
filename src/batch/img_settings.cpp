/*
 * Holds the preset table and the caption tables indexed by stored choice numbers, builds default
 * records and turns a record into the preset hover text and the confirmation text. SizeBox maps
 * the size choice to pixel dimensions and is shared with the image pipeline. The texts pick
 * captions through Entry, which gives an empty caption for an out-of-range stored number, and join
 * lines with CRLF, using two in a row to leave a blank line between items.
 */
#include "batch/img_settings.h"

#include <ctime>

#include "batch/img_settings_table.h"
#include "batch/output_naming.h"

namespace luma {

namespace {
// All built texts use Windows line breaks; two in a row leave a blank line.
constexpr std::string_view CRLF = "\r\n";
}

// Columns: section name, button caption, display name, width, height, quality, metadata policy.
// Custom must stay last: the TImgSettings constructor takes the last entry.
const std::array<TPresetDefaults, kPresetCount> kPresets = {{
    {"Website", "Convert for use on My Website", "My Website", 450, 338, 80, 1},
    {"Auction", "Convert for an Auction Site", "Auction Site", 400, 300, 80, 1},
    {"Email", "Convert for Sending in Email", "Sending In Email", 350, 263, 80, 1},
    {"CD", "Convert for Sending on CD", "Sending on CD", 640, 480, 100, 0},
    {"Custom", "Convert using Custom Settings", "Custom Settings", 450, 338, 80, 0},
}};

// Indexed by TOutputFormat, so the order must match the enum, with "Same as Original" at 6.
const std::array<std::string_view, kOutputFormatCount> kFormatCaptions = {
    "*.bmp - Windows Bitmap",
    "*.jpg - JPEG Bitmap",
    "*.gif - Graphics Interchange Format",
    "*.pcx - PaintBrush",
    "*.png - Portable Network Graphics",
    "*.tif - Tagged Image File Format",
    "*.* - Same as Original",
    "*.webp - WebP Image",
    "*.avif - AV1 Image File",
    "*.jxl - JPEG XL Image",
};

// ".*" is what the example rename shows for "Same as Original".
const std::array<std::string_view, kOutputFormatCount> kFormatExtensions = {
    ".bmp", ".jpg", ".gif", ".pcx", ".png", ".tif", ".*", ".webp", ".avif", ".jxl"};

// Indexed by TSizeChoice; the sizes in the captions must agree with the boxes in SizeBox.
const std::array<std::string_view, 6> kSizeCaptions = {
    "Small - Fits a 640 x 480 screen",   "Medium - Fits a 800 x 600 screen",
    "Large - Fits a 1024 x 768 screen",  "Handheld - Fits a 240 x 320 screen",
    "Custom Size",                       "Do Not Resize",
};

// Indexed by TColorChoice; entry 0 is the caption of the unticked box.
const std::array<std::string_view, 7> kColorCaptions = {
    "Change Color Depth",
    "16.7 million colors (24 bit)",
    "256 colors (8 bit)",
    "16 colors (4 bit)",
    "2 colors (1 bit - Ordered)",
    "2 colors (1 bit - Threshold)",
    "Custom:",
};

// Indexed by OutSuffix; index 1 is the table default and index 3 ends the example rename with ",
// etc.".
const std::array<std::string_view, 8> kSuffixCaptions = {
    "1-Digit Numbers - (1,2,3,...)",
    "2-Digit Numbers - (01,02,03,...) - Default",
    "3-Digit Numbers - (001,002,003,...)",
    "Letter Sequence - (a,b,c,...)",
    "Date - (DDMMYY)",
    "Date - (MMDDYY)",
    "Date - (DDMM)",
    "Date - (MMDD)",
};

const std::array<std::string_view, 3> kCaseCaptions = {"No Change", "Change to lowercase",
                                                       "Change to UPPERCASE"};

const std::array<std::string_view, 3> kOverwriteCaptions = {"Skip", "Overwrite",
                                                            "Overwrite unless original"};
const std::array<std::string_view, 3> kMetadataCaptions = {"Keep all", "Remove the location",
                                                          "Remove all"};

// Indexed by TextPosition and ImagePosition; the table defaults 4 and 6 are Bottom Left and Bottom
// Right.
const std::array<std::string_view, 7> kPositionCaptions = {
    "Top Left", "Top Center", "Top Right", "Center", "Bottom Left", "Bottom Center", "Bottom Right"};

// SectionName stays empty here because it is not a table field.
TImgSettings::TImgSettings() { ApplyDefaults(*this, kPresets[kPresetCount - 1], std::string()); }

TImgSettings DefaultSettings(const TPresetDefaults& preset, const std::string& pictureFolder) {
    TImgSettings s;
    // Set before the defaults are applied; ApplyDefaults never touches SectionName, so the order
    // does not matter.
    s.SectionName = std::string(preset.SectionName);
    ApplyDefaults(s, preset, pictureFolder);
    return s;
}

// Handheld is portrait (240 wide, 320 high). Custom passes the stored width and height unchecked,
// so callers test for sides of zero or less; scNoResize and any unknown value give false with the
// box untouched.
bool SizeBox(const TImgSettings& s, TDimensions& box) {
    switch (s.ImgResize) {
        case scSmall: box = {640, 480}; return true;
        case scMedium: box = {800, 600}; return true;
        case scLarge: box = {1024, 768}; return true;
        case scHandheld: box = {240, 320}; return true;
        case scCustom: box = {s.ImgWidth, s.ImgHeight}; return true;
        default: return false;
    }
}

namespace {

// A stored number outside the table yields an empty caption instead of reading past the array; for
// example ImgFormat 12 prints "Format: " with nothing after it.
template <typename Table>
std::string_view Entry(const Table& table, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= table.size()) return {};
    return table[static_cast<size_t>(index)];
}

std::string SizeLine(const TImgSettings& s) {
    TDimensions box;
    if (!SizeBox(s, box)) return "Size: NO CHANGE";
    return "Size: " + std::to_string(box.Width) + "x" + std::to_string(box.Height);
}

std::string FolderLine(const TImgSettings& s) {
    if (s.OutFolderSame) return "Output Folder: Same as Original Folder";
    return "Output Folder: " + s.OutFolderName;
}

std::string QualityLine(const TImgSettings& s) {
    return "Quality: " + std::to_string(s.ImgQuality) + "%";
}

}  // namespace

std::string ColorSummaryLine(const TImgSettings& s) {
    if (s.ImgColors == ccNoChange) return "Colors: NO CHANGE";
    // Custom shows the stored count, for example "Colors: 16000" with the table default.
    if (s.ImgColors == ccCustom) return "Colors: " + std::to_string(s.ImgCustomColors);
    return "Colors: " + std::string(Entry(kColorCaptions, s.ImgColors));
}

std::string BuildPresetHint(const TImgSettings& s) {
    std::string text = "Convert Using the following settings:";
    text.append(CRLF).append(CRLF);
    text.append(SizeLine(s)).append(CRLF).append(CRLF);
    text.append("Format: ").append(Entry(kFormatCaptions, s.ImgFormat)).append(CRLF).append(CRLF);
    text.append(ColorSummaryLine(s)).append(CRLF).append(CRLF);
    // The quality line appears only for formats whose writer takes a quality; the folder line
    // closes the text with no trailing break.
    if (FormatUsesQuality(s.ImgFormat)) text.append(QualityLine(s)).append(CRLF).append(CRLF);
    text.append(FolderLine(s));
    return text;
}

std::string PresetEditHint(int presetIndex) {
    // Preset indices are 1-based; 0 or 6 give an empty tooltip.
    if (presetIndex < 1 || presetIndex > kPresetCount) return {};
    std::string text = "Edit Settings for \"";
    text.append(kPresets[static_cast<size_t>(presetIndex - 1)].DisplayName).append("\".");
    // Only the last preset (Custom) lacks the second paragraph about becoming the next defaults.
    if (presetIndex < kPresetCount) {
        text.append(CRLF).append(CRLF).append(
            "The settings you choose during this will be the defaults for the next time you use the "
            "regular button.");
    }
    return text;
}

TDate Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // tm_year counts from 1900 and tm_mon from 0, hence the corrections below.
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

std::string BuildConfirmationSummary(const TImgSettings& s, int fileCount, const TDate& today) {
    std::string text;
    // Exactly one file gets the singular wording; any other count, zero included, gets the plural.
    if (fileCount == 1) {
        text = "The 1 image you have selected will be converted using the following settings:";
    } else {
        text = "The " + std::to_string(fileCount) +
               " images you have selected will be converted using the following settings:";
    }
    text.append(CRLF).append(CRLF);
    text.append(SizeLine(s)).append(CRLF).append(CRLF);
    // "Same as Original" ends its line with a blank line, while a named format is followed
    // directly by its quality and colour lines.
    if (s.ImgFormat == ofSameAsOriginal) {
        text.append("Format: Same as Original File").append(CRLF).append(CRLF);
    } else {
        text.append("Format: ").append(Entry(kFormatCaptions, s.ImgFormat)).append(CRLF);
    }
    if (FormatUsesQuality(s.ImgFormat)) text.append(QualityLine(s)).append(CRLF);
    text.append(ColorSummaryLine(s)).append(CRLF).append(CRLF);

    if (s.OutRename) {
        text.append("Renaming: Custom, \"").append(s.OutFileName).append("\" + ");
        text.append(Entry(kSuffixCaptions, s.OutSuffix)).append(CRLF);
        const std::string ext(Entry(kFormatExtensions, s.ImgFormat));
        text.append("Example rename: ");
        // The example uses suffix numbers 1 and 2 with today's date, for example OutSuffix 1 gives
        // "filename01.jpg, filename02.jpg".
        text.append(s.OutFileName).append(BuildSuffix(s.OutSuffix, 1, today)).append(ext).append(", ");
        text.append(s.OutFileName).append(BuildSuffix(s.OutSuffix, 2, today)).append(ext);
        text.append(s.OutSuffix == 3 ? ", etc." : ", ");
        text.append(CRLF);
    } else {
        text.append("Renaming: None").append(CRLF);
    }

    // Any OutCase other than 1 or 2 reads as no change.
    switch (s.OutCase) {
        case 1: text.append("Filename Case: Lowercase"); break;
        case 2: text.append("Filename Case: Uppercase"); break;
        default: text.append("Filename Case: Same (No Change)"); break;
    }
    text.append(CRLF).append(CRLF);
    text.append(FolderLine(s)).append(CRLF).append(CRLF);
    // owSkip and any unknown policy both report Skip.
    switch (s.OutOverwrite) {
        case owOverwrite: text.append("If File Exists: Overwrite"); break;
        case owOverwriteUnlessOriginal: text.append("If File Exists: Overwrite Unless Original"); break;
        default: text.append("If File Exists: Skip, Do not Overwrite"); break;
    }
    text.append(CRLF);
    text.append(CRLF).append("Click Finish to process the file(s).");
    return text;
}

}  // namespace luma
