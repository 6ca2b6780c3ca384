#pragma once
// Answers the dialogs a window opens through its dialog runner, in order, without a modal loop:
// each step gets the ready-made dialog, drives its controls and returns its result. A dialog with
// no step left is cancelled. What was opened is recorded by caption.

#include <QDialog>
#include <QString>
#include <deque>
#include <functional>
#include <vector>

#include "app/dialog_runner.h"

namespace luma::test {

class TDialogScript {
public:
    using TStep = std::function<int(QDialog& dialog)>;

    std::deque<TStep> steps;
    std::vector<QString> opened;  // window titles, in order

    // A runner to hand to a window; the script must outlive it.
    TDialogRunner Runner() {
        return [this](QDialog& dialog) {
            opened.push_back(dialog.windowTitle());
            if (steps.empty()) return static_cast<int>(QDialog::Rejected);
            const TStep step = std::move(steps.front());
            steps.pop_front();
            return step(dialog);
        };
    }

    // A step that drives a dialog of type T; the test fails when another kind of dialog opens.
    template <typename T>
    void Then(std::function<int(T& dialog)> drive) {
        steps.push_back([drive = std::move(drive)](QDialog& dialog) {
            T* typed = qobject_cast<T*>(&dialog);
            if (typed == nullptr) {
                qWarning("an unexpected dialog opened: %s", qPrintable(dialog.windowTitle()));
                return static_cast<int>(QDialog::Rejected);
            }
            return drive(*typed);
        });
    }
};

}  // namespace luma::test
