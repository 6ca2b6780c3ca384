#pragma once
// Helpers for the tests of the image buffer and of what works on its pixels: buffers in a chosen
// storage, pixel access by hand, and a fixture run once per storage.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "imaging/image_buffer.h"

namespace luma::test {

// A buffer that will keep its pixels in the given storage: a threshold of 0 sends every
// allocation to a temporary file, the largest one keeps it in memory.
inline std::unique_ptr<TImageBuffer> NewBuffer(TPixelStorage storage) {
    auto b = std::make_unique<TImageBuffer>();
    b->SetTempFileThreshold(storage == psTempFile ? 0 : INT64_MAX);
    if (storage != psTempFile) b->SetStorage(storage);
    return b;
}

inline void SetRGB(TImageBuffer& b, int32_t x, int32_t y, TRGB c) {
    uint8_t* p = b.ScanLine(y) + 3 * x;
    p[0] = c.b;
    p[1] = c.g;
    p[2] = c.r;
}

inline bool Bit(const TImageBuffer& b, int32_t x, int32_t y) {
    return (b.ScanLine(y)[x >> 3] >> (7 - (x & 7))) & 1;
}

inline void SetBit(TImageBuffer& b, int32_t x, int32_t y, bool on) {
    uint8_t& byte = b.ScanLine(y)[x >> 3];
    const auto mask = static_cast<uint8_t>(0x80u >> (x & 7));
    byte = on ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
}

// Tests run over memory, temporary-file and surface storage alike; instantiate with
// ::testing::Values(psMemory, psTempFile, psSurface) and StorageName.
class PerStorage : public ::testing::TestWithParam<TPixelStorage> {
protected:
    std::unique_ptr<TImageBuffer> Make(int32_t w, int32_t h, TPixelKind kind) {
        auto b = NewBuffer(GetParam());
        b->Allocate(w, h, kind);
        return b;
    }
    bool OnSurface() const { return GetParam() == psSurface; }
};

inline std::string StorageName(const ::testing::TestParamInfo<TPixelStorage>& p) {
    return p.param == psMemory ? "Memory" : p.param == psTempFile ? "TempFile" : "Surface";
}

}  // namespace luma::test
