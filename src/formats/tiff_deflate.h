#pragma once
// Deflate (zlib stream) coding of TIFF strips and tiles. One strip or tile is one stream; the
// decoder hands it out row by row, so it never inflates more than the rows asked for, and the
// encoder takes it in row by row.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace luma {

class TTiffInflater {
public:
    TTiffInflater();
    ~TTiffInflater();
    TTiffInflater(const TTiffInflater&) = delete;
    TTiffInflater& operator=(const TTiffInflater&) = delete;

    // Starts a new stream over `data`, which must stay valid until the next Reset.
    void Reset(std::span<const uint8_t> data);

    // Fills `row` with the next inflated bytes. A stream that ends inside the row leaves the rest
    // zero; false when not one byte of the row was left, or when the data is not a valid stream.
    bool NextRow(std::span<uint8_t> row);

    // True once the data proved not to be a valid stream (as opposed to one that ends early).
    bool Corrupt() const { return corrupt_; }

private:
    struct Stream;
    std::unique_ptr<Stream> stream_;
    std::span<const uint8_t> data_;
    size_t fed_ = 0;  // bytes of data_ handed to zlib so far
    bool ended_ = false;
    bool corrupt_ = false;
};

class TTiffDeflater {
public:
    TTiffDeflater();
    ~TTiffDeflater();
    TTiffDeflater(const TTiffDeflater&) = delete;
    TTiffDeflater& operator=(const TTiffDeflater&) = delete;

    // Appends the coding of the next bytes of the strip to `out` (a new stream on the first call
    // after construction or Finish).
    void Encode(std::span<const uint8_t> bytes, std::vector<uint8_t>& out);
    // Ends the stream: appends the remaining coded bytes.
    void Finish(std::vector<uint8_t>& out);

private:
    void Run(std::span<const uint8_t> bytes, bool finish, std::vector<uint8_t>& out);
    struct Stream;
    std::unique_ptr<Stream> stream_;
};

}  // namespace luma
