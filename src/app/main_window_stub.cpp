// A stand-in main window until the wizard window lands.
#include <QWidget>

#include "app/main_window.h"

namespace luma {

std::unique_ptr<QWidget> CreateMainWindow(TAppServices& /*services*/) {
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(QStringLiteral("Tessera Lumatrans - Version 2.5"));
    window->resize(640, 480);
    return window;
}

}  // namespace luma
