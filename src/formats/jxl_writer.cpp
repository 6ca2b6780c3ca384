// JPEG XL writer: the buffer rows (with the alpha plane when it is not fully opaque) become one
// interleaved 8-bit frame for libjxl's encoder, described as sRGB or by the kept colour profile;
// its output goes to the output stream. Kept EXIF and XMP go into "Exif" and "xml " boxes, which
// makes the file a container.

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <vector>

#include "formats/camera_data.h"
#include "formats/codec_rows.h"
#include "formats/jxl.h"
#include "formats/jxl_lib.h"

namespace luma {

namespace {

// The encoder's own error, in words.
const char* EncoderErrorText(JxlEncoderError error) {
    switch (error) {
    case JXL_ENC_ERR_OK: return "no error";
    case JXL_ENC_ERR_OOM: return "out of memory";
    case JXL_ENC_ERR_JBRD: return "JPEG bitstream reconstruction data";
    case JXL_ENC_ERR_BAD_INPUT: return "bad input";
    case JXL_ENC_ERR_NOT_SUPPORTED: return "not supported";
    case JXL_ENC_ERR_API_USAGE: return "API usage";
    default: return "encoder error";
    }
}

void FailFromEncoder(JxlEncoder* enc, TIOProgress& progress) {
    const JxlEncoderError error = JxlEncoderGetError(enc);
    if (error == JXL_ENC_ERR_OOM)
        progress.Abort(TIOFailure::OutOfMemory);
    else
        progress.Abort(TIOFailure::LibraryError, EncoderErrorText(error));
}

// The pixels' colour space: the kept profile, else sRGB.
JxlEncoderStatus SetColorSpace(JxlEncoder* enc, const TCameraData& kept) {
    if (!kept.Icc.empty()) return JxlEncoderSetICCProfile(enc, kept.Icc.data(), kept.Icc.size());
    JxlColorEncoding color;
    JxlColorEncodingSetToSRGB(&color, JXL_FALSE);
    return JxlEncoderSetColorEncoding(enc, &color);
}

// Whether libjxl knows the profile as a colour encoding of its own (sRGB, Display P3, ...). Only
// then can its decoder give back the pixels of a perceptually (XYB) coded picture in their own
// space; libjxl 0.7 decodes any other such picture to linear sRGB, clipping what lies outside it,
// so the lossy coder has to work in the pixels' own space instead. The encoder does not tell, so
// a one-pixel picture is coded with the profile and its header read back.
bool LibjxlNamesProfile(std::span<const uint8_t> icc) {
    const JxlEncoderPtr encoder = JxlEncoderMake(nullptr);
    if (encoder == nullptr) return false;
    JxlEncoder* enc = encoder.get();
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = 1;
    info.ysize = 1;
    info.bits_per_sample = 8;
    info.num_color_channels = 3;
    info.uses_original_profile = JXL_FALSE;
    if (JxlEncoderSetBasicInfo(enc, &info) != JXL_ENC_SUCCESS ||
        JxlEncoderSetICCProfile(enc, icc.data(), icc.size()) != JXL_ENC_SUCCESS) {
        return false;
    }
    JxlEncoderFrameSettings* frame = JxlEncoderFrameSettingsCreate(enc, nullptr);
    const uint8_t pixel[3] = {};
    const JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    if (frame == nullptr || JxlEncoderFrameSettingsSetOption(frame, JXL_ENC_FRAME_SETTING_EFFORT, 1) != JXL_ENC_SUCCESS ||
        JxlEncoderAddImageFrame(frame, &format, pixel, sizeof pixel) != JXL_ENC_SUCCESS) {
        return false;
    }
    JxlEncoderCloseInput(enc);
    std::vector<uint8_t> file(icc.size() + 4096);
    uint8_t* next = file.data();
    size_t room = file.size();
    if (JxlEncoderProcessOutput(enc, &next, &room) != JXL_ENC_SUCCESS) return false;

    const JxlDecoderPtr decoder = JxlDecoderMake(nullptr);
    if (decoder == nullptr || JxlDecoderSubscribeEvents(decoder.get(), JXL_DEC_COLOR_ENCODING) != JXL_DEC_SUCCESS ||
        JxlDecoderSetInput(decoder.get(), file.data(), static_cast<size_t>(next - file.data())) != JXL_DEC_SUCCESS) {
        return false;
    }
    JxlDecoderCloseInput(decoder.get());
    if (JxlDecoderProcessInput(decoder.get()) != JXL_DEC_COLOR_ENCODING) return false;
    JxlColorEncoding named;
    return JxlDecoderGetColorAsEncodedProfile(decoder.get(), nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL, &named) ==
           JXL_DEC_SUCCESS;
}

bool PerceptualCodingKeepsColours(std::span<const uint8_t> icc) { return icc.empty() || LibjxlNamesProfile(icc); }

// The kept EXIF (after the 4-byte offset of its TIFF header, here 0) and XMP as boxes.
JxlEncoderStatus AddMetadataBoxes(JxlEncoder* enc, const TCameraData& kept) {
    if (!kept.Exif.empty()) {
        std::vector<uint8_t> box(4, 0);
        box.insert(box.end(), kept.Exif.begin(), kept.Exif.end());
        if (JxlEncoderAddBox(enc, "Exif", box.data(), box.size(), JXL_FALSE) != JXL_ENC_SUCCESS) return JXL_ENC_ERROR;
    }
    if (!kept.Xmp.empty() &&
        JxlEncoderAddBox(enc, "xml ", reinterpret_cast<const uint8_t*>(kept.Xmp.data()), kept.Xmp.size(), JXL_FALSE) !=
            JXL_ENC_SUCCESS) {
        return JXL_ENC_ERROR;
    }
    return JXL_ENC_SUCCESS;
}

}  // namespace

float JxlDistanceFromQuality(int32_t quality) {
    // The mapping libjxl's command-line encoder uses: linear from 100 down to 30, then steeper.
    const double q = std::clamp(quality, 1, 100);
    const double distance = q >= 30 ? 0.1 + (100.0 - q) * 0.09 : 6.4 + std::pow(2.5, (30.0 - q) / 5.0) / 6.25;
    return static_cast<float>(std::min(distance, 15.0));
}

void WriteJxl(TOutputStream& output, const TImageBuffer& image, TIOParamsVals& params,
              const TPlaneMask* alpha, TIOProgress& progress) {
    std::unique_ptr<TImageBuffer> copy;
    const TImageBuffer* source = &TrueColorSource(image, copy);
    const auto width = static_cast<size_t>(source->Width());
    const auto height = static_cast<size_t>(source->Height());
    const bool transparent = HasTransparency(alpha, *source);
    const size_t channels = transparent ? 4 : 3;
    const bool lossless = std::clamp(params.JxlQuality, 1, 100) == 100;

    JxlEncoderPtr encoder = JxlEncoderMake(nullptr);
    if (encoder == nullptr) {
        progress.Abort(TIOFailure::OutOfMemory);
        return;
    }
    JxlEncoder* enc = encoder.get();
    const JxlThreadParallelRunnerPtr runner = jxllib::MakeRunner();
    if (runner != nullptr && JxlEncoderSetParallelRunner(enc, JxlThreadParallelRunner, runner.get()) != JXL_ENC_SUCCESS)
        return FailFromEncoder(enc, progress);
    const TCameraData kept = KeptCameraData(params.JpegMarkers);
    const bool boxes = !kept.Exif.empty() || !kept.Xmp.empty();
    if (boxes && JxlEncoderUseBoxes(enc) != JXL_ENC_SUCCESS) return FailFromEncoder(enc, progress);

    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = static_cast<uint32_t>(width);
    info.ysize = static_cast<uint32_t>(height);
    info.bits_per_sample = 8;
    info.num_color_channels = 3;
    info.alpha_bits = transparent ? 8 : 0;
    info.num_extra_channels = transparent ? 1 : 0;
    info.uses_original_profile = lossless || !PerceptualCodingKeepsColours(kept.Icc) ? JXL_TRUE : JXL_FALSE;
    if (JxlEncoderSetBasicInfo(enc, &info) != JXL_ENC_SUCCESS || SetColorSpace(enc, kept) != JXL_ENC_SUCCESS ||
        (boxes && AddMetadataBoxes(enc, kept) != JXL_ENC_SUCCESS)) {
        return FailFromEncoder(enc, progress);
    }
    JxlEncoderFrameSettings* frame = JxlEncoderFrameSettingsCreate(enc, nullptr);
    if (frame == nullptr) return FailFromEncoder(enc, progress);
    const JxlEncoderStatus set = lossless ? JxlEncoderSetFrameLossless(frame, JXL_TRUE)
                                          : JxlEncoderSetFrameDistance(frame, JxlDistanceFromQuality(params.JxlQuality));
    if (set != JXL_ENC_SUCCESS) return FailFromEncoder(enc, progress);

    {
        std::vector<uint8_t> pixels(width * channels * height);
        for (size_t y = 0; y < height; ++y) {
            const auto row = static_cast<int32_t>(y);
            BgrToRgbRow(source->ScanLine(row), transparent ? alpha->Row(row) : nullptr, channels,
                        pixels.data() + y * width * channels, width);
        }
        copy.reset();
        const JxlPixelFormat format{static_cast<uint32_t>(channels), JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
        if (JxlEncoderAddImageFrame(frame, &format, pixels.data(), pixels.size()) != JXL_ENC_SUCCESS)
            return FailFromEncoder(enc, progress);
    }
    JxlEncoderCloseInput(enc);

    std::vector<uint8_t> chunk(size_t{1} << 16);
    for (;;) {
        if (progress.Aborted()) return;
        uint8_t* next = chunk.data();
        size_t room = chunk.size();
        const JxlEncoderStatus status = JxlEncoderProcessOutput(enc, &next, &room);
        if (status == JXL_ENC_ERROR) return FailFromEncoder(enc, progress);
        if (!output.Write(chunk.data(), static_cast<size_t>(next - chunk.data()))) return;
        if (status == JXL_ENC_SUCCESS) return;
    }
}

}  // namespace luma
