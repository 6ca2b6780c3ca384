#pragma once
// Acting on a modal dialog a test has opened: the action runs once the dialog is showing, from
// the dialog's own event loop, so the call that opened it can return.

#include <functional>

class QWidget;

namespace luma::test {

// Runs action on the next active modal widget (polling every few milliseconds, up to timeoutMs).
// When none shows up in time nothing runs, and the waiting test fails on its own expectations.
void WhenModalShows(std::function<void(QWidget& dialog)> action, int timeoutMs = 5000);

}  // namespace luma::test
