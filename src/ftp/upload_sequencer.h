#pragma once
// The upload run of the transfer window, apart from any window toolkit and any network: it is
// driven by the FTP control's events and by the window's buttons, issues the control's operations
// through TFtpCommands, and keeps what the window shows (status line, log, progress bar, buttons)
// as plain state that the window copies to its controls after each call.

#include <cstdint>
#include <string>
#include <vector>

#include "ftp/publish_list.h"

namespace luma {

// Transfer modes as the FTP control takes them.
enum TTransferMode { tmBinary = 0, tmText = 1 };

// The control's connection state that means connected and idle.
inline constexpr int kFtpStateIdle = 4;

// The status-line text for a connection state 0..17; empty for any other value.
std::string FtpStateText(int state);

// The operations of the FTP control that the upload run uses. Each returns at once and ends
// later with one OnDone of the sequencer (Connect with OnConnected).
class TFtpCommands {
public:
    virtual ~TFtpCommands() = default;
    virtual void Connect() = 0;
    virtual void Disconnect() = 0;
    virtual void ChangeFolder(const std::string& remotePath) = 0;
    // Stores the local file under its own name in the current remote folder.
    virtual void UploadFile(const std::string& localPath, TTransferMode mode) = 0;
    virtual void AbortTransfer() = 0;
};

// A file whose upload the server or the connection refused.
struct TUploadFailure {
    std::string path;
    int errorCode = 0;
    std::string reply;  // the error text, or the server's last reply when there is none
};

class TUploadSequencer {
public:
    TUploadSequencer(TFtpCommands& commands, TUploadLists lists, std::string initialFolder);

    // Window activation: connects on the first one only.
    void Activate();

    // Control events.
    void OnConnected(int errorCode, const std::string& errorText);
    void OnDisconnected();
    void OnFtpReply(const std::string& replyText);
    void OnStateChange(int newState);
    void OnProgress(int64_t position, int64_t total);
    void OnDone(int errorCode, const std::string& errorText);

    // "&Upload Files Here": starts a run from the first file; false (nothing done) unless the
    // connection is idle and no run is going.
    bool UploadFilesHere();
    // "Cancel Upload": aborts the running upload; false when there is none to cancel.
    bool CancelUpload();

    // What the window shows.
    const std::string& StatusText() const { return status_; }
    const std::vector<std::string>& Log() const { return log_; }
    int State() const { return state_; }
    bool ProgressVisible() const { return progressVisible_; }
    int64_t ProgressMax() const { return progressMax_; }
    int64_t ProgressPosition() const { return progressPosition_; }
    bool CancelUploadVisible() const { return progressVisible_; }
    bool CancelUploadEnabled() const { return cancelEnabled_; }
    bool UploadHereEnabled() const { return uploadHereEnabled_; }
    bool BusyCursor() const { return cancelling_; }
    bool Uploading() const { return uploading_; }
    bool Cancelling() const { return cancelling_; }

    // Set when the lists are exhausted: the window shows CompletionText() and closes with the
    // completed result.
    bool Completed() const { return completed_; }
    // "Upload Completed!", followed by the count and list of failed files when any failed.
    std::string CompletionText() const;
    const std::vector<TUploadFailure>& Failures() const { return failures_; }

private:
    void SendNext();
    void AddLog(std::string line);

    TFtpCommands& commands_;
    TUploadLists lists_;
    std::string initialFolder_;

    std::string status_;
    std::vector<std::string> log_;
    std::string lastReply_;
    int state_ = 0;
    bool connectedOnce_ = false;

    int textIndex_ = -1;
    int binaryIndex_ = -1;
    bool textPhase_ = false;
    bool uploading_ = false;
    bool cancelling_ = false;
    bool completed_ = false;
    std::string current_;  // the file being sent, while sending_
    bool sending_ = false;
    std::vector<TUploadFailure> failures_;

    bool progressVisible_ = false;
    int64_t progressMax_ = 0;
    int64_t progressPosition_ = 0;
    bool cancelEnabled_ = false;
    bool uploadHereEnabled_ = true;
};

}  // namespace luma
