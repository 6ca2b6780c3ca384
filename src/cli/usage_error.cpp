/*
 * Reports a command's usage error on stderr and returns exit status 2.
 */
#include <cstdio>

#include "cli/commands.h"

namespace luma::cli {

int UsageError(const char* command, const std::string& error) {
    // The command name is printed twice, as the prefix and in the help hint.
    std::fprintf(stderr, "lumatrans-cli %s: %s\nTry 'lumatrans-cli %s --help'.\n", command, error.c_str(), command);
    return 2;
}

}  // namespace luma::cli
