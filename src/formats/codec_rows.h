#pragma once
// Helpers of the readers and writers over image libraries: pixels with a fourth (alpha)
// channel or in red, green, blue order to and from the buffer's rows, the test a writer makes
// before it spends a channel on alpha, the 24-bit source of a writer, and the record of a
// picture read in 8-bit samples.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "formats/io_params.h"
#include "imaging/image_buffer.h"
#include "imaging/pixel_kind_convert.h"
#include "imaging/plane_mask.h"

namespace luma {

// Four-byte pixels to the buffer row (the first three bytes) and the alpha row (the fourth).
inline void SplitFourChannels(const uint8_t* src, uint8_t* three, uint8_t* alpha, size_t width) {
    for (size_t x = 0; x < width; ++x, src += 4, three += 3) {
        three[0] = src[0];
        three[1] = src[1];
        three[2] = src[2];
        alpha[x] = src[3];
    }
}

// Red, green, blue (and alpha, with four channels) pixels, as libheif and libjxl hand them
// over, to the buffer's blue, green, red row and the alpha row.
inline void RgbToBgrRow(const uint8_t* src, size_t channels, uint8_t* bgr, uint8_t* alpha,
                        size_t width) {
    for (size_t x = 0; x < width; ++x, src += channels, bgr += 3) {
        bgr[0] = src[2];
        bgr[1] = src[1];
        bgr[2] = src[0];
        if (channels == 4) alpha[x] = src[3];
    }
}

// Blue, green, red rows (and alpha) to red, green, blue (and alpha) pixels for those libraries.
inline void BgrToRgbRow(const uint8_t* bgr, const uint8_t* alpha, size_t channels, uint8_t* dst,
                        size_t width) {
    for (size_t x = 0; x < width; ++x, bgr += 3, dst += channels) {
        dst[0] = bgr[2];
        dst[1] = bgr[1];
        dst[2] = bgr[0];
        if (channels == 4) dst[3] = alpha[x];
    }
}

// Three-byte pixels and their alpha row to four-byte pixels.
inline void JoinFourChannels(const uint8_t* three, const uint8_t* alpha, uint8_t* dst, size_t width) {
    for (size_t x = 0; x < width; ++x, three += 3, dst += 4) {
        dst[0] = three[0];
        dst[1] = three[1];
        dst[2] = three[2];
        dst[3] = alpha[x];
    }
}

// True when the plane matches the image and holds at least one value other than 255: only then
// does a writer store an alpha channel.
inline bool HasTransparency(const TPlaneMask* alpha, const TImageBuffer& image) {
    if (alpha == nullptr || alpha->Empty() || alpha->BitsPerPixel() != 8 ||
        alpha->Width() != image.Width() || alpha->Height() != image.Height()) {
        return false;
    }
    for (int32_t y = 0; y < alpha->Height(); ++y) {
        const uint8_t* row = alpha->Row(y);
        for (int32_t x = 0; x < alpha->Width(); ++x) {
            if (row[x] != 255) return true;
        }
    }
    return false;
}

// The image as pk24RGB: itself, or a converted copy kept in `copy`.
inline const TImageBuffer& TrueColorSource(const TImageBuffer& image, std::unique_ptr<TImageBuffer>& copy) {
    if (image.PixelKind() == pk24RGB) return image;
    copy = std::make_unique<TImageBuffer>();
    copy->CopyImageFrom(image);
    ConvertPixelKind(*copy, pk24RGB);
    return *copy;
}

// The record after reading a picture of 8-bit samples at the screen's resolution, no palette.
inline void SetTrueColorParams(TIOParamsVals& params, int32_t width, int32_t height, bool hasAlpha) {
    params.Width = width;
    params.Height = height;
    params.BitsPerSample = 8;
    params.SamplesPerPixel = hasAlpha ? 4 : 3;
    params.DpiX = kScreenDpi;
    params.DpiY = kScreenDpi;
    params.FreeColorMap();
}

}  // namespace luma
