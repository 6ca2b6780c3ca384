/*
 * Filters the batch run's log lines for a terminal and draws a progress bar on err. KindOf sorts
 * each line by its fixed wording into problem, outcome and detail. AppendLog combines that with
 * the verbosity, the held file line and the show-next flag to decide what reaches out. Print,
 * SetOverall and SetFileProgress redraw the bar after each change, and RunEnded and PrintSummary
 * switch it off for good.
 */
#include "cli/terminal_batch_view.h"

#include <array>
#include <utility>

namespace luma::cli {

namespace {

enum class TLineKind { Problem, Outcome, Detail };

// The page's lines by what they tell: its texts are fixed, so their openings tell them apart.
TLineKind KindOf(const std::string& line) {
    // Problem is tested first, so a line that matches both lists counts as a problem.
    if (line.find("Failed") != std::string::npos || line.starts_with("  Warning:") ||
        line.find("NOT FOUND") != std::string::npos) {
        return TLineKind::Problem;
    }
    if (line.starts_with("Saving File: ") || line.starts_with("Copying ") || line.starts_with("Renaming ") ||
        line.ends_with(" Exists, skipping.") || line.starts_with("  Quality ") || line == "Processing Canceled!") {
        return TLineKind::Outcome;
    }
    return TLineKind::Detail;
}

}  // namespace

TTerminalBatchView::TTerminalBatchView(std::FILE* out, std::FILE* err, bool showProgress, TVerbosity verbosity)
    : out_(out), err_(err), showProgress_(showProgress), verbosity_(verbosity) {}

TTerminalBatchView::~TTerminalBatchView() { ClearBar(); }

void TTerminalBatchView::AppendLog(const std::string& line) {
    if (verbosity_ == TVerbosity::Verbose) return Print(line);
    // After a problem line ending in "NOT FOUND:", the very next line is printed, whatever its
    // kind or the verbosity.
    if (std::exchange(showNextLine_, false)) return Print(line);
    const TLineKind kind = KindOf(line);
    // Lines that name their file themselves start the next file; indented lines (and the two of a
    // missing watermark) belong to the file named by the last "Loading Image" line.
    const bool namesItsFile = !line.starts_with("  ") && !line.starts_with("Watermark") &&
                              !line.starts_with("Saving File: ");
    if (line.starts_with("Loading Image: ")) {
        fileLine_ = line;
        return;
    }
    // Example: "Loading Image: a.jpg" is held. An indented "  Warning: ..." keeps it, so it is
    // printed above the warning. A problem line starting in column 0 drops it here and is printed
    // alone.
    if (namesItsFile) fileLine_.clear();
    if (kind == TLineKind::Detail) return;
    if (kind == TLineKind::Outcome) {
        if (verbosity_ == TVerbosity::Quiet) return;
        if (line.starts_with("Saving File: ")) fileLine_.clear();  // it names the file from now on
        return Print(line);
    }
    if (!fileLine_.empty()) Print(std::exchange(fileLine_, {}));
    Print(line);
    showNextLine_ = line.ends_with("NOT FOUND:");
}

void TTerminalBatchView::Print(const std::string& line) {
    ClearBar();
    std::fputs(line.c_str(), out_);
    std::fputc('\n', out_);
    std::fflush(out_);
    DrawBar();
}

void TTerminalBatchView::SetOverall(int32_t position, int32_t maximum) {
    overall_ = position;
    overallMax_ = maximum;
    DrawBar();
}

void TTerminalBatchView::SetFileProgress(int32_t percent) {
    file_ = percent;
    DrawBar();
}

void TTerminalBatchView::RunEnded(bool) {
    // The closing status line and the summary follow: the bar is not drawn again.
    ClearBar();
    showProgress_ = false;
}

void TTerminalBatchView::PrintSummary(const std::vector<TFileOutcome>& outcomes) {
    ClearBar();
    showProgress_ = false;
    std::fputs((OutcomeSummary(outcomes) + "\n").c_str(), err_);
    std::fflush(err_);
}

void TTerminalBatchView::DrawBar() {
    if (!showProgress_ || overallMax_ <= 0) return;
    constexpr int kWidth = 30;
    // Example: 5 of 20 gives 5*30/20 = 7 '#' and 23 '.'. out is flushed first so pending log text
    // appears before the bar when both share a terminal.
    const int filled = overall_ * kWidth / overallMax_;
    std::fflush(out_);
    std::fprintf(err_, "\r[%s%s] %d/%d  file %3d%%", std::string(static_cast<size_t>(filled), '#').c_str(),
                 std::string(static_cast<size_t>(kWidth - filled), '.').c_str(), overall_, overallMax_, file_);
    std::fflush(err_);
    barShown_ = true;
}

void TTerminalBatchView::ClearBar() {
    if (!barShown_) return;
    std::fputs("\r\033[K", err_);
    std::fflush(err_);
    barShown_ = false;
}

std::string OutcomeSummary(const std::vector<TFileOutcome>& outcomes) {
    // Counts are indexed by the outcome's numeric value, and counts.at throws std::out_of_range
    // for a value of 7 or more. The damaged and not-reached counts are appended only when
    // non-zero.
    std::array<int, 7> counts{};
    for (TFileOutcome outcome : outcomes) ++counts.at(static_cast<size_t>(outcome));
    const auto count = [&counts](TFileOutcome outcome) { return std::to_string(counts.at(static_cast<size_t>(outcome))); };
    std::string line = count(TFileOutcome::Converted) + " converted, " + count(TFileOutcome::Copied) + " copied, " +
                       count(TFileOutcome::Renamed) + " renamed, " + count(TFileOutcome::Skipped) + " skipped, " +
                       count(TFileOutcome::Failed) + " failed";
    if (counts.at(static_cast<size_t>(TFileOutcome::DamagedSource)) > 0)
        line += ", " + count(TFileOutcome::DamagedSource) + " from damaged data";
    if (counts.at(static_cast<size_t>(TFileOutcome::NotReached)) > 0)
        line += ", " + count(TFileOutcome::NotReached) + " not reached";
    return line;
}

}  // namespace luma::cli
