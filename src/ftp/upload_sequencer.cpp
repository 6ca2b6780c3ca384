/*
 * Runs one upload as a chain of control events, with no window toolkit or network of its own.
 * Activate connects once, and OnConnected changes to the initial folder. UploadFilesHere resets
 * the run and calls SendNext, which issues a single UploadFile; each OnDone records any failure
 * and calls SendNext again, first for the text list and then for the binary list. When both lists
 * are used up the run is marked completed and the connection is closed. CancelUpload aborts the
 * transfer, and the OnDone that follows resets the run instead of moving on.
 */
#include "ftp/upload_sequencer.h"

#include <array>
#include <utility>

namespace luma {

// Indexed directly by the connection state; for example, state 4 (kFtpStateIdle) gives "Connected
// to server - idle."
std::string FtpStateText(int state) {
    static constexpr std::array<const char*, 18> texts = {
        "Disconnected from server.",
        "Connecting to server.",
        "Initializing secure connection.",
        "Sending authentication data.",
        "Connected to server - idle.",
        "Getting data channel.",
        "Connecting data channel.",
        "Changing current directory.",
        "Checking remote file size.",
        "Setting restart position.",
        "Creating directory on the server.",
        "Removing file or directory.",
        "Renaming file on the server.",
        "Setting transfer mode.",
        "Downloading directory list from the server.",
        "Receiving data from server.",
        "Sending data to server.",
        "Executing command on server.",
    };
    // Any state outside 0..17, such as -1 or 18, gives an empty status line.
    if (state < 0 || static_cast<std::size_t>(state) >= texts.size()) return {};
    return texts[static_cast<std::size_t>(state)];
}

TUploadSequencer::TUploadSequencer(TFtpCommands& commands, TUploadLists lists, std::string initialFolder)
    : commands_(commands), lists_(std::move(lists)), initialFolder_(std::move(initialFolder)) {}

void TUploadSequencer::AddLog(std::string line) { log_.push_back(std::move(line)); }

void TUploadSequencer::Activate() {
    // The window may activate many times, but the flag lets Connect run only on the first
    // activation.
    if (connectedOnce_) return;
    connectedOnce_ = true;
    commands_.Connect();
}

void TUploadSequencer::OnConnected(int /*errorCode*/, const std::string& /*errorText*/) {
    AddLog("Connected: ");
    // With an empty initial folder the server's starting folder stays current.
    if (!initialFolder_.empty()) commands_.ChangeFolder(initialFolder_);
}

void TUploadSequencer::OnDisconnected() { AddLog("Disconnected"); }

void TUploadSequencer::OnFtpReply(const std::string& replyText) {
    // Kept so that a failed file with no error text can report the server's last reply.
    lastReply_ = replyText;
    AddLog(replyText);
}

void TUploadSequencer::OnStateChange(int newState) {
    state_ = newState;
    status_ = FtpStateText(newState);
}

void TUploadSequencer::OnProgress(int64_t position, int64_t total) {
    // During a run this replaces the file count set by UploadFilesHere with the current file's
    // byte total; for example, 512 of 2048 bytes shows "512 of 2048".
    progressMax_ = total;
    progressPosition_ = position;
    status_ = std::to_string(position) + " of " + std::to_string(total);
}

bool TUploadSequencer::UploadFilesHere() {
    if (state_ != kFtpStateIdle || uploading_) return false;
    // Both indices start at -1 because SendNext increments before it reads, so its first call uses
    // entry 0 of the text list.
    textIndex_ = -1;
    binaryIndex_ = -1;
    textPhase_ = true;
    failures_.clear();
    progressMax_ = static_cast<int64_t>(lists_.Count());
    progressPosition_ = 0;
    progressVisible_ = true;
    cancelEnabled_ = true;
    uploadHereEnabled_ = false;
    uploading_ = true;
    SendNext();
    return true;
}

void TUploadSequencer::SendNext() {
    current_.clear();
    sending_ = false;
    // Text mode is the default; only the binary branch switches the mode.
    TTransferMode mode = tmText;
    if (textPhase_) {
        ++textIndex_;
        if (static_cast<std::size_t>(textIndex_) < lists_.text.size()) {
            current_ = lists_.text[static_cast<std::size_t>(textIndex_)];
            sending_ = true;
        } else {
            textPhase_ = false;
        }
    }
    // This is not an else, so the call that runs past the last text file goes straight on to the
    // first binary file. With text {a} and binary {b}, the first call sends a, the second sends b
    // and the third completes the run.
    if (!textPhase_) {
        ++binaryIndex_;
        if (static_cast<std::size_t>(binaryIndex_) < lists_.binary.size()) {
            current_ = lists_.binary[static_cast<std::size_t>(binaryIndex_)];
            mode = tmBinary;
            sending_ = true;
        } else {
            // Keep the index just past the end, however often this is reached.
            binaryIndex_ = static_cast<int>(lists_.binary.size());
        }
    }
    if (sending_) {
        status_ = "Uploading " + current_;
        commands_.UploadFile(current_, mode);
        return;
    }
    // Both lists are used up: the run ends and the connection is closed.
    progressVisible_ = false;
    cancelEnabled_ = false;
    uploading_ = false;
    completed_ = true;
    commands_.Disconnect();
}

void TUploadSequencer::OnDone(int errorCode, const std::string& errorText) {
    status_ = "Ready.";
    // A cancelled run takes precedence: it records no failure, does not advance, and allows a new
    // run.
    if (cancelling_) {
        cancelling_ = false;
        uploading_ = false;
        progressVisible_ = false;
        cancelEnabled_ = false;
        uploadHereEnabled_ = true;
        current_.clear();
        sending_ = false;
        return;
    }
    // Done events outside a run, such as those for connect, folder change or disconnect, are
    // ignored here.
    if (!uploading_) return;
    // A failure is recorded only while a file was being sent.
    if (errorCode != 0 && sending_) {
        TUploadFailure failure{current_, errorCode, errorText.empty() ? lastReply_ : errorText};
        AddLog("Failed: " + failure.path + " (" + failure.reply + ")");
        failures_.push_back(std::move(failure));
    }
    SendNext();
}

bool TUploadSequencer::CancelUpload() {
    if (!uploading_ || cancelling_) return false;
    // Disabling the button prevents a second click; the run is reset by the OnDone that follows
    // the abort.
    cancelEnabled_ = false;
    status_ = "Aborting Upload, please wait...";
    cancelling_ = true;
    commands_.AbortTransfer();
    return true;
}

std::string TUploadSequencer::CompletionText() const {
    std::string text = "Upload Completed!";
    if (failures_.empty()) return text;
    // For example, 2 failures out of 5 files give "2 of 5 files failed to upload:"; a run with one
    // file uses "file".
    text += "\n\n" + std::to_string(failures_.size()) + " of " + std::to_string(lists_.Count()) +
            (lists_.Count() == 1 ? " file" : " files") + " failed to upload:";
    for (const TUploadFailure& failure : failures_) text += "\n" + failure.path + ": " + failure.reply;
    return text;
}

}  // namespace luma
