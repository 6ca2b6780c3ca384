/*
 * Implements the batch run's view by wrapping each update in a lambda and handing it to poster_.
 * Each lambda captures this and the arguments by value, and reaches its widget only through a
 * QPointer, so a widget destroyed before the lambda runs turns that update into nothing.
 */
#include "app/qt_batch_view.h"

#include "app/qt_text.h"

namespace luma {

// Raw widget pointers become QPointers here; they go null by themselves once the widget is
// destroyed.
TQtBatchView::TQtBatchView(const TBatchWidgets& widgets, std::function<void(bool cancelled)> onRunEnded)
    : stepName_(widgets.StepName),
      progress_(widgets.Progress),
      log_(widgets.Log),
      overall_(widgets.Overall),
      file_(widgets.File),
      cancel_(widgets.Cancel),
      onRunEnded_(std::move(onRunEnded)) {}

TQtBatchView::~TQtBatchView() = default;

void TQtBatchView::SetStepName(const std::string& text) {
    poster_.Post([this, text] {
        if (stepName_) stepName_->setText(QStr(text));
    });
}

void TQtBatchView::SetProgressText(const std::string& text) {
    poster_.Post([this, text] {
        if (progress_) progress_->setText(QStr(text));
    });
}

void TQtBatchView::AppendLog(const std::string& line) {
    poster_.Post([this, line] {
        if (log_) log_->appendPlainText(QStr(line));
    });
}

void TQtBatchView::ClearLog() {
    poster_.Post([this] {
        if (log_) log_->clear();
    });
}

void TQtBatchView::SetOverall(int32_t position, int32_t maximum) {
    poster_.Post([this, position, maximum] {
        if (!overall_) return;
        // The range is set before the value because QProgressBar ignores a value outside its
        // current range; position 150 on a bar still at 0 to 100 would otherwise be dropped.
        overall_->setRange(0, maximum);
        overall_->setValue(position);
    });
}

void TQtBatchView::SetFileProgress(int32_t percent) {
    poster_.Post([this, percent] {
        if (!file_) return;
        file_->setRange(0, 100);
        file_->setValue(percent);
    });
}

void TQtBatchView::SetCancelEnabled(bool enabled) {
    poster_.Post([this, enabled] {
        if (cancel_) cancel_->setEnabled(enabled);
    });
}

// The end-of-run callback goes through the same poster as the widget updates; an empty function is
// skipped.
void TQtBatchView::RunEnded(bool cancelled) {
    poster_.Post([this, cancelled] {
        if (onRunEnded_) onRunEnded_(cancelled);
    });
}

}  // namespace luma
