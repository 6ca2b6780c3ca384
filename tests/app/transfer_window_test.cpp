// The "Remote Server" window against a real FTP server on 127.0.0.1: connecting, the listing and
// the log, a whole upload, cancelling and retrying, the folder buttons, a dropped connection,
// closing at any moment, and pictures of both tabs.

#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/frm_ftp_connect.h"
#include "app/qt_text.h"
#include "app/transfer_window.h"
#include "ftp/ftp_control.h"
#include "ftp/upload_sequencer.h"
#include "loopback/loopback_servers.h"
#include "modal.h"
#include "screenshot.h"
#include "support/test_support.h"
#include "util/recording_prompt.h"

namespace luma {

namespace fs = std::filesystem;
using test::TLoopbackFtpServer;

namespace {

// Upper bound in milliseconds for every wait on the loopback server or the window; a wait that
// runs past it fails the check that made it.
constexpr int kWaitMs = 30000;
// 20 << 20 is 20,971,520 bytes, which still fits the int progress bar maximum that the cancel test
// compares against and is big enough that a cancel or close can land while this file is still
// being sent.
constexpr std::size_t kBigFile = std::size_t{20} << 20;

// Looks a widget up by object name and type anywhere under the window; a missing name stops the
// whole run with qFatal, so callers never get a null pointer back.
template <typename T>
T* Child(QWidget& window, const char* name) {
    T* child = window.findChild<T*>(QString::fromLatin1(name));
    if (child == nullptr) qFatal("no child %s", name);
    return child;
}

QPushButton* Button(QWidget& window, const char* name) { return Child<QPushButton>(window, name); }

// Same seed gives the same bytes, so a file can be rebuilt for comparison; each draw keeps only
// its low 8 bits, and each test passes its own seed so no two uploaded files share content.
std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
    return bytes;
}

// The connect test expects a 230 reply with this user and password, and the refused-login test
// changes only the password, so these are the values the loopback server accepts; Port goes in as
// text.
TProfile ProfileFor(const TLoopbackFtpServer& server, const std::string& folder) {
    TProfile profile;
    profile.HostName = "127.0.0.1";
    profile.Port = std::to_string(server.Port());
    profile.Username = "alice";
    profile.Password = "s3cret";
    profile.PassiveMode = true;
    profile.Timeout = 5;
    profile.HostDirName = folder;
    return profile;
}

// Whole text of the log pane, which the tests search for FTP commands and replies.
QString LogText(QWidget& w) { return Child<QPlainTextEdit>(w, "memoLog")->toPlainText(); }
QString RemotePathLine(QWidget& w) { return Child<QLabel>(w, "lblRemotePath")->text(); }
QString Status(QWidget& w) { return Child<QLabel>(w, "lblStatus")->text(); }

// Column 0 of each top-level row in view order, so comparisons also check the order, e.g. folder
// "images" before file "index.html".
QStringList Names(QWidget& w) {
    QStringList names;
    auto* view = Child<QTreeWidget>(w, "lvRemote");
    for (int i = 0; i < view->topLevelItemCount(); ++i) names << view->topLevelItem(i)->text(0);
    return names;
}

// First top-level row whose column 0 equals name, or nullptr when none does.
QTreeWidgetItem* Item(QWidget& w, const QString& name) {
    auto* view = Child<QTreeWidget>(w, "lvRemote");
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        if (view->topLevelItem(i)->text(0) == name) return view->topLevelItem(i);
    return nullptr;
}

// Connected with nothing outstanding: what the folder buttons and "Upload Files Here" wait for.
bool Idle(const TfrmFTPConnect& w) {
    // The control state alone is not enough: the window's own count of queued operations and its
    // folder-change flag must also be clear before the buttons are used.
    return w.Control().State() == kFtpStateIdle && w.OperationsPending() == 0 && !w.NavigationPending();
}

// Polls Idle while letting events run; returns false after kWaitMs, which the caller's QVERIFY
// turns into a failure.
bool WaitIdle(const TfrmFTPConnect& w) { return QTest::qWaitFor([&] { return Idle(w); }, kWaitMs); }

// Clicks "&Upload Files Here" once the window has connected (polling from the modal loop).
void UploadWhenIdle(QPointer<TfrmFTPConnect> w) {
    // The QPointer turns null if the window is destroyed while polling, which ends the chain of
    // timers.
    if (w.isNull()) return;
    if (Idle(*w)) {
        Button(*w, "btnUpload")->click();
        return;
    }
    // Tries again in 10 ms from the event loop, which keeps running inside the window's modal
    // loop, so the poll never blocks the connection.
    QTimer::singleShot(10, [w] { UploadWhenIdle(w); });
}

}  // namespace

// init gives each test function a fresh temporary folder, settings folder and prompt recorder.
class TransferWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDir> local_;
    // Records messages and hands out queued input answers instead of showing dialogs; tests read
    // prompt_.messages and prompt_.inputs afterwards.
    TRecordingPrompt prompt_;

    // Writes the bytes under the test's temporary folder and returns the path, ready to put in an
    // upload list.
    std::string Local(const std::string& name, const std::string& bytes) {
        const fs::path path = local_->path() / name;
        test::WriteFileBytes(path, bytes);
        return path.string();
    }

    // Heap-allocated so a test can destroy the window in the middle of an operation; connecting
    // starts on show, as the first test sees the status and path empty before show().
    std::unique_ptr<TfrmFTPConnect> Open(const TLoopbackFtpServer& server, const std::string& folder,
                                         TUploadLists lists = {}) {
        auto w = std::make_unique<TfrmFTPConnect>(ProfileFor(server, folder), std::move(lists), prompt_);
        w->show();
        return w;
    }

private Q_SLOTS:
    void init() {
        local_ = std::make_unique<test::TempDir>();
        // Points the variable at a settings folder inside this test's temporary folder, so each
        // test starts without settings left by an earlier one.
        qputenv("LUMATRANS_CONFIG_DIR", QByteArray::fromStdString((local_->path() / "settings").string()));
        // Drops messages and answers recorded by the previous test function.
        prompt_ = TRecordingPrompt();
    }

    void connectsAndShowsTheProfileFolderAndTheLog() {
        TLoopbackFtpServer server;
        fs::create_directories(server.Home() / "www" / "images");
        test::WriteFileBytes(server.Home() / "www" / "index.html", "<p>hi</p>\n");
        test::WriteFileBytes(server.Home() / "readme.txt", "top\n");

        // On the stack, since this test never needs to destroy the window early.
        TfrmFTPConnect w(ProfileFor(server, "/www"), {}, prompt_);
        QVERIFY(Status(w).isEmpty());
        QVERIFY(RemotePathLine(w).isEmpty());
        QVERIFY(Button(w, "btnCancelUpload")->isHidden());
        QVERIFY(Child<QProgressBar>(w, "pbProgress")->isHidden());
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("Remote Server - [ 127.0.0.1 ]"));

        QVERIFY(WaitIdle(w));
        QCOMPARE(RemotePathLine(w), QStringLiteral("Remote Path: /www"));
        // Folders come before files in the view.
        QCOMPARE(Names(w), (QStringList{QStringLiteral("images"), QStringLiteral("index.html")}));
        // Column 0's UserRole data is true for a folder row.
        QVERIFY(Item(w, QStringLiteral("images"))->data(0, Qt::UserRole).toBool());
        // Size column in bytes: "<p>hi</p>" is 9 characters plus the newline, 10.
        QCOMPARE(Item(w, QStringLiteral("index.html"))->text(1), QStringLiteral("10"));
        QCOMPARE(Status(w), QStringLiteral("Ready."));
        const QString log = LogText(w);
        // The password is written masked as **** and followed directly by the 230 login reply.
        QVERIFY2(log.contains(QStringLiteral("> PASS ****\n230")), qPrintable(log));
        QVERIFY(log.contains(QStringLiteral("\nConnected: \n")));
        QVERIFY(log.contains(QStringLiteral("> CWD /www")));
        QVERIFY(!log.contains(QStringLiteral("s3cret")));
        QVERIFY(prompt_.messages.empty());
    }

    // A refused login never reaches idle, so this waits only for the queued operations to run out.
    void aRefusedLoginShowsTheLog() {
        TLoopbackFtpServer server;
        TProfile profile = ProfileFor(server, "/www");
        profile.Password = "wrong";
        TfrmFTPConnect w(profile, {}, prompt_);
        w.show();
        QVERIFY(QTest::qWaitFor([&] { return w.OperationsPending() == 0; }, kWaitMs));
        QCOMPARE(w.Control().State(), 0);
        const QString log = LogText(w);
        QVERIFY2(log.contains(QStringLiteral("Could not connect: ")), qPrintable(log));
        QVERIFY(!log.contains(QStringLiteral("Connected: ")));
        QVERIFY(!log.contains(QStringLiteral("CWD")));
        // After the failure the second tab, the log, is the current one.
        QCOMPARE(Child<QTabWidget>(w, "pcPages")->currentIndex(), 1);
        QVERIFY(!Button(w, "btnUpOneFolder")->isEnabled());
    }

    // RunTransferWindow runs the window modally, so the test acts from the hook that fires when
    // the modal shows.
    void uploadsTextFilesFirstThenBinaryAndClosesCompleted() {
        TLoopbackFtpServer server;
        fs::create_directories(server.Home() / "www");
        const std::string jpeg = RandomBytes(300000, 1);
        const std::string png = RandomBytes(70000, 2);
        TUploadLists lists;
        // Text files go up under TYPE A; style.css holds CRLF on disk and is expected back on the
        // server with LF only, 5 bytes in and 4 stored.
        lists.text = {Local("index.html", "<p>\nhi\n"), Local("style.css", "p{}\r\n")};
        lists.binary = {Local("a.jpg", jpeg), Local("b.png", png)};

        QString log;
        test::WhenModalShows([&log](QWidget& dialog) {
            auto* w = qobject_cast<TfrmFTPConnect*>(&dialog);
            // The hook fires for any modal widget; only the transfer window is acted on.
            if (w == nullptr) return;
            // The log is copied when the dialog finishes, so the command order can still be
            // checked after RunTransferWindow has returned.
            QObject::connect(w, &QDialog::finished, w, [w, &log] { log = LogText(*w); });
            UploadWhenIdle(w);
        });
        // Succeeds only after the whole list is uploaded and the window closes with the completion
        // message.
        QVERIFY(RunTransferWindow(nullptr, ProfileFor(server, "/www"), lists, prompt_));

        // Exactly one message, the completion notice, under the application title.
        QCOMPARE(prompt_.Texts(), std::vector<std::string>{"Upload Completed!"});
        QCOMPARE(prompt_.messages[0].caption, std::string(kApplicationTitle));
        QCOMPARE(test::ReadFileBytes(server.Home() / "www" / "index.html"), std::string("<p>\nhi\n"));
        QCOMPARE(test::ReadFileBytes(server.Home() / "www" / "style.css"), std::string("p{}\n"));
        QVERIFY(test::ReadFileBytes(server.Home() / "www" / "a.jpg") == jpeg);
        QVERIFY(test::ReadFileBytes(server.Home() / "www" / "b.png") == png);

        // In list order, text first, each under the type it needs.
        qsizetype at = 0;
        // Each search starts where the previous one matched, so every step must appear after the
        // one before it; the type command is repeated before each STOR.
        for (const char* step : {"> TYPE A", "> STOR /www/index.html", "> TYPE A", "> STOR /www/style.css",
                                 "> TYPE I", "> STOR /www/a.jpg", "> TYPE I", "> STOR /www/b.png"}) {
            // A step that is absent, or present only before the previous match, leaves at at -1.
            at = log.indexOf(QStr(step), at);
            QVERIFY2(at >= 0, qPrintable(QStr(step) + QStringLiteral(" missing or out of order in\n") + log));
        }
    }

    // Cancelling mid-file stops the sequence with no message, and a second upload starts again
    // from the first file.
    void cancelInTheMiddleOfAFileThenUploadAgain() {
        TLoopbackFtpServer server;
        fs::create_directories(server.Home() / "www");
        const std::string big = RandomBytes(kBigFile, 3);
        const std::string small = RandomBytes(5000, 4);
        TUploadLists lists;
        lists.text = {Local("notes.txt", "one\ntwo\n")};
        lists.binary = {Local("big.jpg", big), Local("small.jpg", small)};
        auto w = Open(server, "/www", lists);
        QVERIFY(WaitIdle(*w));

        // Cancel on the first progress of the big file.
        auto* bar = Child<QProgressBar>(*w, "pbProgress");
        int cancels = 0;
        // The bar's maximum equals the current file's size, so kBigFile marks the big file; the
        // counter makes only its first positive progress value cancel.
        QObject::connect(bar, &QProgressBar::valueChanged, w.get(), [&](int value) {
            if (cancels == 0 && value > 0 && bar->maximum() == static_cast<int>(kBigFile)) {
                ++cancels;
                Button(*w, "btnCancelUpload")->click();
                // Right after the click the status says it is aborting and the cancel button is
                // disabled against a second click.
                QCOMPARE(Status(*w), QStringLiteral("Aborting Upload, please wait..."));
                QVERIFY(!Button(*w, "btnCancelUpload")->isEnabled());
            }
        });
        // Uploading is already true when click() returns.
        Button(*w, "btnUpload")->click();
        QVERIFY(w->Sequencer().Uploading());
        QVERIFY(Button(*w, "btnCancelUpload")->isVisible());
        QVERIFY(!Button(*w, "btnUpload")->isEnabled());
        QVERIFY(QTest::qWaitFor([&] { return !w->Sequencer().Uploading(); }, kWaitMs));
        QCOMPARE(cancels, 1);
        QVERIFY(WaitIdle(*w));
        QVERIFY(w->isVisible());
        QCOMPARE(Status(*w), QStringLiteral("Ready."));
        QVERIFY(Button(*w, "btnUpload")->isEnabled());
        QVERIFY(Button(*w, "btnCancelUpload")->isHidden());
        QVERIFY(bar->isHidden());
        QVERIFY(w->cursor().shape() != Qt::WaitCursor);
        QVERIFY(prompt_.messages.empty());
        QVERIFY(fs::exists(server.Home() / "www" / "notes.txt"));
        // The big file is either missing or cut short on the server.
        QVERIFY(!fs::exists(server.Home() / "www" / "big.jpg") || fs::file_size(server.Home() / "www" / "big.jpg") < kBigFile);
        // small.jpg comes after big.jpg in the list, so it was never started.
        QVERIFY(!fs::exists(server.Home() / "www" / "small.jpg"));

        // Again, from the first file, to the end.
        fs::remove(server.Home() / "www" / "notes.txt");
        QSignalSpy finished(w.get(), &QDialog::finished);
        Button(*w, "btnUpload")->click();
        // If finished was already emitted before wait() started, wait() returns false but the spy
        // has still counted it.
        QVERIFY(finished.wait(kWaitMs) || finished.count() == 1);
        // A completed upload closes the window as accepted.
        QCOMPARE(finished.at(0).at(0).toInt(), static_cast<int>(QDialog::Accepted));
        QVERIFY(w->UploadCompleted());
        QCOMPARE(prompt_.Texts(), std::vector<std::string>{"Upload Completed!"});
        QVERIFY2(fs::exists(server.Home() / "www" / "notes.txt"), qPrintable(LogText(*w)));
        QCOMPARE(test::ReadFileBytes(server.Home() / "www" / "notes.txt"), std::string("one\ntwo\n"));
        QVERIFY(test::ReadFileBytes(server.Home() / "www" / "big.jpg") == big);
        QVERIFY(test::ReadFileBytes(server.Home() / "www" / "small.jpg") == small);
    }

    void uploadFilesHereWhileConnectingDoesNothing() {
        TLoopbackFtpServer server;
        fs::create_directories(server.Home() / "www");
        TUploadLists lists;
        lists.binary = {Local("a.jpg", "JPEG")};
        // A frozen server sends no greeting, so the window stays in its connecting state.
        server.Freeze();  // no greeting: the window stays connecting
        auto w = Open(server, "/www", lists);
        QTRY_COMPARE_WITH_TIMEOUT(Status(*w), QStringLiteral("Connecting to server."), kWaitMs);
        // A click while connecting starts nothing, shows no cancel button and no progress bar.
        Button(*w, "btnUpload")->click();
        QVERIFY(!w->Sequencer().Uploading());
        QVERIFY(Button(*w, "btnCancelUpload")->isHidden());
        QVERIFY(Child<QProgressBar>(*w, "pbProgress")->isHidden());
        server.Thaw();
        QVERIFY(WaitIdle(*w));
        // Extra time after idle shows no upload was started late by the ignored click.
        QTest::qWait(200);
        QVERIFY(!w->Sequencer().Uploading());
        QVERIFY(!fs::exists(server.Home() / "www" / "a.jpg"));
        QVERIFY(!LogText(*w).contains(QStringLiteral("STOR")));
    }

    void upOneFolderClimbsToTheTopAndStopsThere() {
        TLoopbackFtpServer server;
        fs::create_directories(server.Home() / "www" / "images");
        test::WriteFileBytes(server.Home() / "www" / "images" / "x.jpg", "x");
        // Starting two levels down, so two clicks reach the top.
        auto w = Open(server, "/www/images");
        QVERIFY(WaitIdle(*w));
        QCOMPARE(RemotePathLine(*w), QStringLiteral("Remote Path: /www/images"));
        QCOMPARE(Names(*w), QStringList{QStringLiteral("x.jpg")});

        struct TStep {
            const char* path;
            const char* shown;
        };
        for (const TStep& step : {TStep{"/www", "images"}, TStep{"/", "www"}}) {
            // Log length before the click, so only the text this step adds is checked.
            const qsizetype before = LogText(*w).size();
            Button(*w, "btnUpOneFolder")->click();
            QVERIFY(w->NavigationPending());
            QVERIFY(!Button(*w, "btnUpOneFolder")->isEnabled());
            QVERIFY(WaitIdle(*w));
            QCOMPARE(RemotePathLine(*w), QStringLiteral("Remote Path: ") + QStr(step.path));
            QCOMPARE(Names(*w), QStringList{QStr(step.shown)});
            // before + 1 skips the line break that precedes the first added line.
            const QString added = LogText(*w).mid(before + 1);  // after the line break
            QVERIFY2(added.startsWith(QStringLiteral("Changing to folder: ") + QStr(step.path) +
                                      QStringLiteral("\nState: Connected to server - idle.\n")),
                     qPrintable(added));
            // The change lists the folder, and the view is reloaded once it has ended.
            QCOMPARE(added.count(QStringLiteral("> LIST")), 2);
        }

        // At the top nothing happens and nothing is written.
        const QString log = LogText(*w);
        // At / the button does nothing: no pending navigation, no log text and no queued
        // operation.
        Button(*w, "btnUpOneFolder")->click();
        QVERIFY(!w->NavigationPending());
        QTest::qWait(200);
        QCOMPARE(LogText(*w), log);
        QCOMPARE(w->OperationsPending(), 0u);

        // A double click on a folder goes into it.
        QTreeWidgetItem* www = Item(*w, QStringLiteral("www"));
        QVERIFY(www != nullptr);
        // The signal is emitted directly rather than through a simulated mouse double click.
        Q_EMIT Child<QTreeWidget>(*w, "lvRemote")->itemDoubleClicked(www, 0);
        QVERIFY(WaitIdle(*w));
        QCOMPARE(RemotePathLine(*w), QStringLiteral("Remote Path: /www"));
    }

    void newFolderCreatesItAndStaysInTheFolder() {
        TLoopbackFtpServer server;
        fs::create_directories(server.Home() / "www");
        test::WriteFileBytes(server.Home() / "www" / "index.html", "<p>\n");
        auto w = Open(server, "/www");
        QVERIFY(WaitIdle(*w));

        // One answer per click: cancelled, empty name, then "pics"; only the last makes a folder.
        prompt_.inputAnswers = {std::nullopt, std::string(), std::string("pics")};
        const QString log = LogText(*w);
        Button(*w, "btnNewFolder")->click();  // cancelled
        Button(*w, "btnNewFolder")->click();  // no name
        // Neither a cancelled nor an empty answer queues an operation or writes to the log.
        QCOMPARE(w->OperationsPending(), 0u);
        QCOMPARE(LogText(*w), log);

        Button(*w, "btnNewFolder")->click();
        // The recorded caption, prompt text and default value of the third request.
        const TRecordingPrompt::TInput asked{"Make Folder", "Enter the name of the folder you wish to create on the server.", ""};
        QCOMPARE(prompt_.inputs.size(), std::size_t{3});
        QVERIFY(prompt_.inputs[2] == asked);
        QVERIFY(w->NavigationPending());
        QVERIFY(WaitIdle(*w));
        QVERIFY(fs::is_directory(server.Home() / "www" / "pics"));
        QCOMPARE(RemotePathLine(*w), QStringLiteral("Remote Path: /www"));
        QCOMPARE(Names(*w), (QStringList{QStringLiteral("pics"), QStringLiteral("index.html")}));
        QVERIFY(LogText(*w).contains(QStringLiteral("Creating folder: /www/pics\n> MKD /www/pics")));
    }

    void aDroppedConnectionEndsTheFolderWait() {
        auto server = std::make_unique<TLoopbackFtpServer>();
        fs::create_directories(server->Home() / "www");
        auto w = Open(*server, "/www");
        QVERIFY(WaitIdle(*w));
        // Destroying the server drops the connection while the window still believes it is
        // connected.
        server.reset();

        prompt_.inputAnswers = {std::string("pics")};
        Button(*w, "btnNewFolder")->click();
        QVERIFY(w->NavigationPending());
        // The folder wait must end on its own once the connection fails, not hang until kWaitMs.
        QVERIFY(QTest::qWaitFor([&] { return w->OperationsPending() == 0; }, kWaitMs));
        QVERIFY(!w->NavigationPending());
        QCOMPARE(w->Control().State(), 0);
        // The log's last word is Disconnected, and the folder buttons are disabled.
        QVERIFY(LogText(*w).endsWith(QStringLiteral("Disconnected")));
        QVERIFY(!Button(*w, "btnNewFolder")->isEnabled());
        QVERIFY(w->isVisible());
    }

    // Both cases freeze the server mid-operation so it stops answering, then press the window's
    // cancel button.
    void closingAtAnyMomentReturnsAtOnce() {
        // During a transfer, and while waiting for a folder change, with the server frozen.
        for (const bool duringUpload : {true, false}) {
            TLoopbackFtpServer server;
            fs::create_directories(server.Home() / "www");
            TUploadLists lists;
            lists.binary = {Local("big.jpg", RandomBytes(kBigFile, 5))};
            auto w = Open(server, "/www", lists);
            QVERIFY(WaitIdle(*w));
            if (duringUpload) {
                auto* bar = Child<QProgressBar>(*w, "pbProgress");
                Button(*w, "btnUpload")->click();
                // A progress value above zero with a real maximum means bytes of big.jpg are
                // already flowing.
                QVERIFY(QTest::qWaitFor([&] { return bar->value() > 0 && bar->maximum() > 1; }, kWaitMs));
                server.Freeze();
            } else {
                server.Freeze();
                Button(*w, "btnUpOneFolder")->click();
                QVERIFY(w->NavigationPending());
            }
            QElapsedTimer clock;
            clock.start();
            // The click must hide the window at once, with no completed upload and no pending
            // folder change.
            Button(*w, "btnCancel")->click();
            QVERIFY(!w->isVisible());
            QVERIFY(!w->UploadCompleted());
            QVERIFY(!w->NavigationPending());
            w.reset();
            // Includes destroying the window; 1500 ms is below the profile's timeout of 5, so no
            // wait on the frozen server may be hidden here.
            QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
            // Runs any events still queued for the destroyed window; none may show a message.
            QTest::qWait(100);  // anything still queued for the window is gone with it
            QVERIFY(prompt_.messages.empty());
            // Thawed before the server goes out of scope at the end of the iteration.
            server.Thaw();
        }
    }

    void screenshots() {
        TLoopbackFtpServer server;
        const fs::path www = server.Home() / "www";
        fs::create_directories(www / "images");
        fs::create_directories(www / "css");
        test::WriteFileBytes(www / "index.html", std::string(2300, 'h'));
        test::WriteFileBytes(www / "gallery.html", std::string(5120, 'g'));
        test::WriteFileBytes(www / "photo1.jpg", RandomBytes(184320, 6));
        test::WriteFileBytes(www / "photo2.jpg", RandomBytes(96256, 7));
        test::WriteFileBytes(www / "notes.txt", "notes\n");
        auto w = Open(server, "/www");
        QVERIFY(WaitIdle(*w));
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // One picture of the directory tab, then one of the log tab.
        QVERIFY(!test::SaveScreenshots(*w, QStringLiteral("transfer_window_directory")).isEmpty());
        Child<QTabWidget>(*w, "pcPages")->setCurrentIndex(1);
        QVERIFY(!test::SaveScreenshots(*w, QStringLiteral("transfer_window_log")).isEmpty());
    }
};

}  // namespace luma

// Generates main(), which creates the application object and runs every private slot as a test.
QTEST_MAIN(luma::TransferWindowTest)
#include "transfer_window_test.moc"
