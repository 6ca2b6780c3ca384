// lumatrans-cli thumbs end to end: the page style chosen on the command line and the usage errors
// of its options.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "formats/image_component.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Runs the thumbs command with the given settings folder; standard error is merged into out.
luma::test::TCommandResult RunThumbs(const std::string& args, const fs::path& config) {
    return luma::test::RunCommand("LUMATRANS_CONFIG_DIR=" + luma::test::ShellQuote(config) + " " +
                                  luma::test::ShellQuote(LUMA_CLI_PATH) + " thumbs " + args + " 2>&1");
}

std::string Q(const fs::path& p) { return luma::test::ShellQuote(p); }

class CliThumbs : public ::testing::Test {
protected:
    // Each test starts with one 60x40 single-colour PNG named Sea.png.
    void SetUp() override {
        fs::create_directories(dir_ / "in");
        luma::TImageComponent image;
        image.ImageBuffer().Allocate(60, 40, luma::pk24RGB);
        image.ImageBuffer().Fill(0x4080C0);
        image.SaveImageFile((dir_ / "in" / "Sea.png").string());
    }
    std::string Page() const { return luma::test::ReadFileBytes(dir_ / "out" / "pictures.html"); }
    luma::test::TempDir dir_;
};

TEST_F(CliThumbs, StyleChoosesThePagesAndTheDefaultThumbnailFormat) {
    struct Case {
        const char* options;
        const char* pageStart;
        const char* thumbnail;
    };
    // The classic page starts "<html>\r\n" with a gif thumbnail, and modern starts "<!DOCTYPE
    // html>\n" with jpg. An explicit --format overrides the style's format, and "MODERN" is
    // accepted in capitals. With two --style options the page follows the last one while the
    // thumbnail is jpg. Thumbnails take "tn_" plus the lowercased base name.
    for (const Case& c : {Case{"", "<html>\r\n", "tn_sea.gif"},
                          Case{"--style modern", "<!DOCTYPE html>\n", "tn_sea.jpg"},
                          Case{"--format gif --style MODERN", "<!DOCTYPE html>\n", "tn_sea.gif"},
                          Case{"--style modern --style classic", "<html>\r\n", "tn_sea.jpg"}}) {
        SCOPED_TRACE(c.options);
        // Removing the output means a file left by an earlier case cannot satisfy the exists
        // check.
        fs::remove_all(dir_ / "out");
        const auto r = RunThumbs(std::string(c.options) + " --no-launch -y -q -o " + Q(dir_ / "out") + " " +
                                     Q(dir_ / "in" / "Sea.png"),
                                 dir_ / "config");
        EXPECT_EQ(r.status, 0) << r.out;
        // rfind with position 0 returns 0 only when the page begins with pageStart.
        EXPECT_EQ(Page().rfind(c.pageStart, 0), 0u) << Page();
        EXPECT_TRUE(fs::exists(dir_ / "out" / c.thumbnail)) << r.out;
    }
}

// --save with no files exits 0 and stores the style; the next run, with no --style, still writes a
// modern page.
TEST_F(CliThumbs, StyleIsStoredWithSave) {
    ASSERT_EQ(RunThumbs("--style modern --save", dir_ / "config").status, 0);
    const auto r = RunThumbs("--no-launch -q -o " + Q(dir_ / "in") + " " + Q(dir_ / "in" / "Sea.png"), dir_ / "config");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(luma::test::ReadFileBytes(dir_ / "in" / "pictures.html").rfind("<!DOCTYPE html>", 0), 0u);
}

// Each bad value exits 2 with exactly two lines: the option, value and choices, then the help
// hint.
TEST_F(CliThumbs, BadValuesAreOneLineNamingOptionValueAndChoices) {
    struct Case {
        const char* args;
        const char* line;
    };
    for (const Case& c : {Case{"--style fancy", "bad value 'fancy' for --style (one of classic, modern)"},
                          Case{"--style=", "bad value '' for --style (one of classic, modern)"},
                          Case{"--format webp", "bad value 'webp' for --format (one of gif, jpg)"},
                          Case{"--cols 0", "bad value '0' for --cols (a number from 1 to 200)"},
                          Case{"--page-color red", "bad value 'red' for --page-color (a colour as #RRGGBB)"}}) {
        SCOPED_TRACE(c.args);
        const auto r = RunThumbs(std::string(c.args) + " " + Q(dir_ / "in" / "Sea.png"), dir_ / "config");
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, std::string("lumatrans-cli thumbs: ") + c.line + "\nTry 'lumatrans-cli thumbs --help'.\n");
    }
    // None of the rejected runs created an output folder.
    EXPECT_FALSE(fs::exists(dir_ / "out"));
}

TEST_F(CliThumbs, HelpNamesBothStyles) {
    const auto r = RunThumbs("--help", dir_ / "config");
    EXPECT_EQ(r.status, 0);
    // The help text's column spacing is matched exactly.
    EXPECT_NE(r.out.find("--style S                classic (the default"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("modern (HTML5 pages"), std::string::npos) << r.out;
}

}  // namespace
