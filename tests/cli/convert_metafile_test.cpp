// lumatrans-cli convert with a metafile as the image watermark, and info on metafiles.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formats/image_io.h"
#include "support/metafile_writer.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using luma::test::ShellQuote;

// The config folder is given through LUMATRANS_CONFIG_DIR so each run uses the test's own folder.
// Standard error is merged into out so failure messages show in the assertions.
luma::test::TCommandResult RunCli(const std::string& args, const fs::path& config) {
    return luma::test::RunCommand("LUMATRANS_CONFIG_DIR=" + ShellQuote(config) + " " + ShellQuote(LUMA_CLI_PATH) +
                                  " " + args + " 2>&1");
}

// Writes the bytes unchanged through the string-based helper.
void WriteBytes(const fs::path& file, const std::vector<uint8_t>& bytes) {
    luma::test::WriteFileBytes(file, std::string(bytes.begin(), bytes.end()));
}

// A 40 x 20 picture filled with one colour, without a pen: a 39 x 19 watermark of that colour.
std::vector<uint8_t> Logo(bool enhanced, uint32_t color) {
    if (enhanced) {
        luma::test::TEmfWriter e;
        e.Rec(39, {1, 0, color, 0}).Rec(37, {1}).Rec(37, {0x80000008LL}).Rec(43, {0, 0, 41, 21});
        return e.Bytes(40, 20);
    }
    luma::test::TWmfWriter w;
    w.Rec(0x02FA, {5, 0, 0, 0, 0})
        .Rec(0x02FC, {0, static_cast<int32_t>(color & 0xFFFF), static_cast<int32_t>(color >> 16), 0})
        .Rec(0x012D, {0}).Rec(0x012D, {1}).Rec(0x041B, {21, 41, 0, 0});
    return w.Bytes(0, 0, 40, 20, 96);
}

// The watermark must appear on every output of a folder, at the requested corner.
TEST(CliMetafile, WatermarkPictureOnEveryOutputAtItsPosition) {
    luma::test::TempDir dir;
    fs::create_directories(dir / "in");
    // Two white 100 x 60 inputs.
    for (const char* name : {"a.bmp", "b.bmp"}) {
        luma::TImageIO io;
        // Each input is white, so any pixel outside the mark must stay white.
        io.Image().Allocate(100, 60, luma::pk24RGB);
        io.Image().FillRect(0, 0, 99, 59, luma::clWhite);
        io.SaveAsBMP((dir / "in" / name).string());
        ASSERT_FALSE(io.Aborting);
    }
    struct Case {
        const char* logo;
        const char* position;
        uint32_t color;
        int x0, y0;  // where the 39 x 19 mark lands on a 100 x 60 output
    };
    // Bottom-right on 100 x 60 with a 39 x 19 mark: x0 = 100 - 39 = 61 and y0 = 60 - 19 = 41.
    // Top-left is 0, 0.
    for (const Case& c : {Case{"logo.wmf", "bottom-right", 0x0000FF, 61, 41}, Case{"logo.emf", "top-left", 0x00FF00, 0, 0}}) {
        SCOPED_TRACE(c.logo);
        // The file's extension decides whether the enhanced or the plain form is written.
        WriteBytes(dir / c.logo, Logo(std::string(c.logo).ends_with(".emf"), c.color));
        const fs::path out = dir / (std::string("out-") + c.logo);
        const auto r = RunCli("convert -q --format png --size none --output " + ShellQuote(out) + " --image " +
                                  ShellQuote(dir / c.logo) + " --image-position " + c.position + " " + ShellQuote(dir / "in"),
                              dir / "config");
        ASSERT_EQ(r.status, 0) << r.out;
        int outputs = 0;
        for (const auto& entry : fs::directory_iterator(out)) {
            ++outputs;
            luma::TImageIO io;
            io.LoadFromFile(entry.path().string());
            ASSERT_FALSE(io.Aborting);
            ASSERT_EQ(io.Image().Width(), 100);
            const auto at = [&](int x, int y) { return luma::ToColor(io.Image().PixelRGB(x, y)); };
            // The mark's first pixel and its last, 38 and 18 further on, must both have its
            // colour.
            EXPECT_EQ(at(c.x0, c.y0), c.color) << entry.path();
            EXPECT_EQ(at(c.x0 + 38, c.y0 + 18), c.color) << entry.path();
            // One column outside the mark: column 39 for top-left (the mark covers 0 to 38) and
            // column 60 for bottom-right (it starts at 61).
            EXPECT_EQ(at(c.x0 == 0 ? 39 : c.x0 - 1, c.y0 + 5), luma::clWhite) << entry.path();
            // The centre lies outside both marks.
            EXPECT_EQ(at(50, 30), luma::clWhite) << entry.path();
        }
        EXPECT_EQ(outputs, 2);
    }
}

TEST(CliMetafile, InfoReportsMetafiles) {
    luma::test::TempDir dir;
    WriteBytes(dir / "logo.emf", Logo(true, 0xFF));
    WriteBytes(dir / "logo.wmf", Logo(false, 0xFF));
    luma::test::WriteFileBytes(dir / "bad.wmf", "not a metafile at all, not even close");
    const auto r = RunCli("info " + ShellQuote(dir / "logo.emf") + " " + ShellQuote(dir / "logo.wmf"), dir / "config");
    EXPECT_EQ(r.status, 0) << r.out;
    // The reported size is the 39 x 19 of the mark, not the 40 x 20 of the picture frame.
    EXPECT_NE(r.out.find("FileType: 10\nDescription: Enhanced Windows Metafile\nWidth: 39\nHeight: 19"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("FileType: 9\nDescription: Windows Metafile\nWidth: 39\nHeight: 19"), std::string::npos) << r.out;
    const auto bad = RunCli("info " + ShellQuote(dir / "bad.wmf"), dir / "config");
    // A file that is not a metafile makes info exit with status 1.
    EXPECT_EQ(bad.status, 1) << bad.out;
    EXPECT_NE(bad.out.find("Invalid metafile"), std::string::npos) << bad.out;
}

}  // namespace
