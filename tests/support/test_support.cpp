/*
 * Implements the shared test helpers: data folders fixed at build time by LUMA_SOURCE_DIR and
 * LUMA_TESTDATA_DIR, a scratch folder that deletes itself, whole-file byte reading and writing,
 * and shell command runners built on popen. RunQuiet, HaveCommand and PillowPython all go through
 * RunCommand. ShellQuote wraps each argument so that paths with spaces or quotes reach the shell
 * as one word.
 */
#include "support/test_support.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace luma::test {

std::filesystem::path SourceDir() { return LUMA_SOURCE_DIR; }

std::filesystem::path TestDataDir() { return LUMA_TESTDATA_DIR; }

bool HaveTestData() {
    // The error_code overload makes a missing or unreadable corpus folder give false instead of
    // throwing; the corpus counts as present only when MANIFEST.md is a regular file.
    std::error_code ec;
    return std::filesystem::is_regular_file(TestDataDir() / "MANIFEST.md", ec);
}

TempDir::TempDir() {
    // mkdtemp overwrites the trailing XXXXXX in place, so the pattern must be a writable buffer,
    // and path_ is taken from it only after the call succeeds.
    std::string pattern = (std::filesystem::temp_directory_path() / "lumatest-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Tests may leave read-only folders behind; make them writable so they can be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Any error is stored in ec and ends the loop, but remove_all below is still attempted.
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(path_, ec);
}

std::string ReadFileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + file.string());
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFileBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot create " + file.string());
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TCommandResult RunCommand(const std::string& commandLine) {
    TCommandResult result;
    FILE* pipe = ::popen(commandLine.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
    const int raw = ::pclose(pipe);
    // A command ended by a signal reports -1, the same value as a command whose pipe could not be
    // opened.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return result;
}

int RunQuiet(const std::string& commandLine) {
    // The braces group the whole command line, so one redirection silences every command in it,
    // including sequences and pipelines.
    return RunCommand("{ " + commandLine + "; } >/dev/null 2>&1").status;
}

bool HaveCommand(const std::string& name) { return RunQuiet("command -v " + ShellQuote(name)) == 0; }

const std::string& PillowPython() {
    // The search runs once per program; the static keeps its answer, even an empty one, for all
    // later calls.
    static const std::string found = [] {
        const TCommandResult onPath = RunCommand("which -a python3 2>/dev/null");
        std::vector<std::string> candidates = {"/usr/bin/python3"};
        std::istringstream lines(onPath.out);
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty()) candidates.push_back(line);
        }
        for (const std::string& python : candidates) {
            if (RunQuiet(ShellQuote(python) + " -c 'import PIL'") == 0) return python;
        }
        return std::string();
    }();
    return found;
}

std::string ShellQuote(const std::filesystem::path& path) {
    std::string quoted = "'";
    for (char c : path.string()) {
        if (c == '\'') {
            // A single quote cannot appear inside single quotes, so it closes the quote, adds an
            // escaped quote and reopens: it's becomes 'it'\''s'.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

}  // namespace luma::test
