#pragma once
// The batch run: walks the source list in order and converts, copies or renames each file with
// one preset's settings, reporting on a processing page (the view) and leaving OutputFiles behind.
//
// Run() is the engine. It may run on any thread: it reports only through the view (whose calls
// arrive on the running thread; a desktop view forwards each one to its own thread), asks
// nothing and shows nothing, and returns a result record. Two ways to end it early:
// - CancelRequested ("Cancel Processing"): the file in progress is finished, later files are not
//   touched;
// - the stop token (closing the program, a second interrupt): the work stops within a few rows,
//   the file in progress is abandoned and nothing is written for it.
// RunBatch() is the whole sequence for a caller on one thread (the terminal, tests): the
// destination-folder question, the run, and the completion message from the result.
//
// With Jobs > 1 several files are converted at once, each in an image component of its own, so
// that a writer's parameters come from that file alone; names, OutputFiles and the log still
// follow list order.

#include <atomic>
#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "batch/img_settings.h"

namespace luma {

class TUserPrompt;
class TImageComponent;

// The processing page: the step title, the status label, the log, two gauges and the buttons.
// Called on the thread that runs the batch.
class TBatchView {
public:
    virtual ~TBatchView() = default;
    virtual void SetStepName(const std::string& text) = 0;      // lblStepName
    virtual void SetProgressText(const std::string& text) = 0;  // lblProgress
    virtual void AppendLog(const std::string& line) = 0;        // memoOutput
    virtual void ClearLog() = 0;
    virtual void SetOverall(int32_t position, int32_t maximum) = 0;  // pbOverall
    virtual void SetFileProgress(int32_t percent) = 0;               // pbFile, 0..100
    virtual void SetCancelEnabled(bool enabled) = 0;                 // btnCancelProcess
    // The run has ended: enables Finish, and Open Destination / Upload when not cancelled
    // (the Finish caption then becomes "Start Over").
    virtual void RunEnded(bool cancelled) = 0;
};

// What happened to one source file.
// DamagedSource: converted, but the source's data had errors (a truncated or corrupt JPEG decodes
// with the missing part grey); the output is written and the log says why it may be incomplete.
enum class TFileOutcome { Converted, Copied, Renamed, Skipped, Failed, NotReached, DamagedSource };

// What a run leaves behind.
struct TBatchResult {
    // False when the destination folder could not be created: no file was touched.
    bool Started = false;
    // Ended early by Cancel Processing or by the stop token.
    bool Cancelled = false;
    // Ended by the stop token (the file in progress was abandoned).
    bool Stopped = false;
    // One destination path per file the run went through, in list order.
    std::vector<std::string> OutputFiles;
    // One outcome per source file (NotReached after a cancel or stop).
    std::vector<TFileOutcome> Outcomes;
};

class TBatchRun {
public:
    explicit TBatchRun(TBatchView& view);
    // With the prompt that RunBatch uses for its questions and messages.
    TBatchRun(TBatchView& view, TUserPrompt& prompt);
    ~TBatchRun();
    TBatchRun(const TBatchRun&) = delete;
    TBatchRun& operator=(const TBatchRun&) = delete;

    // Converts `sources` (full paths, list order) with `settings` on the calling thread. A
    // missing destination folder is created; when that fails the result says not Started.
    TBatchResult Run(const TImgSettings& settings, const std::vector<std::string>& sources,
                     std::stop_token stop = {});

    // The one-thread sequence: makes sure the destination folder exists (showing the message
    // when it cannot be created; false then, and the run did not start), runs, and shows the
    // completion message unless the run was cancelled.
    bool RunBatch(const TImgSettings& settings, const std::vector<std::string>& sources);

    // Set from the view's Cancel button (any thread); seen before the next file starts.
    std::atomic<bool> CancelRequested{false};
    // Files converted at once (1: in order on the calling thread).
    int Jobs = 1;
    // Let the JPEG reader decode at a reduced scale that still covers the size box.
    bool Draft = false;
    // Resize JPEG files as they decode, without holding the full-size picture (the same output
    // bytes; off: every file is loaded whole first).
    bool Streaming = true;
    // The counter value of the first file's name suffix (the k-th file gets FirstIndex + k - 1), so
    // that a list split into slices run one by one gives the names of a single run.
    int32_t FirstIndex = 1;
    // Today's date for date suffixes; taken when the run starts unless set.
    std::unique_ptr<TDate> FixedDate;

    // The last run's OutputFiles and Outcomes (as in its result).
    std::vector<std::string> OutputFiles;
    std::vector<TFileOutcome> Outcomes;

    // The working image and the watermark image of the sequential run.
    TImageComponent& WorkImage() { return *imgWork_; }

private:
    struct TFileJob;
    class TFileWorker;

    void RunSequential(const TImgSettings& s, std::vector<TFileJob>& jobs, const std::stop_token& stop);
    void RunParallel(const TImgSettings& s, std::vector<TFileJob>& jobs, const std::stop_token& stop);
    void Emit(TFileJob& job, size_t index, size_t count);
    bool EndNow(const std::stop_token& stop) const { return CancelRequested || stop.stop_requested(); }

    TBatchView& view_;
    TUserPrompt* prompt_ = nullptr;
    std::unique_ptr<TImageComponent> imgWork_;
    std::unique_ptr<TImageComponent> imgWatermark_;
};

// Whether the settings ask for anything beyond copying or renaming the file.
bool NeedsProcessing(const TImgSettings& s);
// The same for one file: a JPEG held to a size budget is encoded even when nothing else changes.
bool NeedsProcessing(const TImgSettings& s, const std::string& destination);

// The completion message the front end shows after a run that was not cancelled.
inline constexpr const char* kCompletedCaption = "Completed";
inline constexpr const char* kCompletedText = "Image Processing Complete!";

}  // namespace luma
