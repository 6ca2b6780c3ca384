// The row feed of a JPEG read whose rows go to a consumer instead of the image buffer. Rows are
// decoded in batches (as the plain read does) into a block small enough to stay in the cache
// while the consumer works through it.

#include "formats/jpeg_rows.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace luma {

namespace {

constexpr int kRowBatch = 16;

class TRowFeed {
public:
    TRowFeed(jpeglib::TJpegDecompressor& dec, const jpeglib::TJpegSource& source, TIOProgress& progress)
        : dec_(dec),
          source_(source),
          progress_(progress),
          width_(static_cast<int32_t>(dec.Info().output_width)),
          height_(static_cast<int32_t>(dec.Info().output_height)),
          stride_(static_cast<size_t>(width_) * 3),
          block_(std::make_unique_for_overwrite<uint8_t[]>(stride_ * kRowBatch)),
          stopAt_(height_) {
        progress_.SetRows(height_);
        const jpeg_decompress_struct& info = dec.Info();
#if JPEG_LIB_VERSION >= 70
        groupRows_ = info.max_v_samp_factor * info.min_DCT_v_scaled_size;
#else
        groupRows_ = info.max_v_samp_factor * info.min_DCT_scaled_size;
#endif
        singleScan_ = !jpeg_has_multiple_scans(const_cast<jpeg_decompress_struct*>(&info));
    }

    // The next decoded row, or null after the last row, a libjpeg error or a stop.
    const uint8_t* Next() {
        if (next_ < have_) return block_.get() + stride_ * static_cast<size_t>(next_++);
        if (done_ + blackRows_ >= height_ || progress_.Aborted()) return nullptr;
        if (done_ >= stopAt_) {
            // The data ended: the plain read leaves the rest of the picture black.
            stoppedAtEnd_ = true;
            if (black_.empty()) black_.assign(stride_, 0);
            ++blackRows_;
            return black_.data();
        }
        const int32_t before = done_;
        const int want = std::min(kRowBatch, height_ - done_);
        std::array<JSAMPROW, kRowBatch> rows{};
        for (int i = 0; i < want; ++i) rows[static_cast<size_t>(i)] = block_.get() + stride_ * static_cast<size_t>(i);
        JDIMENSION got = 0;
        jpeg_decompress_struct& info = dec_.Info();
        const bool ok = jpeglib::JpegGuarded(dec_.Errors(), [&] {
            got = jpeg_read_scanlines(&info, rows.data(), static_cast<JDIMENSION>(want));
        });
        if (!ok || got == 0) return nullptr;  // got 0: suspended, which our source never does
        have_ = static_cast<int>(got);
        next_ = 0;
        for (int i = 0; i < have_; ++i) {
            ++done_;
            progress_.Row();
        }
        // The same stopping rule as the plain read, batch for batch.
        if (singleScan_ && stopAt_ == height_ && source_.ReachedEnd() && groupRows_ > 0)
            stopAt_ = std::min(height_, (before / groupRows_ + 2) * groupRows_);
        return block_.get() + stride_ * static_cast<size_t>(next_++);
    }

    int32_t Done() const { return done_; }
    bool StoppedAtEnd() const { return stoppedAtEnd_; }

private:
    jpeglib::TJpegDecompressor& dec_;
    const jpeglib::TJpegSource& source_;
    TIOProgress& progress_;
    int32_t width_;
    int32_t height_;
    size_t stride_;
    std::unique_ptr<uint8_t[]> block_;
    int have_ = 0;  // rows in the block
    int next_ = 0;  // the next of them to hand out
    int32_t done_ = 0;
    int32_t stopAt_;
    int32_t groupRows_ = 0;
    bool singleScan_ = true;
    bool stoppedAtEnd_ = false;
    int32_t blackRows_ = 0;
    std::vector<uint8_t> black_;
};

}  // namespace

int32_t FeedJpegRows(jpeglib::TJpegDecompressor& dec, const jpeglib::TJpegSource& source,
                     TJpegRowConsumer& consumer, TIOProgress& progress, bool& stoppedAtEnd) {
    TRowFeed feed(dec, source, progress);
    consumer.Consume([&feed] { return feed.Next(); });
    while (feed.Next() != nullptr) {
    }
    stoppedAtEnd = feed.StoppedAtEnd();
    return feed.Done();
}

void ReadJpegRows(std::span<const uint8_t> file, TImageBuffer& image, TIOParamsVals& params,
                  TIOProgress& progress, TJpegRowConsumer& rows) {
    TJpegReadOptions options;
    options.rows = &rows;
    ReadJpegStream(file, image, params, progress, options);
    ApplyExifResolution(params);
}

}  // namespace luma
