#pragma once
// Publishing files over FTP from a terminal: `upload` and the --upload option of `convert` and
// `thumbs`.

#include <string>
#include <vector>

#include "ftp/profile.h"

namespace luma::cli {

// The profile to send with: the stored one of that name, or the CurrentServer when name is empty.
// False, with the reason in error, when there is none or its port is not a number 1..65535.
// Reading does not change the CurrentServer.
bool FindPublishProfile(const std::string& name, TProfile& profile, std::string& error);

struct TPublishOptions {
    const char* Command = "upload";  // names the command in messages
    bool Verbose = false;
    bool ShowProgress = false;
    std::string CaFile;
};

// Sends files with profile and reports every file on standard output, the rest on standard
// error. Ctrl-C aborts the file in progress and ends the run. Returns 0 when every file arrived,
// 1 when one failed or the connection failed, 130 when interrupted.
int PublishFiles(const TProfile& profile, const std::vector<std::string>& files, const TPublishOptions& options);

}  // namespace luma::cli
