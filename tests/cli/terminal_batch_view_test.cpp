// The batch page on a terminal: the progress bar never runs into a line printed after it.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/terminal_batch_view.h"

namespace luma::cli {
namespace {

// Standard output and standard error on one terminal: both streams into one buffer.
class TSharedTerminal {
public:
    TSharedTerminal() : stream_(open_memstream(&data_, &size_)) {}
    ~TSharedTerminal() {
        if (stream_) std::fclose(stream_);
        std::free(data_);
    }
    TSharedTerminal(const TSharedTerminal&) = delete;
    TSharedTerminal& operator=(const TSharedTerminal&) = delete;
    std::FILE* Stream() { return stream_; }
    std::string Text() {
        std::fflush(stream_);
        return std::string(data_, size_);
    }

private:
    char* data_ = nullptr;
    size_t size_ = 0;
    std::FILE* stream_;
};

TEST(TerminalBatchView, TheBarIsClearedBeforeEveryLineAndTheSummary) {
    TSharedTerminal terminal;
    ASSERT_NE(terminal.Stream(), nullptr);
    {
        TTerminalBatchView view(terminal.Stream(), terminal.Stream(), true, TVerbosity::Verbose);
        view.SetOverall(0, 2);
        view.AppendLog("Loading Image: /in/a.bmp");
        view.SetFileProgress(50);
        view.AppendLog("Saving File: /out/a.bmp");
        view.SetOverall(1, 2);
        view.AppendLog("Loading Image: /in/b.bmp");
        view.AppendLog("  Failed: broken");
        view.SetOverall(2, 2);
        view.RunEnded(false);
        view.AppendLog("Finished!");
        view.PrintSummary({TFileOutcome::Converted, TFileOutcome::Failed});
    }
    const std::string text = terminal.Text();
    ASSERT_NE(text.find("] 2/2  file "), std::string::npos) << "the bar was drawn";
    // Every bar ends in "%" and is followed by the clearing sequence or by the bar drawn again over
    // it, never by other text.
    for (size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 1)) {
        const std::string next = text.substr(at + 1, 4);
        EXPECT_TRUE(next == "\r\033[K" || next.starts_with("\r[")) << "after byte " << at << ": " << next;
    }
    EXPECT_TRUE(text.ends_with("Finished!\n1 converted, 0 copied, 0 renamed, 0 skipped, 1 failed\n")) << text;
}

}  // namespace
}  // namespace luma::cli
