// Adapters between the I/O object's coder hooks and the memory-based LZW coders, and the four
// global slots, which start out holding them.

#include "formats/lzw_coders.h"

#include "formats/byte_io.h"
#include "formats/gif_lzw.h"
#include "formats/tiff_lzw.h"

namespace luma {
namespace {

// Keeps one TIFF decoder alive in the caller's TLzwStatePtr between calls, so that consecutive
// rows continue the same compressed stream.
struct TiffDecodeState final : TLzwCoderState {
    TTiffLzwDecoder decoder;
};

struct TiffEncodeState final : TLzwCoderState {
    TTiffLzwEncoder encoder;
};

}  // namespace

// Decodes from the cursor's current position. Note the swap: the hook takes height before width,
// but GifLzwDecode takes width first. The cursor advances by the consumed byte count only on
// success; on failure it stays where it was.
bool GifLzwDecodeHook(TByteCursor& input, int32_t height, int32_t width, uint8_t* indices, bool interlaced) {
    const TGifLzwDecodeResult r = GifLzwDecode(input.Data().subspan(input.Position()), width, height, interlaced, indices);
    if (!r.ok) return false;
    input.Skip(r.consumed);
    return true;
}

void GifLzwEncodeHook(TOutputStream& output, int32_t height, int32_t width, int32_t bitsPerPixel,
                      const uint8_t* indices, bool interlaced) {
    std::vector<uint8_t> bytes;
    GifLzwEncode(indices, width, height, bitsPerPixel, interlaced, bytes);
    output.Write(bytes);
}

// Calling with both spans empty is the end signal and frees the state. Only the first call of a
// stream builds a decoder over `compressed`; later calls pass their own span, but it is not read.
// A state holding an encoder fails the cast and returns false.
bool TiffLzwDecodeHook(std::span<const uint8_t> compressed, std::span<uint8_t> row, TLzwStatePtr& state) {
    if (compressed.empty() && row.empty()) {
        state.reset();
        return true;
    }
    if (!state) {
        auto fresh = std::make_unique<TiffDecodeState>();
        fresh->decoder.Reset(compressed);
        state = std::move(fresh);
    }
    auto* s = dynamic_cast<TiffDecodeState*>(state.get());
    if (s == nullptr) return false;
    const size_t n = s->decoder.DecodeRow(row);
    // A stream that simply stops inside a row (no end code) still yields that row, zero-padded.
    if (s->decoder.Failed()) return false;
    return n > 0 || row.empty();
}

// Each call redirects the encoder to this call's `output`, so the caller may supply a different
// vector per row. A state that is not an encoder state is replaced by a fresh one. An empty row
// flushes the stream and drops the state.
void TiffLzwEncodeHook(std::span<const uint8_t> row, std::vector<uint8_t>& output, TLzwStatePtr& state) {
    auto* s = dynamic_cast<TiffEncodeState*>(state.get());
    if (s == nullptr) {
        auto fresh = std::make_unique<TiffEncodeState>();
        fresh->encoder.Reset(output);
        s = fresh.get();
        state = std::move(fresh);
    }
    s->encoder.Redirect(output);
    if (row.empty()) {
        s->encoder.Finish();
        state.reset();
        return;
    }
    s->encoder.Encode(row);
}

// constinit forces these slots to be filled at compile time, so they hold the hooks before any
// dynamic initialiser runs.
constinit TGifLzwDecoderHook GifLzwDecoder = &GifLzwDecodeHook;
constinit TGifLzwEncoderHook GifLzwEncoder = &GifLzwEncodeHook;
constinit TTiffLzwDecoderHook TiffLzwDecoder = &TiffLzwDecodeHook;
constinit TTiffLzwEncoderHook TiffLzwEncoder = &TiffLzwEncodeHook;

void InstallLzwCoders() {
    GifLzwDecoder = &GifLzwDecodeHook;
    GifLzwEncoder = &GifLzwEncodeHook;
    TiffLzwDecoder = &TiffLzwDecodeHook;
    TiffLzwEncoder = &TiffLzwEncodeHook;
}

}  // namespace luma
