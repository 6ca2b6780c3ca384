// lumatrans-cli thumbs at its three output levels: what goes to standard output and what to
// standard error.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using luma::test::ShellQuote;

// Splits on '\n'; a last line without a newline is still kept, and no empty entry follows a final
// newline.
std::vector<std::string> Lines(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(CliThumbsLevels, QuietDefaultAndVerbose) {
    LUMA_NEEDS_TESTDATA();
    luma::test::TempDir dir;
    fs::create_directories(dir / "in");
    for (const char* file : {"bmp/rgb24.bmp", "jpeg/hopper.jpg"}) {
        fs::copy_file(luma::test::TestDataDir() / file, dir / "in" / fs::path(file).filename());
    }
    struct Case {
        const char* level;
        bool listsFiles;
        bool stepLines;
    };
    // -q prints nothing on standard output, the default lists the created files, and -v adds lines
    // starting with "Processing". Each level writes into its own folder (site-q, site, site-v),
    // and all three leave only "Processing Completed!" on standard error.
    for (const Case& c : {Case{"-q", false, false}, Case{"", true, false}, Case{"-v", true, true}}) {
        SCOPED_TRACE(c.level);
        const fs::path site = dir / (std::string("site") + c.level);
        const auto r = luma::test::RunCommand("LUMATRANS_CONFIG_DIR=" + ShellQuote(dir / "config") + " " +
                                              ShellQuote(LUMA_CLI_PATH) + " thumbs " + c.level + " -y --no-launch -o " +
                                              ShellQuote(site) + " " + ShellQuote(dir / "in") + " 2>" +
                                              ShellQuote(dir / "err.txt"));
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(luma::test::ReadFileBytes(dir / "err.txt"), "Processing Completed!\n");
        int created = 0, steps = 0;
        for (const std::string& line : Lines(r.out)) {
            // Any other line counts as a created file and must name an existing regular file.
            if (line.starts_with("Processing")) {
                ++steps;
            } else {
                ++created;
                EXPECT_TRUE(fs::is_regular_file(line)) << line;
            }
        }
        EXPECT_EQ(created > 0, c.listsFiles) << r.out;
        if (c.stepLines) {
            // At least two step lines are required, so a lone completion line printed to standard
            // output would not pass.
            EXPECT_GE(steps, 2) << r.out;
        } else {
            EXPECT_EQ(steps, 0) << r.out;
        }
    }
}

}  // namespace
