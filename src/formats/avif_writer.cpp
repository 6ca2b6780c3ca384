// AVIF writer: the buffer rows (with the alpha plane when it is not fully opaque) go into an
// interleaved 8-bit libheif image, which libheif's AV1 encoder codes; libheif's output is sent
// to the output stream. A kept colour profile travels as the image's ICC profile, kept EXIF and XMP
// as metadata items of the picture.

#include <algorithm>

#include "formats/camera_data.h"
#include "formats/codec_rows.h"
#include "formats/heif.h"
#include "formats/heif_lib.h"

namespace luma {

namespace {

using heiflib::FailOn;

heif_error WriteEncoded(heif_context*, const void* data, size_t size, void* userdata) {
    auto* output = static_cast<TOutputStream*>(userdata);
    if (output->Write(static_cast<const uint8_t*>(data), size)) return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
    return heif_error{heif_error_Encoding_error, heif_suberror_Cannot_write_output_data, "write failed"};
}

// The kept EXIF and XMP as metadata items of the encoded picture (each fits one JPEG marker, so
// its size fits an int).
bool AddCameraMetadata(heif_context* context, const heif_image_handle* handle, const TCameraData& kept,
                       TIOProgress& progress) {
    if (!kept.Exif.empty() &&
        FailOn(heif_context_add_exif_metadata(context, handle, kept.Exif.data(), static_cast<int>(kept.Exif.size())),
               progress)) {
        return false;
    }
    return kept.Xmp.empty() ||
           !FailOn(heif_context_add_XMP_metadata(context, handle, kept.Xmp.data(), static_cast<int>(kept.Xmp.size())),
                   progress);
}

}  // namespace

bool HaveAvifEncoder() { return heif_have_encoder_for_format(heif_compression_AV1) != 0; }

void WriteAvif(TOutputStream& output, const TImageBuffer& image, TIOParamsVals& params,
               const TPlaneMask* alpha, TIOProgress& progress) {
    if (!HaveAvifEncoder()) {
        progress.Abort(TIOFailure::FormatNotAvailable, "this libheif has no AV1 encoder");
        return;
    }
    std::unique_ptr<TImageBuffer> copy;
    const TImageBuffer* source = &TrueColorSource(image, copy);
    const int32_t width = source->Width();
    const int32_t height = source->Height();
    const bool transparent = HasTransparency(alpha, *source);
    const size_t channels = transparent ? 4 : 3;

    heif_image* rawImage = nullptr;
    if (FailOn(heif_image_create(width, height, heif_colorspace_RGB,
                                 transparent ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                                 &rawImage),
               progress)) {
        return;
    }
    heiflib::TImagePtr picture(rawImage);
    if (FailOn(heif_image_add_plane(picture.get(), heif_channel_interleaved, width, height, 8), progress))
        return;
    int stride = 0;
    uint8_t* pixels = heif_image_get_plane(picture.get(), heif_channel_interleaved, &stride);
    if (pixels == nullptr || stride < 0 || static_cast<size_t>(stride) < channels * static_cast<size_t>(width)) {
        progress.Abort(TIOFailure::OutOfMemory);
        return;
    }
    for (int32_t y = 0; y < height; ++y) {
        BgrToRgbRow(source->ScanLine(y), transparent ? alpha->Row(y) : nullptr, channels,
                    pixels + static_cast<size_t>(y) * static_cast<size_t>(stride), static_cast<size_t>(width));
    }
    copy.reset();
    const TCameraData kept = KeptCameraData(params.JpegMarkers);
    if (!kept.Icc.empty() &&
        FailOn(heif_image_set_raw_color_profile(picture.get(), "prof", kept.Icc.data(), kept.Icc.size()), progress)) {
        return;
    }

    heiflib::TContextPtr context(heif_context_alloc());
    heif_encoder* rawEncoder = nullptr;
    if (context == nullptr ||
        FailOn(heif_context_get_encoder_for_format(context.get(), heif_compression_AV1, &rawEncoder), progress)) {
        if (!progress.Aborted()) progress.Abort(TIOFailure::OutOfMemory);
        return;
    }
    heiflib::TEncoderPtr encoder(rawEncoder);
    heiflib::TEncodingOptionsPtr options(heif_encoding_options_alloc());
    heiflib::TNclxPtr nclx;
    const int quality = std::clamp(params.AvifQuality, 1, 100);
    if (quality == 100) {
        // Lossless needs every colour sample at full resolution, coded as RGB.
        nclx.reset(heif_nclx_color_profile_alloc());
        if (nclx == nullptr || options == nullptr) {
            progress.Abort(TIOFailure::OutOfMemory);
            return;
        }
        nclx->matrix_coefficients = heif_matrix_coefficients_RGB_GBR;
        options->output_nclx_profile = nclx.get();
        // The matrix has to be known to decode the colours right: with a profile, both are written.
        options->save_two_colr_boxes_when_ICC_and_nclx_available = 1;
        if (FailOn(heif_encoder_set_lossless(encoder.get(), 1), progress) ||
            FailOn(heif_encoder_set_parameter(encoder.get(), "chroma", "444"), progress)) {
            return;
        }
    } else if (FailOn(heif_encoder_set_lossy_quality(encoder.get(), quality), progress)) {
        return;
    }
    if (progress.Aborted()) return;
    heif_image_handle* rawHandle = nullptr;
    if (FailOn(heif_context_encode_image(context.get(), picture.get(), encoder.get(), options.get(), &rawHandle),
               progress)) {
        return;
    }
    const heiflib::THandlePtr handle(rawHandle);
    if (progress.Aborted() || !AddCameraMetadata(context.get(), handle.get(), kept, progress)) return;
    heif_writer writer{1, WriteEncoded};
    const heif_error written = heif_context_write(context.get(), &writer, &output);
    if (!output.Failed()) FailOn(written, progress);
}

}  // namespace luma
