/*
 * Shows the toolkit-neutral message and input boxes as Qt dialogs owned by parent_. QtIcon and
 * QtButtons map the enums one way, and kButtonResults serves both QtButton and MsgResult, so the
 * two lookups stay inverse for the seven answers it lists. MessageBox sets the escape button from
 * DismissResult, so pressing Escape, closing the window and clicking the matching button all
 * return the same answer.
 */
#include "app/qt_prompt.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QInputDialog>
#include <QLineEdit>

#include "app/qt_text.h"

namespace luma {

QMessageBox::Icon TQtPrompt::QtIcon(TMsgIcon icon) {
    switch (icon) {
    case TMsgIcon::None:
        return QMessageBox::NoIcon;
    case TMsgIcon::Information:
        return QMessageBox::Information;
    case TMsgIcon::Warning:
        return QMessageBox::Warning;
    case TMsgIcon::Error:
        return QMessageBox::Critical;
    case TMsgIcon::Question:
        return QMessageBox::Question;
    }
    // Reached only for a value outside the listed enumerators.
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons TQtPrompt::QtButtons(TMsgButtons buttons) {
    switch (buttons) {
    case TMsgButtons::OK:
        return QMessageBox::Ok;
    case TMsgButtons::OKCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case TMsgButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case TMsgButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case TMsgButtons::RetryCancel:
        return QMessageBox::Retry | QMessageBox::Cancel;
    case TMsgButtons::AbortRetryIgnore:
        return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    }
    return QMessageBox::Ok;
}

namespace {

// Each answer and the Qt button that gives it.
struct TButtonResult {
    TMsgResult result;
    QMessageBox::StandardButton button;
};
// A single table used in both directions; an answer missing here maps to NoButton, and an unknown
// button maps to None.
constexpr TButtonResult kButtonResults[] = {
    {TMsgResult::OK, QMessageBox::Ok},         {TMsgResult::Cancel, QMessageBox::Cancel},
    {TMsgResult::Abort, QMessageBox::Abort},   {TMsgResult::Retry, QMessageBox::Retry},
    {TMsgResult::Ignore, QMessageBox::Ignore}, {TMsgResult::Yes, QMessageBox::Yes},
    {TMsgResult::No, QMessageBox::No},
};

}  // namespace

QMessageBox::StandardButton TQtPrompt::QtButton(TMsgResult result) {
    for (const TButtonResult& entry : kButtonResults) {
        if (entry.result == result) return entry.button;
    }
    return QMessageBox::NoButton;
}

TMsgResult TQtPrompt::MsgResult(QMessageBox::StandardButton button) {
    for (const TButtonResult& entry : kButtonResults) {
        if (entry.button == button) return entry.result;
    }
    return TMsgResult::None;
}

TMsgResult TQtPrompt::MessageBox(const std::string& caption, const std::string& text, TMsgIcon icon,
                                 TMsgButtons buttons) {
    QMessageBox box(QtIcon(icon), QStr(caption), QStr(text), QtButtons(buttons), parent_);
    // Plain text, so a message containing '<' is shown as typed and never read as rich text.
    box.setTextFormat(Qt::PlainText);
    // Escape and the window's close button give the same answer as every other front end.
    const TMsgResult dismissed = DismissResult(buttons);
    // When the dismiss answer has no button on this box, button() gives null and no escape button
    // is set.
    if (QAbstractButton* escape = box.button(QtButton(dismissed))) box.setEscapeButton(escape);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    // No button was clicked, for example when the window was closed, so the dismiss answer is
    // returned.
    if (clicked == nullptr) return dismissed;
    const TMsgResult result = MsgResult(box.standardButton(clicked));
    // A button outside the table also falls back to the dismiss answer, never None.
    return result == TMsgResult::None ? dismissed : result;
}

std::optional<std::string> TQtPrompt::InputBox(const std::string& caption, const std::string& prompt,
                                               const std::string& initial) {
    QInputDialog dialog(parent_);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(QStr(caption));
    dialog.setLabelText(QStr(prompt));
    dialog.setTextValue(QStr(initial));
    dialog.setTextEchoMode(QLineEdit::Normal);
    // Cancel gives nullopt, while OK with an empty field gives an empty string, so callers can
    // tell the two apart.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return StdStr(dialog.textValue());
}

// Handles the events that are pending now and returns; it does not wait for new ones.
void TQtPrompt::ProcessMessages() { QCoreApplication::processEvents(); }

}  // namespace luma
