// The FTP control against real servers and proxies on 127.0.0.1.

#include "ftp/ftp_control.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ftp/event_queue.h"
#include "ftp/remote_path.h"
#include "loopback/loopback_servers.h"
#include "support/test_support.h"

namespace luma {
namespace {

namespace fs = std::filesystem;
using test::TFtpServerOptions;
using test::TLoopbackFtpServer;
using test::TLoopbackProxy;
using test::TProxyKind;

// Run waits this long of wall-clock time for an OnDone, well above the control's own Timeout of 5
// or 2 seconds, so a time-out inside the control ends an operation before the test stops waiting.
constexpr auto kOperationLimit = std::chrono::seconds(30);

// The same seed always gives the same bytes, so a failing upload repeats exactly; each char takes
// the low 8 bits of one generator draw, and a size of 0 gives an empty string.
std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
    return bytes;
}

// A port on which nothing listens: bound, then released.
int UnusedPort() {
    // Binding with port 0 lets the kernel choose a free loopback port, getsockname reads that port
    // back, and closing the socket releases it, so a connect to it is then refused.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// A code of -1 is what Run hands back when no OnDone arrives in time, so it can never pass as a
// success of 0.
struct TDone {
    int code = -1;
    std::string text;
};

// One control on an event queue, with everything its events said.
class FtpControlTest : public ::testing::Test {
protected:
    // Each call replaces any earlier control, and that destroys it, while the recorded vectors and
    // counters keep growing for the whole test; the callbacks read control_ rather than a local
    // reference, so they always report on the current control.
    TFtpControl& Make(int port, const std::string& password = "s3cret") {
        control_ = std::make_unique<TFtpControl>(queue_.Dispatcher());
        TFtpControl& control = *control_;
        control.Hostname = "127.0.0.1";
        control.Port = port;
        control.Login = "alice";
        control.Password = password;
        control.Timeout = 5;
        // The state is read from the control when the event fires rather than taken from the
        // event's int argument.
        control.Events.OnStateChange = [this](int) { states_.push_back(control_->State()); };
        // These "command => code text" lines are what Wire and CountCommands search; the password
        // arrives here already masked, as the wire test's MaskedCommand shows.
        control.Events.OnFTPReply = [this](const std::string& command, int code, const std::string& text) {
            wire_.push_back(command + " => " + std::to_string(code) + " " + text);
        };
        control.Events.OnConnected = [this](int code, const std::string&) { connected_ = code; };
        control.Events.OnDisconnected = [this] { ++disconnects_; };
        control.Events.OnProgress = [this](int64_t position, int64_t total) {
            progress_.emplace_back(position, total);
            // The hook lets a test act in the middle of a transfer, to abort or freeze the server;
            // the tests clear it from inside itself so it fires only once.
            if (onProgress_) onProgress_(position, total);
        };
        control.Events.OnAfterViewChange = [this] { ++viewChanges_; };
        control.Events.OnDone = [this](int code, const std::string& text) { dones_.push_back({code, text}); };
        return control;
    }

    // Starts an operation and waits for its OnDone.
    template <typename Start>
    TDone Run(Start start) {
        // Counting the OnDone calls before starting keeps an earlier operation's OnDone from being
        // taken for this one; the first new entry is returned, or a default TDone if the limit ran
        // out.
        const std::size_t before = dones_.size();
        start();
        EXPECT_TRUE(queue_.RunUntil([&] { return dones_.size() > before; }, kOperationLimit)) << "no OnDone";
        return dones_.size() > before ? dones_[before] : TDone{};
    }

    TDone Connect(TFtpControl& control) { return Run([&] { control.Connect(); }); }

    std::string Wire() const {
        std::string all;
        for (const std::string& line : wire_) all += line + "\n";
        return all;
    }
    // The line must start with the word plus a space, so "USER" does not match a longer word; a
    // command with no argument still matches because the logged line continues with " => ".
    int CountCommands(const std::string& word) const {
        return static_cast<int>(std::count_if(wire_.begin(), wire_.end(),
                                              [&](const std::string& line) { return line.starts_with(word + " "); }));
    }

    test::TempDir local_;
    TFtpEventQueue queue_;
    std::unique_ptr<TFtpControl> control_;  // after the queue: goes first
    std::vector<int> states_;
    std::vector<std::string> wire_;
    std::vector<TDone> dones_;
    std::vector<std::pair<int64_t, int64_t>> progress_;
    std::function<void(int64_t, int64_t)> onProgress_;
    int connected_ = -1;
    int disconnects_ = 0;
    int viewChanges_ = 0;
};

TEST_F(FtpControlTest, ConnectsReadsTheStartFolderAndMasksThePassword) {
    TLoopbackFtpServer server;
    fs::create_directories(server.Home() / "www");
    TFtpControl& control = Make(server.Port());
    const TDone done = Connect(control);
    EXPECT_EQ(done.code, 0) << done.text;
    EXPECT_EQ(connected_, 0);
    EXPECT_EQ(control.State(), kFtpStateIdle);
    EXPECT_EQ(control.RemotePath(), "/");
    ASSERT_EQ(control.Entries().size(), 1u);
    EXPECT_EQ(control.Entries()[0].name, "www");
    EXPECT_TRUE(control.Entries()[0].isFolder);
    // The listing read during Connect counts as the single view change.
    EXPECT_EQ(viewChanges_, 1);
    // Connecting, authenticating, then idle; the listing passes through its own states.
    ASSERT_GE(states_.size(), 3u);
    EXPECT_EQ(states_[0], 1);
    EXPECT_EQ(states_[1], 3);
    EXPECT_EQ(states_.back(), kFtpStateIdle);
    // The log shows the PASS command masked, and the real password appears nowhere in it.
    EXPECT_NE(Wire().find("PASS **** => 230"), std::string::npos) << Wire();
    EXPECT_EQ(Wire().find("s3cret"), std::string::npos);

    // Disconnect also ends in an OnDone, leaves state 0 and fires OnDisconnected exactly once.
    EXPECT_EQ(Run([&] { control.Disconnect(); }).code, 0);
    EXPECT_EQ(control.State(), 0);
    EXPECT_EQ(disconnects_, 1);
}

TEST_F(FtpControlTest, RefusedLoginAndNothingListeningFailWithTheirCodes) {
    TLoopbackFtpServer server;
    // A wrong password makes OnConnected and OnDone report the same code, and the control falls
    // back to state 0.
    EXPECT_EQ(Connect(Make(server.Port(), "wrong")).code, 67);
    EXPECT_EQ(connected_, 67);
    EXPECT_EQ(control_->State(), 0);

    // With nothing listening, the connect fails with a code that differs from the one a refused
    // login gives.
    EXPECT_EQ(Connect(Make(UnusedPort())).code, 7);
    EXPECT_EQ(control_->State(), 0);
}

TEST_F(FtpControlTest, BinaryUploadsArriveByteIdenticalOnOneConnection) {
    TLoopbackFtpServer server;
    TFtpControl& control = Make(server.Port());
    ASSERT_EQ(Connect(control).code, 0);
    // 1 MiB and then 20 MiB; using the size as the seed gives each file different bytes.
    for (const std::size_t size : {std::size_t{1} << 20, std::size_t{20} << 20}) {
        const std::string bytes = RandomBytes(size, static_cast<unsigned>(size));
        const fs::path file = local_ / ("photo" + std::to_string(size) + ".jpg");
        test::WriteFileBytes(file, bytes);
        // Clearing the list first means back() is the last report of this upload, which must reach
        // (size, size).
        progress_.clear();
        const TDone done = Run([&] { control.UploadFile(file.string(), tmBinary); });
        ASSERT_EQ(done.code, 0) << done.text;
        EXPECT_EQ(test::ReadFileBytes(server.Home() / file.filename()), bytes);
        ASSERT_FALSE(progress_.empty());
        EXPECT_EQ(progress_.back(), (std::pair<int64_t, int64_t>(size, size)));
        EXPECT_EQ(control.State(), kFtpStateIdle);
    }
    EXPECT_EQ(CountCommands("USER"), 1) << "the control connection is kept between operations";
    // 16 is the state the wire test gives a STOR command.
    EXPECT_NE(std::find(states_.begin(), states_.end(), 16), states_.end());
}

TEST_F(FtpControlTest, TextModeSendsEachLineEndAsCrlfExactlyOnce) {
    TFtpServerOptions options;
    options.rawText = true;  // the server keeps the bytes as they came over the wire
    TLoopbackFtpServer server(options);
    TFtpControl& control = Make(server.Port());
    ASSERT_EQ(Connect(control).code, 0);
    struct TCase {
        const char* name;
        std::string local;
        std::string wire;
    };
    // A lone LF becomes CRLF, an existing CRLF is not doubled, and a final "c" with no line end is
    // sent as it is.
    const TCase cases[] = {
        {"lf.html", "<p>\nhi\n", "<p>\r\nhi\r\n"},
        {"crlf.css", "a{}\r\nb{}\r\n", "a{}\r\nb{}\r\n"},
        {"mixed.txt", "a\r\nb\nc", "a\r\nb\r\nc"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteFileBytes(local_ / c.name, c.local);
        ASSERT_EQ(Run([&] { control.UploadFile((local_ / c.name).string(), tmText); }).code, 0);
        EXPECT_EQ(test::ReadFileBytes(server.Home() / c.name), c.wire);
    }
    // A text-mode upload switches the transfer type to A.
    EXPECT_NE(Wire().find("TYPE A =>"), std::string::npos);
}

TEST_F(FtpControlTest, FoldersAreMadeChangedAndUploadedInto) {
    TLoopbackFtpServer server;
    fs::create_directories(server.Home() / "www" / "images");
    TFtpControl& control = Make(server.Port());
    ASSERT_EQ(Connect(control).code, 0);

    // At the top folder the new-folder path has two slashes; the server takes it as "/pics".
    EXPECT_EQ(Run([&] { control.MakeFolder(NewFolderPath("/", "pics")); }).code, 0);
    EXPECT_TRUE(fs::is_directory(server.Home() / "pics"));
    EXPECT_EQ(control.RemotePath(), "/") << "making a folder does not change to it";

    EXPECT_EQ(Run([&] { control.ChangeFolder("/www/images"); }).code, 0);
    EXPECT_EQ(control.RemotePath(), "/www/images");
    EXPECT_EQ(control.State(), kFtpStateIdle);
    // 7 is the state the wire test gives a CWD command.
    EXPECT_NE(std::find(states_.begin(), states_.end(), 7), states_.end());
    // A space in the name checks that the STOR argument reaches the server whole.
    test::WriteFileBytes(local_ / "a b.jpg", "jpeg");
    ASSERT_EQ(Run([&] { control.UploadFile((local_ / "a b.jpg").string(), tmBinary); }).code, 0);
    EXPECT_EQ(test::ReadFileBytes(server.Home() / "www" / "images" / "a b.jpg"), "jpeg");
    // The folder was empty before, so after the re-read listing the new file is its one entry.
    EXPECT_EQ(Run([&] { control.RefreshView(); }).code, 0);
    ASSERT_EQ(control.Entries().size(), 1u);
    EXPECT_EQ(control.Entries()[0].name, "a b.jpg");

    // Up One Folder, twice, reaches the top.
    EXPECT_EQ(Run([&] { control.ChangeFolder(*ParentFolder(control.RemotePath())); }).code, 0);
    EXPECT_EQ(control.RemotePath(), "/www");
    EXPECT_EQ(Run([&] { control.ChangeFolder(*ParentFolder(control.RemotePath())); }).code, 0);
    EXPECT_EQ(control.RemotePath(), "/");

    // A folder that is not there: an error, and the current folder stays.
    EXPECT_NE(Run([&] { control.ChangeFolder("/missing"); }).code, 0);
    EXPECT_EQ(control.RemotePath(), "/");
    EXPECT_EQ(control.State(), kFtpStateIdle);
    // A name that would smuggle in a second command is refused before it reaches the server.
    EXPECT_NE(Run([&] { control.MakeFolder("x\r\nDELE a"); }).code, 0);
    // The refused name must not have put a DELE command on the wire.
    EXPECT_EQ(CountCommands("DELE"), 0);
}

TEST_F(FtpControlTest, AnAbortedUploadLeavesTheControlIdleForTheNextInTheSameFolder) {
    TLoopbackFtpServer server;
    fs::create_directories(server.Home() / "www");
    TFtpControl& control = Make(server.Port());
    ASSERT_EQ(Connect(control).code, 0);
    ASSERT_EQ(Run([&] { control.ChangeFolder("/www"); }).code, 0);
    const std::string bytes = RandomBytes(std::size_t{20} << 20, 7);
    test::WriteFileBytes(local_ / "big.jpg", bytes);
    // The first progress report aborts the upload, and the hook then removes itself.
    onProgress_ = [&](int64_t, int64_t) {
        control.AbortTransfer();
        onProgress_ = nullptr;
    };
    const TDone aborted = Run([&] { control.UploadFile((local_ / "big.jpg").string(), tmBinary); });
    EXPECT_EQ(aborted.code, kFtpAborted);
    EXPECT_EQ(control.State(), kFtpStateIdle);
    // The abort ends the upload with kFtpAborted but fires no OnDisconnected, unlike a dropped
    // session.
    EXPECT_EQ(disconnects_, 0);
    // The abort closed the connection; the one made again stays in the folder.
    EXPECT_EQ(control.RemotePath(), "/www");

    // The retry sends the whole file again, and it must arrive complete in the same folder.
    const TDone again = Run([&] { control.UploadFile((local_ / "big.jpg").string(), tmBinary); });
    ASSERT_EQ(again.code, 0) << again.text;
    // Comparing with == inside EXPECT_TRUE keeps a failure from printing 20 MiB of bytes.
    EXPECT_TRUE(test::ReadFileBytes(server.Home() / "www" / "big.jpg") == bytes);
    // Aborting while idle touches nothing.
    control.AbortTransfer();
    EXPECT_EQ(Run([&] { control.RefreshView(); }).code, 0);
}

TEST_F(FtpControlTest, ADroppedSessionFailsTheFileAndTheNextOneStillArrives) {
    TFtpServerOptions options;
    // The server drops the session after 100000 bytes, so the 1 MiB upload cannot finish.
    options.dropAfterBytes = 100000;
    TLoopbackFtpServer server(options);
    fs::create_directories(server.Home() / "www");
    TFtpControl& control = Make(server.Port());
    ASSERT_EQ(Connect(control).code, 0);
    ASSERT_EQ(Run([&] { control.ChangeFolder("/www"); }).code, 0);
    test::WriteFileBytes(local_ / "big.jpg", RandomBytes(1 << 20, 1));
    test::WriteFileBytes(local_ / "small.jpg", "small");
    test::WriteFileBytes(local_ / "tiny.jpg", "tiny");
    const TDone dropped = Run([&] { control.UploadFile((local_ / "big.jpg").string(), tmBinary); });
    // Either of these two codes counts as the expected failure.
    EXPECT_TRUE(dropped.code == 55 || dropped.code == 56) << dropped.code << " " << dropped.text;
    // Unlike an abort, a dropped session leaves state 0 and counts one disconnect.
    EXPECT_EQ(control.State(), 0);
    EXPECT_EQ(disconnects_, 1);
    // The next files log in again and still go into the folder in use.
    for (const char* name : {"small.jpg", "tiny.jpg"}) {
        // No Connect is called here: each upload has to log in again on its own.
        const TDone next = Run([&] { control.UploadFile((local_ / name).string(), tmBinary); });
        EXPECT_EQ(next.code, 0) << next.text;
        EXPECT_TRUE(fs::exists(server.Home() / "www" / name)) << name;
    }
    EXPECT_EQ(control.RemotePath(), "/www");
}

TEST_F(FtpControlTest, AFrozenServerEndsInATimeoutAndTheControlLetsGoAtOnce) {
    TLoopbackFtpServer server;
    TFtpControl& control = Make(server.Port());
    // Set after Make and before Connect, so it holds for every operation below.
    control.Timeout = 2;
    ASSERT_EQ(Connect(control).code, 0);
    test::WriteFileBytes(local_ / "big.jpg", RandomBytes(std::size_t{20} << 20, 3));
    // Frozen in the middle of the data: libcurl's reply time-out does not cover this phase.
    onProgress_ = [&](int64_t, int64_t) {
        server.Freeze();
        onProgress_ = nullptr;
    };
    const TDone stalled = Run([&] { control.UploadFile((local_ / "big.jpg").string(), tmBinary); });
    // The stalled data transfer must end in the time-out code rather than hang until
    // kOperationLimit.
    EXPECT_EQ(stalled.code, 28) << stalled.text;

    // Frozen before an operation: the reply time-out.
    const TDone unanswered = Run([&] { control.RefreshView(); });
    EXPECT_EQ(unanswered.code, 28) << unanswered.text;

    // A control going away while an operation waits on the frozen server returns at once.
    control.RefreshView();
    control_.reset();
    // Thawing only after the control is gone lets the server shut down normally.
    server.Thaw();
}

// kind chooses which loopback proxy runs, and proxyType is the value handed to the control for it;
// the SOCKS4 cases have empty credentials.
struct TProxyCase {
    TProxyKind kind;
    int proxyType;
    const char* user;
    const char* password;
};

class FtpControlProxyTest : public FtpControlTest, public ::testing::WithParamInterface<TProxyCase> {};

TEST_P(FtpControlProxyTest, UploadsGoThroughTheProxyForControlAndData) {
    const TProxyCase& param = GetParam();
    TLoopbackFtpServer server;
    TLoopbackProxy proxy(param.kind, param.user, param.password);
    TFtpControl& control = Make(server.Port());
    control.Passive = false;  // a proxy forces passive mode: active would go around it
    control.ProxyType = param.proxyType;
    control.ProxyHostname = "127.0.0.1";
    control.ProxyPort = proxy.Port();
    control.ProxyLogin = param.user;
    control.ProxyPassword = param.password;
    ASSERT_EQ(Connect(control).code, 0) << Wire();
    const std::string bytes = RandomBytes(300000, 5);
    test::WriteFileBytes(local_ / "p.png", bytes);
    ASSERT_EQ(Run([&] { control.UploadFile((local_ / "p.png").string(), tmBinary); }).code, 0);
    EXPECT_EQ(test::ReadFileBytes(server.Home() / "p.png"), bytes);
    // One tunnel for the control connection, one for each data connection (the listing, the file).
    EXPECT_EQ(proxy.WaitForConnectCount(3), 3) << proxy.LogText();
    // No PORT or EPRT means every data connection was passive.
    EXPECT_EQ(CountCommands("PORT") + CountCommands("EPRT"), 0);
    // The check runs only with a non-empty password, because find("") would match at position 0 of
    // any log.
    if (*param.password) {
        EXPECT_EQ(Wire().find(param.password), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Proxies, FtpControlProxyTest,
                         ::testing::Values(TProxyCase{TProxyKind::Socks4, pkSocks, "", ""},
                                           TProxyCase{TProxyKind::Socks4a, pkSocks4A, "", ""},
                                           TProxyCase{TProxyKind::Socks5, pkSocks5, "bob", "pr0xy"},
                                           TProxyCase{TProxyKind::HttpConnect, pkProxy, "bob", "pr0xy"}),
                         [](const auto& kind) {
                             // Test parameter names may hold only letters, digits and underscores,
                             // so any other character of the proxy's name becomes '_'.
                             std::string name = test::ProxyKindName(kind.param.kind);
                             std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                             return name;
                         });

TEST_F(FtpControlTest, FtpsVerifiesTheServerCertificate) {
    TFtpServerOptions options;
    options.tls = true;
    TLoopbackFtpServer server(options);
    {
        // The block keeps this reference from being used after the next Make destroys the control
        // it refers to.
        TFtpControl& control = Make(server.Port());
        control.UseTls = true;
        // A self-signed certificate that no authority vouches for is refused.
        EXPECT_EQ(Connect(control).code, 60);
    }
    TFtpControl& control = Make(server.Port());
    control.UseTls = true;
    // Pointing CaFile at the server's own certificate lets verification succeed.
    control.CaFile = server.CertFile();
    const TDone done = Connect(control);
    ASSERT_EQ(done.code, 0) << done.text << "\n" << Wire();
    // 2 is the state the wire test gives an AUTH command.
    EXPECT_NE(std::find(states_.begin(), states_.end(), 2), states_.end());
    const std::string bytes = RandomBytes(1 << 20, 9);
    test::WriteFileBytes(local_ / "s.jpg", bytes);
    test::WriteFileBytes(local_ / "s.html", "a\nb\n");
    ASSERT_EQ(Run([&] { control.UploadFile((local_ / "s.jpg").string(), tmBinary); }).code, 0);
    ASSERT_EQ(Run([&] { control.UploadFile((local_ / "s.html").string(), tmText); }).code, 0);
    EXPECT_EQ(test::ReadFileBytes(server.Home() / "s.jpg"), bytes);
    // The log must show the TLS upgrade and the protected data channel.
    EXPECT_NE(Wire().find("AUTH TLS =>"), std::string::npos);
    EXPECT_NE(Wire().find("PROT P =>"), std::string::npos);
}

}  // namespace
}  // namespace luma
