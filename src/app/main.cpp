// lumatrans: the desktop program. Sets the application title, builds the main window and runs
// the event loop until that window closes.
#include <QCoreApplication>
#include <QStringList>
#include <QWidget>

#include "app/luma_application.h"
#include "app/main_window.h"
#include "app/qt_chooser.h"
#include "app/qt_prompt.h"
#include "util/user_prompt.h"

int main(int argc, char** argv) {
    luma::TLumaApplication app(argc, argv);
    luma::TQtPrompt prompt;
    luma::TQtChooser chooser;
    app.SetPrompt(&prompt);
    luma::TAppServices services{prompt, chooser};
    // Qt has taken its own options out of the arguments; the rest name images to convert.
    const QStringList files = QCoreApplication::arguments().mid(1);
    std::unique_ptr<QWidget> window = luma::CreateMainWindow(services, files);
    prompt.SetParent(window.get());
    chooser.SetParent(window.get());
    window->show();
    const int code = app.exec();
    app.SetPrompt(nullptr);
    return code;
}
