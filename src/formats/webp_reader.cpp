// WebP reader: a still file is decoded by libwebp straight into the buffer rows (blue, green,
// red), or through a four-channel area split into the buffer and the alpha plane when the file
// has alpha. An animation goes through libwebp's animation decoder, which composes the first
// frame on the canvas.

#include <cstdlib>
#include <cstring>
#include <string>

#include "formats/camera_data.h"
#include "formats/codec_rows.h"
#include "formats/jpeg_exif.h"
#include "formats/webp.h"
#include "formats/webp_lib.h"
#include "imaging/pixel_memory.h"

namespace luma {

namespace {

// "RIFF", a length, "WEBP": as much of it as the file holds must match.
bool StartsLikeWebp(std::span<const uint8_t> file) {
    static constexpr uint8_t kRiff[4] = {'R', 'I', 'F', 'F'};
    static constexpr uint8_t kWebp[4] = {'W', 'E', 'B', 'P'};
    for (size_t i = 0; i < 12 && i < file.size(); ++i) {
        if (i < 4 && file[i] != kRiff[i]) return false;
        if (i >= 8 && file[i] != kWebp[i - 8]) return false;
    }
    return true;
}

void FailFromStatus(VP8StatusCode status, TIOProgress& progress) {
    switch (status) {
    case VP8_STATUS_NOT_ENOUGH_DATA: progress.Abort(TIOFailure::Truncated); break;
    case VP8_STATUS_OUT_OF_MEMORY: progress.Abort(TIOFailure::OutOfMemory); break;
    default: progress.Abort(TIOFailure::LibraryError, webplib::DecodeStatusText(status)); break;
    }
}

// Distance in bytes from one buffer row to the next (negative for bottom-up storage).
std::ptrdiff_t RowStep(TImageBuffer& image) {
    return image.Height() > 1 ? image.ScanLine(1) - image.ScanLine(0) : image.RowLen();
}

// A still picture. Without alpha libwebp writes the buffer rows itself.
void ReadStill(std::span<const uint8_t> file, const WebPBitstreamFeatures& features,
               TImageBuffer& image, TPlaneMask& alpha, TIOProgress& progress) {
    const int32_t width = features.width;
    const int32_t height = features.height;
    const bool hasAlpha = features.has_alpha != 0;
    // libwebp's own arrays (a lossless file keeps a row cache and its transforms; a lossy one
    // its macroblock rows) stay well below one more picture of four bytes a pixel.
    int64_t extra = PictureBytes(width, height, 32);
    if (hasAlpha) extra += PictureBytes(width, height, 8) + PictureBytes(width, height, 32);
    if (!CheckImageSize(progress, width, height) || !progress.ClaimMemory(extra)) return;

    webplib::TDecoderConfig config;
    if (!config.Ok()) {
        progress.Abort(TIOFailure::LibraryError, "libwebp version mismatch");
        return;
    }
    WebPDecoderConfig& c = config.Get();
    c.options.use_threads = 1;
    c.output.is_external_memory = 1;
    image.Allocate(width, height, pk24RGB);
    TPixelMemory area;
    if (hasAlpha) {
        area = TPixelMemory(static_cast<size_t>(width) * 4 * static_cast<size_t>(height));
        c.output.colorspace = MODE_BGRA;
        c.output.u.RGBA.rgba = area.data();
        c.output.u.RGBA.stride = width * 4;
        c.output.u.RGBA.size = area.size();
    } else {
        const std::ptrdiff_t step = RowStep(image);
        c.output.colorspace = MODE_BGR;
        c.output.u.RGBA.rgba = image.ScanLine(0);
        c.output.u.RGBA.stride = static_cast<int>(step);
        c.output.u.RGBA.size = static_cast<size_t>(std::abs(step)) * static_cast<size_t>(height);
    }
    const VP8StatusCode status = WebPDecode(file.data(), file.size(), &c);
    if (status != VP8_STATUS_OK) {
        FailFromStatus(status, progress);
        return;
    }
    if (hasAlpha) {
        alpha.Allocate(width, height, 8);
        for (int32_t y = 0; y < height; ++y) {
            SplitFourChannels(area.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 4,
                              image.ScanLine(y), alpha.Row(y), static_cast<size_t>(width));
        }
    }
}

// The first frame of an animation, composed on the canvas.
void ReadFirstFrame(std::span<const uint8_t> file, TImageBuffer& image, TIOParamsVals& params,
                    TPlaneMask& alpha, TIOProgress& progress) {
    const WebPData data{file.data(), file.size()};
    webplib::TDemuxPtr demux(WebPDemux(&data));
    if (demux == nullptr) {
        progress.Abort(TIOFailure::CorruptData, "animation chunks");
        return;
    }
    const auto width = static_cast<int32_t>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH));
    const auto height = static_cast<int32_t>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT));
    params.FrameCount = static_cast<int32_t>(WebPDemuxGetI(demux.get(), WEBP_FF_FRAME_COUNT));
    demux.reset();
    // The decoder keeps two canvases of four bytes a pixel and decodes a frame of up to the
    // canvas's size; the alpha plane comes on top.
    if (!CheckImageSize(progress, width, height) ||
        !progress.ClaimMemory(PictureBytes(width, height, 32) * 3 + PictureBytes(width, height, 8))) {
        return;
    }
    WebPAnimDecoderOptions options;
    if (WebPAnimDecoderOptionsInit(&options) == 0) {
        progress.Abort(TIOFailure::LibraryError, "libwebp version mismatch");
        return;
    }
    options.color_mode = MODE_BGRA;
    options.use_threads = 1;
    webplib::TAnimDecoderPtr decoder(WebPAnimDecoderNew(&data, &options));
    WebPAnimInfo info{};
    if (decoder == nullptr || WebPAnimDecoderGetInfo(decoder.get(), &info) == 0) {
        progress.Abort(TIOFailure::CorruptData, "animation");
        return;
    }
    uint8_t* canvas = nullptr;
    int timestamp = 0;
    if (info.canvas_width != static_cast<uint32_t>(width) ||
        info.canvas_height != static_cast<uint32_t>(height) ||
        WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp) == 0 || canvas == nullptr) {
        progress.Abort(TIOFailure::CorruptData, "first frame");
        return;
    }
    bool transparent = false;
    for (size_t i = 3; i < static_cast<size_t>(width) * 4 * static_cast<size_t>(height) && !transparent; i += 4)
        transparent = canvas[i] != 255;
    SetTrueColorParams(params, width, height, transparent);
    image.Allocate(width, height, pk24RGB);
    TPlaneMask plane;
    plane.Allocate(width, height, 8);
    for (int32_t y = 0; y < height; ++y) {
        SplitFourChannels(canvas + static_cast<size_t>(y) * static_cast<size_t>(width) * 4,
                          image.ScanLine(y), plane.Row(y), static_cast<size_t>(width));
    }
    if (transparent) alpha = std::move(plane);
}

// The ICCP, EXIF and XMP chunks of an extended file, as JPEG markers, and the EXIF orientation.
void ReadCameraData(std::span<const uint8_t> file, TIOParamsVals& params) {
    const WebPData data{file.data(), file.size()};
    const webplib::TDemuxPtr demux(WebPDemux(&data));
    if (demux == nullptr) return;  // a simple file has no chunks but the picture
    const auto chunk = [&](const char* fourcc) {
        WebPChunkIterator it{};
        std::span<const uint8_t> bytes;
        if (WebPDemuxGetChunk(demux.get(), fourcc, 1, &it) != 0) bytes = {it.chunk.bytes, it.chunk.size};
        WebPDemuxReleaseChunkIterator(&it);
        return bytes;  // stays valid: it points into the file
    };
    AddIccMarkers(params.JpegMarkers, chunk("ICCP"));
    const std::span<const uint8_t> exif = chunk("EXIF");
    AddExifMarker(params.JpegMarkers, exif);
    const std::span<const uint8_t> xmp = chunk("XMP ");
    AddXmpMarker(params.JpegMarkers, std::string_view(reinterpret_cast<const char*>(xmp.data()), xmp.size()));
    params.ExifOrientation = ReadExifOrientation(KeptExif(params.JpegMarkers));
}

}  // namespace

void ReadWebp(std::span<const uint8_t> file, TImageBuffer& image, TIOParamsVals& params,
              TPlaneMask& alpha, TIOProgress& progress) {
    if (!StartsLikeWebp(file)) {
        progress.Abort(TIOFailure::NotThisFormat);
        return;
    }
    WebPBitstreamFeatures features{};
    const VP8StatusCode status = WebPGetFeatures(file.data(), file.size(), &features);
    if (status != VP8_STATUS_OK) {
        FailFromStatus(status, progress);
        return;
    }
    ReadCameraData(file, params);
    params.Animated = features.has_animation != 0;
    if (params.Animated) {
        ReadFirstFrame(file, image, params, alpha, progress);
        return;
    }
    params.FrameCount = 1;
    SetTrueColorParams(params, features.width, features.height, features.has_alpha != 0);
    ReadStill(file, features, image, alpha, progress);
}

}  // namespace luma
