#pragma once
// Shared body of the reader targets: loads the input from memory with the format's reader under
// budgets small enough for a fuzzer to reach, then reads every row of the result so that a
// buffer smaller than the size it claims is caught.

#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/image_io.h"

namespace luma::fuzz {

// 16 megapixels and 128 MiB: small enough that a run never exhausts memory, large enough that a
// fuzzer can still reach the size checks.
constexpr int64_t kFuzzMaxPixels = int64_t{16} << 20;
constexpr int64_t kFuzzMaxMemory = int64_t{128} << 20;

inline int LoadOnce(const uint8_t* data, size_t size, int32_t fileType,
                    void (*prepare)(TImageIO&) = nullptr) {
    TImageIO io;
    io.MaxPixels = kFuzzMaxPixels;
    io.MaxMemory = kFuzzMaxMemory;
    if (prepare != nullptr) prepare(io);
    io.LoadFromBytes(std::span<const uint8_t>(data, size), fileType);
    const TImageBuffer& image = io.Image();
    if (image.Empty()) return 0;
    uint32_t sum = 0;
    const auto rowLen = static_cast<size_t>(image.RowLen());
    for (int32_t y = 0; y < image.Height(); ++y) {
        const uint8_t* row = image.ScanLine(y);
        sum += row[0] + row[rowLen - 1];
    }
    if (const TImageBuffer* alpha = image.AlphaPlane(); alpha != nullptr && !alpha->Empty()) {
        const uint8_t* last = alpha->ScanLine(alpha->Height() - 1);
        sum += last[alpha->Width() - 1];
    }
    return sum == 0xFFFFFFFFu ? 1 : 0;  // keeps the reads from being optimised away
}

}  // namespace luma::fuzz
