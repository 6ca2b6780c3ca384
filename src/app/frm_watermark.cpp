/*
 * Builds the watermark dialog's three tabs (text mark, image mark, preview) and keeps the preview
 * in step with the controls. The constructor fills the controls from fields_ while filling_ is
 * set, then renders once. After that, every checkbox, text, position or font change calls Render.
 * Render reads ControlFields, draws the marks on base_ into preview_'s bitmap through
 * RenderWatermarkPreview (watermark_ is its working image) and scales the result into imgPreview_.
 * Font settings live in plain members. OK stores the controls in fields_ only after
 * ConfirmWatermarkFields accepts them.
 */
#include "app/frm_watermark.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "app/chooser.h"
#include "app/image_filters.h"
#include "app/qt_text.h"
#include "app/surface_image.h"
#include "formats/image_component.h"
#include "imaging/surface.h"

namespace luma {

namespace {

// Items are added in kWatermarkPositionNames order, so an item's index is the stored position
// value.
QComboBox* PositionList(QWidget* parent) {
    auto* list = new QComboBox(parent);
    for (const char* name : kWatermarkPositionNames) list->addItem(QStr(name));
    return list;
}

// Any stored position outside the list falls back to the first entry: with N names, -1 or N give
// 0, while 2 stays 2.
int PositionIndex(int32_t position) {
    constexpr int count = static_cast<int>(std::size(kWatermarkPositionNames));
    return position >= 0 && position < count ? position : 0;
}

// Only the red, green and blue parts are taken from the stored colour; the QColor is fully opaque.
QColor ToQColor(int32_t color) {
    const auto c = static_cast<TColor>(color);
    return QColor(ColorR(c), ColorG(c), ColorB(c));
}

// The folder of `path` when that folder exists, else empty (the chooser's own default).
std::string ExistingFolderOf(const std::string& path) {
    // An empty path gives an empty result without touching the file system.
    if (path.empty()) return {};
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // The error_code overload keeps is_directory from throwing; an error counts as no folder.
    std::error_code ec;
    return !folder.empty() && std::filesystem::is_directory(folder, ec) ? folder.string() : std::string();
}

}  // namespace

TfrmWatermark::TfrmWatermark(const TWatermarkFields& fields, const TSurface& base, TChooser& chooser,
                             TUserPrompt& prompt, QWidget* parent)
    : QDialog(parent),
      fields_(fields),
      base_(base),
      chooser_(chooser),
      prompt_(prompt),
      preview_(std::make_unique<TImageComponent>()),
      watermark_(std::make_unique<TImageComponent>()) {
    setWindowTitle(QStr("Watermark Properties"));
    BuildControls();
    // FillControls sets filling_ so the signals its setters fire do not each render. The single
    // Render after it draws the first preview.
    FillControls();
    Render();
}

TfrmWatermark::~TfrmWatermark() = default;

const TSurface& TfrmWatermark::PreviewBitmap() const { return preview_->Bitmap(); }

void TfrmWatermark::BuildControls() {
    tabs_ = new QTabWidget(this);

    auto* textPage = new QWidget(tabs_);
    chkUseText_ = new QCheckBox(QStr("Use Text Watermark"), textPage);
    chkUseText_->setObjectName(QStr("chkUseText"));
    lblText_ = new QLabel(QStr("Watermark &Text:"), textPage);
    edtText_ = new QLineEdit(textPage);
    edtText_->setObjectName(QStr("edtText"));
    // The buddy lets the label's &T mnemonic move focus to the text field.
    lblText_->setBuddy(edtText_);
    lblFont_ = new QLabel(QStr("Watermark Font:"), textPage);
    lblSample_ = new QLabel(textPage);
    lblSample_->setObjectName(QStr("lblSample"));
    // Auto-filled background makes the label paint the Window colour that ApplySampleFont puts in
    // its palette.
    lblSample_->setAutoFillBackground(true);
    lblSample_->setFrameShape(QFrame::StyledPanel);
    lblSample_->setMinimumHeight(40);
    btnFont_ = new QPushButton(QStr("Font..."), textPage);
    btnFont_->setObjectName(QStr("btnFont"));
    lblTextPosition_ = new QLabel(QStr("Watermark Position:"), textPage);
    cmbTextPosition_ = PositionList(textPage);
    cmbTextPosition_->setObjectName(QStr("cmbTextPosition"));
    lblTextPosition_->setBuddy(cmbTextPosition_);
    auto* textGrid = new QGridLayout(textPage);
    textGrid->addWidget(chkUseText_, 0, 0, 1, 3);
    textGrid->addWidget(lblText_, 1, 0);
    textGrid->addWidget(edtText_, 1, 1, 1, 2);
    textGrid->addWidget(lblFont_, 2, 0);
    textGrid->addWidget(lblSample_, 2, 1);
    textGrid->addWidget(btnFont_, 2, 2);
    textGrid->addWidget(lblTextPosition_, 3, 0);
    textGrid->addWidget(cmbTextPosition_, 3, 1);
    textGrid->setColumnStretch(1, 1);
    textGrid->setRowStretch(4, 1);
    tabs_->addTab(textPage, QStr("Text Watermark"));

    auto* imagePage = new QWidget(tabs_);
    chkUseImage_ = new QCheckBox(QStr("Use Image Watermark"), imagePage);
    chkUseImage_->setObjectName(QStr("chkUseImage"));
    lblImage_ = new QLabel(QStr("Watermark Image:"), imagePage);
    edtImage_ = new QLineEdit(imagePage);
    edtImage_->setObjectName(QStr("edtImage"));
    lblImage_->setBuddy(edtImage_);
    btnBrowse_ = new QPushButton(QStr("Browse..."), imagePage);
    btnBrowse_->setObjectName(QStr("btnBrowse"));
    lblImagePosition_ = new QLabel(QStr("Watermark Position:"), imagePage);
    cmbImagePosition_ = PositionList(imagePage);
    cmbImagePosition_->setObjectName(QStr("cmbImagePosition"));
    lblImagePosition_->setBuddy(cmbImagePosition_);
    auto* imageGrid = new QGridLayout(imagePage);
    imageGrid->addWidget(chkUseImage_, 0, 0, 1, 3);
    imageGrid->addWidget(lblImage_, 1, 0);
    imageGrid->addWidget(edtImage_, 1, 1);
    imageGrid->addWidget(btnBrowse_, 1, 2);
    imageGrid->addWidget(lblImagePosition_, 2, 0);
    imageGrid->addWidget(cmbImagePosition_, 2, 1);
    imageGrid->setColumnStretch(1, 1);
    imageGrid->setRowStretch(3, 1);
    tabs_->addTab(imagePage, QStr("Image Watermark"));

    auto* previewPage = new QWidget(tabs_);
    imgPreview_ = new QLabel(previewPage);
    imgPreview_->setObjectName(QStr("imgPreview"));
    imgPreview_->setAlignment(Qt::AlignCenter);
    imgPreview_->setMinimumSize(160, 120);
    // The Ignored policy keeps the pixmap's size from driving the layout. The label takes the
    // space the tab gives it, and ShowPreview rescales to that.
    imgPreview_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // The filter catches double-clicks and resizes on the preview label; see eventFilter.
    imgPreview_->installEventFilter(this);
    btnPreviewFirst_ = new QPushButton(QStr("   Preview First Image..."), previewPage);
    btnPreviewFirst_->setObjectName(QStr("btnPreviewFirst"));
    auto* previewBox = new QVBoxLayout(previewPage);
    previewBox->addWidget(imgPreview_, 1);
    auto* previewButtons = new QHBoxLayout();
    previewButtons->addWidget(btnPreviewFirst_);
    previewButtons->addStretch(1);
    previewBox->addLayout(previewButtons);
    tabs_->addTab(previewPage, QStr("Image Preview"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* box = new QVBoxLayout(this);
    box->addWidget(tabs_, 1);
    box->addWidget(buttons);
    resize(480, 400);

    // accepted goes to the overridden accept, which can keep the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmWatermark::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfrmWatermark::reject);
    // Enabling is updated before rendering, so the preview and the controls follow the new check
    // state together.
    connect(chkUseText_, &QCheckBox::toggled, this, [this] {
        UpdateEnabling();
        Render();
    });
    connect(chkUseImage_, &QCheckBox::toggled, this, [this] {
        UpdateEnabling();
        Render();
    });
    // The sample label echoes the typed text in the chosen font and colour.
    connect(edtText_, &QLineEdit::textChanged, this, [this](const QString& text) {
        lblSample_->setText(text);
        Render();
    });
    connect(edtImage_, &QLineEdit::textChanged, this, [this] { Render(); });
    connect(cmbTextPosition_, &QComboBox::currentIndexChanged, this, [this] { Render(); });
    connect(cmbImagePosition_, &QComboBox::currentIndexChanged, this, [this] { Render(); });
    connect(btnFont_, &QPushButton::clicked, this, [this] { FontClick(); });
    connect(btnBrowse_, &QPushButton::clicked, this, [this] { BrowseClick(); });
    // This calls the member ShowFullSize, which forwards to OnShowFullSize, not the free function
    // of the same name.
    connect(btnPreviewFirst_, &QPushButton::clicked, this, [this] { ShowFullSize(); });
}

void TfrmWatermark::FillControls() {
    filling_ = true;
    chkUseText_->setChecked(fields_.UseTextWatermark);
    chkUseImage_->setChecked(fields_.UseImageWatermark);
    edtText_->setText(QStr(fields_.WatermarkText));
    // The sample is set directly because textChanged fires only on a real change.
    lblSample_->setText(edtText_->text());
    edtImage_->setText(QStr(fields_.WatermarkImage));
    cmbTextPosition_->setCurrentIndex(PositionIndex(fields_.TextPosition));
    cmbImagePosition_->setCurrentIndex(PositionIndex(fields_.ImagePosition));
    fontName_ = fields_.TextFontName;
    fontSize_ = fields_.TextFontSize;
    bold_ = fields_.TextFontBold;
    italic_ = fields_.TextFontItalics;
    underline_ = fields_.TextFontUnderline;
    fontColor_ = fields_.TextFontColor;
    // These calls are made explicitly because the toggled handlers fire only when a check state
    // actually changes, and the font has no control of its own that signals.
    ApplySampleFont();
    UpdateEnabling();
    filling_ = false;
}

void TfrmWatermark::UpdateEnabling() {
    // WatermarkEnabling decides, from both checkboxes, which group of controls is usable.
    const TWatermarkEnabling on = WatermarkEnabling(chkUseText_->isChecked(), chkUseImage_->isChecked());
    for (QWidget* w : std::initializer_list<QWidget*>{lblText_, edtText_, lblFont_, lblSample_, btnFont_,
                                                      lblTextPosition_, cmbTextPosition_}) {
        w->setEnabled(on.TextControls);
    }
    for (QWidget* w :
         std::initializer_list<QWidget*>{lblImage_, edtImage_, btnBrowse_, lblImagePosition_, cmbImagePosition_}) {
        w->setEnabled(on.ImageControls);
    }
}

void TfrmWatermark::ApplySampleFont() {
    QFont font(QStr(fontName_));
    // The marks are drawn at 96 pixels per inch; the sample shows the same pixel size.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(fontSize_ * 96.0 / 72.0))));
    font.setBold(bold_);
    font.setItalic(italic_);
    font.setUnderline(underline_);
    lblSample_->setFont(font);
    QPalette palette = lblSample_->palette();
    // The sample's background takes the palette's Button colour, and its text takes the stored
    // font colour.
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    palette.setColor(QPalette::WindowText, ToQColor(fontColor_));
    lblSample_->setPalette(palette);
}

// Position indexes are read straight from the combos; PositionList filled them in position order,
// so each index is the stored value.
TWatermarkFields TfrmWatermark::ControlFields() const {
    TWatermarkFields f;
    f.UseTextWatermark = chkUseText_->isChecked();
    f.UseImageWatermark = chkUseImage_->isChecked();
    f.WatermarkText = StdStr(edtText_->text());
    f.WatermarkImage = StdStr(edtImage_->text());
    f.TextPosition = cmbTextPosition_->currentIndex();
    f.ImagePosition = cmbImagePosition_->currentIndex();
    f.TextFontName = fontName_;
    f.TextFontSize = fontSize_;
    f.TextFontBold = bold_;
    f.TextFontItalics = italic_;
    f.TextFontUnderline = underline_;
    f.TextFontColor = fontColor_;
    return f;
}

void TfrmWatermark::Render() {
    // While FillControls sets the controls, each setter's signal lands here and returns, leaving
    // one Render after filling.
    if (filling_) return;
    RenderWatermarkPreview(base_, ControlFields(), preview_->Bitmap(), *watermark_);
    ShowPreview();
}

void TfrmWatermark::ShowPreview() {
    // A null image clears the label, so no stale pixmap stays on show.
    const QImage image = SurfaceToImage(preview_->Bitmap());
    if (image.isNull()) {
        imgPreview_->clear();
        return;
    }
    // The image is scaled to the label size times the device pixel ratio, and the pixmap is tagged
    // with that ratio, so it stays sharp on dense screens. For example, an 800x600 image in a
    // 320x200 label at ratio 2 fits 640x400 device pixels as 533x400, shown at about 266x200.
    const qreal ratio = imgPreview_->devicePixelRatioF();
    QPixmap pixmap = QPixmap::fromImage(
        image.scaled(imgPreview_->size() * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(ratio);
    imgPreview_->setPixmap(pixmap);
}

void TfrmWatermark::FontClick() {
    // Only the font parts go to the font chooser; the colour is asked for separately below.
    const TFontChoice current{fontName_, fontSize_, bold_, italic_, underline_};
    const std::optional<TFontChoice> font = chooser_.ChooseFont(current);
    // Cancelling the font chooser leaves font and colour unchanged and skips the re-render.
    if (!font) return;
    fontName_ = font->Name;
    fontSize_ = font->Size;
    bold_ = font->Bold;
    italic_ = font->Italic;
    underline_ = font->Underline;
    // The font chooser has no colour of its own: the colour follows it, and cancelling it keeps
    // the colour.
    if (const std::optional<TColor> color = chooser_.ChooseColor(static_cast<TColor>(fontColor_))) {
        fontColor_ = static_cast<int32_t>(*color);
    }
    ApplySampleFont();
    Render();
}

void TfrmWatermark::BrowseClick() {
    const std::string current = StdStr(edtImage_->text());
    // The chooser opens in the current image's folder when that folder exists; only the first
    // chosen file is used.
    const std::vector<std::string> chosen = chooser_.OpenImages("Open", ImageOpenFilters(), ExistingFolderOf(current));
    if (chosen.empty()) return;
    // Setting the text fires textChanged, which re-renders the preview.
    edtImage_->setText(QStr(chosen.front()));
}

void TfrmWatermark::ShowFullSize() {
    // Nothing happens when no handler is set.
    if (OnShowFullSize) OnShowFullSize(preview_->ImageBuffer());
}

void TfrmWatermark::accept() {
    const TWatermarkFields edited = ControlFields();
    // When ConfirmWatermarkFields refuses, nothing is stored and the dialog stays open; fields_
    // changes only on success.
    if (!ConfirmWatermarkFields(edited, prompt_)) return;
    fields_ = edited;
    QDialog::accept();
}

bool TfrmWatermark::eventFilter(QObject* watched, QEvent* event) {
    if (watched == imgPreview_) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            ShowFullSize();
            // The double-click is consumed and goes no further.
            return true;
        }
        // A resize rescales the kept rendering to the new label size without redrawing the marks,
        // and the event is still passed on.
        if (event->type() == QEvent::Resize) ShowPreview();
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace luma
