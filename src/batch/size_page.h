#pragma once
// Step 2 of the wizard (size, format, colours) as plain values: what each control shows, how the
// controls are stored back into a preset, and which controls are enabled. The window only copies
// these values to and from its controls.

#include <cstdint>
#include <string>

#include "batch/img_settings.h"

namespace luma {

// Ranges of the step-2 controls.
inline constexpr int32_t kMinQuality = 1;
inline constexpr int32_t kMaxQuality = 100;
inline constexpr int32_t kMaxSizeBudgetKB = 1 << 20;  // 0 is "no budget"
inline constexpr int32_t kMinSizeSpin = 1;
inline constexpr int32_t kMaxSizeSpin = 20000;
inline constexpr int32_t kMinCustomColors = 2;
inline constexpr int32_t kMaxCustomColors = 16700000;

// One value per step-2 control.
struct TSizePageValues {
    int32_t Format = ofJPEG;          // format list index (0..9)
    int32_t Quality = kMinQuality;    // quality slider
    int32_t MaxKB = 0;                // "Max File Size" beside it (0: no budget)
    int32_t SizeChoice = scCustom;    // the selected size button (0..5)
    int32_t Width = kMinSizeSpin;     // "Max Width (pixels)"
    int32_t Height = kMinSizeSpin;    // "Max Height (pixels)"
    bool Aspect = true;               // "Maintain original image proportions"
    bool OnlySmaller = true;          // "Make images smaller but not larger"
    bool AutoOrient = true;           // "Turn photos upright"
    bool ChangeColors = false;        // "Change Color Depth"
    int32_t ColorChoice = cc24Bit;    // the selected colour button (1..6)
    int32_t CustomColors = kMinCustomColors;  // the count beside "Custom:"
    bool operator==(const TSizePageValues&) const = default;
};

// The controls as they show `s`. Every control follows the record, the quality slider and the size
// spins included whatever the format and size choice: a control left at another preset's value
// would be stored into this one when the page is left. Values outside a control's range are
// brought into it.
TSizePageValues ShowSizePage(const TImgSettings& s);

// Stores the controls into `s`. The custom colour count is stored only while "Change Color Depth"
// is ticked and "Custom:" is selected. A list or button index outside its choices keeps the
// record's value.
void StoreSizePage(const TSizePageValues& v, TImgSettings& s);

// Which step-2 controls are enabled.
struct TSizePageEnabling {
    bool SizeSpins = false;     // both spins, their labels and "Maintain original image proportions"
    bool OnlySmaller = false;   // "Make images smaller but not larger"
    bool ColorButtons = false;  // the six colour buttons
    bool CustomColors = false;  // the colour count and its label "colors"
    bool Quality = false;       // "Output Quality:", the slider, its percentage label and the size budget
    std::string QualityText;    // the percentage label: the slider position followed by "%"
    bool operator==(const TSizePageEnabling&) const = default;
};

TSizePageEnabling SizePageEnabling(const TSizePageValues& v);

}  // namespace luma
