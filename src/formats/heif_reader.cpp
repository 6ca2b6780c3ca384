// AVIF and HEIC reader: libheif parses the file from memory and decodes the primary image to
// interleaved 8-bit red, green, blue (and alpha), which is copied into the buffer's blue, green,
// red rows and the alpha plane.

#include <algorithm>
#include <string>

#include "formats/codec_rows.h"
#include "formats/heif.h"
#include "formats/heif_lib.h"

namespace luma {

namespace {

using heiflib::FailOn;

// Bytes a pixel takes in libheif while it decodes: the coded planes (full resolution at worst,
// two bytes a sample above 8 bits) and the interleaved picture it converts them to.
int64_t DecodingBytesPerPixel(const heif_image_handle* handle, bool hasAlpha) {
    const int bits = heif_image_handle_get_luma_bits_per_pixel(handle);
    const int64_t sample = bits > 8 ? 2 : 1;
    return sample * (hasAlpha ? 4 : 3) + (hasAlpha ? 4 : 3);
}

void ReadHeif(std::span<const uint8_t> file, TImageBuffer& image, TIOParamsVals& params,
              TPlaneMask& alpha, TIOProgress& progress) {
    if (heif_check_filetype(file.data(), static_cast<int>(std::min<size_t>(file.size(), 64))) ==
        heif_filetype_no) {
        progress.Abort(TIOFailure::NotThisFormat);
        return;
    }
    heiflib::TContextPtr context(heif_context_alloc());
    if (context == nullptr) {
        progress.Abort(TIOFailure::OutOfMemory);
        return;
    }
    if (FailOn(heif_context_read_from_memory_without_copy(context.get(), file.data(), file.size(),
                                                          nullptr),
               progress)) {
        return;
    }
    heif_image_handle* rawHandle = nullptr;
    if (FailOn(heif_context_get_primary_image_handle(context.get(), &rawHandle), progress)) return;
    heiflib::THandlePtr handle(rawHandle);

    const int32_t width = heif_image_handle_get_width(handle.get());
    const int32_t height = heif_image_handle_get_height(handle.get());
    const bool hasAlpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    SetTrueColorParams(params, width, height, hasAlpha);
    params.FrameCount = heif_context_get_number_of_top_level_images(context.get());
    params.Animated = false;

    int64_t decoding = 0;
    if (!CheckImageSize(progress, width, height) ||
        !CheckedMul(int64_t{width} * height, DecodingBytesPerPixel(handle.get(), hasAlpha), decoding) ||
        !progress.ClaimMemory(decoding + (hasAlpha ? PictureBytes(width, height, 8) : 0))) {
        if (!progress.Aborted()) progress.Abort(TIOFailure::OverMemoryBudget);
        return;
    }

    heiflib::TDecodingOptionsPtr options(heif_decoding_options_alloc());
    heif_image* rawImage = nullptr;
    if (FailOn(heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                                 hasAlpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                                 options.get()),
               progress)) {
        return;
    }
    heiflib::TImagePtr decoded(rawImage);
    if (progress.Aborted()) return;
    int stride = 0;
    const uint8_t* pixels = heif_image_get_plane_readonly(decoded.get(), heif_channel_interleaved, &stride);
    const size_t channels = hasAlpha ? 4 : 3;
    // What libheif handed over must be the picture that was budgeted, in 8-bit samples.
    if (pixels == nullptr || heif_image_get_width(decoded.get(), heif_channel_interleaved) != width ||
        heif_image_get_height(decoded.get(), heif_channel_interleaved) != height ||
        heif_image_get_bits_per_pixel_range(decoded.get(), heif_channel_interleaved) != 8 ||
        stride < 0 || static_cast<size_t>(stride) < channels * static_cast<size_t>(width)) {
        progress.Abort(TIOFailure::UnsupportedDepth, "decoded picture layout");
        return;
    }

    image.Allocate(width, height, pk24RGB);
    if (hasAlpha) alpha.Allocate(width, height, 8);
    progress.SetRows(height);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(stride);
        RgbToBgrRow(row, channels, image.ScanLine(y), hasAlpha ? alpha.Row(y) : nullptr,
                    static_cast<size_t>(width));
        progress.Row();
    }
}

}  // namespace

void ReadAvif(std::span<const uint8_t> file, TImageBuffer& image, TIOParamsVals& params,
              TPlaneMask& alpha, TIOProgress& progress) {
    ReadHeif(file, image, params, alpha, progress);
}

void ReadHeic(std::span<const uint8_t> file, TImageBuffer& image, TIOParamsVals& params,
              TPlaneMask& alpha, TIOProgress& progress) {
    ReadHeif(file, image, params, alpha, progress);
}

}  // namespace luma
