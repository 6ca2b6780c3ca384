/*
 * Builds the server-profile dialog's controls in code, fills them from the profile, and writes
 * them back only when accept passes its name checks. The name field filters characters as they
 * arrive, and OK is enabled only while NameFieldComplete holds. In add mode CheckName runs when
 * the field is left, and a name that passed is remembered so accept does not ask again. The
 * firewall combo is rebuilt from FirewallChoices after the editor closes, so it follows the store.
 */
#include "app/server_frm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QValidator>
#include <QVBoxLayout>
#include <utility>

#include "app/frm_firewall.h"
#include "app/qt_text.h"
#include "ftp/profile_rules.h"

namespace luma {

namespace {

// Sets the object name, so the widget can be found by name (QObject::findChild), and returns the
// same pointer so it can be assigned in one line.
template <typename T>
T* Named(T* widget, const char* name) {
    widget->setObjectName(QStr(name));
    return widget;
}

// Drops the characters the profile name refuses from whatever reaches the field, typed or pasted,
// and keeps the cursor where the remaining text puts it.
class TProfileNameFilter final : public QValidator {
public:
    using QValidator::QValidator;

    // Removes only ASCII characters that ProfileNameAcceptsChar refuses; characters at or above
    // 0x80 are always kept. The cursor becomes the count of kept characters before the old cursor.
    // For example, "a?b" with the cursor at 3, where the second character is refused, becomes "ab"
    // with the cursor at 2. The result is always Acceptable because the text is already cleaned.
    State validate(QString& input, int& pos) const override {
        QString kept;
        kept.reserve(input.size());
        int keptBeforeCursor = 0;
        for (int i = 0; i < input.size(); ++i) {
            const QChar c = input.at(i);
            if (c.unicode() < 0x80 && !ProfileNameAcceptsChar(static_cast<char>(c.unicode()))) continue;
            kept.append(c);
            if (i < pos) ++keptBeforeCursor;
        }
        input = kept;
        pos = keptBeforeCursor;
        return Acceptable;
    }
};

// The label's buddy is the field, so its & mnemonic moves the focus to that field; parent owns the
// label.
QLabel* Caption(const char* text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(QStr(text), parent);
    label->setBuddy(buddy);
    return label;
}

}  // namespace

TServerFrm::TServerFrm(TProfile& profile, TServerFrmMode mode, std::vector<std::string> names, TUserPrompt& prompt,
                       QWidget* parent)
    : QDialog(parent), profile_(profile), mode_(mode), names_(std::move(names)), prompt_(prompt) {
    setObjectName(QStr("ServerFrm"));
    setWindowTitle(QStr("Server Profile"));
    // The controls must exist before FillControls writes into them.
    BuildControls();
    FillControls();
    // Add mode selects the whole name so typing replaces it; edit mode starts at the user name.
    if (mode_ == TServerFrmMode::Add) {
        txtProfileName->selectAll();
        txtProfileName->setFocus();
    } else {
        txtUserName->setFocus();
    }
}

void TServerFrm::BuildControls() {
    txtProfileName = Named(new QLineEdit(this), "txtProfileName");
    // The filter is parented to the field, so it is deleted with it.
    txtProfileName->setValidator(new TProfileNameFilter(txtProfileName));
    txtProfileName->setToolTip(QStr("The name this profile is listed under"));
    txtHostName = Named(new QLineEdit(this), "txtHostName");
    txtUserName = Named(new QLineEdit(this), "txtUserName");
    txtPassword = Named(new QLineEdit(this), "txtPassword");
    txtPassword->setEchoMode(QLineEdit::Password);
    chkPassiveMode = Named(new QCheckBox(QStr("Passive &Mode"), this), "chkPassiveMode");
    chkPassiveMode->setToolTip(QStr("Open the data connections from this computer (works through most routers)"));
    chkUseTls = Named(new QCheckBox(QStr("Use &secure connection (FTPS)"), this), "chkUseTls");
    chkUseTls->setToolTip(QStr("Encrypt the login and the files (explicit FTPS); the server's certificate must be valid"));
    txtPort = Named(new QLineEdit(this), "txtPort");
    // Five characters are enough for any port up to 65535.
    txtPort->setMaxLength(5);
    spinTimeout = Named(new QSpinBox(this), "spinTimeout");
    spinTimeout->setRange(0, 99999);
    spinTimeout->setToolTip(QStr("Seconds to wait for the server before giving up"));
    txtHostDirName = Named(new QLineEdit(this), "txtHostDirName");
    txtHostDirName->setToolTip(QStr("Leave empty to start in the server's default folder"));
    cboFirewall = Named(new QComboBox(this), "cboFirewall");
    cboFirewall->setToolTip(QStr("Connect through this firewall (proxy) entry"));
    txtComment = Named(new QLineEdit(this), "txtComment");
    btnEditFirewalls = Named(new QPushButton(QStr("&Edit Firewall Settings..."), this), "btnEditFirewalls");
    // Without this, Enter in a field could press this button instead of OK, which is the default.
    btnEditFirewalls->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(2);
    int row = 0;
    // Each call takes three rows: the caption and the field, both spanning all three columns, then
    // a 6-pixel spacer. row is captured by reference, so later rows continue after it.
    const auto wide = [&](const char* caption, QWidget* field) {
        grid->addWidget(Caption(caption, field, this), row++, 0, 1, 3);
        grid->addWidget(field, row++, 0, 1, 3);
        grid->setRowMinimumHeight(row++, 6);
    };
    wide("&Name of the Server Profile", txtProfileName);
    wide("&Host Address (for example: ftp.example.com)", txtHostName);
    // Paired fields sit in columns 0 and 2, and column 1 is the 12-pixel gap set further down.
    grid->addWidget(Caption("&Username", txtUserName, this), row, 0);
    grid->addWidget(Caption("&Password", txtPassword, this), row++, 2);
    grid->addWidget(txtUserName, row, 0);
    grid->addWidget(txtPassword, row++, 2);
    grid->setRowMinimumHeight(row++, 6);
    grid->addWidget(Caption("P&ort", txtPort, this), row, 0);
    grid->addWidget(Caption("Timeout (secs)", spinTimeout, this), row++, 2);
    grid->addWidget(txtPort, row, 0);
    grid->addWidget(spinTimeout, row++, 2);
    grid->setRowMinimumHeight(row++, 6);
    grid->addWidget(chkPassiveMode, row, 0);
    grid->addWidget(chkUseTls, row++, 2);
    grid->setRowMinimumHeight(row++, 6);
    wide("&Initial Folder (for example: /public_html/photos)", txtHostDirName);
    grid->addWidget(Caption("Firewall", cboFirewall, this), row++, 0, 1, 3);
    auto* firewallRow = new QHBoxLayout;
    firewallRow->setSpacing(6);
    firewallRow->addWidget(cboFirewall, 1);
    firewallRow->addWidget(btnEditFirewalls);
    grid->addLayout(firewallRow, row++, 0, 1, 3);
    grid->setRowMinimumHeight(row++, 6);
    grid->addWidget(Caption("Comment", txtComment, this), row++, 0, 1, 3);
    grid->addWidget(txtComment, row++, 0, 1, 3);
    grid->setColumnStretch(0, 1);
    grid->setColumnMinimumWidth(1, 12);
    grid->setColumnStretch(2, 1);

    auto* buttons = new QDialogButtonBox(this);
    btnOK = Named(buttons->addButton(QDialogButtonBox::Ok), "btnOK");
    btnCancel = Named(buttons->addButton(QDialogButtonBox::Cancel), "btnCancel");
    btnOK->setDefault(true);
    auto* box = new QVBoxLayout(this);
    box->addLayout(grid);
    box->addSpacing(8);
    box->addWidget(buttons);
    setMinimumWidth(440);

    // accepted goes to the overridden accept, which may refuse to close the dialog.
    connect(buttons, &QDialogButtonBox::accepted, this, &TServerFrm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TServerFrm::reject);
    // textChanged also fires for setText and clear, so OK follows programmatic changes too.
    connect(txtProfileName, &QLineEdit::textChanged, this, &TServerFrm::txtProfileNameChange);
    // editingFinished fires on Return and when the field loses focus.
    connect(txtProfileName, &QLineEdit::editingFinished, this, &TServerFrm::txtProfileNameExit);
    connect(btnEditFirewalls, &QPushButton::clicked, this, &TServerFrm::btnEditFirewallsClick);
}

void TServerFrm::FillControls() {
    const TProfile& p = profile_;
    txtProfileName->setText(QStr(p.KeyName));
    txtHostName->setText(QStr(p.HostName));
    txtUserName->setText(QStr(p.Username));
    txtPassword->setText(QStr(p.Password));
    chkPassiveMode->setChecked(p.PassiveMode);
    chkUseTls->setChecked(p.UseTls);
    txtPort->setText(QStr(p.Port));
    spinTimeout->setValue(p.Timeout);
    txtHostDirName->setText(QStr(p.HostDirName));
    txtComment->setText(QStr(p.Comment));
    FillFirewalls(p.Firewall);
    // setText emits no textChanged when the text stays the same (an empty KeyName into an empty
    // field), so this call sets OK's enabled state in every case.
    txtProfileNameChange();
}

void TServerFrm::FillFirewalls(const std::string& select) {
    // firewalls_ and the combo items are kept in the same order; FirewallChoiceIndex picks the row
    // for select.
    firewalls_ = FirewallChoices();
    cboFirewall->clear();
    for (const std::string& name : firewalls_) cboFirewall->addItem(QStr(name));
    cboFirewall->setCurrentIndex(FirewallChoiceIndex(firewalls_, select));
}

std::string TServerFrm::ProfileName() const { return StdStr(txtProfileName->text()); }

void TServerFrm::txtProfileNameChange() { btnOK->setEnabled(NameFieldComplete(ProfileName())); }

// Edit mode never checks the name here; only accept's completeness test applies.
void TServerFrm::txtProfileNameExit() {
    if (mode_ == TServerFrmMode::Add) CheckName();
}

// Returns false when re-entered, so a nested call never counts as a pass. On failure the field is
// cleared, which through textChanged updates OK, and the focus goes back to it.
bool TServerFrm::CheckName() {
    // The message box takes the focus from the field; that must not check the name again.
    if (checking_) return false;
    checking_ = true;
    const std::string name = ProfileName();
    const bool ok = CheckNewProfileName(name, names_, prompt_);
    if (ok) {
        // Remembered so accept can skip asking again for the same name.
        checkedName_ = name;
    } else {
        txtProfileName->clear();
        txtProfileName->setFocus();
    }
    checking_ = false;
    return ok;
}

void TServerFrm::accept() {
    if (!NameFieldComplete(ProfileName())) return;
    // In add mode the check runs only if the name changed since it last passed. For example,
    // "Home" passed when the field was left, so pressing OK with "Home" asks nothing.
    if (mode_ == TServerFrmMode::Add && ProfileName() != checkedName_ && !CheckName()) return;
    TProfile& p = profile_;
    p.KeyName = ProfileName();
    p.HostName = StdStr(txtHostName->text());
    p.Username = StdStr(txtUserName->text());
    p.Password = StdStr(txtPassword->text());
    p.PassiveMode = chkPassiveMode->isChecked();
    p.UseTls = chkUseTls->isChecked();
    p.Port = StdStr(txtPort->text());
    p.Timeout = spinTimeout->value();
    p.HostDirName = StdStr(txtHostDirName->text());
    p.Comment = StdStr(txtComment->text());
    // The combo text is turned back into the stored firewall value by FirewallFromChoice.
    p.Firewall = FirewallFromChoice(StdStr(cboFirewall->currentText()));
    // The dialog closes only after every field is copied; a refused name returns earlier and
    // leaves the profile untouched.
    QDialog::accept();
}

void TServerFrm::btnEditFirewallsClick() {
    // Read before the editor opens, because FillFirewalls rebuilds the combo afterwards.
    const std::string chosen = StdStr(cboFirewall->currentText());
    {
        // The block ends the editor's lifetime before the choices are checked and rebuilt.
        TfrmFirewallEdit editor(FirewallFromChoice(chosen), prompt_, this);
        // The editor uses this dialog's runner for what it opens, so a replaced RunDialog answers
        // those as well.
        editor.RunDialog = RunDialog;
        RunDialog(editor);
    }
    // CheckChosenFirewall decides which entry stays selected, starting from the one chosen before
    // the editor opened.
    const std::string kept = CheckChosenFirewall(chosen, prompt_);
    // The choices follow the store at once, so that an entry removed in the editor cannot be
    // chosen any more and one added there can be.
    FillFirewalls(FirewallFromChoice(kept));
}

}  // namespace luma
