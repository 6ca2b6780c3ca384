// Start-up of the desktop program: from the start of main() to the first paint of the main window.
// Run it a few times (the first run fills the page cache) on the platform to measure, e.g.
//   QT_QPA_PLATFORM=xcb ./app_startup_bench     (under a display or Xvfb)
// It prints the milliseconds and exits at once after that paint.

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <chrono>
#include <cstdio>

#include "app/frm_batch.h"
#include "app/qt_chooser.h"
#include "app/qt_prompt.h"
#include "util/paths.h"

namespace {

const auto gStart = std::chrono::steady_clock::now();

class TFirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - gStart);
            std::printf("first paint of the main window: %.1f ms after main()\n", ms.count());
            QTimer::singleShot(0, qApp, &QApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool seen_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    luma::TQtPrompt prompt;
    luma::TQtChooser chooser;
    luma::TfrmBatch window(prompt, chooser, luma::SettingsFolder());
    TFirstPaint watcher;
    window.installEventFilter(&watcher);
    window.show();
    return app.exec();
}
