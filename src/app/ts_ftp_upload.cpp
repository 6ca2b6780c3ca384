/*
 * Shows the publish dialog for a list of files, passing on the dialog runner and any replacement
 * transfer window.
 */
#include "app/ts_ftp_upload.h"

#include "app/frm_ftp_upload.h"

namespace luma {

TTsFTPUpload::TTsFTPUpload(QWidget* owner, TUserPrompt& prompt, TChooser& chooser)
    : owner_(owner), prompt_(prompt), chooser_(chooser) {}

void TTsFTPUpload::Execute() {
    TfrmFTPUpload dialog(prompt_, chooser_, owner_);
    dialog.RunDialog = RunDialog;
    // When TransferWindow is empty, the dialog keeps its own.
    if (TransferWindow) dialog.TransferWindow = TransferWindow;
    dialog.AddFiles(Files, false);
    RunDialog(dialog);
}

TUploadStarter DefaultUploadStarter(TUserPrompt& prompt, TChooser& chooser) {
    // prompt and chooser are captured by reference, so they must outlive the returned function.
    return [&prompt, &chooser](QWidget* owner, const std::vector<std::string>& files) {
        TTsFTPUpload upload(owner, prompt, chooser);
        upload.Files = files;
        upload.Execute();
    };
}

}  // namespace luma
