// GIF LZW: variable-width codes (code size + 1 up to 12 bits), least significant bit first, with a
// clear code and an end code, split into sub-blocks of at most 255 bytes.
//
// The decoder keeps the string table as prefix/suffix links with each entry's length and first
// byte, so that a string is written backwards straight into the index buffer without a stack. It
// never adds entries once code 4095 is taken (a full table waits for the encoder's clear code).
//
// The encoder is the classic open-addressing scheme: a 5003-entry table keyed by (pixel, prefix),
// hashed as (pixel << 4) xor prefix with a backwards probe, and a clear code as soon as the table
// would need code 4096. Output goes out in sub-blocks of 254 bytes.

#include "formats/gif_lzw.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>

namespace luma {
namespace {

constexpr int kMaxBits = 12;
constexpr int kTableSize = 1 << kMaxBits;  // 4096 codes
constexpr int kHashSize = 5003;

// Reads codes least significant bit first; fewer bits than asked means the data is used up.
class LsbBitReader {
public:
    explicit LsbBitReader(std::span<const uint8_t> data)
        : begin_(data.data()), p_(data.data()), end_(data.data() + data.size()) {}

    bool Read(int n, uint32_t& code) {
        if (bits_ < n) {
            Refill();
            if (bits_ < n) return false;
        }
        code = static_cast<uint32_t>(buf_ & ((uint64_t{1} << n) - 1));
        buf_ >>= n;
        bits_ -= n;
        return true;
    }

    // Bytes not yet touched by any code read so far.
    size_t UntouchedBytes() const {
        // Whole bytes still in buf_ were loaded but not yet read, so they are subtracted; a partly
        // read byte counts as touched.
        size_t used = static_cast<size_t>(p_ - begin_) - static_cast<size_t>(bits_ / 8);
        return static_cast<size_t>(end_ - begin_) - used;
    }

private:
    void Refill() {
        if constexpr (std::endian::native == std::endian::little) {
            if (end_ - p_ >= 8) {
                uint64_t v;
                std::memcpy(&v, p_, 8);
                // Stale bits above bits_ after this OR belong to the byte at the new p_, at the
                // same positions where the next load writes it again, so OR-ing it in once more
                // leaves them unchanged.
                buf_ |= v << bits_;
                // Counts only whole bytes that fit below 64 bits: with 5 bits buffered, take is 7
                // and bits_ becomes 61.
                int take = (63 - bits_) >> 3;
                p_ += take;
                bits_ += take * 8;
                return;
            }
        }
        // Near the end of the data, bytes go in one at a time, stopping once another byte would
        // not fit within the 64-bit buffer.
        while (bits_ <= 56 && p_ < end_) {
            buf_ |= uint64_t{*p_++} << bits_;
            bits_ += 8;
        }
    }

    const uint8_t* begin_;
    const uint8_t* p_;
    const uint8_t* end_;
    uint64_t buf_ = 0;
    int bits_ = 0;
};

// A code's string is its prefix code's string plus its suffix byte; length and first cache that
// string's length and first byte, so adding an entry needs no walk; DecodeCodes keeps these 24 KB
// on the heap.
struct DecodeTable {
    std::array<uint16_t, kTableSize> prefix;
    std::array<uint16_t, kTableSize> length;
    std::array<uint8_t, kTableSize> suffix;
    std::array<uint8_t, kTableSize> first;
};

// Hands decoded indices out row by row, in the order of the rows in the picture: interlaced data
// is put back into row order as each row completes. Indices past the last row are dropped.
class RowAssembler {
public:
    RowAssembler(int32_t width, int32_t height, bool interlaced, const TGifRowSink& sink)
        : width_(static_cast<size_t>(width)), height_(height), interlaced_(interlaced), sink_(sink),
          row_(static_cast<size_t>(width)) {}

    void Put(const uint8_t* p, size_t len) {
        // Once rowAt_ reaches height_, the rest of the input is ignored.
        while (len > 0 && rowAt_ < height_) {
            const size_t take = std::min(len, width_ - fill_);
            std::memcpy(row_.data() + fill_, p, take);
            fill_ += take;
            p += take;
            len -= take;
            if (fill_ == width_) {
                sink_(rowAt_, std::span<const uint8_t>(row_.data(), width_));
                fill_ = 0;
                Advance();
            }
        }
    }
    // Hands out a row the data ended in, as far as it got.
    void Finish() {
        if (fill_ > 0 && rowAt_ < height_) sink_(rowAt_, std::span<const uint8_t>(row_.data(), fill_));
        fill_ = 0;
    }

private:
    void Advance() {
        if (!interlaced_) {
            ++rowAt_;
            return;
        }
        // Pass starts and steps of the interlace order: with height 3, rows come as 0, then 2
        // (rows 8 and 4 are skipped), then 1, and rowAt_ ends at 3.
        static constexpr int32_t kStart[4] = {0, 4, 2, 1};
        static constexpr int32_t kStep[4] = {8, 8, 4, 2};
        rowAt_ += kStep[pass_];
        while (rowAt_ >= height_ && pass_ < 3) {
            ++pass_;
            rowAt_ = kStart[pass_];
        }
    }

    size_t width_;
    int32_t height_;
    bool interlaced_;
    // Only a reference is held, so the sink must outlive the assembler.
    const TGifRowSink& sink_;
    std::vector<uint8_t> row_;
    size_t fill_ = 0;
    int32_t rowAt_ = 0;  // picture row being filled; height_ once every row is done
    int pass_ = 0;
};

// Decodes the joined sub-block data into `out` (null: only checks the codes); returns false for
// unusable data.
bool DecodeCodes(std::span<const uint8_t> codes, int codeSize, RowAssembler* out) {
    const uint32_t clear = 1u << codeSize;
    const uint32_t end = clear + 1;
    const uint32_t firstFree = clear + 2;

    auto table = std::make_unique<DecodeTable>();
    for (uint32_t i = 0; i < clear; ++i) {
        table->length[i] = 1;
        table->suffix[i] = static_cast<uint8_t>(i);
        table->first[i] = static_cast<uint8_t>(i);
        table->prefix[i] = 0;
    }
    uint16_t* prefix = table->prefix.data();
    uint16_t* length = table->length.data();
    uint8_t* suffix = table->suffix.data();
    uint8_t* first = table->first.data();

    LsbBitReader reader(codes);
    int width = codeSize + 1;
    uint32_t next = firstFree;
    uint32_t prev = 0;
    bool havePrev = false;
    bool justCleared = false;
    // A string is at most one byte longer than the number of entries added since the last clear,
    // so 4096 bytes always hold it.
    uint8_t string[kTableSize];

    // Writes the string of `code` backwards, then hands it on.
    auto emit = [&](uint32_t code) {
        // In check mode, nothing is written, so the string walk is skipped.
        if (out == nullptr) return;
        const size_t len = length[code];
        uint8_t* p = string + len - 1;
        // Codes below firstFree are roots whose string is one byte, so the walk ends at a root.
        while (code >= firstFree) {
            *p-- = suffix[code];
            code = prefix[code];
        }
        *p = suffix[code];
        out->Put(string, len);
    };

    uint32_t code;
    while (reader.Read(width, code)) {
        if (code == clear) {
            width = codeSize + 1;
            next = firstFree;
            havePrev = false;
            justCleared = true;
            continue;
        }
        if (code == end) {
            // An end code that directly follows a clear, with whole bytes still unread behind it,
            // makes the data unusable.
            if (justCleared && reader.UntouchedBytes() > 0) return false;
            break;
        }
        justCleared = false;
        if (!havePrev) {
            // The first code after a clear adds no entry; a code the table does not hold yet is
            // taken as index 0 instead of failing.
            if (code >= next) code = 0;
            emit(code);
            prev = code;
            havePrev = true;
            continue;
        }
        if (code < next) {
            // At 4096 entries, no entry is added until a clear code arrives, but codes keep
            // decoding.
            if (next < kTableSize) {
                prefix[next] = static_cast<uint16_t>(prev);
                suffix[next] = first[code];
                first[next] = first[prev];
                length[next] = static_cast<uint16_t>(length[prev] + 1);
                ++next;
            }
            emit(code);
        } else if (code == next && next < kTableSize) {
            prefix[next] = static_cast<uint16_t>(prev);
            suffix[next] = first[prev];
            first[next] = first[prev];
            length[next] = static_cast<uint16_t>(length[prev] + 1);
            ++next;
            emit(code);
        } else {
            return false;
        }
        prev = code;
        // The width grows when the next free code no longer fits: with code size 2, adding entry 7
        // makes next 8, so the following code is read with 4 bits; it stops at 12.
        if (next == (1u << width) && width < kMaxBits) ++width;
    }
    return true;
}

// Packs codes least significant bit first into a byte vector.
class LsbBitWriter {
public:
    explicit LsbBitWriter(std::vector<uint8_t>& out) : out_(out) {}

    void Put(uint32_t code, int n) {
        acc_ |= uint64_t{code} << bits_;
        bits_ += n;
        // bits_ is below 32 on entry and n is at most 12, so the 64-bit accumulator never
        // overflows; four bytes go out at a time.
        if (bits_ >= 32) {
            const size_t at = out_.size();
            out_.resize(at + 4);
            uint8_t* p = out_.data() + at;
            p[0] = static_cast<uint8_t>(acc_);
            p[1] = static_cast<uint8_t>(acc_ >> 8);
            p[2] = static_cast<uint8_t>(acc_ >> 16);
            p[3] = static_cast<uint8_t>(acc_ >> 24);
            acc_ >>= 32;
            bits_ -= 32;
        }
    }

    void Flush() {
        // Pads the last partial byte with zero bits; bits_ can go negative here, which is why it
        // is reset afterwards.
        while (bits_ > 0) {
            out_.push_back(static_cast<uint8_t>(acc_));
            acc_ >>= 8;
            bits_ -= 8;
        }
        bits_ = 0;
        acc_ = 0;
    }

private:
    std::vector<uint8_t>& out_;
    uint64_t acc_ = 0;
    int bits_ = 0;
};

}  // namespace

size_t GifCollectSubBlocks(std::span<const uint8_t> data, size_t pos, std::vector<uint8_t>& out) {
    while (pos < data.size()) {
        const size_t n = data[pos++];
        if (n == 0) break;
        // A block shorter than its size byte promises gives what is left of the data.
        const size_t take = std::min(n, data.size() - pos);
        out.insert(out.end(), data.begin() + static_cast<ptrdiff_t>(pos),
                   data.begin() + static_cast<ptrdiff_t>(pos + take));
        pos += take;
    }
    return pos;
}

TGifLzwDecodeResult GifLzwDecodeRows(std::span<const uint8_t> data, int32_t width, int32_t height,
                                     bool interlaced, const TGifRowSink& sink) {
    TGifLzwDecodeResult result;
    if (data.empty()) return result;
    const int codeSize = data[0];
    if (codeSize < 2 || codeSize > 9) return result;

    std::vector<uint8_t> codes;
    const size_t after = GifCollectSubBlocks(data, 1, codes);
    // Empty code data or a non-positive size is still reported as usable; no row is handed out.
    result.ok = true;
    result.consumed = after;
    if (codes.empty() || width <= 0 || height <= 0) return result;

    RowAssembler rows(width, height, interlaced, sink);
    const bool ok = DecodeCodes(codes, codeSize, &rows);
    // Rows completed before a failure have already reached the sink, and Finish hands on the
    // partial row even when the result turns into failure.
    rows.Finish();
    if (!ok) return {};
    return result;
}

TGifLzwDecodeResult GifLzwCheck(std::span<const uint8_t> data) {
    TGifLzwDecodeResult result;
    if (data.empty()) return result;
    const int codeSize = data[0];
    if (codeSize < 2 || codeSize > 9) return result;
    std::vector<uint8_t> codes;
    result.consumed = GifCollectSubBlocks(data, 1, codes);
    // Data with no sub-blocks counts as usable and consumes only the code-size byte and the
    // terminator.
    result.ok = codes.empty() || DecodeCodes(codes, codeSize, nullptr);
    if (!result.ok) result.consumed = 0;
    return result;
}

TGifLzwDecodeResult GifLzwDecode(std::span<const uint8_t> data, int32_t width, int32_t height,
                                 bool interlaced, uint8_t* indices) {
    const size_t rowBytes = static_cast<size_t>(std::max(width, 0));
    return GifLzwDecodeRows(data, width, height, interlaced,
                            [&](int32_t row, std::span<const uint8_t> part) {
                                // A partial last row copies only the indices it reached; the
                                // caller's array must hold width x height bytes.
                                std::memcpy(indices + static_cast<size_t>(row) * rowBytes, part.data(),
                                            part.size());
                            });
}

void GifLzwEncode(const uint8_t* indices, int32_t width, int32_t height, int bits, bool interlaced,
                  std::vector<uint8_t>& out) {
    bits = std::clamp(bits, 1, 8);
    // The format's smallest code size is 2, so 1-bit images are coded as if they had 2 bits.
    const int codeSize = std::max(bits, 2);
    const uint32_t clear = 1u << codeSize;
    const uint32_t end = clear + 1;
    const uint32_t firstFree = clear + 2;
    // Index bits above the code size are dropped.
    const uint8_t mask = static_cast<uint8_t>(clear - 1);

    std::vector<uint8_t> raw;
    const size_t total = width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) : 0;
    raw.reserve(total / 2 + 64);
    LsbBitWriter writer(raw);

    std::array<int32_t, kHashSize> keys;
    std::array<uint16_t, kHashSize> values;
    // Keys are never negative, so -1 marks an empty slot.
    keys.fill(-1);

    int codeWidth = codeSize + 1;
    uint32_t maxCode = (1u << codeWidth) - 1;
    uint32_t next = firstFree;
    bool clearPending = false;

    // Each code goes out at the current width; a clear code resets the width afterwards, and
    // otherwise the width grows once next no longer fits, one code later than the decoder adds the
    // entry, so both sides switch at the same code.
    auto output = [&](uint32_t code) {
        writer.Put(code, codeWidth);
        if (clearPending) {
            codeWidth = codeSize + 1;
            maxCode = (1u << codeWidth) - 1;
            clearPending = false;
        } else if (next > maxCode) {
            ++codeWidth;
            // At 12 bits maxCode becomes 4096, which next never exceeds, so the width never passes
            // 12.
            maxCode = codeWidth == kMaxBits ? kTableSize : (1u << codeWidth) - 1;
        }
    };

    output(clear);
    bool started = false;
    uint32_t prefix = 0;
    auto encodeRow = [&](const uint8_t* row) {
        int32_t x = 0;
        // The string in progress runs on across row ends; only the first pixel of the whole image
        // starts one without a lookup.
        if (!started) {
            prefix = row[0] & mask;
            started = true;
            x = 1;
        }
        for (; x < width; ++x) {
            const uint32_t c = row[x] & mask;
            // Unique for every (pixel, prefix) pair: pixel times 4096 plus a prefix below 4096.
            const int32_t key = static_cast<int32_t>((c << kMaxBits) + prefix);
            // Pixel is at most 255 and prefix at most 4095, so h stays below 4096, inside the 5003
            // slots.
            int32_t h = static_cast<int32_t>((c << 4) ^ prefix);
            if (keys[h] == key) {
                prefix = values[h];
                continue;
            }
            if (keys[h] >= 0) {
                // Probes backwards by 5003 - h, wrapping at zero; a step of 1 is used when h is 0.
                const int32_t disp = h == 0 ? 1 : kHashSize - h;
                bool found = false;
                for (;;) {
                    h -= disp;
                    if (h < 0) h += kHashSize;
                    if (keys[h] == key) {
                        found = true;
                        break;
                    }
                    // At most 4096 - firstFree keys are stored between clears, fewer than 5003
                    // slots, so an empty slot always ends the probe.
                    if (keys[h] < 0) break;
                }
                if (found) {
                    prefix = values[h];
                    continue;
                }
            }
            output(prefix);
            if (next < kTableSize) {
                values[h] = static_cast<uint16_t>(next++);
                keys[h] = key;
            } else {
                // With code 4095 taken, the table is emptied instead of growing; the clear code is
                // written at 12 bits, and the current pair is not stored.
                keys.fill(-1);
                next = firstFree;
                clearPending = true;
                output(clear);
            }
            prefix = c;
        }
    };

    if (total > 0) {
        const size_t stride = static_cast<size_t>(width);
        if (interlaced) {
            ForEachGifInterlacedRow(height, [&](int32_t row) { encodeRow(indices + static_cast<size_t>(row) * stride); });
        } else {
            for (int32_t row = 0; row < height; ++row) encodeRow(indices + static_cast<size_t>(row) * stride);
        }
        // Flushes the string still pending from the last pixel.
        output(prefix);
    }
    output(end);
    writer.Flush();

    out.reserve(out.size() + raw.size() + raw.size() / 254 + 3);
    out.push_back(static_cast<uint8_t>(codeSize));
    // Each sub-block carries at most 254 data bytes after its size byte; the final zero byte ends
    // the data.
    for (size_t at = 0; at < raw.size(); at += 254) {
        const size_t n = std::min<size_t>(254, raw.size() - at);
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), raw.begin() + static_cast<ptrdiff_t>(at), raw.begin() + static_cast<ptrdiff_t>(at + n));
    }
    out.push_back(0);
}

}  // namespace luma
