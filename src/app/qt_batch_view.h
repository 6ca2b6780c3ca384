#pragma once
// The processing page as the batch run sees it, from any thread: every call is queued to the
// thread that owns the page's widgets and applied there, in the order the run made them.

#include <QLabel>
#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <functional>
#include <memory>

#include "app/ui_poster.h"
#include "batch/batch_run.h"

namespace luma {

// The widgets of the processing page (any may be null; a widget destroyed meanwhile is skipped).
struct TBatchWidgets {
    QLabel* StepName = nullptr;         // lblStepName
    QLabel* Progress = nullptr;         // lblProgress
    QPlainTextEdit* Log = nullptr;      // memoOutput
    QProgressBar* Overall = nullptr;    // pbOverall
    QProgressBar* File = nullptr;       // pbFile
    QPushButton* Cancel = nullptr;      // btnCancelProcess
};

class TQtBatchView : public TBatchView {
public:
    // Created on the user-interface thread; onRunEnded is called there with RunEnded's argument.
    explicit TQtBatchView(const TBatchWidgets& widgets, std::function<void(bool cancelled)> onRunEnded = {});
    ~TQtBatchView() override;
    TQtBatchView(const TQtBatchView&) = delete;
    TQtBatchView& operator=(const TQtBatchView&) = delete;

    void SetStepName(const std::string& text) override;
    void SetProgressText(const std::string& text) override;
    void AppendLog(const std::string& line) override;
    void ClearLog() override;
    void SetOverall(int32_t position, int32_t maximum) override;
    void SetFileProgress(int32_t percent) override;
    void SetCancelEnabled(bool enabled) override;
    void RunEnded(bool cancelled) override;

private:
    // Calls still queued when the view is destroyed are dropped with it.
    TUiPoster poster_;
    QPointer<QLabel> stepName_;
    QPointer<QLabel> progress_;
    QPointer<QPlainTextEdit> log_;
    QPointer<QProgressBar> overall_;
    QPointer<QProgressBar> file_;
    QPointer<QPushButton> cancel_;
    std::function<void(bool)> onRunEnded_;
};

}  // namespace luma
