#pragma once
// TTsFTPUpload: what the batch window and the thumbnail wizard call to publish files. The caller
// creates it, fills Files, calls Execute (the modal "FTP Upload" dialog on those files) and drops it.

#include <functional>
#include <string>
#include <vector>

#include "app/dialog_runner.h"
#include "app/transfer_window.h"

class QWidget;

namespace luma {

class TChooser;
class TUserPrompt;

class TTsFTPUpload {
public:
    // owner: the calling window, over which the dialog opens.
    TTsFTPUpload(QWidget* owner, TUserPrompt& prompt, TChooser& chooser);

    // Full paths of the files to publish, in the caller's order.
    std::vector<std::string> Files;
    // How the dialog and the dialogs it opens are shown; tests answer them here.
    TDialogRunner RunDialog = ExecDialog;
    // Opens the transfer window; empty: the real one.
    TTransferWindowRunner TransferWindow;

    // Shows the publish dialog modally with Files in its publish list; returns when it closes.
    void Execute();

private:
    QWidget* owner_;
    TUserPrompt& prompt_;
    TChooser& chooser_;
};

// How a window hands files to the upload: owner is the window the dialog opens over.
using TUploadStarter = std::function<void(QWidget* owner, const std::vector<std::string>& files)>;

// The real one: TTsFTPUpload on files with prompt and chooser.
TUploadStarter DefaultUploadStarter(TUserPrompt& prompt, TChooser& chooser);

}  // namespace luma
