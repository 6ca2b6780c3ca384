#pragma once
// Encoding at the highest quality whose output fits a size budget (e-mail and auction sites limit
// file sizes, not qualities). Any encoder with a 1..100 quality scale can use it: the search only
// calls an encode function and compares lengths.
//
// The search assumes that a higher quality never gives a smaller file. That holds closely enough
// for JPEG-style quantisation; where it does not, the quality found still fits, but a slightly
// higher one might too. The encoder is called at most kMaxBudgetEncodes times: once at the highest
// quality allowed, then a bisection over the qualities below it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace luma {

inline constexpr int32_t kMaxBudgetEncodes = 8;

// Encodes the picture at `quality` (1..100) into memory. Failures are the encoder's to signal (an
// exception leaves the search).
using TQualityEncoder = std::function<std::vector<uint8_t>(int32_t quality)>;

struct TBudgetEncode {
    bool Fits = false;
    int32_t Quality = 0;          // the quality chosen (when it fits)
    std::vector<uint8_t> Bytes;   // the output at that quality (when it fits)
    size_t SmallestSize = 0;      // when nothing fits: the size at quality 1
    int32_t Encodes = 0;          // how often the encoder ran
};

// The highest quality from 1 to `highestQuality` (clamped to 1..100) whose output has at most
// `maxBytes` bytes, with that output.
TBudgetEncode EncodeWithinBudget(const TQualityEncoder& encode, size_t maxBytes, int32_t highestQuality);

}  // namespace luma
