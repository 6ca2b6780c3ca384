// lumatrans-cli convert end to end: real files of every input format, outputs checked by a peer
// decoder; usage errors, dry runs and failure counting.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "batch/settings_file.h"
#include "cli/convert_options.h"
#include "support/test_support.h"
#include "util/ini_file.h"

namespace {

namespace fs = std::filesystem;

using TConvertRun = luma::test::TCommandResult;

// Points the CLI at a per-test settings folder through LUMATRANS_CONFIG_DIR, so presets saved by
// one test never reach another. Standard error is merged into the captured text with 2>&1, so the
// assertions see log lines and usage errors alike. `args` is pasted in as it stands, so callers
// quote their own paths with Q.
TConvertRun RunConvert(const std::string& args, const fs::path& config) {
    return luma::test::RunCommand("LUMATRANS_CONFIG_DIR=" + luma::test::ShellQuote(config) + " " +
                                  luma::test::ShellQuote(LUMA_CLI_PATH) + " convert " + args + " 2>&1");
}

std::string Q(const fs::path& p) { return luma::test::ShellQuote(p); }

// Width x height as the peer decoder (ImageMagick's identify) reads the file, or "" when it cannot.
std::string PeerSize(const fs::path& file) {
    // Standard error goes to /dev/null, so identify's complaints never land in the returned text.
    // The '%wx%h' format prints a bare pair such as 40x30, which the callers split at the x.
    return luma::test::RunCommand("identify -format '%wx%h' " + Q(file) + " 2>/dev/null").out;
}

// SetUp skips when the test data or identify is missing, then fills dir_/in with one sample per
// input format. The tests that expect "6 converted" or "6 images" depend on that count of six.
class CliConvert : public ::testing::Test {
protected:
    void SetUp() override {
        LUMA_NEEDS_TESTDATA();
        // command -v exits non-zero when identify is not on PATH. Skipping here stops every test
        // in this fixture from failing on the peer check for a reason that has nothing to do with
        // the converter.
        if (std::system("command -v identify >/dev/null 2>&1") != 0) GTEST_SKIP() << "imagemagick is not installed";
        const fs::path data = luma::test::TestDataDir();
        fs::create_directories(dir_ / "in");
        for (const char* file : {"bmp/rgb24.bmp", "jpeg/hopper.jpg", "gif/all-blues.gif", "pcx/CGA_RGBI.PCX",
                                 "png/basn2c08.png", "tiff/8bit.s.tif"}) {
            // Only the file name is kept, so all six land side by side in one flat folder, and
            // their stems become the output names checked below.
            fs::copy_file(data / file, dir_ / "in" / fs::path(file).filename());
        }
    }
    // A fresh temporary directory per test that holds in/, every output folder and the config
    // folder.
    luma::test::TempDir dir_;
};

// Every source is written in each writable format and decoded back by identify, so a writer that
// produces unreadable files fails here even when the CLI reports success.
TEST_F(CliConvert, EveryInputFormatToEveryWritableOne) {
    for (const char* format : {"png", "jpg", "bmp", "gif", "tif", "pcx"}) {
        SCOPED_TRACE(format);
        // Each format gets its own output folder, so the six runs cannot overwrite or count each
        // other's files.
        const fs::path out = dir_ / ("out-" + std::string(format));
        // --allow-enlarge lets the small samples grow to the 40x40 box as well as shrink, which is
        // why the check below can demand that one side be exactly 40.
        const TConvertRun r = RunConvert(std::string("-q --format ") + format + " --size 40x40 --allow-enlarge --output " + Q(out) +
                                             " " + Q(dir_ / "in"),
                                         dir_ / "config");
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("6 converted, 0 copied, 0 renamed, 0 skipped, 0 failed"), std::string::npos) << r.out;
        // Only the last extension is replaced, so 8bit.s.tif becomes 8bit.s.png and keeps its
        // inner dot.
        for (const char* stem : {"rgb24", "hopper", "all-blues", "CGA_RGBI", "basn2c08", "8bit.s"}) {
            const fs::path file = out / (std::string(stem) + "." + format);
            const std::string size = PeerSize(file);
            ASSERT_FALSE(size.empty()) << file << " is not readable by the peer decoder";
            // atoi stops at the first non-digit, so "40x30" gives 40 here, and the text after the
            // 'x' gives 30 on the next line.
            const int w = std::atoi(size.c_str());
            const int h = std::atoi(size.c_str() + size.find('x') + 1);
            // Proportions are kept inside the box: a 4:3 source becomes 40x30 and a 3:4 one 30x40,
            // while a square one becomes 40x40 and passes the first clause.
            EXPECT_TRUE((w == 40 && h <= 40) || (h == 40 && w <= 40)) << file << " " << size;
        }
    }
}

TEST_F(CliConvert, FailuresCountInTheExitStatusAndTheLog) {
    // A seventh file that stops after a few bytes sits beside the six good ones, so the run should
    // report 6 converted and 1 failed.
    luma::test::WriteFileBytes(dir_ / "in" / "broken.png", "\x89PNG\r\n\x1a\n truncated");
    const TConvertRun r = RunConvert("-q --format png --output " + Q(dir_ / "out") + " " + Q(dir_ / "in"),
                                     dir_ / "config");
    // A single failed file turns the exit status to 1, which is distinct from the 2 used for usage
    // errors.
    EXPECT_EQ(r.status, 1) << r.out;
    // A failed file gets an indented "Failed:" line in the log even with -q.
    EXPECT_NE(r.out.find("  Failed: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("6 converted, 0 copied, 0 renamed, 0 skipped, 1 failed"), std::string::npos) << r.out;
}

// A truncated JPEG decodes with its missing part grey: it is still converted, but the log says
// why and the run does not claim success.
TEST_F(CliConvert, ADamagedSourceIsConvertedWithAWarningAndCountsAsAFailure) {
    const std::string jpeg = luma::test::ReadFileBytes(dir_ / "in" / "hopper.jpg");
    fs::create_directories(dir_ / "damaged");
    // Only the first third of the bytes is kept. The file sits in its own folder, so the summary
    // counts this one file alone.
    luma::test::WriteFileBytes(dir_ / "damaged" / "cut.jpg", jpeg.substr(0, jpeg.size() / 3));
    const TConvertRun r = RunConvert("-q --format png --output " + Q(dir_ / "out") + " " + Q(dir_ / "damaged"),
                                     dir_ / "config");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("  Warning: the source's data is damaged (Corrupt JPEG data: premature end of data segment)"),
              std::string::npos)
        << r.out;
    // The damaged file is counted neither as converted nor as failed but under its own "from
    // damaged data" tally, yet the status above is still 1.
    EXPECT_NE(r.out.find("0 converted, 0 copied, 0 renamed, 0 skipped, 0 failed, 1 from damaged data"),
              std::string::npos)
        << r.out;
    // An output is written and decodes, which sets this case apart from a failure that writes
    // nothing.
    EXPECT_FALSE(PeerSize(dir_ / "out" / "cut.png").empty());
}

// Only regular files are read: a pipe named like a picture never hangs the run. A watermark image
// that is not there stops the run before it starts.
TEST_F(CliConvert, PipesAreRefusedAndAMissingWatermarkIsAUsageError) {
    fs::create_directories(dir_ / "mixed");
    fs::copy_file(dir_ / "in" / "hopper.jpg", dir_ / "mixed" / "hopper.jpg");
    // mkfifo returns 0 on success, and mode 0600 limits the pipe to its owner. Nothing ever writes
    // to the pipe, so reading from it would wait forever.
    ASSERT_EQ(::mkfifo((dir_ / "mixed" / "pipe.jpg").c_str(), 0600), 0);
    const TConvertRun named = RunConvert("-q --output " + Q(dir_ / "out") + " " + Q(dir_ / "mixed" / "pipe.jpg"),
                                         dir_ / "config");
    // Named directly on the command line, the pipe is a usage error (status 2) and nothing runs.
    // When it is found while scanning a folder, it is instead a per-file failure with status 1.
    EXPECT_EQ(named.status, 2) << named.out;
    EXPECT_NE(named.out.find("is not a regular file"), std::string::npos) << named.out;
    // Found in a folder, it fails whether the files are converted or only copied.
    for (const auto& [options, summary] : {std::pair{"", "0 converted, 1 copied"}, std::pair{"--format png ", "1 converted, 0 copied"}}) {
        SCOPED_TRACE(options);
        const TConvertRun found = RunConvert(std::string("-q ") + options + "--output " + Q(dir_ / "out") + " " + Q(dir_ / "mixed"),
                                             dir_ / "config");
        EXPECT_EQ(found.status, 1) << found.out;
        EXPECT_NE(found.out.find("It is not a regular file"), std::string::npos) << found.out;
        // summary is a const char*, so it is wrapped in std::string before the concatenation.
        EXPECT_NE(found.out.find(std::string(summary) + ", 0 renamed, 0 skipped, 1 failed"), std::string::npos) << found.out;
    }

    // logo.png is never created in dir_, so the watermark check has to fail.
    const TConvertRun noImage = RunConvert("--image " + Q(dir_ / "logo.png") + " --output " + Q(dir_ / "out2") + " " +
                                               Q(dir_ / "in" / "hopper.jpg"),
                                           dir_ / "config");
    EXPECT_EQ(noImage.status, 2) << noImage.out;
    EXPECT_NE(noImage.out.find("--image: '" + (dir_ / "logo.png").string() + "' is not a readable file"),
              std::string::npos)
        << noImage.out;
    // The missing watermark is caught before any output folder is created.
    EXPECT_FALSE(fs::exists(dir_ / "out2"));
}

TEST_F(CliConvert, DryRunTouchesNothingAndUsageErrorsGiveTwo) {
    // --no-rename keeps the stem and --case upper uppercases both stem and extension, giving
    // HOPPER.PNG. --dry-run only prints the planned "source -> target (action)" line.
    const TConvertRun dry = RunConvert("--dry-run --no-rename --format png --case upper --output " + Q(dir_ / "out") +
                                           " " + Q(dir_ / "in" / "hopper.jpg"),
                                       dir_ / "config");
    EXPECT_EQ(dry.status, 0);
    EXPECT_NE(dry.out.find("hopper.jpg -> " + (dir_ / "out" / "HOPPER.PNG").string() + " (convert)"), std::string::npos)
        << dry.out;
    // Not even the output folder is created in a dry run.
    EXPECT_FALSE(fs::exists(dir_ / "out"));

    // Each of these is refused before any file is touched, with status 2. A quality of 0 is
    // outside the range 1 to 100, Nope is not a preset name, and missing.jpg does not exist.
    EXPECT_EQ(RunConvert("--quality 0 -o out x.jpg", dir_ / "config").status, 2);
    EXPECT_EQ(RunConvert("--preset Nope x.jpg", dir_ / "config").status, 2);
    EXPECT_EQ(RunConvert("-o out " + Q(dir_ / "missing.jpg"), dir_ / "config").status, 2);
}

TEST_F(CliConvert, SavedPresetIsUsedByTheNextRun) {
    // With no input files, the command only stores the options into the preset Email under
    // dir_/config and exits 0.
    EXPECT_EQ(RunConvert("--preset Email --format gif --colors 16 --save-preset", dir_ / "config").status, 0);
    // This run names only the preset, so the gif format and the 16 colours can only come from the
    // saved settings. --summary prints them together with the count of selected images, six here.
    const TConvertRun summary = RunConvert("--preset Email --summary " + Q(dir_ / "in"), dir_ / "config");
    EXPECT_NE(summary.out.find("Format: *.gif - Graphics Interchange Format\nColors: 16 colors (4 bit)"),
              std::string::npos)
        << summary.out;
    EXPECT_NE(summary.out.find("The 6 images you have selected"), std::string::npos);
}

// Each option that sets a single field stores that field's key when the preset is saved.
TEST(CliConvertOptions, OneFieldOptionsSetTheirFields) {
    LUMA_NEEDS_TESTDATA();
    // Each case pairs command-line words with the settings key and the exact text the saved file
    // must hold for it.
    struct Case {
        std::string args;
        const char* key;
        const char* stored;
    };
    const std::string logo = Q(luma::test::TestDataDir() / "png" / "basn2c08.png");
    // '#102030' is expected as 3153936, which is 0x302010: 0x30 × 65536 + 0x20 × 256 + 0x10 =
    // 3145728 + 8192 + 16. In the cases with two options the later one wins, so --auto-orient
    // after --no-auto-orient stores 1.
    const Case cases[] = {
        {"--format png", "ImgFormat", "4"},
        {"--format jpeg", "ImgFormat", "1"},
        {"--quality 55", "ImgQuality", "55"},
        {"--max-kb 300", "ImgMaxKB", "300"},
        {"--stretch", "ImgAspect", "0"},
        {"--keep-proportions", "ImgAspect", "1"},
        {"--allow-enlarge", "ImgOnlySmaller", "0"},
        {"--never-enlarge", "ImgOnlySmaller", "1"},
        {"--no-auto-orient", "AutoOrient", "0"},
        {"--no-auto-orient --auto-orient", "AutoOrient", "1"},
        {"--metadata keep", "Metadata", "0"},
        {"--metadata no-location", "Metadata", "1"},
        {"--metadata none", "Metadata", "2"},
        {"--no-rename", "OutRename", "0"},
        {"--suffix letters", "OutSuffix", "3"},
        {"--case upper", "OutCase", "2"},
        {"--same-folder", "OutFolderSame", "1"},
        {"--existing overwrite-unless-original", "OutOverwrite", "2"},
        {"--text hello --no-text", "UseTextWatermark", "0"},
        {"--font Verdana", "TextFontName", "Verdana"},
        {"--font-size 12", "TextFontSize", "12"},
        {"--bold", "TextFontBold", "1"},
        {"--italic", "TextFontItalics", "1"},
        {"--underline", "TextFontUnderline", "1"},
        {"--text-color '#102030'", "TextFontColor", "3153936"},  // red in the low byte
        {"--text-position top-center", "TextPosition", "1"},
        {"--image " + logo + " --no-image", "UseImageWatermark", "0"},
        {"--image-position center", "ImagePosition", "3"},
    };
    luma::test::TempDir dir;
    const fs::path config = dir / "config";
    // All cases share one config folder, so the file builds up keys from run to run. Each check
    // reads only the key that the latest run has just written.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // No input files are given, so each run only saves the preset.
        const TConvertRun r = RunConvert(std::string("--preset Custom --save-preset ") + c.args, config);
        EXPECT_EQ(r.status, 0) << r.out;
        luma::TIniFile ini;
        ASSERT_TRUE(ini.Load((config / luma::kSettingsFileName).string()));
        // value_or turns an absent key into "(missing)", so it shows up as a readable mismatch
        // rather than an empty string.
        EXPECT_EQ(ini.Read("Custom", c.key).value_or("(missing)"), c.stored);
    }
    // middle is not a text position, so parsing fails with status 2 before any file is looked at.
    EXPECT_EQ(RunConvert("--text-position middle x.jpg", config).status, 2);
}

TEST(CliConvertOptions, ReadBudgetsTakeSuffixesAndRoundUpToTheirUnit) {
    struct Case {
        std::vector<std::string> args;
        int32_t megapixels;
        int32_t mebibytes;
    };
    // When only one option is given, the other field keeps the default shown here: 1000 megapixels
    // or 3072 MiB. Pixel suffixes are decimal (2G is 2000 megapixels) while memory suffixes are
    // binary (1g is 1024 MiB). Plain numbers count pixels or bytes and are rounded up, so 2500000
    // pixels gives 3, and 1000 bytes or 3k gives 1 MiB.
    const Case cases[] = {
        {{"--max-pixels", "300M"}, 300, 3072},
        {{"--max-pixels", "2500000"}, 3, 3072},  // whole megapixels, rounded up
        {{"--max-pixels", "2G", "--max-memory", "512M"}, 2000, 512},
        {{"--max-memory", "1g"}, 1000, 1024},
        {{"--max-memory", "1000"}, 1000, 1},
        {{"--max-memory", "3k"}, 1000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        std::vector<std::string> args = c.args;
        args.push_back("x.jpg");
        // Parsing and applying are separate steps. ParseConvertArgs checks the words, and
        // ApplyEdits writes them into a TImgSettings and returns an error text that is empty on
        // success.
        const luma::cli::TParsedConvert parsed = luma::cli::ParseConvertArgs(args);
        ASSERT_EQ(parsed.Error, "");
        luma::TImgSettings s;
        EXPECT_EQ(luma::cli::ApplyEdits(s, parsed), "");
        EXPECT_EQ(s.ReadMaxMegapixels, c.megapixels);
        EXPECT_EQ(s.ReadMaxMemoryMiB, c.mebibytes);
    }
    // Zero, a negative, an unknown suffix, a suffix with no number, a value too large for the
    // int32 fields and a fraction must all be refused.
    for (const char* bad : {"0", "5T", "-1", "M", "9999999G", "1.5G"}) {
        SCOPED_TRACE(bad);
        for (const char* option : {"--max-pixels", "--max-memory"}) {
            const luma::cli::TParsedConvert parsed = luma::cli::ParseConvertArgs({option, bad, "x.jpg"});
            luma::TImgSettings s;
            // A value may pass the parser and only fail when applied, so the test takes whichever
            // step reports the error and requires that error to be non-empty.
            EXPECT_NE(parsed.Error.empty() ? luma::cli::ApplyEdits(s, parsed) : parsed.Error, "");
        }
    }
}

// A 24-bit BMP of 1200 x 1000 pixels (1.2 megapixels, 3.4 MiB) in a fresh folder: over the
// smallest budgets the options can set.
TEST(CliConvertOptions, ReadBudgetsRefuseLargerSources) {
    luma::test::TempDir dir;
    std::string bmp = "BM";
    auto put32 = [&bmp](uint32_t v) {
        for (int i = 0; i < 4; ++i) bmp.push_back(static_cast<char>(v >> (8 * i)));
    };
    // Each row is 1200 × 3 = 3600 bytes, already a multiple of four, so the pixel array needs no
    // row padding and totals 3,600,000 bytes.
    const uint32_t pixels = 1200u * 3 * 1000;
    // BMP file header: the total size (54 header bytes plus pixels), the two reserved 16-bit words
    // as one zero, and the offset 54 where the pixels start.
    put32(54 + pixels);
    put32(0);
    put32(54);
    // A 40-byte info header, then width and height; a positive height means the rows are stored
    // bottom-up.
    put32(40);
    put32(1200);
    put32(1000);
    put32(1 | (24 << 16));  // planes, bits
    // Compression 0 (none), image size, both resolutions and both palette counts, all zero.
    for (int i = 0; i < 6; ++i) put32(0);
    bmp.append(pixels, '\x40');
    fs::create_directories(dir / "in");
    luma::test::WriteFileBytes(dir / "in" / "big.bmp", bmp);
    const std::string common = "-q --format png --output " + Q(dir / "out") + " ";
    // 1,200,000 pixels exceeds the 1,000,000 allowed by 1M, so the file fails and the run exits 1.
    const TConvertRun pixelsOver = RunConvert(common + "--max-pixels 1M " + Q(dir / "in"), dir / "config");
    EXPECT_EQ(pixelsOver.status, 1) << pixelsOver.out;
    EXPECT_NE(pixelsOver.out.find("pixel budget"), std::string::npos) << pixelsOver.out;
    // The pixel data alone, 3,600,000 bytes, is more than 3 MiB (3,145,728 bytes).
    const TConvertRun memoryOver = RunConvert(common + "--max-memory 3M " + Q(dir / "in"), dir / "config");
    EXPECT_EQ(memoryOver.status, 1) << memoryOver.out;
    EXPECT_NE(memoryOver.out.find("memory budget"), std::string::npos) << memoryOver.out;
    // 2M pixels and 4 MiB (4,194,304 bytes) are both above the file's figures, so it converts.
    const TConvertRun fits = RunConvert(common + "--max-pixels 2M --max-memory 4M " + Q(dir / "in"), dir / "config");
    EXPECT_EQ(fits.status, 0) << fits.out;
    EXPECT_TRUE(fs::exists(dir / "out") && !fs::is_empty(dir / "out")) << fits.out;
}

}  // namespace

namespace {

// A usage error is one line that names the option, the value and what it takes, then the hint.
TEST(CliUsageErrors, OneLineNamingTheOptionTheValueAndTheValidValues) {
    struct Case {
        const char* command;
        const char* line;
    };
    // The expected lines spell out each option's allowed values in order. --max-kb takes only a
    // bare number, so 12k is refused, and the info command words its index error differently from
    // convert.
    const Case cases[] = {
        {"convert --format heic x.jpg", "bad value 'heic' for --format (one of bmp, jpg, gif, pcx, png, tif, same, webp, avif, jxl)"},
        {"convert --quality 0 x.jpg", "bad value '0' for --quality (a number from 1 to 100)"},
        {"convert --size 10y x.jpg",
         "bad value '10y' for --size (small, medium, large, handheld, none, or WIDTHxHEIGHT from 1x1 to 20000x20000)"},
        {"convert --text-color red x.jpg", "bad value 'red' for --text-color (a colour written RRGGBB or #RRGGBB)"},
        {"convert --bogus", "unknown option '--bogus'"},
        {"convert --preset nope x.jpg", "bad value 'nope' for --preset (one of Website, Auction, Email, CD, Custom)"},
        {"convert --first-index 0 -o out x.jpg", "bad value '0' for --first-index (a number from 1 to 1000000000)"},
        {"convert --max-kb 12k -o out x.jpg", "bad value '12k' for --max-kb (a number from 0 to 1048576)"},
        {"convert x.jpg", "no destination: give -o DIR, or --same-folder to write beside each source"},
        {"convert --save-preset -o out", "--save-preset needs --preset NAME (the preset to store into)"},
        {"info", "no FILE given"},
        {"info --index -1 x.jpg", "bad --index value '-1' (a number from 0)"},
    };
    luma::test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // The command word is the text before the first space, "convert" or "info", and it appears
        // both in the error prefix and in the hint line.
        const std::string command = std::string(c.command).substr(0, std::string(c.command).find(' '));
        const TConvertRun r = luma::test::RunCommand("LUMATRANS_CONFIG_DIR=" + Q(dir / "config") + " " +
                                                     Q(LUMA_CLI_PATH) + " " + c.command + " 2>&1");
        EXPECT_EQ(r.status, 2);
        // The whole output is compared exactly: one error line, then the help hint, and nothing
        // else.
        EXPECT_EQ(r.out, "lumatrans-cli " + command + ": " + c.line + "\nTry 'lumatrans-cli " + command + " --help'.\n");
    }
}

}  // namespace
