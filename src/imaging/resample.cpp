// Entry points of the scalers on image buffers and planes: pick the engine for the filter and
// present the source as rows of one or three 8-bit channels.

#include "imaging/resample.h"

#include <cstddef>
#include <cstring>
#include <stop_token>
#include <vector>

#include "imaging/image_buffer.h"
#include "imaging/plane_mask.h"
#include "imaging/resample_contributors.h"
#include "imaging/resample_engine.h"
#include "imaging/resample_simd.h"

namespace luma {

namespace {

// Source rows of an image buffer as 8-bit channels: 24-bit rows as they are, gray levels as one
// channel, 1-bit rows as levels 0 / 255, palette rows looked up into three channels.
class TSourceRows {
public:
    // Palette and 24-bit sources are read as three channels, every other kind as one. Only the
    // kinds Row converts get a scratch row, sized for the converted width plus eight spare bytes;
    // 24-bit and 8-bit gray rows are handed out straight from the buffer.
    explicit TSourceRows(const TImageBuffer& source) : source_(source) {
        switch (source.PixelKind()) {
        case pk24RGB:
        case pk8Palette: channels_ = 3; break;
        default: channels_ = 1; break;
        }
        if (source.PixelKind() != pk24RGB && source.PixelKind() != pk8Gray) {
            row_.resize(static_cast<size_t>(source.Width()) * channels_ + 8);
        }
    }

    int32_t Channels() const { return channels_; }

    // Returns either the buffer's own scan line or the scratch row, which the next call
    // overwrites, so a caller must be done with one row before asking for another.
    const uint8_t* Row(int32_t r) {
        const uint8_t* in = source_.ScanLine(r);
        const int32_t width = source_.Width();
        uint8_t* out = row_.data();
        switch (source_.PixelKind()) {
        case pk24RGB:
        case pk8Gray: return in;
        case pk1Bit:
            for (int32_t x = 0; x < width; ++x) {
                // Bits run from the top bit down: pixel 10 is byte 1 with mask 0x80 >> 2 = 0x20,
                // and a set bit gives level 255.
                out[x] = (in[x >> 3] & (0x80 >> (x & 7))) != 0 ? 255 : 0;
            }
            break;
        case pk16Gray:
            // Little-endian words: the high byte is the 8-bit level.
            for (int32_t x = 0; x < width; ++x) out[x] = in[2 * x + 1];
            break;
        case pk8Palette: {
            const TImageBuffer& s = source_;
            for (int32_t x = 0; x < width; ++x) {
                const TRGB c = s.PaletteEntry(in[x]);
                // Entries are written blue, green, red, the byte order of 24-bit rows, so palette
                // rows reach the scalers laid out like 24-bit ones.
                out[3 * x] = c.b;
                out[3 * x + 1] = c.g;
                out[3 * x + 2] = c.r;
            }
            break;
        }
        default: break;
        }
        return out;
    }

private:
    const TImageBuffer& source_;
    int32_t channels_ = 3;
    std::vector<uint8_t> row_;
};

// Every target pixel takes the one source value (`channels` bytes, spread over `targetChannels`).
void FillWith(const uint8_t* value, int32_t channels, int32_t targetChannels, int32_t width,
              int32_t height, const std::function<uint8_t*(int32_t)>& targetRow) {
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* t = targetRow(y);
        for (int32_t x = 0; x < width; ++x) {
            for (int32_t c = 0; c < targetChannels; ++c) {
                // A one-channel value is repeated in every target channel: a gray level of 90 into
                // a 24-bit target gives 90, 90, 90 per pixel.
                t[static_cast<std::ptrdiff_t>(x) * targetChannels + c] = value[channels == 1 ? 0 : c];
            }
        }
    }
}

// The two-pass filters are tested first. rfFastLinear always takes the fast linear scaler, and
// under plane rules rfBilinear and rfBicubic do too; otherwise those two take the area scaler. Any
// filter past rfBicubic writes nothing.
void RunJob(const TScaleJob& job, TResampleFilter filter, TScalerPath path, bool planeRules) {
    if (filter == rfNone || filter > rfBicubic) return;
    // Taken only when both sides are below 2; a 1 x 5 source still goes to the filters.
    if (job.srcWidth < 2 && job.srcHeight < 2) {
        // One source pixel: every target pixel is that pixel.
        FillWith(job.sourceRow(0), job.channels, job.TargetChannels(), job.dstWidth,
                 job.dstHeight, job.targetRow);
        return;
    }
    if (IsTwoPassFilter(filter)) {
        RunTwoPass(job, filter, path);
    } else if (filter == rfFastLinear || (planeRules && (filter == rfBilinear || filter == rfBicubic))) {
        RunFastLinear(job);
    } else if (filter == rfBilinear || filter == rfBicubic) {
        RunAreaScale(job, filter == rfBicubic);
    }
}

}  // namespace

bool ResampleVectorPathAvailable() { return resample_simd::Avx2Available(); }

void ScalePlain(const TImageBuffer& source, TImageBuffer& target, const TResampleProgress& progress) {
    if (source.Empty() || target.Empty() || source.PixelKind() != target.PixelKind()) return;
    const int32_t sw = source.Width();
    const int32_t sh = source.Height();
    const int32_t dw = target.Width();
    const int32_t dh = target.Height();
    const TPixelKind kind = source.PixelKind();

    // Source index = trunc(ratio x index), the product taken in extended precision.
    const auto sourceIndex = [](double ratio, int32_t i, int32_t limit) {
        // Clamping to limit - 1 keeps a product that reaches the limit inside the source; for sw =
        // 10, dw = 4 the ratio 2.5 maps x = 3 to 7.5, truncated to column 7.
        const auto v = static_cast<int64_t>(static_cast<long double>(ratio) * static_cast<long double>(i));
        return static_cast<int32_t>(v < limit ? v : limit - 1);
    };
    const double rx = static_cast<double>(sw) / dw;
    const double ry = static_cast<double>(sh) / dh;
    const int32_t bytesPerPixel = kind == pk24RGB ? 3 : (kind == pk16Gray ? 2 : 1);
    std::vector<int32_t> column(static_cast<size_t>(dw));
    for (int32_t x = 0; x < dw; ++x) {
        const int32_t cx = sourceIndex(rx, x, sw);
        // 1-bit columns stay pixel indices, as the loop below addresses bits; the other kinds
        // store byte offsets, e.g. column 7 of a 24-bit row is offset 21.
        column[static_cast<size_t>(x)] = kind == pk1Bit ? cx : cx * bytesPerPixel;
    }

    if (kind == pk8Palette) {
        // Only the used entries are copied, so target indices taken over unchanged from the source
        // keep their colours.
        for (int32_t i = 0; i < source.PaletteUsed(); ++i) target.SetPaletteEntry(i, source.PaletteEntry(i));
    }

    const int32_t* col = column.data();
    for (int32_t y = 0; y < dh; ++y) {
        const uint8_t* s = source.ScanLine(sourceIndex(ry, y, sh));
        uint8_t* t = target.ScanLine(y);
        switch (kind) {
        case pk1Bit: {
            // Bits are gathered top bit first into `byte` and written every eight pixels. For dw =
            // 10 the byte after pixel 7 goes to t[0]; pixels 8 and 9 stay in `byte` for the tail
            // below.
            uint8_t byte = 0;
            for (int32_t x = 0; x < dw; ++x) {
                const int32_t cx = col[x];
                if ((s[cx >> 3] & (0x80 >> (cx & 7))) != 0) byte |= static_cast<uint8_t>(0x80 >> (x & 7));
                if ((x & 7) == 7) {
                    t[x >> 3] = byte;
                    byte = 0;
                }
            }
            if ((dw & 7) != 0) {
                // Keep the bits past the last pixel of the final byte.
                const auto keep = static_cast<uint8_t>(0xFF >> (dw & 7));
                t[dw >> 3] = static_cast<uint8_t>((t[dw >> 3] & keep) | byte);
            }
            break;
        }
        case pk8Palette:
        case pk8Gray:
            for (int32_t x = 0; x < dw; ++x) t[x] = s[col[x]];
            break;
        case pk16Gray:
            for (int32_t x = 0; x < dw; ++x) std::memcpy(t + 2 * x, s + col[x], 2);
            break;
        case pk24RGB:
            for (int32_t x = 0; x < dw; ++x) {
                const uint8_t* p = s + col[x];
                t[3 * x] = p[0];
                t[3 * x + 1] = p[1];
                t[3 * x + 2] = p[2];
            }
            break;
        default: break;
        }
        // Dividing by dh + 0.5 keeps the figure below 100: dh = 4 reports 22, 44, 66 and 88.
        progress(static_cast<int32_t>(static_cast<double>(y + 1) * (100.0 / (dh + 0.5))));
        // A stop leaves every target row below this one as it was.
        if (progress.StopRequested()) return;
    }
}

void ScaleFiltered(const TImageBuffer& source, TImageBuffer& target, TResampleFilter filter,
                   const TResampleProgress& progress, TScalerPath path) {
    if (filter == rfNone || source.Empty() || target.Empty() || target.PixelKind() != pk24RGB) return;
    TSourceRows rows(source);
    TScaleJob job;
    job.srcWidth = source.Width();
    job.srcHeight = source.Height();
    job.dstWidth = target.Width();
    job.dstHeight = target.Height();
    job.channels = rows.Channels();
    // One-channel sources (1-bit and both gray kinds) have their level copied into all three
    // target bytes.
    job.grayTo24 = job.channels == 1;
    // The lambdas refer to locals of this call; RunJob uses them only before it returns.
    job.sourceRow = [&rows](int32_t r) { return rows.Row(r); };
    job.targetRow = [&target](int32_t r) { return target.ScanLine(r); };
    job.progress = &progress;
    // A 1-bit source takes the fast linear scaler for every filter past the two-pass ones.
    RunJob(job, filter, path, source.PixelKind() == pk1Bit);
}

bool CanScaleFilteredStream(TResampleFilter filter) { return IsTwoPassFilter(filter); }

bool ScaleFilteredStream(const TRowStream& source, TImageBuffer& target, TResampleFilter filter,
                         const TResampleProgress& progress, TScalerPath path) {
    if (!CanScaleFilteredStream(filter) || source.width < 1 || source.height < 1 || target.Empty() ||
        target.PixelKind() != pk24RGB) {
        return false;
    }
    // A failing source stops the scaler as the caller's stop token would; its rows are then
    // stand-ins that nothing keeps.
    std::stop_source failed;
    // `forward` is declared after `failed`, so it is destroyed first and its callback cannot reach
    // a destroyed stop source. If the caller's token is already stopped, the callback runs at once
    // during construction.
    const std::stop_callback forward(progress.StopToken(), [&failed] { failed.request_stop(); });
    // The engine reports through `work`, which passes percentages on unchanged but carries the
    // combined token.
    const TResampleProgress work(
        [&progress](int32_t percent) { progress(percent); }, failed.get_token());
    std::vector<uint8_t> blank;
    TScaleJob job;
    job.srcWidth = source.width;
    job.srcHeight = source.height;
    job.dstWidth = target.Width();
    job.dstHeight = target.Height();
    job.channels = 3;
    // The stream yields each row once, top to bottom; the row index passed to sourceRow below is
    // ignored.
    job.sequentialRows = true;
    job.sourceRow = [&](int32_t) -> const uint8_t* {
        // Once a failure or stop is seen, next is not called again; a zero-filled row of the
        // source width, allocated once, is returned so the engine still gets readable memory.
        const uint8_t* row = failed.stop_requested() ? nullptr : source.next();
        if (row != nullptr) return row;
        failed.request_stop();
        if (blank.empty()) blank.resize(static_cast<size_t>(source.width) * 3);
        return blank.data();
    };
    job.targetRow = [&target](int32_t r) { return target.ScanLine(r); };
    job.progress = &work;
    // CanScaleFilteredStream let only two-pass filters through, so RunJob reaches RunTwoPass
    // unless the source is a single pixel.
    RunJob(job, filter, path, false);
    return true;
}

void ScalePlaneFiltered(const TPlaneMask& source, TPlaneMask& target, TResampleFilter filter,
                        TScalerPath path) {
    if (filter == rfNone || source.Empty() || target.Empty() || source.BitsPerPixel() != 8 ||
        target.BitsPerPixel() != 8) {
        return;
    }
    TScaleJob job;
    job.srcWidth = source.Width();
    job.srcHeight = source.Height();
    job.dstWidth = target.Width();
    job.dstHeight = target.Height();
    job.channels = 1;
    job.sourceRow = [&source](int32_t r) { return source.Row(r); };
    job.targetRow = [&target](int32_t r) { return target.Row(r); };
    // Plane rules send rfBilinear and rfBicubic to the fast linear scaler rather than the area
    // scaler.
    RunJob(job, filter, path, true);
}

}  // namespace luma
