#pragma once
// The pixel steps of converting one image with a preset, shared by the batch run and the
// first-image preview: resize into the size box, colour depth, watermarks, save.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "batch/img_settings.h"
#include "batch/watermark.h"
#include "imaging/resample_filter.h"

namespace luma {

class TImageComponent;

// The filter of the size-box step.
inline constexpr TResampleFilter kSizeBoxFilter = rfBell;

// The size a width x height image is resampled to by the size-box step, or nothing when the step
// leaves it alone (no size box, "only smaller" with a smaller image, a fit that comes out empty).
std::optional<TDimensions> SizeBoxTarget(const TImgSettings& s, int32_t width, int32_t height);

// Turns a picture just loaded upright when its file recorded an EXIF orientation other than 1; the
// kept EXIF then says 1, so a file written from it is not turned a second time. TIFF files keep
// their own orientation handling. True when the picture was turned.
bool TurnUprightAsRecorded(TImageComponent& image);

// TurnUprightAsRecorded when the preset asks for it (AutoOrient). Runs before the size box, so
// the box, the watermarks and the output all see the upright picture.
bool TurnUprightAfterLoad(TImageComponent& image, const TImgSettings& s);

// Fits (or stretches) the image into the preset's size box with the Bell filter. Returns false
// when the preset has no size box (nothing to report); true when the step ran, resized or not.
bool ResizeToSizeBox(TImageComponent& image, const TImgSettings& s);

// For outputs that cannot carry a colour profile (GIF, BMP, PCX): a picture whose source
// holds a profile other than sRGB is turned into sRGB, so it keeps its colours. True when the
// pixels were converted (the caller logs it); outputs that carry the profile keep it unchanged.
bool ConvertProfileForOutput(TImageComponent& image, const TImgSettings& s);

// The description of the profile other than sRGB that the output carries with the picture (empty
// when lcms2 finds none in it), or nothing when the output carries no such profile.
std::optional<std::string> CarriedProfile(const TImageComponent& image, const TImgSettings& s);

// Applies the preset's colour-depth choice; false when it asks for no change.
bool ApplyColorDepth(TImageComponent& image, const TImgSettings& s);

// Draws the text watermark, then the image watermark (when switched on). A missing watermark
// file logs its two lines; any other failure of the image watermark is swallowed.
void ApplyWatermarks(TImageComponent& image, TImageComponent& watermark, const TImgSettings& s,
                     const TLogLine& log);

// Saves with the writer of the preset's format (the quality set for JPEG), carrying the metadata
// the preset keeps.
void SaveInPresetFormat(TImageComponent& image, const TImgSettings& s, const std::string& destination);

// Whether the file written to `destination` is held to the preset's size budget: a budget is set
// and the file is written in a format with a quality scale (JPEG, WebP, AVIF, JPEG XL), chosen or
// kept from the source ("Same as Original").
bool UsesSizeBudget(const TImgSettings& s, const std::string& destination);

// The picture as a file of `fileType` (one with a quality scale) in memory at `quality`; the
// component's I/O object reports a failure (Aborting) as a save does.
std::vector<uint8_t> EncodeAtQuality(TImageComponent& image, int32_t fileType, int32_t quality);

// Asks the JPEG reader for a reduced DCT scale that still covers the size box (draft mode).
void RequestDraftScale(TImageComponent& image, const TImgSettings& s);

}  // namespace luma
