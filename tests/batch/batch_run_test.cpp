/*
 * Drives TBatchRun end to end over small BMP files made in a temporary folder, and checks what it
 * writes to disk, what it shows through a recording view, and the outcome it reports per file.
 * Each test builds sources with MakeSources from the fixture's settings, may adjust those
 * settings, runs the batch either through RunBatch (which also reports to a recording prompt) or
 * through Run (which returns a TBatchResult and can take a stop token), and then compares logs,
 * outcomes and files. CancelRequested finishes the file in progress, while a stop request abandons
 * it. Runs with one and with several jobs must give the same log order and outputs.
 */
#include "batch/batch_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <stop_token>
#include <thread>

#include "batch/batch_plan.h"
#include "batch_test_support.h"
#include "formats/metadata_policy.h"
#include "support/test_support.h"
#include "util/recording_prompt.h"

namespace luma {
namespace {

namespace fs = std::filesystem;

class BatchRunTest : public ::testing::Test {
protected:
    // The preset's defaults are overridden so that every conversion writes a BMP into "out" and
    // fits the picture inside a 20 x 20 box.
    void SetUp() override {
        fs::create_directories(dir_ / "in");
        settings_ = DefaultSettings(kPresets[0], (dir_ / "out").string());
        settings_.ImgFormat = ofBMP;
        settings_.ImgResize = scCustom;
        settings_.ImgWidth = 20;
        settings_.ImgHeight = 20;
    }

    // Source paths come back in creation order, so index i in the results matches "p<i>.bmp".
    std::vector<std::string> MakeSources(int count) {
        std::vector<std::string> sources;
        for (int i = 0; i < count; ++i) {
            const std::string path = (dir_ / "in" / ("p" + std::to_string(i) + ".bmp")).string();
            // 40 x 30 red pixels (0x00BBGGRR), large enough that the 20 x 20 box shrinks it and
            // the resize step actually runs.
            test::WriteSolidImage(path, 40, 30, 0x0000FF);
            sources.push_back(path);
        }
        return sources;
    }

    // Builds the path of a file in the output folder; the run's outputs are compared against these
    // strings exactly.
    std::string Out(const std::string& name) { return (dir_ / "out" / name).string(); }

    test::TempDir dir_;
    TImgSettings settings_;
    test::TRecordingView view_;
    TRecordingPrompt prompt_;
};

// With renaming on, outputs are numbered from 01 in list order, and each file logs load, resize,
// colour depth and save before the single closing "Finished!".
TEST_F(BatchRunTest, ConvertsEveryFileWithTheExactLog) {
    const auto sources = MakeSources(2);
    TBatchRun run(view_, prompt_);
    ASSERT_TRUE(run.RunBatch(settings_, sources));
    EXPECT_EQ(run.OutputFiles, (std::vector<std::string>{Out("filename_01.bmp"), Out("filename_02.bmp")}));
    const std::string in = (dir_ / "in").string() + "/";
    EXPECT_EQ(view_.log, (std::vector<std::string>{
                             "Loading Image: " + in + "p0.bmp", "  Resizing Image...",
                             "  Changing Color Depth...", "Saving File: " + Out("filename_01.bmp"),
                             "Loading Image: " + in + "p1.bmp", "  Resizing Image...",
                             "  Changing Color Depth...", "Saving File: " + Out("filename_02.bmp"),
                             "Finished!"}));
    EXPECT_EQ(view_.stepName, "Processing Files - Finished");
    EXPECT_EQ(view_.overall, 2);
    EXPECT_FALSE(view_.endedCancelled);
    ASSERT_EQ(prompt_.messages.size(), 1u);
    EXPECT_EQ(prompt_.messages[0].caption, "Completed");
    EXPECT_EQ(prompt_.messages[0].text, "Image Processing Complete!");

    // Fitting 40 x 30 into 20 x 20 keeps the aspect ratio: the width limits the scale to 1/2,
    // giving 20 x 15.
    TImageComponent result;
    result.LoadImageFile(Out("filename_01.bmp"));
    EXPECT_EQ(result.ImageBuffer().Width(), 20);
    EXPECT_EQ(result.ImageBuffer().Height(), 15);
}

// CancelRequested is set when the step title for file 3 appears, so file 3 is still written and
// file 4 is never started; no completion message is shown.
TEST_F(BatchRunTest, CancelDuringTheThirdFileFinishesItAndStops) {
    const auto sources = MakeSources(10);
    TBatchRun run(view_, prompt_);
    view_.onStepName = [&] {
        if (view_.stepName == "Processing Files - 3 of 10") run.CancelRequested = true;
    };
    ASSERT_TRUE(run.RunBatch(settings_, sources));
    EXPECT_EQ(run.OutputFiles.size(), 3u);
    EXPECT_TRUE(fs::exists(Out("filename_03.bmp")));
    EXPECT_FALSE(fs::exists(Out("filename_04.bmp")));
    EXPECT_EQ(view_.progressText, "Processing Canceled!");
    EXPECT_EQ(view_.stepName, "Processing Files - Did not Finish");
    EXPECT_TRUE(view_.endedCancelled);
    EXPECT_TRUE(prompt_.messages.empty());
}

// sources[4] begins with "BM" but has no valid header, so it is read as a bitmap and fails. Its
// planned name stays in OutputFiles while no file is written for it, and the remaining files still
// convert.
TEST_F(BatchRunTest, AnUnreadableFileIsAbandonedLoggedAndTheRunGoesOn) {
    for (int jobs : {1, 3}) {
        SCOPED_TRACE(jobs);
        // Clears the outputs of the previous pass so that the existence checks reflect only this
        // pass.
        fs::remove_all(dir_ / "out");
        auto sources = MakeSources(10);
        test::WriteFileBytes(sources[4], "BM not really a bitmap");
        TBatchRun run(view_, prompt_);
        run.Jobs = jobs;
        ASSERT_TRUE(run.RunBatch(settings_, sources));
        EXPECT_EQ(run.OutputFiles.size(), 10u);
        EXPECT_EQ(run.OutputFiles[4], Out("filename_05.bmp"));
        EXPECT_EQ(run.Outcomes[4], TFileOutcome::Failed);
        EXPECT_FALSE(fs::exists(Out("filename_05.bmp")));
        EXPECT_TRUE(fs::exists(Out("filename_10.bmp")));
        EXPECT_EQ(view_.progressText, "Finished!");
        int failedLines = 0;
        for (const auto& line : view_.log) failedLines += line.rfind("  Failed: ", 0) == 0;
        EXPECT_EQ(failedLines, 1);
    }
}

// The sequential log is copied before the parallel run reuses the same view, so the two logs can
// be compared line by line.
TEST_F(BatchRunTest, ParallelRunLogsInListOrderLikeTheSequentialOne) {
    const auto sources = MakeSources(6);
    TBatchRun sequential(view_, prompt_);
    ASSERT_TRUE(sequential.RunBatch(settings_, sources));
    const auto sequentialLog = view_.log;
    fs::remove_all(dir_ / "out");
    TBatchRun parallel(view_, prompt_);
    parallel.Jobs = 3;
    ASSERT_TRUE(parallel.RunBatch(settings_, sources));
    EXPECT_EQ(view_.log, sequentialLog);
    EXPECT_EQ(parallel.OutputFiles, sequential.OutputFiles);
}

// Same folder and no renaming make each destination the source itself, so
// owOverwriteUnlessOriginal skips every file; owOverwrite then replaces the source with its
// 20-pixel-wide conversion.
TEST_F(BatchRunTest, OverwriteUnlessOriginalSkipsTheSourceItself) {
    auto sources = MakeSources(2);
    settings_.OutFolderSame = true;
    settings_.OutRename = false;
    settings_.OutOverwrite = owOverwriteUnlessOriginal;
    TBatchRun run(view_, prompt_);
    ASSERT_TRUE(run.RunBatch(settings_, sources));
    EXPECT_EQ(view_.log.front(), "p0.bmp Exists, skipping.");
    EXPECT_EQ(run.Outcomes[1], TFileOutcome::Skipped);

    settings_.OutOverwrite = owOverwrite;
    ASSERT_TRUE(run.RunBatch(settings_, sources));
    EXPECT_EQ(run.Outcomes[0], TFileOutcome::Converted);
    TImageComponent result;
    result.LoadImageFile(sources[0]);
    EXPECT_EQ(result.ImageBuffer().Width(), 20) << "the source was replaced by its conversion";
}

// Settings that ask for no change at all, so the run copies or renames the file instead of
// converting it.
class CopyOrRenameTest : public BatchRunTest {
protected:
    void SetUp() override {
        BatchRunTest::SetUp();
        settings_.ImgFormat = ofSameAsOriginal;
        settings_.ImgResize = scNoResize;
        settings_.ImgColors = ccNoChange;
        settings_.Metadata = mpKeep;  // a file left as it is (no camera data to drop)
    }
};

// With no renaming in the same folder, source and destination are the same path, and the file
// still exists afterwards.
TEST_F(CopyOrRenameTest, SameFolderWithoutRenamingRenamesEachFileOntoItself) {
    const auto sources = MakeSources(2);
    settings_.OutFolderSame = true;
    settings_.OutRename = false;
    TBatchRun run(view_, prompt_);
    ASSERT_TRUE(run.RunBatch(settings_, sources));
    EXPECT_EQ(view_.log[0], "Renaming p0.bmp to " + sources[0]);
    EXPECT_EQ(run.Outcomes[1], TFileOutcome::Renamed);
    EXPECT_TRUE(fs::exists(sources[0]));
}

// p1.bmp already exists in the output folder and the preset's default overwrite policy applies, so
// it is left untouched and nothing is logged for it.
TEST_F(CopyOrRenameTest, SpecifiedFolderCopiesAndSkipsExistingFilesSilently) {
    const auto sources = MakeSources(2);
    settings_.OutRename = false;
    fs::create_directories(dir_ / "out");
    test::WriteFileBytes(Out("p1.bmp"), "keep me");
    TBatchRun run(view_, prompt_);
    ASSERT_TRUE(run.RunBatch(settings_, sources));
    EXPECT_EQ(view_.log, (std::vector<std::string>{"Copying p0.bmp to " + Out("p0.bmp"), "Finished!"}));
    EXPECT_EQ(test::ReadFileBytes(Out("p1.bmp")), "keep me");
}

// filename_01.bmp already exists, so the first run only logs "Finished!" and keeps the source.
// With owOverwrite the rename replaces the target and the source disappears.
TEST_F(CopyOrRenameTest, RenamingInPlaceRespectsTheExistingFilePolicy) {
    auto sources = MakeSources(1);
    settings_.OutFolderSame = true;
    const std::string target = (dir_ / "in" / "filename_01.bmp").string();
    test::WriteFileBytes(target, "already here");
    TBatchRun run(view_, prompt_);
    ASSERT_TRUE(run.RunBatch(settings_, sources));
    EXPECT_EQ(view_.log, std::vector<std::string>{"Finished!"});
    EXPECT_TRUE(fs::exists(sources[0]));

    settings_.OutOverwrite = owOverwrite;
    ASSERT_TRUE(run.RunBatch(settings_, sources));
    EXPECT_EQ(view_.log.front(), "Renaming p0.bmp to " + target);
    EXPECT_FALSE(fs::exists(sources[0]));
    EXPECT_NE(test::ReadFileBytes(target), "already here");
}

// A plain file named "blocker" makes "blocker/sub" impossible to create. The run then fails before
// any file, never calls RunEnded, and reports through one prompt message.
TEST_F(BatchRunTest, AFolderThatCannotBeCreatedStopsBeforeTheFirstFile) {
    test::WriteFileBytes(dir_ / "blocker", "x");
    settings_.OutFolderName = (dir_ / "blocker" / "sub").string();
    TBatchRun run(view_, prompt_);
    EXPECT_FALSE(run.RunBatch(settings_, MakeSources(1)));
    EXPECT_EQ(view_.runEnded, 0);
    ASSERT_EQ(prompt_.messages.size(), 1u);
}

// Unlike CancelRequested, a stop request abandons the file in progress: file 3 becomes NotReached,
// is not logged as failed, and leaves no partial output in the folder.
TEST_F(BatchRunTest, StopDuringTheThirdFileAbandonsItAndWritesNothingForIt) {
    const auto sources = MakeSources(10);
    std::stop_source stop;
    view_.onStepName = [&] {
        if (view_.stepName == "Processing Files - 3 of 10") stop.request_stop();
    };
    // No prompt is passed, so no completion message can be shown, which is why prompt_.messages
    // stays empty.
    TBatchRun run(view_);
    const TBatchResult result = run.Run(settings_, sources, stop.get_token());
    EXPECT_TRUE(result.Started);
    EXPECT_TRUE(result.Cancelled);
    EXPECT_TRUE(result.Stopped);
    EXPECT_EQ(result.OutputFiles, (std::vector<std::string>{Out("filename_01.bmp"), Out("filename_02.bmp")}));
    EXPECT_EQ(result.Outcomes[1], TFileOutcome::Converted);
    EXPECT_EQ(result.Outcomes[2], TFileOutcome::NotReached);
    EXPECT_FALSE(fs::exists(Out("filename_03.bmp")));
    for (const auto& entry : fs::directory_iterator(dir_ / "out")) {
        EXPECT_TRUE(entry.path().filename() == "filename_01.bmp" || entry.path().filename() == "filename_02.bmp")
            << entry.path();
    }
    for (const auto& line : view_.log) EXPECT_EQ(line.rfind("  Failed: ", 0), std::string::npos) << line;
    EXPECT_EQ(view_.progressText, "Processing Canceled!");
    EXPECT_TRUE(prompt_.messages.empty());
}

// The reference run happens on this thread, and its log and step title are copied before the same
// view is reused; the worker gets its own view, which is read only after join().
TEST_F(BatchRunTest, RunsOnAWorkerThreadWithTheSameCalls) {
    const auto sources = MakeSources(4);
    for (int jobs : {1, 3}) {
        SCOPED_TRACE(jobs);
        fs::remove_all(dir_ / "out");
        TBatchRun here(view_);
        here.Jobs = jobs;
        const TBatchResult expected = here.Run(settings_, sources);
        const std::vector<std::string> expectedLog = view_.log;
        const std::string expectedStep = view_.stepName;

        fs::remove_all(dir_ / "out");
        test::TRecordingView threadView;
        TBatchRun there(threadView);
        there.Jobs = jobs;
        TBatchResult result;
        std::thread worker([&] { result = there.Run(settings_, sources); });
        worker.join();
        EXPECT_EQ(threadView.log, expectedLog);
        EXPECT_EQ(threadView.stepName, expectedStep);
        EXPECT_EQ(threadView.runEnded, 1);
        EXPECT_EQ(result.OutputFiles, expected.OutputFiles);
        EXPECT_EQ(result.Outcomes, expected.Outcomes);
        EXPECT_FALSE(result.Cancelled);
    }
}

// 400 x 300 sources fitted into 200 x 200, reduced to 256 colours and watermarked give the file
// gauge several stages per file to report.
TEST_F(BatchRunTest, FileGaugeFollowsTheWorkAndEndsFullForEveryFile) {
    std::vector<std::string> sources;
    for (int i = 0; i < 3; ++i) {
        sources.push_back((dir_ / "in" / ("big" + std::to_string(i) + ".bmp")).string());
        test::WriteSolidImage(sources.back(), 400, 300, 0x00FF8040);
    }
    settings_.ImgWidth = 200;
    settings_.ImgHeight = 200;
    settings_.ImgColors = cc256;
    settings_.UseTextWatermark = true;
    settings_.WatermarkText = "(c)";
    // The step title starts each file: cut the gauge positions there.
    std::vector<size_t> starts;
    // Records how many gauge positions had been seen when each step title arrived, marking where
    // each file's positions begin.
    view_.onStepName = [&] { starts.push_back(view_.fileProgressSeen.size()); };
    TBatchRun run(view_);
    ASSERT_TRUE(run.Run(settings_, sources).Started);
    starts.pop_back();  // the closing step title
    std::vector<std::vector<int32_t>> perFile;
    for (size_t f = 0; f < starts.size(); ++f) {
        // The last file's slice runs to the end of the recorded positions, because its closing
        // boundary was removed by the pop_back above.
        const size_t end = f + 1 < starts.size() ? starts[f + 1] : view_.fileProgressSeen.size();
        perFile.emplace_back(view_.fileProgressSeen.begin() + static_cast<std::ptrdiff_t>(starts[f]),
                             view_.fileProgressSeen.begin() + static_cast<std::ptrdiff_t>(end));
    }
    ASSERT_EQ(perFile.size(), 3u);
    for (const auto& positions : perFile) {
        ASSERT_FALSE(positions.empty());
        // Per file, the gauge never moves backwards and always ends at 100.
        EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
        EXPECT_EQ(positions.back(), 100);
        // Rows of the load, the resize and the reduction move it, not a few fixed steps.
        EXPECT_GT(std::set<int32_t>(positions.begin(), positions.end()).size(), 20u);
    }
}

// The unreadable file fails on its truncated info header; the deleted file fails with a message
// that contains its own path.
TEST_F(BatchRunTest, FailedLineNamesTheReason) {
    auto sources = MakeSources(2);
    test::WriteFileBytes(sources[0], "BM not really a bitmap");
    fs::remove(sources[1]);
    TBatchRun run(view_);
    run.Run(settings_, sources);
    std::vector<std::string> failed;
    for (const auto& line : view_.log) {
        if (line.rfind("  Failed: ", 0) == 0) failed.push_back(line);
    }
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_EQ(failed[0], "  Failed: the image could not be read: truncated data (info header)");
    EXPECT_EQ(failed[1].rfind("  Failed: ", 0), 0u);
    EXPECT_NE(failed[1].find(sources[1]), std::string::npos) << "a missing file names the file";
}

}  // namespace
}  // namespace luma

namespace luma {
namespace {

// Two sources of one run that map to one destination: the first writes it, the second fails with
// the reason (never overwrites it, never vanishes), and the plan shows it beforehand.
TEST_F(BatchRunTest, ASecondSourceWithTheSameDestinationFailsWithTheReason) {
    // Both single-job and two-job runs must produce the same collision.
    for (const bool parallel : {false, true}) {
        SCOPED_TRACE(parallel ? "two workers" : "one worker");
        fs::remove_all(dir_ / "out");
        // first and second are both named a.bmp, and with renaming off both map to out/a.bmp.
        fs::create_directories(dir_ / "in" / "sub");
        const std::string first = (dir_ / "in" / "a.bmp").string();
        const std::string second = (dir_ / "in" / "sub" / "a.bmp").string();
        test::WriteSolidImage(first, 40, 30, 0x0000FF);
        test::WriteSolidImage(second, 40, 30, 0x00FF00);
        settings_.OutRename = false;
        settings_.OutOverwrite = owOverwrite;
        const std::vector<std::string> sources = {first, second};

        // The plan reports the collision before anything is written: the first source converts,
        // and the second is marked Collision.
        const std::vector<TPlannedFile> plan = PlanFiles(settings_, sources, Today());
        EXPECT_EQ(PlannedAction(settings_, plan[0]), TPlannedAction::Convert);
        EXPECT_EQ(PlannedAction(settings_, plan[1]), TPlannedAction::Collision);

        TBatchRun run(view_, prompt_);
        run.Jobs = parallel ? 2 : 1;
        ASSERT_TRUE(run.RunBatch(settings_, sources));
        EXPECT_EQ(run.Outcomes[0], TFileOutcome::Converted);
        EXPECT_EQ(run.Outcomes[1], TFileOutcome::Failed);
        // The failure line names the source that already wrote the destination.
        EXPECT_NE(std::find(view_.log.begin(), view_.log.end(),
                            "a.bmp Failed: destination already written by " + first + " in this run"),
                  view_.log.end());
        // The output is the first source's (red), not overwritten by the second (green).
        TImageComponent out;
        out.LoadImageFile(Out("a.bmp"));
        // The first source was filled with 0x0000FF, which is red in 0x00BBGGRR, so r is 255 and g
        // is 0 only if the second (green) source did not overwrite the output.
        const TRGB pixel = out.ImageBuffer().PixelRGB(0, 0);
        EXPECT_EQ(pixel.r, 255);
        EXPECT_EQ(pixel.g, 0);
    }
}

}  // namespace
}  // namespace luma

