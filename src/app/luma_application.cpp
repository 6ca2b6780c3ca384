/*
 * Sets up the application object and keeps an exception thrown while an event is dispatched from
 * ending the program. notify catches it, turns it into text, and shows it through the prompt, or
 * writes it to stderr when no prompt is set or the box itself throws.
 */
#include "app/luma_application.h"

#include <cstdio>

#include "util/user_prompt.h"

namespace luma {

TLumaApplication::TLumaApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QString::fromUtf8(kApplicationTitle));
    setApplicationVersion(QStringLiteral(LUMATRANS_VERSION));
}

bool TLumaApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowException(std::current_exception());
    }
    // Reached only after a caught exception, so that event counts as not handled.
    return false;
}

std::string TLumaApplication::ExceptionText(const std::exception_ptr& error) {
    try {
        // Rethrowing is the only way to look inside an exception_ptr; anything not derived from
        // std::exception gets the fixed text.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "An unknown error occurred.";
    }
}

void TLumaApplication::ShowException(const std::exception_ptr& error) {
    const std::string text = ExceptionText(error);
    if (prompt_ != nullptr) {
        try {
            prompt_->MessageBox(kApplicationTitle, text, TMsgIcon::Error, TMsgButtons::OK);
            return;
        } catch (...) {
            // The box itself failed: fall through to the terminal.
        }
    }
    // Reached when the prompt is null or MessageBox threw.
    std::fprintf(stderr, "%s: %s\n", kApplicationTitle, text.c_str());
}

}  // namespace luma
