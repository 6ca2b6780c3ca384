// Why a read or a write failed: each reader's and writer's abort paths, one row per reason, each
// shown by a small damaged file built here. Every row checks Aborting, the reason and its detail.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "formats/image_io.h"
#include "formats/lzw_coders.h"
#include "support/pictures.h"
#include "support/test_support.h"
#include "tiff_test_support.h"

namespace luma {
namespace {

using TBytes = std::vector<uint8_t>;

// A 6 x 4 colour picture written by our own writer.
TBytes Saved(int32_t fileType) {
    // The 8 bits in 3 samples fix a 24-bit output, since the record rather than the pixel kind
    // picks the depth. Each damaged read case starts from these good bytes.
    TImageIO io;
    test::MakePicture(io.Image(), 6, 4, [](int32_t x, int32_t y) {
        return TRGB{static_cast<uint8_t>(x * 40), static_cast<uint8_t>(y * 60), 100};
    });
    io.Params().BitsPerSample = 8;
    io.Params().SamplesPerPixel = 3;
    TMemoryOutput out;
    io.SaveToStream(fileType, out);
    // The case list is flagged if the writer itself fails.
    EXPECT_FALSE(io.Aborting) << fileType;
    return out.Bytes();
}

TBytes Cut(TBytes b, size_t size) {
    // Each helper takes the bytes by value and returns the edited copy, so one saved file seeds
    // many cases.
    b.resize(size);
    return b;
}
TBytes Put8(TBytes b, size_t at, uint8_t v) {
    // at() throws for an offset past the end instead of writing there.
    b.at(at) = v;
    return b;
}
TBytes Put16(TBytes b, size_t at, uint16_t v) {
    EXPECT_LE(at + 2, b.size());
    // The value is stored little-endian, in the same order as the header fields the cases change.
    StoreLE16(&b[at], v);
    return b;
}
TBytes Put32(TBytes b, size_t at, uint32_t v) {
    EXPECT_LE(at + 4, b.size());
    StoreLE32(&b[at], v);
    return b;
}
// The string's bytes, without a terminating zero.
TBytes Text(const std::string& s) { return {s.begin(), s.end()}; }

// The one-pixel-wide GIF of the GIF tests: a 2-entry global table, an image descriptor at 19 and
// its LZW code size at 29.
TBytes SmallGif() {
    return {'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255,
            0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3B};
}

// A 4 x 2 gray TIFF page (one 8-byte strip), changed by `edit`.
TBytes Tiff(const std::function<void(test::TTestPage&)>& edit = nullptr) {
    // edit runs on the page before BuildTiff lays it out, so tags and strips changed there end up
    // in the file.
    test::TTestPage page = test::BasicPage(4, 2, 8, 1, 1, TBytes(8, 0x80));
    if (edit) edit(page);
    return test::BuildTiff({page});
}

// The LZW coder hooks emptied, the global ones for the lifetime of the object.
class TWithoutCoders {
public:
    // Both the global slots and this record's own copies are cleared. A record copies the globals
    // when it is made, so clearing only the globals would leave it a coder.
    explicit TWithoutCoders(TIOParamsVals& params) {
        GifLzwDecoder = nullptr;
        GifLzwEncoder = nullptr;
        TiffLzwDecoder = nullptr;
        TiffLzwEncoder = nullptr;
        params.GifDecoder = nullptr;
        params.GifEncoder = nullptr;
        params.TiffDecoder = nullptr;
        params.TiffEncoder = nullptr;
    }
    // The library coders are reinstalled on destruction, so later cases and tests have them again.
    ~TWithoutCoders() { InstallLzwCoders(); }
    // Not copyable, so the coders are reinstalled exactly once.
    TWithoutCoders(const TWithoutCoders&) = delete;
    TWithoutCoders& operator=(const TWithoutCoders&) = delete;
};

struct TReadCase {
    const char* name;
    int32_t fileType;
    TBytes file;
    TIOFailure reason;
    std::string detail;          // the exact detail, or a part of it when `detailPart`
    bool detailPart = false;     // library texts: only a part is checked
    // Runs on the I/O object before the load, for example to set a pixel budget or an image index.
    std::function<void(TImageIO&)> setup = nullptr;
    // When true, the load runs with every LZW coder removed.
    bool withoutCoders = false;
    // The expected Aborting value. It is false where the reader stops without an error.
    bool aborting = true;
};

class IOFailure : public testing::Test {
protected:
    // Each test starts with the coders installed, whatever an earlier test left behind.
    void SetUp() override { InstallLzwCoders(); }
};

TEST_F(IOFailure, EveryReaderAbortNamesItsReason) {
    const TBytes bmp = Saved(ftBMP);  // 14-byte file header, 40-byte info header, 24 bits
    const TBytes gif = Saved(ftGIF);
    const TBytes pcx = Saved(ftPCX);
    const TBytes png = Saved(ftPNG);
    const TBytes jpeg = Saved(ftJPEG);
    // budget(n) builds a setup that caps MaxPixels. Each saved picture has 6 × 4 = 24 pixels, so
    // 23 is one short.
    const auto budget = [](int64_t pixels) { return [pixels](TImageIO& io) { io.MaxPixels = pixels; }; };
    using F = TIOFailure;

    const TReadCase cases[] = {
        {"bmp: not a bitmap", ftBMP, Text("GIF89a and more"), F::NotThisFormat, ""},
        {"bmp: cut in the file header", ftBMP, Cut(bmp, 10), F::Truncated, "file header"},
        {"bmp: cut in the info header", ftBMP, Cut(bmp, 30), F::Truncated, "info header"},
        {"bmp: info header of 8 bytes", ftBMP, Put32(bmp, 14, 8), F::CorruptHeader, "info header size"},
        {"bmp: 7 bits per pixel", ftBMP, Put16(bmp, 28, 7), F::UnsupportedDepth, "7 bits per pixel"},
        {"bmp: compression 99", ftBMP, Put32(bmp, 30, 99), F::UnsupportedCompression,
         "99 with 24 bits per pixel"},
        {"bmp: top-down run-length data", ftBMP, Put32(Put32(Put16(bmp, 28, 8), 30, 1), 22, 0xFFFFFFFC),
         F::CorruptHeader, "negative height with run-length data"},
        {"bmp: width 0", ftBMP, Put32(bmp, 18, 0), F::CorruptHeader, "image size"},
        {"bmp: beyond the pixel budget", ftBMP, bmp, F::TooLarge, "", false, budget(23)},
        {"bmp: pixel data cut", ftBMP, Cut(bmp, bmp.size() - 20), F::Truncated, "pixel data"},
        {"bmp: pixel data offset past the end", ftBMP, Put32(bmp, 10, 100000), F::Truncated,
         "pixel data offset beyond the end"},
        {"bmp: stopped", ftBMP, bmp, F::Stopped, "", false,
         [](TImageIO& io) {
             // The stop is requested before the load begins, so the reader meets a stop that is
             // already set.
             std::stop_source stop;
             stop.request_stop();
             io.StopToken = stop.get_token();
         }},

        {"gif: not a gif", ftGIF, Text("PNG and more"), F::NotThisFormat, ""},
        {"gif: header only", ftGIF, Cut(SmallGif(), 13), F::Truncated, "no block after the header"},
        {"gif: descriptor without image data", ftGIF, Cut(SmallGif(), 29), F::Truncated, "image data"},
        {"gif: no LZW decoder", ftGIF, gif, F::LzwCoderMissing, "", false, nullptr, true},
        {"gif: LZW code size 12", ftGIF, Put8(SmallGif(), 29, 12), F::CorruptData, "LZW code size 12"},
        // Clear, 1, then 7: beyond the next free code 6.
        {"gif: damaged LZW data", ftGIF, Put8(SmallGif(), 31, 0xCC), F::CorruptData, "LZW data"},
        {"gif: beyond the pixel budget", ftGIF, gif, F::TooLarge, "", false, budget(23)},
        // Past the last image the buffer is left alone without an error, but the reason tells.
        {"gif: index 7 of 1", ftGIF, gif, F::NoSuchImage, "index 7 of 1", false,
         [](TImageIO& io) { io.Params().GifImageIndex = 7; }, false, false},

        {"pcx: not a pcx", ftPCX, Text("BM and more"), F::NotThisFormat, ""},
        {"pcx: cut in the header", ftPCX, Cut(pcx, 60), F::Truncated, "header"},
        {"pcx: 16 bits per plane", ftPCX, Put8(pcx, 3, 16), F::UnsupportedDepth, "16 bits per plane"},
        {"pcx: encoding 2", ftPCX, Put8(pcx, 2, 2), F::UnsupportedCompression, "2"},
        {"pcx: xmin past xmax", ftPCX, Put16(pcx, 4, 100), F::CorruptHeader, "image size"},
        {"pcx: beyond the pixel budget", ftPCX, pcx, F::TooLarge, "", false, budget(23)},

        {"tiff: not a tiff", ftTIFF, Text("BM and more"), F::NotThisFormat, ""},
        {"tiff: cut in the header", ftTIFF, Text("II*"), F::Truncated, "header"},
        {"tiff: no directory", ftTIFF, Put32(Tiff(), 4, 0), F::CorruptHeader, "no image directory"},
        {"tiff: directory past the end", ftTIFF, Put32(Tiff(), 4, 100000), F::Truncated,
         "first directory offset beyond the end"},
        {"tiff: index 3 of 1", ftTIFF, Tiff(), F::NoSuchImage, "index 3 of 1", false,
         [](TImageIO& io) { io.Params().TiffImageIndex = 3; }},
        {"tiff: differing bits per sample", ftTIFF,
         Tiff([](test::TTestPage& p) { p.Set(ttBitsPerSample, tfShort, {8, 8, 16}).Short(ttSamplesPerPixel, 3); }),
         F::UnsupportedDepth, "differing bits per sample"},
        {"tiff: compression 99", ftTIFF, Tiff([](test::TTestPage& p) { p.Short(ttCompression, 99); }),
         F::UnsupportedCompression, "99"},
        {"tiff: LZW without a coder", ftTIFF, Tiff([](test::TTestPage& p) { p.Short(ttCompression, 5); }),
         F::LzwCoderMissing, "", false, nullptr, true},
        // 9-bit codes 511 and up: beyond the table.
        {"tiff: damaged LZW data", ftTIFF,
         Tiff([](test::TTestPage& p) {
             // The coder is present here, so the failure comes from the strip's bytes.
             p.Short(ttCompression, 5);
             p.strips = {TBytes(8, 0xFF)};
         }),
         F::CorruptData, "LZW data"},
        {"tiff: three gray samples", ftTIFF,
         Tiff([](test::TTestPage& p) { p.Set(ttBitsPerSample, tfShort, {8, 8, 8}).Short(ttSamplesPerPixel, 3); }),
         F::UnsupportedDepth, "3 x 8 bits, photometric 1"},
        {"tiff: planes of 5-bit fields", ftTIFF,
         Tiff([](test::TTestPage& p) {
             // 16-bit samples, RGB photometric and separate planes. The refusal names the planar
             // configuration.
             p.Short(ttBitsPerSample, 16).Short(ttPhotometric, 2).Short(ttPlanarConfig, 2);
         }),
         F::UnsupportedDepth, "planar configuration 2"},
        {"tiff: Deflate data", ftTIFF,
         Tiff([](test::TTestPage& p) {
             // Compression 8 over bytes that are not valid Deflate data.
             p.Short(ttCompression, 8);
             p.strips = {TBytes(8, 0xFF)};
         }),
         F::CorruptData, "Deflate data"},
        {"tiff: tile width 0", ftTIFF,
         Tiff([](test::TTestPage& p) { p.Long(ttTileWidth, 0).Long(ttTileLength, 16); }), F::CorruptHeader,
         "tile size"},
        {"tiff: strip past the end", ftTIFF,
         Tiff([](test::TTestPage& p) {
             // With no strip bytes in the page, the offset tag points 100000 bytes in, past the
             // file's end.
             p.strips.clear();
             p.Long(ttStripOffsets, 100000).Long(ttStripByteCounts, 8);
         }),
         F::Truncated, "strip offset"},
        {"tiff: strip shorter than its rows", ftTIFF,
         Tiff([](test::TTestPage& p) { p.strips = {TBytes(4, 0x80)}; }), F::Truncated, "strip data"},
        {"tiff: width 0", ftTIFF, Tiff([](test::TTestPage& p) { p.Long(ttImageWidth, 0); }), F::CorruptHeader,
         "image size"},
        {"tiff: beyond the pixel budget", ftTIFF,
         Tiff([](test::TTestPage& p) { p.Long(ttImageWidth, 100000).Long(ttImageLength, 100000); }), F::TooLarge,
         ""},
        // The JPEG reader's reason comes through from a JPEG-compressed strip.
        {"tiff: damaged JPEG strip", ftTIFF,
         Tiff([](test::TTestPage& p) {
             // A JPEG-compressed RGB page whose one strip holds a bad JPEG stream. The JPEG
             // library's text passes through as LibraryError.
             p.Short(ttCompression, 7).Short(ttPhotometric, 6).Short(ttSamplesPerPixel, 3);
             p.Set(ttBitsPerSample, tfShort, {8, 8, 8});
             p.strips = {TBytes{0xFF, 0xD8, 0xFF, 0x12, 0, 4, 0, 0}};
         }),
         F::LibraryError, "Unsupported marker type 0x12", true},

        {"png: not a png", ftPNG, Text("GIF89a and more"), F::NotThisFormat, ""},
        {"png: cut in the header", ftPNG, Cut(png, 20), F::Truncated, ""},
        {"png: bad header checksum", ftPNG, Put8(png, 29, png.at(29) ^ 0xFF), F::LibraryError, "CRC", true},
        {"png: beyond the pixel budget", ftPNG, png, F::TooLarge, "", false, budget(23)},

        {"jpeg: no start of image", ftJPEG, Text("not a jpeg at all"), F::NotThisFormat, ""},
        {"jpeg: garbage after the start", ftJPEG, TBytes{0xFF, 0xD8, 0xFF, 0x12, 0x34, 0x56, 0x78, 0x9A},
         F::LibraryError, "Unsupported marker type 0x12", true},
        {"jpeg: cut in the header", ftJPEG, Cut(jpeg, 30), F::Truncated, "contains no image", true},
        {"jpeg: beyond the pixel budget", ftJPEG, jpeg, F::TooLarge, "", false, budget(23)},
    };

    // Each case gets a new I/O object, so no reason from the previous case carries over.
    for (const TReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        TImageIO io;
        if (c.setup) c.setup(io);
        {
            std::optional<TWithoutCoders> bare;
            // The optional removes the coders only around the load. Leaving the block reinstalls
            // them before the checks.
            if (c.withoutCoders) bare.emplace(io.Params());
            io.LoadFromBytes(c.file, c.fileType);
        }
        EXPECT_EQ(io.Aborting, c.aborting);
        EXPECT_EQ(io.Failure.Reason, c.reason) << io.Failure.Text();
        // Library texts are matched as a substring, and the readers' own details are matched
        // exactly.
        if (c.detailPart)
            EXPECT_NE(io.Failure.Detail.find(c.detail), std::string::npos) << io.Failure.Detail;
        else
            EXPECT_EQ(io.Failure.Detail, c.detail);
    }
}

// What the I/O object finds before any reader runs, and the text every front end shows.
TEST_F(IOFailure, FileLevelReasonsAndText) {
    TImageIO io;
    // The reason is UnknownExtension although no such file exists, so the extension is judged
    // before the file is opened.
    io.LoadFromFile("picture.unknown");
    EXPECT_TRUE(io.Aborting);
    EXPECT_EQ(io.Failure.Reason, TIOFailure::UnknownExtension);

    test::TempDir dir;
    // A failed open throws and also records CannotOpen with a non-empty detail.
    EXPECT_THROW(io.LoadFromFile((dir / "missing.bmp").string()), EFileStreamError);
    EXPECT_TRUE(io.Aborting);
    EXPECT_EQ(io.Failure.Reason, TIOFailure::CannotOpen);
    EXPECT_FALSE(io.Failure.Detail.empty());

    // A good read clears the reason of the last one.
    io.LoadFromBytes(Saved(ftBMP), ftBMP);
    EXPECT_FALSE(io.Aborting);
    EXPECT_EQ(io.Failure.Reason, TIOFailure::None);
    EXPECT_EQ(io.Failure.Text(), "");

    io.LoadFromBytes(Put16(Saved(ftBMP), 28, 7), ftBMP);
    // Text() gives the reason's wording followed by the detail in brackets.
    EXPECT_EQ(io.Failure.Text(), "unsupported bit depth or sample layout (7 bits per pixel)");
}

struct TWriteCase {
    const char* name;
    int32_t fileType;
    int32_t width;
    std::function<void(TImageIO&)> setup;
    TIOFailure reason;
    std::string detail;
    bool withoutCoders = false;
    // Byte limit of the memory output. 0 means none.
    size_t outputLimit = 0;  // 0: no limit
};

TEST_F(IOFailure, EveryWriterAbortNamesItsReason) {
    using F = TIOFailure;
    const TWriteCase cases[] = {
        {"gif: no LZW encoder", ftGIF, 6, nullptr, F::LzwCoderMissing, "", true},
        {"gif: wider than its 16-bit fields", ftGIF, 65536, nullptr, F::TooLargeForFormat, "65535 pixels per side"},
        {"bmp: 12-byte header with a 16-bit width", ftBMP, 65536,
         [](TImageIO& io) { io.Params().BmpVersion = 2; }, F::TooLargeForFormat,
         "the 12-byte header holds 16-bit sizes"},
        {"pcx: wider than its 16-bit fields", ftPCX, 65537, nullptr, F::TooLargeForFormat, "65536 pixels per side"},
        {"tiff: nothing to write", ftTIFF, 0, nullptr, F::EmptyImage, ""},
        {"bmp: short write", ftBMP, 6, nullptr, F::CannotWrite, "", false, 20},
    };
    for (const TWriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        TImageIO io;
        // Only widths above 0 get a picture one pixel high. Width 0 leaves the buffer empty.
        if (c.width > 0) test::MakePicture(io.Image(), c.width, 1, [](int32_t, int32_t) { return TRGB{1, 2, 3}; });
        // 8 bits in 3 samples make every writer aim at 24-bit output.
        io.Params().BitsPerSample = 8;
        io.Params().SamplesPerPixel = 3;
        if (c.setup) c.setup(io);
        // A zero limit becomes SIZE_MAX, so only the short-write case is capped.
        TMemoryOutput out(c.outputLimit > 0 ? c.outputLimit : SIZE_MAX);
        {
            std::optional<TWithoutCoders> bare;
            if (c.withoutCoders) bare.emplace(io.Params());
            io.SaveToStream(c.fileType, out);
        }
        // Every write case must abort, unlike the reading NoSuchImage case.
        EXPECT_TRUE(io.Aborting);
        EXPECT_EQ(io.Failure.Reason, c.reason) << io.Failure.Text();
        EXPECT_EQ(io.Failure.Detail, c.detail);
    }
}

}  // namespace
}  // namespace luma
