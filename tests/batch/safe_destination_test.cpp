// Writing the batch's outputs never loses data: a destination that is a symbolic link is replaced,
// not written through, and on a full file system the old destination survives every failure with
// no partial file left under its name.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "batch_test_support.h"
#include "formats/safe_output.h"
#include "support/test_support.h"
#include "util/recording_prompt.h"

namespace luma {
namespace {

namespace fs = std::filesystem;

struct TStepCase {
    const char* name;
    TOutputFormat format;  // ofSameAsOriginal: the file is copied, not converted
    TOverwritePolicy policy;
};

class DestinationLinkTest : public ::testing::TestWithParam<TStepCase> {};

// A link planted in the output folder, pointing outside it: whatever the step and the policy, the
// file outside keeps its bytes.
TEST_P(DestinationLinkTest, TheLinkTargetIsNeverWritten) {
    const TStepCase& c = GetParam();
    test::TempDir dir;
    fs::create_directories(dir / "in");
    fs::create_directories(dir / "out");
    const std::string source = (dir / "in" / "p.bmp").string();
    test::WriteSolidImage(source, 40, 30, 0x00FF00);
    test::WriteFileBytes(dir / "outside.bmp", "not yours");
    fs::create_symlink(dir / "outside.bmp", dir / "out" / "p.bmp");

    TImgSettings settings = DefaultSettings(kPresets[0], (dir / "out").string());
    settings.ImgFormat = c.format;
    settings.ImgResize = c.format == ofSameAsOriginal ? scNoResize : scCustom;
    settings.ImgColors = ccNoChange;
    settings.ImgWidth = settings.ImgHeight = 20;
    settings.OutRename = false;
    settings.OutOverwrite = c.policy;
    test::TRecordingView view;
    TRecordingPrompt prompt;
    TBatchRun run(view, prompt);
    ASSERT_TRUE(run.RunBatch(settings, {source}));

    EXPECT_EQ(test::ReadFileBytes(dir / "outside.bmp"), "not yours");
    if (c.policy == owSkip) {
        EXPECT_TRUE(fs::is_symlink(dir / "out" / "p.bmp"));
    } else {
        EXPECT_FALSE(fs::is_symlink(dir / "out" / "p.bmp"));
        EXPECT_EQ(test::ReadFileBytes(dir / "out" / "p.bmp").substr(0, 2), "BM");
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, DestinationLinkTest,
                         ::testing::Values(TStepCase{"ConvertOverwrite", ofBMP, owOverwrite},
                                           TStepCase{"ConvertSkip", ofBMP, owSkip},
                                           TStepCase{"ConvertUnlessOriginal", ofBMP, owOverwriteUnlessOriginal},
                                           TStepCase{"CopyOverwrite", ofSameAsOriginal, owOverwrite},
                                           TStepCase{"CopySkip", ofSameAsOriginal, owSkip}),
                         [](const auto& step) { return std::string(step.param.name); });

// A small file system of its own that can be filled up; needs the right to mount.
class FullFileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
        fs::create_directories(mount_);
        if (::mount("tmpfs", mount_.c_str(), "tmpfs", 0, "size=256k") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
        mounted_ = true;
    }
    void TearDown() override {
        if (mounted_) ::umount2(mount_.c_str(), MNT_DETACH);
    }
    // Only the given names remain in the folder: no temporary or partial file.
    void ExpectOnly(const fs::path& folder, std::vector<std::string> names) const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(found, names);
    }

    test::TempDir dir_;
    fs::path mount_ = dir_ / "small";
    bool mounted_ = false;
};

TEST_F(FullFileSystemTest, ACopyThatDoesNotFitLeavesTheOldFileAndNoPart) {
    const std::string big(600 * 1024, 'b');
    test::WriteFileBytes(dir_ / "big.bin", big);
    test::WriteFileBytes(mount_ / "old.bin", "old bytes");
    EXPECT_THROW(CopyFileReplacing((dir_ / "big.bin").string(), (mount_ / "old.bin").string()), EFileStreamError);
    EXPECT_EQ(test::ReadFileBytes(mount_ / "old.bin"), "old bytes");
    EXPECT_THROW(CopyFileReplacing((dir_ / "big.bin").string(), (mount_ / "new.bin").string()), EFileStreamError);
    ExpectOnly(mount_, {"old.bin"});
}

TEST_F(FullFileSystemTest, TheBatchKeepsTheOldOutputWhenCopyOrSaveFails) {
    fs::create_directories(dir_ / "in");
    const std::string source = (dir_ / "in" / "p.bmp").string();
    test::WriteSolidImage(source, 400, 300, 0x0000FF);  // 360 KB: more than the file system holds
    test::WriteFileBytes(mount_ / "p.bmp", "old output");
    for (const TOutputFormat format : {ofSameAsOriginal, ofBMP}) {
        SCOPED_TRACE(format == ofBMP ? "save" : "copy");
        TImgSettings settings = DefaultSettings(kPresets[0], mount_.string());
        settings.ImgFormat = format;
        settings.ImgResize = scNoResize;
        settings.ImgColors = ccNoChange;
        settings.OutRename = false;
        settings.OutOverwrite = owOverwrite;
        test::TRecordingView view;
        TRecordingPrompt prompt;
        TBatchRun run(view, prompt);
        ASSERT_TRUE(run.RunBatch(settings, {source}));
        EXPECT_EQ(run.Outcomes[0], TFileOutcome::Failed);
        EXPECT_EQ(test::ReadFileBytes(mount_ / "p.bmp"), "old output");
        ExpectOnly(mount_, {"p.bmp"});
    }
}

}  // namespace
}  // namespace luma
