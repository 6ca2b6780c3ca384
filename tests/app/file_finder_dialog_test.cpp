// The file finder behind its progress window: the search runs off the user-interface thread, its
// events run on it in the search's order, and Cancel (button, event or closing) stops it.
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <stdexcept>

#include "app/file_finder_dialog.h"
#include "screenshot.h"

namespace luma {

// Every test searches the one tree that initTestCase builds, so the expected lists and event
// orders below hold only for that tree; adding a file to it changes several expectations at once.
class FileFinderDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        // The canonical form ending in "/" is what reported folders are compared against, so
        // folder.substr(root_.size()) leaves the part below the root; for the root itself that
        // rest is empty, which is why the first event reads "dir ".
        root_ = QDir(dir_.path()).canonicalPath().toStdString() + "/";
        // The tree mixes entries the results must leave out: b.txt fails the mask, and .hidden.jpg
        // and everything under .cache appear in no expectation below.
        for (const char* file : {"a.jpg", "b.txt", ".hidden.jpg", "sub1/c.jpg", "sub1/thumbs/d.jpg",
                                 "sub1/thumbs/deeper/e.jpg", "sub2/f.jpg", ".cache/g.jpg"}) {
            const QString path = QString::fromStdString(root_ + file);
            // mkpath creates each missing parent, so the nested names such as
            // sub1/thumbs/deeper/e.jpg can be written directly.
            QDir().mkpath(QFileInfo(path).path());
            QFile out(path);
            // Empty files are enough: the search reports them by name alone.
            QVERIFY(out.open(QIODevice::WriteOnly));
        }
    }

    void findsEveryFileInOrderWithEventsOnTheUiThread() {
        TFileFinderDialog finder;
        finder.SetFilename("*.jpg");
        finder.SetLocation(root_);
        std::vector<std::string> events;
        bool offThread = false;
        bool windowShowing = true;
        QString caption;
        QStringList shots;
        finder.OnNewFolder = [&](TFileFinderDialog&, const std::string& folder, bool&) {
            offThread = offThread || QThread::currentThread() != qApp->thread();
            events.push_back("dir " + folder.substr(root_.size()));
        };
        finder.OnFound = [&](TFileFinderDialog& sender, const std::string& folder, const TSearchRec& info) {
            offThread = offThread || QThread::currentThread() != qApp->thread();
            events.push_back("file " + folder.substr(root_.size()) + info.Name);
            QDialog* window = sender.Window();
            windowShowing = windowShowing && window != nullptr && window->isVisible();
            if (window != nullptr && info.Name == "c.jpg") {
                caption = window->windowTitle();
                shots = test::SaveScreenshots(*window, QStringLiteral("file_finder_dialog"));
            }
        };
        // RunSearch returns the list only after the search has ended; the handlers above have all
        // run by then.
        const std::vector<std::string> found = finder.RunSearch();

        QCOMPARE(found, (std::vector<std::string>{root_ + "a.jpg", root_ + "sub1/c.jpg", root_ + "sub1/thumbs/d.jpg",
                                                  root_ + "sub1/thumbs/deeper/e.jpg", root_ + "sub2/f.jpg"}));
        // Each folder's "dir" event comes before its own files, a folder's files come before its
        // sub-folders, and sub-folders are taken depth first in name order.
        QCOMPARE(events, (std::vector<std::string>{"dir ", "file a.jpg", "dir sub1/", "file sub1/c.jpg",
                                                   "dir sub1/thumbs/", "file sub1/thumbs/d.jpg",
                                                   "dir sub1/thumbs/deeper/", "file sub1/thumbs/deeper/e.jpg",
                                                   "dir sub2/", "file sub2/f.jpg"}));
        QVERIFY(!offThread);
        QVERIFY(windowShowing);
        QVERIFY(!finder.Cancelled());
        // The window exists only while a search runs; once RunSearch returns there is none.
        QCOMPARE(finder.Window(), nullptr);
        QCOMPARE(caption, QStringLiteral("Finding Files..."));
        // The shots show the window as it was during the search, at both pixel ratios.
        QCOMPARE(shots.size(), 2);
        const QImage one(shots[0]), two(shots[1]);
        QVERIFY(!one.isNull() && one.width() > 100);
        // The second shot is taken at pixel ratio 2, so it must be exactly twice the first in each
        // direction.
        QCOMPARE(two.size(), one.size() * 2);
    }

    // An ignored folder keeps its files and its sub-folders out; a cancel from an event stops the
    // search before anything else is reported.
    void ignoredFoldersAndCancelFromAnEvent() {
        TFileFinderDialog finder;
        finder.SetFilename("*.jpg");
        finder.SetLocation(root_);
        finder.OnNewFolder = [](TFileFinderDialog&, const std::string& folder, bool& ignore) {
            // 7 is the length of "thumbs/"; only sub1/thumbs/ matches, and ignoring it also keeps
            // sub1/thumbs/deeper/ and both of their files out.
            ignore = folder.size() >= 7 && folder.substr(folder.size() - 7) == "thumbs/";
        };
        QCOMPARE(finder.RunSearch(),
                 (std::vector<std::string>{root_ + "a.jpg", root_ + "sub1/c.jpg", root_ + "sub2/f.jpg"}));
        QVERIFY(!finder.Cancelled());

        // Cleared so that the second search ignores no folder.
        finder.OnNewFolder = nullptr;
        finder.OnFound = [](TFileFinderDialog& sender, const std::string&, const TSearchRec& info) {
            if (info.Name == "c.jpg") sender.CancelSearch();
        };
        // The file whose event cancelled is still listed; sub2 is never reached.
        QCOMPARE(finder.RunSearch(), (std::vector<std::string>{root_ + "a.jpg", root_ + "sub1/c.jpg"}));
        QVERIFY(finder.Cancelled());
    }

    // The button, Escape and closing the window all cancel; the window closes once the search has
    // returned, even when that happens before the search began.
    void cancelButtonEscapeAndClose() {
        // way 0 clicks btnCancel, 1 presses Escape, 2 closes the window, each from inside the
        // event for a.jpg.
        for (int way = 0; way < 3; ++way) {
            TFileFinderDialog finder;
            finder.SetLocation(root_);
            // No SetFilename here, so the mask stays "*.*"; a.jpg is the first file reported, and
            // the cancel comes before b.txt can be.
            finder.OnFound = [way](TFileFinderDialog& sender, const std::string&, const TSearchRec& info) {
                if (info.Name != "a.jpg") return;
                QDialog* window = sender.Window();
                if (way == 0) QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
                if (way == 1) QTest::keyClick(window, Qt::Key_Escape);
                if (way == 2) window->close();
            };
            QCOMPARE(finder.RunSearch(), (std::vector<std::string>{root_ + "a.jpg"}));
            QVERIFY(finder.Cancelled());
        }
        TFileFinderDialog early;
        early.SetLocation(root_);
        // The timer fires while RunSearch is processing events, before any file is found, so the
        // result is empty yet still counts as cancelled.
        QTimer::singleShot(20, [&] { early.Window()->close(); });
        QCOMPARE(early.RunSearch(), std::vector<std::string>{});
        QVERIFY(early.Cancelled());
    }

    void eventExceptionEndsTheSearchAndReachesTheCaller() {
        TFileFinderDialog finder;
        finder.SetLocation(root_);
        int calls = 0;
        finder.OnFound = [&](TFileFinderDialog&, const std::string&, const TSearchRec&) {
            ++calls;
            throw std::runtime_error("handler failed");
        };
        // The handler's exception leaves RunSearch unchanged; calls staying at 1 shows the search
        // ran no further, and the window is gone all the same.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, finder.RunSearch());
        QCOMPARE(calls, 1);
        QCOMPARE(finder.Window(), nullptr);
    }

    void badValuesAreRefusedWhenSet() {
        TFileFinderDialog finder;
        // A mask holding a path and a missing location are refused when set, and the refused mask
        // leaves the default "*.*" in place.
        QVERIFY_THROWS_EXCEPTION(EFindFileError, finder.SetFilename("/x/*.jpg"));
        QVERIFY_THROWS_EXCEPTION(EFindFileError, finder.SetLocation(root_ + "missing"));
        QCOMPARE(finder.Filename(), std::string("*.*"));
    }

private:
    QTemporaryDir dir_;
    std::string root_;
};

}  // namespace luma

QTEST_MAIN(luma::FileFinderDialogTest)
#include "file_finder_dialog_test.moc"
