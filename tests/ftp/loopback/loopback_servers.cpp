#include "loopback/loopback_servers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

// Passed to posix_spawn, so every child inherits the test program's environment.
extern char** environ;

namespace luma::test {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The distribution's interpreter: another python3 earlier on the search path may lack pyftpdlib.
constexpr const char* kPython = "/usr/bin/python3";
// Bounds both the wait for a port file and the wait for a listening socket.
constexpr auto kStartTimeout = 10s;
// Time between SIGTERM and SIGKILL in Stop.
constexpr auto kStopGrace = 2s;
// How many fresh ports the microsocks and danted starters try before giving up.
constexpr int kStartAttempts = 5;

std::filesystem::path ServersDir() { return LUMA_FTP_SERVERS_DIR; }

// A file that cannot be opened yields an empty string, so a missing log only shortens the failure
// message.
std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Keeps only the last `length` characters behind "..."; a 2500-character log gives "..." plus its
// last 2000 characters.
std::string Tail(const std::string& text, size_t length = 2000) {
    return text.size() <= length ? text : "..." + text.substr(text.size() - length);
}

// Noreturn, so the waiting helpers may end with this call instead of returning a port.
[[noreturn]] void FailStart(const std::string& what, const std::string& why,
                            const std::filesystem::path& logFile) {
    throw std::runtime_error("loopback " + what + " did not start: " + why + "\n--- its output:\n" +
                             Tail(ReadText(logFile)) +
                             "\n(the test servers come from scripts/install-deps.sh --test)");
}

// A port nobody listens on right now, for programs that must be told which port to use.
int PickFreePort() {
    // The port in `address` stays zero, so bind lets the kernel choose one and getsockname reads
    // it back. The socket is closed before returning, so the port is only known to be free at that
    // moment; the callers that start a program on it retry when the program exits early.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket: " + std::string(strerror(errno)));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = -1;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    close(fd);
    if (port <= 0) throw std::runtime_error("cannot find a free port on 127.0.0.1");
    return port;
}

// Whether the process holds a socket listening on 127.0.0.1:port. Checked through /proc rather
// than by connecting, so that another program on that port is never taken for ours and the
// proxies' logs show no probe connections.
bool ListensOn(pid_t pid, int port) {
    // First collects the inode numbers of every socket the process has open, then looks for one of
    // them among the listening entries of /proc/net/tcp.
    std::set<std::string> inodes;
    std::error_code ec;
    const auto fdDir = std::filesystem::path("/proc") / std::to_string(pid) / "fd";
    for (auto it = std::filesystem::directory_iterator(fdDir, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::error_code linkError;
        // Links that vanish or cannot be read are skipped; a socket link such as "socket:[12345]"
        // yields "12345" after removing the 8-character prefix and the closing bracket.
        const std::string target = std::filesystem::read_symlink(it->path(), linkError).string();
        if (!linkError && target.rfind("socket:[", 0) == 0) {
            inodes.insert(target.substr(8, target.size() - 9));
        }
    }
    // A process that is gone or has no sockets cannot be listening.
    if (inodes.empty()) return false;
    char local[32];
    snprintf(local, sizeof local, "0100007F:%04X", port);
    std::ifstream table("/proc/net/tcp");
    std::string line;
    // Skips the column titles.
    std::getline(table, line);  // column titles
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, localAddress, remoteAddress, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> localAddress >> remoteAddress >> state >> queues >> timer >> retransmits >> uid >>
            timeout >> inode;
        // The tenth field is the socket inode, and "0A" is the listening state, so only a
        // listening socket owned by this process counts.
        if (localAddress == local && state == "0A" && inodes.count(inode)) return true;
    }
    return false;
}

// Waits for a server to write its port (the scripts rename the finished file into place).
int WaitForPortFile(TChildProcess& process, const std::filesystem::path& portFile,
                    const std::filesystem::path& logFile, const std::string& what) {
    // Polls every 20 ms. Because the scripts rename a finished file into place, a file that exists
    // is complete, so unparsable content fails at once instead of being waited on.
    const auto deadline = Clock::now() + kStartTimeout;
    while (Clock::now() < deadline) {
        if (std::filesystem::exists(portFile)) {
            // atoi yields 0 for empty or non-numeric text, which is treated as unreadable.
            const int port = std::atoi(ReadText(portFile).c_str());
            if (port > 0) return port;
            FailStart(what, "unreadable port file", logFile);
        }
        // A server that exited never writes its port, so the wait ends early with the exit status
        // in the message.
        if (!process.Running()) FailStart(what, process.EndDescription(), logFile);
        std::this_thread::sleep_for(20ms);
    }
    // Reached only when the deadline passes; FailStart throws, so the function never returns
    // normally from here.
    FailStart(what, "no port within " + std::to_string(kStartTimeout.count()) + " s", logFile);
}

// Waits until the process listens on the port; false when it ended first (the port was taken).
bool WaitUntilListening(TChildProcess& process, int port, const std::filesystem::path& logFile,
                        const std::string& what) {
    // Listening is checked before Running, so false means the process ended without ever
    // listening; callers take this as a taken port and retry on another.
    const auto deadline = Clock::now() + kStartTimeout;
    while (Clock::now() < deadline) {
        if (ListensOn(process.Pid(), port)) return true;
        if (!process.Running()) return false;
        std::this_thread::sleep_for(20ms);
    }
    FailStart(what, "not listening on port " + std::to_string(port) + " within " +
                        std::to_string(kStartTimeout.count()) + " s",
              logFile);
}

// Counts lines holding `marker` at least once; with atStart the marker must begin the line. Each
// line counts once however often the marker appears in it.
int CountLines(const std::string& text, const std::string& marker, bool atStart) {
    int count = 0;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const auto at = line.find(marker);
        if (at != std::string::npos && (!atStart || at == 0)) ++count;
    }
    return count;
}

}  // namespace

// --- TChildProcess

TChildProcess::TChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& outputFile) {
    // The pointers refer into `argv`'s strings, which outlive the posix_spawn call that reads
    // them.
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stdin comes from /dev/null, and stdout is appended to the output file, created with mode
    // 0644. stderr is then duplicated onto stdout, so both streams land in one file, and appending
    // lets successive attempts share it without overwriting each other.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A group of its own, so that stopping it reaches every process it starts; default signal
    // handling and an empty mask, whatever the test program set up.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // Group id 0 makes the child lead a new group whose id equals its pid; SignalGroup relies on
    // this with kill(-pid_).
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // posix_spawn does not search PATH, so argv[0] must be a full path to the program.
    const int error = posix_spawn(&pid_, args[0], &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself rather than setting errno.
    if (error != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start " + argv[0] + ": " + strerror(error) +
                                 " (the test servers come from scripts/install-deps.sh --test)");
    }
}

TChildProcess::~TChildProcess() { Stop(); }

// Once an end has been seen, it is cached in ended_ and the status fields, and later calls return
// false without asking the system.
bool TChildProcess::Running() {
    if (ended_ || pid_ <= 0) return false;
    // Looked at without reaping: while the ended leader is not waited for, its group id cannot
    // be given to another process, so signalling the group stays safe.
    siginfo_t info{};
    // With WNOHANG and no state change, waitid returns 0 and leaves si_pid zero in the zeroed
    // `info`, so comparing si_pid tells a real end from nothing yet.
    if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_) {
        ended_ = true;
        endCode_ = info.si_code;
        endStatus_ = info.si_status;
    }
    return !ended_;
}

void TChildProcess::SignalGroup(int signal) const {
    // Not after reaping, because a reaped pid and its group id may be given to an unrelated
    // process.
    if (pid_ > 0 && !reaped_) kill(-pid_, signal);
}

void TChildProcess::Stop() {
    // Returns at once after the first reap, so calling Stop again, and then the destructor, does
    // nothing more.
    if (pid_ <= 0 || reaped_) return;
    SignalGroup(SIGCONT);  // a frozen group would not act on SIGTERM
    SignalGroup(SIGTERM);
    const auto deadline = Clock::now() + kStopGrace;
    while (Running() && Clock::now() < deadline) std::this_thread::sleep_for(10ms);
    // Whatever is left of the group (the leader, or helpers it started) goes now.
    SignalGroup(SIGKILL);
    int status = 0;
    // Blocks until the leader is reaped, retrying when a signal interrupts the wait.
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
}

// endStatus_ holds an exit code when si_code is CLD_EXITED, and a signal number otherwise.
std::string TChildProcess::EndDescription() const {
    if (!ended_) return "still running";
    if (endCode_ == CLD_EXITED) return "exited with status " + std::to_string(endStatus_);
    return std::string("killed by signal ") + strsignal(endStatus_);
}

// --- TLoopbackFtpServer

TLoopbackFtpServer::TLoopbackFtpServer(TFtpServerOptions options)
    : options_(std::move(options)), home_(dir_ / "home"), logFile_(dir_ / "ftp_server.log") {
    // The user's root lives inside the temporary folder, so it disappears together with that
    // folder.
    std::filesystem::create_directory(home_);
    const auto portFile = dir_ / "port";
    // -B keeps Python from writing bytecode files next to the scripts.
    std::vector<std::string> argv = {kPython, "-B", (ServersDir() / "ftp_server.py").string(),
                                     "--user", options_.user, "--password", options_.password,
                                     "--home", home_.string(), "--port-file", portFile.string()};
    if (options_.tls) {
        // The log file may not exist yet here, in which case the message carries an empty tail.
        if (!HaveCommand("openssl")) FailStart("FTP server", "openssl is not installed", logFile_);
        certFile_ = dir_ / "cert.pem";
        const auto keyFile = dir_ / "key.pem";
        const auto serverPem = dir_ / "server.pem";
        const int status = RunQuiet(
            "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1"
            " -addext subjectAltName=IP:127.0.0.1,DNS:localhost -keyout " +
            ShellQuote(keyFile) + " -out " + ShellQuote(certFile_));
        if (status != 0) FailStart("FTP server", "openssl could not make a certificate", logFile_);
        // The server gets a single PEM file holding the certificate followed by the key.
        WriteFileBytes(serverPem, ReadText(certFile_) + ReadText(keyFile));
        argv.insert(argv.end(), {"--tls", serverPem.string()});
    }
    if (options_.rawText) argv.push_back("--raw-text");
    // 0 is passed on too, meaning the connections drop before any byte is stored.
    if (options_.dropAfterBytes >= 0) {
        argv.insert(argv.end(), {"--drop-after", std::to_string(options_.dropAfterBytes)});
    }
    // Only the low bound decides whether a range is sent; the high bound is passed as given.
    if (options_.passivePortLow > 0) {
        argv.insert(argv.end(), {"--passive-ports", std::to_string(options_.passivePortLow) + "-" +
                                                        std::to_string(options_.passivePortHigh)});
    }
    process_ = std::make_unique<TChildProcess>(argv, logFile_);
    // If this throws, the already built process_ member is destroyed during unwinding, which stops
    // the started server.
    port_ = WaitForPortFile(*process_, portFile, logFile_, "FTP server");
}

TLoopbackFtpServer::~TLoopbackFtpServer() {
    // Stop the server before its folders go away.
    process_.reset();
}

std::string TLoopbackFtpServer::CertFile() const { return certFile_.string(); }

std::string TLoopbackFtpServer::LogText() const { return ReadText(logFile_); }

// Stops the whole group; Stop sends SIGCONT before SIGTERM, so a server left frozen can still be
// ended.
void TLoopbackFtpServer::Freeze() { process_->SignalGroup(SIGSTOP); }

void TLoopbackFtpServer::Thaw() { process_->SignalGroup(SIGCONT); }

// --- TLoopbackProxy

const char* ProxyKindName(TProxyKind kind) {
    switch (kind) {
    case TProxyKind::Socks4: return "SOCKS4";
    case TProxyKind::Socks4a: return "SOCKS4a";
    case TProxyKind::Socks5: return "SOCKS5";
    case TProxyKind::HttpConnect: return "HTTP CONNECT";
    }
    return "?";
}

// Each starter sets process_ and port_ or throws; the destructor's reset then stops the program
// before dir_ is removed.
TLoopbackProxy::TLoopbackProxy(TProxyKind kind, std::string user, std::string password)
    : kind_(kind), user_(std::move(user)), password_(std::move(password)), logFile_(dir_ / "proxy.log") {
    switch (kind_) {
    case TProxyKind::Socks4: StartSocks4Daemon(); break;
    case TProxyKind::Socks4a: StartScript("socks4a_proxy.py"); break;
    case TProxyKind::Socks5: StartSocks5(); break;
    case TProxyKind::HttpConnect: StartScript("http_connect_proxy.py"); break;
    }
}

TLoopbackProxy::~TLoopbackProxy() { process_.reset(); }

// The script writes its connection log to logFile_, which ConnectCount parses, while its stdout
// and stderr go to output.log, which a start failure shows.
void TLoopbackProxy::StartScript(const std::string& script) {
    const auto portFile = dir_ / "port";
    std::vector<std::string> argv = {kPython, "-B", (ServersDir() / script).string(), "--port-file",
                                     portFile.string(), "--log", logFile_.string()};
    // Only the HTTP CONNECT script is given credentials; the SOCKS4a script receives none.
    if (kind_ == TProxyKind::HttpConnect && !user_.empty()) {
        argv.insert(argv.end(), {"--user", user_, "--password", password_});
    }
    process_ = std::make_unique<TChildProcess>(argv, dir_ / "output.log");
    port_ = WaitForPortFile(*process_, portFile, dir_ / "output.log", ProxyKindName(kind_));
}

void TLoopbackProxy::StartSocks5() {
    // This proxy reports each connection it makes to a target on its diagnostics stream.
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        const int port = PickFreePort();
        std::vector<std::string> argv = {"/usr/bin/microsocks", "-i", "127.0.0.1", "-p", std::to_string(port)};
        if (!user_.empty()) argv.insert(argv.end(), {"-u", user_, "-P", password_});
        // Replacing process_ destroys the previous attempt's process, whose destructor stops its
        // group.
        process_ = std::make_unique<TChildProcess>(argv, logFile_);
        if (WaitUntilListening(*process_, port, logFile_, ProxyKindName(kind_))) {
            port_ = port;
            return;
        }
    }
    FailStart(ProxyKindName(kind_), "no free port after several attempts", logFile_);
}

void TLoopbackProxy::StartSocks4Daemon() {
    const auto configFile = dir_ / "danted.conf";
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        const int port = PickFreePort();
        std::ostringstream config;
        config << "logoutput: " << logFile_.string() << "\n"
               << "internal: 127.0.0.1 port = " << port << "\n"
               << "external: 127.0.0.1\n"
               << "clientmethod: none\n"
               << "socksmethod: none\n";
        // As root it must be told whom to run as; otherwise it stays the user who started it.
        if (geteuid() == 0) config << "user.privileged: root\nuser.unprivileged: root\n";
        config << "client pass {\n"
               << "  from: 127.0.0.0/8 to: 0.0.0.0/0\n"
               << "  log: connect disconnect error\n"
               << "}\n"
               << "socks pass {\n"
               << "  from: 127.0.0.0/8 to: 0.0.0.0/0\n"
               << "  command: connect\n"
               << "  log: connect disconnect error\n"
               << "}\n";
        // Rewritten on every attempt, because the port chosen for that attempt is part of the
        // configuration.
        WriteFileBytes(configFile, config.str());
        process_ = std::make_unique<TChildProcess>(
            std::vector<std::string>{"/usr/sbin/danted", "-f", configFile.string(), "-p",
                                     (dir_ / "danted.pid").string()},
            dir_ / "output.log");
        // danted's own output goes to output.log, while its connection log goes to logFile_
        // through `logoutput`.
        if (WaitUntilListening(*process_, port, dir_ / "output.log", ProxyKindName(kind_))) {
            port_ = port;
            return;
        }
    }
    FailStart(ProxyKindName(kind_), "no free port after several attempts", dir_ / "output.log");
}

std::string TLoopbackProxy::LogText() const { return ReadText(logFile_); }

// Rereads the whole log on every call, so the result grows as the proxy logs more.
int TLoopbackProxy::ConnectCount() const {
    const std::string log = LogText();
    switch (kind_) {
    // "... info: pass(1): tcp/connect [: CLIENT PROXY -> PROXY-OUT TARGET", addresses as a.b.c.d.port;
    // the closing "tcp/connect ]:" line of the same session is not counted.
    case TProxyKind::Socks4: return CountLines(log, "tcp/connect [:", false);
    // "client[N] 127.0.0.1: connected to HOST:PORT"
    case TProxyKind::Socks5: return CountLines(log, ": connected to ", false);
    // "CONNECT HOST:PORT"
    case TProxyKind::Socks4a:
    // The SOCKS4a and HTTP CONNECT scripts use the same log line, counted only when it starts the
    // line.
    case TProxyKind::HttpConnect: return CountLines(log, "CONNECT ", true);
    }
    return 0;
}

// Polls every 20 ms for up to 5 s and returns as soon as the count reaches `expected`, so the
// result may also be higher than `expected`.
int TLoopbackProxy::WaitForConnectCount(int expected) const {
    const auto deadline = Clock::now() + 5s;
    int count = ConnectCount();
    while (count < expected && Clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
        count = ConnectCount();
    }
    return count;
}

}  // namespace luma::test
