#pragma once
// The main window's " Watermark Properties..." action: the current preset's watermark fields
// edited in TfrmWatermark over the first picture of the list.

#include <functional>
#include <string>

class QWidget;

namespace luma {

class TBatchSettings;
class TChooser;
class TImageBuffer;
class TImageComponent;
class TUserPrompt;

// Does nothing (false) while no preset is chosen. Otherwise processes `firstSource` into `work`
// with the preset's resize and colour-depth steps (without its stored marks, so that the preview
// shows only the marks being edited), shows the dialog modally over `parent` and on OK copies the
// twelve fields back into the preset (true). `showFullSize` opens the full-size preview.
bool EditWatermark(TBatchSettings& settings, const std::string& firstSource, TImageComponent& work,
                   TImageComponent& watermark, TUserPrompt& prompt, TChooser& chooser, QWidget* parent,
                   const std::function<void(const TImageBuffer&)>& showFullSize = {});

}  // namespace luma
