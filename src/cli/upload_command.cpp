// lumatrans-cli upload [--profile NAME] [--verbose] [--cacert FILE] FILE...
//
// Sends files to the server of a stored profile. Every argument is checked before connecting, so
// a mistyped file name sends nothing.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "cli/commands.h"
#include "cli/publish.h"
#include "cli/publish_report.h"
#include "ftp/profile_rules.h"

namespace luma::cli {

namespace {

namespace fs = std::filesystem;

int Usage(const std::string& error) { return UsageError("upload", error); }

bool IsFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

}  // namespace

int RunUploadCommand(const std::vector<std::string>& args) {
    const TUploadArgs parsed = ParseUploadArgs(args);
    if (parsed.Help) {
        std::fputs(kUploadUsage, stdout);
        return 0;
    }
    if (!parsed.Error.empty()) return Usage(parsed.Error);
    if (!parsed.Profile.empty() && !IsStorableName(parsed.Profile)) return Usage(InvalidNameCharsMessage("profile"));
    for (const std::string& file : parsed.Files) {
        if (!IsFile(file)) return Usage("'" + file + "' is not a file");
    }
    if (!parsed.CaFile.empty() && !IsFile(parsed.CaFile)) return Usage("'" + parsed.CaFile + "' is not a file");

    // Every file goes under its own name into one folder: two files of one name would overwrite
    // each other there.
    const std::vector<std::string> files = DistinctFiles(parsed.Files);
    std::set<std::string> names;
    for (const std::string& file : files) {
        if (!names.insert(fs::path(file).filename().string()).second) {
            return Usage("two files are named '" + fs::path(file).filename().string() + "'");
        }
    }

    TProfile profile;
    if (std::string error; !FindPublishProfile(parsed.Profile, profile, error)) {
        std::fprintf(stderr, "lumatrans-cli upload: %s\n", error.c_str());
        return 1;
    }
    TPublishOptions options;
    options.Command = "upload";
    options.Verbose = parsed.Verbose;
    options.ShowProgress = isatty(STDERR_FILENO) != 0;
    options.CaFile = parsed.CaFile;
    return PublishFiles(profile, files, options);
}

}  // namespace luma::cli
