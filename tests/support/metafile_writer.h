#pragma once
// Builds small metafiles record by record for the tests: words and double words go in as
// given (little-endian), the writers add the record sizes and the headers.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace luma::test {

inline void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

class TWmfWriter {
public:
    // One record: the function and its parameters as 16-bit words (then raw bytes, padded).
    TWmfWriter& Rec(uint16_t function, std::initializer_list<int32_t> words, const std::vector<uint8_t>& bytes = {}) {
        std::vector<uint8_t> params;
        for (int32_t w : words) Put16(params, static_cast<uint32_t>(w));
        params.insert(params.end(), bytes.begin(), bytes.end());
        if (params.size() % 2 != 0) params.push_back(0);
        Put32(records_, static_cast<uint32_t>(3 + params.size() / 2));
        Put16(records_, function);
        records_.insert(records_.end(), params.begin(), params.end());
        return *this;
    }
    // Raw bytes (for damaged records).
    TWmfWriter& Raw(const std::vector<uint8_t>& bytes) {
        records_.insert(records_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // With a placeable header (bounding box, units per inch) or without (placeable false).
    std::vector<uint8_t> Bytes(int l, int t, int r, int b, int inch, uint16_t objects = 8, bool placeable = true, bool end = true) const {
        std::vector<uint8_t> out;
        if (placeable) {
            Put32(out, 0x9AC6CDD7u);
            Put16(out, 0);
            for (int v : {l, t, r, b}) Put16(out, static_cast<uint32_t>(v));
            Put16(out, static_cast<uint32_t>(inch));
            Put32(out, 0);
            Put16(out, 0);
        }
        std::vector<uint8_t> body = records_;
        if (end) {
            Put32(body, 3);
            Put16(body, 0);
        }
        Put16(out, 1);
        Put16(out, 9);
        Put16(out, 0x300);
        Put32(out, static_cast<uint32_t>(9 + body.size() / 2));
        Put16(out, objects);
        Put32(out, 0);
        Put16(out, 0);
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }

private:
    std::vector<uint8_t> records_;
};

class TEmfWriter {
public:
    // One record: type and 32-bit fields (then raw bytes, padded to four).
    TEmfWriter& Rec(uint32_t type, std::initializer_list<int64_t> fields, const std::vector<uint8_t>& bytes = {}) {
        std::vector<uint8_t> body;
        for (int64_t f : fields) Put32(body, static_cast<uint32_t>(f));
        body.insert(body.end(), bytes.begin(), bytes.end());
        while (body.size() % 4 != 0) body.push_back(0);
        Put32(records_, type);
        Put32(records_, static_cast<uint32_t>(8 + body.size()));
        records_.insert(records_.end(), body.begin(), body.end());
        return *this;
    }
    TEmfWriter& Raw(const std::vector<uint8_t>& bytes) {
        records_.insert(records_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // A picture of w x h pixels of a 96 dpi reference device (frame in 0.01 mm from them).
    std::vector<uint8_t> Bytes(int w, int h, uint16_t handles = 8, bool end = true) const {
        const int32_t devX = 960, devY = 960, mmX = 254, mmY = 254;
        std::vector<uint8_t> out;
        std::vector<uint8_t> body = records_;
        if (end) {
            Put32(body, 14);
            Put32(body, 20);
            Put32(body, 0);
            Put32(body, 16);
            Put32(body, 20);
        }
        Put32(out, 1);
        Put32(out, 88);
        for (int v : {0, 0, w - 1, h - 1}) Put32(out, static_cast<uint32_t>(v));
        // 0.01 mm per pixel at 96 dpi: 2540 / 96.
        for (int v : {0, 0, (w * 2540 + 48) / 96, (h * 2540 + 48) / 96}) Put32(out, static_cast<uint32_t>(v));
        Put32(out, 0x464D4520u);
        Put32(out, 0x10000);
        Put32(out, static_cast<uint32_t>(88 + body.size()));
        Put32(out, 0);
        Put16(out, handles);
        Put16(out, 0);
        Put32(out, 0);
        Put32(out, 0);
        Put32(out, 0);
        for (int v : {devX, devY, mmX, mmY}) Put32(out, static_cast<uint32_t>(v));
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }

private:
    std::vector<uint8_t> records_;
};

// A bottom-up 24-bit DIB (40-byte header, then the rows) of w x h pixels of colour(x, y)
// (0x00RRGGBB, y from the top).
template <typename ColorOf>
std::vector<uint8_t> MakeDib(int w, int h, ColorOf colorOf, std::vector<uint8_t>* bitsOut = nullptr) {
    std::vector<uint8_t> info;
    Put32(info, 40);
    Put32(info, static_cast<uint32_t>(w));
    Put32(info, static_cast<uint32_t>(h));
    Put16(info, 1);
    Put16(info, 24);
    for (int i = 0; i < 6; ++i) Put32(info, 0);
    std::vector<uint8_t> bits;
    const int stride = (w * 3 + 3) / 4 * 4;
    for (int row = h - 1; row >= 0; --row) {
        for (int x = 0; x < w; ++x) {
            const uint32_t c = colorOf(x, row);
            bits.push_back(static_cast<uint8_t>(c));
            bits.push_back(static_cast<uint8_t>(c >> 8));
            bits.push_back(static_cast<uint8_t>(c >> 16));
        }
        for (int p = w * 3; p < stride; ++p) bits.push_back(0);
    }
    if (bitsOut != nullptr) {
        *bitsOut = bits;
        return info;
    }
    info.insert(info.end(), bits.begin(), bits.end());
    return info;
}

}  // namespace luma::test
