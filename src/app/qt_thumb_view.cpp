/*
 * Implements the generator's progress view by wrapping each call in a lambda and posting it to the
 * user-interface thread. There the lambda reaches the widgets through guarded pointers that read
 * null once a widget is destroyed, so a late call does nothing. Problems collects the reported
 * messages for the status line's tool tip.
 */
#include "app/qt_thumb_view.h"

#include "app/qt_text.h"

namespace luma {

TQtThumbView::TQtThumbView(const TThumbWidgets& widgets)
    : status_(widgets.Status),
      progress_(widgets.Progress),
      stop_(widgets.Stop) {}

TQtThumbView::~TQtThumbView() = default;

void TQtThumbView::SetStatus(const std::string& text) {
    // The text is captured by value, because the caller's string may be gone by the time the
    // queued work runs.
    Post([this, text] {
        if (status_) status_->setText(QStr(text));
    });
}

void TQtThumbView::SetProgressRange(int32_t minimum, int32_t maximum) {
    Post([this, minimum, maximum] {
        if (progress_) progress_->setRange(minimum, maximum);
    });
}

void TQtThumbView::SetProgress(int32_t position) {
    Post([this, position] {
        if (progress_) progress_->setValue(position);
    });
}

void TQtThumbView::SetStopEnabled(bool enabled) {
    Post([this, enabled] {
        if (stop_) stop_->setEnabled(enabled);
    });
}

void TQtThumbView::ReportProblem(const std::string& message) {
    Post([this, message] {
        Problems << QStr(message);
        if (status_) status_->setToolTip(Problems.join(QLatin1Char('\n')));
    });
}

void TQtThumbView::RunEnded(bool, const std::string&) {}

}  // namespace luma
