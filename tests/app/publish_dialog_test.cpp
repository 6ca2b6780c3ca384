// The "FTP Upload" dialog driven as a user drives it: the profile list with add, edit under a new
// name and remove; the publish list with its same-file rule, the removal question and the file
// icons; "Upload Now..." handing the transfer window its lists (with a stand-in runner) or
// stopping at a bad port; TTsFTPUpload filling the dialog; and its picture at scale 1 and 2.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <fstream>

#include "app/frm_ftp_upload.h"
#include "app/qt_text.h"
#include "app/server_frm.h"
#include "app/ts_ftp_upload.h"
#include "dialog_script.h"
#include "ftp/profile.h"
#include "recording_chooser.h"
#include "screenshot.h"
#include "util/recording_prompt.h"

namespace luma {

namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

// Returns the profile box's texts in index order for whole-list comparisons.
QStringList ComboTexts(const QComboBox* combo) {
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
    return texts;
}

// Returns the publish list's texts in row order.
QStringList ListTexts(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

// Names of the stored profiles, in the order ListProfiles gives them.
Names StoredProfiles() {
    Names names;
    ListProfiles(names);
    return names;
}

// What the stand-in transfer window was handed.
struct TTransferCall {
    // Compared with the dialog itself, to show the transfer window is opened over the upload
    // dialog.
    QWidget* parent = nullptr;
    TProfile profile;
    // The publish files split into the text and binary lists that the transfer receives.
    TUploadLists lists;
};

}  // namespace

class PublishDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    fs::path root_;
    TRecordingPrompt prompt_;
    test::TRecordingChooser chooser_;
    test::TDialogScript script_;
    // One entry is appended for each "Upload Now..." that reaches the transfer window.
    std::vector<TTransferCall> transfers_;
    // What the injected transfer window reports. False keeps the dialog open and true accepts it.
    bool transferResult_ = false;

    // Every dialog made here shares the prompt, chooser and script, so answers queued before a
    // click apply to it. The transfer hook records its arguments, then returns transferResult_.
    std::unique_ptr<TfrmFTPUpload> NewDialog() {
        auto d = std::make_unique<TfrmFTPUpload>(prompt_, chooser_);
        d->RunDialog = script_.Runner();
        d->TransferWindow = [this](QWidget* parent, const TProfile& profile, const TUploadLists& lists) {
            transfers_.push_back({parent, profile, lists});
            return transferResult_;
        };
        return d;
    }

    // Writes the file name as its contents under "site". Calling it twice with one name gives the
    // same path.
    fs::path MakeFile(const std::string& name) {
        const fs::path path = root_ / "site" / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << name;
        return path;
    }

    // The port is stored as text, so bad values such as "ftp" can be saved and are only refused at
    // "Upload Now...".
    static void StoreProfile(const std::string& name, const std::string& host, const std::string& port = "21") {
        TProfile p;
        p.HostName = host;
        p.Username = "web";
        p.Port = port;
        QVERIFY(p.SaveToRegistry(name));
    }

    // A profile-editor step that types a profile and presses OK.
    void ExpectEditor(TServerFrmMode mode, const QString& name, const QString& user) {
        script_.Then<TServerFrm>([mode, name, user](TServerFrm& f) {
            // An editor opened in the other mode is rejected without typing anything.
            if (f.Mode() != mode) return static_cast<int>(QDialog::Rejected);
            f.txtProfileName->setText(name);
            f.txtHostName->setText(QStr("ftp.example.com"));
            f.txtUserName->setText(user);
            f.txtPassword->setText(QStr("secret"));
            f.txtPort->setText(QStr("2121"));
            f.spinTimeout->setValue(30);
            f.chkPassiveMode->setChecked(false);
            f.chkUseTls->setChecked(true);
            f.btnOK->click();
            return f.result();
        });
    }

private Q_SLOTS:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        root_ = dir_->path().toStdString();
        qputenv("LUMATRANS_CONFIG_DIR", QByteArray::fromStdString((root_ / "settings").string()));
        prompt_ = TRecordingPrompt();
        chooser_ = test::TRecordingChooser();
        script_ = test::TDialogScript();
        transfers_.clear();
        transferResult_ = false;
        // CurrentProfile is shared, program-wide state that the dialog updates. Resetting it keeps
        // one test's selection from carrying over.
        CurrentProfile() = TProfile();
    }

    void addEditAndRemoveProfiles() {
        auto d = NewDialog();
        QCOMPARE(d->windowTitle(), QStr("FTP Upload"));
        QCOMPARE(d->cbProfiles->count(), 0);
        // With no profiles, edit, remove and upload are all off.
        for (QWidget* needsProfile : std::initializer_list<QWidget*>{d->btnEditProfile, d->btnRemoveProfile, d->btnUploadNow})
            QVERIFY(!needsProfile->isEnabled());
        QCOMPARE(d->btnAddProfile->toolTip(), QStr("Add a Server Profile"));
        QCOMPARE(d->btnEditProfile->toolTip(), QStr("Edit Server Profile"));

        // Add: the editor opens on a fresh profile; OK stores it and selects it.
        ExpectEditor(TServerFrmMode::Add, QStr("Home"), QStr("ann"));
        ExpectEditor(TServerFrmMode::Add, QStr("Work"), QStr("bob"));
        d->btnAddProfile->click();
        d->btnAddProfile->click();
        // Each Add click used one queued step, so both editors ran.
        QVERIFY(script_.steps.empty());
        QCOMPARE(ComboTexts(d->cbProfiles), (QStringList{QStr("Home"), QStr("Work")}));
        // The last added profile, Work at index 1, is selected and becomes the current server.
        QCOMPARE(d->cbProfiles->currentIndex(), 1);
        QVERIFY(d->btnUploadNow->isEnabled());
        TProfile stored;
        QVERIFY(ReadStoredProfile("Home", stored));
        QCOMPARE(stored.Username, std::string("ann"));
        QCOMPARE(stored.Port, std::string("2121"));
        QCOMPARE(stored.Timeout, 30);
        QVERIFY(!stored.PassiveMode);
        QVERIFY(stored.UseTls);
        QCOMPARE(CurrentServer(), std::string("Work"));

        // Cancelling an add leaves the selected profile current.
        d->btnAddProfile->click();
        QCOMPARE(CurrentProfile().KeyName, std::string("Work"));
        QCOMPARE(CurrentProfile().Username, std::string("bob"));

        // Edit under a new name: the list entry is renamed, the old stored entry stays.
        script_.Then<TServerFrm>([](TServerFrm& f) {
            // Only the edit of bob's profile is renamed; any other editor is rejected with 0.
            if (f.Mode() != TServerFrmMode::Edit || f.txtUserName->text() != QStr("bob")) return 0;
            f.txtProfileName->setText(QStr("Office"));
            f.txtUserName->setText(QStr("carol"));
            f.btnOK->click();
            return f.result();
        });
        d->btnEditProfile->click();
        QCOMPARE(ComboTexts(d->cbProfiles), (QStringList{QStr("Home"), QStr("Office")}));
        QCOMPARE(d->cbProfiles->currentText(), QStr("Office"));
        // Storage now holds three names: the renamed entry is saved under Office and the old Work
        // is kept.
        QCOMPARE(StoredProfiles(), (Names{"Home", "Office", "Work"}));
        QVERIFY(ReadStoredProfile("Office", stored));
        QCOMPARE(stored.Username, std::string("carol"));
        QVERIFY(ReadStoredProfile("Work", stored));
        QCOMPARE(stored.Username, std::string("bob"));
        {
            // A new dialog reads storage afresh, listing all three and selecting Office, the
            // current server.
            auto again = NewDialog();
            QCOMPARE(ComboTexts(again->cbProfiles), (QStringList{QStr("Home"), QStr("Office"), QStr("Work")}));
            QCOMPARE(again->cbProfiles->currentText(), QStr("Office"));
        }

        // Renaming onto another listed name lists that name once.
        script_.Then<TServerFrm>([](TServerFrm& f) {
            // "HOME" matches the listed "Home" regardless of case, so the two rows become one,
            // keeping the spelling "Home".
            f.txtProfileName->setText(QStr("HOME"));
            f.btnOK->click();
            return f.result();
        });
        d->btnEditProfile->click();
        QCOMPARE(ComboTexts(d->cbProfiles), (QStringList{QStr("Home")}));
        QCOMPARE(d->cbProfiles->currentIndex(), 0);

        // Remove asks first; No keeps the profile. The list read afresh holds the old name again.
        d = NewDialog();
        QCOMPARE(d->cbProfiles->count(), 3);
        d->cbProfiles->setCurrentIndex(2);
        QCOMPARE(d->cbProfiles->currentText(), QStr("Work"));
        QCOMPARE(CurrentProfile().KeyName, std::string("Work"));
        // One answer per click: No keeps Work, Yes deletes it.
        prompt_.messageAnswers = {TMsgResult::No, TMsgResult::Yes};
        d->btnRemoveProfile->click();
        QCOMPARE(d->cbProfiles->count(), 3);
        d->btnRemoveProfile->click();
        QCOMPARE(prompt_.messages.back().text, std::string("Do you really want to delete \"Work\" server profile?"));
        QCOMPARE(prompt_.messages.back().buttons, TMsgButtons::YesNo);
        const Names left = StoredProfiles();
        QCOMPARE(left.size(), size_t{2});
        // The first name is taken from storage rather than fixed. Office, the row after the
        // removed Work, becomes selected and current.
        QCOMPARE(ComboTexts(d->cbProfiles), (QStringList{QStr(left[0]), QStr("Office")}));
        QCOMPARE(d->cbProfiles->currentText(), QStr("Office"));
        QCOMPARE(CurrentProfile().KeyName, std::string("Office"));
    }

    void publishListKeepsOneEntryPerFileAndAsksBeforeRemoving() {
        auto d = NewDialog();
        const fs::path page = MakeFile("index.html");
        const fs::path photo = MakeFile("photo.jpg");
        // Files given directly add rows without selecting any, so Remove stays off. The html row
        // is sent as text and the jpg row as binary.
        d->AddFiles({page.string(), photo.string()}, false);
        QVERIFY(!d->btnRemoveFiles->isEnabled());
        QCOMPARE(d->lbPublish->item(0)->toolTip(), QStr("Sent in text mode"));
        QCOMPARE(d->lbPublish->item(1)->toolTip(), QStr("Sent in binary mode"));

        // The same file under other spellings is not listed again, only selected.
        const fs::path style = MakeFile("style.css");
        // Two of the three paths differ from listed files only by "." and "sub/.." segments. Only
        // style.css is new, and the selection lands on the photo's row.
        chooser_.imageAnswers.push_back({(root_ / "site" / "." / "index.html").string(), style.string(),
                                         (root_ / "site" / "sub" / ".." / "photo.jpg").string()});
        d->btnAddFiles->click();
        // The file chooser is asked with a single "All Files" filter.
        QCOMPARE(chooser_.requests.back().filters, (std::vector<TFileFilter>{{"All Files", "*.*"}}));
        QCOMPARE(ListTexts(d->lbPublish), (QStringList{QStr(page.string()), QStr(photo.string()), QStr(style.string())}));
        QCOMPARE(d->lbPublish->currentRow(), 1);
        QVERIFY(d->btnRemoveFiles->isEnabled());

        prompt_.messageAnswers = {TMsgResult::No, TMsgResult::Yes};
        d->btnRemoveFiles->click();
        QCOMPARE(d->lbPublish->count(), 3);
        QCOMPARE(prompt_.messages.back().text,
                 "Do you really want to delete \"" + photo.string() + "\" from the publish list?");
        d->btnRemoveFiles->click();
        QCOMPARE(ListTexts(d->lbPublish), (QStringList{QStr(page.string()), QStr(style.string())}));
        // After the photo row goes, row 0 is selected.
        QCOMPARE(d->lbPublish->currentRow(), 0);

        // With nothing selected the button only switches itself off.
        d->lbPublish->clearSelection();
        // The button is switched on by hand with no row selected, to reach the no-selection path.
        d->btnRemoveFiles->setEnabled(true);
        const size_t asked = prompt_.messages.size();
        d->btnRemoveFiles->click();
        QVERIFY(!d->btnRemoveFiles->isEnabled());
        QCOMPARE(prompt_.messages.size(), asked);
    }

    void uploadNowHandsOverTheSplitListsAndClosesWhenDone() {
        StoreProfile("Site", "ftp.example.com");
        // binext.txt replaces the binary extension list. ".PNG" still catches b.png, so case is
        // ignored, while a.jpg goes to the text list since .jpg is not listed.
        std::ofstream(root_ / "settings" / "binext.txt") << ".PNG\n.zip\n";
        auto d = NewDialog();
        // The dialog is shown so that isVisible later reports the hide on accept.
        d->show();
        const fs::path files[] = {MakeFile("index.html"), MakeFile("a.jpg"), MakeFile("b.png"), MakeFile("style.css")};
        for (const fs::path& f : files) d->AddFiles({f.string()}, false);

        d->btnUploadNow->click();
        QCOMPARE(transfers_.size(), size_t{1});
        const TTransferCall& call = transfers_[0];
        QCOMPARE(call.parent, d.get());
        QCOMPARE(call.profile.KeyName, std::string("Site"));
        QCOMPARE(call.profile.HostName, std::string("ftp.example.com"));
        QCOMPARE(call.lists.text, (Names{files[0].string(), files[1].string(), files[3].string()}));
        QCOMPARE(call.lists.binary, Names{files[2].string()});
        // Not completed: the dialog stays.
        QVERIFY(d->isVisible());

        transferResult_ = true;
        d->btnUploadNow->click();
        QVERIFY(!d->isVisible());
        QCOMPARE(d->result(), static_cast<int>(QDialog::Accepted));
    }

    // Non-integer values are quoted in the message; integers outside 1 to 65535 are not.
    void badPortStopsUploadNow_data() {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("message");
        QTest::newRow("letters") << QStr("ftp") << QStr("'ftp' is not a valid integer value.");
        QTest::newRow("empty") << QString() << QStr("'' is not a valid integer value.");
        QTest::newRow("blank after") << QStr("21 ") << QStr("'21 ' is not a valid integer value.");
        QTest::newRow("too large") << QStr("70000")
                                   << QStr("70000 is not a valid port number: a port is a number from 1 to 65535.");
        QTest::newRow("zero") << QStr("0") << QStr("0 is not a valid port number: a port is a number from 1 to 65535.");
    }

    void badPortStopsUploadNow() {
        QFETCH(QString, port);
        QFETCH(QString, message);
        StoreProfile("Site", "ftp.example.com", StdStr(port));
        auto d = NewDialog();
        // The single stored profile is selected. The port check stops the upload before the
        // transfer hook and shows one error.
        d->btnUploadNow->click();
        QVERIFY(transfers_.empty());
        QCOMPARE(prompt_.messages.size(), size_t{1});
        QCOMPARE(QStr(prompt_.messages[0].text), message);
        QCOMPARE(prompt_.messages[0].icon, TMsgIcon::Error);
    }

    void executeListsTheFilesInOrderAndShowsTheDialog() {
        StoreProfile("Gallery", "ftp.gallery.example");
        StoreProfile("Family site", "family.example.org");
        StoreProfile("Club", "ftp.club.example");
        // index.html is made twice at the same path, so the dialog is expected to list it once,
        // keeping the first-seen order.
        const Names files{MakeFile("index.html").string(), MakeFile("tn_pic1.jpg").string(),
                          MakeFile("pic1.html").string(), MakeFile("pic1.jpg").string(),
                          MakeFile("index.html").string()};
        TTsFTPUpload upload(nullptr, prompt_, chooser_);
        upload.Files = files;
        bool shown = false;
        upload.RunDialog = [&](QDialog& dialog) {
            // Any other dialog is returned 0 untouched.
            auto* d = qobject_cast<TfrmFTPUpload*>(&dialog);
            if (d == nullptr) return 0;
            shown = true;
            // QCOMPARE and QVERIFY return without a value on failure, so they sit in a void lambda
            // inside the int-returning runner.
            [&] {
                QCOMPARE(d->PublishPaths(), (Names{files[0], files[1], files[2], files[3]}));
                QCOMPARE(d->cbProfiles->currentText(), QStr("Club"));
                // Selecting row 1 makes the picture show a selected row.
                d->lbPublish->setCurrentRow(1);
                d->show();
                QVERIFY(!test::SaveScreenshots(*d, QStr("publish-dialog")).isEmpty());
            }();
            // Returning 0 (Rejected) ends Execute without an upload.
            return 0;
        };
        upload.Execute();
        QVERIFY(shown);
    }
};

}  // namespace luma

// QTEST_MAIN creates the application object and runs each private slot as a test, with init before
// each.
QTEST_MAIN(luma::PublishDialogTest)
#include "publish_dialog_test.moc"
