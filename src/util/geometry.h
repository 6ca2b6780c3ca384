#pragma once
// A point in pixels, shared by window placement and watermark placement.

#include <cstdint>

namespace luma {

struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;
    bool operator==(const TPoint&) const = default;
};

}  // namespace luma
