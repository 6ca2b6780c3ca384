/*
 * Maps step 2 of the wizard between a preset and plain control values, and derives which controls
 * are enabled. Showing clamps each number into its control's range. Storing writes the numbers
 * back as they are, and keeps the record's value for any out-of-range list or button index.
 */
#include "batch/size_page.h"

#include <algorithm>

namespace luma {

namespace {

bool InRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

}  // namespace

TSizePageValues ShowSizePage(const TImgSettings& s) {
    TSizePageValues v;
    v.Format = s.ImgFormat;
    v.Quality = std::clamp(s.ImgQuality, kMinQuality, kMaxQuality);
    v.MaxKB = std::clamp(s.ImgMaxKB, 0, kMaxSizeBudgetKB);
    v.SizeChoice = s.ImgResize;
    v.Width = std::clamp(s.ImgWidth, kMinSizeSpin, kMaxSizeSpin);
    v.Height = std::clamp(s.ImgHeight, kMinSizeSpin, kMaxSizeSpin);
    v.Aspect = s.ImgAspect;
    v.OnlySmaller = s.ImgOnlySmaller;
    v.AutoOrient = s.AutoOrient;
    v.ChangeColors = s.ImgColors != ccNoChange;
    // With the box unticked the 24-bit button is the one selected.
    v.ColorChoice = InRange(s.ImgColors, cc24Bit, ccCustom) ? s.ImgColors : cc24Bit;
    v.CustomColors = std::clamp(s.ImgCustomColors, kMinCustomColors, kMaxCustomColors);
    return v;
}

void StoreSizePage(const TSizePageValues& v, TImgSettings& s) {
    if (IsOutputFormat(v.Format)) s.ImgFormat = v.Format;
    s.ImgQuality = v.Quality;
    s.ImgMaxKB = v.MaxKB;
    if (InRange(v.SizeChoice, scSmall, scNoResize)) s.ImgResize = v.SizeChoice;
    s.ImgWidth = v.Width;
    s.ImgHeight = v.Height;
    s.ImgAspect = v.Aspect;
    s.ImgOnlySmaller = v.OnlySmaller;
    s.AutoOrient = v.AutoOrient;
    // Unticking stores ccNoChange whatever button is selected; with the box ticked, an
    // out-of-range button leaves ImgColors unchanged.
    if (!v.ChangeColors) {
        s.ImgColors = ccNoChange;
    } else if (InRange(v.ColorChoice, cc24Bit, ccCustom)) {
        s.ImgColors = v.ColorChoice;
        if (v.ColorChoice == ccCustom) s.ImgCustomColors = v.CustomColors;
    }
}

TSizePageEnabling SizePageEnabling(const TSizePageValues& v) {
    TSizePageEnabling e;
    // The spins are enabled only for the custom size, and "smaller but not larger" is disabled
    // only for scNoResize.
    e.SizeSpins = v.SizeChoice == scCustom;
    e.OnlySmaller = v.SizeChoice != scNoResize;
    e.ColorButtons = v.ChangeColors;
    e.CustomColors = v.ChangeColors && v.ColorChoice == ccCustom;
    e.Quality = FormatUsesQuality(v.Format);
    // The label follows the slider even while the quality controls are disabled; 85 gives "85%".
    e.QualityText = std::to_string(v.Quality) + "%";
    return e;
}

}  // namespace luma
