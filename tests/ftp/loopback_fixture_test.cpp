// The loopback servers start on a fresh port each, really serve there, and leave nothing running.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "loopback/loopback_servers.h"

namespace luma::test {
namespace {

class TSocket {
public:
    explicit TSocket(int port) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        timeval timeout{5, 0};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // If socket or connect fails, Connected() stays false, and the tests assert it before any
        // use.
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~TSocket() { close(fd_); }
    TSocket(const TSocket&) = delete;
    TSocket& operator=(const TSocket&) = delete;

    bool Connected() const { return connected_; }
    void Send(const std::string& bytes) const {
        // A failed ASSERT only returns from Send, so callers notice it through HasFatalFailure.
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that
        // would end the test program.
        ASSERT_EQ(send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    // Reads exactly `count` bytes, or what came before the peer closed or went quiet.
    std::string Read(size_t count) const {
        std::string bytes;
        char buffer[512];
        while (bytes.size() < count) {
            // Each recv asks for no more than is still missing, so no byte past `count` is
            // consumed from the stream.
            const ssize_t got = recv(fd_, buffer, std::min(sizeof buffer, count - bytes.size()), 0);
            if (got <= 0) break;
            bytes.append(buffer, static_cast<size_t>(got));
        }
        return bytes;
    }
    // Reads one byte at a time, so it stops right after `end` and leaves what follows, such as the
    // FTP greeting, for the next read. It returns the bytes read so far if the peer closes or goes
    // quiet.
    std::string ReadUntil(const std::string& end) const {
        std::string bytes;
        while (bytes.find(end) == std::string::npos) {
            const std::string more = Read(1);
            if (more.empty()) break;
            bytes += more;
        }
        return bytes;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

// The port as two bytes, high byte first; 2121 gives 0x08 then 0x49.
std::string PortBytes(int port) {
    return {static_cast<char>(port >> 8), static_cast<char>(port & 0xff)};
}

// Gone means no process of its group is left either (helpers included), allowing a moment for
// the system to clear out what was killed.
bool GroupGone(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < deadline) {
        // errno is read right after the kill it belongs to, since && runs the second kill only
        // after the first check. Both the leader and every member of its group must be gone.
        if (kill(pid, 0) != 0 && errno == ESRCH && kill(-pid, 0) != 0 && errno == ESRCH) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST(LoopbackFtpServer, ServesOnAFreshPortAndCleansUp) {
    for (const bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "FTPS" : "FTP");
        pid_t firstPid = 0;
        std::filesystem::path firstHome;
        {
            TFtpServerOptions options;
            options.tls = tls;
            // Two servers run at once, showing that each gets its own port and its own home
            // folder.
            TLoopbackFtpServer first(options);
            TLoopbackFtpServer second(options);
            firstPid = first.Pid();
            firstHome = first.Home();
            EXPECT_NE(first.Port(), second.Port());
            EXPECT_NE(first.Home(), second.Home());
            EXPECT_TRUE(std::filesystem::is_empty(first.Home()));
            // A certificate file exists only for the TLS run.
            EXPECT_EQ(std::filesystem::exists(first.CertFile()), tls);

            TSocket control(first.Port());
            ASSERT_TRUE(control.Connected());
            EXPECT_EQ(control.Read(4), "220 ");

            // A frozen server accepts (the kernel does) but says nothing until thawed.
            first.Freeze();
            // The connection succeeds while the server is stopped because the kernel completes it
            // into the listen backlog. The greeting arrives only after Thaw, within Read's 5 s
            // timeout.
            TSocket waiting(first.Port());
            ASSERT_TRUE(waiting.Connected());
            first.Thaw();
            EXPECT_EQ(waiting.Read(4), "220 ");
        }
        // By now the destructors have stopped the server group and removed its temporary folder,
        // home included.
        EXPECT_TRUE(GroupGone(firstPid));
        EXPECT_FALSE(std::filesystem::exists(firstHome));
    }
}

struct TProxyCase {
    TProxyKind kind;
    std::string user;
    std::string password;
};

// Opens a tunnel to 127.0.0.1:target ("localhost" for SOCKS4a) by the kind's own handshake.
void OpenTunnel(const TSocket& socket, const TProxyCase& proxy, int target) {
    // Each branch reads the kind's whole reply before returning, checking its leading bytes, so
    // the FTP greeting that follows starts the caller's next read. A failed ASSERT returns only
    // from this helper.
    switch (proxy.kind) {
    case TProxyKind::Socks4:
        socket.Send(std::string("\x04\x01", 2) + PortBytes(target) + std::string("\x7f\0\0\x01u\0", 6));
        ASSERT_EQ(socket.Read(8).substr(0, 2), std::string("\0\x5a", 2));
        break;
    case TProxyKind::Socks4a:
        socket.Send(std::string("\x04\x01", 2) + PortBytes(target) + std::string("\0\0\0\x01u\0localhost\0", 16));
        ASSERT_EQ(socket.Read(8).substr(0, 2), std::string("\0\x5a", 2));
        break;
    case TProxyKind::Socks5:
        if (proxy.user.empty()) {
            socket.Send(std::string("\x05\x01\x00", 3));
            ASSERT_EQ(socket.Read(2), std::string("\x05\x00", 2));
        } else {
            socket.Send(std::string("\x05\x01\x02", 3));
            ASSERT_EQ(socket.Read(2), std::string("\x05\x02", 2));
            // The user and password lengths are each sent as a single byte, so this handshake only
            // carries values shorter than 256 bytes.
            socket.Send(std::string(1, '\x01') + static_cast<char>(proxy.user.size()) + proxy.user +
                        static_cast<char>(proxy.password.size()) + proxy.password);
            ASSERT_EQ(socket.Read(2), std::string("\x01\x00", 2));
        }
        socket.Send(std::string("\x05\x01\x00\x01\x7f\0\0\x01", 8) + PortBytes(target));
        ASSERT_EQ(socket.Read(10).substr(0, 2), std::string("\x05\x00", 2));
        break;
    case TProxyKind::HttpConnect: {
        const std::string authority = "127.0.0.1:" + std::to_string(target);
        // Basic credentials for bob:pw.
        socket.Send("CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n" +
                    (proxy.user.empty() ? "" : "Proxy-Authorization: Basic Ym9iOnB3\r\n") + "\r\n");
        // Reading up to the blank line consumes exactly the response headers.
        ASSERT_EQ(socket.ReadUntil("\r\n\r\n").substr(0, 12), "HTTP/1.1 200");
        break;
    }
    }
}

class LoopbackProxyTest : public ::testing::TestWithParam<TProxyCase> {};

TEST_P(LoopbackProxyTest, TunnelsOnAFreshPortLogsTheConnectionAndCleansUp) {
    const TProxyCase& proxyCase = GetParam();
    TLoopbackFtpServer server;
    pid_t firstPid = 0;
    {
        TLoopbackProxy first(proxyCase.kind, proxyCase.user, proxyCase.password);
        TLoopbackProxy second(proxyCase.kind, proxyCase.user, proxyCase.password);
        firstPid = first.Pid();
        EXPECT_NE(first.Port(), second.Port());
        // Before any tunnel is opened the log has no connect lines; the log is printed on failure.
        EXPECT_EQ(first.ConnectCount(), 0) << first.LogText();

        {
            TSocket socket(first.Port());
            ASSERT_TRUE(socket.Connected());
            OpenTunnel(socket, proxyCase, server.Port());
            // Needed because a fatal failure inside OpenTunnel only ended that helper.
            if (HasFatalFailure()) return;
            // The FTP greeting arriving through the proxy shows the tunnel really carries data.
            EXPECT_EQ(socket.Read(4), "220 ");
        }
        // The socket is closed at the end of the scope above, and the proxy may log a moment
        // later, so this waits instead of reading once.
        EXPECT_EQ(first.WaitForConnectCount(1), 1) << first.LogText();
        // The second proxy keeps its own log, so it must show no connections.
        EXPECT_EQ(second.ConnectCount(), 0) << second.LogText();
    }
    EXPECT_TRUE(GroupGone(firstPid));
}

INSTANTIATE_TEST_SUITE_P(Kinds, LoopbackProxyTest,
                         ::testing::Values(TProxyCase{TProxyKind::Socks4, "", ""},
                                           TProxyCase{TProxyKind::Socks4a, "", ""},
                                           TProxyCase{TProxyKind::Socks5, "", ""},
                                           TProxyCase{TProxyKind::Socks5, "bob", "pw"},
                                           TProxyCase{TProxyKind::HttpConnect, "", ""},
                                           TProxyCase{TProxyKind::HttpConnect, "bob", "pw"}),
                         [](const ::testing::TestParamInfo<TProxyCase>& param) {
                             // Test names may not contain spaces, so "HTTP CONNECT" becomes
                             // "HTTPCONNECT". The suffix keeps the two SOCKS5 cases and the two
                             // HTTP CONNECT cases apart, as in "SOCKS5WithPassword".
                             std::string name = ProxyKindName(param.param.kind);
                             std::erase(name, ' ');
                             return name + (param.param.user.empty() ? "" : "WithPassword");
                         });

}  // namespace
}  // namespace luma::test
