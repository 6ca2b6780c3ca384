#pragma once
// Command-line options of `convert` that override single fields of a preset.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "batch/img_settings.h"

namespace luma::cli {

struct TConvertOptions {
    int PresetIndex = 0;  // 1..5; 0: no preset, the neutral settings
    std::vector<std::string> Inputs;
    bool Recursive = false;
    bool SavePreset = false;
    bool Summary = false;
    bool DryRun = false;
    bool Draft = false;
    bool Quiet = false;
    bool Verbose = false;
    int Jobs = 1;
    int32_t FirstIndex = 1;  // counter value of the first file's name suffix
    std::string UploadProfile;  // non-empty: publish the written files with this profile
};

// A field override: applied to the preset's record once it is loaded; throws std::invalid_argument
// for a bad value.
using TSettingsEdit = std::function<void(TImgSettings&, const std::string&)>;

// One settings option of the command line, applied after the preset is read.
struct TSettingsOptionEdit {
    TSettingsEdit Edit;
    std::string Value;
    std::string Option;  // as written, for the error message
};

struct TParsedConvert {
    TConvertOptions Options;
    std::vector<TSettingsOptionEdit> Edits;
    std::string Error;  // non-empty: usage error
    bool Help = false;
};

// The settings of a run without a preset: names, size, format and colours kept, no watermark, no
// destination yet (the command line must give one), JPEG quality and read limits as a new record's.
TImgSettings NeutralSettings();

TParsedConvert ParseConvertArgs(const std::vector<std::string>& args);

// Applies the overrides in the order given; an error names the bad value.
std::string ApplyEdits(TImgSettings& s, const TParsedConvert& parsed);

extern const char* const kConvertUsage;

}  // namespace luma::cli
