#pragma once
// The box structure of HEIF, AVIF and JPEG XL container files (ISO base media file format): a
// 32-bit size (1: a 64-bit size follows, 0: to the end), a four-letter type, the body.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace luma {

struct TIsoBox {
    std::string_view Type;           // four letters, inside the data
    std::span<const uint8_t> Body;   // after the header
};

// The boxes laid end to end in `data`, up to the first whose size does not fit.
std::vector<TIsoBox> IsoBoxes(std::span<const uint8_t> data);

// The body of the first box of `type` in `data`, less `skip` leading bytes (a full box's version
// and flags); empty when there is none or it is shorter.
std::span<const uint8_t> ChildBox(std::span<const uint8_t> data, std::string_view type, size_t skip = 0);

}  // namespace luma
