/*
 * Inserts a CR before each LF that does not already follow one, carrying the last-byte state from
 * one call to the next.
 */
#include "ftp/text_line_ends.h"

namespace luma {

std::size_t TCrlfEncoder::Encode(const char* in, std::size_t inSize, char* out) {
    std::size_t written = 0;
    bool afterCr = afterCr_;
    for (std::size_t i = 0; i < inSize; ++i) {
        const char c = in[i];
        if (c == '\n' && !afterCr) out[written++] = '\r';
        out[written++] = c;
        // Example: "a\nb" becomes "a\r\nb"; "a\r\nb" passes unchanged.
        afterCr = c == '\r';
    }
    afterCr_ = afterCr;
    return written;
}

}  // namespace luma
