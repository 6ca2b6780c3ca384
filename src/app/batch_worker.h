#pragma once
// Runs a batch on a worker thread: the window starts it, the view forwards what the run shows,
// Cancel asks for the gentle end (the file in progress is finished), Stop for the quick one
// (closing the window), and the result comes back on the user-interface thread.

#include <QObject>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/ui_poster.h"
#include "batch/batch_run.h"
#include "batch/img_settings.h"

namespace luma {

class TBatchWorker {
public:
    using TFinishedEvent = std::function<void(const TBatchResult& result)>;

    // Created on the user-interface thread. The view is called from the worker thread (a
    // TQtBatchView forwards its calls) and must outlive the worker.
    explicit TBatchWorker(TBatchView& view);
    // Stops a run in progress and waits for its thread to end.
    ~TBatchWorker();
    TBatchWorker(const TBatchWorker&) = delete;
    TBatchWorker& operator=(const TBatchWorker&) = delete;

    // The engine, to set Jobs, Draft or FixedDate before Start, and to read OutputFiles after.
    TBatchRun& Run() { return run_; }

    // Starts the run; false (nothing started) while one is running. finished is called on the
    // user-interface thread once the run has returned; Running() is false by then. An exception
    // that ends the run comes back as a result that is Cancelled, with Error() set, and is thrown
    // again on the user-interface thread after finished returns, so that the application shows it.
    bool Start(const TImgSettings& settings, std::vector<std::string> sources, TFinishedEvent finished);

    // From Start until finished has been called.
    bool Running() const { return running_; }
    // "Cancel Processing": no further file is started.
    void Cancel() { run_.CancelRequested = true; }
    // Closing the window: the file in progress is abandoned. Does not wait.
    void Stop();
    // Stops a run and waits for its thread (the finished callback is then never called).
    void StopAndWait();

    // The exception that ended the last run, if any.
    std::exception_ptr Error() const { return error_; }

private:
    void Finish(const TBatchResult& result, const std::exception_ptr& error);

    TBatchRun run_;
    TUiPoster poster_;
    std::jthread thread_;
    TFinishedEvent finished_;
    TImgSettings settings_;
    std::vector<std::string> sources_;
    std::atomic<bool> running_{false};
    std::exception_ptr error_;
};

}  // namespace luma
