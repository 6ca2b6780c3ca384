#pragma once
// Text-mode uploads send CRLF line ends, exactly once: a lone LF becomes CRLF and an existing CRLF
// goes out unchanged (a plain LF-to-CRLF pass would double it into CR CR LF).

#include <cstddef>

namespace luma {

class TCrlfEncoder {
public:
    // Converts in[0..inSize) into out, which must hold 2 * inSize bytes; returns the bytes written.
    // Keeps whether the last byte of the previous call was CR, so a CRLF split between calls
    // stays one line end.
    std::size_t Encode(const char* in, std::size_t inSize, char* out);

private:
    bool afterCr_ = false;
};

}  // namespace luma
