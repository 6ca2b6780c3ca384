/*
 * Turns each stage's own percentage into one file gauge that never moves back. The constructor
 * fixes a weight per stage, with zero for the optional stages the file skips. Begin counts the
 * earlier stages as done, Stage adds the current stage's share, and Show reports only rises.
 * Stages should begin in enum order; otherwise the gauge holds still until it catches up.
 */
#include "batch/file_progress.h"

#include <algorithm>
#include <utility>

namespace luma {

namespace {

// Shares of a file's time, measured on photographs converted with the built-in presets: decoding
// dominates, the save comes next, a palette reduction is about as costly as the resize.
constexpr int32_t kLoadWeight = 45;
constexpr int32_t kResampleWeight = 20;
constexpr int32_t kReduceWeight = 15;
constexpr int32_t kWatermarkWeight = 5;
constexpr int32_t kSaveWeight = 20;

}  // namespace

TFileProgress::TFileProgress(std::function<void(int32_t)> report, bool resample, bool reduce,
                             bool watermark)
    : report_(std::move(report)) {
    weights_[static_cast<int>(TFileStage::Load)] = kLoadWeight;
    weights_[static_cast<int>(TFileStage::Resample)] = resample ? kResampleWeight : 0;
    weights_[static_cast<int>(TFileStage::Reduce)] = reduce ? kReduceWeight : 0;
    weights_[static_cast<int>(TFileStage::Watermark)] = watermark ? kWatermarkWeight : 0;
    weights_[static_cast<int>(TFileStage::Save)] = kSaveWeight;
    // Load and Save always carry weight, so total_ is never zero and the divisions below are
    // defined.
    for (int32_t w : weights_) total_ += w;
}

void TFileProgress::Begin(TFileStage stage) {
    before_ = 0;
    for (int i = 0; i < static_cast<int>(stage); ++i) before_ += weights_[i];
    current_ = weights_[static_cast<int>(stage)];
    Show(static_cast<int64_t>(before_) * 100 / total_);
}

void TFileProgress::Stage(int32_t percent) {
    const int64_t done = static_cast<int64_t>(before_) * 100 +
                         static_cast<int64_t>(current_) * std::clamp(percent, 0, 100);
    Show(done / total_);
}

void TFileProgress::Finish() { Show(100); }

void TFileProgress::Show(int64_t position) {
    const auto value = static_cast<int32_t>(std::clamp<int64_t>(position, 0, 100));
    // shown_ starts at 0, so a 0 is never reported.
    if (value <= shown_) return;
    shown_ = value;
    if (report_) report_(value);
}

}  // namespace luma
