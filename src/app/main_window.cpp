// The program's main window: the batch wizard.

#include "app/main_window.h"

#include <QWidget>

#include "app/frm_batch.h"
#include "util/paths.h"

namespace luma {

std::unique_ptr<QWidget> CreateMainWindow(TAppServices& services) {
    return std::make_unique<TfrmBatch>(services.Prompt, services.Chooser, SettingsFolder());
}

}  // namespace luma
