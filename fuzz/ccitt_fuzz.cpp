// Fuzz target: the fax decoder alone. The first byte chooses the scheme (bits 0-1), two-
// dimensional Group 3 (bit 2), reversed bit order (bit 3) and the white bit (bit 4); the next two
// bytes give the row width in pixels. The rest is the coded strip.

#include <vector>

#include "formats/ccitt.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const uint8_t mode = data[0];
    luma::TCcittParams params;
    switch (mode & 3) {
    case 0: params.scheme = luma::TCcittScheme::ModifiedHuffman; break;
    case 1: params.scheme = luma::TCcittScheme::Group3; break;
    default: params.scheme = luma::TCcittScheme::Group4; break;
    }
    params.twoDimensional = (mode & 4) != 0;
    params.whiteBit = (mode & 16) ? 1 : 0;
    params.width = 1 + ((data[1] << 8 | data[2]) & 0x1FFF);
    luma::TCcittDecoder decoder(params);
    decoder.Reset(std::span<const uint8_t>(data + 3, size - 3), (mode & 8) != 0);
    std::vector<uint8_t> row(static_cast<size_t>(params.width + 7) / 8);
    for (int i = 0; i < 8192; ++i)
        if (!decoder.DecodeRow(row.data())) break;
    return 0;
}
