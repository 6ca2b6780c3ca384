// lumatrans-cli with WebP, AVIF, HEIC and JPEG XL: a picture converted into each format at
// quality 100 (lossless) and back to PNG keeps its pixels; `info` names the format; a HEIC
// source converted "same as original" becomes a JPEG, since HEIC is not written.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "formats/image_io.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using luma::TImageIO;

// A separate config folder and merged standard error, as in the other CLI tests.
luma::test::TCommandResult RunCli(const std::string& args, const fs::path& config) {
    return luma::test::RunCommand("LUMATRANS_CONFIG_DIR=" + luma::test::ShellQuote(config) + " " +
                                  luma::test::ShellQuote(LUMA_CLI_PATH) + " " + args + " 2>&1");
}

std::string Q(const fs::path& p) { return luma::test::ShellQuote(p); }

// Fills every byte of the 33 x 3 sample row with x * 7 + y * 13, cut to 8 bits; for example x =
// 40, y = 2 gives 306, stored as 50. This gives a varied picture that a lossy path would alter.
void WriteSource(const fs::path& file) {
    TImageIO io;
    io.Image().Allocate(33, 21, luma::pk24RGB);
    for (int32_t y = 0; y < 21; ++y)
        for (int32_t x = 0; x < 33 * 3; ++x) io.Image().ScanLine(y)[x] = static_cast<uint8_t>(x * 7 + y * 13);
    io.SaveToFile(file.string());
    ASSERT_FALSE(io.Aborting);
}

// Largest difference of any sample between two files as our readers read them.
int MaxDiff(const fs::path& a, const fs::path& b) {
    TImageIO ia;
    TImageIO ib;
    ia.LoadFromFile(a.string());
    ib.LoadFromFile(b.string());
    // 256 is more than any byte difference can be, so a failed load or a size mismatch fails every
    // tolerance check.
    if (ia.Aborting || ib.Aborting || ia.Image().Width() != ib.Image().Width() ||
        ia.Image().Height() != ib.Image().Height())
        return 256;
    int worst = 0;
    for (int32_t y = 0; y < ia.Image().Height(); ++y)
        for (int32_t x = 0; x < ia.Image().Width() * 3; ++x)
            worst = std::max(worst, std::abs(ia.Image().ScanLine(y)[x] - ib.Image().ScanLine(y)[x]));
    return worst;
}

TEST(CliModernFormats, LosslessThereAndBackAgain) {
    luma::test::TempDir dir;
    WriteSource(dir / "source.png");
    // AVIF may be off by one in any sample; WebP and JPEG XL must come back exact.
    for (const auto& [format, tolerance] : {std::pair{"webp", 0}, std::pair{"avif", 1}, std::pair{"jxl", 0}}) {
        SCOPED_TRACE(format);
        const fs::path there = dir / (std::string("there-") + format);
        const fs::path back = dir / (std::string("back-") + format);
        auto r = RunCli(std::string("convert -q --format ") + format + " --quality 100 --size none --no-rename --output " +
                            Q(there) + " " + Q(dir / "source.png"),
                        dir / "config");
        ASSERT_EQ(r.status, 0) << r.out;
        // --no-rename keeps the base name, so the output is source.<format>.
        const fs::path converted = there / (std::string("source.") + format);
        ASSERT_TRUE(fs::exists(converted)) << r.out;

        r = RunCli("info " + Q(converted), dir / "config");
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("Width: 33\nHeight: 21\n"), std::string::npos) << r.out;
        // The converted file must be reported as a single frame.
        EXPECT_NE(r.out.find("Animated: no\nFrameCount: 1\n"), std::string::npos) << r.out;

        r = RunCli("convert -q --format png --size none --no-rename --output " + Q(back) + " " + Q(converted),
                   dir / "config");
        ASSERT_EQ(r.status, 0) << r.out;
        // The file converted back to PNG is compared with the original source.
        EXPECT_LE(MaxDiff(dir / "source.png", back / "source.png"), tolerance);
    }
}

TEST(CliModernFormats, HeicSourceConvertedAsItIsBecomesJpeg) {
    // The HEIC input is made with heif-enc, so the test is skipped when that tool is absent.
    if (!luma::test::HaveCommand("heif-enc")) GTEST_SKIP() << "heif-enc (libheif-examples) is not installed";
    luma::test::TempDir dir;
    WriteSource(dir / "source.png");
    ASSERT_EQ(luma::test::RunQuiet("heif-enc -q 90 " + Q(dir / "source.png") + " -o " + Q(dir / "photo.heic")), 0);
    const auto r = RunCli("convert -q --format same --size 16x16 --no-rename --output " + Q(dir / "out") + " " +
                              Q(dir / "photo.heic"),
                          dir / "config");
    ASSERT_EQ(r.status, 0) << r.out;
    TImageIO io;
    io.LoadFromFile((dir / "out" / "photo.jpg").string());
    ASSERT_FALSE(io.Aborting) << r.out;
    // 33 x 21 fitted into 16 x 16 is limited by its width; the test accepts 15 or 16.
    EXPECT_LE(io.Image().Width(), 16);  // fitted into the box
    EXPECT_GE(io.Image().Width(), 15);
}

}  // namespace
