#pragma once
// The user prompt of the desktop program: message boxes and input boxes as Qt dialogs, owned by
// a parent window when one is set.

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include "util/user_prompt.h"

namespace luma {

class TQtPrompt : public TUserPrompt {
public:
    explicit TQtPrompt(QWidget* parent = nullptr) : parent_(parent) {}

    // The window the boxes belong to (centred on it, modal for it); nullptr for none. Held weakly:
    // a parent that is destroyed simply stops being one.
    void SetParent(QWidget* parent) { parent_ = parent; }
    QWidget* Parent() const { return parent_; }

    TMsgResult MessageBox(const std::string& caption, const std::string& text, TMsgIcon icon,
                          TMsgButtons buttons) override;
    std::optional<std::string> InputBox(const std::string& caption, const std::string& prompt,
                                        const std::string& initial) override;
    void ProcessMessages() override;

    // The Qt side of the mapping, shared with tests.
    static QMessageBox::Icon QtIcon(TMsgIcon icon);
    static QMessageBox::StandardButtons QtButtons(TMsgButtons buttons);
    static QMessageBox::StandardButton QtButton(TMsgResult result);
    static TMsgResult MsgResult(QMessageBox::StandardButton button);

private:
    QPointer<QWidget> parent_;
};

}  // namespace luma
