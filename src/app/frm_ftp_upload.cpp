/*
 * Runs the "FTP Upload" window: a combo of stored server profiles, with buttons to add, edit and
 * remove them, and a list of files to publish. profiles_ holds the names in the combo's order, and
 * the selected one is loaded into CurrentProfile, which the add and edit dialogs work on and
 * Upload Now sends. Selections made by code go through SelectProfileQuietly, so cbProfilesChange
 * loads a profile only when the user picks one or it is called directly. Upload Now splits the
 * list into text and binary files by binaryExtensions_ and hands them to TransferWindow, and the
 * window accepts only when that run completed.
 */
#include "app/frm_ftp_upload.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>
#include <optional>
#include <utility>

#include "app/chooser.h"
#include "app/publish_icons.h"
#include "app/qt_text.h"
#include "app/server_frm.h"
#include "ftp/profile.h"
#include "ftp/profile_rules.h"
#include "ftp/transfer_mode.h"
#include "util/paths.h"
#include "util/user_prompt.h"

namespace luma {

namespace {

template <typename T>
T* Named(T* widget, const char* name) {
    // Sets the object name used to find the widget by name and returns it, so creating and naming
    // fit in one expression.
    widget->setObjectName(QStr(name));
    return widget;
}

QToolButton* IconButton(QWidget* parent, const char* name, const char* hint, const QIcon& icon) {
    auto* button = Named(new QToolButton(parent), name);
    button->setIcon(icon);
    button->setToolTip(QStr(hint));
    // The hint serves as both tooltip and accessible name, since an icon-only button has no text
    // of its own.
    button->setAccessibleName(QStr(hint));
    return button;
}

QPushButton* TextButton(QWidget* parent, const char* name, const char* caption) {
    auto* button = Named(new QPushButton(QStr(caption), parent), name);
    // Auto-default is off so that a focused button does not become the one Enter presses.
    button->setAutoDefault(false);
    return button;
}

// The hourglass for the length of a scope.
class TWaitCursor {
public:
    // The override cursor is pushed here and popped in the destructor, so it is restored on every
    // exit from the scope; copying is deleted so that it is popped exactly once.
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// Rejects -1, which Qt gives for no current item, and any index at or past count.
bool Valid(int index, std::size_t count) { return index >= 0 && static_cast<std::size_t>(index) < count; }

}  // namespace

TfrmFTPUpload::TfrmFTPUpload(TUserPrompt& prompt, TChooser& chooser, QWidget* parent)
    : QDialog(parent),
      prompt_(prompt),
      chooser_(chooser),
      binaryExtensions_(LoadBinaryExtensions(SettingsFolder())) {
    setObjectName(QStr("frmFTPUpload"));
    setWindowTitle(QStr("FTP Upload"));
    // TransferWindow defaults to the modal transfer window, and another callable may be assigned
    // in its place.
    TransferWindow = [this](QWidget* owner, const TProfile& profile, const TUploadLists& lists) {
        return RunTransferWindow(owner, profile, lists, prompt_);
    };
    BuildControls();
    FillProfiles();
    // Sets the Remove Files button from the still empty selection.
    lbPublishSelectionChange();
}

TfrmFTPUpload::~TfrmFTPUpload() = default;

void TfrmFTPUpload::BuildControls() {
    auto* lblProfiles = new QLabel(QStr("&Publish Files To:"), this);
    cbProfiles = Named(new QComboBox(this), "cbProfiles");
    cbProfiles->setMinimumContentsLength(24);
    // The buddy lets the label's mnemonic move focus to the combo.
    lblProfiles->setBuddy(cbProfiles);
    btnAddProfile = IconButton(this, "btnAddProfile", "Add a Server Profile", AddIcon(*this));
    btnEditProfile = TextButton(this, "btnEditProfile", "&Edit");
    btnEditProfile->setToolTip(QStr("Edit Server Profile"));
    btnRemoveProfile = IconButton(this, "btnRemoveProfile", "Remove Server Profile", RemoveIcon(*this));
    // The tool buttons stand as tall as the push button between them.
    const int rowHeight = btnEditProfile->sizeHint().height();
    for (QToolButton* button : {btnAddProfile, btnRemoveProfile}) button->setFixedSize(rowHeight, rowHeight);

    auto* lblPublish = new QLabel(QStr("&Files to Publish:"), this);
    lbPublish = Named(new QListWidget(this), "lbPublish");
    lbPublish->setSelectionMode(QAbstractItemView::SingleSelection);
    lbPublish->setUniformItemSizes(true);
    lbPublish->setTextElideMode(Qt::ElideMiddle);
    lblPublish->setBuddy(lbPublish);
    btnAddFiles = TextButton(this, "btnAddFiles", "Add File(s) to Publish List");
    btnAddFiles->setIcon(AddIcon(*this));
    btnRemoveFiles = TextButton(this, "btnRemoveFiles", "Remove File(s) from Publish List");
    btnRemoveFiles->setIcon(RemoveIcon(*this));

    btnUploadNow = TextButton(this, "btnUploadNow", "&Upload Now...");
    btnClose = TextButton(this, "btnClose", "Close");

    auto* profileRow = new QHBoxLayout;
    profileRow->addWidget(cbProfiles, 1);
    profileRow->addWidget(btnAddProfile);
    profileRow->addWidget(btnEditProfile);
    profileRow->addWidget(btnRemoveProfile);
    auto* fileButtons = new QHBoxLayout;
    fileButtons->addWidget(btnAddFiles);
    fileButtons->addWidget(btnRemoveFiles);
    fileButtons->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnUploadNow);
    buttons->addWidget(btnClose);

    auto* box = new QVBoxLayout(this);
    box->addWidget(lblProfiles);
    box->addLayout(profileRow);
    box->addSpacing(8);
    box->addWidget(lblPublish);
    box->addWidget(lbPublish, 1);
    box->addLayout(fileButtons);
    box->addSpacing(8);
    box->addLayout(buttons);
    resize(560, 400);

    connect(btnAddProfile, &QToolButton::clicked, this, &TfrmFTPUpload::btnAddProfileClick);
    connect(btnEditProfile, &QPushButton::clicked, this, &TfrmFTPUpload::btnEditProfileClick);
    connect(btnRemoveProfile, &QToolButton::clicked, this, &TfrmFTPUpload::btnRemoveProfileClick);
    connect(lbPublish, &QListWidget::itemSelectionChanged, this, &TfrmFTPUpload::lbPublishSelectionChange);
    connect(btnAddFiles, &QPushButton::clicked, this, &TfrmFTPUpload::btnAddFilesClick);
    connect(btnRemoveFiles, &QPushButton::clicked, this, &TfrmFTPUpload::btnRemoveFilesClick);
    connect(btnUploadNow, &QPushButton::clicked, this, &TfrmFTPUpload::btnUploadNowClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmFTPUpload::reject);
}

// --- the profile list ------------------------------------------------------------------------------

void TfrmFTPUpload::FillProfiles() {
    // ListProfiles fills profiles_ and reports the current entry, which InitialProfileSelection
    // turns into a row, possibly -1.
    const int current = ListProfiles(profiles_);
    const QIcon server = ServerIcon(*this);
    for (const std::string& name : profiles_) cbProfiles->addItem(server, QStr(name));
    const int selected = InitialProfileSelection(current, static_cast<int>(profiles_.size()));
    SelectProfileQuietly(selected);
    if (selected >= 0) cbProfilesChange();
    UpdateProfileButtons();
    // The signal is connected only after filling, because adding the first item to an empty combo
    // changes its current index; the first load comes from the direct call above instead.
    connect(cbProfiles, &QComboBox::currentIndexChanged, this, &TfrmFTPUpload::cbProfilesChange);
}

void TfrmFTPUpload::SelectProfileQuietly(int index) {
    // blockSignals returns the earlier state, which is restored, so a caller that had already
    // blocked signals keeps them blocked.
    const bool blocked = cbProfiles->blockSignals(true);
    cbProfiles->setCurrentIndex(index);
    cbProfiles->blockSignals(blocked);
}

void TfrmFTPUpload::UpdateProfileButtons() {
    // Edit, Remove and the upload need a profile.
    const bool selected = Valid(cbProfiles->currentIndex(), profiles_.size());
    btnEditProfile->setEnabled(selected);
    btnRemoveProfile->setEnabled(selected);
    btnUploadNow->setEnabled(selected);
}

void TfrmFTPUpload::cbProfilesChange() {
    const int index = cbProfiles->currentIndex();
    // Loads the stored profile of that name into CurrentProfile; with no valid row the earlier
    // contents stay.
    if (Valid(index, profiles_.size())) CurrentProfile().LoadFromRegistry(profiles_[static_cast<std::size_t>(index)], prompt_);
    UpdateProfileButtons();
}

void TfrmFTPUpload::btnAddProfileClick() {
    // The profile shown goes back into CurrentProfile when the new one is not stored.
    const TProfile before = CurrentProfile();
    // The wait cursor covers clearing and building the dialog and is removed before the dialog
    // runs. On cancel or a failed save, CurrentProfile takes back its earlier contents.
    std::optional<TWaitCursor> wait(std::in_place);
    CurrentProfile().Clear();
    TServerFrm dialog(CurrentProfile(), TServerFrmMode::Add, profiles_, prompt_, this);
    dialog.RunDialog = RunDialog;
    wait.reset();
    if (RunDialog(dialog) != QDialog::Accepted || !CurrentProfile().SaveToRegistry(dialog.ProfileName(), prompt_)) {
        CurrentProfile() = before;
        return;
    }
    const std::size_t count = profiles_.size();
    // AddProfileToList may find the name already listed and not grow; a combo item is added only
    // when it grew, the new name then being last. Either way the returned row is selected quietly,
    // since CurrentProfile already holds the new settings.
    const int index = AddProfileToList(profiles_, dialog.ProfileName());
    if (profiles_.size() > count) cbProfiles->addItem(ServerIcon(*this), QStr(profiles_.back()));
    SelectProfileQuietly(index);
    UpdateProfileButtons();
}

void TfrmFTPUpload::btnEditProfileClick() {
    const int index = cbProfiles->currentIndex();
    if (!Valid(index, profiles_.size())) return;
    const TProfile before = CurrentProfile();
    TServerFrm dialog(CurrentProfile(), TServerFrmMode::Edit, profiles_, prompt_, this);
    dialog.RunDialog = RunDialog;
    // A cancelled edit returns at once; only a failed save puts back the copy taken before.
    if (RunDialog(dialog) != QDialog::Accepted) return;
    const std::string name = dialog.ProfileName();
    if (!CurrentProfile().SaveToRegistry(name, prompt_)) {
        CurrentProfile() = before;
        return;
    }
    // The entry under the earlier name stays stored; the list entry takes the new name.
    int selected = RenameProfileInList(profiles_, index, name);
    cbProfiles->setItemText(index, QStr(name));
    // Renamed to another listed profile's name: the two are one stored entry now, listed once.
    for (std::size_t other = 0; other < profiles_.size(); ++other) {
        if (static_cast<int>(other) != index && SameEntryName(profiles_[other], name)) {
            profiles_.erase(profiles_.begin() + index);
            SelectProfileQuietly(-1);
            cbProfiles->removeItem(index);
            selected = static_cast<int>(other) > index ? static_cast<int>(other) - 1 : static_cast<int>(other);
            break;
        }
    }
    SelectProfileQuietly(selected);
    UpdateProfileButtons();
}

void TfrmFTPUpload::btnRemoveProfileClick() {
    const int index = cbProfiles->currentIndex();
    if (!Valid(index, profiles_.size())) return;
    const std::string name = profiles_[static_cast<std::size_t>(index)];
    // Nothing is removed unless the user confirms.
    if (!ConfirmRemoveProfile(name, prompt_)) return;
    CurrentProfile().DeleteFromRegistry(name, prompt_);
    const int selected = RemoveProfileFromList(profiles_, index);
    // As in the edit, the combo is set to no row before the item goes; the new row is chosen
    // quietly and then loaded by the direct call to cbProfilesChange, which also updates the
    // buttons.
    SelectProfileQuietly(-1);
    cbProfiles->removeItem(index);
    SelectProfileQuietly(selected);
    cbProfilesChange();
}

// --- the publish list ------------------------------------------------------------------------------

void TfrmFTPUpload::AddFiles(const std::vector<std::string>& paths, bool select) {
    for (const std::string& path : paths) {
        // publish_.Add returns the row of the path whether it is newly added or already listed,
        // and the count tells the two apart, so a duplicate adds no list item but is still
        // selected when select is set. New items are appended, keeping list rows matched to
        // publish_ rows.
        const std::size_t count = publish_.Count();
        const std::size_t index = publish_.Add(path);
        if (publish_.Count() > count) {
            // The icon and tooltip show the mode IsBinaryFile picks from binaryExtensions_, the
            // same rule the upload split uses.
            const bool binary = IsBinaryFile(path, binaryExtensions_);
            auto* item = new QListWidgetItem(binary ? BinaryFileIcon(*this) : TextFileIcon(*this), QStr(path));
            item->setToolTip(QStr(binary ? "Sent in binary mode" : "Sent in text mode"));
            lbPublish->addItem(item);
        }
        if (select) lbPublish->setCurrentRow(static_cast<int>(index));
    }
}

void TfrmFTPUpload::lbPublishSelectionChange() {
    btnRemoveFiles->setEnabled(!lbPublish->selectedItems().isEmpty());
}

void TfrmFTPUpload::btnAddFilesClick() {
    std::string start;
    // The chooser starts in the folder of the current file, or with an empty start when no row is
    // current.
    if (const int row = lbPublish->currentRow(); Valid(row, publish_.Count())) {
        start = std::filesystem::path(publish_.Paths()[static_cast<std::size_t>(row)]).parent_path().string();
    }
    const std::vector<std::string> chosen =
        chooser_.OpenImages("Add File(s) to Publish List", {{"All Files", "*.*"}}, start);
    // A cancelled chooser gives an empty list and nothing is added.
    if (chosen.empty()) return;
    TWaitCursor wait;
    AddFiles(chosen, true);
}

void TfrmFTPUpload::btnRemoveFilesClick() {
    const int row = lbPublish->currentRow();
    // Without a current and selected row, the button is switched off instead.
    if (!Valid(row, publish_.Count()) || lbPublish->selectedItems().isEmpty()) {
        btnRemoveFiles->setEnabled(false);
        return;
    }
    if (!ConfirmRemoveFromPublishList(publish_.Paths()[static_cast<std::size_t>(row)], prompt_)) return;
    // Remove returns the row to select next, if any; the list item at the same row is taken and
    // deleted so the list and publish_ stay in step.
    const std::optional<std::size_t> next = publish_.Remove(static_cast<std::size_t>(row));
    delete lbPublish->takeItem(row);
    if (next) lbPublish->setCurrentRow(static_cast<int>(*next));
    lbPublishSelectionChange();
}

void TfrmFTPUpload::btnUploadNowClick() {
    // Needs a selected profile and a port that CheckProfilePort accepts. An empty TransferWindow,
    // or a run that did not complete, leaves this window open.
    if (!Valid(cbProfiles->currentIndex(), profiles_.size())) return;
    const TProfile& profile = CurrentProfile();
    if (!CheckProfilePort(profile.Port, prompt_)) return;
    const TUploadLists lists = SplitByTransferMode(publish_.Paths(), binaryExtensions_);
    if (TransferWindow && TransferWindow(this, profile, lists)) accept();
}

}  // namespace luma
