/*
 * Gives a plane mask its zeroed storage and moves rows between it and an image buffer. Allocate
 * clears first, so sizes, data and the written-row span never carry over from an earlier plane.
 * CopyFrom fills rows through the writable Row, which widens the span to every row. CopyTo reads
 * through the const Row, which leaves the span alone, and copies only rows inside it that hold a
 * non-zero byte.
 */
#include "imaging/plane_mask.h"

#include <algorithm>
#include <cstring>

#include "imaging/image_buffer.h"

namespace luma {

void TPlaneMask::Allocate(int32_t width, int32_t height, int32_t bitsPerPixel) {
    Clear();
    bits_ = bitsPerPixel == 1 ? 1 : 8;
    if (width <= 0 || height <= 0) return;
    width_ = width;
    height_ = height;
    rowLen_ = RowLenFor(width, bits_);
    data_ = TPixelMemory(static_cast<size_t>(rowLen_) * static_cast<size_t>(height_));
}

void TPlaneMask::Clear() {
    width_ = 0;
    height_ = 0;
    rowLen_ = 0;
    firstWritten_ = INT32_MAX;
    lastWritten_ = -1;
    data_.reset();
}

void TPlaneMask::CopyFrom(const TImageBuffer& plane) {
    const int32_t bits = plane.PixelKind() == pk1Bit ? 1 : 8;
    if (plane.Empty() || (plane.PixelKind() != pk8Gray && plane.PixelKind() != pk1Bit)) {
        Clear();
        return;
    }
    Allocate(plane.Width(), plane.Height(), bits);
    const auto bytes = static_cast<size_t>(std::min(rowLen_, plane.RowLen()));
    for (int32_t y = 0; y < height_; ++y) std::memcpy(Row(y), plane.ScanLine(y), bytes);
}

void TPlaneMask::CopyTo(TImageBuffer& target) const {
    target.Allocate(width_, height_, bits_ == 1 ? pk1Bit : pk8Gray);
    if (target.Empty()) return;
    const auto bytes = static_cast<size_t>(std::min(rowLen_, target.RowLen()));
    for (int32_t y = std::max(firstWritten_, 0); y <= std::min(lastWritten_, height_ - 1); ++y) {
        const uint8_t* src = Row(y);
        // A freshly allocated buffer is zero: rows of zeros need no writing (and a plane a
        // reader filled only in part then costs no memory for the rest).
        if (bytes == 0 || (src[0] == 0 && std::memcmp(src, src + 1, bytes - 1) == 0)) continue;
        std::memcpy(target.ScanLine(y), src, bytes);
    }
}

}  // namespace luma
