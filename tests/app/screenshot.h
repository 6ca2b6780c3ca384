#pragma once
// Pictures of widgets for a person to look at: each shot is written at device pixel ratio 1 and 2
// into the screenshots folder of the build tree.

#include <QString>
#include <QStringList>

class QWidget;

namespace luma::test {

// The folder the shots go to (created on first use).
QString ScreenshotDir();

// Writes <name>@1x.png and <name>@2x.png of widget; returns their paths (empty on failure).
QStringList SaveScreenshots(QWidget& widget, const QString& name);

}  // namespace luma::test
