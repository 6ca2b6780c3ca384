// Fuzz target: the two LZW decoders alone. The first byte chooses the coder and the shape:
// bit 0 GIF (else TIFF), bit 1 interlaced GIF rows; the next two bytes give the width and the
// height (GIF) or the row length (TIFF). The rest is the coded data.

#include <vector>

#include "formats/gif_lzw.h"
#include "formats/tiff_lzw.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const uint8_t mode = data[0];
    const std::span<const uint8_t> coded(data + 3, size - 3);
    if (mode & 1) {
        const int32_t width = 1 + data[1];
        const int32_t height = 1 + data[2];
        std::vector<uint8_t> indices(static_cast<size_t>(width) * static_cast<size_t>(height));
        luma::GifLzwDecode(coded, width, height, (mode & 2) != 0, indices.data());
        return 0;
    }
    const size_t rowBytes = 1 + (static_cast<size_t>(data[1]) << 8 | data[2]);
    luma::TTiffLzwDecoder decoder;
    decoder.Reset(coded);
    std::vector<uint8_t> row(rowBytes);
    // A strip never yields more rows than its codes can produce; stop at its end or on failure.
    for (int i = 0; i < 4096 && !decoder.Failed() && !decoder.Finished(); ++i) decoder.DecodeRow(row);
    std::vector<uint8_t> whole;
    luma::TiffLzwDecodeBytes(coded, 1 << 16, whole);
    return 0;
}
