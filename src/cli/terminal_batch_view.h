#pragma once
// The batch run's page on a terminal. The log lines go to `out` at one of three levels, the progress
// bar and the closing summary to `err`:
// - quiet: only the lines that report a problem (a failure, damaged data, a missing watermark),
//   each under the line that names its file;
// - normal: besides those, one line per file saying what became of it (saved, copied, renamed,
//   skipped) and the end of an interrupted run;
// - verbose: every line of the page (loading, each step, the closing status).
// The bar is drawn only when asked for (standard error is a terminal) and is cleared before anything
// else is printed, so that no line is glued to it.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "batch/batch_run.h"

namespace luma::cli {

enum class TVerbosity { Quiet, Normal, Verbose };

class TTerminalBatchView final : public TBatchView {
public:
    TTerminalBatchView(std::FILE* out, std::FILE* err, bool showProgress, TVerbosity verbosity);
    ~TTerminalBatchView() override;
    TTerminalBatchView(const TTerminalBatchView&) = delete;
    TTerminalBatchView& operator=(const TTerminalBatchView&) = delete;

    void SetStepName(const std::string&) override {}
    void SetProgressText(const std::string&) override {}
    void AppendLog(const std::string& line) override;
    void ClearLog() override {}
    void SetOverall(int32_t position, int32_t maximum) override;
    void SetFileProgress(int32_t percent) override;
    void SetCancelEnabled(bool) override {}
    void RunEnded(bool cancelled) override;

    // Clears the bar for good and prints the closing line that counts the outcomes.
    void PrintSummary(const std::vector<TFileOutcome>& outcomes);

private:
    void Print(const std::string& line);
    void DrawBar();
    void ClearBar();

    std::FILE* out_;
    std::FILE* err_;
    bool showProgress_;
    TVerbosity verbosity_;
    std::string fileLine_;      // the line naming the file in progress, until something shows it
    bool showNextLine_ = false;  // a problem line continued on the next line
    bool barShown_ = false;
    int32_t overall_ = 0, overallMax_ = 0, file_ = 0;
};

// "3 converted, 0 copied, 0 renamed, 1 skipped, 0 failed" and the counts that are not zero of
// damaged sources and files not reached.
std::string OutcomeSummary(const std::vector<TFileOutcome>& outcomes);

}  // namespace luma::cli
