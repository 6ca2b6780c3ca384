/*
 * Polls the event loop for a visible modal widget and hands it to a test's action. The action and
 * the clock sit in shared pointers so that each rescheduled check keeps them alive.
 */
#include "modal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace luma::test {

namespace {

void Poll(std::shared_ptr<std::function<void(QWidget&)>> action, std::shared_ptr<QElapsedTimer> clock,
          int timeoutMs) {
    if (QWidget* dialog = QApplication::activeModalWidget(); dialog != nullptr && dialog->isVisible()) {
        (*action)(*dialog);
        return;
    }
    // Past the timeout the chain of checks stops silently and the action never runs.
    if (clock->elapsed() > timeoutMs) return;
    QTimer::singleShot(5, [action, clock, timeoutMs] { Poll(action, clock, timeoutMs); });
}

}  // namespace

void WhenModalShows(std::function<void(QWidget& dialog)> action, int timeoutMs) {
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto shared = std::make_shared<std::function<void(QWidget&)>>(std::move(action));
    QTimer::singleShot(0, [shared, clock, timeoutMs] { Poll(shared, clock, timeoutMs); });
}

}  // namespace luma::test
