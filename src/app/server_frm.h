#pragma once
// TServerFrm: the "Server Profile" dialog. It shows a profile and, on OK, copies the controls
// back into it; storing it is the caller's business. In add mode a name is checked when the
// name field is left (and again on OK): one with characters a file name cannot hold, or one the
// publish dialog already lists, is reported and cleared.

#include <QDialog>
#include <string>
#include <vector>

#include "app/dialog_runner.h"
#include "ftp/profile.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace luma {

class TUserPrompt;

enum class TServerFrmMode { Add, Edit };

class TServerFrm : public QDialog {
    Q_OBJECT

public:
    // profile must outlive the dialog; names are the profile names the publish dialog lists.
    TServerFrm(TProfile& profile, TServerFrmMode mode, std::vector<std::string> names, TUserPrompt& prompt,
               QWidget* parent = nullptr);

    // Opens the firewall editor (and what it opens); replace it to answer those in tests.
    TDialogRunner RunDialog = ExecDialog;

    TServerFrmMode Mode() const { return mode_; }
    // The name field as typed.
    std::string ProfileName() const;

    QLineEdit* txtProfileName = nullptr;
    QLineEdit* txtHostName = nullptr;
    QLineEdit* txtUserName = nullptr;
    QLineEdit* txtPassword = nullptr;
    QCheckBox* chkPassiveMode = nullptr;
    QCheckBox* chkUseTls = nullptr;
    QLineEdit* txtPort = nullptr;
    QSpinBox* spinTimeout = nullptr;
    QLineEdit* txtHostDirName = nullptr;
    QComboBox* cboFirewall = nullptr;
    QLineEdit* txtComment = nullptr;
    QPushButton* btnEditFirewalls = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // Closes only with a complete name (checked first in add mode), after copying the controls
    // into the profile.
    void accept() override;

private:
    void BuildControls();
    void FillControls();
    void FillFirewalls(const std::string& select);
    void txtProfileNameChange();
    void txtProfileNameExit();
    bool CheckName();
    void btnEditFirewallsClick();

    TProfile& profile_;
    TServerFrmMode mode_;
    std::vector<std::string> names_;
    TUserPrompt& prompt_;
    std::vector<std::string> firewalls_;  // the entries of cboFirewall, "(None)" first
    std::string checkedName_;             // the last name that passed the add-mode check
    bool checking_ = false;
};

}  // namespace luma
