#pragma once
// TfrmFTPConnect: the "Remote Server - [ host ]" window. It is the face of one FTP control: it
// connects when first shown, shows the remote folder and the server's replies, lets the user move
// up, into and create folders, and runs the upload through TUploadSequencer, copying the
// sequencer's state to its widgets after every event and button.
//
// Nothing here waits: every operation of the control ends with one OnDone, and the folder buttons
// continue from that event. Closing the window at any moment aborts what is in flight and silences
// the control; destroying the window returns at once, whatever the server does.

#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// The FTP control's header stays out of this one: its proxy kinds share names with the pixel kinds,
// and the meta-object code of all the windows is compiled as one unit.
#include "ftp/profile.h"
#include "ftp/publish_list.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace luma {

class TFtpControl;
class TUploadSequencer;
class TUserPrompt;

class TfrmFTPConnect : public QDialog {
    Q_OBJECT

public:
    // The control is set up from profile (and the firewall entry it names); lists are the files of
    // an upload run, text files first.
    TfrmFTPConnect(const TProfile& profile, TUploadLists lists, TUserPrompt& prompt, QWidget* parent = nullptr);
    ~TfrmFTPConnect() override;

    // True once the run sent every file and the window closed for it.
    bool UploadCompleted() const { return completed_; }

    const TFtpControl& Control() const { return *control_; }
    const TUploadSequencer& Sequencer() const { return *sequencer_; }
    // Operations handed to the control whose OnDone has not arrived yet.
    uint64_t OperationsPending() const { return posted_ - finished_; }
    // Whether "Up One Folder" or "New Folder" still waits to refresh the view.
    bool NavigationPending() const { return refreshAfter_.has_value(); }

    // Every way of closing ends here: an operation in flight is aborted and no event of the control
    // is handled afterwards.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    class TCommands;

    void BuildControls();
    void WireControl();

    // Control events.
    void ControlConnected(int errorCode, const std::string& errorText);
    void ControlDisconnected();
    void ControlStateChange();
    void ControlProgress(int64_t position, int64_t total);
    void ControlDone(int errorCode, const std::string& errorText);
    void ControlReply(const std::string& command, int replyCode, const std::string& replyText);
    void ControlAfterViewChange();

    // Buttons and the view.
    void btnUploadClick();
    void btnCancelUploadClick();
    void btnUpOneFolderClick();
    void btnNewFolderClick();
    void lvRemoteDoubleClick(QTreeWidgetItem* item);

    // Connected, no operation outstanding and no upload run: the folder may be changed.
    bool Idle() const;
    // Hands an operation to the control, counting it so that its OnDone can be told apart.
    void Post(const std::function<void()>& operation);
    void ChangeFolderAndRefresh(const std::string& path);
    void AddLog(const QString& line);
    // Copies the sequencer's state (new log lines, status, progress, buttons, cursor) to the widgets.
    void Sync();
    void ShowEntries();
    void Finish();

    TUserPrompt& prompt_;
    std::unique_ptr<TFtpControl> control_;
    std::unique_ptr<TCommands> commands_;
    std::unique_ptr<TUploadSequencer> sequencer_;

    bool shownOnce_ = false;
    bool closed_ = false;
    bool completed_ = false;
    bool finishing_ = false;
    uint64_t posted_ = 0;
    uint64_t finished_ = 0;
    // The number of the operation after whose OnDone the view is reloaded.
    std::optional<uint64_t> refreshAfter_;
    std::size_t logShown_ = 0;
    std::string lastCommand_;
    bool preliminaryReply_ = false;

    QTabWidget* pcPages = nullptr;
    QTreeWidget* lvRemote = nullptr;
    QPushButton* btnUpOneFolder = nullptr;
    QPushButton* btnNewFolder = nullptr;
    QPlainTextEdit* memoLog = nullptr;
    QLabel* lblStatus = nullptr;
    QLabel* lblRemotePath = nullptr;
    QProgressBar* pbProgress = nullptr;
    QPushButton* btnUpload = nullptr;
    QPushButton* btnCancelUpload = nullptr;
    QPushButton* btnCancel = nullptr;
};

}  // namespace luma
