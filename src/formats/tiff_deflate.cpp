// Deflate strips through zlib. zlib counts in 32-bit units, so data and rows are handed over in
// pieces of at most 4 GiB - 1 however large the spans are.

#include "formats/tiff_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <stdexcept>

namespace luma {
namespace {

// zlib's avail_in and avail_out are uInt, so no piece handed to it may exceed UINT_MAX.
constexpr size_t kMaxPiece = UINT_MAX;

// With 5 GiB left, a call passes UINT_MAX bytes and the rest goes in a later piece.
uInt Piece(size_t n) { return static_cast<uInt>(std::min(n, kMaxPiece)); }

}  // namespace

// --- inflating -----------------------------------------------------------------------------

struct TTiffInflater::Stream {
    z_stream z{};
    // Set only when inflateInit succeeded, so inflateEnd runs only on a stream that was
    // initialised.
    bool ready = false;
    ~Stream() {
        if (ready) inflateEnd(&z);
    }
};

TTiffInflater::TTiffInflater() : stream_(std::make_unique<Stream>()) {}
TTiffInflater::~TTiffInflater() = default;

// Reuses the zlib state with inflateReset after the first strip. A failed reset marks the strip
// corrupt instead of throwing. The span is not copied, so data must outlive the NextRow calls.
void TTiffInflater::Reset(std::span<const uint8_t> data) {
    data_ = data;
    fed_ = 0;
    ended_ = false;
    corrupt_ = false;
    Stream& s = *stream_;
    if (s.ready) {
        if (inflateReset(&s.z) != Z_OK) corrupt_ = true;
    } else {
        s.z = z_stream{};
        s.ready = inflateInit(&s.z) == Z_OK;
        if (!s.ready) throw std::bad_alloc();
    }
    s.z.next_in = nullptr;
    // Empty input makes the first NextRow feed from the start of data_.
    s.z.avail_in = 0;
}

// Feeds the next piece of data_ whenever zlib has used up its input. The call returns false once
// the strip has ended or is corrupt, or if no byte came out.
bool TTiffInflater::NextRow(std::span<uint8_t> row) {
    if (ended_ || corrupt_ || !stream_->ready) return false;
    z_stream& z = stream_->z;
    size_t done = 0;
    while (done < row.size()) {
        if (z.avail_in == 0 && fed_ < data_.size()) {
            const uInt n = Piece(data_.size() - fed_);
            z.next_in = const_cast<Bytef*>(data_.data() + fed_);  // zlib's interface is not const
            z.avail_in = n;
            fed_ += n;
        }
        const uInt want = Piece(row.size() - done);
        z.next_out = row.data() + done;
        z.avail_out = want;
        const int rc = inflate(&z, Z_NO_FLUSH);
        done += want - z.avail_out;
        if (rc == Z_STREAM_END) {
            ended_ = true;
            break;
        }
        // Z_BUF_ERROR with all input consumed means the data was truncated.
        if (rc == Z_BUF_ERROR && z.avail_in == 0 && fed_ >= data_.size()) {
            // The data is used up before the stream's end: what came out stays.
            ended_ = true;
            break;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            // Any later NextRow returns false until Reset.
            corrupt_ = true;
            return false;
        }
    }
    if (done == 0) return false;
    // A short last row is zero-filled: if 60 of 100 bytes came out, bytes 60 to 99 become 0 and
    // the row still counts.
    if (done < row.size()) std::memset(row.data() + done, 0, row.size() - done);
    return true;
}

// --- deflating -----------------------------------------------------------------------------

struct TTiffDeflater::Stream {
    z_stream z{};
    bool active = false;
    ~Stream() {
        if (active) deflateEnd(&z);
    }
};

TTiffDeflater::TTiffDeflater() : stream_(std::make_unique<Stream>()) {}
TTiffDeflater::~TTiffDeflater() = default;

void TTiffDeflater::Encode(std::span<const uint8_t> bytes, std::vector<uint8_t>& out) { Run(bytes, false, out); }

void TTiffDeflater::Finish(std::vector<uint8_t>& out) { Run({}, true, out); }

// Starts a stream on first use and again after a Finish. Each pass appends 64 KiB of room and
// trims what deflate did not fill.
void TTiffDeflater::Run(std::span<const uint8_t> bytes, bool finish, std::vector<uint8_t>& out) {
    Stream& s = *stream_;
    if (!s.active) {
        s.z = z_stream{};
        if (deflateInit(&s.z, Z_DEFAULT_COMPRESSION) != Z_OK) throw std::bad_alloc();
        s.active = true;
    }
    constexpr size_t kChunk = 64 * 1024;
    size_t fed = 0;
    for (;;) {
        if (s.z.avail_in == 0 && fed < bytes.size()) {
            const uInt n = Piece(bytes.size() - fed);
            s.z.next_in = const_cast<Bytef*>(bytes.data() + fed);  // zlib's interface is not const
            s.z.avail_in = n;
            fed += n;
        }
        const bool lastPiece = fed >= bytes.size();
        const size_t at = out.size();
        out.resize(at + kChunk);
        s.z.next_out = out.data() + at;
        s.z.avail_out = static_cast<uInt>(kChunk);
        // Z_FINISH is requested only once the last input piece has been handed over.
        const int rc = deflate(&s.z, finish && lastPiece ? Z_FINISH : Z_NO_FLUSH);
        out.resize(out.size() - s.z.avail_out);
        if (rc == Z_STREAM_END) break;
        if (rc != Z_OK && rc != Z_BUF_ERROR) throw std::runtime_error("deflate failed");
        // Without Z_FINISH the input is all taken once output space is left over.
        if (!finish && lastPiece && s.z.avail_in == 0 && s.z.avail_out != 0) break;
    }
    if (finish) {
        deflateEnd(&s.z);
        s.active = false;
    }
    // The input pointers are dropped because the span need not outlive this call.
    s.z.next_in = nullptr;
    s.z.avail_in = 0;
}

}  // namespace luma
