// lumatrans-cli convert [options] FILE|FOLDER...   and   lumatrans-cli presets
//
// The batch run from a terminal: the log lines of the processing page go to standard output (all
// of them with -v, one per file by default, only the problems with -q), a progress bar to standard
// error when it is a terminal, and a closing line there counts what happened to the files.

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
#include "cli/terminal_batch_view.h"
#include "ftp/profile_rules.h"
#include "util/file_finder.h"
#include "util/paths.h"
#include "util/terminal_prompt.h"

namespace luma::cli {

namespace {

namespace fs = std::filesystem;

// Every convert usage error goes through UsageError, which names the command and gives exit status
// 2.
int Usage(const std::string& error) { return UsageError("convert", error); }

}  // namespace

int RunConvert(const std::vector<std::string>& args) {
    const TParsedConvert parsed = ParseConvertArgs(args);
    if (parsed.Help) {
        std::fputs(kConvertUsage, stdout);
        return 0;
    }
    // Help is honoured before a parse error is reported, and either ends the command before any
    // settings file is read.
    if (!parsed.Error.empty()) return Usage(parsed.Error);
    const TConvertOptions& o = parsed.Options;

    // PresetIndex 0 means no --preset was given, and --save-preset needs a preset to write into.
    if (o.SavePreset && o.PresetIndex == 0) return Usage("--save-preset needs --preset NAME (the preset to store into)");
    TBatchSettings settings(SettingsFolder());
    settings.LoadSettings();
    TImgSettings neutral = NeutralSettings();
    // With no --preset the run starts from neutral settings; otherwise the chosen preset becomes
    // current and is edited in place.
    if (o.PresetIndex == 0) {
        // The read limits of the settings file's [General] section hold for every run.
        neutral.ReadMaxMegapixels = settings.Presets[0].ReadMaxMegapixels;
        neutral.ReadMaxMemoryMiB = settings.Presets[0].ReadMaxMemoryMiB;
    } else {
        settings.CurrentPreset = o.PresetIndex;
    }
    // The edits apply to whichever record was chosen, so with a named preset the command-line
    // edits change the loaded preset, and --save-preset writes it.
    TImgSettings& preset = o.PresetIndex == 0 ? neutral : *settings.Current();
    if (const std::string error = ApplyEdits(preset, parsed); !error.empty()) return Usage(error);
    // Only the neutral settings are checked for a destination here.
    if (o.PresetIndex == 0 && !preset.OutFolderSame && preset.OutFolderName.empty()) {
        return Usage("no destination: give -o DIR, or --same-folder to write beside each source");
    }
    if (o.SavePreset) SavePreset(settings.IniPath, preset, settings.LastUsedFolder);

    // The profile is checked before converting, so that a mistyped name costs no run.
    TProfile uploadProfile;
    // Neither --summary nor a dry run writes files, so neither uploads. The profile name must be
    // storable before it is looked up.
    const bool upload = !o.UploadProfile.empty() && !o.Summary && !o.DryRun;
    if (upload) {
        if (!IsStorableName(o.UploadProfile)) return Usage(InvalidNameCharsMessage("profile"));
        if (std::string error; !FindPublishProfile(o.UploadProfile, uploadProfile, error)) {
            std::fprintf(stderr, "lumatrans-cli convert: %s\n", error.c_str());
            return 1;
        }
    }

    if (o.Inputs.empty() && !o.Summary) {
        // With --save-preset and no inputs the command is complete, since the preset was saved
        // above, so it exits 0.
        if (o.SavePreset) return 0;
        return Usage("no FILE or FOLDER given");
    }
    TSourceList list;
    // Sources that cannot be collected end with exit status 2, as usage errors do.
    if (!CollectSources("convert", o.Inputs, o.Recursive, list)) return 2;
    const std::vector<std::string> sources = list.FullPaths();

    if (o.Summary) {
        const std::string summary = BuildConfirmationSummary(preset, static_cast<int>(sources.size()), Today());
        // Each '\r' is dropped, so CR LF line breaks print as plain newlines.
        for (char c : summary) {
            if (c != '\r') std::fputc(c, stdout);
        }
        std::fputc('\n', stdout);
        return 0;
    }
    if (o.DryRun) {
        // Each planned file prints as source, destination and action, numbered from FirstIndex;
        // nothing is written.
        for (const TPlannedFile& file : PlanFiles(preset, sources, Today(), o.FirstIndex)) {
            std::printf("%s -> %s (%s)\n", file.Source.c_str(), file.Destination.c_str(),
                        ActionName(PlannedAction(preset, file)));
        }
        return 0;
    }
    // An empty list after collection counts as a failure, exit 1, not as a usage error.
    if (sources.empty()) {
        std::fputs("lumatrans-cli convert: no image files to convert\n", stderr);
        return 1;
    }

    // The destination question is asked here, before the run; the closing line below stands for
    // the completion message.
    TTerminalPrompt prompt(std::cin, std::cerr, false);
    // A folder that is not made ends the command with 1 before any view or run exists.
    if (!preset.OutFolderSame && !EnsureFolder(preset.OutFolderName, prompt)) return 1;

    const TVerbosity verbosity = o.Quiet ? TVerbosity::Quiet : o.Verbose ? TVerbosity::Verbose : TVerbosity::Normal;
    // The progress bar is drawn only when standard error is a terminal and -q is not given.
    TTerminalBatchView view(stdout, stderr, !o.Quiet && isatty(STDERR_FILENO), verbosity);
    TBatchRun run(view);
    run.Jobs = o.Jobs;
    run.Draft = o.Draft;
    run.FirstIndex = o.FirstIndex;
    TBatchResult result;
    // The batch runs with a stop token, and the second function sets CancelRequested on the run; a
    // returned count above zero makes the exit status 130 below.
    const int interrupts = RunInterruptible([&](std::stop_token stop) { result = run.Run(preset, sources, stop); },
                                            [&] { run.CancelRequested = true; });
    // A run that did not start prints no summary and exits 1.
    if (!result.Started) return 1;

    view.PrintSummary(result.Outcomes);
    const auto failed = [](TFileOutcome outcome) {
        return outcome == TFileOutcome::Failed || outcome == TFileOutcome::DamagedSource;
    };
    // An interrupt takes precedence over failures and skips the upload: the status is 130 even
    // when files failed.
    if (interrupts > 0) return 130;
    // Failed and damaged-source outcomes make the status 1.
    const int status = std::any_of(result.Outcomes.begin(), result.Outcomes.end(), failed) ? 1 : 0;
    if (!upload) return status;

    const std::vector<std::string> written = WrittenFiles(result);
    // A run that wrote nothing skips the upload and keeps the conversion status.
    if (written.empty()) {
        std::fputs("lumatrans-cli convert: the run wrote no files, nothing to upload\n", stderr);
        return status;
    }
    TPublishOptions publish;
    publish.Command = "convert";
    publish.ShowProgress = !o.Quiet && isatty(STDERR_FILENO);
    const int uploadStatus = PublishFiles(uploadProfile, written, publish);
    // An interrupted upload gives 130; otherwise the worse status wins, so a failed file (1) and a
    // good upload (0) give 1.
    return uploadStatus == 130 ? 130 : std::max(status, uploadStatus);
}

int RunPresets(const std::vector<std::string>& args) {
    // Any argument prints the usage. --help as the first argument sends it to standard output with
    // status 0; anything else sends it to standard error with status 2.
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
        // The appended newline flushes the last line. Each '\r' is dropped and empty lines are
        // skipped, so the hint "A\r\n\r\nB" prints as two indented lines, A and B.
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
