// The main window driven as a user drives it: drops, keys, a preset through the batch-name prompt
// to the summary, real runs on the worker thread, cancel, close during a run, placement, and a
// picture of every step at scale 1 and 2.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSpinBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>

#include "app/frm_batch.h"
#include "app/frm_web_thumbnail_wizard.h"
#include "app/qt_text.h"
#include "app/widget_placement.h"
#include "formats/image_component.h"
#include "modal.h"
#include "recording_chooser.h"
#include "screenshot.h"
#include "support/test_support.h"
#include "util/ini_file.h"
#include "util/paths.h"
#include "util/recording_prompt.h"

namespace luma {

namespace fs = std::filesystem;

namespace {

// MakeImages and the drop tests pass names ending in .bmp, .png, .jpg and .JPEG here and later
// load or list them as pictures.
void WriteImage(const fs::path& path, int32_t width, int32_t height, TColor color = 0x3080C0) {
    TImageComponent image;
    image.ImageBuffer().Allocate(width, height, pk24RGB);
    image.ImageBuffer().Fill(color);
    image.SaveImageFile(path.string());
}

// Sends a drop of `urls` onto a widget, with the drag-enter before it, as a file manager does.
void Drop(QWidget* target, const QList<QUrl>& urls) {
    // sendEvent delivers both events synchronously, so this data on the stack outlives them.
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
}

// The top-level captions in column 0, in list order.
QStringList Captions(const QTreeWidget* list) {
    QStringList names;
    for (int i = 0; i < list->topLevelItemCount(); ++i) names << list->topLevelItem(i)->text(0);
    return names;
}

// What "Upload Files..." was handed.
struct TUpload {
    QWidget* owner = nullptr;
    std::vector<std::string> files;
};

// uploads is captured by reference and must outlive every window that may call the starter.
TUploadStarter Recorder(std::vector<TUpload>& uploads) {
    return [&uploads](QWidget* owner, const std::vector<std::string>& files) { uploads.push_back({owner, files}); };
}

}  // namespace

class FrmBatchTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    // A fresh temporary folder per test, set by init; inputs, outputs and settings all live below
    // it.
    fs::path root_;
    // Records each message and input box, and answers input boxes from inputAnswers in order;
    // reset before each test.
    TRecordingPrompt prompt_;
    // Answers folder choices from folderAnswers and records each request.
    test::TRecordingChooser chooser_;

    std::unique_ptr<TfrmBatch> NewWindow() {
        // Settings go below root_, so nothing from a real profile is read; showing the window lets
        // the isVisible checks below hold.
        auto window = std::make_unique<TfrmBatch>(prompt_, chooser_, (root_ / "settings").string());
        window->show();
        return window;
    }

    // Names are always pic0, pic1 and so on in root_/in, so a later call overwrites files of the
    // same name; each file gets its own colour (0x102030 times i + 1) and is size by size * 3 / 4.
    std::vector<std::string> MakeImages(int count, const std::string& ext, int32_t size = 64) {
        std::vector<std::string> paths;
        fs::create_directories(root_ / "in");
        for (int i = 0; i < count; ++i) {
            const fs::path path = root_ / "in" / ("pic" + std::to_string(i) + ext);
            WriteImage(path, size, size * 3 / 4, 0x102030 * static_cast<TColor>(i + 1));
            paths.push_back(path.string());
        }
        return paths;
    }

    // Sends the "Website" preset's outputs into the folder out/ (existing files overwritten).
    void UseOutputFolder(TfrmBatch& w) {
        // Presets[0] is the one saved under the "Website" section, as
        // sizeBudgetIsStoredWithThePreset reads back.
        TImgSettings& website = w.Settings().Presets[0];
        website.OutFolderSame = false;
        website.OutFolderName = (root_ / "out").string();
        website.OutOverwrite = owOverwrite;
    }

private Q_SLOTS:
    // Runs before every test; LUMATRANS_CONFIG_DIR makes SettingsFolder pick root_/settings, so
    // each test starts without saved settings while windows opened within one test share them.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        root_ = dir_->path().toStdString();
        prompt_ = TRecordingPrompt();
        chooser_ = test::TRecordingChooser();
        qputenv("LUMATRANS_CONFIG_DIR", QByteArray::fromStdString((root_ / "settings").string()));
    }

    void dropsAddOnlyImageFiles() {
        auto w = NewWindow();
        // A folder whose name ends in .jpg must stay out even though its extension is in the image
        // list.
        fs::create_directories(root_ / "a folder.jpg");
        const fs::path odd = root_ / "été photo #1.png";
        WriteImage(odd, 8, 8);
        WriteImage(root_ / "b.JPEG", 8, 8);
        std::ofstream(root_ / "notes.txt") << "x";
        // The first three URLs are made by fromLocalFile; the last is built by hand without
        // encoding, and the upper-case .JPEG is still accepted because extensions are compared in
        // lower case.
        Drop(w->lvFiles->viewport(), {QUrl::fromLocalFile(QStr((root_ / "a folder.jpg").string())),
                                      QUrl::fromLocalFile(QStr((root_ / "notes.txt").string())),
                                      QUrl::fromLocalFile(QStr(odd.string())),
                                      QUrl(QStr("file://") + QStr(root_.string()) + QStr("/b.JPEG"))});
        // Only the two image files are listed, in the order they were dropped.
        QCOMPARE(Captions(w->lvFiles), (QStringList{QStr("été photo #1.png"), QStr("b.JPEG")}));
        QCOMPARE(w->lvFiles->topLevelItem(0)->text(1), QStr(AddTrailingSeparator(root_.string())));
        // A percent-encoded URL names the same file: no duplicate.
        Drop(w->lvFiles->viewport(), {QUrl(QStr("file://") + QStr(root_.string()) + QStr("/%C3%A9t%C3%A9%20photo%20%231.png"))});
        // Still two: the encoded URL resolves to the file already listed.
        QCOMPARE(w->lvFiles->topLevelItemCount(), 2);
        QVERIFY(prompt_.messages.empty());
        QVERIFY(w->btnPreset[0]->isEnabled());
        QVERIFY(w->btnThumbnails->isEnabled());
        // After the first files are added the output folder shows the folder they came from, with
        // a trailing separator.
        QCOMPARE(w->txtOutputFolder->text(), QStr(AddTrailingSeparator(root_.string())));
    }

    void filesNamedOnTheCommandLineAreListed() {
        // As a desktop entry's %F or %U hands them over: relative to the working folder, absolute,
        // or as file URLs; folders and files that are no images stay out.
        auto w = NewWindow();
        fs::create_directories(root_ / "shots" / "a folder.jpg");
        WriteImage(root_ / "shots" / "first.png", 8, 8);
        WriteImage(root_ / "second photo.bmp", 8, 8);
        WriteImage(root_ / "third.jpg", 8, 8);
        std::ofstream(root_ / "notes.txt") << "x";
        // The last argument is the working folder: "first.png" resolves to shots/first.png, while
        // "a folder.jpg" resolves to a folder and is dropped, as is notes.txt.
        w->AddCommandLineFiles({QStr("first.png"), QStr("a folder.jpg"), QStr((root_ / "second photo.bmp").string()),
                                QUrl::fromLocalFile(QStr((root_ / "third.jpg").string())).toString(),
                                QStr((root_ / "notes.txt").string())},
                               QStr((root_ / "shots").string()));
        // Accepted files keep their command-line order.
        QCOMPARE(Captions(w->lvFiles), (QStringList{QStr("first.png"), QStr("second photo.bmp"), QStr("third.jpg")}));
        QVERIFY(prompt_.messages.empty());
    }

    void keysRemoveMoveAndSelect() {
        auto w = NewWindow();
        // With an empty list the preset and thumbnail buttons start disabled.
        QVERIFY(!w->btnPreset[2]->isEnabled());
        QVERIFY(!w->btnThumbnails->isEnabled());
        w->AddFiles(MakeImages(6, ".bmp"));
        QCOMPARE(w->lvFiles->topLevelItemCount(), 6);
        // Select 2 and 5, Delete: four left, the one after the first removed selected.
        w->lvFiles->clearSelection();
        w->lvFiles->topLevelItem(2)->setSelected(true);
        w->lvFiles->topLevelItem(5)->setSelected(true);
        // Moving needs exactly one selected item, so with two the button is off and Alt+Up below
        // changes nothing.
        QVERIFY(!w->btnMoveUp->isEnabled());
        QTest::keyClick(w->lvFiles, Qt::Key_Up, Qt::AltModifier);  // two selected: nothing moves
        // pic2 and pic5 go; the selection passes to pic3, the item that followed the first removed
        // one.
        QTest::keyClick(w->lvFiles, Qt::Key_Delete);
        QCOMPARE(Captions(w->lvFiles), (QStringList{QStr("pic0.bmp"), QStr("pic1.bmp"), QStr("pic3.bmp"), QStr("pic4.bmp")}));
        QCOMPARE(w->lvFiles->selectedItems().size(), 1);
        QCOMPARE(w->lvFiles->selectedItems().front()->text(0), QStr("pic3.bmp"));
        // Alt+Up swaps pic3 with the item above it, pic1, and the selection stays on pic3.
        QTest::keyClick(w->lvFiles, Qt::Key_Up, Qt::AltModifier);
        QCOMPARE(Captions(w->lvFiles), (QStringList{QStr("pic0.bmp"), QStr("pic3.bmp"), QStr("pic1.bmp"), QStr("pic4.bmp")}));
        QCOMPARE(w->lvFiles->selectedItems().front()->text(0), QStr("pic3.bmp"));
        // Two Alt+Down steps take pic3 from index 1 to index 3, the last place, where moving down
        // is switched off.
        QTest::keyClick(w->lvFiles, Qt::Key_Down, Qt::AltModifier);
        QTest::keyClick(w->lvFiles, Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(Captions(w->lvFiles).back(), QStr("pic3.bmp"));
        QVERIFY(!w->btnMoveDown->isEnabled());
        QTest::keyClick(w->lvFiles, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(w->lvFiles->selectedItems().size(), 4);
        // The list model's count agrees with the view after Ctrl+A.
        QCOMPARE(w->Files().SelectedCount(), size_t{4});
        QTest::keyClick(w->lvFiles, Qt::Key_Delete);
        QCOMPARE(w->lvFiles->topLevelItemCount(), 0);
        // Emptying the list switches the preset and remove buttons off again.
        QVERIFY(!w->btnPreset[0]->isEnabled());
        QVERIFY(!w->btnRemoveFiles->isEnabled());
    }

    void folderWithNothingNewSaysSo() {
        auto w = NewWindow();
        const auto images = MakeImages(2, ".png");
        w->AddFiles(images);
        // The folder answer names root_/in without recursion; both of its pictures are already
        // listed, so nothing new is found.
        chooser_.folderAnswers.push_back({(root_ / "in").string(), false});
        QTest::mouseClick(w->btnAddFolders, Qt::LeftButton);
        QCOMPARE(chooser_.requests.back().title, std::string("Add All Images from folder"));
        QVERIFY(chooser_.requests.back().showRecurseCheckBox);
        QCOMPARE(prompt_.messages.size(), size_t{1});
        QCOMPARE(prompt_.messages[0].caption, std::string("No Files to add"));
        QCOMPARE(prompt_.messages[0].text, std::string("No image files were found in the folder."));
    }

    void presetThroughTheBatchNameToTheSummary() {
        auto w = NewWindow();
        w->AddFiles(MakeImages(3, ".bmp"));
        // A cancelled batch-name prompt keeps the window on the files page, but btnPreset[1] has
        // already set CurrentPreset to 2.
        prompt_.inputAnswers.push_back(std::nullopt);  // the first prompt is cancelled
        QTest::mouseClick(w->btnPreset[1], Qt::LeftButton);
        QCOMPARE(w->pages->currentIndex(), 0);
        QCOMPARE(w->Settings().CurrentPreset, 2);
        prompt_.inputAnswers.push_back(std::string("holiday"));
        QTest::mouseClick(w->btnPreset[2], Qt::LeftButton);
        // This time the prompt is answered, and the window goes straight to the summary, page 3,
        // skipping the settings steps.
        QCOMPARE(prompt_.inputs.back().caption, std::string("Filename prefix"));
        QCOMPARE(w->pages->currentIndex(), 3);
        QCOMPARE(w->lblStepName->text(), QStr("Step 4 - Confirmation Summary"));
        QVERIFY(w->memoSummary->toPlainText().startsWith(
            QStr("The 3 images you have selected will be converted using the following settings:")));
        // The answered prefix appears quoted in the summary.
        QVERIFY(w->memoSummary->toPlainText().contains(QStr("\"holiday\"")));
        QVERIFY(w->btnChangeSettings->isVisible());
        // Reached through a preset, the summary offers Change Settings in place of Back.
        QVERIFY(!w->btnBack->isVisible());
        QCOMPARE(w->btnFinish->text(), QStr("Convert Now"));
        QCOMPARE(w->btnCancel->text(), QStr("Cancel"));
        test::SaveScreenshots(*w, QStr("step4-summary"));
        // Enter on the summary starts the run; the run then ends by itself.
        w->Settings().Presets[2].OutFolderSame = true;
        w->Settings().Presets[2].OutOverwrite = owSkip;
        w->memoSummary->setFocus();
        // Return on the summary starts the run and shows the processing page, page 4.
        QTest::keyClick(w->memoSummary, Qt::Key_Return);
        QCOMPARE(w->pages->currentIndex(), 4);
        QTRY_VERIFY_WITH_TIMEOUT(!w->Flow().Running(), 60000);
    }

    // "Turn photos upright" (step 2) and "Photo Metadata" (step 3) show the preset's settings and
    // are stored back when their step is left.
    void photoSettingsFollowThePreset() {
        auto w = NewWindow();
        w->AddFiles(MakeImages(1, ".png"));
        // Editing a preset opens step 2, page 1, for that preset.
        QTest::mouseClick(w->btnEditPreset[0], Qt::LeftButton);
        QCOMPARE(w->pages->currentIndex(), 1);
        QVERIFY(w->chkAutoOrient->isChecked());
        QVERIFY(w->chkAutoOrient->isEnabled());
        w->chkAutoOrient->setChecked(false);
        QTest::mouseClick(w->btnNext, Qt::LeftButton);
        QCOMPARE(w->pages->currentIndex(), 2);
        // Leaving step 2 with Next stores the box into the Website preset.
        QVERIFY(!w->Settings().Presets[0].AutoOrient);
        QCOMPARE(w->cboMetadata->currentIndex(), 1);  // the web preset leaves the location out
        QCOMPARE(w->cboMetadata->count(), 3);
        w->cboMetadata->setCurrentIndex(2);
        QTest::mouseClick(w->btnNext, Qt::LeftButton);
        QCOMPARE(w->Settings().Presets[0].Metadata, 2);
        // Change Settings returns to step 2, which shows the stored values again.
        QTest::mouseClick(w->btnChangeSettings, Qt::LeftButton);
        QCOMPARE(w->pages->currentIndex(), 1);
        QVERIFY(!w->chkAutoOrient->isChecked());
        QTest::mouseClick(w->btnNext, Qt::LeftButton);
        QCOMPARE(w->cboMetadata->currentIndex(), 2);
    }

    void runConvertsThreeFormatsAndCompletes() {
        auto w = NewWindow();
        UseOutputFolder(*w);
        std::vector<std::string> sources = MakeImages(1, ".bmp", 900);
        // MakeImages overwrites earlier names, so back() picks pic1.png and pic2.jpg; the sources
        // are pic0.bmp at 900, pic1.png at 700 and pic2.jpg at 500 pixels wide.
        for (const auto& more : {MakeImages(2, ".png", 700), MakeImages(3, ".jpg", 500)}) sources.push_back(more.back());
        w->AddFiles(sources);
        test::SaveScreenshots(*w, QStr("step1-files"));
        QTest::mouseClick(w->btnEditPreset[0], Qt::LeftButton);
        QCOMPARE(w->pages->currentIndex(), 1);
        test::SaveScreenshots(*w, QStr("step2-size"));
        QTest::mouseClick(w->btnNext, Qt::LeftButton);
        QCOMPARE(w->pages->currentIndex(), 2);
        test::SaveScreenshots(*w, QStr("step3-rename"));
        QTest::mouseClick(w->btnNext, Qt::LeftButton);
        QCOMPARE(w->pages->currentIndex(), 3);
        QTest::mouseClick(w->btnFinish, Qt::LeftButton);
        QCOMPARE(w->pages->currentIndex(), 4);
        // The run is in progress as soon as the click returns, and Finish stays off during it.
        QVERIFY(w->RunInProgress());
        QVERIFY(!w->btnFinish->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!w->Flow().Running(), 60000);
        QCOMPARE(w->lblProgress->text(), QStr("Finished!"));
        QCOMPARE(w->lblStepName->text(), QStr("Processing Files - Finished"));
        QCOMPARE(w->btnFinish->text(), QStr("Start Over"));
        QVERIFY(w->btnUploadFiles->isEnabled());
        QVERIFY(w->btnOpenDestination->isEnabled());
        QCOMPARE(w->pbOverall->value(), 3);
        // The completion message is the last message shown.
        QCOMPARE(prompt_.messages.back().caption, std::string("Completed"));
        test::SaveScreenshots(*w, QStr("step5-finished"));
        for (int i = 1; i <= 3; ++i) {
            TImageComponent out;
            // Outputs are named filename_01 to filename_03 in list order, and each comes out 450
            // wide whatever its source width.
            out.LoadImageFile((root_ / "out" / ("filename_0" + std::to_string(i) + ".jpg")).string());
            QVERIFY(!out.IO().Aborting);
            QCOMPARE(out.ImageBuffer().Width(), 450);
        }
        // "Upload Files..." publishes the run's outputs, in list order, over this window.
        std::vector<TUpload> uploads;
        // The recorder replaces the real upload so the test can see what would be published.
        w->UploadFiles = Recorder(uploads);
        QTest::mouseClick(w->btnUploadFiles, Qt::LeftButton);
        QCOMPARE(uploads.size(), size_t{1});
        QCOMPARE(uploads[0].owner, static_cast<QWidget*>(w.get()));
        QCOMPARE(uploads[0].files.size(), size_t{3});
        for (size_t i = 0; i < 3; ++i) {
            // equivalent compares the files themselves, so differently spelled paths still match.
            QVERIFY(fs::equivalent(uploads[0].files[i],
                                   root_ / "out" / ("filename_0" + std::to_string(i + 1) + ".jpg")));
        }
        // After a finished run Finish reads Start Over and returns to the files page.
        QTest::mouseClick(w->btnFinish, Qt::LeftButton);
        QCOMPARE(w->pages->currentIndex(), 0);
        QCOMPARE(w->btnFinish->text(), QStr("Convert Now"));
    }

    // Phone photos as they arrive: a JPEG stored on its side with the turn and a position in its
    // EXIF, and the same photo as WebP and HEIC made by their own tools. The Website preset makes
    // upright JPEGs without the position, and the preview shows the selected HEIC upright.
    void phonePhotosComeOutUprightWithoutLocation() {
        // The test is skipped, not failed, when any of the three tools is missing.
        for (const char* tool : {"exiv2", "cwebp", "heif-enc"}) {
            if (!test::HaveCommand(tool)) QSKIP("a peer tool (exiv2, cwebp, heif-enc) is missing");
        }
        fs::create_directories(root_ / "in");
        const fs::path jpeg = root_ / "in" / "portrait.jpg";
        // Red on the left, blue on the right as stored; upright (a quarter turn clockwise), red is on top.
        TImageComponent side;
        // Stored landscape, 160 by 90, with bytes in blue, green, red order per pixel.
        side.ImageBuffer().Allocate(160, 90, pk24RGB);
        for (int32_t y = 0; y < 90; ++y) {
            uint8_t* row = side.ImageBuffer().ScanLine(y);
            for (int32_t x = 0; x < 160; ++x) {
                const bool left = x < 80;
                row[3 * x] = left ? 40 : 220;      // blue
                row[3 * x + 1] = 60;               // green
                row[3 * x + 2] = left ? 220 : 40;  // red
            }
        }
        side.SaveImageFile(jpeg.string());
        const auto q = [](const fs::path& path) { return "'" + path.string() + "'"; };
        // Orientation 6 marks a picture to be turned a quarter turn clockwise for display; the two
        // GPS tags give it a position, and exiv2 must exit with 0.
        QCOMPARE(test::RunQuiet("exiv2 -M'set Exif.Image.Orientation 6' -M'set Exif.GPSInfo.GPSLatitudeRef N'"
                                " -M'set Exif.GPSInfo.GPSLatitude 48/1 51/1 24/1' " + q(jpeg)), 0);
        const fs::path webp = root_ / "in" / "shared.webp";
        const fs::path heic = root_ / "in" / "camera.heic";
        QCOMPARE(test::RunQuiet("cwebp -quiet -metadata all -q 95 " + q(jpeg) + " -o " + q(webp)), 0);
        QCOMPARE(test::RunQuiet("heif-enc -q 95 " + q(jpeg) + " -o " + q(heic) + " >/dev/null"), 0);

        auto w = NewWindow();
        UseOutputFolder(*w);
        w->AddFiles({jpeg.string(), webp.string(), heic.string()});
        // Selecting the HEIC, item 2, makes the screenshot show its preview.
        w->lvFiles->setCurrentItem(w->lvFiles->topLevelItem(2));
        test::SaveScreenshots(*w, QStr("step1-phone-photos"));
        QTest::mouseClick(w->btnEditPreset[0], Qt::LeftButton);
        QVERIFY(w->chkAutoOrient->isChecked());
        QTest::mouseClick(w->btnNext, Qt::LeftButton);
        QCOMPARE(w->cboMetadata->currentIndex(), 1);  // no location
        QTest::mouseClick(w->btnNext, Qt::LeftButton);
        QTest::mouseClick(w->btnFinish, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!w->Flow().Running(), 60000);
        QCOMPARE(w->lblProgress->text(), QStr("Finished!"));
        QCOMPARE(w->OutputFiles().size(), size_t{3});
        for (const std::string& output : w->OutputFiles()) {
            TImageComponent out;
            out.LoadImageFile(output);
            QVERIFY2(!out.IO().Aborting, output.c_str());
            const TImageBuffer& picture = out.ImageBuffer();
            // An upright result is taller than wide, 90 by 160 before any resizing.
            QVERIFY2(picture.Height() > picture.Width(), output.c_str());
            // Samples the middle column two rows from the top and three rows from the bottom; byte
            // 2 is red and byte 0 blue.
            const uint8_t* top = picture.ScanLine(2) + 3 * (picture.Width() / 2);
            const uint8_t* bottom = picture.ScanLine(picture.Height() - 3) + 3 * (picture.Width() / 2);
            QVERIFY2(top[2] > 150 && top[0] < 100, output.c_str());        // red on top
            QVERIFY2(bottom[0] > 150 && bottom[2] < 100, output.c_str());  // blue below
            // exiv2 -pa prints every tag it finds; no "GPS" in that text means the position was
            // left out.
            const std::string tags = test::RunCommand("exiv2 -q -pa " + q(output) + " 2>/dev/null").out;
            QVERIFY2(tags.find("GPS") == std::string::npos, output.c_str());
        }
    }

    // The size budget beside the quality slider: usable for JPEG only, kept with the preset.
    void sizeBudgetIsStoredWithThePreset() {
        {
            auto w = NewWindow();
            w->AddFiles(MakeImages(1, ".bmp"));
            QTest::mouseClick(w->btnEditPreset[1], Qt::LeftButton);
            QCOMPARE(w->pages->currentIndex(), 1);
            // Presets[1] is saved under "Auction"; with JPEG output the budget is usable, and 0
            // shows as "None".
            QVERIFY(w->spinMaxKB->isEnabled());
            QCOMPARE(w->spinMaxKB->text(), QStr("None"));
            w->spinMaxKB->setValue(250);
            // The format box's index equals the format value, so ofPNG and ofJPEG select those
            // formats.
            w->cboOutputFormat->setCurrentIndex(ofPNG);
            QVERIFY(!w->spinMaxKB->isEnabled());
            QVERIFY(!w->lblMaxKB->isEnabled());
            w->cboOutputFormat->setCurrentIndex(ofJPEG);
            QVERIFY(w->spinMaxKB->isEnabled());
            test::SaveScreenshots(*w, QStr("step2-size-budget"));
            QTest::mouseClick(w->btnNext, Qt::LeftButton);
            QCOMPARE(w->Settings().Presets[1].ImgMaxKB, 250);
            // Closing writes the settings file that the block below reads; the window is destroyed
            // when the block ends.
            w->close();
        }
        TIniFile ini;
        QVERIFY(ini.Load((root_ / "settings" / "TsLumatra.ini").string()));
        // 250 is kept for the edited preset while the Website preset keeps 0.
        QCOMPARE(ini.Read("Auction", "ImgMaxKB").value_or("(missing)"), std::string("250"));
        QCOMPARE(ini.Read("Website", "ImgMaxKB").value_or("(missing)"), std::string("0"));
        auto again = NewWindow();
        again->AddFiles(MakeImages(1, ".bmp"));
        QTest::mouseClick(again->btnEditPreset[1], Qt::LeftButton);
        QCOMPARE(again->spinMaxKB->value(), 250);
        // A budget above 0 shows with its unit.
        QCOMPARE(again->spinMaxKB->text(), QStr("250 KB"));
    }

    void thumbnailWizardPublishesOverItself() {
        auto w = NewWindow();
        w->AddFiles(MakeImages(1, ".png"));
        std::vector<TUpload> uploads;
        w->UploadFiles = Recorder(uploads);
        // The wizard is gone once the click returns: only its address is kept.
        QWidget* wizard = nullptr;
        // Runs when the wizard's modal window shows: it publishes two files through the wizard's
        // own starter, then closes the dialog so the click returns.
        test::WhenModalShows([&wizard](QWidget& dialog) {
            if (auto* thumbnails = qobject_cast<TfrmWebThumbnailWizard*>(&dialog); thumbnails && thumbnails->UploadFiles) {
                wizard = thumbnails;
                thumbnails->UploadFiles({"/site/pictures.html", "/site/tn_pic0.jpg"});
            }
            dialog.close();
        });
        QTest::mouseClick(w->btnThumbnails, Qt::LeftButton);
        QVERIFY(wizard != nullptr);
        QCOMPARE(uploads.size(), size_t{1});
        // The owner handed over is the wizard, not the main window.
        QCOMPARE(uploads[0].owner, wizard);
        QCOMPARE(uploads[0].files, (std::vector<std::string>{"/site/pictures.html", "/site/tn_pic0.jpg"}));
    }

    void cancelledRunLeavesUploadOff() {
        auto w = NewWindow();
        UseOutputFolder(*w);
        // Twenty large pictures keep the run going long enough to cancel it; "c" answers the
        // batch-name prompt.
        w->AddFiles(MakeImages(20, ".bmp", 1600));
        prompt_.inputAnswers.push_back(std::string("c"));
        QTest::mouseClick(w->btnPreset[0], Qt::LeftButton);
        QTest::mouseClick(w->btnFinish, Qt::LeftButton);
        // Waits until the processing page has switched Cancel on.
        QTRY_VERIFY(w->btnCancelProcess->isEnabled());
        QTest::mouseClick(w->btnCancelProcess, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!w->Flow().Running(), 60000);
        QCOMPARE(w->lblProgress->text(), QStr("Processing Canceled!"));
        // After a cancel there is nothing to upload, but the destination can still be opened.
        QVERIFY(!w->btnUploadFiles->isEnabled());
        QVERIFY(w->btnOpenDestination->isEnabled());
        QCOMPARE(w->btnFinish->text(), QStr("Convert Now"));
        for (const auto& m : prompt_.messages) QVERIFY(m.caption != "Completed");
    }

    void closingDuringARunStopsItAndWritesNothingHalf() {
        auto w = NewWindow();
        UseOutputFolder(*w);
        // Ten large pictures keep the run going long enough to close during it.
        w->AddFiles(MakeImages(10, ".bmp", 1600));
        prompt_.inputAnswers.push_back(std::string("big"));
        QTest::mouseClick(w->btnPreset[0], Qt::LeftButton);
        QTest::mouseClick(w->btnFinish, Qt::LeftButton);
        QVERIFY(w->RunInProgress());
        // Close is accepted during the run, and the run has ended by the time it returns.
        QVERIFY(w->close());
        QVERIFY(!w->RunInProgress());
        size_t outputs = 0;
        if (fs::exists(root_ / "out")) {
            for (const auto& entry : fs::directory_iterator(root_ / "out")) {
                // Every file left in out/ must be a complete picture; a name starting with a dot
                // is taken as a temporary file.
                QVERIFY2(entry.path().filename().string().front() != '.', "a temporary file was left");
                TImageComponent out;
                out.LoadImageFile(entry.path().string());
                QVERIFY(!out.IO().Aborting);
                ++outputs;
            }
        }
        // Fewer than all ten outputs shows the run was stopped early.
        QVERIFY(outputs < 10);
        // The settings are still written when the window closes during a run.
        QVERIFY(fs::exists(root_ / "settings" / "TsLumatra.ini"));
    }

    void placementRoundTripsWithoutCreeping() {
        QRect first;
        for (int round = 0; round < 10; ++round) {
            auto w = NewWindow();
            if (round == 0) {
                // Moves the window 10 right and 20 down, and makes it 60 wider and 20 taller; each
                // of the nine windows opened later must come back at exactly this geometry.
                w->setGeometry(w->geometry().adjusted(10, 20, 70, 40));
                first = w->geometry();
            } else {
                QCOMPARE(w->geometry(), first);
            }
            w->close();
        }
    }
};

}  // namespace luma

// QTEST_MAIN creates the application and runs the private slots in order, calling init before each
// test.
QTEST_MAIN(luma::FrmBatchTest)
#include "frm_batch_test.moc"
