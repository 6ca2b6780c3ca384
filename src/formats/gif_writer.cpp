// GIF writer: one image of 2^b colours with a global colour table, a graphic control extension,
// the LZW data from the installed encoder, a comment extension and the trailer. Colours come from
// the colour quantizer; a 1-bit image is written with the table black, white.

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "formats/gif.h"
#include "imaging/color_quantizer.h"
#include "imaging/pixel_kind_convert.h"
#include "imaging/two_color_mask.h"

namespace luma {
namespace {

// Squared RGB distance, at most 3 × 255² = 195075, so int32 cannot overflow and no square root is
// needed for comparing.
int32_t Distance(TRGB a, TRGB b) {
    const int32_t dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}

// Index of the palette entry nearest to `color` (the first of equals).
int32_t NearestEntry(const TRGB* palette, int32_t count, TRGB color) {
    int32_t best = 0;
    // With count 1 or less the loop does not run and entry 0 is returned.
    for (int32_t i = 1; i < count; ++i)
        if (Distance(palette[i], color) < Distance(palette[best], color)) best = i;
    return best;
}

// Writes a single comment extension with every line's sub-blocks one after another and no
// separator between lines; an empty line adds nothing, and an empty list still writes the
// introducer and terminator.
void WriteComments(TOutputStream& output, const std::vector<std::string>& comments) {
    // Extension introducer 0x21 with the comment label 0xFE.
    const uint8_t intro[2] = {0x21, 0xFE};
    output.Write(intro, 2);
    for (const std::string& line : comments) {
        // A zero-length sub-block would end the extension; longer lines take several sub-blocks.
        for (size_t at = 0; at < line.size(); at += kGifMaxSubBlock) {
            // With a limit of 255, a 600-byte line gives sub-blocks of 255, 255 and 90.
            const size_t n = std::min(kGifMaxSubBlock, line.size() - at);
            output.WriteU8(static_cast<uint8_t>(n));
            output.Write(line.data() + at, n);
        }
    }
    // Block terminator closing the comment extension.
    output.WriteU8(0);
}

}  // namespace

// Stream order: header and logical screen descriptor, global colour table, graphic control
// extension, image descriptor, LZW data from the hook, comment extension, trailer. Progress is
// reported at 0, 30, 70 and 100, and aborts are checked between those stages.
void WriteGif(TOutputStream& output, const TImageBuffer& image, TIOParamsVals& params, const TPlaneMask*,
              TIOProgress& progress) {
    progress.Report(0);
    if (progress.Aborted()) return;
    const int32_t width = image.Width();
    const int32_t height = image.Height();
    if (image.Empty()) {
        progress.Abort(TIOFailure::EmptyImage);
        return;
    }
    // Width and height go out as 16-bit little-endian fields.
    if (width > kGifMaxDimension || height > kGifMaxDimension) {
        progress.Abort(TIOFailure::TooLargeForFormat, "65535 pixels per side");
        return;
    }

    // Depth and source: a 1-bit image for b = 1, else a 24-bit one; more than 8 bits cannot be
    // held by a GIF colour table, so they become 8.
    const int32_t bits = params.BitsPerSample == 1 ? 1 : std::clamp(params.BitsPerSample, 2, 8);
    // Table size 2^bits, e.g. bits 5 gives 32 entries.
    const int32_t colors = 1 << bits;
    std::unique_ptr<TImageBuffer> converted;
    const TImageBuffer* source = &image;
    if (bits == 1 && image.PixelKind() != pk1Bit) {
        converted = std::make_unique<TImageBuffer>();
        TRGB color0, color1;
        // A two-colour mask is tried first; when it fails, the image is copied and turned into
        // 1-bit by the generic pixel-kind conversion.
        if (!TwoColorMask(image, *converted, color0, color1)) {
            converted->CopyImageFrom(image);
            ConvertPixelKind(*converted, pk1Bit);
        }
        source = converted.get();
    } else if (bits > 1 && image.PixelKind() != pk24RGB) {
        converted = std::make_unique<TImageBuffer>();
        converted->CopyImageFrom(image);
        ConvertPixelKind(*converted, pk24RGB);
        source = converted.get();
    }

    std::array<TRGB, 256> palette{};
    // One index byte per pixel, rows back to back with no padding, as the encoder hook receives
    // it.
    std::vector<uint8_t> indices(static_cast<size_t>(width) * static_cast<size_t>(height));
    int32_t backgroundIndex = 0;
    int32_t transparentIndex = 0;
    if (bits == 1) {
        palette[0] = TRGB{0, 0, 0};
        palette[1] = TRGB{255, 255, 255};
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* row = source->ScanLine(y);
            uint8_t* dst = indices.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
            // 1-bit rows pack eight pixels per byte, most significant bit first: x = 10 reads byte
            // 1, bit 5.
            for (int32_t x = 0; x < width; ++x) dst[x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
        }
        // For 1-bit output the background and transparent colours each map to black or white,
        // whichever is nearer.
        backgroundIndex = NearestEntry(palette.data(), 2, params.GifBackground);
        transparentIndex = NearestEntry(palette.data(), 2, params.GifTransparentColor);
    } else {
        // Any palette entry the quantizer does not set keeps the zero value from the array's
        // initialisation.
        TColorQuantizer quantizer(*source, colors, palette.data());
        std::vector<int32_t> rowIndices(static_cast<size_t>(width));
        for (int32_t y = 0; y < height; ++y) {
            quantizer.IndexRow(source->ScanLine(y), width, rowIndices.data());
            uint8_t* dst = indices.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
            // Clamping keeps every index within one byte whatever the quantizer returns.
            for (int32_t x = 0; x < width; ++x) dst[x] = static_cast<uint8_t>(std::clamp(rowIndices[static_cast<size_t>(x)], 0, 255));
        }
        // A colour the picture does not contain has no exact index: take the nearest entry.
        auto indexOf = [&](TRGB c) {
            const int32_t i = quantizer.ColorIndex(c);
            // An index outside 0..colors-1, negative included, falls back to the nearest palette
            // entry.
            return i >= 0 && i < colors ? i : NearestEntry(palette.data(), colors, c);
        };
        backgroundIndex = indexOf(params.GifBackground);
        transparentIndex = indexOf(params.GifTransparentColor);
    }

    progress.Report(30);
    if (progress.Aborted()) return;

    // Only the first six characters of GifVersion are used; a shorter string falls back to GIF89a.
    std::string version = params.GifVersion.size() >= 6 ? params.GifVersion.substr(0, 6) : std::string("GIF89a");
    output.Write(version.data(), 6);
    output.WriteLE16(static_cast<uint16_t>(width));
    output.WriteLE16(static_cast<uint16_t>(height));
    // Packed field: global table flag 0x80, colour resolution bits-1 in bits 4 to 6, table size
    // bits-1 in bits 0 to 2; bits 8 gives 0x80 + 112 + 7 = 0xF7.
    output.WriteU8(static_cast<uint8_t>(0x80 + (bits - 1) * 16 + (bits - 1)));
    output.WriteU8(static_cast<uint8_t>(backgroundIndex));
    // Pixel aspect ratio 0, meaning no aspect information.
    output.WriteU8(0);
    // Exactly 2^bits RGB triples, matching the size field in the packed byte.
    std::vector<uint8_t> table(static_cast<size_t>(colors) * 3);
    for (int32_t i = 0; i < colors; ++i) {
        table[static_cast<size_t>(i) * 3] = palette[static_cast<size_t>(i)].r;
        table[static_cast<size_t>(i) * 3 + 1] = palette[static_cast<size_t>(i)].g;
        table[static_cast<size_t>(i) * 3 + 2] = palette[static_cast<size_t>(i)].b;
    }
    output.Write(table);

    // Graphic control extension, block size 4; 0x08 selects disposal method 2 (restore to
    // background) and bit 0 is the transparent-colour flag.
    const uint8_t control[4] = {0x21, 0xF9, 4, static_cast<uint8_t>(0x08 | (params.GifHasTransparentColor ? 1 : 0))};
    output.Write(control, 4);
    output.WriteLE16(static_cast<uint16_t>(params.GifDelayTime));
    // The transparent index is written whether or not the flag is set.
    output.WriteU8(static_cast<uint8_t>(transparentIndex));
    output.WriteU8(0);

    // Image descriptor; its packed byte carries only the interlace flag 0x40, so no local colour
    // table follows.
    output.WriteU8(0x2C);
    output.WriteLE16(static_cast<uint16_t>(params.GifXPos));
    output.WriteLE16(static_cast<uint16_t>(params.GifYPos));
    output.WriteLE16(static_cast<uint16_t>(width));
    output.WriteLE16(static_cast<uint16_t>(height));
    output.WriteU8(params.GifInterlaced ? 0x40 : 0x00);

    progress.Report(70);
    if (progress.Aborted()) return;
    const TGifLzwEncoderHook encoder = params.GifEncoderToUse();
    if (encoder == nullptr) {
        progress.Abort(TIOFailure::LzwCoderMissing);
        return;
    }
    // The interlace argument and the descriptor's 0x40 bit both come from GifInterlaced, so they
    // agree.
    encoder(output, height, width, bits, indices.data(), params.GifInterlaced);
    if (progress.Aborted()) return;

    WriteComments(output, params.GifComments);
    // Trailer 0x3B ends the GIF stream.
    output.WriteU8(0x3B);
    if (!progress.Aborted()) progress.Report(100);
}

}  // namespace luma
