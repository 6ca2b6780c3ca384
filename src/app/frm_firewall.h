#pragma once
// The firewall windows: TfrmFirewallEdit ("Firewall Properties"), which lists the stored firewall
// entries and edits one at a time, and TfrmFirewallNew ("New Firewall"), which asks for the name
// of a new entry. The editor writes an entry back to the store whenever it is left: when another
// is selected, a new one is added, or the window closes in any way.

#include <QDialog>
#include <string>
#include <vector>

#include "app/dialog_runner.h"
#include "ftp/profile.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace luma {

class TUserPrompt;

class TfrmFirewallNew : public QDialog {
    Q_OBJECT

public:
    explicit TfrmFirewallNew(QWidget* parent = nullptr);

    // The name as typed (meaningful after OK).
    std::string Name() const;

    QLineEdit* txtName = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    void accept() override;

private:
    void txtNameChange();
};

class TfrmFirewallEdit : public QDialog {
    Q_OBJECT

public:
    // Shows the stored entry named show, or the first one when there is no such entry.
    TfrmFirewallEdit(const std::string& show, TUserPrompt& prompt, QWidget* parent = nullptr);

    // Opens "New Firewall"; replace it to answer that dialog in tests.
    TDialogRunner RunDialog = ExecDialog;

    // The entry shown, as it was last loaded or written back.
    const TFirewall& Firewall() const { return firewall_; }
    // The names in the list, in order.
    const std::vector<std::string>& Names() const { return names_; }

    QComboBox* cboFirewalls = nullptr;
    QToolButton* btnAddFirewall = nullptr;
    QToolButton* btnRemoveFirewall = nullptr;
    QGroupBox* grpSettings = nullptr;
    QComboBox* cboType = nullptr;
    QCheckBox* chkShared = nullptr;
    QLabel* lblServer = nullptr;
    QLineEdit* txtProxyServer = nullptr;
    QLineEdit* txtSocksServer = nullptr;
    QLabel* lblUserCode = nullptr;
    QLineEdit* txtUserCode = nullptr;
    QLabel* lblPassword = nullptr;
    QLineEdit* txtPassword = nullptr;
    QCheckBox* chkSavePassword = nullptr;
    QLabel* lblPort = nullptr;
    QLineEdit* txtPort = nullptr;
    QLineEdit* txtComment = nullptr;
    QPushButton* btnClose = nullptr;

    // Every way of closing writes the entry being edited back first.
    void done(int result) override;

private:
    void BuildControls();
    void cboFirewallsChange();
    void cboTypeChange();
    void btnAddFirewallClick();
    void btnRemoveFirewallClick();
    // Shows firewall_ in the controls.
    void ShowFirewall();
    // Copies the controls into firewall_ and saves it under its name.
    void WriteBack();
    void SelectQuietly(int index);

    TUserPrompt& prompt_;
    TFirewall firewall_;
    bool editing_ = false;  // firewall_ is a stored entry shown in the controls
    std::vector<std::string> names_;
};

}  // namespace luma
