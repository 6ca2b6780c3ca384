// JPEG XL reader: libjxl decodes the whole file from memory and hands over the first frame row
// piece by row piece (red, green, blue and alpha in 8-bit samples), which goes straight into
// the buffer's blue, green, red rows and the alpha plane.

#include <algorithm>
#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include "formats/camera_data.h"
#include "formats/codec_rows.h"
#include "formats/jpeg.h"
#include "formats/jxl.h"
#include "formats/jxl_lib.h"

namespace luma {

namespace {

// No profile worth keeping is larger.
constexpr size_t kMaxBox = size_t{16} << 20;

struct TTarget {
    TImageBuffer* image;
    TPlaneMask* alpha;
    size_t width;
    size_t height;
    size_t channels;
};

// Called by libjxl's worker threads with pieces of rows; the pieces never overlap.
void TakePixels(void* opaque, size_t x, size_t y, size_t count, const void* pixels) {
    const auto& target = *static_cast<const TTarget*>(opaque);
    if (y >= target.height || x >= target.width || count > target.width - x) return;
    const auto row = static_cast<int32_t>(y);
    uint8_t* alphaRow = target.channels == 4 ? target.alpha->Row(row) + x : nullptr;
    RgbToBgrRow(static_cast<const uint8_t*>(pixels), target.channels, target.image->ScanLine(row) + x * 3,
                alphaRow, count);
}

// The basic information is there: checks the size and prepares the buffer and the alpha plane.
bool Prepare(const JxlBasicInfo& info, TImageBuffer& image, TIOParamsVals& params, TPlaneMask& alpha,
             TIOProgress& progress, TTarget& target) {
    // Orientations 5 to 8 turn the picture a quarter: the decoded picture is the other way up.
    const bool turned = info.orientation >= JXL_ORIENT_TRANSPOSE;
    const int64_t width = turned ? info.ysize : info.xsize;
    const int64_t height = turned ? info.xsize : info.ysize;
    const bool hasAlpha = info.alpha_bits > 0;
    SetTrueColorParams(params, static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX)),
                       static_cast<int32_t>(std::min<int64_t>(height, INT32_MAX)), hasAlpha);
    params.Animated = info.have_animation != 0;
    params.FrameCount = params.Animated ? 0 : 1;  // the frames of an animation are not counted
    // libjxl keeps the frame in floating point, three or four samples of four bytes each.
    if (!CheckImageSize(progress, width, height) ||
        !progress.ClaimMemory(PictureBytes(width, height, hasAlpha ? 128 + 8 : 96))) {
        return false;
    }
    image.Allocate(static_cast<int32_t>(width), static_cast<int32_t>(height), pk24RGB);
    if (hasAlpha) alpha.Allocate(static_cast<int32_t>(width), static_cast<int32_t>(height), 8);
    target = TTarget{&image, &alpha, static_cast<size_t>(width), static_cast<size_t>(height), hasAlpha ? 4u : 3u};
    return true;
}

// The profile of the pixels as libjxl hands them over, as JPEG markers; none when they are sRGB
// or gray (gray pictures arrive as RGB here, which a gray profile would not describe).
void ReadProfile(const JxlDecoder* dec, const JxlBasicInfo& info, TJpegMarkerList& markers) {
    if (info.num_color_channels != 3) return;
    JxlColorEncoding encoding{};
    if (JxlDecoderGetColorAsEncodedProfile(dec, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &encoding) == JXL_DEC_SUCCESS &&
        encoding.color_space == JXL_COLOR_SPACE_RGB && encoding.white_point == JXL_WHITE_POINT_D65 &&
        encoding.primaries == JXL_PRIMARIES_SRGB && encoding.transfer_function == JXL_TRANSFER_FUNCTION_SRGB) {
        return;
    }
    size_t size = 0;
    if (JxlDecoderGetICCProfileSize(dec, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &size) != JXL_DEC_SUCCESS ||
        size == 0 || size > kMaxBox) {
        return;
    }
    std::vector<uint8_t> icc(size);
    if (JxlDecoderGetColorAsICCProfile(dec, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, icc.data(), size) == JXL_DEC_SUCCESS)
        AddIccMarkers(markers, icc);
}

// Collects the "Exif" and "xml " boxes of a file in the container format (decompressed when the
// file stored them with Brotli) as JPEG markers. A box is complete when the decoder reports the
// next event.
class TBoxCollector {
public:
    // A new box starts: takes it when it is one of ours.
    void Start(JxlDecoder* dec, TJpegMarkerList& markers) {
        Finish(dec, markers);
        JxlBoxType type{};
        if (JxlDecoderGetBoxType(dec, type, JXL_TRUE) != JXL_DEC_SUCCESS) return;
        const std::string_view name(type, sizeof(type));
        if (name != "Exif" && name != "xml ") return;
        exif_ = name == "Exif";
        box_.assign(kFirstBox, 0);
        filled_ = 0;
        active_ = JxlDecoderSetBoxBuffer(dec, box_.data(), box_.size()) == JXL_DEC_SUCCESS;
    }
    // The buffer is full: a larger one, up to what a marker can hold.
    void More(JxlDecoder* dec) {
        if (!active_) return;
        filled_ = box_.size() - JxlDecoderReleaseBoxBuffer(dec);
        if (box_.size() >= kLargestBox) {
            active_ = false;  // too large for a marker: left out
            return;
        }
        box_.resize(box_.size() * 2);
        active_ = JxlDecoderSetBoxBuffer(dec, box_.data() + filled_, box_.size() - filled_) == JXL_DEC_SUCCESS;
    }
    // The box in hand, if any, is complete.
    void Finish(JxlDecoder* dec, TJpegMarkerList& markers) {
        if (!active_) return;
        active_ = false;
        box_.resize(box_.size() - JxlDecoderReleaseBoxBuffer(dec));
        if (exif_)
            AddOffsetExifMarker(markers, box_);
        else
            AddXmpMarker(markers, std::string_view(reinterpret_cast<const char*>(box_.data()), box_.size()));
    }

private:
    static constexpr size_t kFirstBox = size_t{16} << 10;
    static constexpr size_t kLargestBox = size_t{128} << 10;  // beyond a marker's 64 KiB
    std::vector<uint8_t> box_;
    size_t filled_ = 0;
    bool exif_ = false;
    bool active_ = false;
};

}  // namespace

void ReadJxl(std::span<const uint8_t> file, TImageBuffer& image, TIOParamsVals& params,
             TPlaneMask& alpha, TIOProgress& progress) {
    switch (JxlSignatureCheck(file.data(), file.size())) {
    case JXL_SIG_NOT_ENOUGH_BYTES: progress.Abort(TIOFailure::Truncated); return;
    case JXL_SIG_INVALID: progress.Abort(TIOFailure::NotThisFormat); return;
    default: break;
    }
    JxlDecoderPtr decoder = JxlDecoderMake(nullptr);
    if (decoder == nullptr) {
        progress.Abort(TIOFailure::OutOfMemory);
        return;
    }
    JxlDecoder* dec = decoder.get();
    const JxlThreadParallelRunnerPtr runner = jxllib::MakeRunner();
    if (JxlDecoderSubscribeEvents(dec, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_BOX |
                                           JXL_DEC_FULL_IMAGE) != JXL_DEC_SUCCESS ||
        JxlDecoderSetDecompressBoxes(dec, JXL_TRUE) != JXL_DEC_SUCCESS ||
        (runner != nullptr &&
         JxlDecoderSetParallelRunner(dec, JxlThreadParallelRunner, runner.get()) != JXL_DEC_SUCCESS) ||
        JxlDecoderSetInput(dec, file.data(), file.size()) != JXL_DEC_SUCCESS) {
        progress.Abort(TIOFailure::LibraryError, "the decoder could not be set up");
        return;
    }
    // The input is left open: the whole file is there, so a decoder that asks for more has met
    // the end of a truncated file (with the input closed it would only report an error).

    TTarget target{};
    JxlBasicInfo info{};
    bool prepared = false;
    TBoxCollector boxes;
    for (;;) {
        if (progress.Aborted()) return;
        const JxlDecoderStatus status = JxlDecoderProcessInput(dec);
        if (status != JXL_DEC_BOX && status != JXL_DEC_BOX_NEED_MORE_OUTPUT) boxes.Finish(dec, params.JpegMarkers);
        switch (status) {
        case JXL_DEC_BOX:
            boxes.Start(dec, params.JpegMarkers);
            break;
        case JXL_DEC_BOX_NEED_MORE_OUTPUT:
            boxes.More(dec);
            break;
        case JXL_DEC_BASIC_INFO: {
            if (JxlDecoderGetBasicInfo(dec, &info) != JXL_DEC_SUCCESS) {
                progress.Abort(TIOFailure::CorruptHeader, "basic information");
                return;
            }
            if (!Prepare(info, image, params, alpha, progress, target)) return;
            prepared = true;
            break;
        }
        case JXL_DEC_COLOR_ENCODING:
            if (prepared) ReadProfile(dec, info, params.JpegMarkers);
            break;
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
            const JxlPixelFormat format{static_cast<uint32_t>(target.channels), JXL_TYPE_UINT8,
                                        JXL_NATIVE_ENDIAN, 0};
            if (!prepared ||
                JxlDecoderSetImageOutCallback(dec, &format, TakePixels, &target) != JXL_DEC_SUCCESS) {
                progress.Abort(TIOFailure::LibraryError, "the picture could not be handed over");
                return;
            }
            break;
        }
        case JXL_DEC_FULL_IMAGE:
            // The first frame is all we read. libjxl has turned it upright as the codestream
            // says, which the EXIF orientation agrees with: the tag now says 1.
            MarkExifUpright(params);
            return;
        case JXL_DEC_NEED_MORE_INPUT:
            progress.Abort(TIOFailure::Truncated);
            return;
        case JXL_DEC_SUCCESS:
            progress.Abort(TIOFailure::CorruptData, "no frame");
            return;
        case JXL_DEC_ERROR:
            progress.Abort(TIOFailure::LibraryError, "libjxl could not decode the file");
            return;
        default:
            progress.Abort(TIOFailure::LibraryError, "unexpected decoder event");
            return;
        }
    }
}

}  // namespace luma
