/*
 * Runs the per-image steps of a preset conversion on a TImageComponent: turning upright, fitting
 * into the size box, profile conversion, colour depth, watermarks, then saving or encoding at a
 * quality. Each step reads only the TImgSettings passed in and changes the component in place, so
 * callers decide the order; the first-image preview loads, turns upright, resizes, converts the
 * profile, sets depth and draws watermarks in that order. RequestDraftScale writes reader
 * parameters and so belongs before a load, while TurnUprightAfterLoad belongs after it.
 * EncodeAtQuality and UsesSizeBudget serve a size budget that re-encodes in memory at chosen
 * qualities.
 */
#include "batch/image_pipeline.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "batch/fitted_size.h"
#include "formats/byte_io.h"
#include "formats/camera_data.h"
#include "formats/icc_profile.h"
#include "formats/image_component.h"
#include "formats/image_io.h"
#include "formats/jpeg.h"
#include "formats/metadata_policy.h"
#include "imaging/orientation.h"

namespace luma {

// Example: box 640x480 with ImgOnlySmaller and a 300x200 image gives nothing, since both sides are
// strictly smaller; a 640x300 image is not skipped because its width is not below 640. Without
// ImgAspect the box itself is returned, stretching the picture; a custom box with a zero or
// negative side gives nothing.
std::optional<TDimensions> SizeBoxTarget(const TImgSettings& s, int32_t width, int32_t height) {
    TDimensions box;
    if (!SizeBox(s, box)) return std::nullopt;
    if (s.ImgOnlySmaller && width < box.Width && height < box.Height) return std::nullopt;
    if (s.ImgAspect) {
        const TDimensions fitted = FittedSize(width, height, box.Width, box.Height);
        if (fitted.Width > 0 && fitted.Height > 0) return fitted;
    } else if (box.Width > 0 && box.Height > 0) {
        return box;
    }
    return std::nullopt;
}

bool TurnUprightAsRecorded(TImageComponent& image) {
    TIOParamsVals& params = image.Params();
    // TIFF sources are never turned here, whatever orientation they record.
    if (params.FileType == ftTIFF || !TurnsPicture(params.ExifOrientation)) return false;
    TurnUpright(image.Proc(), params.ExifOrientation);
    MarkExifUpright(params);
    return true;
}

bool TurnUprightAfterLoad(TImageComponent& image, const TImgSettings& s) {
    return s.AutoOrient && TurnUprightAsRecorded(image);
}

bool ResizeToSizeBox(TImageComponent& image, const TImgSettings& s) {
    TDimensions box;
    if (!SizeBox(s, box)) return false;
    // The target is taken from the current bitmap, so a picture already turned upright is measured
    // with its sides swapped.
    const std::optional<TDimensions> target = SizeBoxTarget(s, image.Bitmap().Width(), image.Bitmap().Height());
    // No target (for example "only smaller" with a small image) still reports true below, because
    // the step did run.
    if (target) image.Resample(target->Width, target->Height, kSizeBoxFilter);
    return true;
}

namespace {

// "Same as Original" also counts as carrying, so only GIF, BMP and PCX outputs drop the profile.
bool CarriesProfile(const TImgSettings& s) {
    // A kept format is the source's own, which held the profile.
    return s.ImgFormat != ofGIF && s.ImgFormat != ofBMP && s.ImgFormat != ofPCX;
}

}  // namespace

std::optional<std::string> CarriedProfile(const TImageComponent& image, const TImgSettings& s) {
    if (!CarriesProfile(s)) return std::nullopt;
    // An sRGB profile counts as none, so only a profile that would change the colours is reported.
    const std::vector<uint8_t> profile = KeptCameraData(image.Params().JpegMarkers).Icc;
    if (profile.empty() || IsSrgbProfile(profile)) return std::nullopt;
    return IccProfileName(profile);
}

bool ConvertProfileForOutput(TImageComponent& image, const TImgSettings& s) {
    // Formats that carry the profile keep the pixels untouched; conversion happens only for GIF,
    // BMP and PCX.
    if (CarriesProfile(s)) return false;
    const std::vector<uint8_t> profile = JpegIccProfile(image.Params().JpegMarkers);
    // False either when the source holds no profile or when the conversion fails; in both cases
    // the pixels are left as they were loaded.
    if (profile.empty() || !ConvertToSrgb(image.ImageBuffer(), profile)) return false;
    return true;
}

bool ApplyColorDepth(TImageComponent& image, const TImgSettings& s) {
    TImageProc& proc = image.Proc();
    // ccNoChange and any value outside the enum fall to default and leave the picture alone.
    switch (s.ImgColors) {
        case cc24Bit: proc.ConvertTo24Bit(); return true;
        case cc256: proc.ConvertTo(256, false); return true;
        case cc16: proc.ConvertTo(16, false); return true;
        case ccBWOrdered: proc.ConvertToBWOrdered(); return true;
        case ccBWThreshold: proc.ConvertToBWThreshold(-1); return true;
        case ccCustom: proc.ConvertTo(s.ImgCustomColors, false); return true;
        default: return false;
    }
}

void ApplyWatermarks(TImageComponent& image, TImageComponent& watermark, const TImgSettings& s,
                     const TLogLine& log) {
    // The text goes on first, so a failing image watermark below still leaves the text watermark
    // drawn.
    if (s.UseTextWatermark) DrawTextWatermark(image.Bitmap(), s);
    if (s.UseImageWatermark) {
        try {
            DrawImageWatermark(image.Bitmap(), watermark, s, log);
        } catch (...) {
            // An unreadable watermark leaves the picture without it; the file still gets saved.
        }
    }
}

void SaveInPresetFormat(TImageComponent& image, const TImgSettings& s, const std::string& destination) {
    // The metadata policy is applied to the parameters before any writer runs, so every branch
    // below saves the trimmed metadata.
    ApplyMetadataPolicy(image.Params(), s.Metadata);
    switch (s.ImgFormat) {
        case ofBMP: image.SaveAsBMP(destination); break;
        case ofJPEG:
            // Only the four formats with a quality scale get ImgQuality; each has its own
            // parameter field.
            image.Params().JpegQuality = s.ImgQuality;
            image.SaveAsJPEG(destination);
            break;
        case ofGIF: image.SaveAsGIF(destination); break;
        case ofPCX: image.SaveAsPCX(destination); break;
        case ofPNG: image.SaveAsPNG(destination); break;
        case ofTIFF: image.SaveAsTIFF(destination); break;
        case ofWEBP:
            image.Params().WebpQuality = s.ImgQuality;
            image.IO().SaveAs(ftWEBP, destination);
            break;
        case ofAVIF:
            image.Params().AvifQuality = s.ImgQuality;
            image.IO().SaveAs(ftAVIF, destination);
            break;
        case ofJXL:
            image.Params().JxlQuality = s.ImgQuality;
            image.IO().SaveAs(ftJXL, destination);
            break;
        // "Same as Original" and any unknown format fall here.
        default: image.SaveImageFile(destination); break;
    }
}

namespace {

bool HasQualityScale(int32_t fileType) {
    return fileType == ftJPEG || fileType == ftWEBP || fileType == ftAVIF || fileType == ftJXL;
}

}  // namespace

bool UsesSizeBudget(const TImgSettings& s, const std::string& destination) {
    // The type comes from the destination, so "Same as Original" counts when the kept extension
    // names a JPEG, WebP, AVIF or JPEG XL file.
    return s.ImgMaxKB > 0 && HasQualityScale(SaveFileTypeOf(destination));
}

std::vector<uint8_t> EncodeAtQuality(TImageComponent& image, int32_t fileType, int32_t quality) {
    TIOParamsVals& params = image.Params();
    // Only the field of the given type is set; any type other than WebP, AVIF or JPEG XL sets
    // JpegQuality.
    switch (fileType) {
        case ftWEBP: params.WebpQuality = quality; break;
        case ftAVIF: params.AvifQuality = quality; break;
        case ftJXL: params.JxlQuality = quality; break;
        default: params.JpegQuality = quality; break;
    }
    TMemoryOutput output;
    // The stream is written to memory, so repeated calls at different qualities leave no file
    // behind.
    image.IO().SaveToStream(fileType, output);
    return std::move(output.Bytes());
}

void RequestDraftScale(TImageComponent& image, const TImgSettings& s) {
    TDimensions box;
    TIOParamsVals& params = image.Params();
    // No size box, or a box with a side of zero or less, resets JpegScale to 1 with no target
    // size.
    if (!SizeBox(s, box) || box.Width <= 0 || box.Height <= 0) {
        params.JpegScale = 1;
        return;
    }
    params.JpegScale = 0;
    params.Width = box.Width;
    params.Height = box.Height;
    // The orientation is only known once the file is open: a picture that is turned afterwards
    // must still cover the box with its sides swapped.
    if (s.AutoOrient) params.Width = params.Height = std::max(box.Width, box.Height);
}

}  // namespace luma
