#pragma once
// The progress step of the thumbnail wizard as the generator sees it, from any thread: every call
// is queued to the thread that owns the widgets and applied there, in the order it was made.

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <functional>
#include <memory>

#include "app/ui_poster.h"
#include "thumbpages/thumb_generator.h"

namespace luma {

struct TThumbWidgets {
    QLabel* Status = nullptr;          // status line
    QProgressBar* Progress = nullptr;  // progress bar
    QPushButton* Stop = nullptr;       // "Stop"
};

class TQtThumbView : public TThumbView {
public:
    // Created on the user-interface thread.
    explicit TQtThumbView(const TThumbWidgets& widgets);
    ~TQtThumbView() override;
    TQtThumbView(const TQtThumbView&) = delete;
    TQtThumbView& operator=(const TQtThumbView&) = delete;

    void SetStatus(const std::string& text) override;
    void SetProgressRange(int32_t minimum, int32_t maximum) override;
    void SetProgress(int32_t position) override;
    void SetStopEnabled(bool enabled) override;
    void ReportProblem(const std::string& message) override;
    // The window learns the end of a run from the generator's result record instead.
    void RunEnded(bool stopped, const std::string& firstPage) override;

    // Queues work behind every call made so far.
    void Post(std::function<void()> work) { poster_.Post(std::move(work)); }
    // Drops every call still queued (the run was abandoned and its thread joined).
    void DropPending() { poster_.DropPending(); }

    // The problems reported in the current run, for the status line's tool tip.
    QStringList Problems;

private:
    TUiPoster poster_;
    QPointer<QLabel> status_;
    QPointer<QProgressBar> progress_;
    QPointer<QPushButton> stop_;
};

}  // namespace luma
