#include "formats/size_budget.h"

#include <algorithm>
#include <utility>

namespace luma {

TBudgetEncode EncodeWithinBudget(const TQualityEncoder& encode, size_t maxBytes, int32_t highestQuality) {
    TBudgetEncode result;
    const int32_t top = std::clamp(highestQuality, 1, 100);
    std::vector<uint8_t> bytes = encode(top);
    result.Encodes = 1;
    if (bytes.size() <= maxBytes) {
        result.Fits = true;
        result.Quality = top;
        result.Bytes = std::move(bytes);
        return result;
    }
    // `fits` is the best quality known to fit (0: none yet), `over` the lowest known not to; every
    // step halves the qualities between them, so 99 candidates take at most 7 more encodes.
    int32_t fits = 0;
    int32_t over = top;
    size_t overSize = bytes.size();
    while (over - fits > 1) {
        const int32_t mid = fits + (over - fits) / 2;
        bytes = encode(mid);
        ++result.Encodes;
        if (bytes.size() <= maxBytes) {
            fits = mid;
            result.Bytes = std::move(bytes);
        } else {
            over = mid;
            overSize = bytes.size();
        }
    }
    if (fits == 0) {
        result.Bytes.clear();
        result.SmallestSize = overSize;
        return result;
    }
    result.Fits = true;
    result.Quality = fits;
    return result;
}

}  // namespace luma
