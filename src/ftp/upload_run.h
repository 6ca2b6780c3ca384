#pragma once
// One whole upload without a window: connect with a profile, change to its folder, send the text
// files and then the binary files, disconnect. Used by `lumatrans-cli`.

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "ftp/ftp_control.h"
#include "ftp/profile.h"
#include "ftp/upload_sequencer.h"

namespace luma {

struct TUploadRunOptions {
    // Called on the calling thread for every server reply ("PASS ****" for passwords).
    std::function<void(const std::string& command, int replyCode, const std::string& replyText)> OnReply;
    // The file being sent (its index in the run, counting from 0), bytes sent and its size.
    std::function<void(const std::string& path, std::size_t index, int64_t position, int64_t total)> OnProgress;
    // Called after each file with its result (0 or the error code).
    std::function<void(const std::string& path, int errorCode, const std::string& errorText)> OnFileDone;
    std::string CaFile;  // for profiles that use FTPS with a private authority
};

struct TUploadRunResult {
    int connectError = 0;  // non-zero: nothing was sent
    std::string connectErrorText;
    std::size_t sent = 0;
    std::vector<TUploadFailure> failures;
    bool interrupted = false;

    bool AllArrived() const { return connectError == 0 && failures.empty() && !interrupted; }
};

// The control properties for a profile and its firewall entry (when it names one that exists).
void ApplyProfile(TFtpControl& control, const TProfile& profile);

// Uploads paths (each by the binary-extension list in the settings folder) with profile on the
// calling thread, until done or until stop is requested (the running file is aborted).
TUploadRunResult RunUpload(const TProfile& profile, const std::vector<std::string>& paths,
                           const TUploadRunOptions& options, std::stop_token stop);

}  // namespace luma
