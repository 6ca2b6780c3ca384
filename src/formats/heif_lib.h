#pragma once
// Owners of libheif's handles, and its errors turned into a read's or a write's reason.

#include <libheif/heif.h>

#include <memory>

#include "formats/format_codec.h"

namespace luma::heiflib {

struct TContextFree {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct THandleRelease {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct TImageRelease {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
struct TEncoderRelease {
    void operator()(heif_encoder* encoder) const { heif_encoder_release(encoder); }
};
struct TDecodingOptionsFree {
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};
struct TEncodingOptionsFree {
    void operator()(heif_encoding_options* options) const { heif_encoding_options_free(options); }
};
struct TNclxFree {
    void operator()(heif_color_profile_nclx* nclx) const { heif_nclx_color_profile_free(nclx); }
};
using TContextPtr = std::unique_ptr<heif_context, TContextFree>;
using THandlePtr = std::unique_ptr<heif_image_handle, THandleRelease>;
using TImagePtr = std::unique_ptr<heif_image, TImageRelease>;
using TEncoderPtr = std::unique_ptr<heif_encoder, TEncoderRelease>;
using TDecodingOptionsPtr = std::unique_ptr<heif_decoding_options, TDecodingOptionsFree>;
using TEncodingOptionsPtr = std::unique_ptr<heif_encoding_options, TEncodingOptionsFree>;
using TNclxPtr = std::unique_ptr<heif_color_profile_nclx, TNclxFree>;

// Aborts with the reason an error stands for: the data ended (Truncated), a size beyond
// libheif's own limits (TooLarge), no memory, or the library's message. False for no error.
bool FailOn(const heif_error& error, TIOProgress& progress);

}  // namespace luma::heiflib
