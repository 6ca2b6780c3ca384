#include "screenshot.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace luma::test {

QString ScreenshotDir() {
    const QString dir = QStringLiteral(LUMA_SCREENSHOT_DIR);
    QDir().mkpath(dir);
    return dir;
}

QStringList SaveScreenshots(QWidget& widget, const QString& name) {
    const QString base = ScreenshotDir() + QLatin1Char('/') + name;
    // Ratio 1: the widget as it would be grabbed on a plain screen.
    QPixmap single(widget.size());
    single.setDevicePixelRatio(1);
    single.fill(Qt::transparent);
    widget.render(&single);
    // Ratio 2: twice the pixels, drawn at the widget's logical size (text and lines stay sharp).
    QPixmap twice(widget.size() * 2);
    twice.setDevicePixelRatio(2);
    twice.fill(Qt::transparent);
    widget.render(&twice);
    const QString one = base + QStringLiteral("@1x.png");
    const QString two = base + QStringLiteral("@2x.png");
    if (!single.save(one, "PNG") || !twice.save(two, "PNG")) return {};
    return {one, two};
}

}  // namespace luma::test
