#pragma once
// The commands of lumatrans-cli. Each command lives in its own file and takes the arguments that
// follow its name; it returns the process exit status (0 success, 1 a file failed, 2 usage, 130 interrupted).

#include <string>
#include <vector>

namespace luma::cli {

// A usage error: one line naming what is wrong, then where the help is; returns 2.
int UsageError(const char* command, const std::string& error);

struct TCommand {
    const char* Name;
    const char* Summary;
    int (*Run)(const std::vector<std::string>& args);
};

int RunInfo(const std::vector<std::string>& args);
int RunConvert(const std::vector<std::string>& args);
int RunPresets(const std::vector<std::string>& args);
int RunThumbs(const std::vector<std::string>& args);
int RunProfiles(const std::vector<std::string>& args);
int RunFirewalls(const std::vector<std::string>& args);
int RunUploadCommand(const std::vector<std::string>& args);

}  // namespace luma::cli
