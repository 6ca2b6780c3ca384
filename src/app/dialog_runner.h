#pragma once
// How a window shows the dialogs it opens. Each window that opens another keeps a runner and
// passes it on to the dialogs it creates, so a test can answer every nested dialog in place of
// a modal exec: it gets the dialog ready-made, drives its controls and returns the result.

#include <QDialog>
#include <functional>

namespace luma {

// Shows dialog and returns its result (QDialog::Accepted or QDialog::Rejected).
using TDialogRunner = std::function<int(QDialog& dialog)>;

// The real thing: the dialog's own modal loop.
inline int ExecDialog(QDialog& dialog) { return dialog.exec(); }

}  // namespace luma
