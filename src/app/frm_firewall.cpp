/*
 * Builds two firewall-profile dialogs: one that asks for a new profile name, and an editor that
 * lists the stored profiles and edits the selected one. The editor keeps the list of names in
 * names_, whose order matches the rows of cboFirewalls. It loads the selected profile from the
 * registry into firewall_ and shows it in the controls. editing_ marks that firewall_ holds a
 * shown profile, and only then does WriteBack save the controls' values back to the registry. That
 * happens before another profile is selected or added, and when the dialog closes. SelectQuietly
 * moves the selection without the change signal, so each handler decides itself when to save and
 * load.
 */
#include "app/frm_firewall.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <initializer_list>
#include <iterator>

#include "app/publish_icons.h"
#include "app/qt_text.h"
#include "ftp/profile_rules.h"

namespace luma {

namespace {

// A type's position in this list is the FirewallType value stored for it, since the editor uses
// the combo box index as that value directly.
constexpr const char* kTypeNames[] = {"Proxy", "Socks", "Socks4A", "Socks5"};
constexpr int kTypeCount = static_cast<int>(std::size(kTypeNames));

// Sets the object name and returns the same pointer, so a widget can be created, named and stored
// in one expression.
template <typename T>
T* Named(T* widget, const char* name) {
    widget->setObjectName(QStr(name));
    return widget;
}

// The button shows only an icon, so the hint serves as both its tooltip and its accessible name.
QToolButton* IconButton(QWidget* parent, const char* name, const char* hint, const QIcon& icon) {
    auto* button = Named(new QToolButton(parent), name);
    button->setIcon(icon);
    button->setToolTip(QStr(hint));
    button->setAccessibleName(QStr(hint));
    button->setAutoRaise(false);
    return button;
}

}  // namespace

// --- TfrmFirewallNew ---------------------------------------------------------------------------------

TfrmFirewallNew::TfrmFirewallNew(QWidget* parent) : QDialog(parent) {
    setObjectName(QStr("frmFirewallNew"));
    setWindowTitle(QStr("New Firewall"));
    auto* label = new QLabel(QStr("Select a friendly name for the Firewall profile:"), this);
    txtName = Named(new QLineEdit(this), "txtName");
    label->setBuddy(txtName);
    auto* buttons = new QDialogButtonBox(this);
    btnOK = Named(buttons->addButton(QDialogButtonBox::Ok), "btnOK");
    btnCancel = Named(buttons->addButton(QDialogButtonBox::Cancel), "btnCancel");
    btnOK->setDefault(true);
    auto* box = new QVBoxLayout(this);
    box->addWidget(label);
    box->addWidget(txtName);
    box->addSpacing(6);
    box->addWidget(buttons);
    setMinimumWidth(340);

    // The accepted signal goes to the overridden accept, which checks the name once more before
    // closing.
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmFirewallNew::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfrmFirewallNew::reject);
    connect(txtName, &QLineEdit::textChanged, this, &TfrmFirewallNew::txtNameChange);
    // textChanged fires only when the text changes, so this call sets OK's state for the initial
    // field before the first edit.
    txtNameChange();
    txtName->setFocus();
}

std::string TfrmFirewallNew::Name() const { return StdStr(txtName->text()); }

void TfrmFirewallNew::txtNameChange() { btnOK->setEnabled(NameFieldComplete(Name())); }

// Closes with acceptance only while NameFieldComplete holds for the entered name, whatever path
// led here.
void TfrmFirewallNew::accept() {
    if (NameFieldComplete(Name())) QDialog::accept();
}

// --- TfrmFirewallEdit --------------------------------------------------------------------------------

TfrmFirewallEdit::TfrmFirewallEdit(const std::string& show, TUserPrompt& prompt, QWidget* parent)
    : QDialog(parent), prompt_(prompt) {
    setObjectName(QStr("frmFirewallEdit"));
    setWindowTitle(QStr("Firewall Properties"));
    BuildControls();

    // ListFirewalls fills names_, and the combo box is filled from it in the same order, so a row
    // index is also an index into names_.
    ListFirewalls(names_);
    for (const std::string& name : names_) cboFirewalls->addItem(QStr(name));
    const int shown = IndexOfName(names_, show);
    // Selects the profile named by show, otherwise the first one, or none when the list is empty.
    // For example, with names A and B, show "B" selects 1 and show "C" selects 0.
    SelectQuietly(shown >= 0 ? shown : (names_.empty() ? -1 : 0));
    // The change handler is called by hand and connected only afterwards, so the signals fired
    // while the rows were added and selected never reach it. This call then loads the first
    // profile.
    cboFirewallsChange();
    connect(cboFirewalls, &QComboBox::currentIndexChanged, this, &TfrmFirewallEdit::cboFirewallsChange);
}

void TfrmFirewallEdit::BuildControls() {
    auto* lblFirewalls = new QLabel(QStr("&Firewalls:"), this);
    cboFirewalls = Named(new QComboBox(this), "cboFirewalls");
    cboFirewalls->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cboFirewalls->setMinimumContentsLength(24);
    lblFirewalls->setBuddy(cboFirewalls);
    btnAddFirewall = IconButton(this, "btnAddFirewall", "Add a Firewall Profile", AddIcon(*this));
    btnRemoveFirewall = IconButton(this, "btnRemoveFirewall", "Remove Firewall Profile", RemoveIcon(*this));

    grpSettings = Named(new QGroupBox(QStr("Selected Firewall Settings: "), this), "grpSettings");
    auto* lblType = new QLabel(QStr("Firewall &Type:"), grpSettings);
    cboType = Named(new QComboBox(grpSettings), "cboType");
    for (const char* name : kTypeNames) cboType->addItem(QStr(name));
    lblType->setBuddy(cboType);
    chkShared = Named(new QCheckBox(QStr("S&hared"), grpSettings), "chkShared");
    lblServer = Named(new QLabel(grpSettings), "lblServer");
    txtProxyServer = Named(new QLineEdit(grpSettings), "txtProxyServer");
    txtSocksServer = Named(new QLineEdit(grpSettings), "txtSocksServer");
    lblUserCode = new QLabel(QStr("Socks &User Code"), grpSettings);
    txtUserCode = Named(new QLineEdit(grpSettings), "txtUserCode");
    lblUserCode->setBuddy(txtUserCode);
    lblPassword = new QLabel(QStr("Socks &Password"), grpSettings);
    txtPassword = Named(new QLineEdit(grpSettings), "txtPassword");
    txtPassword->setEchoMode(QLineEdit::Password);
    lblPassword->setBuddy(txtPassword);
    chkSavePassword = Named(new QCheckBox(QStr("S&ave Password"), grpSettings), "chkSavePassword");
    lblPort = new QLabel(QStr("P&ort"), grpSettings);
    txtPort = Named(new QLineEdit(grpSettings), "txtPort");
    // The validator limits the port to 0 to 65535, and the maximum length stops input beyond five
    // digits.
    txtPort->setValidator(new QIntValidator(0, 65535, txtPort));
    txtPort->setMaxLength(5);
    lblPort->setBuddy(txtPort);
    auto* lblComment = new QLabel(QStr("&Comment"), grpSettings);
    txtComment = Named(new QLineEdit(grpSettings), "txtComment");
    lblComment->setBuddy(txtComment);

    auto* grid = new QGridLayout(grpSettings);
    grid->addWidget(lblType, 0, 0);
    grid->addWidget(cboType, 0, 1);
    grid->addWidget(chkShared, 0, 3);
    grid->addWidget(lblServer, 1, 0);
    // Both server fields share one cell. cboTypeChange shows only the one that matches the type.
    grid->addWidget(txtProxyServer, 1, 1, 1, 3);
    grid->addWidget(txtSocksServer, 1, 1, 1, 3);
    grid->addWidget(lblUserCode, 2, 0);
    grid->addWidget(txtUserCode, 2, 1);
    grid->addWidget(lblPassword, 2, 2);
    grid->addWidget(txtPassword, 2, 3);
    grid->addWidget(lblPort, 3, 0);
    grid->addWidget(txtPort, 3, 1);
    grid->addWidget(chkSavePassword, 3, 3);
    grid->addWidget(lblComment, 4, 0);
    grid->addWidget(txtComment, 4, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    auto* buttons = new QDialogButtonBox(this);
    btnClose = Named(buttons->addButton(QDialogButtonBox::Close), "btnClose");

    auto* listRow = new QHBoxLayout;
    listRow->addWidget(cboFirewalls, 1);
    listRow->addWidget(btnAddFirewall);
    listRow->addWidget(btnRemoveFirewall);
    auto* box = new QVBoxLayout(this);
    box->addWidget(lblFirewalls);
    box->addLayout(listRow);
    box->addSpacing(4);
    box->addWidget(grpSettings);
    box->addStretch(1);
    box->addWidget(buttons);
    setMinimumWidth(460);

    // Close calls accept, which ends in done, where any pending edits are written back.
    connect(btnClose, &QPushButton::clicked, this, &TfrmFirewallEdit::accept);
    connect(cboType, &QComboBox::currentIndexChanged, this, &TfrmFirewallEdit::cboTypeChange);
    connect(btnAddFirewall, &QToolButton::clicked, this, &TfrmFirewallEdit::btnAddFirewallClick);
    connect(btnRemoveFirewall, &QToolButton::clicked, this, &TfrmFirewallEdit::btnRemoveFirewallClick);
    cboTypeChange();
}

void TfrmFirewallEdit::SelectQuietly(int index) {
    // Restores the earlier blocked state rather than always unblocking, so a caller that had
    // already blocked the signals keeps them blocked.
    const bool blocked = cboFirewalls->blockSignals(true);
    cboFirewalls->setCurrentIndex(index);
    cboFirewalls->blockSignals(blocked);
}

void TfrmFirewallEdit::cboFirewallsChange() {
    const int index = cboFirewalls->currentIndex();
    // With no valid row, the remove button and settings box are disabled and nothing is saved or
    // loaded.
    const bool selected = index >= 0 && static_cast<std::size_t>(index) < names_.size();
    btnRemoveFirewall->setEnabled(selected);
    grpSettings->setEnabled(selected);
    if (!selected) return;
    // At this point the controls still show the previous profile, so they are saved into it before
    // firewall_ is replaced.
    if (editing_) WriteBack();
    // editing_ stays false until the new profile has been loaded, so firewall_ is written back
    // only when it holds a profile the controls show.
    editing_ = false;
    firewall_.Clear();
    firewall_.LoadFromRegistry(names_[static_cast<std::size_t>(index)], prompt_);
    editing_ = true;
    ShowFirewall();
}

void TfrmFirewallEdit::cboTypeChange() {
    const int type = cboType->currentIndex();
    // With no type selected the index is -1, so proxy is false and the socks server field is
    // shown.
    const bool proxy = type == ftProxy;
    lblServer->setText(QStr(FirewallServerLabel(type)));
    txtProxyServer->setVisible(proxy);
    txtSocksServer->setVisible(!proxy);
    lblServer->setBuddy(proxy ? txtProxyServer : txtSocksServer);
    const bool socks = FirewallSocksControlsEnabled(type);
    for (QWidget* w : std::initializer_list<QWidget*>{lblUserCode, txtUserCode, lblPassword, txtPassword,
                                                      chkSavePassword, lblPort, txtPort}) {
        w->setEnabled(socks);
    }
}

void TfrmFirewallEdit::ShowFirewall() {
    const TFirewall& f = firewall_;
    // A stored type this editor does not know shows no entry and is kept as it is.
    cboType->setCurrentIndex(f.FirewallType >= 0 && f.FirewallType < kTypeCount ? f.FirewallType : -1);
    // Called explicitly because setCurrentIndex emits no change when the index is already the same
    // one, and the fields must still match the type.
    cboTypeChange();
    chkShared->setChecked(f.Shared);
    txtProxyServer->setText(QStr(f.ProxyServer));
    txtSocksServer->setText(QStr(f.SocksServer));
    txtUserCode->setText(QStr(f.SocksUserCode));
    txtPassword->setText(QStr(f.SocksPassword));
    chkSavePassword->setChecked(f.SavePassword);
    txtPort->setText(QString::number(f.SocksPort));
    txtComment->setText(QStr(f.Comment));
}

void TfrmFirewallEdit::WriteBack() {
    TFirewall& f = firewall_;
    f.Comment = StdStr(txtComment->text());
    f.ProxyServer = StdStr(txtProxyServer->text());
    f.SocksPassword = StdStr(txtPassword->text());
    f.SocksServer = StdStr(txtSocksServer->text());
    f.SocksUserCode = StdStr(txtUserCode->text());
    f.SavePassword = chkSavePassword->isChecked();
    f.Shared = chkShared->isChecked();
    // If no type is selected, the stored FirewallType is left as it is. For example, a stored 7
    // shows as no entry and is saved back as 7.
    if (cboType->currentIndex() >= 0) f.FirewallType = cboType->currentIndex();
    // toInt gives 0 for an empty field.
    f.SocksPort = txtPort->text().toInt();
    // Saves under the name held in the profile itself, not the current combo text.
    f.SaveToRegistry(f.ItemName, prompt_);
}

void TfrmFirewallEdit::btnAddFirewallClick() {
    TfrmFirewallNew dialog(this);
    if (RunDialog(dialog) != QDialog::Accepted) return;
    const std::string name = dialog.Name();
    // Saves the edits to the current profile before the selection moves to another one.
    if (editing_) WriteBack();
    const int existing = IndexOfName(names_, name);
    if (existing >= 0) {
        // Names are not checked, but an entry of that name is kept rather than overwritten with the
        // values of another: it is simply selected.
        SelectQuietly(existing);
        // The current profile was just written back, so editing_ is cleared to keep
        // cboFirewallsChange from saving it a second time.
        editing_ = false;
        cboFirewallsChange();
        return;
    }
    // A new profile starts as a copy of the profile being edited, or with default values when none
    // is shown.
    TFirewall added = editing_ ? firewall_ : TFirewall();
    // If saving fails, nothing is added and the current profile stays selected.
    if (!added.SaveToRegistry(name, prompt_)) return;
    names_.push_back(name);
    cboFirewalls->addItem(QStr(name));
    // The state is set directly rather than through cboFirewallsChange, which would reload from
    // the registry the profile that was just saved.
    SelectQuietly(static_cast<int>(names_.size()) - 1);
    firewall_ = added;
    editing_ = true;
    // These are enabled here because cboFirewallsChange, which normally enables them, is not run.
    btnRemoveFirewall->setEnabled(true);
    grpSettings->setEnabled(true);
    ShowFirewall();
}

void TfrmFirewallEdit::btnRemoveFirewallClick() {
    const int index = cboFirewalls->currentIndex();
    if (index < 0 || static_cast<std::size_t>(index) >= names_.size()) return;
    const std::string name = names_[static_cast<std::size_t>(index)];
    if (!ConfirmRemoveFirewall(name, prompt_)) return;
    firewall_.DeleteFromRegistry(name, prompt_);
    // Clearing editing_ keeps the deleted profile from being saved again by the cboFirewallsChange
    // call below.
    editing_ = false;
    names_.erase(names_.begin() + index);
    // Clearing the selection first means removing the row no longer changes the current index, so
    // no change signal fires.
    SelectQuietly(-1);
    cboFirewalls->removeItem(index);
    SelectQuietly(names_.empty() ? -1 : 0);
    // With no profiles left, cboFirewallsChange returns early, so the controls are cleared here
    // instead.
    if (names_.empty()) {
        firewall_.Clear();
        ShowFirewall();
    }
    cboFirewallsChange();
}

// Every way the dialog closes passes through done, so pending edits are saved on Close, Escape or
// the window's close button.
void TfrmFirewallEdit::done(int result) {
    if (editing_) WriteBack();
    editing_ = false;
    QDialog::done(result);
}

}  // namespace luma
