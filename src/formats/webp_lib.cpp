/*
 * Turns libwebp's decoder status codes and encoder error codes into short English reasons. The
 * WebP reader and writer pass these reasons to the progress object when they abort.
 */
#include "formats/webp_lib.h"

namespace luma::webplib {

const char* DecodeStatusText(VP8StatusCode status) {
    switch (status) {
    case VP8_STATUS_OK: return "no error";
    case VP8_STATUS_OUT_OF_MEMORY: return "out of memory";
    case VP8_STATUS_INVALID_PARAM: return "invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR: return "bitstream error";
    case VP8_STATUS_UNSUPPORTED_FEATURE: return "unsupported feature";
    case VP8_STATUS_SUSPENDED: return "decoding suspended";
    case VP8_STATUS_USER_ABORT: return "decoding stopped";
    case VP8_STATUS_NOT_ENOUGH_DATA: return "not enough data";
    }
    // The switch has no default case, so any value it does not list, such as a status code it does
    // not know, falls through to this text.
    return "unknown decoder status";
}

const char* EncodeErrorText(WebPEncodingError error) {
    switch (error) {
    case VP8_ENC_OK: return "no error";
    case VP8_ENC_ERROR_OUT_OF_MEMORY: return "out of memory";
    case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY: return "out of memory for the bitstream";
    case VP8_ENC_ERROR_NULL_PARAMETER: return "missing parameter";
    case VP8_ENC_ERROR_INVALID_CONFIGURATION: return "invalid configuration";
    case VP8_ENC_ERROR_BAD_DIMENSION: return "bad picture size";
    case VP8_ENC_ERROR_PARTITION0_OVERFLOW: return "partition 0 overflow";
    case VP8_ENC_ERROR_PARTITION_OVERFLOW: return "partition overflow";
    case VP8_ENC_ERROR_BAD_WRITE: return "write failed";
    case VP8_ENC_ERROR_FILE_TOO_BIG: return "file too big";
    case VP8_ENC_ERROR_USER_ABORT: return "encoding stopped";
    // VP8_ENC_ERROR_LAST marks the end of libwebp's list rather than a real error, so it also gets
    // the unknown text.
    case VP8_ENC_ERROR_LAST: break;
    }
    return "unknown encoder error";
}

}  // namespace luma::webplib
