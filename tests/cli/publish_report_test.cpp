// What the publishing commands print and which files they send, without a server: the upload
// arguments, the reply log, the progress and file lines, the choice of a run's written files, and
// the checks the commands make before connecting.

#include "cli/publish_report.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "batch/batch_run.h"
#include "support/test_support.h"

namespace luma::cli {
namespace {

namespace fs = std::filesystem;

// Each case lists the arguments, the exact error text and, for accepted cases only, the profile
// and files. "--" ends option parsing, so "-odd.jpg" becomes a file. An empty value after
// "--profile=" counts the same as a missing value. The last case shows that a profile with no FILE
// is still a usage error.
TEST(UploadArgs, OptionsFilesAndUsageErrors) {
    struct Case {
        std::vector<std::string> args;
        std::string error;  // empty: accepted
        std::string profile;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {{"a.jpg", "b.html"}, "", "", {"a.jpg", "b.html"}},
        {{"--profile", "Site", "-v", "a.jpg"}, "", "Site", {"a.jpg"}},
        {{"--profile=My Site", "--", "-odd.jpg"}, "", "My Site", {"-odd.jpg"}},
        {{"--profile"}, "option --profile needs a value", "", {}},
        {{"--profile=", "a.jpg"}, "option --profile needs a value", "", {}},
        {{"--cacert"}, "option --cacert needs a value", "", {}},
        {{"--password", "x", "a.jpg"}, "unknown option --password", "", {}},
        {{"--profile", "Site"}, "no FILE given", "Site", {}},
    };
    for (const Case& c : cases) {
        // Labels each failure with the first argument; the empty() guard is needed because front()
        // on an empty vector is undefined.
        SCOPED_TRACE(c.args.empty() ? "" : c.args.front());
        const TUploadArgs parsed = ParseUploadArgs(c.args);
        EXPECT_EQ(parsed.Error, c.error);
        // A rejected case stops here, so its profile and files are never compared; the "no FILE
        // given" case lists "Site" without that being checked.
        if (!c.error.empty()) continue;
        EXPECT_EQ(parsed.Profile, c.profile);
        EXPECT_EQ(parsed.Files, c.files);
    }
    // These flags are outside the table: --verbose sets Verbose, --cacert takes the next argument
    // as CaFile, and --help is honoured even after a file.
    const TUploadArgs verbose = ParseUploadArgs({"--verbose", "--cacert", "ca.pem", "x"});
    EXPECT_TRUE(verbose.Verbose);
    EXPECT_EQ(verbose.CaFile, "ca.pem");
    EXPECT_TRUE(ParseUploadArgs({"x", "--help"}).Help);
}

// Commands are logged after "> " and each reply line after "< ". An empty command logs only the
// reply, as for a greeting. Any PASS command, in either case, is logged as "PASS ****". When the
// text already begins with the code it is not repeated, and empty text leaves just the code. A
// multi-line reply is split at its CRLFs, with one "< " line each.
TEST(UploadReport, ReplyLogShowsCommandAndReplyButNeverAPassword) {
    struct Case {
        const char* command;
        int code;
        const char* text;
        const char* log;
    };
    const Case cases[] = {
        {"", 220, "Service ready", "< 220 Service ready\n"},
        {"USER alice", 331, "331 Password required", "> USER alice\n< 331 Password required\n"},
        {"PASS ****", 230, "Logged in", "> PASS ****\n< 230 Logged in\n"},
        // Masked here too, should a caller ever hand over the real text.
        {"PASS hunter2", 530, "Login incorrect.", "> PASS ****\n< 530 Login incorrect.\n"},
        {"pass hunter2", 530, "", "> PASS ****\n< 530\n"},
        {"PASV", 227, "Entering Passive Mode (127,0,0,1,200,10)", "> PASV\n< 227 Entering Passive Mode (127,0,0,1,200,10)\n"},
        {"STAT", 211, "211-Status\r\n connected\r\n211 End\r\n", "> STAT\n< 211-Status\n<  connected\n< 211 End\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(ReplyLog(c.command, c.code, c.text), c.log);
    }
}

// The arguments are path, zero-based index, count, bytes done and bytes total. Only the file name
// is shown, with the index plus one. The bar has 24 cells, so 500 of 1000 gives 12 '#'. Done
// beyond the total still shows 100%, and a zero total counts as complete.
TEST(UploadReport, ProgressAndFileLines) {
    EXPECT_EQ(ProgressLine("/out/a.jpg", 0, 3, 0, 1000), "[........................] 1/3 a.jpg 0%");
    EXPECT_EQ(ProgressLine("/out/a.jpg", 1, 3, 500, 1000), "[############............] 2/3 a.jpg 50%");
    EXPECT_EQ(ProgressLine("b.html", 2, 3, 1200, 1000), "[########################] 3/3 b.html 100%");
    EXPECT_EQ(ProgressLine("empty.txt", 0, 1, 0, 0), "[########################] 1/1 empty.txt 100%");

    // A sent file names its transfer mode. A failure shows the reply text without its trailing
    // CRLF, or "error N" when there is no text.
    EXPECT_EQ(FileLine("/out/a.jpg", true, 0, ""), "sent /out/a.jpg (binary)");
    EXPECT_EQ(FileLine("/out/index.html", false, 0, ""), "sent /out/index.html (text)");
    EXPECT_EQ(FileLine("/out/a.jpg", true, 25, "553 Could not create file.\r\n"), "FAILED /out/a.jpg: 553 Could not create file.");
    EXPECT_EQ(FileLine("/out/a.jpg", true, 55, ""), "FAILED /out/a.jpg: error 55");

    // The "not sent" part appears only when that count is non-zero.
    EXPECT_EQ(SummaryLine(3, 0, 0), "3 sent, 0 failed");
    EXPECT_EQ(SummaryLine(1, 1, 2), "1 sent, 1 failed, 2 not sent");
}

TEST(UploadReport, FileLinesGoToStandardOutputTheRestToStandardError) {
    // On a terminal the bar is redrawn only when it changes and cleared before every other line.
    {
        // open_memstream gathers standard error in memory; standard output goes to a temporary
        // file because this block checks only the terminal stream.
        char* errText = nullptr;
        size_t errSize = 0;
        FILE* err = open_memstream(&errText, &errSize);
        FILE* out = std::tmpfile();
        {
            // Standard error is a terminal here and output is not verbose; ".jpg" files count as
            // binary, and one file is expected.
            TUploadReport report(out, err, true, false, {".jpg"}, 1);
            report.OnProgress("a.jpg", 0, 0, 1000);
            // The percentage is unchanged, so nothing is drawn; the expected text therefore holds
            // only two bars.
            report.OnProgress("a.jpg", 0, 1, 1000);  // still 0%
            report.OnProgress("a.jpg", 0, 1000, 1000);
            report.OnFileDone("a.jpg", 0, "");
            // Finish clears the bar with "\r\033[K" before it writes the summary with its newline.
            report.Finish();
        }
        // Closing a memstream sets errText and errSize, so the streams must close after the report
        // is destroyed and before the text is read.
        std::fclose(out);
        std::fclose(err);
        // The bar lines carry no newline and each is preceded by the clearing sequence; the "sent"
        // line went to the other stream, so it is absent here.
        EXPECT_EQ(std::string(errText), "\r\033[K[........................] 1/1 a.jpg 0%"
                                        "\r\033[K[########################] 1/1 a.jpg 100%"
                                        "\r\033[K1 sent, 0 failed\n");
        std::free(errText);
    }
    // Off a terminal the only difference verbose makes is the reply log on standard error, ahead
    // of the summary.
    for (const bool verbose : {false, true}) {
        SCOPED_TRACE(verbose);
        char* outText = nullptr;
        char* errText = nullptr;
        size_t outSize = 0, errSize = 0;
        FILE* out = open_memstream(&outText, &outSize);
        FILE* err = open_memstream(&errText, &errSize);
        {
            // Three files are expected but only two are reported, which yields the "1 not sent" in
            // the summary.
            TUploadReport report(out, err, false, verbose, {".jpg"}, 3);
            report.OnReply("PASS ****", 230, "Logged in");
            report.OnProgress("a.jpg", 0, 10, 20);  // no bar when standard error is no terminal
            report.OnFileDone("a.jpg", 0, "");
            report.OnFileDone("b.html", 25, "553 Not allowed");
            report.Finish();
            EXPECT_EQ(report.Sent(), 1u);
            EXPECT_EQ(report.Failed(), 1u);
        }
        std::fclose(out);
        std::fclose(err);
        // Success and failure lines both go to standard output in call order, and no bar is drawn.
        EXPECT_EQ(std::string(outText), "sent a.jpg (binary)\nFAILED b.html: 553 Not allowed\n");
        EXPECT_EQ(std::string(errText),
                  std::string(verbose ? "> PASS ****\n< 230 Logged in\n" : "") + "1 sent, 1 failed, 1 not sent\n");
        std::free(outText);
        std::free(errText);
    }
}

// Only Converted, Copied and Renamed outcomes count, while Skipped and Failed are dropped. The
// outcome at index i belongs to the file at index i. "/out/a.jpg" appears twice but is returned
// once, in order of first appearance.
TEST(UploadReport, ABatchPublishesOnlyTheFilesItWrote) {
    TBatchResult result;
    result.Started = true;
    result.OutputFiles = {"/out/a.jpg", "/out/b.jpg", "/out/c.jpg", "/out/d.jpg", "/out/e.jpg", "/out/a.jpg"};
    result.Outcomes = {TFileOutcome::Converted, TFileOutcome::Skipped, TFileOutcome::Failed,
                       TFileOutcome::Copied,    TFileOutcome::Renamed, TFileOutcome::Converted};
    EXPECT_EQ(WrittenFiles(result), (std::vector<std::string>{"/out/a.jpg", "/out/d.jpg", "/out/e.jpg"}));

    // With two outcomes only the first two files are paired; b is Skipped and c to e have no
    // outcome, so only a remains.
    result.Outcomes.resize(2);  // a cancelled run lists fewer outcomes than it may name files
    EXPECT_EQ(WrittenFiles(result), (std::vector<std::string>{"/out/a.jpg"}));
}

// The checks that come before any connection, through the program.
class CliPublishChecks : public ::testing::Test {
protected:
    // printf '%s' feeds stdinText without adding a newline. LUMATRANS_CONFIG_DIR points into this
    // test's temporary folder, so its profiles stay separate from other tests. "2>&1" puts both
    // outputs into out.
    luma::test::TCommandResult Cli(const std::string& args, const std::string& stdinText = "") const {
        return luma::test::RunCommand("printf '%s' " + luma::test::ShellQuote(stdinText) +
                                      " | LUMATRANS_CONFIG_DIR=" + luma::test::ShellQuote(dir_ / "config") + " " +
                                      luma::test::ShellQuote(LUMA_CLI_PATH) + " " + args + " 2>&1");
    }
    std::string Q(const fs::path& p) const { return luma::test::ShellQuote(p); }
    luma::test::TempDir dir_;
};

TEST_F(CliPublishChecks, UsageErrorsAndMissingProfilesStopBeforeConnecting) {
    luma::test::WriteFileBytes(dir_ / "a.txt", "hello\n");
    fs::create_directories(dir_ / "sub");
    luma::test::WriteFileBytes(dir_ / "sub" / "a.txt", "other\n");
    const std::string file = Q(dir_ / "a.txt");

    // No profile at all, then a current profile that no longer exists.
    EXPECT_EQ(Cli("upload " + file).status, 1);
    // Adding a profile and then removing it leaves "Gone" as the current name; the next upload
    // must name it as not stored.
    ASSERT_EQ(Cli("profiles add Gone --host 127.0.0.1 --port 9").status, 0);
    ASSERT_EQ(Cli("profiles remove Gone").status, 0);
    const luma::test::TCommandResult current = Cli("upload " + file);
    EXPECT_EQ(current.status, 1);
    EXPECT_NE(current.out.find("the current profile 'Gone' is not stored"), std::string::npos) << current.out;

    struct Case {
        std::string args;
        int status;
    };
    // Status 2 is for usage errors: no file, a bad profile name, a missing file, a folder, two
    // files sharing one name, or a missing CA file. Status 1 is for an absent profile. The same
    // file reached through ".." is not a usage error, so that run gets as far as the profile
    // check.
    const Case cases[] = {
        {"upload", 2},
        {"upload --profile Absent " + file, 1},
        {"upload --profile 'a]b' " + file, 2},
        {"upload --profile Absent " + file + " " + Q(dir_ / "missing.jpg"), 2},
        {"upload --profile Absent " + Q(dir_.path()), 2},
        {"upload --profile Absent " + file + " " + Q(dir_ / "sub" / "a.txt"), 2},  // one name twice
        {"upload --profile Absent " + file + " " + Q(dir_ / "sub" / ".." / "a.txt"), 1},  // one file twice
        {"upload --cacert " + Q(dir_ / "none.pem") + " " + file, 2},
        {"convert --upload Absent --output " + Q(dir_ / "out") + " " + file, 1},
        {"convert --upload 'a]b' " + file, 2},
        {"thumbs --upload Absent -o " + Q(dir_ / "site") + " " + file, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const luma::test::TCommandResult r = Cli(c.args);
        EXPECT_EQ(r.status, c.status) << r.out;
    }
    // convert and thumbs check the profile before any output folder is made.
    EXPECT_FALSE(fs::exists(dir_ / "out")) << "a missing profile stops convert before it writes";
    EXPECT_FALSE(fs::exists(dir_ / "site"));

    for (const char* command : {"upload --help", "convert --help", "thumbs --help"}) {
        const luma::test::TCommandResult help = Cli(command);
        EXPECT_EQ(help.status, 0);
        // rfind(...,0)==0 tests the prefix: upload help must list "--profile NAME", and convert
        // and thumbs help must list "--upload PROFILE".
        EXPECT_NE(help.out.find(std::string(command).rfind("upload", 0) == 0 ? "--profile NAME" : "--upload PROFILE"),
                  std::string::npos)
            << help.out;
    }
}

}  // namespace
}  // namespace luma::cli
