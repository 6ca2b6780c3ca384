/*
 * Makes the small icons of the publishing windows by painting vector shapes into transparent
 * pixmaps. Draw is the shared path: each public function passes it a lambda that paints on a
 * 16-unit grid, and Draw runs that lambda twice, at device pixel ratio 1 and 2, and puts both
 * pixmaps into one QIcon. Outlines take the owner's WindowText colour when the icon is made and
 * the lambda keeps a copy, so an icon built before a palette change keeps the old outline; fills
 * use fixed colours.
 */
#include "app/publish_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QWidget>
#include <functional>

namespace luma {

namespace {

// The logical edge of every icon, so painting coordinates run from 0 to 16 whatever the scale.
constexpr int kSize = 16;

// One icon from a drawing made on a 16 x 16 grid, rendered for scale 1 and 2.
QIcon Draw(const std::function<void(QPainter&)>& paint) {
    QIcon icon;
    for (const int scale : {1, 2}) {
        // The pixmap holds 16 times scale physical pixels, for example 32 by 32 at scale 2;
        // setting the device pixel ratio keeps the painter's coordinates on the 16-unit grid.
        QPixmap pixmap(QSize(kSize, kSize) * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        paint(painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QColor Outline(const QWidget& owner) { return owner.palette().color(QPalette::WindowText); }

// A sheet with its top right corner folded, filled with the base colour.
void Page(QPainter& painter, const QColor& outline, const QColor& paper) {
    // Coordinates end in .5 so that a 1-unit pen centred on them covers whole pixels at scale 1
    // instead of blurring across two.
    QPainterPath sheet;
    sheet.moveTo(3.5, 1.5);
    sheet.lineTo(10.0, 1.5);
    sheet.lineTo(13.5, 5.0);
    sheet.lineTo(13.5, 14.5);
    sheet.lineTo(3.5, 14.5);
    sheet.closeSubpath();
    painter.setPen(QPen(outline, 1.0));
    painter.setBrush(paper);
    painter.drawPath(sheet);
    // The fold is an open path of two strokes, drawn without a brush after the sheet so it
    // outlines the corner without repainting the paper fill.
    QPainterPath fold;
    fold.moveTo(10.0, 1.5);
    fold.lineTo(10.0, 5.0);
    fold.lineTo(13.5, 5.0);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(fold);
}

}  // namespace

QIcon ServerIcon(const QWidget& owner) {
    const QColor outline = Outline(owner);
    // The outline is captured by value, so the lambda does not depend on the owner once the icon
    // is built.
    return Draw([outline](QPainter& p) {
        p.setPen(QPen(outline, 1.0));
        p.setBrush(QColor(0xB8, 0xC4, 0xD0));
        p.drawRoundedRect(QRectF(3.5, 0.5, 9.0, 15.0), 1.5, 1.5);
        // Two drive bays and a lit power lamp.
        p.setPen(QPen(QColor(0x35, 0x45, 0x55), 1.0));
        p.drawLine(QPointF(5.0, 3.5), QPointF(11.0, 3.5));
        p.drawLine(QPointF(5.0, 5.5), QPointF(11.0, 5.5));
        p.drawLine(QPointF(5.0, 7.5), QPointF(11.0, 7.5));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x20, 0xB0, 0x40));
        p.drawEllipse(QPointF(10.0, 12.5), 1.3, 1.3);
    });
}

QIcon TextFileIcon(const QWidget& owner) {
    const QColor outline = Outline(owner);
    return Draw([outline](QPainter& p) {
        Page(p, outline, Qt::white);
        p.setPen(QPen(QColor(0x70, 0x70, 0x70), 1.0));
        for (const double y : {7.5, 9.5, 11.5}) p.drawLine(QPointF(5.5, y), QPointF(11.5, y));
        p.drawLine(QPointF(5.5, 5.5), QPointF(8.5, 5.5));
    });
}

QIcon BinaryFileIcon(const QWidget& owner) {
    const QColor outline = Outline(owner);
    return Draw([outline](QPainter& p) {
        Page(p, outline, QColor(0xE4, 0xEE, 0xFA));
        // Rows of set and clear bits.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x1E, 0x5A, 0xB4));
        // Each '1' draws a 1.8-unit square on a 2.5-unit pitch; row 0, "101", puts squares at x
        // 5.0 and 10.0, both at y 6.0.
        const char* rows[] = {"101", "011", "110"};
        for (int row = 0; row < 3; ++row) {
            for (int bit = 0; bit < 3; ++bit) {
                if (rows[row][bit] == '1') p.drawRect(QRectF(5.0 + bit * 2.5, 6.0 + row * 2.5, 1.8, 1.8));
            }
        }
    });
}

// Uses fixed colours only, so the owner is not read and the icon looks the same in every theme;
// round caps soften the 3-unit strokes.
QIcon AddIcon(const QWidget&) {
    return Draw([](QPainter& p) {
        p.setPen(QPen(QColor(0x1F, 0x8A, 0x3A), 3.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8.0, 3.0), QPointF(8.0, 13.0));
        p.drawLine(QPointF(3.0, 8.0), QPointF(13.0, 8.0));
    });
}

QIcon RemoveIcon(const QWidget&) {
    return Draw([](QPainter& p) {
        p.setPen(QPen(QColor(0xC8, 0x2A, 0x2A), 3.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3.0, 8.0), QPointF(13.0, 8.0));
    });
}

}  // namespace luma
