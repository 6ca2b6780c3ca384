#include "app/batch_worker.h"

namespace luma {

TBatchWorker::TBatchWorker(TBatchView& view) : run_(view), receiver_(std::make_unique<QObject>()) {}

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
        QMetaObject::invokeMethod(
            receiver_.get(), [this, result, error] { Finish(result, error); }, Qt::QueuedConnection);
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
    // A result still queued is dropped with the receiver; a later Start must not wait for it.
    receiver_ = std::make_unique<QObject>();
    running_ = false;
}

}  // namespace luma
