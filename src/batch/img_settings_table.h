#pragma once
// The fields of a preset record as one table: INI key, member, stored form and default of each.
// Loading and saving a preset, the built-in defaults and the command line's one-field options all go
// through this table, so that a settings window can bind its controls the same way.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "batch/img_settings.h"

namespace luma {

class TIniFile;

// The member a row stands for. Its type is also its stored form:
// - int32: a decimal integer; missing or malformed reads as the default;
// - bool: the integer 1 or 0; missing reads as the default, 1 as true and any other number as false;
// - string: the text as it is; missing or empty reads as the default.
using TFieldMember = std::variant<int32_t TImgSettings::*, bool TImgSettings::*, std::string TImgSettings::*>;

// Defaults that differ between presets: the preset's size and quality, and the user's picture folder.
enum class TPresetValue { Width, Height, Quality, Metadata, PictureFolder };

// A row's default: a value of the member's type, or one of the preset's own values.
using TFieldDefault = std::variant<int32_t, bool, std::string_view, TPresetValue>;

struct TSettingsField {
    std::string_view Key;  // INI key in the preset's section
    TFieldMember Member;
    TFieldDefault Default;
};

constexpr TSettingsField IntegerField(std::string_view key, int32_t TImgSettings::*member, int32_t value) {
    return {key, member, value};
}
constexpr TSettingsField IntegerField(std::string_view key, int32_t TImgSettings::*member, TPresetValue value) {
    return {key, member, value};
}
constexpr TSettingsField FlagField(std::string_view key, bool TImgSettings::*member, bool value) {
    return {key, member, value};
}
constexpr TSettingsField TextField(std::string_view key, std::string TImgSettings::*member, std::string_view value) {
    return {key, member, value};
}
constexpr TSettingsField TextField(std::string_view key, std::string TImgSettings::*member, TPresetValue value) {
    return {key, member, value};
}

// Every stored field, in the order the settings file holds them. `SectionName` is not among them: it
// names the section rather than being stored in it.
inline constexpr std::array<TSettingsField, 31> kSettingsFields = {{
    IntegerField("ImgFormat", &TImgSettings::ImgFormat, ofJPEG),
    IntegerField("ImgResize", &TImgSettings::ImgResize, scCustom),
    IntegerField("ImgWidth", &TImgSettings::ImgWidth, TPresetValue::Width),
    IntegerField("ImgHeight", &TImgSettings::ImgHeight, TPresetValue::Height),
    IntegerField("ImgColors", &TImgSettings::ImgColors, cc24Bit),
    IntegerField("ImgCustomColors", &TImgSettings::ImgCustomColors, 16000),
    IntegerField("ImgQuality", &TImgSettings::ImgQuality, TPresetValue::Quality),
    FlagField("ImgOnlySmaller", &TImgSettings::ImgOnlySmaller, true),
    FlagField("ImgAspect", &TImgSettings::ImgAspect, true),
    TextField("OutFileName", &TImgSettings::OutFileName, "filename"),
    IntegerField("OutSuffix", &TImgSettings::OutSuffix, 1),  // two-digit numbers
    IntegerField("OutCase", &TImgSettings::OutCase, 0),      // no change
    FlagField("OutRename", &TImgSettings::OutRename, true),
    FlagField("OutFolderSame", &TImgSettings::OutFolderSame, false),
    TextField("OutFolderName", &TImgSettings::OutFolderName, TPresetValue::PictureFolder),
    IntegerField("OutOverwrite", &TImgSettings::OutOverwrite, owSkip),
    FlagField("UseTextWatermark", &TImgSettings::UseTextWatermark, false),
    FlagField("UseImageWatermark", &TImgSettings::UseImageWatermark, false),
    TextField("WatermarkText", &TImgSettings::WatermarkText, ""),
    TextField("WatermarkImage", &TImgSettings::WatermarkImage, ""),
    IntegerField("TextPosition", &TImgSettings::TextPosition, 4),   // bottom left
    IntegerField("ImagePosition", &TImgSettings::ImagePosition, 6),  // bottom right
    TextField("TextFontName", &TImgSettings::TextFontName, "Tahoma"),
    IntegerField("TextFontSize", &TImgSettings::TextFontSize, 10),
    FlagField("TextFontBold", &TImgSettings::TextFontBold, false),
    FlagField("TextFontItalics", &TImgSettings::TextFontItalics, false),
    FlagField("TextFontUnderline", &TImgSettings::TextFontUnderline, false),
    IntegerField("TextFontColor", &TImgSettings::TextFontColor, 0),  // black
    // Added after the others, so that the keys of older files keep their places.
    FlagField("AutoOrient", &TImgSettings::AutoOrient, true),
    IntegerField("Metadata", &TImgSettings::Metadata, TPresetValue::Metadata),
    IntegerField("ImgMaxKB", &TImgSettings::ImgMaxKB, 0),  // no size budget
}};

// The index of a key as spelt in the table, or the table's size when it holds no such key.
constexpr std::size_t SettingsFieldIndex(std::string_view key) {
    std::size_t i = 0;
    while (i < kSettingsFields.size() && kSettingsFields[i].Key != key) ++i;
    return i;
}

// The row of a key as spelt in the table, or nullptr.
constexpr const TSettingsField* FindSettingsField(std::string_view key) {
    const std::size_t i = SettingsFieldIndex(key);
    return i < kSettingsFields.size() ? &kSettingsFields[i] : nullptr;
}

// Sets every field of the table to its default for `preset`; `pictureFolder` is the picture folder.
void ApplyDefaults(TImgSettings& s, const TPresetDefaults& preset, const std::string& pictureFolder);

// Reads every field from `section` of the model; a field that is missing or unreadable there takes
// its value in `defaults`.
void ReadSettings(const TIniFile& ini, std::string_view section, TImgSettings& s, const TImgSettings& defaults);

// Writes every field into `section` of the model in table order.
void WriteSettings(TIniFile& ini, std::string_view section, const TImgSettings& s);

// A value for any one field.
using TFieldValue = std::variant<int32_t, bool, std::string>;

// Sets the field of `field` to `value`; false, with nothing changed, when the value's type is not the
// field's.
bool SetField(const TSettingsField& field, TImgSettings& s, TFieldValue value);

}  // namespace luma
