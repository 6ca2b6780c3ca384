#include "batch/streaming_resize.h"

#include "batch/image_pipeline.h"
#include "formats/image_component.h"
#include "imaging/orientation.h"
#include "imaging/resample.h"

namespace luma {

TStreamingResize::TStreamingResize(const TImgSettings& s, TImageComponent& image)
    : settings_(s), image_(image) {
    image_.IO().JpegRows = this;
}

TStreamingResize::~TStreamingResize() { image_.IO().JpegRows = nullptr; }

bool TStreamingResize::Accept(int32_t width, int32_t height) {
    if (!CanScaleFilteredStream(kSizeBoxFilter)) return false;
    // A picture that will be turned upright is resized after the turn, as a whole.
    if (settings_.AutoOrient && TurnsPicture(image_.IO().Params().ExifOrientation)) return false;
    const std::optional<TDimensions> target = SizeBoxTarget(settings_, width, height);
    if (!target) return false;
    width_ = width;
    height_ = height;
    target_ = *target;
    return true;
}

void TStreamingResize::Consume(const std::function<const uint8_t*()>& next) {
    TImageBuffer& image = image_.ImageBuffer();
    image.Allocate(target_.Width, target_.Height, pk24RGB);
    // Stops and failures come through the rows: the feed ends them when the load is stopped.
    done_ = ScaleFilteredStream(TRowStream{width_, height_, next}, image, kSizeBoxFilter);
}

}  // namespace luma
