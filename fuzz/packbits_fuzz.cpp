// Fuzz target: the PackBits row decoder alone. The first byte gives the row length; the rest is
// decoded row after row until it is used up.

#include <vector>

#include "formats/packbits.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::vector<uint8_t> row(1 + static_cast<size_t>(data[0]) * 3);
    const std::span<const uint8_t> coded(data + 1, size - 1);
    size_t pos = 0;
    while (pos < coded.size()) {
        const size_t before = pos;
        luma::PackBitsDecodeRow(coded, pos, row);
        if (pos == before) break;
    }
    return 0;
}
