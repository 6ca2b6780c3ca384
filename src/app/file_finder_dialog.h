#pragma once
// The file finder behind a small modal progress window ("Finding Files...") with a Cancel
// button. The search itself runs on a worker thread; every file found and every folder entered
// is handed to the user-interface thread, where the events are called and the window updated,
// and the search waits for that before it goes on. So the events run on the caller's thread, in
// order, and a cancel (the button, or CancelSearch from an event) takes effect at the next check.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "util/file_finder.h"

class QDialog;

namespace luma {

class TFileFinderDialog;

using TFinderFoundEvent =
    std::function<void(TFileFinderDialog& sender, const std::string& folder, const TSearchRec& fileInfo)>;
using TFinderNewFolderEvent =
    std::function<void(TFileFinderDialog& sender, const std::string& folder, bool& ignoreFolder)>;

class TFileFinderDialog {
public:
    explicit TFileFinderDialog(QWidget* parent = nullptr) : parent_(parent) {}
    ~TFileFinderDialog();
    TFileFinderDialog(const TFileFinderDialog&) = delete;
    TFileFinderDialog& operator=(const TFileFinderDialog&) = delete;

    TFinderFoundEvent OnFound;
    TFinderNewFolderEvent OnNewFolder;

    // The same values and checks as TFileFinder (EFindFileError for a bad value).
    const std::string& Filename() const { return settings_.Filename(); }
    void SetFilename(const std::string& value) { settings_.SetFilename(value); }
    const std::string& Location() const { return settings_.Location(); }
    void SetLocation(const std::string& value) { settings_.SetLocation(value); }
    bool Subfolders() const { return settings_.Subfolders(); }
    void SetSubfolders(bool value) { settings_.SetSubfolders(value); }

    // Shows the progress window modally, searches with the default attributes and returns the
    // files reported (folder + name), in order. The window closes by itself when the search ends.
    // An exception thrown by an event ends the search and is thrown again from here.
    std::vector<std::string> RunSearch();
    // Cancels the search in progress, if any (an OnFound handler may call it).
    void CancelSearch();
    // Whether the last search was cancelled.
    bool Cancelled() const { return cancelled_; }

    // The progress window while RunSearch shows it, else nullptr.
    QDialog* Window() const;

private:
    class TWindow;
    friend class TWindow;

    QPointer<QWidget> parent_;
    TFileFinder settings_;
    TWindow* window_ = nullptr;
    bool cancelled_ = false;
};

}  // namespace luma
