// lumatrans-cli info: the report lines, several files, and the exit status.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "support/test_support.h"

namespace {

// status stays -1 when popen fails or the child does not exit normally.
struct TRun {
    int status = -1;
    std::string out;
};

TRun RunCli(const std::string& args) {
    TRun r;
    // Standard error is dropped here, unlike in the convert tests, so out holds only the report
    // lines from standard output.
    const std::string cmd = std::string("'") + LUMA_CLI_PATH + "' " + args + " 2>/dev/null";
    FILE* pipe = ::popen(cmd.c_str(), "r");
    if (pipe == nullptr) return r;
    char buf[4096];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) r.out.append(buf, n);
    // pclose returns the wait status, and WEXITSTATUS is read only after WIFEXITED confirms a
    // normal exit.
    const int raw = ::pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

std::string Quote(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

TEST(CliInfo, ReportsWhatTheReadFound) {
    LUMA_NEEDS_TESTDATA();
    const auto file = luma::test::TestDataDir() / "bmp" / "pal8os2.bmp";
    const TRun r = RunCli("info " + Quote(file));
    EXPECT_EQ(r.status, 0) << r.out;
    // Each line is searched with its newline, so "Width: 127\n" cannot match a longer value such
    // as 1270.
    for (const char* line :
         {"FileType: 5\n", "Description: Windows Bitmap\n", "Width: 127\n", "Height: 64\n",
          "BitsPerSample: 8\n", "SamplesPerPixel: 1\n", "DpiX: 96\n", "ColorMapCount: 256\n",
          "Alpha: no\n", "BmpVersion: 2\n", "BmpCompression: 0\n", "Aborting: no\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

TEST(CliInfo, AlphaAndJpegFields) {
    LUMA_NEEDS_TESTDATA();
    const TRun png = RunCli("info " + Quote(luma::test::TestDataDir() / "png" / "basn6a08.png"));
    EXPECT_EQ(png.status, 0);
    EXPECT_NE(png.out.find("Alpha: yes\n"), std::string::npos) << png.out;
    const TRun jpg = RunCli("info " + Quote(luma::test::TestDataDir() / "jpeg" / "hopper.jpg"));
    EXPECT_EQ(jpg.status, 0);
    EXPECT_NE(jpg.out.find("FileType: 3\n"), std::string::npos) << jpg.out;
    EXPECT_NE(jpg.out.find("JpegColorSpace: "), std::string::npos) << jpg.out;
}

TEST(CliInfo, ExitStatus) {
    LUMA_NEEDS_TESTDATA();
    const auto good = Quote(luma::test::TestDataDir() / "bmp" / "rgb24.bmp");
    const auto corrupt = Quote(luma::test::TestDataDir() / "bmp" / "reallybig.bmp");
    struct Case {
        std::string args;
        int status;
    };
    // Status 0 needs every file read. Status 1 means a file could not be read or has no such
    // image. Status 2 means the arguments themselves are wrong, such as no file, --index without a
    // number, or an unknown option. Indexes count from 0, so 3 is the last of four images.
    const Case cases[] = {
        {"info " + good + " " + good, 0},
        {"info " + good + " " + corrupt, 1},
        {"info /no/such/file.bmp", 1},
        {"info file.unknown", 1},
        {"info", 2},
        {"info --index", 2},
        {"info --index x " + good, 2},
        {"info --bogus " + good, 2},
        {"info --index 0 " + good, 0},
        // An index past the last image of a 4-image GIF reads nothing: a failure with its reason.
        {"info --index 7 " + Quote(luma::test::TestDataDir() / "gif" / "animated_loop.gif"), 1},
        {"info --index 3 " + Quote(luma::test::TestDataDir() / "gif" / "animated_loop.gif"), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(RunCli(c.args).status, c.status) << c.args;

    // Both files are reported even when the second fails.
    const TRun two = RunCli("info " + good + " " + corrupt);
    // Each file's report has its own Aborting line, so finding both values proves the second file
    // was still reported.
    EXPECT_NE(two.out.find("Aborting: no\n"), std::string::npos);
    EXPECT_NE(two.out.find("Aborting: yes\n"), std::string::npos);
}

TEST(CliInfo, AFailedReadSaysWhy) {
    LUMA_NEEDS_TESTDATA();
    // A header that claims more pixels than the budget allows, and a file that is not there.
    const TRun big = RunCli("info " + Quote(luma::test::TestDataDir() / "bmp" / "reallybig.bmp"));
    EXPECT_EQ(big.status, 1);
    // The failure reason must come on the line right after "Aborting: yes".
    EXPECT_NE(big.out.find("Aborting: yes\nFailure: image size beyond the pixel budget\n"), std::string::npos)
        << big.out;
    const TRun missing = RunCli("info /no/such/file.bmp");
    // Only the start of the line is fixed; the text in parentheses may vary.
    EXPECT_NE(missing.out.find("Aborting: yes\nFailure: the file could not be opened ("), std::string::npos)
        << missing.out;
    // A good read has no reason to give.
    const TRun good = RunCli("info " + Quote(luma::test::TestDataDir() / "bmp" / "rgb24.bmp"));
    EXPECT_EQ(good.out.find("Failure:"), std::string::npos) << good.out;
}

}  // namespace
