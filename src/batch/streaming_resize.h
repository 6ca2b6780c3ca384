#pragma once
// The size-box step done while a JPEG decodes: the decoded rows go straight into the scaler, so
// the full-size picture is never held (a 300-megapixel photograph needs a few megabytes instead
// of a gigabyte). The result is the same, byte for byte, as loading the whole picture and then
// running ResizeToSizeBox: the same decoder settings, the same rows, the same filter arithmetic,
// and the load sets the same parameters.
//
// Used only when the size box is the first step that needs pixels (it is, in the batch run: the
// colour depth and the watermarks work on the resized image). Files the reader cannot hand over
// as plain rows (CMYK, YCCK, unusual component counts) and files the step leaves alone load as a
// whole picture, as before; so do JPEGs whose EXIF orientation the preset turns upright, since
// the size box applies to the upright picture.

#include <cstdint>
#include <functional>
#include <optional>

#include "batch/img_settings.h"
#include "formats/jpeg.h"

namespace luma {

class TImageComponent;

class TStreamingResize final : public TJpegRowConsumer {
public:
    // Offers itself to `image`'s JPEG loads until destroyed.
    TStreamingResize(const TImgSettings& s, TImageComponent& image);
    ~TStreamingResize() override;
    TStreamingResize(const TStreamingResize&) = delete;
    TStreamingResize& operator=(const TStreamingResize&) = delete;

    // True once a load resized its rows: the image holds the resized picture and the size-box
    // step must not run again.
    bool Done() const { return done_; }

    bool Accept(int32_t width, int32_t height) override;
    void Consume(const std::function<const uint8_t*()>& next) override;

private:
    const TImgSettings& settings_;
    TImageComponent& image_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    TDimensions target_;
    bool done_ = false;
};

}  // namespace luma
