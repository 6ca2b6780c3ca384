#include "app/batch_worker.h"

namespace luma {

TBatchWorker::TBatchWorker(TBatchView& view) : run_(view) {}

TBatchWorker::~TBatchWorker() { StopAndWait(); }

bool TBatchWorker::Start(const TImgSettings& settings, std::vector<std::string> sources, TFinishedEvent finished) {
    if (running_) return false;
    // The previous thread has ended (its result was delivered); join it before starting anew.
    if (thread_.joinable()) thread_.join();
    settings_ = settings;
    sources_ = std::move(sources);
    finished_ = std::move(finished);
    error_ = nullptr;
    run_.CancelRequested = false;
    running_ = true;
    thread_ = std::jthread([this](std::stop_token stop) {
        TBatchResult result;
        std::exception_ptr error;
        try {
            result = run_.Run(settings_, sources_, stop);
        } catch (...) {
            error = std::current_exception();
            result.Started = true;
            result.Cancelled = true;
            result.Stopped = stop.stop_requested();
        }
        poster_.Post([this, result, error] { Finish(result, error); });
    });
    return true;
}

void TBatchWorker::Finish(const TBatchResult& result, const std::exception_ptr& error) {
    if (thread_.joinable()) thread_.join();
    running_ = false;
    error_ = error;
    if (finished_) finished_(result);
    if (error) std::rethrow_exception(error);
}

void TBatchWorker::Stop() {
    if (thread_.joinable()) thread_.request_stop();
}

void TBatchWorker::StopAndWait() {
    Stop();
    if (thread_.joinable()) thread_.join();
    // A result still queued is dropped; a later Start must not wait for it.
    poster_.DropPending();
    running_ = false;
}

}  // namespace luma
