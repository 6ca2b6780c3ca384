// The search for the highest quality that fits a size budget, over a stand-in encoder whose output
// length is a known function of the quality (every budget between the extremes is tried).

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/size_budget.h"

namespace luma {
namespace {

// Grows with the quality like a JPEG does, steeper at the top; the bytes carry their quality.
size_t LengthAt(int32_t quality) { return 500 + static_cast<size_t>(quality) * quality * 3; }

struct TCountingEncoder {
    std::vector<int32_t> calls;
    std::vector<uint8_t> operator()(int32_t quality) {
        calls.push_back(quality);
        return std::vector<uint8_t>(LengthAt(quality), static_cast<uint8_t>(quality));
    }
};

TEST(SizeBudget, HighestFittingQualityWithinEightEncodes) {
    for (const int32_t top : {100, 80, 37, 2, 1}) {
        for (size_t budget = LengthAt(1) - 1; budget <= LengthAt(top) + 1; ++budget) {
            SCOPED_TRACE("top " + std::to_string(top) + ", budget " + std::to_string(budget));
            TCountingEncoder encoder;
            const TBudgetEncode r = EncodeWithinBudget(std::ref(encoder), budget, top);
            ASSERT_LE(r.Encodes, kMaxBudgetEncodes);
            ASSERT_EQ(static_cast<size_t>(r.Encodes), encoder.calls.size());
            EXPECT_EQ(encoder.calls.front(), top) << "the preset's quality is tried first";
            if (budget < LengthAt(1)) {
                EXPECT_FALSE(r.Fits);
                EXPECT_TRUE(r.Bytes.empty());
                EXPECT_EQ(r.SmallestSize, LengthAt(1));
                continue;
            }
            ASSERT_TRUE(r.Fits);
            ASSERT_GE(r.Quality, 1);
            ASSERT_LE(r.Quality, top);
            EXPECT_LE(r.Bytes.size(), budget);
            EXPECT_EQ(r.Bytes, std::vector<uint8_t>(LengthAt(r.Quality), static_cast<uint8_t>(r.Quality)));
            if (r.Quality < top) {
                EXPECT_GT(LengthAt(r.Quality + 1), budget) << "the next quality up would fit";
            }
        }
    }
}

TEST(SizeBudget, QualitiesOutsideTheScaleAreClampedAndEncoderFailuresPassThrough) {
    TCountingEncoder encoder;
    EXPECT_EQ(EncodeWithinBudget(std::ref(encoder), 1 << 20, 250).Quality, 100);
    EXPECT_EQ(EncodeWithinBudget(std::ref(encoder), 1 << 20, -3).Quality, 1);
    EXPECT_EQ(encoder.calls, (std::vector<int32_t>{100, 1}));
    const TQualityEncoder failing = [](int32_t) -> std::vector<uint8_t> { throw std::runtime_error("disk full"); };
    EXPECT_THROW(EncodeWithinBudget(failing, 1000, 80), std::runtime_error);
}

}  // namespace
}  // namespace luma
