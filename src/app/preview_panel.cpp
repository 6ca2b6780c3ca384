#include "app/preview_panel.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QStyle>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "app/frm_preview.h"
#include "app/luma_application.h"
#include "app/qt_image.h"
#include "batch/image_pipeline.h"
#include "formats/image_component.h"
#include "util/user_prompt.h"

namespace luma {

TFitImageView::TFitImageView(QWidget* parent) : QWidget(parent), picture_(std::make_unique<QImage>()) {
    setMinimumSize(120, 90);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

TFitImageView::~TFitImageView() = default;

void TFitImageView::SetPicture(const QImage& picture) {
    *picture_ = picture;
    update();
}

const QImage& TFitImageView::Picture() const { return *picture_; }

void TFitImageView::paintEvent(QPaintEvent* /*event*/) {
    if (picture_->isNull()) return;
    // Fit into the area keeping the proportions; a picture that already fits keeps its size.
    QSize size = picture_->size();
    if (size.width() > width() || size.height() > height()) size.scale(this->size(), Qt::KeepAspectRatio);
    const QRect target((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, *picture_);
}

void TFitImageView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && OnDoubleClick) {
        OnDoubleClick();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

namespace {

// The four buttons carry a picture only; their texts are the tooltips and accessible names.
QPushButton* MakeButton(QWidget* parent, const char* name, const char* text, const QIcon& icon) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromUtf8(name));
    button->setIcon(icon);
    button->setIconSize(QSize(20, 20));
    button->setToolTip(QString::fromUtf8(text));
    button->setAccessibleName(QString::fromUtf8(text));
    button->setEnabled(false);
    return button;
}

// A turning arrow drawn with the palette's text colour, so it follows light and dark themes.
QIcon TurnIcon(const QWidget* owner, bool clockwise) {
    QIcon icon;
    for (const int scale : {1, 2}) {
        QPixmap pixmap(QSize(20, 20) * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(owner->palette().color(QPalette::ButtonText), 2.0));
        const QRectF ring(4, 4, 12, 12);
        painter.drawArc(ring, clockwise ? 120 * 16 : 60 * 16, clockwise ? -300 * 16 : 300 * 16);
        // The arrow head at the end of the arc.
        const QPointF tip = clockwise ? QPointF(14.5, 4.5) : QPointF(5.5, 4.5);
        const double dx = clockwise ? -4.0 : 4.0;
        painter.drawLine(tip, tip + QPointF(dx, -1.5));
        painter.drawLine(tip, tip + QPointF(dx * 0.4, 3.5));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace

TPreviewPanel::TPreviewPanel(TUserPrompt& prompt, QWidget* parent)
    : QWidget(parent), prompt_(prompt), image_(std::make_unique<TImageComponent>()) {
    setObjectName(QStringLiteral("tabSelectedImageRotation"));
    imgPreview = new TFitImageView(this);
    imgPreview->setObjectName(QStringLiteral("imgPreview"));
    // The buttons keep their place while no picture is shown.
    QSizePolicy policy = imgPreview->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    imgPreview->setSizePolicy(policy);
    imgPreview->OnDoubleClick = [this] {
        if (btnFullSize->isEnabled()) ShowFullSize();
    };
    btnRotateCounterClockwise = MakeButton(this, "btnRotateCounterClockwise", "Rotate Counter-Clockwise", TurnIcon(this, false));
    btnRotateClockwise = MakeButton(this, "btnRotateClockwise", "Rotate Clockwise", TurnIcon(this, true));
    btnSave = MakeButton(this, "btnSaveRotated", "Save Image (Overwrite Original File)", style()->standardIcon(QStyle::SP_DialogSaveButton));
    btnFullSize = MakeButton(this, "btnFullSize", "Preview Image Full Size", style()->standardIcon(QStyle::SP_FileDialogContentsView));

    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {btnRotateCounterClockwise, btnRotateClockwise, btnSave, btnFullSize})
        buttons->addWidget(button);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(imgPreview, 1);
    layout->addLayout(buttons);

    connect(btnRotateCounterClockwise, &QPushButton::clicked, this, &TPreviewPanel::RotateCounterClockwise);
    connect(btnRotateClockwise, &QPushButton::clicked, this, &TPreviewPanel::RotateClockwise);
    connect(btnSave, &QPushButton::clicked, this, &TPreviewPanel::SaveRotated);
    connect(btnFullSize, &QPushButton::clicked, this, &TPreviewPanel::ShowFullSize);
    UpdateControls();
}

TPreviewPanel::~TPreviewPanel() = default;

void TPreviewPanel::ShowSelectedImage(const std::optional<std::string>& path) {
    if (!path) {
        state_.Cleared();
        UpdateControls();
        return;
    }
    // Read into a component of its own: a file that cannot be opened leaves the shown image,
    // its turns and the file they belong to together, so a later save never writes one file's
    // picture over another.
    auto loaded = std::make_unique<TImageComponent>();
    try {
        loaded->LoadImageFile(*path);
    } catch (...) {
        ReportError(TLumaApplication::ExceptionText(std::current_exception()));
        return;
    }
    const bool complete = !loaded->IO().Aborting;
    // Shown as every viewer shows it; a save then writes the turned picture with EXIF saying 1.
    if (complete) TurnUprightAsRecorded(*loaded);
    image_ = std::move(loaded);
    previewPath_ = *path;
    state_.Loaded(complete);
    imgPreview->SetPicture(ToQImage(image_->ImageBuffer()));
    UpdateControls();
}

void TPreviewPanel::RotateCounterClockwise() { Turn(90); }

void TPreviewPanel::RotateClockwise() { Turn(270); }

void TPreviewPanel::Turn(double angle) {
    if (!state_.RotateEnabled()) return;
    image_->Rotate(angle, false, 0, clWhite);
    state_.Turned();
    imgPreview->SetPicture(ToQImage(image_->ImageBuffer()));
    UpdateControls();
}

void TPreviewPanel::SaveRotated() {
    if (!state_.SaveEnabled()) return;
    try {
        image_->SaveImageFile(previewPath_);
    } catch (...) {
        ReportError(TLumaApplication::ExceptionText(std::current_exception()));
        return;
    }
    // Writers that fail without throwing (an extension without a writer, unusable data) only
    // set Aborting; the file is untouched then and the turns are still unsaved.
    if (image_->IO().Aborting) {
        ReportError(image_->IO().Failure.Text());
        return;
    }
    state_.Saved();
    UpdateControls();
}

void TPreviewPanel::ShowFullSize() {
    if (!state_.FullSizeEnabled()) return;
    luma::ShowFullSize(window(), image_->ImageBuffer());
}

void TPreviewPanel::ReportError(const std::string& text) {
    prompt_.MessageBox(kApplicationTitle, text, TMsgIcon::Error, TMsgButtons::OK);
}

void TPreviewPanel::UpdateControls() {
    imgPreview->setVisible(state_.ImageVisible());
    btnRotateCounterClockwise->setEnabled(state_.RotateEnabled());
    btnRotateClockwise->setEnabled(state_.RotateEnabled());
    btnSave->setEnabled(state_.SaveEnabled());
    btnFullSize->setEnabled(state_.FullSizeEnabled());
}

}  // namespace luma
