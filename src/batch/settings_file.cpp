#include "batch/settings_file.h"

#include <charconv>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "batch/img_settings_table.h"
#include "util/ini_file.h"
#include "util/paths.h"
#include "util/user_prompt.h"

namespace luma {

namespace {

constexpr const char* kGeneral = "General";

// The picture folder, or the documents folder when there is none.
std::string UserPictureFolder() {
    std::string folder = PicturesFolder();
    return folder.empty() ? DocumentsFolder() : folder;
}

bool FolderExists(const std::string& folder) {
    std::error_code ec;
    return !folder.empty() && std::filesystem::is_directory(folder, ec);
}

// A positive whole number of [General], or `fallback`.
int32_t ReadGeneralCount(const TIniFile& ini, const char* key, int32_t fallback) {
    const std::optional<std::string> text = ini.Read(kGeneral, key);
    if (!text) return fallback;
    int32_t value = 0;
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    return ec == std::errc() && end == text->data() + text->size() && value > 0 ? value : fallback;
}

// Reads one preset from a loaded model with the preset's defaults, and the read limits that
// apply to every preset.
void ReadPreset(const TIniFile& ini, TImgSettings& s, const TPresetDefaults& defaults,
                const std::string& pictureFolder) {
    const TImgSettings fallback = DefaultSettings(defaults, pictureFolder);
    ReadSettings(ini, s.SectionName, s, fallback);
    s.ReadMaxMegapixels = ReadGeneralCount(ini, "ReadMaxMegapixels", fallback.ReadMaxMegapixels);
    s.ReadMaxMemoryMiB = ReadGeneralCount(ini, "ReadMaxMemoryMiB", fallback.ReadMaxMemoryMiB);
}

// After a save, an empty folder takes the last-used folder in memory; the file keeps it empty.
void FillEmptyFolder(TImgSettings& s, const std::string& lastUsedFolder) {
    if (s.OutFolderName.empty()) s.OutFolderName = lastUsedFolder;
}

// Writes the five presets, after `LastDir` when asked, in one replacement of the file.
void SavePresets(TBatchSettings& settings, bool withLastDir) {
    IniUpdate(settings.IniPath, [&](TIniFile& ini) {
        if (withLastDir) ini.Write(kGeneral, "LastDir", settings.LastUsedFolder);
        for (const TImgSettings& s : settings.Presets) WriteSettings(ini, s.SectionName, s);
        return true;
    });
    for (TImgSettings& s : settings.Presets) FillEmptyFolder(s, settings.LastUsedFolder);
}

}  // namespace

void LoadPreset(const std::string& iniPath, TImgSettings& s, const TPresetDefaults& defaults,
                const std::string& pictureFolder) {
    TIniFile ini;
    ini.Load(iniPath);  // an unreadable file leaves the model empty: every field takes its default
    ReadPreset(ini, s, defaults, pictureFolder);
}

void SavePreset(const std::string& iniPath, TImgSettings& s, const std::string& lastUsedFolder) {
    IniUpdate(iniPath, [&](TIniFile& ini) {
        WriteSettings(ini, s.SectionName, s);
        return true;
    });
    FillEmptyFolder(s, lastUsedFolder);
}

TBatchSettings::TBatchSettings(const std::string& folder)
    : IniPath(AddTrailingSeparator(folder) + kSettingsFileName) {
    for (int i = 0; i < kPresetCount; ++i) {
        Presets[static_cast<size_t>(i)].SectionName = std::string(kPresets[static_cast<size_t>(i)].SectionName);
    }
}

TImgSettings* TBatchSettings::Current() {
    if (CurrentPreset < 1 || CurrentPreset > kPresetCount) return nullptr;
    return &Presets[static_cast<size_t>(CurrentPreset - 1)];
}

void TBatchSettings::LoadAllPresets() {
    const std::string pictures = UserPictureFolder();
    TIniFile ini;
    ini.Load(IniPath);  // an unreadable file leaves the model empty: every field takes its default
    for (int i = 0; i < kPresetCount; ++i) {
        TImgSettings& s = Presets[static_cast<size_t>(i)];
        s.SectionName = std::string(kPresets[static_cast<size_t>(i)].SectionName);
        ReadPreset(ini, s, kPresets[static_cast<size_t>(i)], pictures);
    }
}

void TBatchSettings::SaveAllPresets() { SavePresets(*this, false); }

void TBatchSettings::LoadSettings() {
    LastUsedFolder = UserPictureFolder();
    LastUsedFolder = IniReadString(IniPath, kGeneral, "LastDir", LastUsedFolder);
    LoadAllPresets();
}

void TBatchSettings::InitStartFolder() {
    if (FolderExists(LastUsedFolder)) {
        StartFolder = LastUsedFolder;
        return;
    }
    LastUsedFolder = IniReadString(IniPath, kGeneral, "LastDir", LastUsedFolder);
    if (!FolderExists(LastUsedFolder)) LastUsedFolder = ProgramFolder();
    StartFolder = LastUsedFolder;
}

void TBatchSettings::SaveSettings() { SavePresets(*this, true); }

bool TBatchSettings::RestoreDefaults(TUserPrompt& prompt) {
    const TMsgResult answer = prompt.MessageBox(
        "Confirm Reset", "Do you wish to reset all the defaults except \"Custom Settings\"?",
        TMsgIcon::Question, TMsgButtons::YesNo);
    if (answer != TMsgResult::Yes) return false;
    IniUpdate(IniPath, [](TIniFile& ini) {
        for (const char* section : {"Website", "Auction", "Email", "CD"}) ini.EraseSection(section);
        return true;
    });
    LoadAllPresets();
    return true;
}

std::string TBatchSettings::ReadLastBrowseForFolder() const {
    return IniReadString(IniPath, kGeneral, "LastBrowseForFolder", LastUsedFolder);
}

void TBatchSettings::WriteLastBrowseForFolder(const std::string& folder) const {
    IniWriteString(IniPath, kGeneral, "LastBrowseForFolder", folder);
}

}  // namespace luma
