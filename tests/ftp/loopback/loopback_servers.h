#pragma once
// Real servers on 127.0.0.1 for the FTP tests: an FTP / FTPS server and proxies of every kind
// the client speaks through. Each fixture starts its server in the constructor, on a port the
// system picks, and stops it (with everything it started) in the destructor. A fixture that
// cannot start throws std::runtime_error saying why, which fails the test.

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace luma::test {

// One program started in its own process group, its output and diagnostics going to a file.
// The destructor ends the whole group: SIGCONT and SIGTERM, then SIGKILL after a short grace.
class TChildProcess {
public:
    TChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& outputFile);
    ~TChildProcess();
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    pid_t Pid() const { return pid_; }
    // Whether the program is still running (an ended one is only reaped by Stop()).
    bool Running();
    // Sends a signal to every process of the group.
    void SignalGroup(int signal) const;
    // Stops the group and waits for the program; safe to call more than once.
    void Stop();
    // The exit status or signal, for messages, once the program has ended.
    std::string EndDescription() const;

private:
    pid_t pid_ = -1;
    bool ended_ = false;
    bool reaped_ = false;
    int endCode_ = 0;
    int endStatus_ = 0;
};

struct TFtpServerOptions {
    std::string user = "alice";
    std::string password = "s3cret";
    bool tls = false;              // explicit FTPS (AUTH TLS) with a fresh self-signed certificate
    bool rawText = false;          // text-mode uploads stored as received, CRLF kept
    long long dropAfterBytes = -1; // close data and control connections once an upload stored this many bytes
    int passivePortLow = 0;        // passive ports to offer; 0 lets the system pick
    int passivePortHigh = 0;
};

class TLoopbackFtpServer {
public:
    explicit TLoopbackFtpServer(TFtpServerOptions options = {});
    ~TLoopbackFtpServer();
    TLoopbackFtpServer(const TLoopbackFtpServer&) = delete;
    TLoopbackFtpServer& operator=(const TLoopbackFtpServer&) = delete;

    int Port() const { return port_; }
    pid_t Pid() const { return process_->Pid(); }
    const TFtpServerOptions& Options() const { return options_; }
    // The user's root folder: fresh and empty at the start, removed at the end.
    const std::filesystem::path& Home() const { return home_; }
    // The server certificate (PEM, for 127.0.0.1 and localhost) to trust; empty without TLS.
    std::string CertFile() const;
    // What the server logged so far (one line per command and transfer).
    std::string LogText() const;
    // Stops and resumes the server process, to simulate a server that stops answering.
    void Freeze();
    void Thaw();

private:
    TFtpServerOptions options_;
    TempDir dir_;
    std::filesystem::path home_;
    std::filesystem::path certFile_;
    std::filesystem::path logFile_;
    std::unique_ptr<TChildProcess> process_;
    int port_ = 0;
};

enum class TProxyKind {
    Socks4,      // SOCKS4, a full proxy daemon (addresses only, no host names)
    Socks4a,     // SOCKS4 and SOCKS4a, a small script
    Socks5,      // SOCKS5, with user name and password when given
    HttpConnect, // HTTP CONNECT tunnels, with Basic proxy authentication when given
};

const char* ProxyKindName(TProxyKind kind);

class TLoopbackProxy {
public:
    // user and password are honoured by Socks5 and HttpConnect; the SOCKS4 kinds ignore them.
    explicit TLoopbackProxy(TProxyKind kind, std::string user = {}, std::string password = {});
    ~TLoopbackProxy();
    TLoopbackProxy(const TLoopbackProxy&) = delete;
    TLoopbackProxy& operator=(const TLoopbackProxy&) = delete;

    TProxyKind Kind() const { return kind_; }
    int Port() const { return port_; }
    pid_t Pid() const { return process_->Pid(); }
    // The proxy's log so far.
    std::string LogText() const;
    // How many connections the proxy opened to targets, counted from its log: one for an FTP
    // control connection and one for each data connection made through it.
    int ConnectCount() const;
    // ConnectCount() once it reaches `expected` (the proxies may log a moment after the tunnel
    // carries data), or what it is after a few seconds.
    int WaitForConnectCount(int expected) const;

private:
    void StartScript(const std::string& script);
    void StartSocks5();
    void StartSocks4Daemon();

    TProxyKind kind_;
    std::string user_;
    std::string password_;
    TempDir dir_;
    std::filesystem::path logFile_;
    std::unique_ptr<TChildProcess> process_;
    int port_ = 0;
};

}  // namespace luma::test
