#pragma once
// Long work from a terminal: the work runs on a worker thread while the main thread watches for
// interrupts (Ctrl-C). The first interrupt asks the work to end gently (finish the file or cell in
// progress); a second one triggers the work's stop token, which ends it within a few rows.

#include <functional>
#include <stop_token>

namespace luma::cli {

// Runs `work` to its end and returns how many interrupts arrived meanwhile (0, 1, 2 or more).
// `finishGently` is called on the main thread at the first interrupt.
int RunInterruptible(const std::function<void(std::stop_token)>& work,
                     const std::function<void()>& finishGently);

}  // namespace luma::cli
