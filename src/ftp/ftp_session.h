#pragma once
// One FTP connection over a libcurl handle, driven synchronously by the FTP control's worker
// thread. Each call runs to its end (or to an abort) and returns libcurl's code with a text; the
// session reports states, replies and progress to its sink as they happen.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ftp/remote_listing.h"
#include "ftp/upload_sequencer.h"

namespace luma {

// Sets libcurl up for the process, once. Call it on the program's main thread before any session
// starts: set up from a worker thread instead, each passive data connection waited a second for
// its address lookup.
void EnsureCurlGlobalInit();

struct TFtpSessionSettings {
    std::string host;
    std::string login;
    std::string password;
    int port = 21;
    int timeoutSeconds = 60;
    bool passive = true;
    int proxyType = 0;  // TProxyKind
    std::string proxyHost;
    std::string proxyLogin;
    std::string proxyPassword;
    int proxyPort = 1080;
    bool useTls = false;
    std::string caFile;
};

// Called on the worker thread.
class TFtpSessionSink {
public:
    virtual ~TFtpSessionSink() = default;
    virtual void StateChanged(int state) = 0;
    virtual void Reply(const std::string& command, int code, const std::string& text) = 0;
    virtual void Progress(int64_t position, int64_t total) = 0;
    // Polled while an operation runs; true ends it with code 42.
    virtual bool AbortRequested() = 0;
};

struct TFtpResult {
    int code = 0;
    std::string text;
    bool Ok() const { return code == 0; }
};

class TFtpSession {
public:
    TFtpSession(TFtpSessionSettings settings, TFtpSessionSink& sink);
    // Sends QUIT when connected (waiting at most a second for the server).
    ~TFtpSession();
    TFtpSession(const TFtpSession&) = delete;
    TFtpSession& operator=(const TFtpSession&) = delete;

    // Logs in and reads the start folder into RemotePath.
    TFtpResult Connect();
    // Logs in again after the connection was closed, keeping RemotePath.
    TFtpResult Reconnect();
    // Changes to path and reads the server's name for it into RemotePath.
    TFtpResult ChangeFolder(const std::string& path);
    TFtpResult MakeFolder(const std::string& path);
    // Reads the entries of RemotePath.
    TFtpResult List(std::vector<TRemoteEntry>& entries);
    // Stores the local file under its own name in RemotePath.
    TFtpResult Upload(const std::string& localPath, TTransferMode mode);
    // Closes the connection with QUIT.
    void Disconnect();

    bool Connected() const { return alive_; }
    const std::string& RemotePath() const { return remotePath_; }

    struct THandle;

private:
    // readsFolder: RemotePath becomes the folder named by the server's last PWD reply.
    TFtpResult Perform(const std::string& url, bool readsFolder = false);
    // Closes a live connection with QUIT, waiting at most replyTimeoutSeconds for the answer.
    void Close(long replyTimeoutSeconds);
    TFtpResult Command(const std::string& command, const std::string& word, bool thenPwd);
    void ApplyConnectionOptions();
    void EndOperation();
    std::string UrlFor(const std::string& remotePath, bool folder) const;

    TFtpSessionSettings settings_;
    TFtpSessionSink& sink_;
    std::unique_ptr<THandle> handle_;
    std::string remotePath_;
    // Whether the last operation left a usable connection; otherwise the next one makes a new one.
    bool alive_ = false;
};

}  // namespace luma
