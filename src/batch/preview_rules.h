#pragma once
// The rules of the selected-image preview on step 1 and of the full-size window, without any
// toolkit: which of the four buttons are enabled when, and how large the full-size window opens.

#include <cstdint>
#include <optional>
#include <string>

#include "batch/source_list.h"

namespace luma {

// The file the preview shows: the full path of the one selected entry; nullopt unless exactly
// one entry is selected.
std::optional<std::string> PreviewPathFor(const TSourceList& list);

// What the preview panel shows and which buttons it enables. Starts with nothing shown and all
// four buttons disabled. A file that cannot be opened changes nothing: the previous picture, its
// unsaved turns and its file stay together.
class TPreviewState {
public:
    // Not exactly one entry is selected: nothing shown, unsaved turns dropped.
    void Cleared();
    // A newly selected file was read. `complete` is false when the reader met data it could not
    // decode: the partial picture is shown, but it can be neither turned nor saved over the file.
    void Loaded(bool complete);
    // A quarter turn was applied to the shown image.
    void Turned();
    // The turned image replaced the file.
    void Saved();

    bool ImageVisible() const { return shown_; }
    bool RotateEnabled() const { return shown_ && complete_; }
    bool SaveEnabled() const { return shown_ && complete_ && unsaved_; }
    bool FullSizeEnabled() const { return shown_; }

private:
    bool shown_ = false;
    bool complete_ = false;
    bool unsaved_ = false;
};

struct TPreviewWindowSize {
    int32_t Width = 0;
    int32_t Height = 0;
    bool operator==(const TPreviewWindowSize&) const = default;
};

// The full-size window's size for a window that fits its picture (width x height) on a screen of
// screenWidth x screenHeight: higher than the screen gives screen height - 100, wider than the
// screen gives screen width - 50, each dimension on its own.
TPreviewWindowSize PreviewWindowSize(int32_t width, int32_t height, int32_t screenWidth, int32_t screenHeight);

}  // namespace luma
