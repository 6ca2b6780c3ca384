/*
 * Builds the modal preview window: a frameless scroll area, anchored top-left, holding a label
 * that carries the picture as a pixmap. SetPicture converts the buffer into picture_, captions the
 * window with the buffer's width and height, then sizes and centres the window. The free functions
 * create the window on the stack and block in exec until it closes.
 */
#include "app/frm_preview.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/qt_image.h"
#include "app/widget_placement.h"
#include "batch/preview_rules.h"
#include "formats/image_component.h"

namespace luma {

namespace {

// Window size used when picture_ is null; the screen limit below still applies to it.
constexpr int kEmptyWidth = 320;
constexpr int kEmptyHeight = 240;

}  // namespace

TfrmPreview::TfrmPreview(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmPreview"));
    setWindowTitle(QStringLiteral("Preview"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scrPicture = new QScrollArea(this);
    scrPicture->setFrameShape(QFrame::NoFrame);
    scrPicture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    imgPicture = new QLabel(scrPicture);
    imgPicture->setObjectName(QStringLiteral("imgPicture"));
    scrPicture->setWidget(imgPicture);
    layout->addWidget(scrPicture);
}

void TfrmPreview::SetPicture(const TImageBuffer& image) {
    picture_ = ToQImage(image);
    imgPicture->setPixmap(QPixmap::fromImage(picture_));
    // The label is sized to the picture, so the scroll area offers scroll bars whenever the
    // picture is larger than its viewport.
    imgPicture->resize(picture_.size());
    setWindowTitle(QStringLiteral("%1x%2").arg(image.Width()).arg(image.Height()));
    SizeToPicture();
}

void TfrmPreview::SizeToPicture() {
    // The limit follows the parent's screen, where the preview opens. With no parent, the primary
    // screen is used; if that is null too, the size is not clipped at all.
    const QScreen* screen = parentWidget() != nullptr ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    // With no picture at all (a first file that could not be read) the window still opens at a
    // size that can be found and closed.
    const bool empty = picture_.isNull();
    int width = empty ? kEmptyWidth : picture_.width();
    int height = empty ? kEmptyHeight : picture_.height();
    if (screen != nullptr) {
        const QSize screenSize = screen->geometry().size();
        const TPreviewWindowSize size = PreviewWindowSize(width, height, screenSize.width(), screenSize.height());
        width = size.Width;
        height = size.Height;
    }
    resize(width, height);
    CenterWidget(*this);
}

void ShowFullSize(QWidget* parent, const TImageBuffer& image) {
    // The window is destroyed as soon as exec returns.
    TfrmPreview window(parent);
    window.SetPicture(image);
    window.exec();
}

void ShowFullSizeFile(QWidget* parent, const std::string& path, TImageComponent& work) {
    // If LoadImageFile throws, ShowFullSize is skipped and no window opens.
    work.LoadImageFile(path);
    ShowFullSize(parent, work.ImageBuffer());
}

}  // namespace luma
