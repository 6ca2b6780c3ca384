// lumatrans-cli convert: what a run without a preset keeps, presets named in any letter case, what
// each output level prints where, the suffix counter of a batch split into slices, and JPEG files
// held to a size budget.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using luma::test::ReadFileBytes;

std::string Q(const fs::path& p) { return luma::test::ShellQuote(p); }

struct TRun {
    int status = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

class CliConvertRun : public ::testing::Test {
protected:
    void SetUp() override {
        LUMA_NEEDS_TESTDATA();
        const fs::path data = luma::test::TestDataDir();
        fs::create_directories(in_);
        for (const char* file : {"bmp/rgb24.bmp", "jpeg/hopper.jpg", "png/basn2c08.png", "jpeg/tuba.jpg"}) {
            fs::copy_file(data / file, in_ / fs::path(file).filename());
        }
    }

    TRun Run(const std::string& args) {
        const fs::path err = dir_ / "stderr.txt";
        const auto r = luma::test::RunCommand("LUMATRANS_CONFIG_DIR=" + Q(dir_ / "config") + " " + Q(LUMA_CLI_PATH) +
                                              " convert " + args + " 2>" + Q(err));
        return {r.status, r.out, ReadFileBytes(err)};
    }

    std::set<std::string> Names(const fs::path& folder) {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
        return names;
    }

    luma::test::TempDir dir_;
    fs::path in_ = dir_ / "in";
};

// Without a preset only what the options ask for changes; a preset is named in any letter case.
TEST_F(CliConvertRun, WithoutAPresetNothingChangesThatWasNotAskedFor) {
    const TRun copy = Run("-o " + Q(dir_ / "out") + " " + Q(in_ / "hopper.jpg") + " " + Q(in_ / "rgb24.bmp"));
    ASSERT_EQ(copy.status, 0) << copy.out << copy.err;
    EXPECT_EQ(copy.err, "0 converted, 2 copied, 0 renamed, 0 skipped, 0 failed\n");
    EXPECT_EQ(ReadFileBytes(dir_ / "out" / "hopper.jpg"), ReadFileBytes(in_ / "hopper.jpg"));
    EXPECT_EQ(ReadFileBytes(dir_ / "out" / "rgb24.bmp"), ReadFileBytes(in_ / "rgb24.bmp"));

    const TRun beside = Run("--same-folder --format png " + Q(in_ / "hopper.jpg"));
    ASSERT_EQ(beside.status, 0) << beside.out << beside.err;
    EXPECT_TRUE(fs::exists(in_ / "hopper.png"));

    struct Case {
        const char* preset;
        const char* firstName;
    };
    for (const Case& c : {Case{"website", "filename_01.jpg"}, Case{"EMAIL", "filename_01.jpg"}, Case{"Custom", "filename_01.jpg"}}) {
        SCOPED_TRACE(c.preset);
        const TRun dry = Run(std::string("--dry-run --preset ") + c.preset + " -o " + Q(dir_ / "p") + " " + Q(in_ / "rgb24.bmp"));
        EXPECT_EQ(dry.status, 0) << dry.err;
        EXPECT_EQ(dry.out, (in_ / "rgb24.bmp").string() + " -> " + (dir_ / "p" / c.firstName).string() + " (convert)\n");
    }
}

// The lines about the files go to standard output, at three levels; the summary to standard error.
TEST_F(CliConvertRun, OutputLevels) {
    luma::test::WriteFileBytes(in_ / "broken.png", "\x89PNG\r\n\x1a\n truncated");
    const std::string good = (in_ / "rgb24.bmp").string(), bad = (in_ / "broken.png").string();
    const std::string saved = "Saving File: " + (dir_ / "out" / "rgb24.png").string();
    struct Case {
        const char* level;
        std::vector<std::string> lines;  // each line of standard output starts with its entry
    };
    const Case cases[] = {
        {"-q", {"Loading Image: " + bad, "  Failed: "}},
        {"", {saved, "Loading Image: " + bad, "  Failed: "}},
        {"-v", {"Loading Image: " + good, "  Resizing Image...", saved, "Loading Image: " + bad, "  Failed: ", "Finished!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        fs::remove_all(dir_ / "out");
        const TRun r = Run(std::string(c.level) + " --format png --size 20x20 -o " + Q(dir_ / "out") + " " + Q(good) + " " + Q(bad));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "1 converted, 0 copied, 0 renamed, 0 skipped, 1 failed\n");
        std::istringstream out(r.out);
        std::vector<std::string> lines;
        for (std::string line; std::getline(out, line);) lines.push_back(line);
        ASSERT_EQ(lines.size(), c.lines.size()) << r.out;
        for (size_t i = 0; i < lines.size(); ++i) EXPECT_TRUE(lines[i].starts_with(c.lines[i])) << lines[i];
    }
}

// Slices of a list, each started at the index of its first file, get the names of one run. (Not
// always the same bytes: one file at a time, some writer settings carry over from the file before.)
TEST_F(CliConvertRun, SlicesWithTheirFirstIndexGetTheNamesOfOneRun) {
    const std::vector<std::string> files = {Q(in_ / "basn2c08.png"), Q(in_ / "hopper.jpg"), Q(in_ / "rgb24.bmp"),
                                            Q(in_ / "tuba.jpg")};
    const std::string common = "-q --rename shot --format png --size 16x16 ";
    ASSERT_EQ(Run(common + "-o " + Q(dir_ / "one") + " " + files[0] + " " + files[1] + " " + files[2] + " " + files[3]).status, 0);
    ASSERT_EQ(Run(common + "-o " + Q(dir_ / "sliced") + " " + files[0] + " " + files[1]).status, 0);
    const TRun second = Run(common + "--first-index 3 -o " + Q(dir_ / "sliced") + " " + files[2] + " " + files[3]);
    ASSERT_EQ(second.status, 0) << second.out << second.err;
    const std::set<std::string> names = {"shot_01.png", "shot_02.png", "shot_03.png", "shot_04.png"};
    EXPECT_EQ(Names(dir_ / "one"), names);
    EXPECT_EQ(Names(dir_ / "sliced"), names);
    const TRun dry = Run("--dry-run --rename shot --suffix 3digit --first-index 99 -o " + Q(dir_ / "d") + " " + files[0] + " " + files[1]);
    EXPECT_NE(dry.out.find("shot_099.png"), std::string::npos) << dry.out;
    EXPECT_NE(dry.out.find("shot_100.jpg"), std::string::npos) << dry.out;
}

// The quality a budget allows is the highest that fits: its file is within the budget, is the file
// that quality gives, and one step up would not fit.
TEST_F(CliConvertRun, JpegFilesAreHeldToTheSizeBudget) {
    const std::string source = Q(in_ / "tuba.jpg");
    constexpr int kBudget = 20;
    const TRun r = Run("--format jpg --max-kb " + std::to_string(kBudget) + " -o " + Q(dir_ / "fit") + " " + source);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string marker = "  Quality ";
    const size_t at = r.out.find(marker);
    ASSERT_NE(at, std::string::npos) << r.out;
    const int quality = std::atoi(r.out.c_str() + at + marker.size());
    ASSERT_GE(quality, 1);
    ASSERT_LT(quality, 80) << "the picture is over the budget at the default quality";
    EXPECT_NE(r.out.find("fits the budget of 20 KB"), std::string::npos) << r.out;
    const std::string fitted = ReadFileBytes(dir_ / "fit" / "tuba.jpg");
    EXPECT_LE(fitted.size(), kBudget * 1024u);

    for (const int q : {quality, quality + 1}) {
        const fs::path out = dir_ / ("q" + std::to_string(q));
        ASSERT_EQ(Run("--format jpg --quality " + std::to_string(q) + " -o " + Q(out) + " " + source).status, 0);
        const std::string bytes = ReadFileBytes(out / "tuba.jpg");
        if (q == quality) {
            EXPECT_EQ(bytes, fitted) << "the budget's file is the one its quality gives";
        } else {
            EXPECT_GT(bytes.size(), kBudget * 1024u) << "quality " << q << " would have fitted";
        }
    }

    // With the format kept, JPEG sources are encoded for the budget and the others copied.
    const TRun kept = Run("--max-kb 40 -o " + Q(dir_ / "kept") + " " + source + " " + Q(in_ / "rgb24.bmp"));
    EXPECT_EQ(kept.status, 0) << kept.out << kept.err;
    EXPECT_EQ(kept.err, "1 converted, 1 copied, 0 renamed, 0 skipped, 0 failed\n");
    EXPECT_LE(fs::file_size(dir_ / "kept" / "tuba.jpg"), 40u * 1024);

    // Not even quality 1 fits: the file fails and nothing is written for it.
    const TRun over = Run("--format jpg --max-kb 1 --size 640x480 --allow-enlarge -o " + Q(dir_ / "over") + " " + source);
    EXPECT_EQ(over.status, 1);
    EXPECT_NE(over.out.find("  Failed: even quality 1 gives "), std::string::npos) << over.out;
    EXPECT_NE(over.out.find(", over the budget of 1 KB; choose a smaller size"), std::string::npos) << over.out;
    EXPECT_FALSE(fs::exists(dir_ / "over" / "tuba.jpg"));
}

}  // namespace
