#pragma once
// The conversion settings record of one preset, the five presets and the captions of the choices.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace luma {

// One preset's settings. Field names double as the INI key names of the settings file; the keys,
// stored forms and defaults of the stored fields are the table in img_settings_table.h.
struct TImgSettings {
    // A new record holds the table's defaults, with the "Custom" preset's size and quality, no
    // picture folder and no section name. (The zeros below only cover a field missing from the table.)
    TImgSettings();

    std::string SectionName;
    int32_t ImgFormat{};
    int32_t ImgResize{};
    int32_t ImgWidth{};
    int32_t ImgHeight{};
    int32_t ImgColors{};
    int32_t ImgCustomColors{};
    int32_t ImgQuality{};
    bool ImgOnlySmaller{};
    bool ImgAspect{};
    std::string OutFileName;
    int32_t OutSuffix{};
    int32_t OutCase{};
    bool OutRename{};
    bool OutFolderSame{};
    std::string OutFolderName;
    int32_t OutOverwrite{};
    bool UseTextWatermark{};
    bool UseImageWatermark{};
    std::string WatermarkText;
    std::string WatermarkImage;
    int32_t TextPosition{};
    int32_t ImagePosition{};
    std::string TextFontName;
    int32_t TextFontSize{};
    bool TextFontBold{};
    bool TextFontItalics{};
    bool TextFontUnderline{};
    int32_t TextFontColor{};
    // "Turn photos upright": pictures whose file records an EXIF orientation are turned upright
    // when loaded.
    bool AutoOrient{};
    // What the output keeps of the source's metadata: TMetadataPolicy (formats/metadata_policy.h).
    int32_t Metadata{};
    // Size budget of JPEG outputs in KiB (1024 bytes): the highest quality up to ImgQuality whose
    // file fits is used. 0: no budget.
    int32_t ImgMaxKB{};

    // Read limits of every source: the largest picture a file may claim, in megapixels, and the
    // most memory a load may commit (picture, alpha plane and the reader's own arrays), in MiB.
    // Not part of a preset: the keys of the same names in the settings file's [General] section
    // give them for every preset when present, and the command line can set them for one run.
    int32_t ReadMaxMegapixels = 1000;
    int32_t ReadMaxMemoryMiB = 3072;
};

// Output format choices (`ImgFormat`). The formats added later come after "Same as Original", so
// the numbers stored in settings files keep their meaning.
enum TOutputFormat : int32_t { ofBMP, ofJPEG, ofGIF, ofPCX, ofPNG, ofTIFF, ofSameAsOriginal, ofWEBP, ofAVIF, ofJXL };
inline constexpr int32_t kOutputFormatCount = ofJXL + 1;
// Whether a format is a valid `ImgFormat` value.
constexpr bool IsOutputFormat(int32_t format) { return format >= ofBMP && format < kOutputFormatCount; }
// Whether the format's writer takes the preset's quality.
constexpr bool FormatUsesQuality(int32_t format) {
    return format == ofJPEG || format == ofWEBP || format == ofAVIF || format == ofJXL;
}
// Colour-depth choices (`ImgColors`).
enum TColorChoice : int32_t { ccNoChange, cc24Bit, cc256, cc16, ccBWOrdered, ccBWThreshold, ccCustom };
// Size choices (`ImgResize`).
enum TSizeChoice : int32_t { scSmall, scMedium, scLarge, scHandheld, scCustom, scNoResize };
// Existing-file policies (`OutOverwrite`).
enum TOverwritePolicy : int32_t { owSkip, owOverwrite, owOverwriteUnlessOriginal };

// The built-in defaults of one preset.
struct TPresetDefaults {
    std::string_view SectionName;
    std::string_view ButtonCaption;
    std::string_view DisplayName;
    int32_t Width;
    int32_t Height;
    int32_t Quality;
    // What the output keeps of the camera data (TMetadataPolicy): the presets that put photos on
    // the web or in mail leave the location out; the others keep everything.
    int32_t Metadata;
};

inline constexpr int kPresetCount = 5;
// Presets in button order; preset index i (1..5) is entry i - 1.
extern const std::array<TPresetDefaults, kPresetCount> kPresets;

extern const std::array<std::string_view, kOutputFormatCount> kFormatCaptions;
extern const std::array<std::string_view, kOutputFormatCount> kFormatExtensions;  // ".*" for "Same as Original"
extern const std::array<std::string_view, 6> kSizeCaptions;
extern const std::array<std::string_view, 7> kColorCaptions;  // entry 0 is the unticked box
extern const std::array<std::string_view, 8> kSuffixCaptions;
extern const std::array<std::string_view, 3> kCaseCaptions;
extern const std::array<std::string_view, 3> kOverwriteCaptions;
extern const std::array<std::string_view, 7> kPositionCaptions;
extern const std::array<std::string_view, 3> kMetadataCaptions;  // by TMetadataPolicy

// The record a preset holds when the settings file has nothing for it. `OutFolderName` is the
// picture folder passed in (looked up afresh by the caller).
TImgSettings DefaultSettings(const TPresetDefaults& preset, const std::string& pictureFolder);

struct TDimensions {
    int32_t Width = 0;
    int32_t Height = 0;
};

// The size box of the record's size choice; false for "Do Not Resize".
bool SizeBox(const TImgSettings& s, TDimensions& box);

// "Colors: ..." line of the summaries.
std::string ColorSummaryLine(const TImgSettings& s);

// Hover text of a preset's convert button.
std::string BuildPresetHint(const TImgSettings& s);

// Fixed tooltip of a preset's edit button (preset index 1..5).
std::string PresetEditHint(int presetIndex);

// Text of the confirmation step for `fileCount` files. `today` gives the date used by date suffixes.
struct TDate {
    int Year = 2000;
    int Month = 1;
    int Day = 1;
};
TDate Today();
std::string BuildConfirmationSummary(const TImgSettings& s, int fileCount, const TDate& today);

}  // namespace luma
