// The preview tab of step 1 and the full-size window: quarter turns saved over the file, a save
// that cannot replace its file, the enabling of the four buttons, the full-size window's caption
// and size, and pictures of both at scale 1 and 2.

#include <QDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/frm_preview.h"
#include "app/preview_panel.h"
#include "app/qt_text.h"
#include "batch/img_settings.h"
#include "formats/camera_data.h"
#include "formats/image_component.h"
#include "modal.h"
#include "screenshot.h"
#include "support/orientation_fixture.h"
#include "util/recording_prompt.h"

namespace luma {

namespace fs = std::filesystem;

namespace {

// A picture whose orientation shows: a white field with a red band along the top and a blue
// block in the top-left corner.
void WriteImage(const fs::path& path, int32_t width, int32_t height) {
    TImageComponent image;
    TImageBuffer& buffer = image.ImageBuffer();
    buffer.Allocate(width, height, pk24RGB);
    buffer.Fill(clWhite);
    buffer.FillRect(0, 0, width - 1, height / 8, MakeColor(200, 40, 40));
    buffer.FillRect(0, 0, width / 4, height / 3, MakeColor(40, 60, 200));
    image.SaveImageFile(path.string());
}

struct TSize {
    int32_t Width = 0;
    int32_t Height = 0;
    bool operator==(const TSize&) const = default;
};

TSize FileSize(const fs::path& path) {
    TImageComponent image;
    image.LoadImageFile(path.string());
    return {image.ImageBuffer().Width(), image.ImageBuffer().Height()};
}

std::string Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What a test saw of a modal full-size window before it closed it.
struct TShownWindow {
    QString caption;
    QSize size;
    bool closedByEsc = false;
};

}  // namespace

class PreviewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    fs::path root_;
    std::unique_ptr<TRecordingPrompt> promptHolder_;
    TRecordingPrompt* prompt() { return promptHolder_.get(); }

    struct TButtons {
        bool visible, rotate, save, fullSize;
        bool operator==(const TButtons&) const = default;
    };
    // The two rotate buttons always share one state; a mismatch shows as rotate false.
    static TButtons Buttons(const TPreviewPanel& panel) {
        const bool rotate = panel.btnRotateClockwise->isEnabled() && panel.btnRotateCounterClockwise->isEnabled();
        const bool rotateEither = panel.btnRotateClockwise->isEnabled() || panel.btnRotateCounterClockwise->isEnabled();
        return {panel.imgPreview->isVisible(), rotate == rotateEither && rotate, panel.btnSave->isEnabled(),
                panel.btnFullSize->isEnabled()};
    }

private Q_SLOTS:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        root_ = fs::path(StdStr(dir_->path()));
        promptHolder_ = std::make_unique<TRecordingPrompt>();
    }

    // A photo stored on its side with an EXIF orientation shows upright, as every viewer shows
    // it; a turned copy saved over it says orientation 1, so no viewer turns it a second time.
    void photoTurnedByItsExifShowsUprightAndSavesUpright() {
        const fs::path photo = root_ / "photo.jpg";
        TImageComponent stored;
        test::MakeStoredPicture(stored.ImageBuffer(), 6, 40, 60,
                                [](int32_t x, int32_t y) { return test::Quadrants(x, y, 40, 60); });
        AddExifMarker(stored.Params().JpegMarkers, test::ExifTiffBlock(6, false));
        stored.SaveImageFile(photo.string());
        QVERIFY(!stored.IO().Aborting);

        TPreviewPanel panel(*prompt());
        panel.ShowSelectedImage(photo.string());
        QCOMPARE(panel.imgPreview->Picture().size(), QSize(40, 60));
        QTest::mouseClick(panel.btnRotateClockwise, Qt::LeftButton);
        QTest::mouseClick(panel.btnSave, Qt::LeftButton);
        QVERIFY(prompt()->messages.empty());

        TImageComponent saved;
        saved.LoadImageFile(photo.string());
        QCOMPARE(saved.Params().ExifOrientation, 1);
        QCOMPARE(FileSize(photo), (TSize{60, 40}));
        // Upright, red was top left; a clockwise turn puts it top right.
        const TRGB topRight = saved.ImageBuffer().PixelRGB(59, 0);
        QVERIFY(topRight.r > 200 && topRight.g < 60 && topRight.b < 60);
    }

    void turnsAccumulateAndSaveReplacesTheFile() {
        const fs::path a = root_ / "a.png";
        WriteImage(a, 640, 480);
        TPreviewPanel panel(*prompt());
        panel.resize(520, 300);
        panel.show();
        QCOMPARE(Buttons(panel), (TButtons{false, false, false, false}));

        panel.ShowSelectedImage(a.string());
        QCOMPARE(Buttons(panel), (TButtons{true, true, false, true}));
        QCOMPARE(panel.PreviewPath(), a.string());

        QTest::mouseClick(panel.btnRotateClockwise, Qt::LeftButton);
        QCOMPARE(panel.imgPreview->Picture().size(), QSize(480, 640));
        QCOMPARE(FileSize(a), (TSize{640, 480}));  // nothing written before save
        QVERIFY(panel.btnSave->isEnabled());
        QTest::mouseClick(panel.btnSave, Qt::LeftButton);
        QVERIFY(prompt()->messages.empty());
        QCOMPARE(FileSize(a), (TSize{480, 640}));
        QVERIFY(!panel.btnSave->isEnabled());

        // The clockwise turn moved the top-left blue block to the top-right corner.
        TImageComponent saved;
        saved.LoadImageFile(a.string());
        QCOMPARE(saved.ImageBuffer().PixelRGB(479, 0), ToRGB(MakeColor(40, 60, 200)));
        QCOMPARE(saved.ImageBuffer().PixelRGB(0, 639), ToRGB(clWhite));

        // Four clockwise turns in all end where the file started; counter-clockwise undoes one.
        for (int i = 0; i < 3; ++i) panel.RotateClockwise();
        QCOMPARE(panel.imgPreview->Picture().size(), QSize(640, 480));
        QCOMPARE(panel.PreviewImage().ImageBuffer().PixelRGB(0, 0), ToRGB(MakeColor(40, 60, 200)));
        panel.RotateCounterClockwise();
        QCOMPARE(panel.imgPreview->Picture().size(), QSize(480, 640));
        QCOMPARE(panel.PreviewImage().ImageBuffer().PixelRGB(0, 639), ToRGB(MakeColor(40, 60, 200)));
    }

    void selectionDecidesWhatIsShown() {
        const fs::path a = root_ / "a.png";
        const fs::path b = root_ / "b.bmp";
        WriteImage(a, 64, 48);
        WriteImage(b, 30, 20);
        TPreviewPanel panel(*prompt());
        panel.show();
        panel.ShowSelectedImage(a.string());
        panel.RotateClockwise();
        QVERIFY(panel.btnSave->isEnabled());

        // Turning A, then selecting B leaves save disabled.
        panel.ShowSelectedImage(b.string());
        QCOMPARE(Buttons(panel), (TButtons{true, true, false, true}));
        QCOMPARE(panel.imgPreview->Picture().size(), QSize(30, 20));

        // Two entries selected: hidden, all four disabled.
        panel.RotateClockwise();
        panel.ShowSelectedImage(std::nullopt);
        QCOMPARE(Buttons(panel), (TButtons{false, false, false, false}));

        // A file that cannot be opened is reported; the turned A stays with its own file.
        panel.ShowSelectedImage(a.string());
        panel.RotateClockwise();
        panel.ShowSelectedImage((root_ / "gone.png").string());
        QCOMPARE(prompt()->messages.size(), size_t{1});
        QCOMPARE(prompt()->messages[0].icon, TMsgIcon::Error);
        QCOMPARE(panel.PreviewPath(), a.string());
        QCOMPARE(Buttons(panel), (TButtons{true, true, true, true}));
        panel.SaveRotated();
        QCOMPARE(FileSize(a), (TSize{48, 64}));
        QCOMPARE(FileSize(b), (TSize{30, 20}));

        // A file cut short shows what the reader made of it, but a partial picture is never
        // turned and written back over the file.
        const fs::path cut = root_ / "cut.bmp";
        WriteImage(cut, 64, 48);
        fs::resize_file(cut, 200);
        panel.ShowSelectedImage(cut.string());
        QCOMPARE(panel.PreviewPath(), cut.string());
        QCOMPARE(Buttons(panel), (TButtons{true, false, false, true}));
        panel.RotateClockwise();
        panel.SaveRotated();
        QCOMPARE(fs::file_size(cut), std::uintmax_t{200});
    }

    void failedSaveKeepsTheFile() {
        const fs::path folder = root_ / "locked";
        fs::create_directories(folder);
        const fs::path a = folder / "a.bmp";
        WriteImage(a, 64, 48);
        const std::string before = Contents(a);

        TPreviewPanel panel(*prompt());
        panel.ShowSelectedImage(a.string());
        panel.RotateCounterClockwise();
        fs::permissions(a, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        // A superuser writes through permission bits; a file size limit stops the write instead.
        const bool privileged = ::geteuid() == 0;
        rlimit saved{};
        if (privileged) {
            ::getrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit tiny = saved;
            tiny.rlim_cur = 16;
            ::setrlimit(RLIMIT_FSIZE, &tiny);
        }
        panel.SaveRotated();
        if (privileged) ::setrlimit(RLIMIT_FSIZE, &saved);
        fs::permissions(folder, fs::perms::owner_all);

        QCOMPARE(prompt()->messages.size(), size_t{1});
        QCOMPARE(prompt()->messages[0].icon, TMsgIcon::Error);
        QVERIFY(!prompt()->messages[0].text.empty());
        QVERIFY(Contents(a) == before);
        QCOMPARE(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}), 1);
        // The turn is still unsaved: save can be tried again.
        QVERIFY(panel.btnSave->isEnabled());
    }

    void fullSizeWindowShowsThePictureAtItsSize() {
        const fs::path a = root_ / "a.png";
        WriteImage(a, 320, 200);
        TPreviewPanel panel(*prompt());
        panel.show();
        panel.ShowSelectedImage(a.string());
        panel.RotateClockwise();

        // Caption of an unsaved turn shows the turned size; Esc closes the window.
        auto shown = std::make_shared<TShownWindow>();
        test::WhenModalShows([shown](QWidget& dialog) {
            shown->caption = dialog.windowTitle();
            shown->size = dialog.size();
            QTest::keyClick(&dialog, Qt::Key_Escape);
            shown->closedByEsc = !dialog.isVisible();
        });
        QTest::mouseClick(panel.btnFullSize, Qt::LeftButton);
        QCOMPARE(shown->caption, QStringLiteral("200x320"));
        QCOMPARE(shown->size, QSize(200, 320));
        QVERIFY(shown->closedByEsc);

        // A double-click on the picture opens it too.
        shown->caption.clear();
        test::WhenModalShows([shown](QWidget& dialog) {
            shown->caption = dialog.windowTitle();
            dialog.close();
        });
        QTest::mouseDClick(panel.imgPreview, Qt::LeftButton, {}, panel.imgPreview->rect().center());
        QCOMPARE(shown->caption, QStringLiteral("200x320"));
    }

    void largePictureScrollsInAWindowWithinTheScreen() {
        const fs::path big = root_ / "big.png";
        WriteImage(big, 3000, 2400);
        TImageComponent work;
        TfrmPreview window;
        work.LoadImageFile(big.string());
        window.SetPicture(work.ImageBuffer());
        const QSize screen = window.screen()->geometry().size();
        QVERIFY(screen.width() < 3000 && screen.height() < 2400);
        QCOMPARE(window.size(), QSize(screen.width() - 50, screen.height() - 100));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.scrPicture->horizontalScrollBar()->isVisible());
        QVERIFY(window.scrPicture->verticalScrollBar()->isVisible());
        QCOMPARE(window.windowTitle(), QStringLiteral("3000x2400"));
        QCOMPARE(test::SaveScreenshots(window, QStringLiteral("preview_full_size_scrolled")).size(), 2);
    }

    void fileAndFirstImagePreviews() {
        const fs::path a = root_ / "a.jpg";
        WriteImage(a, 1600, 1200);
        TImageComponent work;
        TImageComponent watermark;
        auto caption = std::make_shared<QString>();
        auto grab = [caption](QWidget& dialog) {
            *caption = dialog.windowTitle();
            dialog.close();
        };

        test::WhenModalShows(grab);
        ShowFullSizeFile(nullptr, a.string(), work);
        QCOMPARE(*caption, QStringLiteral("1600x1200"));

        TImgSettings small;
        small.ImgResize = scSmall;
        small.ImgAspect = true;
        small.ImgOnlySmaller = true;
        small.ImgColors = ccNoChange;
        small.UseTextWatermark = false;
        small.UseImageWatermark = false;
        test::WhenModalShows(grab);
        ShowFirstImage(nullptr, small, a.string(), work, watermark, [](const std::string&) {});
        QCOMPARE(*caption, QStringLiteral("640x480"));

        QVERIFY_THROWS_EXCEPTION(std::exception, ShowFullSizeFile(nullptr, (root_ / "gone.png").string(), work));

        // An unreadable first file with nothing in work still opens a window that can be seen.
        TImageComponent empty;
        auto size = std::make_shared<QSize>();
        test::WhenModalShows([size](QWidget& dialog) {
            *size = dialog.size();
            dialog.close();
        });
        ShowFirstImage(nullptr, small, (root_ / "gone.jpg").string(), empty, watermark, [](const std::string&) {});
        QVERIFY(size->width() >= 100 && size->height() >= 100);
    }

    void screenshots() {
        const fs::path a = root_ / "a.png";
        WriteImage(a, 640, 480);
        TPreviewPanel panel(*prompt());
        panel.resize(560, 320);
        panel.show();
        panel.ShowSelectedImage(a.string());
        panel.RotateClockwise();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QCOMPARE(test::SaveScreenshots(panel, QStringLiteral("preview_panel")).size(), 2);

        TfrmPreview window;
        window.SetPicture(panel.PreviewImage().ImageBuffer());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(test::SaveScreenshots(window, QStringLiteral("preview_full_size")).size(), 2);
    }
};

}  // namespace luma

QTEST_MAIN(luma::PreviewTest)
#include "preview_test.moc"
