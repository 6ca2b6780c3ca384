#pragma once
// The program's application object. An exception that escapes an event handler or a slot does not
// end the program: it is shown in a message box and the event loop goes on.

#include <QApplication>
#include <exception>
#include <string>

namespace luma {

class TUserPrompt;

class TLumaApplication : public QApplication {
    Q_OBJECT
public:
    // Sets the application name "Tessera Lumatrans".
    TLumaApplication(int& argc, char** argv);

    // The prompt that shows escaped exceptions (not owned; nullptr: they are written to stderr).
    void SetPrompt(TUserPrompt* prompt) { prompt_ = prompt; }
    TUserPrompt* Prompt() const { return prompt_; }

    bool notify(QObject* receiver, QEvent* event) override;

    // The text shown for an exception: its what() for standard exceptions.
    static std::string ExceptionText(const std::exception_ptr& error);

private:
    void ShowException(const std::exception_ptr& error);

    TUserPrompt* prompt_ = nullptr;
};

}  // namespace luma
