// The thumbnail wizard driven as a user drives it: the three steps and their buttons, the link
// enabling rules, the output-folder checks, the settings kept between openings, real runs on the
// worker thread (pages written, first page opened), the page style, Stop and closing during a run,
// and a picture of every step at scale 1 and 2.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/color_palette_button.h"
#include "app/frm_web_thumbnail_wizard.h"
#include "app/qt_text.h"
#include "formats/image_component.h"
#include "recording_chooser.h"
#include "screenshot.h"
#include "util/recording_prompt.h"
#include "util/shell.h"

namespace luma {

namespace fs = std::filesystem;

namespace {

// Looks a widget up by object name among all descendants; a missing name calls qFatal, which
// aborts the whole test binary rather than failing only the current slot.
template <typename T>
T* Child(QWidget& window, const char* name) {
    T* child = window.findChild<T*>(QString(QLatin1StringView(name)));
    if (!child) qFatal("no child %s", name);
    return child;
}

QPushButton* Button(QWidget& window, const char* name) { return Child<QPushButton>(window, name); }

// Reads the file in binary mode so CRLF line endings reach the comparison unchanged; the
// heading.dat check depends on that.
std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Picks the entry captioned `caption` from a palette button's drop-down.
void PickFromPalette(TColorPaletteButton& button, const QString& caption) {
    // Triggers the matching action directly, the same signal a click in the open menu sends, so no
    // menu has to pop up.
    for (QAction* action : button.menu()->actions()) {
        if (action->text() == caption) {
            action->trigger();
            return;
        }
    }
    QFAIL("no such palette entry");
}

}  // namespace

// Every slot gets a fresh temporary folder, settings folder, prompt and chooser from init(), so
// runs and saved settings do not carry over between slots.
class ThumbnailWizardTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    // Root of the temporary folder; tests use in/ for source images, out/ for output and settings/
    // for saved wizard settings.
    fs::path root_;
    TRecordingPrompt prompt_;
    test::TRecordingChooser chooser_;
    std::vector<std::string> opened_;  // what the stand-in launcher was asked to open

    // The wizard's default output folder is root_/out, which need not exist yet; showing the
    // window makes the isVisible() checks meaningful.
    std::unique_ptr<TfrmWebThumbnailWizard> NewWizard(std::vector<std::string> images = {}) {
        auto w = std::make_unique<TfrmWebThumbnailWizard>(prompt_, chooser_, (root_ / "out").string(),
                                                          std::move(images));
        w->show();
        return w;
    }

    // Writes count PNG files in/Pic1.png, in/Pic2.png and so on, each filled with 0x203040 times
    // its number so they differ; Pic2 gets 0x406080.
    std::vector<std::string> MakeImages(int count, int32_t width, int32_t height) {
        std::vector<std::string> paths;
        fs::create_directories(root_ / "in");
        for (int i = 1; i <= count; ++i) {
            const fs::path path = root_ / "in" / ("Pic" + std::to_string(i) + ".png");
            TImageComponent image;
            image.ImageBuffer().Allocate(width, height, pk24RGB);
            image.ImageBuffer().Fill(0x203040 * static_cast<TColor>(i));
            image.SaveImageFile(path.string());
            paths.push_back(path.string());
        }
        return paths;
    }

    // Steps 1 and 2 to the progress step with the output folder out/ (created beforehand).
    void RunToEnd(TfrmWebThumbnailWizard& w) {
        fs::create_directories(root_ / "out");
        Child<QLineEdit>(w, "txtOutputFolder")->setText(QStr((root_ / "out").string()));
        // Works from either step: Next is clicked only on step 1, so the caller may already be on
        // step 2.
        if (w.Step() == TThumbStep::Settings) Button(w, "btnNext")->click();
        Button(w, "btnFinish")->click();
        QCOMPARE(w.Step(), TThumbStep::Progress);
        // The run happens on a worker thread; this polls for up to a minute until Running() turns
        // false.
        QTRY_VERIFY_WITH_TIMEOUT(!w.Running(), 60000);
    }

    // Counts only page files, those starting with pictures and ending in .html; the per-image
    // tn_*_sm.html files start otherwise and are not counted.
    int PagesIn(const fs::path& folder) {
        int pages = 0;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("pictures") && name.ends_with(".html")) ++pages;
        }
        return pages;
    }

private Q_SLOTS:
    void initTestCase() {
        TShellLauncher standIn;
        standIn.hasHandler = [](const std::string&) { return true; };
        standIn.start = [this](const std::vector<std::string>& argv, const std::string&) {
            opened_.push_back(argv.back());
            return 0;
        };
        standIn.openCommand = {"open"};
        SetDefaultShellLauncher(standIn);
    }

    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        root_ = dir_->path().toStdString();
        // Points saved settings at root_/settings; later slots read thumbnail.dat, heading.dat and
        // comment.dat from there and reopen the wizard to see them loaded.
        qputenv("LUMATRANS_CONFIG_DIR", QByteArray::fromStdString((root_ / "settings").string()));
        // Assigning fresh objects clears the queued answers and recorded requests left by the slot
        // before.
        prompt_ = TRecordingPrompt();
        chooser_ = test::TRecordingChooser();
        opened_.clear();
    }

    // With an empty settings folder the wizard must show its built-in defaults, including no
    // border colour.
    void firstOpeningShowsTheDefaults() {
        auto w = NewWizard();
        QCOMPARE(w->windowTitle(), QStringLiteral("Create HTML Thumbnail Table"));
        QCOMPARE(Child<QLineEdit>(*w, "editPagePrefix")->text(), QStringLiteral("pictures"));
        QCOMPARE(Child<QSpinBox>(*w, "spinRows")->value(), 5);
        QCOMPARE(Child<QSpinBox>(*w, "spinCols")->value(), 5);
        QCOMPARE(Child<QSpinBox>(*w, "spinPadding")->value(), 0);
        QCOMPARE(Child<QComboBox>(*w, "cboTblAlign")->currentText(), QStringLiteral("Center"));
        QCOMPARE(Child<QSpinBox>(*w, "spinWidth")->value(), 100);
        QVERIFY(Child<QCheckBox>(*w, "chkUseSmallerOriginals")->isChecked());
        QCOMPARE(Child<QSpinBox>(*w, "spinOrgWidth")->value(), 640);
        QVERIFY(Child<QCheckBox>(*w, "chkLink")->isChecked());
        QCOMPARE(Child<QComboBox>(*w, "cboTarget")->currentText(), QStringLiteral("_self"));
        QVERIFY(Child<QCheckBox>(*w, "chkLowercase")->isChecked());
        QCOMPARE(Child<QComboBox>(*w, "cboImageFormat")->currentText(), QStringLiteral(".gif"));
        QCOMPARE(Child<QLineEdit>(*w, "txtOutputFolder")->text(), QStr((root_ / "out").string()));
        QVERIFY(Child<TColorPaletteButton>(*w, "cpbBorderColor")->IsNone());
    }

    // Step 1 hides Finish and disables Back; step 2 swaps Next for Finish and enables Back, and
    // each step shows its own panel.
    void stepsShowTheirButtons() {
        auto w = NewWizard();
        QPushButton* back = Button(*w, "btnBack");
        QPushButton* next = Button(*w, "btnNext");
        QPushButton* finish = Button(*w, "btnFinish");
        QCOMPARE(w->Step(), TThumbStep::Settings);
        QVERIFY(!back->isEnabled() && next->isVisible() && next->isEnabled() && !finish->isVisible());
        next->click();
        QCOMPARE(w->Step(), TThumbStep::PageLook);
        QVERIFY(back->isEnabled() && !next->isVisible() && finish->isVisible() && finish->isEnabled());
        QVERIFY(Child<QWidget>(*w, "pnlStep2")->isVisible());
        back->click();
        QCOMPARE(w->Step(), TThumbStep::Settings);
        QVERIFY(Child<QWidget>(*w, "pnlStep1")->isVisible());
    }

    void linkChecksEnableTheirControls() {
        auto w = NewWizard();
        auto* link = Child<QCheckBox>(*w, "chkLink");
        auto* smaller = Child<QCheckBox>(*w, "chkUseSmallerOriginals");
        auto* target = Child<QComboBox>(*w, "cboTarget");
        auto* orgWidth = Child<QSpinBox>(*w, "spinOrgWidth");
        auto* orgPixels = Child<QLabel>(*w, "lblOrgPixels");
        QVERIFY(target->isEnabled() && smaller->isEnabled() && orgWidth->isEnabled());

        // Unchecking smaller originals disables their width box and both of its labels.
        smaller->setChecked(false);
        QVERIFY(!orgWidth->isEnabled() && !orgPixels->isEnabled() && !Child<QLabel>(*w, "lblOrgWidth")->isEnabled());
        // Without links the target box, its label and the smaller-originals check box go disabled.
        link->setChecked(false);
        QVERIFY(!target->isEnabled() && !Child<QLabel>(*w, "lblTarget")->isEnabled() && !smaller->isEnabled());
        smaller->setChecked(true);  // still made without links, so its width stays editable
        QVERIFY(orgWidth->isEnabled() && orgPixels->isEnabled());
        link->setChecked(true);
        QVERIFY(target->isEnabled() && smaller->isEnabled());
    }

    // The checks run in order on one wizard: blank folder, folder that cannot be made, creation
    // refused, creation accepted.
    void finishChecksTheOutputFolder() {
        auto w = NewWizard();
        Button(*w, "btnNext")->click();
        auto* folder = Child<QLineEdit>(*w, "txtOutputFolder");
        // Spaces only count as no folder: the message appears, the wizard stays on step 2 and
        // focus moves to the folder field.
        folder->setText(QStringLiteral("   "));
        Button(*w, "btnFinish")->click();
        QCOMPARE(prompt_.Texts(), std::vector<std::string>{"You must enter an output folder."});
        QCOMPARE(w->Step(), TThumbStep::PageLook);
        QCOMPARE(w->focusWidget(), folder);

        std::ofstream(root_ / "plain-file") << "x";
        // A path under a regular file: the wizard asks to create it, the queued Yes accepts, and
        // creation fails with its own message.
        folder->setText(QStr((root_ / "plain-file" / "sub").string()));
        prompt_.messageAnswers = {TMsgResult::Yes};
        Button(*w, "btnFinish")->click();
        QCOMPARE(prompt_.Texts().back(), std::string("The output folder could not be created."));
        QCOMPARE(w->Step(), TThumbStep::PageLook);

        folder->setText(QStr((root_ / "new" / "out").string()));
        // Refusing creation keeps step 2 and must leave nothing on disk.
        prompt_.messageAnswers = {TMsgResult::No};
        Button(*w, "btnFinish")->click();
        QCOMPARE(prompt_.Texts().back(),
                 std::string("The output folder does not exist, would you like to create it?"));
        QCOMPARE(w->Step(), TThumbStep::PageLook);
        QVERIFY(!fs::exists(root_ / "new"));

        prompt_.messageAnswers = {TMsgResult::Yes};
        Button(*w, "btnFinish")->click();  // no images: an empty run
        QVERIFY(fs::is_directory(root_ / "new" / "out"));
        QCOMPARE(w->Step(), TThumbStep::Progress);
        QTRY_VERIFY(!w->Running());
        QVERIFY(opened_.empty());
    }

    // Browse asks for Select Folder starting from the current field text and writes the chosen
    // path back even though that folder does not exist.
    void folderChooserAndFontFillTheirFields() {
        auto w = NewWizard();
        fs::create_directories(root_ / "out");
        chooser_.folderAnswers.push_back({(root_ / "chosen").string(), false});
        Child<QPushButton>(*w, "btnBrowse")->click();
        QCOMPARE(chooser_.requests.back().title, std::string("Select Folder"));
        QCOMPARE(chooser_.requests.back().startFolder, (root_ / "out").string());
        QCOMPARE(Child<QLineEdit>(*w, "txtOutputFolder")->text(), QStr((root_ / "chosen").string()));

        chooser_.fontAnswers.push_back(TFontChoice{"Courier", 12});
        Child<QPushButton>(*w, "btnFont")->click();
        // The font request carries the current page font, Tahoma before any change; the answer
        // becomes PageFontName and PageFontSize.
        QCOMPARE(chooser_.requests.back().font->Name, std::string("Tahoma"));
        QCOMPARE(w->Settings().PageFontName, std::string("Courier"));
        QCOMPARE(w->Settings().PageFontSize, 12);
    }

    // The inner block ends the first wizard after Cancel, so the checks that follow see what it
    // saved and what a new wizard loads.
    void colorsAndSettingsAreKeptOverCancel() {
        {
            auto w = NewWizard();
            auto* border = Child<TColorPaletteButton>(*w, "cpbBorderColor");
            auto* background = Child<TColorPaletteButton>(*w, "cpbBackGround");
            chooser_.colorAnswers.push_back(TColor{0x123456});
            // More Colors... goes to the chooser, whose queued answer 0x123456 becomes the
            // background.
            PickFromPalette(*background, QStringLiteral("More Colors..."));
            QCOMPARE(background->Color(), std::optional<TColor>(0x123456));
            PickFromPalette(*border, QStringLiteral("Red"));
            QVERIFY(!border->IsNone());
            // None clears the border colour; it is saved as BorderColor=-1 and restored as None.
            PickFromPalette(*border, QStringLiteral("None"));
            QVERIFY(border->IsNone());

            auto* text = Child<TColorPaletteButton>(*w, "cpbText");
            PickFromPalette(*text, QStringLiteral("Lime"));
            QCOMPARE(w->Settings().PageText, TColor{0x00FF00});
            // Reset puts the text colour back to 0 but does not touch the background.
            Child<QPushButton>(*w, "btnResetColors")->click();
            QCOMPARE(w->Settings().PageText, TColor{0});
            QCOMPARE(w->Settings().BackgroundColor, std::optional<TColor>(0x123456));  // left alone

            Child<QLineEdit>(*w, "editPagePrefix")->setText(QStringLiteral("holiday"));
            Child<QPlainTextEdit>(*w, "memoHeading")->setPlainText(QStringLiteral("Line one\n<b>two</b>"));
            Button(*w, "btnCancel")->click();
            QVERIFY(!w->isVisible());
        }
        const fs::path settings = root_ / "settings";
        QVERIFY(FileText(settings / "thumbnail.dat").find("BorderColor=-1") != std::string::npos);
        // The heading memo is saved with CRLF after every line, including the last.
        QCOMPARE(FileText(settings / "heading.dat"), std::string("Line one\r\n<b>two</b>\r\n"));
        QVERIFY(fs::exists(settings / "comment.dat"));

        auto w = NewWizard();
        QVERIFY(Child<TColorPaletteButton>(*w, "cpbBorderColor")->IsNone());
        QCOMPARE(Child<TColorPaletteButton>(*w, "cpbBorderColor")->text(), QStringLiteral("None"));
        QCOMPARE(Child<QLineEdit>(*w, "editPagePrefix")->text(), QStringLiteral("holiday"));
        QCOMPARE(Child<QPlainTextEdit>(*w, "memoHeading")->toPlainText(), QStringLiteral("Line one\n<b>two</b>"));
    }

    // Seven 120 x 90 images give three files each (tn_picN.gif, tn_picN_sm.gif, tn_picN_sm.html,
    // lower-cased from PicN) plus the pages: with 2 x 2 per page that is ceil(7 / 4) = 2 pages, so
    // 7 * 3 + 2 = 23 created files.
    void sevenImagesMakeTheirPages() {
        auto w = NewWizard(MakeImages(7, 120, 90));
        std::vector<std::vector<std::string>> uploads;
        // The upload hook just records what it is given, so the test can compare it with
        // CreatedFiles().
        w->UploadFiles = [&uploads](const std::vector<std::string>& files) { uploads.push_back(files); };
        const fs::path out = root_ / "out";

        // 2 x 2 per page: two pages, numbered.
        Child<QSpinBox>(*w, "spinRows")->setValue(2);
        Child<QSpinBox>(*w, "spinCols")->setValue(2);
        RunToEnd(*w);
        QCOMPARE(Child<QLabel>(*w, "lblStatus")->text(), QStringLiteral("Processing Completed!"));
        QCOMPARE(PagesIn(out), 2);
        QVERIFY(fs::exists(out / "pictures1.html") && fs::exists(out / "pictures2.html"));
        for (int i = 1; i <= 7; ++i) {
            const std::string n = std::to_string(i);
            QVERIFY(fs::exists(out / ("tn_pic" + n + ".gif")));
            QVERIFY(fs::exists(out / ("tn_pic" + n + "_sm.gif")));
            QVERIFY(fs::exists(out / ("tn_pic" + n + "_sm.html")));
        }
        QCOMPARE(w->CreatedFiles().size(), size_t{7 * 3 + 2});
        // A completed run opens the first page once by itself; Open Page then asks a second time.
        QCOMPARE(opened_, std::vector<std::string>{(out / "pictures1.html").string()});
        QCOMPARE(Child<QLineEdit>(*w, "editFirstPage")->text(), QStr((out / "pictures1.html").string()));
        QVERIFY(Child<QLineEdit>(*w, "editFirstPage")->isVisible());
        QVERIFY(!Button(*w, "btnStop")->isEnabled());
        QVERIFY(Button(*w, "btnOpenPage")->isEnabled());
        QVERIFY(Button(*w, "btnBack")->isEnabled() && !Button(*w, "btnFinish")->isEnabled());
        Button(*w, "btnUpload")->click();
        QCOMPARE(uploads.size(), size_t{1});
        QCOMPARE(uploads[0], w->CreatedFiles());
        Button(*w, "btnOpenPage")->click();
        QCOMPARE(opened_.size(), size_t{2});

        // Back to step 2, the default 5 x 5 and a second run: one page without a number.
        Button(*w, "btnBack")->click();
        QCOMPARE(w->Step(), TThumbStep::PageLook);
        Button(*w, "btnBack")->click();
        Child<QSpinBox>(*w, "spinRows")->setValue(5);
        Child<QSpinBox>(*w, "spinCols")->setValue(5);
        // The old pages are removed so PagesIn counts only what the second run writes.
        fs::remove(out / "pictures1.html");
        fs::remove(out / "pictures2.html");
        RunToEnd(*w);
        QCOMPARE(PagesIn(out), 1);
        // 25 cells hold all seven images, so the single page is pictures.html with no number and
        // no next-page link.
        const std::string page = FileText(out / "pictures.html");
        QVERIFY(page.find("[ Next Page ]") == std::string::npos);
        QCOMPARE(opened_.back(), (out / "pictures.html").string());
    }

    void pageStyleIsChosenOnStep2AndKept() {
        {
            auto w = NewWizard(MakeImages(2, 120, 90));
            auto* style = Child<QComboBox>(*w, "cboPageStyle");
            auto* format = Child<QComboBox>(*w, "cboImageFormat");
            QCOMPARE(style->currentIndex(), 0);
            QVERIFY(style->currentText().startsWith(QStringLiteral("Classic")));
            Button(*w, "btnNext")->click();
            QVERIFY(style->isVisible());
            // Chosen by hand, the modern style brings JPEG thumbnails; step 1 may still change that.
            style->setFocus();
            // The key press changes the style as a user would, and the image format follows to
            // .jpg.
            QTest::keyClick(style, Qt::Key_Down);
            QCOMPARE(style->currentIndex(), 1);
            QCOMPARE(format->currentText(), QStringLiteral(".jpg"));
            QVERIFY(!test::SaveScreenshots(*w, QStringLiteral("thumbnail_wizard_step2_modern")).isEmpty());
            RunToEnd(*w);
            // Modern pages start with an HTML5 doctype, and the thumbnails are written as .jpg.
            QVERIFY(FileText(root_ / "out" / "pictures.html").starts_with("<!DOCTYPE html>"));
            QVERIFY(fs::exists(root_ / "out" / "tn_pic1.jpg"));
            w->close();
        }
        // The style is saved by index, PageStyle=1, and the next wizard reopens on it; psModern
        // must equal 1.
        QVERIFY(FileText(root_ / "settings" / "thumbnail.dat").find("PageStyle=1") != std::string::npos);
        auto w = NewWizard();
        QCOMPARE(Child<QComboBox>(*w, "cboPageStyle")->currentIndex(), 1);
        QCOMPARE(w->Settings().PageStyle, int32_t{psModern});
    }

    void stopEndsTheRunAfterThePageInProgress() {
        // One image per page from large 1600 x 1200 sources keeps the run busy long enough for
        // Stop to land before all seven pages are written.
        auto w = NewWizard(MakeImages(7, 1600, 1200));
        Child<QSpinBox>(*w, "spinRows")->setValue(1);
        Child<QSpinBox>(*w, "spinCols")->setValue(1);
        fs::create_directories(root_ / "out");
        Child<QLineEdit>(*w, "txtOutputFolder")->setText(QStr((root_ / "out").string()));
        Button(*w, "btnNext")->click();
        Button(*w, "btnFinish")->click();
        QVERIFY(w->Running());
        QVERIFY(!Button(*w, "btnBack")->isEnabled());
        QVERIFY(!Button(*w, "btnFinish")->isEnabled());
        auto* status = Child<QLabel>(*w, "lblStatus");
        // Waits for the first progress text so Stop is pressed while a page is being made, not
        // before the run starts.
        QTRY_VERIFY_WITH_TIMEOUT(status->text().startsWith(QStringLiteral("Processing: ")), 20000);
        QVERIFY(Button(*w, "btnStop")->isEnabled());
        Button(*w, "btnStop")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!w->Running(), 60000);
        QCOMPARE(status->text(), QStringLiteral("Processing ABORTED!"));
        // The page under way when Stop came is still finished, so at least pictures1.html exists,
        // but fewer than seven pages do.
        QVERIFY(fs::exists(root_ / "out" / "pictures1.html"));
        QVERIFY(PagesIn(root_ / "out") < 7);
        // An aborted run opens no page and leaves Open Page disabled and the first-page field
        // hidden.
        QVERIFY(opened_.empty());
        QVERIFY(!Button(*w, "btnOpenPage")->isEnabled());
        QVERIFY(!Button(*w, "btnStop")->isEnabled());
        QVERIFY(!Child<QLineEdit>(*w, "editFirstPage")->isVisible());
    }

    void closingDuringARunStopsIt() {
        auto w = NewWizard(MakeImages(7, 1600, 1200));
        Child<QSpinBox>(*w, "spinRows")->setValue(1);
        Child<QSpinBox>(*w, "spinCols")->setValue(1);
        fs::create_directories(root_ / "out");
        Child<QLineEdit>(*w, "txtOutputFolder")->setText(QStr((root_ / "out").string()));
        Button(*w, "btnNext")->click();
        Button(*w, "btnFinish")->click();
        QVERIFY(w->Running());
        // close() must end the run before it returns: Running() is false straight after, settings
        // are saved and fewer than seven pages exist.
        w->close();
        QVERIFY(!w->Running());
        QVERIFY(fs::exists(root_ / "settings" / "thumbnail.dat"));
        QVERIFY(PagesIn(root_ / "out") < 7);
        QTest::qWait(50);  // nothing the abandoned run queued may arrive now
        QVERIFY(opened_.empty());
    }

    void screenshots() {
        auto w = NewWizard(MakeImages(7, 120, 90));
        // Waits until the window is exposed so the grabs show a laid-out window.
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QVERIFY(!test::SaveScreenshots(*w, QStringLiteral("thumbnail_wizard_step1")).isEmpty());
        // The second properties tab is shot on its own as step1_table.
        Child<QTabWidget>(*w, "pcProperties")->setCurrentIndex(1);
        QVERIFY(!test::SaveScreenshots(*w, QStringLiteral("thumbnail_wizard_step1_table")).isEmpty());
        Button(*w, "btnNext")->click();
        QVERIFY(!test::SaveScreenshots(*w, QStringLiteral("thumbnail_wizard_step2")).isEmpty());
        RunToEnd(*w);
        QVERIFY(!test::SaveScreenshots(*w, QStringLiteral("thumbnail_wizard_step3_finished")).isEmpty());
    }
};

}  // namespace luma

// QTEST_MAIN supplies main(); the moc include builds the meta-object code for the Q_OBJECT class
// declared in this .cpp.
QTEST_MAIN(luma::ThumbnailWizardTest)
#include "thumbnail_wizard_test.moc"
