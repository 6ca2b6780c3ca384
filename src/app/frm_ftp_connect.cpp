/*
 * Runs the remote server window: a TFtpControl does the FTP work on its worker thread and hands
 * each event back through a queued call onto this window's thread. There the handlers set up in
 * WireControl pass the event to TUploadSequencer and then call Sync, which copies the sequencer's
 * state to the widgets. The sequencer issues its operations through TCommands and the folder
 * buttons issue theirs through Post; both raise posted_, while ControlDone raises finished_, so
 * the difference is the number of operations still out. refreshAfter_ holds the number of a folder
 * operation whose OnDone triggers a reload of the view, and closed_, set by done or the
 * destructor, silences every handler.
 */
#include "app/frm_ftp_connect.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

#include "app/qt_text.h"
#include "app/transfer_window.h"
#include "app/widget_placement.h"
#include "ftp/remote_path.h"
#include "ftp/upload_run.h"
#include "util/user_prompt.h"

namespace luma {

namespace {

// Sets the Qt object name, so the widget can be found by name, and returns the widget so creating
// and naming fit in one expression.
template <typename T>
T* Named(T* widget, const char* name) {
    widget->setObjectName(QLatin1StringView(name));
    return widget;
}

// Auto-default is turned off so that a button does not become the one Enter presses merely because
// it has focus.
QPushButton* Button(const char* text, const char* name) {
    auto* button = Named(new QPushButton(QStr(text)), name);
    button->setAutoDefault(false);
    return button;
}

// What an item of the remote view stands for, kept in its first column.
constexpr int kFolderRole = Qt::UserRole;
// Both roles are set on the Name column by ShowEntries and read back by lvRemoteDoubleClick to
// decide whether a double click may change folder.
constexpr int kLinkRole = Qt::UserRole + 1;

// Column indices in the order of the header labels set in BuildControls; the size column is
// right-aligned and left empty for folders.
enum TRemoteColumn { rcName = 0, rcSize = 1, rcModified = 2 };

}  // namespace

// The sequencer's operations, counted on their way to the control.
class TfrmFTPConnect::TCommands final : public TFtpCommands {
public:
    // Every operation except AbortTransfer goes through window_.Post, so it is counted in posted_
    // and its later OnDone can be matched in ControlDone; AbortTransfer is called directly and
    // adds nothing to the count.
    explicit TCommands(TfrmFTPConnect& window) : window_(window) {}

    void Connect() override {
        window_.Post([this] {
            control().Protocol = 0;
            control().Connect();
        });
    }
    void Disconnect() override {
        window_.Post([this] { control().Disconnect(); });
    }
    void ChangeFolder(const std::string& remotePath) override {
        // The path is captured by reference, which holds because Post runs the lambda before it
        // returns, while the caller's string is still alive.
        window_.Post([this, &remotePath] { control().ChangeFolder(remotePath); });
    }
    void UploadFile(const std::string& localPath, TTransferMode mode) override {
        // The transfer mode is set on the control just before the upload, so each file goes out in
        // the mode passed with it.
        window_.Post([this, &localPath, mode] {
            control().TransferMode = mode;
            control().UploadFile(localPath);
        });
    }
    void AbortTransfer() override { control().AbortTransfer(); }

private:
    // Reaches the control through the window; the constructor creates control_ before this object
    // is made.
    TFtpControl& control() { return *window_.control_; }
    TfrmFTPConnect& window_;
};

TfrmFTPConnect::TfrmFTPConnect(const TProfile& profile, TUploadLists lists, TUserPrompt& prompt, QWidget* parent)
    : QDialog(parent), prompt_(prompt) {
    setObjectName(QStringLiteral("frmFTPConnect"));
    setModal(true);

    // Events come from the control's worker thread and run here, in order, on this window's
    // thread. Queued calls still pending when the window is destroyed are dropped with it, and the
    // control (destroyed first) hands over nothing after its destructor began.
    control_ = std::make_unique<TFtpControl>([this](std::function<void()> task) {
        QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
    });
    ApplyProfile(*control_, profile);
    // The order matters: TCommands reaches control_ through the window and the sequencer keeps a
    // reference to commands_, so each is made after what it uses.
    commands_ = std::make_unique<TCommands>(*this);
    sequencer_ = std::make_unique<TUploadSequencer>(*commands_, std::move(lists), profile.HostDirName);

    // Widgets are built before WireControl and Sync, whose handlers and updates write to them.
    BuildControls();
    WireControl();
    Sync();
    resize(620, 480);
    // Only a window with no parent is centered here.
    if (parent == nullptr) CenterWidget(*this);
}

TfrmFTPConnect::~TfrmFTPConnect() {
    // closed_ is set before the control goes, so any handler reached while it is torn down returns
    // without touching the sequencer or the widgets.
    closed_ = true;
    // Returns at once: a running operation is aborted and the worker ends on its own.
    control_.reset();
}

void TfrmFTPConnect::BuildControls() {
    // Two tabs (the remote folder view and the FTP log) sit above the path label, status line,
    // progress bar and button row.
    pcPages = Named(new QTabWidget, "pcPages");

    // Server Directory
    auto* directoryTab = Named(new QWidget, "tsServerDirectory");
    auto* directory = new QVBoxLayout(directoryTab);
    btnUpOneFolder = Button("Up One Folder", "btnUpOneFolder");
    btnUpOneFolder->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
    btnUpOneFolder->setToolTip(QStr("Go to the folder above this one"));
    btnNewFolder = Button("New Folder", "btnNewFolder");
    btnNewFolder->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    btnNewFolder->setToolTip(QStr("Create a folder in this folder on the server"));
    auto* folderButtons = new QHBoxLayout;
    folderButtons->addWidget(btnUpOneFolder);
    folderButtons->addWidget(btnNewFolder);
    folderButtons->addStretch();
    directory->addLayout(folderButtons);

    lvRemote = Named(new QTreeWidget, "lvRemote");
    lvRemote->setColumnCount(3);
    lvRemote->setHeaderLabels({QStr("Name"), QStr("Size"), QStr("Modified")});
    lvRemote->setRootIsDecorated(false);
    lvRemote->setUniformRowHeights(true);
    lvRemote->setAllColumnsShowFocus(true);
    lvRemote->setContextMenuPolicy(Qt::NoContextMenu);
    lvRemote->header()->setStretchLastSection(false);
    // Name takes the spare width while size and date fit their contents; stretchLastSection is off
    // so that the date column does not stretch instead.
    lvRemote->header()->setSectionResizeMode(rcName, QHeaderView::Stretch);
    lvRemote->header()->setSectionResizeMode(rcSize, QHeaderView::ResizeToContents);
    lvRemote->header()->setSectionResizeMode(rcModified, QHeaderView::ResizeToContents);
    lvRemote->headerItem()->setTextAlignment(rcSize, Qt::AlignRight | Qt::AlignVCenter);
    directory->addWidget(lvRemote, 1);
    pcPages->addTab(directoryTab, QStr("Server Directory"));

    // FTP Log
    auto* logTab = Named(new QWidget, "tsFtpLog");
    auto* logLayout = new QVBoxLayout(logTab);
    memoLog = Named(new QPlainTextEdit, "memoLog");
    memoLog->setReadOnly(true);
    memoLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    memoLog->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    logLayout->addWidget(memoLog);
    pcPages->addTab(logTab, QStr("FTP Log"));

    lblRemotePath = Named(new QLabel, "lblRemotePath");
    lblRemotePath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblStatus = Named(new QLabel, "lblStatus");
    pbProgress = Named(new QProgressBar, "pbProgress");
    pbProgress->setTextVisible(false);

    btnUpload = Button("&Upload Files Here", "btnUpload");
    btnUpload->setToolTip(QStr("Send the files to the folder shown"));
    btnCancelUpload = Button("Cancel Upload", "btnCancelUpload");
    btnCancel = Button("Cancel", "btnCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnUpload);
    buttons->addWidget(btnCancelUpload);
    buttons->addStretch();
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pcPages, 1);
    layout->addWidget(lblRemotePath);
    layout->addWidget(lblStatus);
    layout->addWidget(pbProgress);
    layout->addLayout(buttons);

    connect(btnUpload, &QPushButton::clicked, this, &TfrmFTPConnect::btnUploadClick);
    connect(btnCancelUpload, &QPushButton::clicked, this, &TfrmFTPConnect::btnCancelUploadClick);
    // Cancel rejects, and QDialog::reject goes through done, where an operation in flight is
    // aborted.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnUpOneFolder, &QPushButton::clicked, this, &TfrmFTPConnect::btnUpOneFolderClick);
    connect(btnNewFolder, &QPushButton::clicked, this, &TfrmFTPConnect::btnNewFolderClick);
    // The lambda drops the column, since a double click anywhere on the row means the same item.
    connect(lvRemote, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item, int) { lvRemoteDoubleClick(item); });
}

void TfrmFTPConnect::WireControl() {
    // A closed window handles nothing more, however much was already queued.
    TFtpEvents& events = control_->Events;
    // Each control event maps to one Control* method, which hands it to the sequencer and then
    // calls Sync.
    events.OnConnected = [this](int code, const std::string& text) {
        if (!closed_) ControlConnected(code, text);
    };
    events.OnDisconnected = [this] {
        if (!closed_) ControlDisconnected();
    };
    events.OnStateChange = [this](int) {
        if (!closed_) ControlStateChange();
    };
    events.OnProgress = [this](int64_t position, int64_t total) {
        if (!closed_) ControlProgress(position, total);
    };
    events.OnDone = [this](int code, const std::string& text) {
        if (!closed_) ControlDone(code, text);
    };
    events.OnFTPReply = [this](const std::string& command, int code, const std::string& text) {
        if (!closed_) ControlReply(command, code, text);
    };
    events.OnAfterViewChange = [this] {
        if (!closed_) ControlAfterViewChange();
    };
}

void TfrmFTPConnect::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The start runs on the first show only: the title names the host and the sequencer is
    // activated, so showing the window again starts nothing a second time.
    if (shownOnce_) return;
    shownOnce_ = true;
    setWindowTitle(QStr("Remote Server - [ " + control_->Hostname + " ]"));
    sequencer_->Activate();
    Sync();
}

void TfrmFTPConnect::done(int result) {
    // closed_ makes this block run once however often done is reached. Clearing refreshAfter_
    // drops a pending reload; the abort is skipped when Finish has set completed_ or nothing is
    // pending; the cursor is reset because the handlers no longer reach Sync to change it.
    if (!closed_) {
        closed_ = true;
        refreshAfter_.reset();
        // After a completed run only the disconnect is outstanding; let it go out.
        if (!completed_ && OperationsPending() > 0) control_->AbortTransfer();
        unsetCursor();
    }
    QDialog::done(result);
}

// ---- control events

void TfrmFTPConnect::ControlConnected(int errorCode, const std::string& errorText) {
    // A failed connection is logged here and not passed to the sequencer; the page switches to the
    // log tab, which is memoLog's parent widget.
    if (errorCode != kFtpOk) {
        // Not connected: there is no folder to change to, and the log says why.
        AddLog(QStr("Could not connect: " + errorText));
        pcPages->setCurrentWidget(memoLog->parentWidget());
        Sync();
        return;
    }
    sequencer_->OnConnected(errorCode, errorText);
    Sync();
}

void TfrmFTPConnect::ControlDisconnected() {
    sequencer_->OnDisconnected();
    Sync();
}

void TfrmFTPConnect::ControlStateChange() {
    sequencer_->OnStateChange(control_->State());
    Sync();
}

void TfrmFTPConnect::ControlProgress(int64_t position, int64_t total) {
    sequencer_->OnProgress(position, total);
    Sync();
}

void TfrmFTPConnect::ControlDone(int errorCode, const std::string& errorText) {
    // finished_ is raised before the check, so the OnDone of operation number N meets
    // refreshAfter_ == N. For example, with three operations done, New Folder posts the fourth
    // (posted_ 4, refreshAfter_ 4); its OnDone brings finished_ to 4 and the reload is posted,
    // itself counted through Post.
    ++finished_;
    sequencer_->OnDone(errorCode, errorText);
    if (refreshAfter_ && finished_ >= *refreshAfter_) {
        // The folder change or creation has ended; reload the view unless the connection was
        // lost on the way (then there is nothing to reload).
        refreshAfter_.reset();
        if (control_->State() == kFtpStateIdle && !sequencer_->Uploading()) Post([this] { control_->RefreshView(); });
    }
    Sync();
}

void TfrmFTPConnect::ControlReply(const std::string& command, int replyCode, const std::string& replyText) {
    // The command goes above its reply; a final reply after a preliminary one (150, then 226)
    // answers the same command, which is shown once.
    const bool sameCommand = preliminaryReply_ && command == lastCommand_;
    preliminaryReply_ = replyCode >= 100 && replyCode < 200;
    lastCommand_ = command;
    if (!command.empty() && !sameCommand) AddLog(QStr("> " + command));
    // The reply text goes to the sequencer; any lines it logs appear through Sync.
    sequencer_->OnFtpReply(replyText);
    Sync();
}

void TfrmFTPConnect::ControlAfterViewChange() {
    // The path label and the list are refreshed together from the control each time its view
    // changes.
    lblRemotePath->setText(QStr("Remote Path: " + control_->RemotePath()));
    ShowEntries();
    Sync();
}

// ---- buttons

void TfrmFTPConnect::btnUploadClick() {
    if (closed_) return;
    // A folder change still on its way (the profile's folder right after connecting, or one the
    // user asked for) decides where the files go: wait for it to end.
    if (OperationsPending() > 0) return;
    sequencer_->UploadFilesHere();
    Sync();
}

void TfrmFTPConnect::btnCancelUploadClick() {
    if (closed_) return;
    sequencer_->CancelUpload();
    Sync();
}

void TfrmFTPConnect::btnUpOneFolderClick() {
    if (!Idle()) return;
    // ParentFolder gives nothing at the top folder, and the button then does nothing; the
    // control's state text is logged after the change is posted.
    const std::optional<std::string> parent = ParentFolder(control_->RemotePath());
    if (!parent) return;  // the top folder
    AddLog(QStr("Changing to folder: " + *parent));
    ChangeFolderAndRefresh(*parent);
    AddLog(QStr("State: " + control_->StateText(control_->State())));
    Sync();
}

void TfrmFTPConnect::btnNewFolderClick() {
    if (!Idle()) return;
    const std::optional<std::string> name = prompt_.InputBox(
        "Make Folder", "Enter the name of the folder you wish to create on the server.", std::string());
    // The box may have stayed open while the connection changed or the window closed.
    if (!name || name->empty() || !Idle()) return;
    // The path is built from the current remote folder; the creation is posted and counted, and
    // refreshAfter_ takes its number so that the list reloads after its OnDone.
    const std::string path = NewFolderPath(control_->RemotePath(), *name);
    AddLog(QStr("Creating folder: " + path));
    Post([this, &path] { control_->MakeFolder(path); });
    refreshAfter_ = posted_;
    Sync();
}

void TfrmFTPConnect::lvRemoteDoubleClick(QTreeWidgetItem* item) {
    if (item == nullptr || !Idle()) return;
    // Links may lead to folders; one that does not is refused by the server and nothing changes.
    if (!item->data(rcName, kFolderRole).toBool() && !item->data(rcName, kLinkRole).toBool()) return;
    std::string path = control_->RemotePath();
    // The name is joined with exactly one slash: "/pub" and "docs" give "/pub/docs", and "/" gives
    // "/docs". Unlike the folder buttons, this path sets no refreshAfter_.
    if (path.empty() || path.back() != '/') path += '/';
    path += StdStr(item->text(rcName));
    AddLog(QStr("Changing to folder: " + path));
    Post([this, &path] { control_->ChangeFolder(path); });
    Sync();
}

// ---- helpers

bool TfrmFTPConnect::Idle() const {
    // The control's own state is not enough: an operation may be posted but not yet done, or an
    // upload run may be under way, and either one blocks folder changes.
    return !closed_ && control_->State() == kFtpStateIdle && OperationsPending() == 0 && !sequencer_->Uploading();
}

void TfrmFTPConnect::Post(const std::function<void()>& operation) {
    // Counting comes first and the operation then runs at once on this thread, inside the call;
    // only its OnDone arrives later through the queued events.
    ++posted_;
    operation();
}

void TfrmFTPConnect::ChangeFolderAndRefresh(const std::string& path) {
    Post([this, &path] { control_->ChangeFolder(path); });
    // The change gets the current value of posted_ as its number, so ControlDone reloads the view
    // once this change has ended.
    refreshAfter_ = posted_;
}

void TfrmFTPConnect::AddLog(const QString& line) {
    Sync();  // the sequencer's lines so far go first
    memoLog->appendPlainText(line);
    // Scrolls to the end so the newest line stays in view.
    memoLog->verticalScrollBar()->setValue(memoLog->verticalScrollBar()->maximum());
}

void TfrmFTPConnect::Sync() {
    const std::vector<std::string>& log = sequencer_->Log();
    // logShown_ counts the sequencer log lines already shown, so each call appends only the lines
    // added since the last one.
    if (logShown_ < log.size()) {
        for (; logShown_ < log.size(); ++logShown_) memoLog->appendPlainText(QStr(log[logShown_]));
        memoLog->verticalScrollBar()->setValue(memoLog->verticalScrollBar()->maximum());
    }
    lblStatus->setText(QStr(sequencer_->StatusText()));

    // The bar counts files until the first file reports its bytes; sizes beyond an int are scaled.
    int64_t maximum = std::max<int64_t>(sequencer_->ProgressMax(), 1);
    int64_t position = std::clamp<int64_t>(sequencer_->ProgressPosition(), 0, maximum);
    while (maximum > INT_MAX) {
        maximum >>= 1;
        position >>= 1;
    }
    pbProgress->setRange(0, static_cast<int>(maximum));
    pbProgress->setValue(static_cast<int>(position));
    pbProgress->setVisible(sequencer_->ProgressVisible());

    btnCancelUpload->setVisible(sequencer_->CancelUploadVisible());
    btnCancelUpload->setEnabled(sequencer_->CancelUploadEnabled());
    btnUpload->setEnabled(sequencer_->UploadHereEnabled());
    // Idle is taken once and serves both folder buttons.
    const bool idle = Idle();
    btnUpOneFolder->setEnabled(idle);
    btnNewFolder->setEnabled(idle);
    if (sequencer_->BusyCursor())
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();

    // finishing_ keeps Finish from running twice if Sync is reached again while its message is
    // shown; closed_ keeps a window the user already closed from announcing completion.
    if (sequencer_->Completed() && !finishing_ && !closed_) Finish();
}

void TfrmFTPConnect::ShowEntries() {
    // The pointers into control_->Entries() are used only within this call.
    std::vector<const TRemoteEntry*> entries;
    for (const TRemoteEntry& entry : control_->Entries()) entries.push_back(&entry);
    // Folders first, each group by name.
    std::stable_sort(entries.begin(), entries.end(), [](const TRemoteEntry* a, const TRemoteEntry* b) {
        if (a->isFolder != b->isFolder) return a->isFolder;
        return QStr(a->name).compare(QStr(b->name), Qt::CaseInsensitive) < 0;
    });
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon folderLinkIcon = style()->standardIcon(QStyle::SP_DirLinkIcon);
    const QIcon fileIcon = style()->standardIcon(QStyle::SP_FileIcon);
    const QIcon fileLinkIcon = style()->standardIcon(QStyle::SP_FileLinkIcon);
    // The default locale groups digits in the size column, giving 1,234,567 in an English locale.
    const QLocale locale;

    lvRemote->clear();
    QList<QTreeWidgetItem*> items;
    for (const TRemoteEntry* entry : entries) {
        auto* item = new QTreeWidgetItem;
        item->setText(rcName, QStr(entry->name));
        item->setIcon(rcName, entry->isFolder ? (entry->isLink ? folderLinkIcon : folderIcon)
                                              : (entry->isLink ? fileLinkIcon : fileIcon));
        item->setData(rcName, kFolderRole, entry->isFolder);
        item->setData(rcName, kLinkRole, entry->isLink);
        if (!entry->isFolder) item->setText(rcSize, locale.toString(static_cast<qlonglong>(entry->size)));
        item->setTextAlignment(rcSize, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(rcModified, QStr(entry->modified));
        items.append(item);
    }
    // The items are added in one call after the list has been cleared.
    lvRemote->addTopLevelItems(items);
}

void TfrmFTPConnect::Finish() {
    // finishing_ is set before the message box, and completed_ is set before accept so that done
    // sees a completed run and lets the outstanding disconnect go instead of aborting it. The
    // warning icon appears only when the sequencer reports failures.
    finishing_ = true;
    const bool failures = !sequencer_->Failures().empty();
    prompt_.MessageBox(kApplicationTitle, sequencer_->CompletionText(),
                       failures ? TMsgIcon::Warning : TMsgIcon::None, TMsgButtons::OK);
    completed_ = true;
    accept();
}

bool RunTransferWindow(QWidget* parent, const TProfile& profile, const TUploadLists& lists, TUserPrompt& prompt) {
    // The window runs modally; completed_ is set only by Finish, so closing it any other way
    // returns false.
    TfrmFTPConnect window(profile, lists, prompt, parent);
    window.exec();
    return window.UploadCompleted();
}

}  // namespace luma
