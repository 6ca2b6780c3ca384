// A whole upload with a stored profile against a real server: the order of the files, their
// modes, failures that do not stop the run, the firewall entry, and a stop request.

#include "ftp/upload_run.h"

#include <gtest/gtest.h>

#include <stop_token>
#include <string>
#include <vector>

#include "loopback/loopback_servers.h"
#include "settings_folder_fixture.h"

namespace luma {
namespace {

namespace fs = std::filesystem;
using test::TLoopbackFtpServer;

// The fixture's settings folder keeps firewall entries saved by a test in that test's own store.
class UploadRunTest : public test::SettingsFolderTest {
protected:
    // The profile targets the loopback server's port with credentials it accepts; the
    // wrong-password test shows that other passwords are refused.
    TProfile ProfileFor(const TLoopbackFtpServer& server) {
        TProfile profile;
        profile.HostName = "127.0.0.1";
        profile.Port = std::to_string(server.Port());
        profile.Username = "alice";
        profile.Password = "s3cret";
        profile.PassiveMode = true;
        profile.Timeout = 5;
        return profile;
    }

    std::string Local(const std::string& name, const std::string& bytes) {
        const fs::path path = files_ / name;
        test::WriteFileBytes(path, bytes);
        return path.string();
    }

    TUploadRunOptions Recording() {
        TUploadRunOptions options;
        // Each stored file with the type in force when it went.
        options.OnReply = [this, type = std::string()](const std::string& command, int code,
                                                       const std::string&) mutable {
            if (command.starts_with("TYPE ")) type = command;
            if (command.starts_with("STOR ") && code == 226) sent_.push_back(type + ", " + command);
        };
        // Each finished file is recorded as its file name and result code, for example "a.jpg=0".
        options.OnFileDone = [this](const std::string& path, int code, const std::string&) {
            results_.push_back(fs::path(path).filename().string() + "=" + std::to_string(code));
        };
        return options;
    }

    test::TempDir files_;
    std::vector<std::string> sent_;
    std::vector<std::string> results_;
};

TEST_F(UploadRunTest, TextFilesGoFirstAsTextThenImagesAsBinaryIntoTheProfileFolder) {
    TLoopbackFtpServer server;
    fs::create_directories(server.Home() / "www");
    TProfile profile = ProfileFor(server);
    profile.HostDirName = "/www";
    const std::vector<std::string> paths = {Local("index.html", "<p>\n"), Local("a.jpg", "JPEG\n"),
                                            Local("b.png", "PNG\r\n\x1a\n"), Local("style.css", "p{}\n")};
    // The empty stop token never requests a stop.
    const TUploadRunResult result = RunUpload(profile, paths, Recording(), {});
    EXPECT_TRUE(result.AllArrived()) << result.connectErrorText;
    EXPECT_EQ(result.sent, 4u);
    // Text files go first, then binary files, each in the given order, and each STOR names its
    // path inside the profile folder.
    EXPECT_EQ(sent_, (std::vector<std::string>{"TYPE A, STOR /www/index.html", "TYPE A, STOR /www/style.css",
                                               "TYPE I, STOR /www/a.jpg", "TYPE I, STOR /www/b.png"}));
    // The server undoes CRLF for text; the images arrive exactly as they are.
    EXPECT_EQ(test::ReadFileBytes(server.Home() / "www" / "b.png"), "PNG\r\n\x1a\n");
    EXPECT_EQ(test::ReadFileBytes(server.Home() / "www" / "a.jpg"), "JPEG\n");
}

TEST_F(UploadRunTest, AFailedFileIsCountedAndTheRunGoesOn) {
    TLoopbackFtpServer server;
    // "gone.jpg" is never written, so the local file is missing.
    const std::vector<std::string> paths = {Local("a.jpg", "a"), (files_ / "gone.jpg").string(), Local("c.jpg", "c")};
    const TUploadRunResult result = RunUpload(ProfileFor(server), paths, Recording(), {});
    EXPECT_FALSE(result.AllArrived());
    EXPECT_EQ(result.sent, 2u);
    ASSERT_EQ(result.failures.size(), 1u);
    EXPECT_EQ(fs::path(result.failures[0].path).filename(), "gone.jpg");
    // The missing file ends with code 26 while its neighbours get 0, and the run goes on to
    // "c.jpg".
    EXPECT_EQ(results_, (std::vector<std::string>{"a.jpg=0", "gone.jpg=26", "c.jpg=0"}));
    EXPECT_EQ(test::ReadFileBytes(server.Home() / "c.jpg"), "c");
}

TEST_F(UploadRunTest, ConnectionProblemsSendNothing) {
    TLoopbackFtpServer server;
    fs::create_directories(server.Home() / "www");
    const std::vector<std::string> paths = {Local("a.jpg", "a")};

    TProfile wrongPassword = ProfileFor(server);
    wrongPassword.Password = "nope";
    // A refused login gives the connect error 67.
    EXPECT_EQ(RunUpload(wrongPassword, paths, {}, {}).connectError, 67);

    // Sending into another folder than the profile's would publish in the wrong place.
    TProfile missingFolder = ProfileFor(server);
    missingFolder.HostDirName = "/nowhere";
    const TUploadRunResult result = RunUpload(missingFolder, paths, {}, {});
    EXPECT_NE(result.connectError, 0);
    // The error text names the missing folder, and no file is written to the home folder instead.
    EXPECT_NE(result.connectErrorText.find("/nowhere"), std::string::npos) << result.connectErrorText;
    EXPECT_FALSE(fs::exists(server.Home() / "a.jpg"));

    TProfile badPort = ProfileFor(server);
    // A port that is not purely a number fails the connection.
    badPort.Port = "21x";
    EXPECT_NE(RunUpload(badPort, paths, {}, {}).connectError, 0);
}

TEST_F(UploadRunTest, TheProfileFirewallEntryRoutesThroughItsProxy) {
    TLoopbackFtpServer server;
    test::TLoopbackProxy proxy(test::TProxyKind::Socks5);
    TFirewall firewall;
    firewall.FirewallType = ftSocks5;
    firewall.SocksServer = "127.0.0.1";
    firewall.SocksPort = proxy.Port();
    // The entry is saved under "office" in the store so that the profile's Firewall name can find
    // it.
    ASSERT_TRUE(firewall.SaveToRegistry("office"));
    TProfile profile = ProfileFor(server);
    profile.Firewall = "office";
    const TUploadRunResult result = RunUpload(profile, {Local("a.jpg", "a")}, {}, {});
    EXPECT_TRUE(result.AllArrived()) << result.connectErrorText;
    // Two or more connections through the proxy show that more than a single connection was routed
    // through it.
    EXPECT_GE(proxy.WaitForConnectCount(2), 2) << proxy.LogText();
}

TEST_F(UploadRunTest, AStopRequestAbortsTheRunningFile) {
    TLoopbackFtpServer server;
    std::stop_source stop;
    TUploadRunOptions options;
    // The first progress report requests the stop, so the stop comes while the file is still being
    // sent.
    options.OnProgress = [&](const std::string&, std::size_t, int64_t, int64_t) { stop.request_stop(); };
    // Shifting 20 left by 20 gives 20,971,520 bytes, large enough that the transfer is still
    // running when the stop arrives.
    const std::string big(std::size_t{20} << 20, 'x');
    const TUploadRunResult result =
        RunUpload(ProfileFor(server), {Local("big.jpg", big), Local("next.jpg", "n")}, options, stop.get_token());
    EXPECT_TRUE(result.interrupted);
    EXPECT_FALSE(result.AllArrived());
    // After the stop no later file is sent.
    EXPECT_FALSE(fs::exists(server.Home() / "next.jpg"));
}

}  // namespace
}  // namespace luma
