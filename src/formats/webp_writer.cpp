// WebP writer: hands libwebp the buffer rows (blue, green, red, with the alpha plane joined in
// as a fourth channel when it is not fully opaque) and sends what it encodes to the output. With
// camera data or a colour profile to keep, the picture is encoded into memory first and libwebp's
// muxer wraps it with ICCP, EXIF and XMP chunks (and sets the extended header's flags).

#include <algorithm>
#include <memory>
#include <vector>

#include "formats/camera_data.h"
#include "formats/codec_rows.h"
#include "formats/webp.h"
#include "formats/webp_lib.h"

namespace luma {

namespace {

struct TWriteContext {
    TOutputStream* output;
    TIOProgress* progress;
    std::vector<uint8_t>* memory;  // the encoded picture waits here for its chunks; null: straight out
};

int WriteEncoded(const uint8_t* data, size_t size, const WebPPicture* picture) {
    auto* context = static_cast<TWriteContext*>(picture->custom_ptr);
    if (context->memory != nullptr) {
        context->memory->insert(context->memory->end(), data, data + size);
        return 1;
    }
    return context->output->Write(data, size) ? 1 : 0;
}

bool HasCameraData(const TCameraData& kept) {
    return !kept.Exif.empty() || !kept.Xmp.empty() || !kept.Icc.empty();
}

// The encoded picture with the kept blocks as chunks of an extended file, sent to the output.
void WriteWithCameraData(TOutputStream& output, const std::vector<uint8_t>& encoded, const TCameraData& kept,
                         TIOProgress& progress) {
    const WebPData picture{encoded.data(), encoded.size()};
    const webplib::TMuxPtr mux(WebPMuxCreate(&picture, 0));
    if (mux == nullptr) {
        progress.Abort(TIOFailure::LibraryError, "libwebp could not wrap the encoded picture");
        return;
    }
    const struct {
        const char* fourcc;
        const uint8_t* bytes;
        size_t size;
    } chunks[] = {{"ICCP", kept.Icc.data(), kept.Icc.size()},
                  {"EXIF", kept.Exif.data(), kept.Exif.size()},
                  {"XMP ", reinterpret_cast<const uint8_t*>(kept.Xmp.data()), kept.Xmp.size()}};
    for (const auto& chunk : chunks) {
        if (chunk.size == 0) continue;
        const WebPData data{chunk.bytes, chunk.size};
        if (WebPMuxSetChunk(mux.get(), chunk.fourcc, &data, 0) != WEBP_MUX_OK) {
            progress.Abort(TIOFailure::LibraryError, "libwebp refused a metadata chunk");
            return;
        }
    }
    webplib::TMuxData assembled;
    const WebPMuxError error = WebPMuxAssemble(mux.get(), &assembled.Get());
    if (error == WEBP_MUX_MEMORY_ERROR) {
        progress.Abort(TIOFailure::OutOfMemory);
    } else if (error != WEBP_MUX_OK) {
        progress.Abort(TIOFailure::LibraryError, "libwebp could not assemble the file");
    } else {
        output.Write(assembled.Get().bytes, assembled.Get().size);
    }
}

// Called as the encoding goes on: a stop ends it.
int KeepGoing(int percent, const WebPPicture* picture) {
    auto* context = static_cast<TWriteContext*>(picture->custom_ptr);
    context->progress->Report(percent);
    return context->progress->Aborted() ? 0 : 1;
}

}  // namespace

void WriteWebp(TOutputStream& output, const TImageBuffer& image, TIOParamsVals& params,
               const TPlaneMask* alpha, TIOProgress& progress) {
    const int32_t width = image.Width();
    const int32_t height = image.Height();
    if (width > kWebpMaxDimension || height > kWebpMaxDimension) {
        progress.Abort(TIOFailure::TooLargeForFormat, "WebP holds at most 16383 x 16383 pixels");
        return;
    }
    std::unique_ptr<TImageBuffer> copy;
    const TImageBuffer* source = &TrueColorSource(image, copy);

    const int quality = std::clamp(params.WebpQuality, 1, 100);
    const bool lossless = quality == 100;
    WebPConfig config;
    if (WebPConfigPreset(&config, WEBP_PRESET_DEFAULT, static_cast<float>(quality)) == 0) {
        progress.Abort(TIOFailure::LibraryError, "libwebp version mismatch");
        return;
    }
    if (lossless) {
        config.lossless = 1;
        config.quality = 75;  // the effort of the lossless coder, as its own tool defaults
        config.exact = 1;     // colours under transparent pixels stay
    }
    config.thread_level = 1;

    const bool transparent = HasTransparency(alpha, *source);
    const size_t channels = transparent ? 4 : 3;
    const size_t rowBytes = static_cast<size_t>(width) * channels;
    std::vector<uint8_t> area(rowBytes * static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* dst = area.data() + static_cast<size_t>(y) * rowBytes;
        if (transparent)
            JoinFourChannels(source->ScanLine(y), alpha->Row(y), dst, static_cast<size_t>(width));
        else
            std::copy_n(source->ScanLine(y), rowBytes, dst);
    }

    webplib::TPicture picture;
    if (!picture.Ok()) {
        progress.Abort(TIOFailure::LibraryError, "libwebp version mismatch");
        return;
    }
    WebPPicture& pic = picture.Get();
    pic.width = width;
    pic.height = height;
    pic.use_argb = lossless ? 1 : 0;
    const int stride = static_cast<int>(rowBytes);
    const int imported = transparent ? WebPPictureImportBGRA(&pic, area.data(), stride)
                                     : WebPPictureImportBGR(&pic, area.data(), stride);
    std::vector<uint8_t>().swap(area);
    if (imported == 0) {
        progress.Abort(TIOFailure::OutOfMemory);
        return;
    }
    const TCameraData kept = KeptCameraData(params.JpegMarkers);
    std::vector<uint8_t> encoded;
    TWriteContext context{&output, &progress, HasCameraData(kept) ? &encoded : nullptr};
    pic.writer = WriteEncoded;
    pic.custom_ptr = &context;
    pic.progress_hook = KeepGoing;
    if (WebPEncode(&config, &pic) == 0) {
        if (!progress.Aborted()) progress.Abort(TIOFailure::LibraryError, webplib::EncodeErrorText(pic.error_code));
        return;
    }
    if (context.memory != nullptr && !progress.Aborted()) WriteWithCameraData(output, encoded, kept, progress);
}

}  // namespace luma
