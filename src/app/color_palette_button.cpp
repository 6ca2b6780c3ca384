/*
 * Builds the drop-down colour button. Each palette entry, the optional "None" entry and the full
 * chooser all go through SetColor and then emit ColorChanged; a call to SetColor from code emits
 * nothing. SetColor keeps the colour in color_ and sets the caption, and Repaint then reads that
 * caption through IsNone to size and draw the swatch. SetColor must therefore set the caption
 * before it calls Repaint.
 */
#include "app/color_palette_button.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

#include "app/qt_text.h"

namespace luma {

namespace {

// The red channel sits in the low byte, following the 0x00BBGGRR layout; "Red" (0x0000FF) gives
// QColor(255, 0, 0).
QColor ToQColor(TColor color) { return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF); }

TColor FromQColor(const QColor& color) {
    return MakeColor(static_cast<uint8_t>(color.red()), static_cast<uint8_t>(color.green()),
                     static_cast<uint8_t>(color.blue()));
}

QIcon Swatch(const QColor& color, const QSize& size) {
    QPixmap pixmap(size);
    pixmap.fill(color);
    QPainter painter(&pixmap);
    painter.setPen(Qt::darkGray);
    // The border is drawn at size minus one so that it lies inside the pixmap.
    painter.drawRect(0, 0, size.width() - 1, size.height() - 1);
    return QIcon(pixmap);
}

}  // namespace

const std::vector<std::pair<const char*, TColor>>& TColorPaletteButton::Palette() {
    static const std::vector<std::pair<const char*, TColor>> palette = {
        {"Black", 0x000000},  {"Maroon", 0x000080}, {"Green", 0x008000},   {"Olive", 0x008080},
        {"Navy", 0x800000},   {"Purple", 0x800080}, {"Teal", 0x808000},    {"Gray", 0x808080},
        {"Silver", 0xC0C0C0}, {"Red", 0x0000FF},    {"Lime", 0x00FF00},    {"Yellow", 0x00FFFF},
        {"Blue", 0xFF0000},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00},   {"White", 0xFFFFFF},
    };
    return palette;
}

TColorPaletteButton::TColorPaletteButton(TChooser& chooser, bool offersNone, QWidget* parent)
    : QToolButton(parent), chooser_(chooser), offersNone_(offersNone), menu_(new QMenu(this)) {
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setMinimumWidth(90);
    if (offersNone_) {
        connect(menu_->addAction(QStr(kNoneColorCaption)), &QAction::triggered, this, [this] {
            SetColor(std::nullopt);
            Q_EMIT ColorChanged();
        });
        menu_->addSeparator();
    }
    for (const auto& [name, color] : Palette()) {
        // A plain copy of the colour is what the lambda below captures, by value.
        const TColor value = color;
        QAction* action = menu_->addAction(Swatch(ToQColor(value), QSize(16, 16)), QStr(name));
        connect(action, &QAction::triggered, this, [this, value] {
            SetColor(value);
            Q_EMIT ColorChanged();
        });
    }
    menu_->addSeparator();
    connect(menu_->addAction(QStringLiteral("More Colors...")), &QAction::triggered, this,
            &TColorPaletteButton::ChooseMore);
    setMenu(menu_);
    // The button starts at "None" when that entry is offered, and at 0 otherwise.
    SetColor(offersNone_ ? std::nullopt : std::optional<TColor>(0));
}

std::optional<TColor> TColorPaletteButton::Color() const {
    if (IsNone()) return std::nullopt;
    return color_;
}

bool TColorPaletteButton::IsNone() const { return text() == QStr(kNoneColorCaption); }

void TColorPaletteButton::SetColor(std::optional<TColor> color) {
    if (color) {
        color_ = *color;
        setText(QString());
    } else {
        // Under "None", color_ takes the button-face colour. The swatch paints it, and "More
        // Colors..." opens the chooser starting from it.
        color_ = FromQColor(QApplication::palette().color(QPalette::Button));
        setText(QStr(kNoneColorCaption));
    }
    Repaint();
}

void TColorPaletteButton::ChooseMore() {
    if (const std::optional<TColor> chosen = chooser_.ChooseColor(color_)) {
        SetColor(*chosen);
        Q_EMIT ColorChanged();
    }
}

void TColorPaletteButton::Repaint() {
    // "None" gets a small square beside its caption; a real colour gets a wider bar with no text.
    const QSize size = IsNone() ? QSize(16, 16) : QSize(60, 14);
    setIconSize(size);
    setIcon(Swatch(ToQColor(color_), size));
}

}  // namespace luma
