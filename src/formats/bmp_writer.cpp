// Writing Windows bitmap files.
//
// The depth comes from the parameter record, not from the pixels: 1 bit when BitsPerSample is 1,
// 4 when it is 4, otherwise 8 for one sample per pixel and 24 for more. 4- and 8-bit files get a
// palette learned by the colour quantizer and may be run-length encoded; 1-bit files keep the two
// colours of a two-colour image, or black and white. The two headers are written with
// placeholders first and completed once the pixel data is out.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "formats/bmp.h"
#include "imaging/color_quantizer.h"
#include "imaging/pixel_kind_convert.h"
#include "imaging/two_color_mask.h"

namespace luma {

namespace {

int32_t PixelsPerMetre(int32_t dpi) {
    // Inches to metres: 96 dpi gives 96 / 2.54 * 100 = 3779.5, rounded to 3780; the clamp keeps
    // the cast within int32_t.
    const double ppm = std::nearbyint(static_cast<double>(dpi) / 2.54 * 100.0);
    return static_cast<int32_t>(std::clamp(ppm, -2147483648.0, 2147483647.0));
}

// Emits pixels with no repeats as BMP run-length codes, given 1 to 255 pixels. A 0 byte followed
// by 1 or 2 is an escape, so absolute mode only starts at three pixels; shorter groups are written
// as runs of one or two.
void PutLiteral(std::span<const uint8_t> px, int32_t bits, std::vector<uint8_t>& out) {
    const size_t n = px.size();
    if (n == 0) return;
    if (n == 1) {
        out.push_back(1);
        out.push_back(bits == 4 ? static_cast<uint8_t>(px[0] << 4) : px[0]);
        return;
    }
    if (n == 2) {
        if (bits == 8) {
            // Two 8-bit pixels become two runs of length 1.
            out.insert(out.end(), {1, px[0], 1, px[1]});
        } else {
            out.push_back(2);
            // In 4-bit runs the nibbles alternate, so a run of 2 holds both pixels.
            out.push_back(static_cast<uint8_t>((px[0] << 4) | (px[1] & 0x0F)));
        }
        return;
    }
    out.push_back(0);
    out.push_back(static_cast<uint8_t>(n));
    size_t bytes = 0;
    if (bits == 8) {
        out.insert(out.end(), px.begin(), px.end());
        bytes = n;
    } else {
        for (size_t i = 0; i < n; i += 2) {
            const uint8_t hi = static_cast<uint8_t>(px[i] << 4);
            const uint8_t lo = i + 1 < n ? (px[i + 1] & 0x0F) : 0;
            out.push_back(static_cast<uint8_t>(hi | lo));
        }
        bytes = (n + 1) / 2;
    }
    // Absolute data must end on a 16-bit boundary.
    if (bytes & 1) out.push_back(0);
}

}  // namespace

// Encodes one row of palette indices, 4 or 8 bits, ending with the 0,0 end-of-line escape. Two
// equal neighbours start a run; other pixels collect as a pending literal from lit to i. Example,
// 8 bits, {3,3,3,5,7}: run 3,3, then literal {5,7} as 1,5,1,7, then 0,0.
void BmpEncodeRleRow(std::span<const uint8_t> indices, int32_t bits, std::vector<uint8_t>& out) {
    const size_t w = indices.size();
    size_t lit = 0;  // start of the pending literal pixels
    size_t i = 0;
    while (i < w) {
        if (i + 1 < w && indices[i] == indices[i + 1]) {
            // Flushes the literal pixels gathered before the run; empty when the run follows
            // another.
            PutLiteral(indices.subspan(lit, i - lit), bits, out);
            const uint8_t v = indices[i];
            size_t run = 2;
            while (i + run < w && run < 255 && indices[i + run] == v) ++run;
            // Run length is capped at 255 by the loop above, as the count is one byte.
            out.push_back(static_cast<uint8_t>(run));
            // Both nibbles hold the same index, so every pixel of the run is v.
            out.push_back(bits == 4 ? static_cast<uint8_t>((v << 4) | (v & 0x0F)) : v);
            i += run;
            lit = i;
        } else {
            ++i;
            // A literal is flushed at 255 pixels, the most one count byte holds.
            if (i - lit == 255) {
                PutLiteral(indices.subspan(lit, 255), bits, out);
                lit = i;
            }
        }
    }
    // Flushes any trailing literal before the end-of-line escape.
    PutLiteral(indices.subspan(lit, w - lit), bits, out);
    out.push_back(0);
    out.push_back(0);
}

void WriteBmp(TOutputStream& output, const TImageBuffer& image, TIOParamsVals& params,
              const TPlaneMask* /*alpha*/, TIOProgress& progress) {
    const int32_t w = image.Width();
    const int32_t h = image.Height();
    const int32_t bits = params.BitsPerSample == 1   ? 1
                         : params.BitsPerSample == 4 ? 4
                         : params.SamplesPerPixel == 1 ? 8
                                                       : 24;
    // Version 2 selects the 12-byte core header, with three-byte palette entries and no
    // compression.
    const bool core = params.BmpVersion == 2;
    // The 12-byte header holds 16-bit sizes.
    if (w <= 0 || h <= 0) {
        progress.Abort(TIOFailure::EmptyImage);
        return;
    }
    if (core && (w > 0xFFFF || h > 0xFFFF)) {
        progress.Abort(TIOFailure::TooLargeForFormat, "the 12-byte header holds 16-bit sizes");
        return;
    }
    // Run-length compression needs the larger info header and a 4- or 8-bit depth.
    const bool rle = !core && params.BmpCompression == 1 && (bits == 4 || bits == 8);
    // Every later offset is relative to start, so the file need not begin at stream position zero.
    const int64_t start = output.Position();

    // File header: completed at the end.
    const uint8_t fileHeader[14] = {'B', 'M'};
    output.Write(fileHeader, sizeof fileHeader);
    const int64_t infoStart = output.Position();

    // Info header (bits per pixel and data size completed at the end).
    const uint32_t headerSize = core ? 12 : params.BmpVersion == 3 ? 64 : 40;
    std::array<uint8_t, 64> info{};
    StoreLE32(info.data(), headerSize);
    if (core) {
        StoreLE16(info.data() + 4, static_cast<uint16_t>(w));
        StoreLE16(info.data() + 6, static_cast<uint16_t>(h));
        StoreLE16(info.data() + 8, 1);
    } else {
        StoreLE32(info.data() + 4, static_cast<uint32_t>(w));
        StoreLE32(info.data() + 8, static_cast<uint32_t>(h));
        StoreLE16(info.data() + 12, 1);
        // 1 marks 8-bit run-length data, 2 marks 4-bit run-length data.
        StoreLE32(info.data() + 16, rle ? (bits == 8 ? 1u : 2u) : 0u);
        StoreLE32(info.data() + 24, static_cast<uint32_t>(PixelsPerMetre(params.DpiX)));
        StoreLE32(info.data() + 28, static_cast<uint32_t>(PixelsPerMetre(params.DpiY)));
        // Palette entries in use: 2, 16 or 256; 0 for 24 bits, which has no palette.
        StoreLE32(info.data() + 32, bits <= 8 ? (1u << bits) : 0u);
        StoreLE32(info.data() + 36, 1u << bits);
    }
    output.Write(info.data(), headerSize);

    // Pixel source and palette.
    const TImageBuffer* source = &image;
    TImageBuffer scratch;
    std::array<TRGB, 256> palette{};
    int32_t paletteCount = 0;
    std::unique_ptr<TColorQuantizer> quantizer;
    if (bits == 1) {
        paletteCount = 2;
        palette[0] = TRGB{0, 0, 0};
        palette[1] = TRGB{255, 255, 255};
        // When TwoColorMask succeeds, its two colours replace black and white; either way the
        // 1-bit pixels come from scratch.
        if (image.PixelKind() != pk1Bit) {
            TRGB c0, c1;
            if (TwoColorMask(image, scratch, c0, c1)) {
                palette[0] = c0;
                palette[1] = c1;
            } else {
                scratch.Assign(image);
                ConvertPixelKind(scratch, pk1Bit);
            }
            source = &scratch;
        }
    } else {
        if (image.PixelKind() != pk24RGB) {
            scratch.Assign(image);
            ConvertPixelKind(scratch, pk24RGB);
            source = &scratch;
        }
        if (bits <= 8) {
            paletteCount = 1 << bits;
            // The quantizer fills palette with paletteCount colours and later maps each row to
            // indices.
            quantizer = std::make_unique<TColorQuantizer>(*source, paletteCount, palette.data());
        }
    }
    if (paletteCount > 0) {
        params.SetColorMap(std::span<const TRGB>(palette.data(), static_cast<size_t>(paletteCount)));
        std::vector<uint8_t> entries;
        entries.reserve(static_cast<size_t>(paletteCount) * 4);
        for (int32_t i = 0; i < paletteCount; ++i) {
            const TRGB c = palette[static_cast<size_t>(i)];
            entries.insert(entries.end(), {c.b, c.g, c.r});
            // Info headers take four-byte entries with a reserved zero byte; the core header takes
            // three.
            if (!core) entries.push_back(0);
        }
        output.Write(entries);
    }
    // The pixel data offset is stored at file header offset 10 at the end.
    const int64_t dataStart = output.Position();

    // Rows, bottom row first.
    const size_t rowBytes = static_cast<size_t>(RowLenFor(w, bits));
    // Bytes holding pixels, before padding: 10 pixels at 1 bit take (10 + 7) / 8 = 2.
    const size_t usedBytes = (static_cast<size_t>(w) * static_cast<size_t>(bits) + 7) / 8;
    std::vector<uint8_t> row(rowBytes, 0);
    std::vector<int32_t> indices(bits == 4 || bits == 8 ? static_cast<size_t>(w) : 0);
    std::vector<uint8_t> bytes(indices.size());
    std::vector<uint8_t> encoded;
    progress.SetRows(h);
    for (int32_t n = 0; n < h && !progress.Aborted(); ++n) {
        // Row n of the file is image row h - 1 - n.
        const uint8_t* src = source->ScanLine(h - 1 - n);
        if (bits == 1 || bits == 24) {
            std::memcpy(row.data(), src, usedBytes);
            if (bits == 1 && (w & 7) != 0)
                row[usedBytes - 1] &= static_cast<uint8_t>(0xFF00 >> (w & 7));
            output.Write(row.data(), rowBytes);
        } else {
            quantizer->IndexRow(src, w, indices.data());
            for (size_t x = 0; x < indices.size(); ++x)
                bytes[x] = static_cast<uint8_t>(std::max(indices[x], 0));
            if (rle) {
                encoded.clear();
                BmpEncodeRleRow(bytes, bits, encoded);
                output.Write(encoded);
            } else if (bits == 8) {
                // Only the first w bytes are overwritten, so the padding stays zero.
                std::memcpy(row.data(), bytes.data(), bytes.size());
                output.Write(row.data(), rowBytes);
            } else {
                // Clearing is needed because the nibbles are OR-ed in; even pixels go in the high
                // nibble.
                std::fill(row.begin(), row.end(), 0);
                for (size_t x = 0; x < bytes.size(); ++x)
                    row[x / 2] |= static_cast<uint8_t>((x & 1) ? (bytes[x] & 0x0F) : (bytes[x] << 4));
                output.Write(row.data(), rowBytes);
            }
        }
        progress.Row();
    }
    // An aborted write returns with the headers still holding placeholders.
    if (progress.Aborted()) return;
    // 0,1 is the end-of-bitmap escape.
    if (rle) output.Write(std::array<uint8_t, 2>{0, 1});

    // Complete the headers.
    const int64_t end = output.Position();
    output.Seek(start + 2);
    // Total file size at file header offset 2.
    output.WriteLE32(static_cast<uint32_t>(end - start));
    output.Seek(start + 10);
    output.WriteLE32(static_cast<uint32_t>(dataStart - start));
    if (core) {
        output.Seek(infoStart + 10);
        // The core header's bit count sits at offset 10; the info header's at 14.
        output.WriteLE16(static_cast<uint16_t>(bits));
    } else {
        output.Seek(infoStart + 14);
        output.WriteLE16(static_cast<uint16_t>(bits));
        output.Seek(infoStart + 20);
        // Size of the pixel data, run-length bytes included, at info header offset 20.
        output.WriteLE32(static_cast<uint32_t>(end - dataStart));
    }
    // Leaves the stream after the last byte written.
    output.Seek(end);
}

}  // namespace luma
