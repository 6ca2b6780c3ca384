#pragma once
// The FTP client behind the transfer window and `lumatrans-cli upload`.
//
// One control owns one worker thread, which owns one libcurl handle, so the control connection is
// kept between operations. Every operation returns at once; the worker runs them in order and each
// ends with exactly one OnDone (Connect first reports OnConnected). Events are handed to the
// dispatcher given at construction, which runs them on the owner's thread (the window's event loop,
// or a TFtpEventQueue); properties read on that thread (State, RemotePath, Entries) change only as
// those events are run, so they always agree with the last event seen.
//
// The server's working folder is never relied on: the current remote folder is RemotePath, taken
// from the server's reply to PWD, and every transfer and listing names its full path. A connection
// that is lost (or closed by an abort) is made again by the next operation.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ftp/proxy_settings.h"
#include "ftp/remote_listing.h"
#include "ftp/upload_sequencer.h"

namespace luma {

// Queues one task onto the owner's thread. Called from the worker thread.
using TFtpDispatcher = std::function<void(std::function<void()>)>;

// Error codes of OnConnected and OnDone: 0 for success, else the libcurl error code (7 nothing
// listening, 28 timed out, 42 aborted, 55 connection lost while sending, 67 login refused, ...).
inline constexpr int kFtpOk = 0;
inline constexpr int kFtpAborted = 42;

struct TFtpEvents {
    std::function<void(int errorCode, const std::string& errorText)> OnConnected;
    std::function<void()> OnDisconnected;
    std::function<void(int oldState)> OnStateChange;
    // Bytes of the current local file sent so far, and its size.
    std::function<void(int64_t position, int64_t total)> OnProgress;
    std::function<void(int errorCode, const std::string& errorText)> OnDone;
    // One complete server reply, with the command it answers ("PASS ****" for passwords; empty
    // for the greeting).
    std::function<void(const std::string& command, int replyCode, const std::string& replyText)> OnFTPReply;
    // The shown folder changed or was reloaded: RemotePath and Entries are current.
    std::function<void()> OnAfterViewChange;
};

class TFtpControl final : public TFtpCommands {
public:
    explicit TFtpControl(TFtpDispatcher dispatcher);
    // Returns at once: a running operation is aborted and the worker finishes on its own, however
    // long a frozen server keeps it. No event is delivered after this.
    ~TFtpControl() override;
    TFtpControl(const TFtpControl&) = delete;
    TFtpControl& operator=(const TFtpControl&) = delete;

    // Properties taken by Connect (later changes apply from the next Connect).
    std::string Hostname;
    std::string Login;
    std::string Password;
    int Port = 21;
    int Timeout = 60;  // seconds: connecting, each server reply, and a stalled data phase
    bool Passive = true;
    int ProxyType = pkNone;  // TProxyKind
    std::string ProxyHostname;
    std::string ProxyLogin;
    std::string ProxyPassword;
    int ProxyPort = kDefaultProxyPort;
    int Protocol = 0;
    // Explicit FTPS ("AUTH TLS"): control and data channels encrypted; the server's certificate is
    // verified against the system's authorities, or against CaFile when it is set.
    bool UseTls = false;
    std::string CaFile;
    bool Enabled = true;
    // Whether connecting and changing folders also read the folder's entries for a view
    // (OnAfterViewChange still follows each change). Off for uploads that show no folder.
    bool ListFolders = true;
    // Taken by the next UploadFile.
    TTransferMode TransferMode = tmBinary;

    TFtpEvents Events;

    // State 0..17 (FtpStateText); 4 is connected and idle.
    int State() const { return state_; }
    std::string StateText(int state) const { return FtpStateText(state); }
    const std::string& RemotePath() const { return remotePath_; }
    // The shown folder's entries, as of the last OnAfterViewChange.
    const std::vector<TRemoteEntry>& Entries() const { return entries_; }

    // Logs in, reads the start folder and lists it.
    void Connect() override;
    // Sends QUIT and closes the connection.
    void Disconnect() override;
    // Changes to the folder (reading the server's name for it back) and lists it.
    void ChangeFolder(const std::string& remotePath) override;
    void MakeFolder(const std::string& remotePath);
    // Stores the local file under its own name in RemotePath, with TransferMode.
    void UploadFile(const std::string& localPath) { UploadFile(localPath, TransferMode); }
    void UploadFile(const std::string& localPath, TTransferMode mode) override;
    // Stops the running operation (it ends with OnDone 42); nothing when idle.
    void AbortTransfer() override;
    void RefreshView();

private:
    struct TShared;
    enum class TOperation { Connect, Disconnect, ChangeFolder, MakeFolder, Upload, Refresh };
    void Post(TOperation operation, std::string argument = {}, TTransferMode mode = tmBinary);

    std::shared_ptr<TShared> shared_;
    std::shared_ptr<bool> alive_;
    int state_ = 0;
    std::string remotePath_;
    std::vector<TRemoteEntry> entries_;
};

}  // namespace luma
