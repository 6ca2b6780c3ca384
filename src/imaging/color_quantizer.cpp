// Palette learning for 24-bit images: the choice between the gray ramp, the image's own colours,
// the box split and the network, and the mapping of colours to palette indices.

#include "imaging/color_quantizer.h"

#include "imaging/box_split.h"
#include "imaging/image_buffer.h"
#include "imaging/neuquant.h"

namespace luma {

namespace {

// Packs the bytes in memory order (blue | green << 8 | red << 16), the same layout that ColorIndex
// builds from its arguments, so that both lookups find the same keys.
uint32_t ColorKey(const uint8_t* px) {
    return static_cast<uint32_t>(px[0]) | (static_cast<uint32_t>(px[1]) << 8) |
           (static_cast<uint32_t>(px[2]) << 16);
}

// This is a multiplicative hash, and callers take its top bits with a right shift because those
// bits depend on every bit of the key.
uint32_t HashKey(uint32_t key) { return key * 2654435761u; }

// 2^18 = 262144 entries of 8 bytes each make a 2 MiB cache.
constexpr int kCacheBits = 18;

// Clamps the count; for example, 0 becomes 1 and 20000 becomes 16384.
int32_t LimitColors(int32_t colors) {
    return colors < 1 ? 1 : (colors > TColorQuantizer::kMaxColors ? TColorQuantizer::kMaxColors
                                                                   : colors);
}

}  // namespace

TRgbRows::TRgbRows(const TImageBuffer& image)
    : image_(&image), width_(image.Width()), height_(image.Height()) {}

const uint8_t* TRgbRows::Row(int32_t y) const {
    if (image_ != nullptr) return image_->ScanLine(y);
    // Plain memory reaches row y at first + y * stride, so a negative stride walks a buffer stored
    // bottom-up.
    return first_ + static_cast<std::ptrdiff_t>(y) * stride_;
}

TColorQuantizer::TColorQuantizer(const TRgbRows& image, int32_t colors, TRGB* palette,
                                 int32_t quality, const std::stop_token& stop)
    : colors_(LimitColors(colors)) {
    Learn(image, palette, quality, stop);
}

TColorQuantizer::TColorQuantizer(const TImageBuffer& image, int32_t colors, TRGB* palette,
                                 int32_t quality, const std::stop_token& stop)
    : colors_(LimitColors(colors)) {
    if (image.PixelKind() == pk24RGB) {
        Learn(TRgbRows(image), palette, quality, stop);
    } else {
        // Any other pixel kind is learned from an empty 0 x 0 view.
        Learn(TRgbRows(nullptr, 0, 0, 0), palette, quality, stop);
    }
}

// Only the network can be stopped; every other path reports false.
bool TColorQuantizer::Stopped() const { return network_ != nullptr && network_->Stopped(); }

TColorQuantizer::~TColorQuantizer() = default;

void TColorQuantizer::Learn(const TRgbRows& image, TRGB* palette, int32_t quality,
                            const std::stop_token& stop) {
    // The gray ramp is tried only for 256 colours, because the identity ramp needs all 256
    // entries.
    if (colors_ == 256 && TryGray(image, palette)) {
        path_ = qpGray;
        return;
    }
    if (TryExact(image, palette)) {
        path_ = qpExact;
        return;
    }
    // More than n colours, so the image has at least n + 1 >= 2 pixels.
    if (colors_ < 128) {
        path_ = qpBoxSplit;
        boxSplit_ = std::make_unique<TBoxSplit>(image, colors_);
        boxSplit_->WritePalette(palette);
        paletteCount_ = boxSplit_->BoxCount();
        return;
    }
    path_ = qpNetwork;
    // Computed in 64 bits, so a large width * height cannot overflow int32.
    const int64_t pixels = static_cast<int64_t>(image.Width()) * image.Height();
    network_ = std::make_unique<TNeuQuant>(image, colors_,
                                           TNeuQuant::SamplingFactor(pixels, quality), stop);
    // After a stop the palette is not written and PaletteCount stays 0.
    if (network_->Stopped()) return;
    network_->WritePalette(palette);
    paletteCount_ = colors_;
}

bool TColorQuantizer::TryGray(const TRgbRows& image, TRGB* palette) {
    const int32_t width = image.Width();
    for (int32_t y = 0; y < image.Height(); ++y) {
        const uint8_t* p = image.Row(y);
        const uint8_t* end = p + static_cast<std::ptrdiff_t>(width) * 3;
        for (; p != end; p += 3) {
            // Any pixel whose channels differ ends the check at once.
            if (p[0] != p[1] || p[1] != p[2]) return false;
        }
    }
    for (int32_t i = 0; i < 256; ++i) {
        const auto v = static_cast<uint8_t>(i);
        // Entry i is (i, i, i), so a gray pixel's index equals its level.
        palette[i] = TRGB{v, v, v};
    }
    paletteCount_ = 256;
    return true;
}

bool TColorQuantizer::TryExact(const TRgbRows& image, TRGB* palette) {
    // A hash set gives the same list as a linear search (first-appearance order, stop at the
    // (n + 1)-th colour) at a fraction of the cost.
    uint32_t capacity = 16;
    while (capacity < 2u * static_cast<uint32_t>(colors_ + 1)) capacity <<= 1;
    // Capacity is the smallest power of two that is at least 16 and at least 2(n + 1), and shift
    // keeps the top log2(capacity) hash bits. For n = 256, 514 rounds up to 1024 and the shift is
    // 22, giving slots 0..1023. The table is at most half full, so probing always reaches an empty
    // slot.
    int shift = 32;
    for (uint32_t c = capacity; c > 1; c >>= 1) --shift;
    exactMask_ = capacity - 1;
    exactKeys_.assign(capacity, 0);
    exactSlots_.assign(capacity, 0);
    exact_.clear();
    exact_.reserve(static_cast<size_t>(colors_));

    const int32_t width = image.Width();
    // 0xFFFFFFFF can never equal a 24-bit key, so the first pixel is always looked up; later runs
    // of the same colour skip the table.
    uint32_t lastKey = 0xFFFFFFFFu;
    for (int32_t y = 0; y < image.Height(); ++y) {
        const uint8_t* p = image.Row(y);
        const uint8_t* end = p + static_cast<std::ptrdiff_t>(width) * 3;
        for (; p != end; p += 3) {
            const uint32_t key = ColorKey(p);
            if (key == lastKey) continue;
            lastKey = key;
            uint32_t slot = HashKey(key) >> shift;
            // Keys are stored + 1 so that 0 marks an empty slot even for black, whose key is 0.
            while (exactKeys_[slot] != 0 && exactKeys_[slot] != key + 1) {
                slot = (slot + 1) & exactMask_;
            }
            // The colour has already been listed.
            if (exactKeys_[slot] != 0) continue;
            // This is the (n + 1)-th distinct colour: the tables are freed and the exact path is
            // refused.
            if (static_cast<int32_t>(exact_.size()) == colors_) {
                exact_.clear();
                exactKeys_.clear();
                exactSlots_.clear();
                return false;
            }
            exactKeys_[slot] = key + 1;
            exactSlots_[slot] = static_cast<int32_t>(exact_.size());
            exact_.push_back(key);
        }
    }
    // The shift is saved only on success, for use by ExactIndex.
    exactShift_ = shift;
    for (size_t i = 0; i < exact_.size(); ++i) {
        const uint32_t key = exact_[i];
        palette[i] = TRGB{static_cast<uint8_t>(key), static_cast<uint8_t>(key >> 8),
                          static_cast<uint8_t>(key >> 16)};
    }
    paletteCount_ = static_cast<int32_t>(exact_.size());
    return true;
}

// Probes linearly from the hashed slot until it finds the key or an empty slot; an empty slot
// means the colour was not in the image, which gives -1.
int32_t TColorQuantizer::ExactIndex(uint32_t key) const {
    uint32_t slot = HashKey(key) >> exactShift_;
    while (exactKeys_[slot] != 0) {
        if (exactKeys_[slot] == key + 1) return exactSlots_[slot];
        slot = (slot + 1) & exactMask_;
    }
    return -1;
}

int32_t TColorQuantizer::ColorIndex(uint8_t blue, uint8_t green, uint8_t red) const {
    switch (path_) {
    // The gray palette is the identity ramp, so the red level is the index.
    case qpGray: return red;
    case qpExact:
        return ExactIndex(static_cast<uint32_t>(blue) | (static_cast<uint32_t>(green) << 8) |
                          (static_cast<uint32_t>(red) << 16));
    case qpBoxSplit: return boxSplit_->Index(blue, green, red);
    case qpNetwork: return network_->Search(blue, green, red);
    }
    // This is reached only if path_ holds a value outside the four cases.
    return -1;
}

void TColorQuantizer::IndexRow(const uint8_t* bgrRow, int32_t width, int32_t* indices) {
    const uint8_t* p = bgrRow;
    switch (path_) {
    case qpGray:
        // p[2] is the red byte of a blue-green-red pixel.
        for (int32_t x = 0; x < width; ++x, p += 3) indices[x] = p[2];
        return;
    case qpExact: {
        // The last answer is reused across runs of identical pixels.
        uint32_t lastKey = 0xFFFFFFFFu;
        int32_t lastIndex = -1;
        for (int32_t x = 0; x < width; ++x, p += 3) {
            const uint32_t key = ColorKey(p);
            if (key != lastKey) {
                lastKey = key;
                lastIndex = ExactIndex(key);
            }
            indices[x] = lastIndex;
        }
        return;
    }
    case qpBoxSplit: {
        const TBoxSplit& split = *boxSplit_;
        for (int32_t x = 0; x < width; ++x, p += 3) indices[x] = split.Index(p[0], p[1], p[2]);
        return;
    }
    case qpNetwork: {
        // Each entry holds the colour key + 1 in the low half and its index in the high half.
        if (cache_.empty()) cache_.assign(size_t{1} << kCacheBits, 0);
        const TNeuQuant& network = *network_;
        uint64_t* cache = cache_.data();
        for (int32_t x = 0; x < width; ++x, p += 3) {
            const uint32_t key = ColorKey(p);
            // The cache is direct-mapped, so a colliding colour overwrites the entry. A hit needs
            // the exact key, so the answers always equal those of Search.
            uint64_t& entry = cache[HashKey(key) >> (32 - kCacheBits)];
            if (static_cast<uint32_t>(entry) != key + 1) {
                entry = (key + 1) | (static_cast<uint64_t>(static_cast<uint32_t>(
                                         network.Search(p[0], p[1], p[2])))
                                     << 32);
            }
            // The index comes from the high 32 bits.
            indices[x] = static_cast<int32_t>(entry >> 32);
        }
        return;
    }
    }
}

}  // namespace luma
