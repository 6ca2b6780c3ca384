#pragma once
// How main() gets its main window: the services every window shares, and the one function that
// builds the main window from them.

#include <memory>

#include <QStringList>

class QWidget;

namespace luma {

class TUserPrompt;
class TChooser;

// What the program hands to its windows: the message and input boxes, and the file, folder,
// font and colour choosers. Every modal question goes through one of these two.
struct TAppServices {
    TUserPrompt& Prompt;
    TChooser& Chooser;
};

// The main window, ready to show, with the files named on the command line in its list.
std::unique_ptr<QWidget> CreateMainWindow(TAppServices& services, const QStringList& files);

}  // namespace luma
