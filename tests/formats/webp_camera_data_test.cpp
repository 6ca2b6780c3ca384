// A WebP file we write with a colour profile, EXIF and XMP to keep: an extended file whose
// header flags name exactly what it holds (alpha included), each chunk byte for byte as kept,
// and pixels that read back as written.

#include <gtest/gtest.h>
#include <webp/demux.h>

#include <cstring>
#include <string>
#include <vector>

#include "formats/camera_data.h"
#include "formats/image_io.h"
#include "support/pictures.h"

namespace luma {
namespace {

using TBytes = std::vector<uint8_t>;

// The payload of a chunk, or nothing when the file has none.
TBytes Chunk(WebPDemuxer* demux, const char* fourcc) {
    WebPChunkIterator it;
    if (WebPDemuxGetChunk(demux, fourcc, 1, &it) == 0) return {};
    TBytes bytes(it.chunk.bytes, it.chunk.bytes + it.chunk.size);
    WebPDemuxReleaseChunkIterator(&it);
    return bytes;
}

TEST(WebpCameraData, ChunksAndFlagsSayWhatTheFileHolds) {
    const TBytes exif = {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::string xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
    TBytes icc(200, 9);
    std::memcpy(icc.data() + 16, "RGB ", 4);  // an RGB profile, as far as its header says
    const struct {
        bool alpha;
        bool withIcc;
        int32_t quality;
    } cases[] = {{true, true, 100}, {false, true, 80}, {false, false, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "alpha " << c.alpha << " profile " << c.withIcc << " quality " << c.quality);
        TImageIO io;
        test::MakePicture(io.Image(), 9, 7, [](int32_t x, int32_t y) {
            return TRGB{static_cast<uint8_t>(x * 20), static_cast<uint8_t>(y * 30), 90};
        });
        if (c.alpha) {
            TImageBuffer& alpha = io.Image().NewAlphaChannel();
            for (int32_t y = 0; y < 7; ++y)
                for (int32_t x = 0; x < 9; ++x) alpha.ScanLine(y)[x] = static_cast<uint8_t>(x * 25);
        }
        AddExifMarker(io.Params().JpegMarkers, exif);
        AddXmpMarker(io.Params().JpegMarkers, xmp);
        if (c.withIcc) AddIccMarkers(io.Params().JpegMarkers, icc);
        io.Params().WebpQuality = c.quality;
        TMemoryOutput out;
        io.SaveToStream(ftWEBP, out);
        ASSERT_FALSE(io.Aborting) << io.Failure.Text();

        const WebPData data{out.Bytes().data(), out.Bytes().size()};
        WebPDemuxer* demux = WebPDemux(&data);
        ASSERT_NE(demux, nullptr);
        const uint32_t flags = WebPDemuxGetI(demux, WEBP_FF_FORMAT_FLAGS);
        EXPECT_EQ((flags & ALPHA_FLAG) != 0, c.alpha);
        EXPECT_EQ((flags & ICCP_FLAG) != 0, c.withIcc);
        EXPECT_NE(flags & EXIF_FLAG, 0u);
        EXPECT_NE(flags & XMP_FLAG, 0u);
        EXPECT_EQ(Chunk(demux, "EXIF"), exif);
        EXPECT_EQ(Chunk(demux, "XMP "), TBytes(xmp.begin(), xmp.end()));
        EXPECT_EQ(Chunk(demux, "ICCP"), c.withIcc ? icc : TBytes());
        WebPDemuxDelete(demux);

        TImageIO back;
        back.LoadFromBytes(out.Bytes(), ftWEBP);
        ASSERT_FALSE(back.Aborting) << back.Failure.Text();
        EXPECT_EQ(back.Image().HasAlphaChannel(), c.alpha);
        if (c.quality == 100) {
            EXPECT_EQ(back.Image().ScanLine(3)[5 * 3 + 2], io.Image().ScanLine(3)[5 * 3 + 2]);
        }
    }
}

}  // namespace
}  // namespace luma
