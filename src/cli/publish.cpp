/*
 * Chooses and checks the FTP profile for an upload, then sends the files. The upload runs on the
 * calling thread under RunInterruptible. Replies, progress and finished files are passed to a
 * TUploadReport, and the result is turned into the exit status. Callers are expected to call
 * FindPublishProfile first, since PublishFiles assumes a profile with a host and a valid port.
 */
#include "cli/publish.h"

#include <charconv>
#include <cstdio>
#include <stop_token>
#include <system_error>

#include "cli/interruptible.h"
#include "cli/publish_report.h"
#include "ftp/transfer_mode.h"
#include "ftp/upload_run.h"
#include "util/paths.h"

namespace luma::cli {

namespace {

// Same whole-text rule as the profile parser: "21x", "" and "0" are refused.
bool ValidPort(const std::string& text) {
    int port = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size() && port >= 1 && port <= 65535;
}

}  // namespace

// An empty name means the current profile. Checks run in this order: stored, port, host; the first
// failure leaves its message in error.
bool FindPublishProfile(const std::string& name, TProfile& profile, std::string& error) {
    std::string chosen = name;
    if (chosen.empty()) {
        chosen = CurrentServer();
        if (chosen.empty()) {
            error = "no profile given and no current profile stored (see lumatrans-cli profiles)";
            return false;
        }
    }
    if (!ReadStoredProfile(chosen, profile)) {
        error = name.empty() ? "the current profile '" + chosen + "' is not stored"
                             : "no profile named '" + chosen + "' is stored";
        return false;
    }
    if (!ValidPort(profile.Port)) {
        error = "the port '" + profile.Port + "' of profile '" + chosen + "' is not a number 1..65535";
        return false;
    }
    if (profile.HostName.empty()) {
        error = "profile '" + chosen + "' names no server";
        return false;
    }
    return true;
}

int PublishFiles(const TProfile& profile, const std::vector<std::string>& files, const TPublishOptions& options) {
    // The report is told how many files there are and which extensions the settings mark as
    // binary.
    TUploadReport report(stdout, stderr, options.ShowProgress, options.Verbose,
                         LoadBinaryExtensions(SettingsFolder()), files.size());
    TUploadRunOptions run;
    run.CaFile = options.CaFile;
    // The callbacks hold the report by reference; this works because RunUpload returns before
    // report goes out of scope.
    run.OnReply = [&](const std::string& command, int code, const std::string& text) {
        report.OnReply(command, code, text);
    };
    run.OnProgress = [&](const std::string& path, std::size_t index, int64_t position, int64_t total) {
        report.OnProgress(path, index, position, total);
    };
    run.OnFileDone = [&](const std::string& path, int code, const std::string& text) {
        report.OnFileDone(path, code, text);
    };

    // Unlike a conversion there is no file to finish gently: the first Ctrl-C already aborts the
    // transfer in progress, which the server drops.
    std::stop_source stopUpload;
    TUploadRunResult result;
    const int interrupts = RunInterruptible(
        [&](std::stop_token hardStop) {
            // A second interrupt fires the hard stop, which this forwards to the same source the
            // first interrupt already stops. If the hard stop is already requested, the callback
            // runs at once.
            std::stop_callback forward(hardStop, [&] { stopUpload.request_stop(); });
            result = RunUpload(profile, files, run, stopUpload.get_token());
        },
        [&] { stopUpload.request_stop(); });

    // When the connection fails, the report summary is skipped. A numeric error code stands in
    // when no error text came back.
    if (result.connectError != 0) {
        const std::string reason = result.connectErrorText.empty() ? "error " + std::to_string(result.connectError)
                                                                   : result.connectErrorText;
        std::fprintf(stderr, "lumatrans-cli %s: could not connect to %s:%s with profile '%s': %s\n", options.Command,
                     profile.HostName.c_str(), profile.Port.c_str(), profile.ItemName.c_str(), reason.c_str());
    } else {
        report.Finish();
    }
    // 130 is the usual shell status for a command ended by Ctrl-C (128 + SIGINT).
    if (interrupts > 0 || result.interrupted) return 130;
    // Success needs every file to arrive and the report to have recorded no failure.
    return result.AllArrived() && report.Failed() == 0 ? 0 : 1;
}

}  // namespace luma::cli
