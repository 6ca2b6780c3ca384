// lumatrans-cli convert [options] FILE|FOLDER...   and   lumatrans-cli presets
//
// The batch run from a terminal: the log lines go to standard output exactly as the processing
// page shows them, a progress bar to standard error when it is a terminal, and a closing line
// counts what happened to the files.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <utility>
#include <system_error>
#include <vector>

#include "batch/batch_plan.h"
#include "batch/batch_run.h"
#include "batch/settings_file.h"
#include "batch/source_list.h"
#include "cli/commands.h"
#include "cli/source_args.h"
#include "cli/convert_options.h"
#include "cli/interruptible.h"
#include "cli/publish.h"
#include "cli/publish_report.h"
#include "ftp/profile_rules.h"
#include "util/file_finder.h"
#include "util/paths.h"
#include "util/terminal_prompt.h"

namespace luma::cli {

namespace {

namespace fs = std::filesystem;

// Prints the run's page to the terminal.
// Quiet, only the lines that report a problem are shown: a file that failed, a source with damaged
// data, a missing watermark image.
bool ReportsAProblem(const std::string& line) {
    return line.find("Failed") != std::string::npos || line.starts_with("  Warning:") ||
           line.find("NOT FOUND") != std::string::npos;
}

class TTerminalView final : public TBatchView {
public:
    TTerminalView(bool showProgress, bool quiet) : showProgress_(showProgress), quiet_(quiet) {}
    ~TTerminalView() override { ClearBar(); }

    void SetStepName(const std::string&) override {}
    void SetProgressText(const std::string&) override {}
    void AppendLog(const std::string& line) override {
        if (quiet_) {
            // A problem line is shown under the line that names its file.
            if (!ReportsAProblem(line)) {
                fileLine_ = line.starts_with("Loading Image: ") ? line : std::string();
                return;
            }
            if (!fileLine_.empty()) Print(std::exchange(fileLine_, {}));
        }
        Print(line);
    }
    void Print(const std::string& line) {
        ClearBar();
        std::fputs(line.c_str(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        DrawBar();
    }
    void ClearLog() override {}
    void SetOverall(int32_t position, int32_t maximum) override {
        overall_ = position;
        overallMax_ = maximum;
        DrawBar();
    }
    void SetFileProgress(int32_t percent) override {
        file_ = percent;
        DrawBar();
    }
    void SetCancelEnabled(bool) override {}
    void RunEnded(bool) override { ClearBar(); }

private:
    void DrawBar() {
        if (!showProgress_ || overallMax_ <= 0) return;
        constexpr int kWidth = 30;
        const int filled = overall_ * kWidth / overallMax_;
        std::fprintf(stderr, "\r[%s%s] %d/%d  file %3d%%", std::string(static_cast<size_t>(filled), '#').c_str(),
                     std::string(static_cast<size_t>(kWidth - filled), '.').c_str(), overall_, overallMax_, file_);
        std::fflush(stderr);
        barShown_ = true;
    }
    void ClearBar() {
        if (!barShown_) return;
        std::fputs("\r\033[K", stderr);
        barShown_ = false;
    }

    bool showProgress_;
    bool quiet_;
    std::string fileLine_;  // quiet: the file being converted, until a problem line shows it
    bool barShown_ = false;
    int32_t overall_ = 0, overallMax_ = 0, file_ = 0;
};

int Usage(const std::string& error) { return UsageError("convert", error); }

}  // namespace

int RunConvert(const std::vector<std::string>& args) {
    const TParsedConvert parsed = ParseConvertArgs(args);
    if (parsed.Help) {
        std::fputs(kConvertUsage, stdout);
        return 0;
    }
    if (!parsed.Error.empty()) return Usage(parsed.Error);
    const TConvertOptions& o = parsed.Options;

    TBatchSettings settings(SettingsFolder());
    settings.LoadSettings();
    settings.CurrentPreset = o.PresetIndex;
    TImgSettings& preset = *settings.Current();
    if (const std::string error = ApplyEdits(preset, parsed); !error.empty()) return Usage(error);
    if (o.SavePreset) SavePreset(settings.IniPath, preset, settings.LastUsedFolder);

    // The profile is checked before converting, so that a mistyped name costs no run.
    TProfile uploadProfile;
    const bool upload = !o.UploadProfile.empty() && !o.Summary && !o.DryRun;
    if (upload) {
        if (!IsStorableName(o.UploadProfile)) return Usage(InvalidNameCharsMessage("profile"));
        if (std::string error; !FindPublishProfile(o.UploadProfile, uploadProfile, error)) {
            std::fprintf(stderr, "lumatrans-cli convert: %s\n", error.c_str());
            return 1;
        }
    }

    if (o.Inputs.empty() && !o.Summary) {
        if (o.SavePreset) return 0;
        return Usage("no FILE or FOLDER given");
    }
    TSourceList list;
    if (!CollectSources("convert", o.Inputs, o.Recursive, list)) return 2;
    const std::vector<std::string> sources = list.FullPaths();

    if (o.Summary) {
        const std::string summary = BuildConfirmationSummary(preset, static_cast<int>(sources.size()), Today());
        for (char c : summary) {
            if (c != '\r') std::fputc(c, stdout);
        }
        std::fputc('\n', stdout);
        return 0;
    }
    if (o.DryRun) {
        for (const TPlannedFile& file : PlanFiles(preset, sources, Today())) {
            std::printf("%s -> %s (%s)\n", file.Source.c_str(), file.Destination.c_str(),
                        ActionName(PlannedAction(preset, file)));
        }
        return 0;
    }
    if (sources.empty()) {
        std::fputs("lumatrans-cli convert: no image files to convert\n", stderr);
        return 1;
    }

    // The destination question is asked here, before the run; the closing line below stands for
    // the completion message.
    TTerminalPrompt prompt(std::cin, std::cerr, false);
    if (!preset.OutFolderSame && !EnsureFolder(preset.OutFolderName, prompt)) return 1;

    TTerminalView view(!o.Quiet && isatty(STDERR_FILENO), o.Quiet);
    TBatchRun run(view);
    run.Jobs = o.Jobs;
    run.Draft = o.Draft;
    TBatchResult result;
    const int interrupts = RunInterruptible([&](std::stop_token stop) { result = run.Run(preset, sources, stop); },
                                            [&] { run.CancelRequested = true; });
    if (!result.Started) return 1;

    int counts[7] = {};
    for (TFileOutcome outcome : result.Outcomes) ++counts[static_cast<int>(outcome)];
    std::fprintf(stderr, "%d converted, %d copied, %d renamed, %d skipped, %d failed",
                 counts[static_cast<int>(TFileOutcome::Converted)], counts[static_cast<int>(TFileOutcome::Copied)],
                 counts[static_cast<int>(TFileOutcome::Renamed)], counts[static_cast<int>(TFileOutcome::Skipped)],
                 counts[static_cast<int>(TFileOutcome::Failed)]);
    if (counts[static_cast<int>(TFileOutcome::DamagedSource)] > 0) {
        std::fprintf(stderr, ", %d from damaged data", counts[static_cast<int>(TFileOutcome::DamagedSource)]);
    }
    if (counts[static_cast<int>(TFileOutcome::NotReached)] > 0) {
        std::fprintf(stderr, ", %d not reached", counts[static_cast<int>(TFileOutcome::NotReached)]);
    }
    std::fputc('\n', stderr);
    if (interrupts > 0) return 130;
    const int status =
        counts[static_cast<int>(TFileOutcome::Failed)] + counts[static_cast<int>(TFileOutcome::DamagedSource)] > 0 ? 1 : 0;
    if (!upload) return status;

    const std::vector<std::string> written = WrittenFiles(result);
    if (written.empty()) {
        std::fputs("lumatrans-cli convert: the run wrote no files, nothing to upload\n", stderr);
        return status;
    }
    TPublishOptions publish;
    publish.Command = "convert";
    publish.ShowProgress = !o.Quiet && isatty(STDERR_FILENO);
    const int uploadStatus = PublishFiles(uploadProfile, written, publish);
    return uploadStatus == 130 ? 130 : std::max(status, uploadStatus);
}

int RunPresets(const std::vector<std::string>& args) {
    if (!args.empty()) {
        std::fputs("Usage: lumatrans-cli presets\n\nLists the five presets with their settings.\n",
                   args[0] == "--help" ? stdout : stderr);
        return args[0] == "--help" ? 0 : 2;
    }
    TBatchSettings settings(SettingsFolder());
    settings.LoadSettings();
    for (size_t i = 0; i < settings.Presets.size(); ++i) {
        std::printf("%s (%s)\n", settings.Presets[i].SectionName.c_str(), std::string(kPresets[i].ButtonCaption).c_str());
        std::string hint = BuildPresetHint(settings.Presets[i]);
        std::string line;
        for (char c : hint + "\n") {
            if (c == '\r') continue;
            if (c == '\n') {
                if (!line.empty()) std::printf("  %s\n", line.c_str());
                line.clear();
            } else {
                line.push_back(c);
            }
        }
        std::fputc('\n', stdout);
    }
    return 0;
}

}  // namespace luma::cli
