// Window placement between a QWidget and "forminfo.ini": restore, save, centring, and no creep
// over many open/close cycles.
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <memory>

#include "app/widget_placement.h"
#include "util/ini_file.h"

namespace luma {

class WidgetPlacementTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        ini_ = dir_->filePath(QStringLiteral("forminfo.ini")).toStdString();
        work_ = QGuiApplication::primaryScreen()->availableGeometry();
    }

    // Nothing stored: the window is left alone, and centring puts it in the middle.
    void nothingStoredCentres() {
        QWidget window;
        window.resize(300, 200);
        QVERIFY(!RestoreWidgetPlacement(window, "frmBatch", true, false, ini_));
        QCOMPARE(window.size(), QSize(300, 200));
        CenterWidget(window);
        QCOMPARE(window.pos(), QPoint((work_.width() - 300) / 2, (work_.height() - 200) / 2));
    }

    void storedRectangleIsMovedOntoItsScreen_data() {
        QTest::addColumn<QRect>("stored");  // left, top, width, height as written
        QTest::addColumn<bool>("restored");
        QTest::addColumn<QRect>("expected");
        const QRect w = QGuiApplication::primaryScreen()->availableGeometry();
        QTest::newRow("inside") << QRect(10, 20, 200, 100) << true << QRect(10, 20, 200, 100);
        QTest::newRow("beyond the right edge") << QRect(w.right() - 99, 20, 200, 100) << true
                                               << QRect(w.right() + 1 - 200, 20, 200, 100);
        QTest::newRow("larger than the screen") << QRect(-5, -5, w.width() + 50, w.height() + 50) << true
                                                << QRect(w.left(), w.top(), w.width() + 50, w.height() + 50);
        QTest::newRow("8 pixels wide keeps the width") << QRect(10, 20, 8, 100) << true << QRect(10, 20, 300, 100);
        // A screen that is gone: the caller centres the window instead.
        QTest::newRow("on no screen") << QRect(w.right() + 5000, 10, 200, 100) << false << QRect(0, 0, 300, 200);
    }

    void storedRectangleIsMovedOntoItsScreen() {
        QFETCH(QRect, stored);
        QFETCH(bool, restored);
        QFETCH(QRect, expected);
        Store(stored, 0);
        QWidget window;
        window.setGeometry(0, 0, 300, 200);
        QCOMPARE(RestoreWidgetPlacement(window, "frmBatch", true, false, ini_), restored);
        QCOMPARE(window.geometry(), expected);
    }

    // A maximized window stores State 1 and its normal rectangle; restoring with keepState opens
    // it at that rectangle, not maximized.
    void maximizedWindowStoresItsNormalRectangle() {
        const QRect normal(40, 30, 320, 240);
        {
            QWidget window;
            window.setGeometry(normal);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.showMaximized();
            QTRY_VERIFY(window.isMaximized());
            QVERIFY(SaveWidgetPlacement(window, "frmBatch", ini_));
        }
        const std::string section = FormPlacementSection("frmBatch");
        QCOMPARE(IniReadInteger(ini_, section, "State", -1), 1);
        QCOMPARE(IniReadInteger(ini_, section, "Right", -1), normal.x() + normal.width());
        QWidget again;
        again.resize(100, 100);
        QVERIFY(RestoreWidgetPlacement(again, "frmBatch", true, false, ini_));
        QVERIFY(!again.isMaximized());
        QCOMPARE(again.geometry(), normal);
        // Without keepState the state comes back as well.
        QWidget withState;
        QVERIFY(RestoreWidgetPlacement(withState, "frmBatch", false, false, ini_));
        QVERIFY(withState.windowState() & Qt::WindowMaximized);
    }

    // Open, move a little, close: ten times over the window ends exactly where it was put.
    void openCloseCyclesDoNotCreep() {
        QRect expected;
        for (int cycle = 0; cycle < 10; ++cycle) {
            QWidget window;
            window.resize(360, 260);
            if (!RestoreWidgetPlacement(window, "frmCycle", true, false, ini_)) CenterWidget(window);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            if (cycle == 0) {
                window.move(window.pos() + QPoint(7, 5));
                QTRY_COMPARE(window.pos(), QPoint((work_.width() - 360) / 2 + 7, (work_.height() - 260) / 2 + 5));
                expected = window.geometry();
            }
            QCOMPARE(window.geometry(), expected);
            QVERIFY(SaveWidgetPlacement(window, "frmCycle", ini_));
        }
    }

private:
    void Store(const QRect& r, int state) {
        const std::string section = FormPlacementSection("frmBatch");
        IniWriteInteger(ini_, section, "State", state);
        IniWriteInteger(ini_, section, "Left", r.x());
        IniWriteInteger(ini_, section, "Top", r.y());
        IniWriteInteger(ini_, section, "Right", r.x() + r.width());
        IniWriteInteger(ini_, section, "Bottom", r.y() + r.height());
    }

    std::unique_ptr<QTemporaryDir> dir_;
    std::string ini_;
    QRect work_;
};

}  // namespace luma

QTEST_MAIN(luma::WidgetPlacementTest)
#include "widget_placement_test.moc"
