#pragma once
// The thumbnail page generator: from a list of images and the wizard's settings it writes, into the
// output folder, a thumbnail of every image, a smaller version or a copy of it, a page per image
// and one or more table pages with navigation between them.
//
// Generate() may run on any thread: it reports through a view (called on the running thread; a
// desktop view forwards each call to its own thread), asks nothing, opens nothing and returns a
// result record. StopRequested (the wizard's Stop) is seen at the start of every page, row and
// cell: the cell in progress is finished, the row closed, the page completed and written, and no
// further page started. The stop token stops sooner: an image being loaded, scaled or saved is
// dropped at once (its cell stays empty), then the page is closed the same way.
// Run() is the whole sequence for a caller on one thread: Generate(), then the first page opened
// in the browser, where a failure to open it is shown through the prompt.
//
// File names never become markup: in src and href values the characters " < > & are written as
// character references and # ? % are percent-encoded; captions get the character references. A
// source that cannot be loaded is skipped (reported through the view) and its cell stays empty.

#include <atomic>
#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "thumbpages/thumb_markup.h"
#include "thumbpages/thumb_settings.h"
#include "util/shell.h"

namespace luma {

class TImageComponent;
class TUserPrompt;

// The progress step of the wizard (and the terminal's stand-in for it). Called on the thread that
// runs the generator.
class TThumbView {
public:
    virtual ~TThumbView() = default;
    virtual void SetStatus(const std::string& text) = 0;
    virtual void SetProgressRange(int32_t minimum, int32_t maximum) = 0;
    virtual void SetProgress(int32_t position) = 0;
    virtual void SetStopEnabled(bool enabled) = 0;
    // A source was left out of its cell, or an output could not be written; message names the file.
    virtual void ReportProblem(const std::string& message) = 0;
    // The run is over. firstPage is the page to open in the browser (shown in "First Page:", with
    // "Open HTML Thumbnail Page" and "Upload Files..." enabled), empty when there is none.
    virtual void RunEnded(bool stopped, const std::string& firstPage) = 0;
};

inline constexpr const char* kStatusProcessing = "Processing...";
inline constexpr const char* kStatusCompleted = "Processing Completed!";
inline constexpr const char* kStatusAborted = "Processing ABORTED!";

// What a generator run leaves behind.
struct TThumbResult {
    bool Stopped = false;
    // The page to open in the browser: the first page, when the settings ask for it and the run
    // wrote pages and was not stopped; empty otherwise.
    std::string FirstPage;
    // Every file produced or referenced, in the order of production.
    std::vector<std::string> CreatedFiles;
    // Sources skipped and outputs that could not be written.
    int32_t Problems = 0;
};

class TThumbGenerator {
public:
    TThumbGenerator(TThumbView& view, TUserPrompt& prompt);
    ~TThumbGenerator();
    TThumbGenerator(const TThumbGenerator&) = delete;
    TThumbGenerator& operator=(const TThumbGenerator&) = delete;

    // Generates the site for `sources` (full paths, any order) on the calling thread. The output
    // folder must exist. A call while a run is going does nothing and returns an empty record.
    TThumbResult Generate(const TThumbSettings& settings, const std::vector<std::string>& sources,
                          std::stop_token stop = {});
    // Generate(), then opens the first page. False when a run is already going.
    bool Run(const TThumbSettings& settings, const std::vector<std::string>& sources);

    bool Running() const { return running_; }
    // Set by Stop (may come from another thread or a signal handler); cleared when a run starts.
    std::atomic<bool> StopRequested{false};
    // Whether the last run was stopped.
    bool Stopped() const { return stopped_; }

    // The last run's record (see TThumbResult).
    std::vector<std::string> CreatedFiles;
    std::string FirstPage;
    int32_t Problems = 0;

    // The opener for the first page; tests put a stand-in here.
    TShellLauncher Launcher = DefaultShellLauncher();

private:
    struct TRun;

    TThumbView& view_;
    TUserPrompt& prompt_;
    std::unique_ptr<TImageComponent> image_;
    std::atomic<bool> running_{false};
    bool stopped_ = false;
};

// The text of the page, per-image page and thumbnail helpers, for the wizard and for tests.

// Sorts full paths ascending by the locale's case-insensitive collation.
std::vector<std::string> SortedForPages(const std::vector<std::string>& paths);
// Pages needed for `count` images at rows x cols per page.
int32_t PageCount(int32_t count, int32_t rows, int32_t cols);

}  // namespace luma
