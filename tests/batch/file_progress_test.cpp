/*
 * Tests TFileProgress, which folds each stage's own 0 to 100 reports into one rising gauge passed
 * to a callback. The three constructor flags say whether resample, reduce and watermark run
 * between load and save, and Begin opens each stage before its Stage reports.
 */
#include "batch/file_progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace luma {
namespace {

// Every combination of optional stages: the gauge only rises, and it reaches 100 exactly at the end.
TEST(FileProgress, MonotonicOverEveryStageAndFullAtTheEnd) {
    // The three bits of mask switch resample, reduce and watermark, so 0 to 7 covers all eight
    // combinations; mask 5, for example, runs Load, Resample, Watermark, Save.
    for (int mask = 0; mask < 8; ++mask) {
        const bool resample = (mask & 1) != 0, reduce = (mask & 2) != 0, watermark = (mask & 4) != 0;
        SCOPED_TRACE(mask);
        std::vector<int32_t> shown;
        TFileProgress progress([&](int32_t p) { shown.push_back(p); }, resample, reduce, watermark);
        std::vector<TFileStage> stages{TFileStage::Load};
        if (resample) stages.push_back(TFileStage::Resample);
        if (reduce) stages.push_back(TFileStage::Reduce);
        if (watermark) stages.push_back(TFileStage::Watermark);
        stages.push_back(TFileStage::Save);
        for (TFileStage stage : stages) {
            progress.Begin(stage);
            // Steps of 7 stop at 98, so each stage's 100 comes only from the call below.
            for (int32_t p = 0; p <= 100; p += 7) progress.Stage(p);
            progress.Stage(50);  // a stage reporting backwards never moves the gauge back
            progress.Stage(100);
        }
        ASSERT_FALSE(shown.empty());
        EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
        EXPECT_EQ(std::adjacent_find(shown.begin(), shown.end()), shown.end()) << "repeated reports";
        EXPECT_EQ(shown.back(), 100);
        progress.Finish();
        EXPECT_EQ(shown.back(), 100);
        // Finish after every stage has reached 100 must not report 100 a second time.
        EXPECT_EQ(std::count(shown.begin(), shown.end(), 100), 1);
    }
}

// Only resample is on, so the gauge after resample must still leave room for the save.
TEST(FileProgress, StagesTakeTheirShareOfTheGauge) {
    int32_t last = 0;
    TFileProgress progress([&](int32_t p) { last = p; }, true, false, false);
    progress.Begin(TFileStage::Load);
    progress.Stage(100);
    const int32_t afterLoad = last;
    progress.Begin(TFileStage::Resample);
    progress.Stage(100);
    const int32_t afterResample = last;
    EXPECT_GT(afterLoad, 0);
    EXPECT_GT(afterResample, afterLoad);
    EXPECT_LT(afterResample, 100) << "the save is still to come";
}

}  // namespace
}  // namespace luma
