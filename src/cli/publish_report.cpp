/*
 * Builds everything the FTP publishing commands print, without opening a connection.
 * ParseUploadArgs turns the `upload` arguments into a TUploadArgs, and ReplyLog, ProgressLine,
 * FileLine and SummaryLine each format one kind of line. TUploadReport ties these to a run: the
 * sender calls OnReply, OnProgress and OnFileDone as events arrive and Finish at the end, while
 * the report keeps the sent and failed counts and whether a bar is on err. Each print erases a
 * shown bar first, so no text is glued to it. WrittenFiles and DistinctFiles pick which files to
 * send.
 */
#include "cli/publish_report.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "batch/batch_run.h"
#include "ftp/publish_list.h"
#include "ftp/transfer_mode.h"
#include "util/ascii_case.h"

namespace luma::cli {

const char* const kUploadUsage =
    "Usage: lumatrans-cli upload [options] FILE...\n"
    "\n"
    "Sends files to the FTP server of a stored profile (see `lumatrans-cli profiles`): connects,\n"
    "changes to the profile's folder, sends the text files and then the binary files, each under\n"
    "its own name, and disconnects. A file is binary when its extension is on the list in\n"
    "binext.txt in the settings folder (one extension such as .jpg a line), or on the built-in\n"
    "list when there is no such file; every other file is sent as text. A file named twice is\n"
    "sent once; two different files of one name are refused, as one would replace the other.\n"
    "\n"
    "Options:\n"
    "  --profile NAME           the stored profile to send with (default: the current profile)\n"
    "  -v, --verbose            log the commands sent and the server's replies on standard error,\n"
    "                           \"> COMMAND\" and \"< 230 reply\" (a password shows as ****)\n"
    "  --cacert FILE            certificate authorities to check an FTPS server against\n"
    "\n"
    "Output: one line per file on standard output, \"sent FILE (binary)\" or \"FAILED FILE: reason\";\n"
    "a progress bar on standard error when it is a terminal; a closing count on standard error.\n"
    "\n"
    "Exit status: 0 every file arrived, 1 a file failed, the connection or login failed or the\n"
    "profile is not stored, 2 usage error (a FILE that does not exist included: then nothing is\n"
    "sent), 130 interrupted (Ctrl-C aborts the file in progress and ends the run).\n";

namespace {

// Splits on '\n' and drops every '\r', so CRLF and LF text give the same lines. A closing newline
// adds no empty line, but empty text gives one empty line, so callers may take front() without
// checking: "a\r\nb\n" gives {"a", "b"}.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') {
            lines.push_back(std::move(line));
            line.clear();
        } else {
            line.push_back(c);
        }
    }
    if (!line.empty() || lines.empty()) lines.push_back(std::move(line));
    return lines;
}

// "out/pics/x.jpg" gives "x.jpg"; a path without '/' is returned whole.
std::string NameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// A lone "-" and everything after "--" are files. --help returns at once, so errors later on the
// line are not reported. A repeated --profile or --cacert keeps the last value.
TUploadArgs ParseUploadArgs(const std::vector<std::string>& args) {
    TUploadArgs parsed;
    bool onlyFiles = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        if (onlyFiles || arg.empty() || arg[0] != '-' || arg == "-") {
            parsed.Files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            onlyFiles = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            parsed.Help = true;
            return parsed;
        }
        if (arg == "-v" || arg == "--verbose") {
            parsed.Verbose = true;
            continue;
        }
        std::string value;
        bool valueGiven = false;
        // Only a "--" option is split at '=': "--cacert=ca.pem" gives "--cacert" and "ca.pem".
        // "--verbose=1" reaches the check below as "--verbose" and is refused there, reported as
        // typed.
        if (const size_t eq = arg.find('='); eq != std::string::npos && arg.rfind("--", 0) == 0) {
            value = arg.substr(eq + 1);
            arg.resize(eq);
            valueGiven = true;
        }
        if (arg != "--profile" && arg != "--cacert") {
            parsed.Error = "unknown option " + args[i];
            return parsed;
        }
        if (!valueGiven) {
            if (i + 1 >= args.size()) {
                parsed.Error = "option " + arg + " needs a value";
                return parsed;
            }
            // The next argument is taken whatever it looks like, so "--profile -v" names a profile
            // "-v". The empty check below catches both "--profile=" and an empty next argument.
            value = args[++i];
        }
        if (value.empty()) {
            parsed.Error = "option " + arg + " needs a value";
            return parsed;
        }
        (arg == "--profile" ? parsed.Profile : parsed.CaFile) = value;
    }
    if (parsed.Files.empty()) parsed.Error = "no FILE given";
    return parsed;
}

std::string ReplyLog(const std::string& command, int replyCode, const std::string& replyText) {
    std::string log;
    if (!command.empty()) {
        // The password never reaches the log, whoever formed the command.
        const bool password = command.size() >= 4 && EqualsIgnoreAsciiCase(std::string_view(command).substr(0, 4), "PASS") &&
                              (command.size() == 4 || command[4] == ' ');
        // The match ignores case and needs PASS as a whole word: "pass secret" and a bare "PASS"
        // are masked, "PASSX" is not.
        log += "> " + (password ? std::string("PASS ****") : command) + "\n";
    }
    const std::string code = std::to_string(replyCode);
    const std::vector<std::string> lines = Lines(replyText);
    for (size_t i = 0; i < lines.size(); ++i) {
        // led: the line already begins with the code's digits, as the lines of a multi-line reply
        // such as "230-Welcome" do.
        const bool led = lines[i].rfind(code, 0) == 0;
        // Only the first line gets the code added: code 230 with text "Logged in" logs "< 230
        // Logged in", and empty text logs "< 230".
        if (i == 0 && !led) {
            log += "< " + code + (lines[i].empty() ? "" : " " + lines[i]) + "\n";
        } else {
            log += "< " + lines[i] + "\n";
        }
    }
    return log;
}

// Position is clamped to 0..total, and a total of 0 or less draws a full bar at 100%. Example: 512
// of 2048 bytes at index 1 of 5 gives percent 25 and filled 512*24/2048 = 6, so
// "[######..................] 2/5 x.jpg 25%".
std::string ProgressLine(const std::string& path, std::size_t index, std::size_t count, int64_t position,
                         int64_t total) {
    constexpr int64_t kWidth = 24;
    const int64_t done = total > 0 ? std::clamp<int64_t>(position, 0, total) : 0;
    const int64_t percent = total > 0 ? done * 100 / total : 100;
    const int64_t filled = total > 0 ? done * kWidth / total : kWidth;
    return "[" + std::string(static_cast<size_t>(filled), '#') + std::string(static_cast<size_t>(kWidth - filled), '.') +
           "] " + std::to_string(index + 1) + "/" + std::to_string(count) + " " + NameOf(path) + " " +
           std::to_string(percent) + "%";
}

// Only the first line of the error text is kept, and when it is empty the code stands in: error 7
// with no text gives "FAILED PATH: error 7".
std::string FileLine(const std::string& path, bool binary, int errorCode, const std::string& errorText) {
    if (errorCode == 0) return "sent " + path + (binary ? " (binary)" : " (text)");
    std::string reason = Lines(errorText).front();
    if (reason.empty()) reason = "error " + std::to_string(errorCode);
    return "FAILED " + path + ": " + reason;
}

std::string SummaryLine(std::size_t sent, std::size_t failed, std::size_t notSent) {
    std::string line = std::to_string(sent) + " sent, " + std::to_string(failed) + " failed";
    if (notSent > 0) line += ", " + std::to_string(notSent) + " not sent";
    return line;
}

// Outcomes and OutputFiles are paired by index up to the shorter list. DamagedSource outputs are
// kept along with converted, copied and renamed ones.
std::vector<std::string> WrittenFiles(const TBatchResult& result) {
    std::vector<std::string> written;
    const size_t n = std::min(result.OutputFiles.size(), result.Outcomes.size());
    for (size_t i = 0; i < n; ++i) {
        const TFileOutcome outcome = result.Outcomes[i];
        if (outcome == TFileOutcome::Converted || outcome == TFileOutcome::DamagedSource ||
            outcome == TFileOutcome::Copied || outcome == TFileOutcome::Renamed) {
            written.push_back(result.OutputFiles[i]);
        }
    }
    return DistinctFiles(written);
}

// Each path is added to a TPublishList in the order given, and the list's Paths() is the result,
// so which paths survive is decided there.
std::vector<std::string> DistinctFiles(const std::vector<std::string>& paths) {
    TPublishList list;
    for (const std::string& path : paths) list.Add(path);
    return list.Paths();
}

// count is the number of files in the run. It is shown in the bar and yields the not-sent figure
// in Finish.
TUploadReport::TUploadReport(std::FILE* out, std::FILE* err, bool showBar, bool verbose,
                             std::vector<std::string> binaryExtensions, std::size_t count)
    : out_(out),
      err_(err),
      showBar_(showBar),
      verbose_(verbose),
      binaryExtensions_(std::move(binaryExtensions)),
      count_(count) {}

// Leaves no half-drawn bar on the terminal, even when Finish is never called.
TUploadReport::~TUploadReport() { ClearBar(); }

// Silent unless verbose. preliminary_ and lastCommand_ are updated for every reply, so STOR
// answered by 150 logs "> STOR x" and "< 150 ...". The following 226 for that STOR then logs only
// "< 226 ...".
void TUploadReport::OnReply(const std::string& command, int replyCode, const std::string& replyText) {
    if (!verbose_) return;
    ClearBar();
    // The final reply after a preliminary one (150, then 226) answers the same command: shown once.
    const bool sameCommand = preliminary_ && command == lastCommand_;
    preliminary_ = replyCode >= 100 && replyCode < 200;
    lastCommand_ = command;
    std::fputs(ReplyLog(sameCommand ? std::string() : command, replyCode, replyText).c_str(), err_);
    std::fflush(err_);
}

// Called per block. Many blocks give the same 24-column, whole-percent line, and comparing with
// bar_ skips those writes. "\r\033[K" returns to the line start and erases it before the new bar.
void TUploadReport::OnProgress(const std::string& path, std::size_t index, int64_t position, int64_t total) {
    if (!showBar_) return;
    // Progress comes per block sent; the bar is drawn again only when what it shows changes.
    std::string line = ProgressLine(path, index, count_, position, total);
    if (barShown_ && line == bar_) return;
    std::fprintf(err_, "\r\033[K%s", line.c_str());
    std::fflush(err_);
    bar_ = std::move(line);
    barShown_ = true;
}

// The bar is erased first so the file line does not land inside it when out and err share a
// terminal. The label comes from IsBinaryFile with the extension list given at construction.
void TUploadReport::OnFileDone(const std::string& path, int errorCode, const std::string& errorText) {
    ClearBar();
    (errorCode == 0 ? sent_ : failed_) += 1;
    std::fprintf(out_, "%s\n", FileLine(path, IsBinaryFile(path, binaryExtensions_), errorCode, errorText).c_str());
    std::fflush(out_);
}

// Files neither sent nor failed count as not sent: count 5 with 3 sent and 1 failed prints "3
// sent, 1 failed, 1 not sent". The guard gives 0 when more files were reported than count.
void TUploadReport::Finish() {
    ClearBar();
    const size_t done = sent_ + failed_;
    std::fprintf(err_, "%s\n", SummaryLine(sent_, failed_, count_ > done ? count_ - done : 0).c_str());
    std::fflush(err_);
}

// Does nothing when no bar is shown, so each printing method may call it unconditionally.
void TUploadReport::ClearBar() {
    if (!barShown_) return;
    std::fputs("\r\033[K", err_);
    barShown_ = false;
}

}  // namespace luma::cli
