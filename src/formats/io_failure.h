#pragma once
// Why a read or a write failed. `Aborting` stays the one signal the callers test; beside it the
// I/O object keeps the first reason set by the code that found the fault, with an optional detail
// (the header field, the compression number, the library's own message). Every front end shows
// the same text, made from one table (io_failure.cpp).

#include <cstdint>
#include <string>
#include <string_view>

namespace luma {

enum class TIOFailure : uint8_t {
    None = 0,
    Unspecified,             // aborted without a more precise reason
    Stopped,                 // the stop token was triggered
    UnknownExtension,        // the file name's extension names no format
    FormatNotAvailable,      // the format has no reader / writer here
    CannotOpen,              // the file could not be opened or read
    CannotWrite,             // the output could not be created, written or put in place
    NotThisFormat,           // the signature does not match the format
    Truncated,               // the data ends early
    CorruptHeader,           // a header field holds an impossible value (detail: which)
    CorruptData,             // the compressed or coded data is damaged
    UnsupportedCompression,  // a compression this reader does not decode (detail: which)
    UnsupportedDepth,        // a bit depth or sample layout this reader does not decode
    TooLarge,                // width x height beyond the pixel budget
    LzwCoderMissing,         // LZW data with no coder installed
    NoSuchImage,             // the image index is past the file's last image
    LibraryError,            // libjpeg / libpng reported an error (detail: its message)
    EmptyImage,              // there is nothing to write
    TooLargeForFormat,       // the image's size does not fit the format's fields (writers)
    OutOfMemory,             // the memory for the image or its decoding could not be had
    OverMemoryBudget,        // the picture and the reader's arrays need more than the memory budget
};

// The table's text of a reason ("truncated data", ...); "" for None.
const char* IOFailureText(TIOFailure reason);

// The first reason of a failed read or write, with its detail.
struct TIOFailureInfo {
    TIOFailure Reason = TIOFailure::None;
    std::string Detail;

    // Records a reason unless one is already there: the first fault found is the cause.
    void Set(TIOFailure reason, std::string_view detail = {}) {
        if (Reason != TIOFailure::None) return;
        Reason = reason;
        Detail = detail;
    }
    void Clear() {
        Reason = TIOFailure::None;
        Detail.clear();
    }
    // "corrupt header field (bits per pixel)", or the bare text without a detail.
    std::string Text() const;
};

}  // namespace luma
