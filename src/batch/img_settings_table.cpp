/*
 * Drives defaults, reading, writing and single-field setting of TImgSettings from the rows of
 * kSettingsFields. Each row's member is a variant of pointers to members, and std::visit hands the
 * typed pointer to a lambda, so overload resolution picks the integer, flag or text routine from
 * the member's type. A static_assert checks every row's default against its member type at compile
 * time, which keeps the std::get calls in DefaultValue from failing on table rows.
 */
#include "batch/img_settings_table.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include "util/ini_file.h"

namespace luma {

namespace {

template <typename T>
using TMemberType = std::remove_cvref_t<decltype(std::declval<TImgSettings&>().*std::declval<T>())>;

// A row's default has the member's type, or is a preset value of that type.
constexpr bool Consistent(const TSettingsField& field) {
    // Relies on matching alternative order: int32, bool and string_view sit at indices 0 to 2 in
    // TFieldDefault just as int32, bool and string do in TFieldMember. A PictureFolder default
    // fits only a text member; every other preset value fits only an integer member.
    if (!std::holds_alternative<TPresetValue>(field.Default)) return field.Default.index() == field.Member.index();
    return std::get<TPresetValue>(field.Default) == TPresetValue::PictureFolder
               ? std::holds_alternative<std::string TImgSettings::*>(field.Member)
               : std::holds_alternative<int32_t TImgSettings::*>(field.Member);
}
// A row that breaks this stops the build rather than failing when defaults are applied.
static_assert(std::ranges::all_of(kSettingsFields, Consistent));

// The default of a member of type T for a preset.
template <typename T>
T DefaultValue(const TFieldDefault& value, const TPresetDefaults& preset, const std::string& pictureFolder) {
    if constexpr (std::is_same_v<T, bool>) {
        // Flag defaults are always fixed values; no preset value is a bool.
        return std::get<bool>(value);
    } else if constexpr (std::is_same_v<T, int32_t>) {
        if (const auto* fixed = std::get_if<int32_t>(&value)) return *fixed;
        const TPresetValue from = std::get<TPresetValue>(value);
        switch (from) {
            case TPresetValue::Width: return preset.Width;
            case TPresetValue::Height: return preset.Height;
            case TPresetValue::Metadata: return preset.Metadata;
            // Quality lands here; the static_assert keeps PictureFolder away from integer members.
            default: return preset.Quality;
        }
    } else {
        if (const auto* fixed = std::get_if<std::string_view>(&value)) return std::string(*fixed);
        // A text row without a fixed string can only be PictureFolder, so it takes the folder
        // passed in.
        return pictureFolder;
    }
}

// The ReadStored and WriteStored overloads are chosen by the member's type, so each stored form
// follows its own INI rule.
int32_t ReadStored(const TIniFile& ini, std::string_view section, std::string_view key, int32_t defaultValue) {
    return IniReadInteger(ini, section, key, defaultValue);
}

bool ReadStored(const TIniFile& ini, std::string_view section, std::string_view key, bool defaultValue) {
    return IniReadBool(ini, section, key, defaultValue);
}

std::string ReadStored(const TIniFile& ini, std::string_view section, std::string_view key,
                       const std::string& defaultValue) {
    return IniReadString(ini, section, key, defaultValue);
}

void WriteStored(TIniFile& ini, std::string_view section, std::string_view key, int32_t value) {
    IniWriteInteger(ini, section, key, value);
}

void WriteStored(TIniFile& ini, std::string_view section, std::string_view key, bool value) {
    IniWriteBool(ini, section, key, value);
}

void WriteStored(TIniFile& ini, std::string_view section, std::string_view key, const std::string& value) {
    ini.Write(section, key, value);
}

}  // namespace

void ApplyDefaults(TImgSettings& s, const TPresetDefaults& preset, const std::string& pictureFolder) {
    for (const TSettingsField& field : kSettingsFields) {
        std::visit(
            [&](auto member) {
                // Every table row is overwritten; SectionName and the read limits keep their
                // values.
                s.*member = DefaultValue<TMemberType<decltype(member)>>(field.Default, preset, pictureFolder);
            },
            field.Member);
    }
}

void ReadSettings(const TIniFile& ini, std::string_view section, TImgSettings& s, const TImgSettings& defaults) {
    for (const TSettingsField& field : kSettingsFields) {
        // Each field falls back to the same field of `defaults`, not to the table's default.
        std::visit([&](auto member) { s.*member = ReadStored(ini, section, field.Key, defaults.*member); },
                   field.Member);
    }
}

void WriteSettings(TIniFile& ini, std::string_view section, const TImgSettings& s) {
    for (const TSettingsField& field : kSettingsFields) {
        std::visit([&](auto member) { WriteStored(ini, section, field.Key, s.*member); }, field.Member);
    }
}

// Only an exact type match is accepted: an int32 value for a bool field returns false with no
// conversion.
bool SetField(const TSettingsField& field, TImgSettings& s, TFieldValue value) {
    return std::visit(
        [&](auto member) {
            auto* typed = std::get_if<TMemberType<decltype(member)>>(&value);
            if (!typed) return false;
            // The value was taken by value, so a string is moved into the record rather than
            // copied.
            s.*member = std::move(*typed);
            return true;
        },
        field.Member);
}

}  // namespace luma
