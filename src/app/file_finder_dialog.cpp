/*
 * Runs a file search on a worker thread behind a modal progress window. Each find and each new
 * folder is passed to the user-interface thread as a queued call, and the worker blocks until that
 * call is done, so the caller's OnFound and OnNewFolder handlers run one at a time on the
 * interface thread. Cancel, Escape and the close button only raise a flag, which the next
 * hand-over turns into a cancel of the finder. When the search returns, SearchReturned joins the
 * thread and closes the window with Accepted or Rejected. RunSearch records the window while it
 * runs, so that CancelSearch and Window can reach it.
 */
#include "app/file_finder_dialog.h"

#include <QCloseEvent>
#include <QDialog>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "app/qt_text.h"

namespace luma {

namespace {

// The meeting point of the search thread and the window: the search hands over one piece of
// work at a time and waits until the window has done it, or has gone.
struct THandoff {
    std::mutex mutex;
    std::condition_variable changed;
    // The ticket of the latest hand-over. Only one is ever outstanding, so done >= ticket means
    // that this one has been finished.
    uint64_t posted = 0;
    uint64_t done = 0;
    // Set by EndSearch. A waiting hand-over wakes and gives up, and no new one is posted after it
    // is set.
    bool abandoned = false;
    // Atomic because RequestCancel sets it from the interface thread without taking the mutex.
    std::atomic<bool> cancel{false};
    // Only the first exception is kept, from the search or from any handler.
    std::exception_ptr error;
};

}  // namespace

class TFileFinderDialog::TWindow : public QDialog {
public:
    // With CustomizeWindowHint, only the title and the close button are shown.
    TWindow(TFileFinderDialog& owner, QWidget* parent)
        : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                              Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
          owner_(owner),
          handoff_(std::make_shared<THandoff>()) {
        setWindowTitle(QStringLiteral("Finding Files..."));
        setObjectName(QStringLiteral("FileFinderDialog"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(8, 8, 8, 8);
        QFont bold = font();
        bold.setBold(true);
        auto* lookingInCaption = new QLabel(QStringLiteral("Looking In:"), this);
        lookingInCaption->setFont(bold);
        lookingIn_ = new QLabel(this);
        lookingIn_->setObjectName(QStringLiteral("lblLookingIn"));
        auto* lastFoundCaption = new QLabel(QStringLiteral("Last File Found:"), this);
        lastFoundCaption->setFont(bold);
        lastFound_ = new QLabel(this);
        lastFound_->setObjectName(QStringLiteral("lblLastFound"));
        for (QLabel* value : {lookingIn_, lastFound_}) {
            // A fixed width keeps the window from resizing for each path, and it gives ShowValue a
            // stable width to elide to.
            value->setFixedWidth(kValueWidth);
            // Plain text, so that file and folder names are never read as markup.
            value->setTextFormat(Qt::PlainText);
        }
        cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
        cancelButton_->setObjectName(QStringLiteral("btnCancel"));
        connect(cancelButton_, &QPushButton::clicked, this, [this] { RequestCancel(); });
        layout->addWidget(lookingInCaption);
        layout->addWidget(lookingIn_);
        layout->addSpacing(4);
        layout->addWidget(lastFoundCaption);
        layout->addWidget(lastFound_);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(cancelButton_);
        buttons->addStretch();
        layout->addLayout(buttons);
        layout->setSizeConstraint(QLayout::SetFixedSize);
    }

    ~TWindow() override { EndSearch(); }

    // Runs the search behind the window; returns the files found. Rethrows an event's exception.
    std::vector<std::string> Run() {
        adjustSize();
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            // Centres the window in the available area; with a 1920-pixel-wide area and a
            // 400-pixel window, x is 760.
            move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
        }
        // The search starts shortly after the window shows, so that it has been painted.
        QTimer::singleShot(kStartDelayMs, this, [this] { StartSearch(); });
        exec();
        // exec has returned through done, but the thread is joined again here, so that the error
        // below is read only after the worker has ended.
        EndSearch();
        if (handoff_->error) std::rethrow_exception(handoff_->error);
        return std::move(found_);
    }

    bool WasCancelled() const { return cancelled_; }

    void RequestCancel() { handoff_->cancel = true; }

    // Escape and the close button cancel; the window closes when the search has returned.
    void reject() override { RequestCancel(); }

protected:
    void closeEvent(QCloseEvent* event) override {
        RequestCancel();
        // The window stays open; SearchReturned closes it once the worker has stopped.
        event->ignore();
    }

private:
    static constexpr int kValueWidth = 380;
    static constexpr int kStartDelayMs = 200;

    void StartSearch() {
        finder_.SetFilename(owner_.Filename());
        finder_.SetLocation(owner_.Location());
        finder_.SetSubfolders(owner_.Subfolders());
        finder_.OnFound = [this](TFileFinder& sender, const std::string& folder, const TSearchRec& info) {
            HandOver(sender, [this, folder, info] { Found(folder, info); });
        };
        finder_.OnNewFolder = [this](TFileFinder& sender, const std::string& folder, bool& ignoreFolder) {
            bool ignore = false;
            // The hand-over blocks until this work has run, so the local is read only after the
            // handler has written it.
            HandOver(sender, [this, folder, &ignore] { NewFolder(folder, ignore); });
            ignoreFolder = ignore;
        };
        // A search ended before it began (a cancel during the start delay) still closes normally.
        if (handoff_->cancel) {
            cancelled_ = true;
            done(QDialog::Rejected);
            return;
        }
        search_ = std::jthread([this] {
            try {
                finder_.RunSearch();
            } catch (...) {
                std::lock_guard lock(handoff_->mutex);
                if (!handoff_->error) handoff_->error = std::current_exception();
            }
            // Read on the worker thread, before it posts its last call.
            const bool cancelled = finder_.Cancelled();
            QMetaObject::invokeMethod(
                this, [this, cancelled] { SearchReturned(cancelled); }, Qt::QueuedConnection);
        });
    }

    // On the search thread: has the window do work and waits for it. The finder's own cancel flag
    // is set here, on the search thread, from what the window asked for meanwhile.
    void HandOver(TFileFinder& sender, std::function<void()> work) {
        // The queued lambda holds its own reference, so the meeting point outlives the window if
        // that lambda runs late.
        const std::shared_ptr<THandoff> handoff = handoff_;
        uint64_t ticket = 0;
        {
            std::lock_guard lock(handoff->mutex);
            if (handoff->abandoned) {
                sender.CancelSearch();
                return;
            }
            ticket = ++handoff->posted;
        }
        QMetaObject::invokeMethod(
            this,
            [handoff, ticket, work = std::move(work)] {
                std::exception_ptr error;
                try {
                    work();
                } catch (...) {
                    error = std::current_exception();
                }
                std::lock_guard lock(handoff->mutex);
                if (error && !handoff->error) handoff->error = error;
                // A handler that throws stops the search at its next check.
                if (error) handoff->cancel = true;
                handoff->done = ticket;
                handoff->changed.notify_all();
            },
            Qt::QueuedConnection);
        std::unique_lock lock(handoff->mutex);
        // Wakes when this ticket is done or when the window gives up on the search.
        handoff->changed.wait(lock, [&] { return handoff->done >= ticket || handoff->abandoned; });
        // The finder is cancelled here, on its own thread, whatever the interface asked for
        // meanwhile.
        if (handoff->abandoned || handoff->cancel) sender.CancelSearch();
    }

    // On the user-interface thread.
    void Found(const std::string& folder, const TSearchRec& info) {
        if (owner_.OnFound) owner_.OnFound(owner_, folder, info);
        // The path is the folder text with the name appended directly.
        found_.push_back(folder + info.Name);
        ShowValue(*lastFound_, info.Name);
    }

    void NewFolder(const std::string& folder, bool& ignore) {
        if (owner_.OnNewFolder) owner_.OnNewFolder(owner_, folder, ignore);
        if (!ignore) ShowValue(*lookingIn_, folder);
    }

    static void ShowValue(QLabel& label, const std::string& text) {
        const QString full = QStr(text);
        label.setText(label.fontMetrics().elidedText(full, Qt::ElideMiddle, label.width()));
        label.setToolTip(full);
        // Paints now, so the labels update while the worker keeps posting.
        label.repaint();
    }

    void SearchReturned(bool cancelled) {
        // The worker has posted its last call and is ending, so this join returns at once.
        if (search_.joinable()) search_.join();
        cancelled_ = cancelled;
        done(cancelled ? QDialog::Rejected : QDialog::Accepted);
    }

    // Lets a search still running end (its pending hand-over gives up) and waits for it.
    void EndSearch() {
        {
            std::lock_guard lock(handoff_->mutex);
            handoff_->abandoned = true;
            handoff_->changed.notify_all();
        }
        if (search_.joinable()) search_.join();
    }

    TFileFinderDialog& owner_;
    std::shared_ptr<THandoff> handoff_;
    TFileFinder finder_;
    std::jthread search_;
    std::vector<std::string> found_;
    bool cancelled_ = false;
    QLabel* lookingIn_ = nullptr;
    QLabel* lastFound_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

TFileFinderDialog::~TFileFinderDialog() = default;

std::vector<std::string> TFileFinderDialog::RunSearch() {
    TWindow window(*this, parent_);
    window_ = &window;
    // window_ is cleared on every exit, including an exception, so CancelSearch never reaches a
    // destroyed window.
    struct TReset {
        TWindow*& window;
        ~TReset() { window = nullptr; }
    } reset{window_};
    // A search ended by an exception counts as cancelled.
    cancelled_ = true;
    std::vector<std::string> found = window.Run();
    // This runs only after a normal return; a throw leaves the value set above.
    cancelled_ = window.WasCancelled();
    return found;
}

void TFileFinderDialog::CancelSearch() {
    // Does nothing when no search is running.
    if (window_ != nullptr) window_->RequestCancel();
}

// Null outside RunSearch.
QDialog* TFileFinderDialog::Window() const { return window_; }

}  // namespace luma
