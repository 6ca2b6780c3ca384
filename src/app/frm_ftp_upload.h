#pragma once
// TfrmFTPUpload: the "FTP Upload" dialog. The user picks a server profile (and adds, edits or
// removes profiles), edits the list of files to publish and starts the upload, which opens the
// transfer window; a completed upload closes this dialog too.

#include <QDialog>
#include <string>
#include <vector>

#include "app/dialog_runner.h"
#include "app/transfer_window.h"
#include "ftp/publish_list.h"

class QComboBox;
class QListWidget;
class QPushButton;
class QToolButton;

namespace luma {

class TChooser;
class TUserPrompt;

class TfrmFTPUpload : public QDialog {
    Q_OBJECT

public:
    // Fills the profile list from the store and selects the current server (loading it into
    // CurrentProfile).
    TfrmFTPUpload(TUserPrompt& prompt, TChooser& chooser, QWidget* parent = nullptr);
    ~TfrmFTPUpload() override;

    // Opens the transfer window; by default the real one, asking through this dialog's prompt.
    TTransferWindowRunner TransferWindow;
    // Opens the profile editor (and what it opens).
    TDialogRunner RunDialog = ExecDialog;

    // Appends the files not listed yet, in order; with select, each becomes the selection in turn.
    void AddFiles(const std::vector<std::string>& paths, bool select);
    // The publish list and the profile list, as shown.
    const std::vector<std::string>& PublishPaths() const { return publish_.Paths(); }
    const std::vector<std::string>& ProfileNames() const { return profiles_; }

    QComboBox* cbProfiles = nullptr;
    QToolButton* btnAddProfile = nullptr;
    QPushButton* btnEditProfile = nullptr;
    QToolButton* btnRemoveProfile = nullptr;
    QListWidget* lbPublish = nullptr;
    QPushButton* btnAddFiles = nullptr;
    QPushButton* btnRemoveFiles = nullptr;
    QPushButton* btnUploadNow = nullptr;
    QPushButton* btnClose = nullptr;

private:
    void BuildControls();
    void FillProfiles();
    void SelectProfileQuietly(int index);
    void UpdateProfileButtons();
    void cbProfilesChange();
    void btnAddProfileClick();
    void btnEditProfileClick();
    void btnRemoveProfileClick();
    void lbPublishSelectionChange();
    void btnAddFilesClick();
    void btnRemoveFilesClick();
    void btnUploadNowClick();

    TUserPrompt& prompt_;
    TChooser& chooser_;
    std::vector<std::string> profiles_;  // the entries of cbProfiles
    TPublishList publish_;               // the entries of lbPublish
    std::vector<std::string> binaryExtensions_;
};

}  // namespace luma
