// The profile and firewall editors driven as a user drives them: the profile name field's refused
// characters (typed and pasted) and the add-mode checks when it is left, the "Firewall Changed"
// check after the firewall editor closes, the firewall editor's type rules, write-back, add and
// remove, the new-firewall dialog, and a picture of each at scale 1 and 2.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <filesystem>

#include "app/frm_firewall.h"
#include "app/qt_text.h"
#include "app/server_frm.h"
#include "dialog_script.h"
#include "ftp/profile.h"
#include "screenshot.h"
#include "util/recording_prompt.h"

namespace luma {

namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

// Collects every item text in index order, so a test can compare the whole list at once, including
// the leading "(None)" entry of the profile editor's firewall box.
QStringList ComboTexts(const QComboBox* combo) {
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
    return texts;
}

// Writes one firewall entry under the fresh settings directory. Because QVERIFY in a helper
// returns only from the helper, a failed save is recorded but the calling test goes on.
void StoreFirewall(const std::string& name, int type, const std::string& server, bool shared = true) {
    TFirewall f;
    f.FirewallType = type;
    // Only ftProxy puts the address in ProxyServer; every other type puts it in SocksServer. For
    // example, ("Home", ftSocks5, "socks.home.example") leaves ProxyServer empty.
    f.ProxyServer = type == ftProxy ? server : std::string();
    f.SocksServer = type == ftProxy ? std::string() : server;
    f.SocksPort = 1080;
    f.Shared = shared;
    QVERIFY(f.SaveToRegistry(name));
}

// The result of LoadFromRegistry is not checked, so tests compare fields with this and use
// FirewallExists to ask whether an entry is there.
TFirewall StoredFirewall(const std::string& name) {
    TFirewall f;
    f.LoadFromRegistry(name);
    return f;
}

// Shows a dialog and waits until it has the keyboard, so that focus moves behave as on a screen.
bool ShowActive(QWidget& window) {
    window.show();
    window.activateWindow();
    // Returns false if the window does not become active before QTest's timeout, which is why
    // every caller wraps it in QVERIFY.
    return QTest::qWaitForWindowActive(&window);
}

}  // namespace

// Each test function gets its own settings directory through init, so stored profiles and
// firewalls never carry over from one test to the next.
class ProfileEditorsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    // Records every message shown and answers questions from the queued messageAnswers, in order.
    TRecordingPrompt prompt_;
    // Holds typed steps that run, in order, on the dialogs an editor opens through its RunDialog
    // hook. Each step returns the dialog's result code.
    test::TDialogScript script_;

private Q_SLOTS:
    // Qt Test runs this before each test function. Replacing dir_ destroys the previous temporary
    // directory, and the config variable then points the program's storage at a settings folder
    // inside the new one.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        qputenv("LUMATRANS_CONFIG_DIR", QByteArray::fromStdString(dir_->path().toStdString() + "/settings"));
        prompt_ = TRecordingPrompt();
        script_ = test::TDialogScript();
    }

    void nameFieldRefusesCharactersTypedAndPasted() {
        TProfile profile;
        // Add mode with the listed names Home and Work. The name field starts focused and holds
        // "Untitled".
        TServerFrm f(profile, TServerFrmMode::Add, {"Home", "Work"}, prompt_);
        QCOMPARE(f.windowTitle(), QStr("Server Profile"));
        QVERIFY(ShowActive(f));
        QCOMPARE(QApplication::focusWidget(), f.txtProfileName);
        QCOMPARE(f.txtProfileName->text(), QStr("Untitled"));

        // Typed: the eight characters are ignored; OK follows whether a name is left.
        f.txtProfileName->clear();
        QVERIFY(!f.btnOK->isEnabled());
        QTest::keyClicks(f.txtProfileName, QStr("   "));
        // Three blanks still leave OK off, so the name counts as empty when it is only blanks.
        QVERIFY(!f.btnOK->isEnabled());
        f.txtProfileName->clear();
        // The eight refused characters typed between 'a' and 'b' are dropped as each key arrives,
        // leaving "ab".
        QTest::keyClicks(f.txtProfileName, QStr("a\\/:*?\"<>b"));
        QCOMPARE(f.txtProfileName->text(), QStr("ab"));
        QVERIFY(f.btnOK->isEnabled());

        // Pasted: the same characters are dropped; a '|' gets in and is refused when the field is left.
        QApplication::clipboard()->setText(QStr("c:d|e"));
        // From "c:d|e" only ':' is dropped, so "cd|e" is appended to "ab", giving "abcd|e" with
        // the cursor at its end (6).
        f.txtProfileName->paste();
        QCOMPARE(f.txtProfileName->text(), QStr("abcd|e"));
        QCOMPARE(f.txtProfileName->cursorPosition(), 6);
        // Leaving the field runs the add-mode check. The message lists only the eight characters,
        // although '|' is what triggered it; the field is emptied and gets the focus back.
        f.txtUserName->setFocus();
        QCOMPARE(prompt_.Texts(), (Names{"Sorry, a profile name cannot contain any of the following characters:\n"
                                         "\\, /, :, *, ?, \", <, >"}));
        QCOMPARE(prompt_.messages[0].icon, TMsgIcon::Information);
        QVERIFY(f.txtProfileName->text().isEmpty());
        QCOMPARE(QApplication::focusWidget(), f.txtProfileName);

        // A listed name (any letter case) is refused too; OK does not close meanwhile.
        QTest::keyClicks(f.txtProfileName, QStr("WORK"));
        // "WORK" matches the listed "Work" regardless of case. The check runs on OK, and the
        // dialog stays open with the field emptied.
        f.btnOK->click();
        QCOMPARE(prompt_.messages.back().text,
                 std::string("The server profile name \"WORK\" already exists. Please select another name."));
        QVERIFY(f.isVisible());
        QVERIFY(f.txtProfileName->text().isEmpty());

        // A fresh name closes with OK and the profile takes the controls.
        QTest::keyClicks(f.txtProfileName, QStr("Club"));
        f.txtHostName->setText(QStr("ftp.club.example"));
        // Index 0 is "(None)", which is written back as an empty Firewall string.
        f.cboFirewall->setCurrentIndex(0);
        f.btnOK->click();
        QCOMPARE(f.result(), static_cast<int>(QDialog::Accepted));
        QCOMPARE(profile.KeyName, std::string("Club"));
        QCOMPARE(profile.HostName, std::string("ftp.club.example"));
        QCOMPARE(profile.Firewall, std::string());
        // Exactly two messages means the fresh name "Club" raised none.
        QCOMPARE(prompt_.messages.size(), size_t{2});
    }

    // Edit mode skips the name checks: a pasted '|' and the listed name "Work" both pass without a
    // message, and the focus starts at the user name.
    void editModeStartsAtTheUserNameAndDoesNotCheckTheName() {
        TProfile profile;
        profile.KeyName = "Home";
        profile.Username = "ann";
        TServerFrm f(profile, TServerFrmMode::Edit, {"Home", "Work"}, prompt_);
        QVERIFY(ShowActive(f));
        QCOMPARE(QApplication::focusWidget(), f.txtUserName);
        f.txtProfileName->setFocus();
        f.txtProfileName->setText(QString());
        QApplication::clipboard()->setText(QStr("Work|2"));
        f.txtProfileName->paste();
        f.txtUserName->setFocus();
        f.btnOK->click();
        QVERIFY(prompt_.messages.empty());
        QCOMPARE(profile.KeyName, std::string("Work|2"));
        QCOMPARE(profile.Username, std::string("ann"));

        // Cancel leaves the profile as it was.
        TServerFrm again(profile, TServerFrmMode::Edit, {}, prompt_);
        // The profile is only written on OK, so the change to "bob" is lost on Cancel.
        again.txtUserName->setText(QStr("bob"));
        again.btnCancel->click();
        QCOMPARE(profile.Username, std::string("ann"));
    }

    void removedFirewallGivesFirewallChanged() {
        StoreFirewall("Home", ftSocks5, "socks.home.example");
        StoreFirewall("Office", ftProxy, "proxy.office.example");
        TProfile profile;
        // Lowercase "office" still selects the stored "Office", so the combo matches the profile's
        // firewall regardless of case.
        profile.Firewall = "office";
        TServerFrm f(profile, TServerFrmMode::Edit, {}, prompt_);
        // The firewall editor is opened through the script instead of a modal loop.
        f.RunDialog = script_.Runner();
        QCOMPARE(ComboTexts(f.cboFirewall), (QStringList{QStr("(None)"), QStr("Home"), QStr("Office")}));
        QCOMPARE(f.cboFirewall->currentText(), QStr("Office"));

        // Closed without removing it: nothing to say.
        script_.Then<TfrmFirewallEdit>([](TfrmFirewallEdit& e) {
            // The editor is expected to open on the profile's firewall. If it opens on another
            // entry, the step closes it with result 0 without touching anything.
            if (e.cboFirewalls->currentText() != QStr("Office")) return 0;
            e.btnClose->click();
            return e.result();
        });
        f.btnEditFirewalls->click();
        QVERIFY(prompt_.messages.empty());
        QCOMPARE(f.cboFirewall->currentText(), QStr("Office"));

        // Removed in the editor: the warning, "(None)", and the entry is no longer offered.
        script_.Then<TfrmFirewallEdit>([this](TfrmFirewallEdit& e) {
            // The queued Yes answers the removal question, which becomes messages[0]. The
            // "Firewall Changed" warning then follows as messages[1].
            prompt_.messageAnswers.push_back(TMsgResult::Yes);
            e.btnRemoveFirewall->click();
            e.btnClose->click();
            return e.result();
        });
        f.btnEditFirewalls->click();
        QCOMPARE(prompt_.messages.size(), size_t{2});
        QCOMPARE(prompt_.messages[1].caption, std::string("Firewall Changed"));
        QCOMPARE(prompt_.messages[1].text,
                 std::string("The profile for the selected firewall was removed, therefore the firewall setting has "
                             "been changed to none."));
        QCOMPARE(prompt_.messages[1].icon, TMsgIcon::Warning);
        QCOMPARE(f.cboFirewall->currentText(), QStr("(None)"));
        // The combo is refilled from storage after the editor closes, so the removed entry is
        // gone.
        QCOMPARE(ComboTexts(f.cboFirewall), (QStringList{QStr("(None)"), QStr("Home")}));
        f.btnOK->click();
        QCOMPARE(profile.Firewall, std::string());
    }

    // Row "type" is both the stored FirewallType and the expected cboType index. The label's '&'
    // marks its mnemonic.
    void firewallTypeShowsItsServerAndControls_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("socks");
        QTest::newRow("Proxy") << 0 << QStr("Proxy &Server") << false;
        QTest::newRow("Socks") << 1 << QStr("Socks &Server") << true;
        QTest::newRow("Socks4A") << 2 << QStr("Socks &Server") << true;
        QTest::newRow("Socks5") << 3 << QStr("Socks &Server") << true;
    }

    void firewallTypeShowsItsServerAndControls() {
        QFETCH(int, type);
        QFETCH(QString, label);
        QFETCH(bool, socks);
        StoreFirewall("Gate", type, "gate.example");
        TfrmFirewallEdit e("Gate", prompt_);
        // isVisible is true only for shown widgets, so the editor must be shown before the field
        // visibility checks.
        e.show();
        QCOMPARE(e.cboType->currentIndex(), type);
        QCOMPARE(e.lblServer->text(), label);
        QCOMPARE(e.txtProxyServer->isVisible(), !socks);
        QCOMPARE(e.txtSocksServer->isVisible(), socks);
        // The label's buddy follows the visible server field, so its mnemonic always focuses the
        // field that is shown.
        QCOMPARE(e.lblServer->buddy(), socks ? e.txtSocksServer : e.txtProxyServer);
        // User code, password, save-password and port are enabled only for the three Socks types.
        for (QWidget* w : std::initializer_list<QWidget*>{e.txtUserCode, e.txtPassword, e.chkSavePassword, e.txtPort})
            QCOMPARE(w->isEnabled(), socks);
        QCOMPARE((socks ? e.txtSocksServer : e.txtProxyServer)->text(), QStr("gate.example"));
    }

    void firewallEditorWritesBackAddsAndRemoves() {
        StoreFirewall("Home", ftSocks5, "socks.home.example");
        StoreFirewall("Office", ftProxy, "proxy.office.example");
        // "nowhere" is not stored, and the editor opens on the first entry, "Home".
        TfrmFirewallEdit e("nowhere", prompt_);
        e.RunDialog = script_.Runner();
        QCOMPARE(e.windowTitle(), QStr("Firewall Properties"));
        QCOMPARE(e.cboFirewalls->currentText(), QStr("Home"));
        QCOMPARE(e.btnAddFirewall->toolTip(), QStr("Add a Firewall Profile"));
        QCOMPARE(e.btnRemoveFirewall->toolTip(), QStr("Remove Firewall Profile"));

        // Leaving an entry writes it back.
        e.txtComment->setText(QStr("at home"));
        e.chkShared->setChecked(false);
        e.txtPort->setText(QStr("1081"));
        // Switching entries stores the one being left. Port 1081 replaces the 1080 that
        // StoreFirewall wrote.
        e.cboFirewalls->setCurrentIndex(1);
        TFirewall home = StoredFirewall("Home");
        QCOMPARE(home.Comment, std::string("at home"));
        QVERIFY(!home.Shared);
        QCOMPARE(home.SocksPort, 1081);
        QCOMPARE(e.txtProxyServer->text(), QStr("proxy.office.example"));

        // Add: starts from the values shown, under the typed name, and is selected.
        e.txtComment->setText(QStr("in the office"));
        script_.Then<TfrmFirewallNew>([](TfrmFirewallNew& n) {
            n.txtName->setText(QStr("Lab"));
            n.btnOK->click();
            return n.result();
        });
        e.btnAddFirewall->click();
        QCOMPARE(ComboTexts(e.cboFirewalls), (QStringList{QStr("Home"), QStr("Office"), QStr("Lab")}));
        QCOMPARE(e.cboFirewalls->currentText(), QStr("Lab"));
        QCOMPARE(StoredFirewall("Office").Comment, std::string("in the office"));
        const TFirewall lab = StoredFirewall("Lab");
        QCOMPARE(lab.ProxyServer, std::string("proxy.office.example"));
        QCOMPARE(lab.Comment, std::string("in the office"));

        // Adding a name already listed selects that entry and keeps its values.
        script_.Then<TfrmFirewallNew>([](TfrmFirewallNew& n) {
            // "home" matches the listed "Home" regardless of case, so no fourth entry is made and
            // Home's socks server stays shown.
            n.txtName->setText(QStr("home"));
            n.btnOK->click();
            return n.result();
        });
        e.btnAddFirewall->click();
        QCOMPARE(e.cboFirewalls->count(), 3);
        QCOMPARE(e.cboFirewalls->currentText(), QStr("Home"));
        QCOMPARE(e.txtSocksServer->text(), QStr("socks.home.example"));

        // Remove asks with its own caption; No keeps the entry.
        prompt_.messageAnswers = {TMsgResult::No, TMsgResult::Yes};
        e.btnRemoveFirewall->click();
        QCOMPARE(prompt_.messages.back().caption, std::string("Delete Firewall Profile?"));
        QCOMPARE(prompt_.messages.back().text, std::string("Are you sure you wish to permanently delete \"Home\"?"));
        QCOMPARE(prompt_.messages.back().icon, TMsgIcon::Question);
        QCOMPARE(e.cboFirewalls->count(), 3);
        e.btnRemoveFirewall->click();
        QCOMPARE(ComboTexts(e.cboFirewalls), (QStringList{QStr("Office"), QStr("Lab")}));
        // After Home at index 0 is removed, the new first entry, "Office", is selected.
        QCOMPARE(e.cboFirewalls->currentText(), QStr("Office"));
        QVERIFY(!FirewallExists("Home"));

        // Closing in any way writes the entry back.
        e.txtComment->setText(QStr("closed"));
        // reject() is the route that Escape and closing the window take in a QDialog.
        e.reject();
        QCOMPARE(StoredFirewall("Office").Comment, std::string("closed"));
        QVERIFY(!FirewallExists("Home"));

        // Removing the last entry leaves nothing to edit.
        TfrmFirewallEdit last("Lab", prompt_);
        // Only Office and Lab are left, so two confirmed removals empty the list whichever entry
        // is selected after the first.
        prompt_.messageAnswers = {TMsgResult::Yes, TMsgResult::Yes};
        last.btnRemoveFirewall->click();
        last.btnRemoveFirewall->click();
        QCOMPARE(last.cboFirewalls->count(), 0);
        QVERIFY(!last.btnRemoveFirewall->isEnabled());
        // With no entries, the remove button and the settings group are switched off. Closing then
        // writes nothing back, so storage lists no firewalls.
        QVERIFY(!last.grpSettings->isEnabled());
        last.btnClose->click();
        Names left;
        ListFirewalls(left);
        QVERIFY(left.empty());
    }

    void newFirewallNeedsANameAndTakesEnter() {
        TfrmFirewallNew n;
        QCOMPARE(n.windowTitle(), QStr("New Firewall"));
        QVERIFY(ShowActive(n));
        QVERIFY(!n.btnOK->isEnabled());
        // Two blanks leave OK off, and Return does not close the dialog.
        QTest::keyClicks(n.txtName, QStr("  "));
        QVERIFY(!n.btnOK->isEnabled());
        QTest::keyClick(n.txtName, Qt::Key_Return);
        QVERIFY(n.isVisible());
        QTest::keyClicks(n.txtName, QStr("Lab "));
        QVERIFY(n.btnOK->isEnabled());
        QTest::keyClick(n.txtName, Qt::Key_Return);
        QCOMPARE(n.result(), static_cast<int>(QDialog::Accepted));
        // Typed text is appended, so the two earlier blanks plus "Lab " give "  Lab ". Name()
        // returns it untrimmed.
        QCOMPARE(n.Name(), std::string("  Lab "));
    }

    void screenshots() {
        StoreFirewall("Home router", ftSocks5, "192.168.1.1");
        StoreFirewall("Office proxy", ftProxy, "proxy.office.example");
        TProfile profile;
        profile.KeyName = "Family site";
        profile.HostName = "ftp.family.example.org";
        profile.Username = "webmaster";
        profile.Password = "secret";
        profile.HostDirName = "/public_html/photos";
        profile.Firewall = "Home router";
        profile.Comment = "Holiday pictures";
        TServerFrm f(profile, TServerFrmMode::Edit, {}, prompt_);
        f.show();
        QVERIFY(!test::SaveScreenshots(f, QStr("server-profile")).isEmpty());

        TfrmFirewallEdit e("Home router", prompt_);
        // User code and password are filled on the Socks5 entry, where those fields are enabled.
        e.txtUserCode->setText(QStr("ann"));
        e.txtPassword->setText(QStr("secret"));
        e.show();
        QVERIFY(!test::SaveScreenshots(e, QStr("firewall-properties")).isEmpty());
        // Index 1 is "Office proxy", so the second picture shows the proxy layout.
        e.cboFirewalls->setCurrentIndex(1);
        QVERIFY(!test::SaveScreenshots(e, QStr("firewall-properties-proxy")).isEmpty());
        e.reject();

        TfrmFirewallNew n;
        n.txtName->setText(QStr("Hotel network"));
        n.show();
        QVERIFY(!test::SaveScreenshots(n, QStr("new-firewall")).isEmpty());
    }
};

}  // namespace luma

// QTEST_MAIN creates the application object and runs every private slot as a test, with init
// before each.
QTEST_MAIN(luma::ProfileEditorsTest)
#include "profile_editors_test.moc"
