// lumatrans-cli upload and --upload against a real FTP server on 127.0.0.1: what arrives, what
// is printed, and the exit statuses of failures and interrupts.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "loopback/loopback_servers.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

using luma::test::ReadFileBytes;
using luma::test::ShellQuote;
using luma::test::TCommandResult;
using luma::test::TLoopbackFtpServer;

// Every regular file below folder, by its path relative to folder, with its bytes.
std::map<std::string, std::string> FilesBelow(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).string()] = ReadFileBytes(entry.path());
    }
    return files;
}

class CliUpload : public ::testing::Test {
protected:
    void SetUp() override {
        LUMA_NEEDS_TESTDATA();
        fs::create_directories(dir_ / "in");
        for (const char* file : {"jpeg/hopper.jpg", "png/basn2c08.png"}) {
            fs::copy_file(luma::test::TestDataDir() / file, dir_ / "in" / fs::path(file).filename());
        }
    }

    // Runs lumatrans-cli with this test's settings folder and stdinText as its input; both outputs.
    TCommandResult Cli(const std::string& args, const std::string& stdinText = "") const {
        return luma::test::RunCommand("printf '%s' " + ShellQuote(stdinText) + " | " + Env() + " " +
                                      ShellQuote(LUMA_CLI_PATH) + " " + args + " 2>&1");
    }
    std::string Env() const { return "LUMATRANS_CONFIG_DIR=" + ShellQuote(dir_ / "config"); }

    // Stores a profile for the server, logging in as its user; it becomes the current profile.
    void AddProfile(const std::string& name, const TLoopbackFtpServer& server, const std::string& folder,
                    const std::string& password) const {
        const TCommandResult r = Cli("profiles add " + name + " --host 127.0.0.1 --port " + std::to_string(server.Port()) +
                                         " --user " + server.Options().user + " --timeout 10 --password-stdin" +
                                         (folder.empty() ? "" : " --folder " + folder),
                                     password + "\n");
        ASSERT_EQ(r.status, 0) << r.out;
    }

    static std::string Q(const fs::path& p) { return ShellQuote(p); }

    luma::test::TempDir dir_;
};

TEST_F(CliUpload, TextFilesGoFirstAndEverythingArrivesByteForByte) {
    TLoopbackFtpServer server;
    fs::create_directories(server.Home() / "www");
    AddProfile("Site", server, "/www", server.Options().password);
    luma::test::WriteFileBytes(dir_ / "page.html", "<html>\n<p>Hello</p>\n</html>\n");

    // No --profile: the current one. The binary file is named first but goes second.
    const TCommandResult r = Cli("upload --verbose " + Q(dir_ / "in" / "hopper.jpg") + " " + Q(dir_ / "page.html"));
    EXPECT_EQ(r.status, 0) << r.out;
    const size_t text = r.out.find("sent " + (dir_ / "page.html").string() + " (text)\n");
    const size_t binary = r.out.find("sent " + (dir_ / "in" / "hopper.jpg").string() + " (binary)\n");
    EXPECT_NE(text, std::string::npos) << r.out;
    EXPECT_NE(binary, std::string::npos) << r.out;
    EXPECT_LT(text, binary) << r.out;
    EXPECT_NE(r.out.find("2 sent, 0 failed\n"), std::string::npos) << r.out;

    // The reply log shows the login with the password masked, and no password anywhere.
    EXPECT_NE(r.out.find("> USER alice\n< 331"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("> PASS ****\n< 230"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(server.Options().password), std::string::npos) << r.out;

    EXPECT_EQ(FilesBelow(server.Home()), (std::map<std::string, std::string>{
                                             {"www/hopper.jpg", ReadFileBytes(dir_ / "in" / "hopper.jpg")},
                                             {"www/page.html", ReadFileBytes(dir_ / "page.html")},
                                         }));
}

TEST_F(CliUpload, AConvertedBatchAndAThumbnailSiteArePublished) {
    TLoopbackFtpServer server;
    fs::create_directories(server.Home() / "batch");
    fs::create_directories(server.Home() / "thumbs");
    AddProfile("Batch", server, "/batch", server.Options().password);
    AddProfile("Thumbs", server, "/thumbs", server.Options().password);

    const TCommandResult convert =
        Cli("convert -q --format png --size 40x40 --output " + Q(dir_ / "out") + " --upload Batch " + Q(dir_ / "in"));
    EXPECT_EQ(convert.status, 0) << convert.out;
    const auto written = FilesBelow(dir_ / "out");
    EXPECT_EQ(written.size(), 2u);
    EXPECT_EQ(FilesBelow(server.Home() / "batch"), written) << convert.out;

    const TCommandResult thumbs =
        Cli("thumbs -q -y --no-launch -o " + Q(dir_ / "site") + " --upload Thumbs " + Q(dir_ / "in"));
    EXPECT_EQ(thumbs.status, 0) << thumbs.out;
    auto created = FilesBelow(dir_ / "site");
    EXPECT_GE(created.size(), 5u) << "a table page, and per image a thumbnail, a linked image and its page";
    // The pages go as text, so the server stores them with its own line ends; the images as they are.
    size_t pages = 0;
    for (auto& [name, bytes] : created) {
        if (fs::path(name).extension() != ".html") continue;
        ++pages;
        std::string unix;
        for (char c : bytes)
            if (c != '\r') unix.push_back(c);
        bytes = unix;
    }
    EXPECT_GE(pages, 3u);
    EXPECT_EQ(FilesBelow(server.Home() / "thumbs"), created) << thumbs.out;
}

TEST_F(CliUpload, RefusedLoginsFailedFilesAndAMissingFolderGiveOne) {
    luma::test::TFtpServerOptions dropping;
    dropping.dropAfterBytes = 4096;
    TLoopbackFtpServer server(dropping);
    fs::create_directories(server.Home() / "www");
    AddProfile("Wrong", server, "", "not-the-password");
    AddProfile("NoFolder", server, "/missing", server.Options().password);
    AddProfile("Site", server, "/www", server.Options().password);
    luma::test::WriteFileBytes(dir_ / "big.bin", std::string(256 * 1024, 'x'));

    const TCommandResult wrong = Cli("upload --profile Wrong " + Q(dir_ / "in" / "hopper.jpg"));
    EXPECT_EQ(wrong.status, 1) << wrong.out;
    EXPECT_NE(wrong.out.find("could not connect to 127.0.0.1:"), std::string::npos) << wrong.out;

    const TCommandResult noFolder = Cli("upload --profile NoFolder " + Q(dir_ / "in" / "hopper.jpg"));
    EXPECT_EQ(noFolder.status, 1) << noFolder.out;
    EXPECT_NE(noFolder.out.find("/missing"), std::string::npos) << noFolder.out;
    EXPECT_TRUE(FilesBelow(server.Home()).empty()) << "nothing is sent when the login or the folder fails";

    // The server drops the connection during the big file: that file fails, the run reports it.
    const TCommandResult dropped = Cli("upload --profile Site " + Q(dir_ / "big.bin"));
    EXPECT_EQ(dropped.status, 1) << dropped.out;
    EXPECT_NE(dropped.out.find("FAILED " + (dir_ / "big.bin").string() + ": "), std::string::npos) << dropped.out;
    EXPECT_NE(dropped.out.find("0 sent, 1 failed"), std::string::npos) << dropped.out;

    // A conversion that succeeds but cannot be published fails as a whole; its files stay.
    const TCommandResult convert =
        Cli("convert -q --format png --output " + Q(dir_ / "out") + " --upload Wrong " + Q(dir_ / "in"));
    EXPECT_EQ(convert.status, 1) << convert.out;
    EXPECT_EQ(FilesBelow(dir_ / "out").size(), 2u);
}

TEST_F(CliUpload, CtrlCEndsAHangingUploadWith130) {
    TLoopbackFtpServer server;
    AddProfile("Site", server, "", server.Options().password);
    server.Freeze();  // accepts the connection but never greets
    // A background program starts with interrupts ignored until it installs its handler, so the
    // interrupt is repeated until the program has ended.
    const TCommandResult r = luma::test::RunCommand(
        Env() + " " + ShellQuote(LUMA_CLI_PATH) + " upload " + Q(dir_ / "in" / "hopper.jpg") +
        " >/dev/null 2>&1 & pid=$!; i=0; while [ $i -lt 100 ] && kill -INT $pid 2>/dev/null; do sleep 0.1; "
        "i=$((i+1)); done; wait $pid; echo \"status $?\"");
    server.Thaw();
    EXPECT_EQ(r.out, "status 130\n");
}

}  // namespace

namespace {

struct TRouteCase {
    const char* name;
    std::string firewallArgs;  // empty: straight to the server
    luma::test::TProxyKind proxy;
    bool tls;
};

class CliUploadRoute : public CliUpload, public ::testing::WithParamInterface<TRouteCase> {};

// A converted batch published through each kind of proxy, and over FTPS with the server's own
// certificate as the authority: everything arrives byte for byte, through the proxy it names.
TEST_P(CliUploadRoute, AConvertedBatchArrivesThroughTheRoute) {
    const TRouteCase& route = GetParam();
    luma::test::TFtpServerOptions options;
    options.tls = route.tls;
    TLoopbackFtpServer server(options);
    std::optional<luma::test::TLoopbackProxy> proxy;
    std::string profileArgs;
    if (!route.firewallArgs.empty()) {
        proxy.emplace(route.proxy);
        const TCommandResult added =
            Cli("firewalls add Gate --server 127.0.0.1 --port " + std::to_string(proxy->Port()) + " " + route.firewallArgs);
        ASSERT_EQ(added.status, 0) << added.out;
        profileArgs += " --firewall Gate";
    }
    if (route.tls) profileArgs += " --tls";
    const TCommandResult profile = Cli("profiles add Site --host 127.0.0.1 --port " + std::to_string(server.Port()) +
                                           " --user alice --timeout 10 --password-stdin" + profileArgs,
                                       "s3cret\n");
    ASSERT_EQ(profile.status, 0) << profile.out;

    const TCommandResult converted =
        Cli("convert -q --format png --size 40x40 --output " + Q(dir_ / "out") + " " + Q(dir_ / "in"));
    ASSERT_EQ(converted.status, 0) << converted.out;
    std::string files;
    for (const auto& entry : fs::directory_iterator(dir_ / "out")) files += " " + Q(entry.path());
    const std::string ca = route.tls ? " --cacert " + Q(server.CertFile()) : "";
    const TCommandResult sent = Cli("upload --profile Site" + ca + files);
    EXPECT_EQ(sent.status, 0) << sent.out;
    EXPECT_EQ(FilesBelow(server.Home()), FilesBelow(dir_ / "out"));
    if (proxy) {
        EXPECT_GE(proxy->WaitForConnectCount(3), 3) << proxy->LogText();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Routes, CliUploadRoute,
    ::testing::Values(TRouteCase{"Socks4", "--type socks4", luma::test::TProxyKind::Socks4, false},
                      TRouteCase{"Socks4a", "--type socks4a", luma::test::TProxyKind::Socks4a, false},
                      TRouteCase{"Socks5", "--type socks5", luma::test::TProxyKind::Socks5, false},
                      TRouteCase{"HttpConnect", "--type proxy", luma::test::TProxyKind::HttpConnect, false},
                      TRouteCase{"Ftps", "", luma::test::TProxyKind::Socks5, true}),
    [](const auto& routeCase) { return std::string(routeCase.param.name); });

}  // namespace
