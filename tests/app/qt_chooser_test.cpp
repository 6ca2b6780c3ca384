// The Qt choosers: the file-type list as the file dialog reads it, and the folder chooser with its
// "recurse" check box.
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "app/qt_chooser.h"
#include "modal.h"

namespace luma {

class QtChooserTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void nameFiltersKeepNamesAndSplitMasks() {
        const std::vector<TFileFilter> filters{
            {"All graphics", "*.jpg;*.jpeg;*.gif;*.tif;*.tiff;*.pcx;*.png;*.bmp;*.wmf;*.emf"},
            {"JPEG Bitmap (JPG;JPEG)", "*.jpg;*.jpeg"},
            {"All Files", "*.*"},
        };
        QCOMPARE(TQtChooser::NameFilters(filters),
                 QStringLiteral("All graphics (*.jpg *.jpeg *.gif *.tif *.tiff *.pcx *.png *.bmp *.wmf *.emf);;"
                                "JPEG Bitmap (JPG;JPEG) (*.jpg *.jpeg);;All Files (*)"));
    }

    void folderChooserReturnsTheFolderAndTheCheckBox() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const std::string start = QDir(dir.path()).canonicalPath().toStdString();
        TQtChooser chooser;

        // With the check box: ticked on OK is what recurse becomes.
        bool recurse = false;
        QString caption;
        test::WhenModalShows([&](QWidget& dialog) {
            auto* box = dialog.findChild<QCheckBox*>();
            QVERIFY(box != nullptr);
            caption = box->text();
            QVERIFY(!box->isChecked());
            box->setChecked(true);
            qobject_cast<QDialog*>(&dialog)->accept();
        });
        QCOMPARE(chooser.ChooseFolder("Add All Images from folder", start, recurse, true), std::optional(start));
        QVERIFY(recurse);
        QCOMPARE(caption, QStringLiteral("Add Images from sub folders also (recurse)"));

        // Cancelled: nothing chosen and recurse untouched.
        test::WhenModalShows([](QWidget& dialog) {
            dialog.findChild<QCheckBox*>()->setChecked(false);
            qobject_cast<QDialog*>(&dialog)->reject();
        });
        QCOMPARE(chooser.ChooseFolder("Add All Images from folder", start, recurse, true), std::optional<std::string>());
        QVERIFY(recurse);

        // Without the check box there is none, and recurse stays as it was.
        bool hadCheckBox = true;
        test::WhenModalShows([&](QWidget& dialog) {
            hadCheckBox = dialog.findChild<QCheckBox*>() != nullptr;
            qobject_cast<QDialog*>(&dialog)->accept();
        });
        QCOMPARE(chooser.ChooseFolder("Destination folder for the images", start, recurse, false), std::optional(start));
        QVERIFY(!hadCheckBox);
        QVERIFY(recurse);
    }
};

}  // namespace luma

QTEST_MAIN(luma::QtChooserTest)
#include "qt_chooser_test.moc"
