#pragma once
// TFileProgress: the file gauge of the batch run. The work of one file runs through stages (load,
// resample, colour reduction, watermarks, save); each stage reports its own percentage and the
// gauge shows the weighted sum over the stages this file goes through, so it moves with the
// work actually done. Reports are monotonic and only made when the whole percentage changes.

#include <cstdint>
#include <functional>

namespace luma {

enum class TFileStage : uint8_t { Load, Resample, Reduce, Watermark, Save };

class TFileProgress {
public:
    // `report` receives 0..100; the flags tell which optional stages the file goes through.
    TFileProgress(std::function<void(int32_t)> report, bool resample, bool reduce, bool watermark);

    // Starts a stage: the stages before it count as done.
    void Begin(TFileStage stage);
    // The current stage is `percent` (0..100) done.
    void Stage(int32_t percent);
    // The whole file is done.
    void Finish();

    int32_t Position() const { return shown_; }

private:
    void Show(int64_t position);

    std::function<void(int32_t)> report_;
    int32_t weights_[5] = {};
    int32_t total_ = 0;
    int32_t before_ = 0;  // weight of the stages before the current one
    int32_t current_ = 0;  // weight of the current stage
    int32_t shown_ = 0;
};

}  // namespace luma
