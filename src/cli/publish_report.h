#pragma once
// What the commands that publish over FTP print, and the arguments of `upload`, apart from any
// connection: the parsing, the lines of the report and the choice of the files a run wrote.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace luma {
struct TBatchResult;
}

namespace luma::cli {

struct TUploadArgs {
    std::string Profile;  // empty: the current profile
    bool Verbose = false;
    std::string CaFile;
    std::vector<std::string> Files;
    bool Help = false;
    std::string Error;  // non-empty: usage error
};

TUploadArgs ParseUploadArgs(const std::vector<std::string>& args);

extern const char* const kUploadUsage;

// The log of one server reply: "> COMMAND" (none for the greeting) and "< " before each line of
// the reply, the first one led by the reply code unless the text already starts with it. A PASS
// command shows as "PASS ****" whatever it holds.
std::string ReplyLog(const std::string& command, int replyCode, const std::string& replyText);

// The progress bar of the file at index (from 0) of count: bar, file number, name and percent.
std::string ProgressLine(const std::string& path, std::size_t index, std::size_t count, int64_t position,
                         int64_t total);

// "sent PATH (binary)" or "sent PATH (text)"; "FAILED PATH: reason" for an error.
std::string FileLine(const std::string& path, bool binary, int errorCode, const std::string& errorText);

// "3 sent, 1 failed", with ", 2 not sent" when files were left.
std::string SummaryLine(std::size_t sent, std::size_t failed, std::size_t notSent);

// The files a batch run wrote: the output paths of the converted, copied and renamed sources, in
// list order, each once. Skipped and failed sources leave nothing of this run behind.
std::vector<std::string> WrittenFiles(const TBatchResult& result);

// Each path once (the same file named twice counts once), in the order given.
std::vector<std::string> DistinctFiles(const std::vector<std::string>& paths);

// Prints an upload run as its events arrive: the file lines on out, the reply log (verbose) and
// the progress bar (showBar, for a terminal) on err.
class TUploadReport {
public:
    TUploadReport(std::FILE* out, std::FILE* err, bool showBar, bool verbose,
                  std::vector<std::string> binaryExtensions, std::size_t count);
    ~TUploadReport();
    TUploadReport(const TUploadReport&) = delete;
    TUploadReport& operator=(const TUploadReport&) = delete;

    void OnReply(const std::string& command, int replyCode, const std::string& replyText);
    void OnProgress(const std::string& path, std::size_t index, int64_t position, int64_t total);
    void OnFileDone(const std::string& path, int errorCode, const std::string& errorText);
    // The closing count on err.
    void Finish();

    std::size_t Sent() const { return sent_; }
    std::size_t Failed() const { return failed_; }

private:
    void ClearBar();

    std::FILE* out_;
    std::FILE* err_;
    bool showBar_;
    bool verbose_;
    bool preliminary_ = false;  // the last reply shown was a 1xx: the next answers the same command
    std::string lastCommand_;
    std::vector<std::string> binaryExtensions_;
    std::size_t count_;
    std::size_t sent_ = 0;
    std::size_t failed_ = 0;
    bool barShown_ = false;
    std::string bar_;  // the line shown while barShown_
};

}  // namespace luma::cli
