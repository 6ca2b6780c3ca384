// The program's main window: the batch wizard.

#include "app/main_window.h"

#include <QDir>
#include <QStringList>
#include <QWidget>

#include "app/frm_batch.h"
#include "util/paths.h"

namespace luma {

// Builds the batch wizard with the shared prompt, chooser and settings folder, and hands it any
// command-line files together with the current directory.
std::unique_ptr<QWidget> CreateMainWindow(TAppServices& services, const QStringList& files) {
    auto window = std::make_unique<TfrmBatch>(services.Prompt, services.Chooser, SettingsFolder());
    if (!files.isEmpty()) window->AddCommandLineFiles(files, QDir::currentPath());
    return window;
}

}  // namespace luma
