// AVIF and HEIC reader: libheif parses the file from memory and decodes the primary image to
// interleaved 8-bit red, green, blue (and alpha), which is copied into the buffer's blue, green,
// red rows and the alpha plane.

#include <algorithm>
#include <string>
#include <string_view>

#include "formats/camera_data.h"
#include "formats/codec_rows.h"
#include "formats/icc_profile.h"
#include "formats/iso_boxes.h"
#include "formats/jpeg.h"
#include "formats/jpeg_exif.h"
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

// No profile or metadata block worth keeping is larger.
constexpr size_t kMaxBlock = size_t{16} << 20;

// A metadata block as the file holds it; empty when it is too large or unreadable.
std::vector<uint8_t> MetadataBlock(const heif_image_handle* handle, heif_item_id id, size_t fileSize) {
    const size_t size = heif_image_handle_get_metadata_size(handle, id);
    if (size == 0 || size > std::min(kMaxBlock, fileSize)) return {};
    std::vector<uint8_t> block(size);
    if (heif_image_handle_get_metadata(handle, id, block.data()).code != heif_error_Ok) return {};
    return block;
}

// The profile a file states by primaries ("nclx"), as an ICC profile; none for sRGB's own
// primaries or unstated ones.
std::vector<uint8_t> NclxProfile(const heif_image_handle* handle) {
    heif_color_profile_nclx* raw = nullptr;
    if (heif_image_handle_get_nclx_color_profile(handle, &raw).code != heif_error_Ok) return {};
    const heiflib::TNclxPtr nclx(raw);
    const heif_color_primaries primaries = nclx->color_primaries;
    if (primaries == heif_color_primaries_ITU_R_BT_709_5 || primaries == heif_color_primaries_unspecified)
        return {};
    const char* name = primaries == heif_color_primaries_SMPTE_EG_432_1           ? "Display P3"
                       : primaries == heif_color_primaries_ITU_R_BT_2020_2_and_2100_0 ? "Rec. 2020"
                       : primaries == heif_color_primaries_SMPTE_RP_431_2          ? "DCI-P3"
                                                                                   : "RGB primaries of the file";
    const TPrimaries chromaticities{nclx->color_primary_red_x,   nclx->color_primary_red_y,
                                    nclx->color_primary_green_x, nclx->color_primary_green_y,
                                    nclx->color_primary_blue_x,  nclx->color_primary_blue_y,
                                    nclx->color_primary_white_x, nclx->color_primary_white_y};
    const bool linear = nclx->transfer_characteristics == heif_transfer_characteristic_linear;
    return RgbProfileFromPrimaries(chromaticities, linear, name);
}

// Whether the file turns or mirrors its pictures with its own properties (irot, imir), which
// libheif applies as it decodes. Phones write them and keep the EXIF orientation in step; files
// without them carry their turn in the EXIF orientation alone, as a JPEG does.
bool HasTransformProperties(std::span<const uint8_t> file) {
    const std::span<const uint8_t> properties = ChildBox(ChildBox(ChildBox(file, "meta", 4), "iprp"), "ipco");
    return !ChildBox(properties, "irot").empty() || !ChildBox(properties, "imir").empty();
}

// The colour profile (ICC, or the primaries as one) and the EXIF and XMP blocks, as JPEG markers,
// and the orientation still to apply.
void ReadCameraData(std::span<const uint8_t> file, const heif_image_handle* handle, TIOParamsVals& params) {
    const size_t fileSize = file.size();
    TJpegMarkerList& markers = params.JpegMarkers;
    const size_t iccSize = heif_image_handle_get_raw_color_profile_size(handle);
    if (iccSize > 0 && iccSize <= std::min(kMaxBlock, fileSize)) {
        std::vector<uint8_t> icc(iccSize);
        if (heif_image_handle_get_raw_color_profile(handle, icc.data()).code == heif_error_Ok)
            AddIccMarkers(markers, icc);
    } else if (iccSize == 0) {
        AddIccMarkers(markers, NclxProfile(handle));
    }
    const int count = std::clamp(heif_image_handle_get_number_of_metadata_blocks(handle, nullptr), 0, 64);
    std::vector<heif_item_id> ids(static_cast<size_t>(count));
    const int listed = heif_image_handle_get_list_of_metadata_block_IDs(handle, nullptr, ids.data(), count);
    for (int i = 0; i < std::clamp(listed, 0, count); ++i) {
        const heif_item_id id = ids[static_cast<size_t>(i)];
        const std::string type = heif_image_handle_get_metadata_type(handle, id);
        const std::string contentType = heif_image_handle_get_metadata_content_type(handle, id);
        if (type == "Exif") {
            AddOffsetExifMarker(markers, MetadataBlock(handle, id, fileSize));
        } else if (type == "mime" && contentType == "application/rdf+xml") {
            const std::vector<uint8_t> block = MetadataBlock(handle, id, fileSize);
            AddXmpMarker(markers, std::string_view(reinterpret_cast<const char*>(block.data()), block.size()));
        }
    }
    if (HasTransformProperties(file))
        MarkExifUpright(params);
    else
        params.ExifOrientation = ReadExifOrientation(KeptExif(markers));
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
    ReadCameraData(file, handle.get(), params);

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
