// The "Watermark Properties" dialog: OK stores and Cancel does not, the missing-file warning keeps
// it open, the controls follow the check boxes, every change re-draws the preview exactly as a run
// would, the choosers it opens, EditWatermark over a preset, and a picture of every tab.

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <filesystem>

#include "app/edit_watermark.h"
#include "app/frm_watermark.h"
#include "app/image_filters.h"
#include "batch/settings_file.h"
#include "formats/image_component.h"
#include "imaging/canvas.h"
#include "modal.h"
#include "recording_chooser.h"
#include "screenshot.h"
#include "util/recording_prompt.h"

namespace luma {

namespace fs = std::filesystem;

namespace {

// Fills a 24-bit image with one colour, paints a black band across the top, and saves it under the
// given path.
void WriteImage(const fs::path& path, int32_t width, int32_t height, TColor color) {
    TImageComponent image;
    image.ImageBuffer().Allocate(width, height, pk24RGB);
    image.ImageBuffer().Fill(color);
    // A frame, so that the mark's edges show in the pictures.
    image.Bitmap().Canvas().Brush.Color = 0x000000;
    image.Bitmap().Canvas().FillRect({0, 0, width, 2});
    image.SaveImageFile(path.string());
}

// Equal only for the same size and pixel format; each row is compared just up to its last used
// byte, rounded up: 400 pixels at 24 bits are 1200 bytes, 5 pixels at 1 bit one byte, so padding
// past the row never counts.
bool SamePixels(const TSurface& a, const TSurface& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.Format() != b.Format()) return false;
    const size_t rowBytes = (static_cast<size_t>(a.Width()) * static_cast<size_t>(a.BitsPerPixel()) + 7) / 8;
    for (int32_t y = 0; y < a.Height(); ++y) {
        if (std::memcmp(a.Row(y), b.Row(y), rowBytes) != 0) return false;
    }
    return true;
}

template <typename T>
T* Child(QWidget& dialog, const char* name) {
    T* child = dialog.findChild<T*>(QString::fromLatin1(name));
    if (child == nullptr) qFatal("no child %s", name);
    return child;
}

// Clicks a standard button of the dialog's first button box.
void Click(QWidget& dialog, QDialogButtonBox::StandardButton which) {
    dialog.findChild<QDialogButtonBox*>()->button(which)->click();
}

}  // namespace

// dir_, the mark image and the base picture are made once in initTestCase and shared by every
// test.
class WatermarkDialogTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    fs::path root_;
    std::string markPath_;
    // 400 by 300 gradient used as the preview base.
    TImageComponent base_;
    TRecordingPrompt prompt_;
    // Records each font, colour and image request and hands out queued answers in order.
    test::TRecordingChooser chooser_;

    // Both marks on; the font and colour here are what the font test expects the chooser to be
    // offered.
    TWatermarkFields Fields() const {
        TWatermarkFields f;
        f.UseTextWatermark = true;
        f.UseImageWatermark = true;
        f.WatermarkText = "Holiday 2026";
        f.WatermarkImage = markPath_;
        f.TextPosition = 4;
        f.ImagePosition = 2;
        f.TextFontName = "DejaVu Sans";
        f.TextFontSize = 20;
        f.TextFontBold = true;
        f.TextFontColor = 0x0000FF;
        return f;
    }

    // Resets the prompt and the chooser first, so request and message counts start at zero for
    // each dialog.
    std::unique_ptr<TfrmWatermark> NewDialog(const TWatermarkFields& fields) {
        prompt_ = TRecordingPrompt();
        chooser_ = test::TRecordingChooser();
        auto dialog = std::make_unique<TfrmWatermark>(fields, base_.Bitmap(), chooser_, prompt_);
        dialog->show();
        return dialog;
    }

    // The preview equals what a run draws with the fields the controls show.
    static bool PreviewMatchesControls(const TfrmWatermark& dialog, const TSurface& base) {
        TSurface expected;
        TImageComponent mark;
        // Draws into a fresh surface from ControlFields, the values on screen, which differ from
        // Fields until OK stores them.
        RenderWatermarkPreview(base, dialog.ControlFields(), expected, mark);
        return SamePixels(dialog.PreviewBitmap(), expected);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        // std::filesystem path of the temporary folder, used to build the mark and other file
        // paths.
        root_ = fs::path(dir_.path().toStdString());
        markPath_ = (root_ / "mark.bmp").string();
        WriteImage(markPath_, 90, 50, 0xC08030);
        // A gradient base, as a photograph would be.
        base_.ImageBuffer().Allocate(400, 300, pk24RGB);
        for (int32_t y = 0; y < 300; ++y) {
            for (int32_t x = 0; x < 400; ++x) {
                // Red goes from 0 at x = 0 to 255 at x = 399, blue likewise down the rows, green
                // stays 180.
                base_.Bitmap().SetPixel(x, y, MakeColor(static_cast<uint8_t>(x * 255 / 399), 180,
                                                        static_cast<uint8_t>(y * 255 / 299)));
            }
        }
    }

    void okStoresTheControlsCancelStoresNothing() {
        const TWatermarkFields original = Fields();
        {
            // Inside a block, so the cancelled dialog is destroyed before the second one is made.
            auto dialog = NewDialog(original);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Watermark Properties"));
            QCOMPARE(dialog->ControlFields(), original);
            Child<QLineEdit>(*dialog, "edtText")->setText(QStringLiteral("Changed"));
            Child<QComboBox>(*dialog, "cmbImagePosition")->setCurrentIndex(3);
            Click(*dialog, QDialogButtonBox::Cancel);
            QCOMPARE(dialog->result(), int(QDialog::Rejected));
            // Cancel leaves the stored fields as passed in, despite the edited controls.
            QCOMPARE(dialog->Fields(), original);
        }
        auto dialog = NewDialog(original);
        Child<QLineEdit>(*dialog, "edtText")->setText(QStringLiteral("Changed"));
        Child<QComboBox>(*dialog, "cmbImagePosition")->setCurrentIndex(3);
        Child<QCheckBox>(*dialog, "chkUseText")->setChecked(false);
        Click(*dialog, QDialogButtonBox::Ok);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        TWatermarkFields expected = original;
        expected.WatermarkText = "Changed";
        expected.ImagePosition = 3;
        expected.UseTextWatermark = false;
        // OK stores every control: new text, image position 3 and the text mark off.
        QCOMPARE(dialog->Fields(), expected);
        QVERIFY(prompt_.messages.empty());
    }

    void okWithAMissingImageWarnsAndStaysOpen() {
        TWatermarkFields fields = Fields();
        fields.WatermarkImage = (root_ / "gone.png").string();
        auto dialog = NewDialog(fields);
        // The image path does not exist, so OK shows a warning and neither closes nor stores.
        Click(*dialog, QDialogButtonBox::Ok);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->Fields(), fields);
        QCOMPARE(prompt_.messages.size(), size_t(1));
        QCOMPARE(prompt_.messages[0].caption, std::string("File Not Found"));
        QCOMPARE(prompt_.messages[0].text, std::string("The image file specified for the watermark could not be "
                                                       "found.\r\n\r\nPlease check the image path."));
        QCOMPARE(prompt_.messages[0].icon, TMsgIcon::Warning);
        // Only the text mark ticked, with an empty path: OK closes.
        Child<QCheckBox>(*dialog, "chkUseImage")->setChecked(false);
        Child<QLineEdit>(*dialog, "edtImage")->clear();
        Click(*dialog, QDialogButtonBox::Ok);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(prompt_.messages.size(), size_t(1));
        QVERIFY(!dialog->Fields().UseImageWatermark);
    }

    void controlsFollowTheirCheckBoxes() {
        TWatermarkFields fields = Fields();
        fields.UseImageWatermark = false;
        auto dialog = NewDialog(fields);
        auto* useText = Child<QCheckBox>(*dialog, "chkUseText");
        auto* useImage = Child<QCheckBox>(*dialog, "chkUseImage");
        const QList<QWidget*> text{Child<QLineEdit>(*dialog, "edtText"), Child<QPushButton>(*dialog, "btnFont"),
                                   Child<QComboBox>(*dialog, "cmbTextPosition")};
        const QList<QWidget*> image{Child<QLineEdit>(*dialog, "edtImage"), Child<QPushButton>(*dialog, "btnBrowse"),
                                    Child<QComboBox>(*dialog, "cmbImagePosition")};
        // Each pair sets both boxes; each group's controls follow their own box, and both boxes
        // stay enabled.
        for (const auto& [textOn, imageOn] : {std::pair{true, false}, std::pair{false, true}, std::pair{false, false}}) {
            useText->setChecked(textOn);
            useImage->setChecked(imageOn);
            for (QWidget* w : text) QCOMPARE(w->isEnabled(), textOn);
            for (QWidget* w : image) QCOMPARE(w->isEnabled(), imageOn);
            QVERIFY(useText->isEnabled() && useImage->isEnabled());
        }
    }

    // Every kind of change draws the preview again, each time equal to what a run draws.
    void everyChangeRendersThePreview() {
        auto dialog = NewDialog(Fields());
        QVERIFY(PreviewMatchesControls(*dialog, base_.Bitmap()));
        // The marks change the preview, so it differs from the bare base.
        QVERIFY(!SamePixels(dialog->PreviewBitmap(), base_.Bitmap()));
        // Order matters: each change must alter the previous preview; after text off and image on,
        // a missing image path leaves no mark at all.
        const std::vector<std::pair<const char*, std::function<void()>>> changes{
            {"text", [&] { Child<QLineEdit>(*dialog, "edtText")->setText(QStringLiteral("WWWW WWWW")); }},
            {"text position", [&] { Child<QComboBox>(*dialog, "cmbTextPosition")->setCurrentIndex(3); }},
            {"image position", [&] { Child<QComboBox>(*dialog, "cmbImagePosition")->setCurrentIndex(6); }},
            {"image off", [&] { Child<QCheckBox>(*dialog, "chkUseImage")->setChecked(false); }},
            {"text off", [&] { Child<QCheckBox>(*dialog, "chkUseText")->setChecked(false); }},
            {"image on", [&] { Child<QCheckBox>(*dialog, "chkUseImage")->setChecked(true); }},
            {"image path missing", [&] { Child<QLineEdit>(*dialog, "edtImage")->setText(QStringLiteral("/nowhere.bmp")); }},
        };
        for (const auto& [name, change] : changes) {
            TSurface previous;
            previous.Assign(dialog->PreviewBitmap());
            change();
            QVERIFY2(PreviewMatchesControls(*dialog, base_.Bitmap()), name);
            QVERIFY2(!SamePixels(previous, dialog->PreviewBitmap()), name);
        }
        // That last state draws nothing, so the preview equals the base.
        QVERIFY(SamePixels(dialog->PreviewBitmap(), base_.Bitmap()));
        // The sample label shows the text typed by the first change.
        QCOMPARE(Child<QLabel>(*dialog, "lblSample")->text(), QStringLiteral("WWWW WWWW"));
    }

    void fontButtonTakesFontAndColour() {
        auto dialog = NewDialog(Fields());
        // The font answer reads name, size, bold, italic, underline; the colour is asked for after
        // the font.
        chooser_.fontAnswers.push_back(TFontChoice{"DejaVu Serif", 28, false, true, true});
        chooser_.colorAnswers.push_back(TColor{0x00FF00});
        TSurface previous;
        previous.Assign(dialog->PreviewBitmap());
        Child<QPushButton>(*dialog, "btnFont")->click();
        QCOMPARE(chooser_.requests.size(), size_t(2));
        QCOMPARE(chooser_.requests[0].kind, std::string("ChooseFont"));
        // The chooser is offered the current font: DejaVu Sans, 20, bold.
        QCOMPARE(*chooser_.requests[0].font, (TFontChoice{"DejaVu Sans", 20, true, false, false}));
        QCOMPARE(chooser_.requests[1].kind, std::string("ChooseColor"));
        QCOMPARE(*chooser_.requests[1].color, TColor{0x0000FF});
        QVERIFY(PreviewMatchesControls(*dialog, base_.Bitmap()));
        QVERIFY(!SamePixels(previous, dialog->PreviewBitmap()));
        const QFont sample = Child<QLabel>(*dialog, "lblSample")->font();
        QVERIFY(sample.italic() && sample.underline() && !sample.bold());
        Click(*dialog, QDialogButtonBox::Ok);
        const TWatermarkFields stored = dialog->Fields();
        QCOMPARE(stored.TextFontName, std::string("DejaVu Serif"));
        QCOMPARE(stored.TextFontSize, 28);
        QVERIFY(!stored.TextFontBold && stored.TextFontItalics && stored.TextFontUnderline);
        QCOMPARE(stored.TextFontColor, 0x00FF00);

        // Cancelling the font chooser changes nothing and asks for no colour.
        auto again = NewDialog(Fields());
        Child<QPushButton>(*again, "btnFont")->click();
        QCOMPARE(chooser_.requests.size(), size_t(1));
        QCOMPARE(again->ControlFields(), Fields());
    }

    void browseOffersTheImageTypesInThePathsFolder() {
        TWatermarkFields fields = Fields();
        fields.UseImageWatermark = true;
        auto dialog = NewDialog(fields);
        const std::string other = (root_ / "other.bmp").string();
        WriteImage(other, 40, 40, 0x00FFFF);
        // Answer for the image chooser: a list with one path.
        chooser_.imageAnswers.push_back({other});
        Child<QPushButton>(*dialog, "btnBrowse")->click();
        QCOMPARE(chooser_.requests.size(), size_t(1));
        QCOMPARE(chooser_.requests[0].kind, std::string("OpenImages"));
        QCOMPARE(chooser_.requests[0].filters, ImageOpenFilters());
        // The chooser starts in the folder of the path already in the box.
        QCOMPARE(chooser_.requests[0].startFolder, root_.string());
        QCOMPARE(Child<QLineEdit>(*dialog, "edtImage")->text(), QString::fromStdString(other));
        QVERIFY(PreviewMatchesControls(*dialog, base_.Bitmap()));

        // A path in a folder that does not exist starts the chooser in its own default.
        Child<QLineEdit>(*dialog, "edtImage")->setText(QStringLiteral("/no/such/folder/x.bmp"));
        Child<QPushButton>(*dialog, "btnBrowse")->click();
        QCOMPARE(chooser_.requests[1].startFolder, std::string());
        QCOMPARE(Child<QLineEdit>(*dialog, "edtImage")->text(), QStringLiteral("/no/such/folder/x.bmp"));
    }

    void fullSizeOpensOnThePreviewImage() {
        auto dialog = NewDialog(Fields());
        int calls = 0;
        bool sameImage = true;
        // Counts the calls and checks that the buffer passed is the preview image's own buffer at
        // the base's 400 by 300, not a copy.
        dialog->OnShowFullSize = [&](const TImageBuffer& image) {
            ++calls;
            sameImage = sameImage && &image == &dialog->PreviewImage().ImageBuffer() && image.Width() == 400 &&
                        image.Height() == 300;
        };
        // Index 2 is the preview tab.
        dialog->findChild<QTabWidget*>()->setCurrentIndex(2);
        // The button and a double click on the preview each open the full size view once, two
        // calls in all.
        Child<QPushButton>(*dialog, "btnPreviewFirst")->click();
        QTest::mouseDClick(Child<QLabel>(*dialog, "imgPreview"), Qt::LeftButton);
        QCOMPARE(calls, 2);
        QVERIFY(sameImage);
    }

    void editWatermarkWorksOnTheCurrentPreset() {
        const fs::path folder = root_ / "settings";
        fs::create_directories(folder);
        TBatchSettings settings(folder.string() + "/");
        const std::string source = (root_ / "photo.bmp").string();
        WriteImage(source, 320, 200, 0x808080);
        TImageComponent work, mark;
        // No preset chosen: nothing opens.
        settings.CurrentPreset = 0;
        QVERIFY(!EditWatermark(settings, source, work, mark, prompt_, chooser_, nullptr));

        settings.CurrentPreset = 1;
        // A reference into settings, so the checks below see whatever EditWatermark stores there.
        TImgSettings& preset = *settings.Current();
        StoreWatermarkFields(Fields(), preset);
        // No resize and no colour change keep the working picture at 320 wide and grey.
        preset.ImgResize = scNoResize;
        preset.ImgColors = ccNoChange;
        const TImgSettings before = preset;
        bool cleanBase = false;
        test::WhenModalShows([&](QWidget& dialog) {
            auto& frm = dynamic_cast<TfrmWatermark&>(dialog);
            // The base holds the picture without the stored marks (the image mark would cover
            // the top right corner).
            cleanBase = work.Bitmap().Width() == 320 && work.Bitmap().Pixel(315, 20) == 0x808080;
            Child<QLineEdit>(frm, "edtText")->setText(QStringLiteral("Cancelled"));
            Click(frm, QDialogButtonBox::Cancel);
        });
        // Cancel returns false and leaves the preset's watermark fields unchanged.
        QVERIFY(!EditWatermark(settings, source, work, mark, prompt_, chooser_, nullptr));
        QVERIFY(cleanBase);
        QCOMPARE(WatermarkFieldsOf(preset), WatermarkFieldsOf(before));

        test::WhenModalShows([&](QWidget& dialog) {
            Child<QLineEdit>(dialog, "edtText")->setText(QStringLiteral("Stored"));
            Click(dialog, QDialogButtonBox::Ok);
        });
        // OK returns true and stores the typed text into the preset; its colour setting is left as
        // it was.
        QVERIFY(EditWatermark(settings, source, work, mark, prompt_, chooser_, nullptr));
        QCOMPARE(preset.WatermarkText, std::string("Stored"));
        QCOMPARE(preset.ImgColors, before.ImgColors);
    }

    void opensCentredOverItsParent() {
        QWidget owner;
        owner.setGeometry(100, 80, 900, 700);
        owner.show();
        TfrmWatermark dialog(Fields(), base_.Bitmap(), chooser_, prompt_, &owner);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Frame centres of dialog and owner within 2 pixels of each other, counted as the sum of x
        // and y distances.
        QVERIFY((dialog.frameGeometry().center() - owner.frameGeometry().center()).manhattanLength() <= 2);
    }

    void picturesOfEveryTab() {
        auto dialog = NewDialog(Fields());
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        auto* tabs = dialog->findChild<QTabWidget*>();
        const char* names[] = {"watermark_text_tab", "watermark_image_tab", "watermark_preview_tab"};
        // Each tab gives two pictures, the second twice the size of the first in both directions.
        for (int i = 0; i < 3; ++i) {
            tabs->setCurrentIndex(i);
            QCoreApplication::processEvents();
            const QStringList shots = test::SaveScreenshots(*dialog, QString::fromLatin1(names[i]));
            QCOMPARE(shots.size(), 2);
            QCOMPARE(QImage(shots[1]).size(), QImage(shots[0]).size() * 2);
        }
        QCOMPARE(tabs->tabText(0), QStringLiteral("Text Watermark"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Image Watermark"));
        QCOMPARE(tabs->tabText(2), QStringLiteral("Image Preview"));
    }
};

}  // namespace luma

// Generates main(), which creates the application object and runs every private slot as a test.
QTEST_MAIN(luma::WatermarkDialogTest)
#include "watermark_dialog_test.moc"
