// lumatrans-cli: the conversion engine from a terminal. This file only dispatches to the
// command files.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "cli/library_versions.h"

namespace {

// The table drives both dispatch and the usage text: main runs the first entry whose Name equals
// the command word, and PrintUsage lists the entries in this order.
constexpr luma::cli::TCommand kCommands[] = {
    {"convert", "convert image files with a preset (see convert --help)", luma::cli::RunConvert},
    {"presets", "list the five presets and their settings", luma::cli::RunPresets},
    {"info", "show what reading each image file finds", luma::cli::RunInfo},
    {"thumbs", "make thumbnails and HTML pages that show them (see thumbs --help)", luma::cli::RunThumbs},
    {"profiles", "list, add and remove FTP server profiles (see profiles --help)", luma::cli::RunProfiles},
    {"firewalls", "list, add and remove the proxies profiles connect through (see firewalls --help)",
     luma::cli::RunFirewalls},
    {"upload", "send files to the FTP server of a profile (see upload --help)", luma::cli::RunUploadCommand},
};

// Takes the stream so the same text serves --help on stdout and the unknown-command error on
// stderr.
void PrintUsage(std::FILE* to) {
    std::fputs(
        "Usage: lumatrans-cli [--help] [--version] COMMAND [options] ...\n"
        "\n"
        "Converts, inspects and publishes images with the Lumatrans engine.\n"
        "\n"
        "Options:\n"
        "  --help       show this text and exit\n"
        "  --version    show the version and exit\n"
        "\n"
        "Commands:\n",
        to);
    // %-12s pads each command name to 12 columns so the summaries line up.
    for (const auto& command : kCommands) std::fprintf(to, "  %-12s %s\n", command.Name, command.Summary);
}

}  // namespace

// Only argv[1] is looked at here, so --help or --version after a command word goes to that command
// instead.
int main(int argc, char** argv) {
    // No arguments at all is not an error: usage goes to stdout and the status is 0.
    if (argc < 2) {
        PrintUsage(stdout);
        return 0;
    }
    const std::string_view arg = argv[1];
    if (arg == "--help" || arg == "-h") {
        PrintUsage(stdout);
        return 0;
    }
    if (arg == "--version") {
        std::printf("lumatrans-cli %s\n%s", LUMATRANS_VERSION, luma::cli::LibraryVersions().c_str());
        return 0;
    }
    for (const auto& command : kCommands) {
        if (arg == command.Name) {
            // The command gets only the words after its own name; with nothing after it the vector
            // is empty.
            return command.Run(std::vector<std::string>(argv + 2, argv + argc));
        }
    }
    // Status 2 matches the usage-error status the commands use.
    std::fprintf(stderr, "lumatrans-cli: unknown command '%s'\n\n", argv[1]);
    PrintUsage(stderr);
    return 2;
}
