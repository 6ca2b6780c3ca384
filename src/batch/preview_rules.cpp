/*
 * Implements the preview panel's state changes and the size rule for the full-size window.
 */
#include "batch/preview_rules.h"

namespace luma {

std::optional<std::string> PreviewPathFor(const TSourceList& list) {
    if (list.SelectedCount() != 1) return std::nullopt;
    return list[list.FirstSelected()].FullPath();
}

void TPreviewState::Cleared() {
    shown_ = false;
    complete_ = false;
    unsaved_ = false;
}

void TPreviewState::Loaded(bool complete) {
    shown_ = true;
    complete_ = complete;
    unsaved_ = false;
}

void TPreviewState::Turned() {
    // A turn of a partial or absent picture marks nothing unsaved, so Save stays disabled.
    if (RotateEnabled()) unsaved_ = true;
}

void TPreviewState::Saved() { unsaved_ = false; }

TPreviewWindowSize PreviewWindowSize(int32_t width, int32_t height, int32_t screenWidth, int32_t screenHeight) {
    TPreviewWindowSize size{width, height};
    // A picture 1000 high on a 768-high screen gives 668; the width is checked on its own.
    if (size.Height > screenHeight) size.Height = screenHeight - 100;
    if (size.Width > screenWidth) size.Width = screenWidth - 50;
    return size;
}

}  // namespace luma
