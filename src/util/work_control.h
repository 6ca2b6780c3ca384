#pragma once
// TWorkControl: what long work receives from its caller: a stop token, polled at fixed points
// (after a row, a column block, a learning step), and a progress handler that receives the
// percentage of the work done so far. Both may be empty: the work then runs to its end silently.
//
// Work that sees a stop returns early and leaves its result unfinished; the caller checks
// StopRequested() afterwards and throws the result away. Stopping is cooperative only: nothing
// is interrupted between two polls.

#include <concepts>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <utility>

namespace luma {

class TWorkControl {
public:
    using TPercentHandler = std::function<void(int32_t percent)>;

    TWorkControl() = default;
    TWorkControl(TPercentHandler progress, std::stop_token stop)
        : progress_(std::move(progress)), stop_(std::move(stop)) {}
    // Any callable taking a percentage (so a lambda can be passed where progress is asked for).
    template <typename F>
        requires(std::invocable<F&, int32_t> && !std::same_as<std::remove_cvref_t<F>, TWorkControl>)
    TWorkControl(F&& progress)  // NOLINT(google-explicit-constructor): a handler is a control
        : progress_(std::forward<F>(progress)) {}

    // True once the caller asked the work to stop.
    bool StopRequested() const noexcept { return stop_.stop_requested(); }
    const std::stop_token& StopToken() const noexcept { return stop_; }

    // Whether anyone listens to progress.
    explicit operator bool() const noexcept { return static_cast<bool>(progress_); }
    // Reports a percentage 0..100 (ignored without a handler).
    void operator()(int32_t percent) const {
        if (progress_) progress_(percent);
    }

private:
    TPercentHandler progress_;
    std::stop_token stop_;
};

}  // namespace luma
