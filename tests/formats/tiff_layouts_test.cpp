// TIFF layouts that scanners, image editors and imaging libraries write: Deflate strips with and
// without the horizontal predictor, gray with alpha, 16-bit gray and RGBA, planes in tiles. Small
// hand-made files pin the arithmetic; files made by peer tools must read to the pixels the peer
// was given.

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formats/image_io.h"
#include "formats/io_failure.h"
#include "formats/tiff.h"
#include "formats/tiff_lzw.h"
#include "jpeg_png_test_util.h"
#include "tiff_test_support.h"

namespace luma::test {
namespace {

namespace fs = std::filesystem;

using TiffLayouts = ::testing::Test;

std::vector<uint8_t> Zlib(const std::vector<uint8_t>& raw) {
    uLongf n = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> out(n);
    EXPECT_EQ(compress2(out.data(), &n, raw.data(), static_cast<uLong>(raw.size()), 9), Z_OK);
    out.resize(n);
    return out;
}

// Horizontal differences, as the predictor stores them, of rows of `width` pixels of `samples`
// samples of `bytes` bytes in the given byte order.
std::vector<uint8_t> Differences(std::vector<uint8_t> rows, size_t width, size_t samples, size_t bytes, bool little) {
    const size_t n = width * samples, rowBytes = n * bytes;
    for (size_t at = 0; at + rowBytes <= rows.size(); at += rowBytes) {
        uint8_t* row = rows.data() + at;
        for (size_t i = n - 1; i >= samples; --i) {
            if (bytes == 1) {
                row[i] = static_cast<uint8_t>(row[i] - row[i - samples]);
            } else if (little) {
                StoreLE16(row + 2 * i, static_cast<uint16_t>(LoadLE16(row + 2 * i) - LoadLE16(row + 2 * (i - samples))));
            } else {
                StoreBE16(row + 2 * i, static_cast<uint16_t>(LoadBE16(row + 2 * i) - LoadBE16(row + 2 * (i - samples))));
            }
        }
    }
    return rows;
}

// The high byte (or the byte) of sample s of pixel (x, y) in the pictures below; the low byte of
// 16-bit samples varies too, so that a wrong byte order or a lost carry shows.
uint8_t High(size_t x, size_t y, size_t s) { return static_cast<uint8_t>(x * 40 + y * 17 + s * 90); }
uint8_t Low(size_t x, size_t y, size_t s) { return static_cast<uint8_t>(x * 77 + y * 3 + s * 11 + 200); }

// width x height pixels of `samples` samples of `bytes` bytes, rows one after the other.
std::vector<uint8_t> Samples(size_t width, size_t height, size_t samples, size_t bytes, bool little) {
    std::vector<uint8_t> out;
    for (size_t y = 0; y < height; ++y)
        for (size_t x = 0; x < width; ++x)
            for (size_t s = 0; s < samples; ++s) {
                if (bytes == 1) {
                    out.push_back(High(x, y, s));
                } else {
                    out.push_back(little ? Low(x, y, s) : High(x, y, s));
                    out.push_back(little ? High(x, y, s) : Low(x, y, s));
                }
            }
    return out;
}

// What the buffer must hold for those samples: gray or red, green, blue from the high bytes, and
// the last sample as alpha when the layout has one.
void ExpectPicture(const TDecoded& d, size_t width, size_t height, size_t samples) {
    ASSERT_FALSE(d.aborting);
    ASSERT_EQ(d.image->Width(), static_cast<int32_t>(width));
    ASSERT_EQ(d.image->Height(), static_cast<int32_t>(height));
    const bool alpha = samples == 2 || samples == 4;
    ASSERT_EQ(d.alpha.Empty(), !alpha);
    for (size_t y = 0; y < height; ++y)
        for (size_t x = 0; x < width; ++x) {
            const TRGB got = d.image->PixelRGB(static_cast<int32_t>(x), static_cast<int32_t>(y));
            const bool gray = samples <= 2;
            ASSERT_EQ(got.r, High(x, y, 0)) << x << "," << y;
            ASSERT_EQ(got.g, High(x, y, gray ? 0 : 1)) << x << "," << y;
            ASSERT_EQ(got.b, High(x, y, gray ? 0 : 2)) << x << "," << y;
            if (alpha) {
                ASSERT_EQ(d.alpha.Row(static_cast<int32_t>(y))[x], High(x, y, samples - 1)) << x << "," << y;
            }
        }
}

std::unique_ptr<TDecoded> Read(const std::vector<uint8_t>& file, TIOFailureInfo* failure = nullptr) {
    auto d = std::make_unique<TDecoded>();
    TIOProgress progress(d->aborting, nullptr, kDefaultMaxPixels, clWhite, failure);
    ReadTiff(file, *d->image, d->params, d->alpha, progress);
    return d;
}

// --- hand-made files -------------------------------------------------------------------------

TEST_F(TiffLayouts, CompressedStripsWithAndWithoutPredictor) {
    struct Case {
        const char* name;
        uint32_t bits, samples, photometric, compression, predictor;
        bool little;
        uint32_t rowsPerStrip;
    };
    const Case cases[] = {
        {"deflate gray", 8, 1, 1, tcDeflate, 1, true, 4},
        {"deflate (old code) rgb + predictor, two strips", 8, 3, 2, tcOldDeflate, 2, true, 2},
        {"deflate 16-bit gray + predictor, big endian", 16, 1, 1, tcDeflate, 2, false, 3},
        {"lzw 16-bit gray + predictor", 16, 1, 1, tcLzw, 2, true, 4},
        {"lzw 16-bit gray + predictor, big endian", 16, 1, 1, tcLzw, 2, false, 1},
        {"deflate gray + alpha + predictor", 8, 2, 1, tcDeflate, 2, true, 1},
        {"deflate 16-bit rgba + predictor, big endian", 16, 4, 2, tcDeflate, 2, false, 4},
        {"deflate 16-bit rgb, little endian", 16, 3, 2, tcDeflate, 1, true, 4},
    };
    const size_t w = 7, h = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t bytes = c.bits / 8;
        std::vector<uint8_t> rows = Samples(w, h, c.samples, bytes, c.little);
        if (c.predictor == 2) rows = Differences(rows, w, c.samples, bytes, c.little);
        TTestPage p = BasicPage(w, h, c.bits, c.samples, c.photometric, {});
        p.strips.clear();
        const size_t stripBytes = w * c.samples * bytes * c.rowsPerStrip;
        for (size_t at = 0; at < rows.size(); at += stripBytes) {
            const std::vector<uint8_t> strip(rows.begin() + static_cast<std::ptrdiff_t>(at),
                                             rows.begin() + static_cast<std::ptrdiff_t>(std::min(rows.size(), at + stripBytes)));
            p.strips.push_back(c.compression == tcLzw ? TiffLzwEncodeBytes(strip) : Zlib(strip));
        }
        p.Short(ttCompression, c.compression).Short(ttPredictor, c.predictor).Long(ttRowsPerStrip, c.rowsPerStrip);
        if (c.samples == 2 || c.samples == 4) p.Short(ttExtraSamples, 2);
        auto d = Read(BuildTiff({p}, c.little));
        ExpectPicture(*d, w, h, c.samples);
        EXPECT_EQ(d->params.TiffCompression, c.compression == tcLzw ? 5 : 10);
    }
}

// A stream that stops early or goes wrong ends the load with the reason; the rows decoded before
// stay, and nothing is inflated beyond the rows the strip holds.
TEST_F(TiffLayouts, BrokenDeflateStripsEndCleanly) {
    const size_t w = 64, h = 32;
    std::vector<uint8_t> rows;
    for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x) rows.push_back(static_cast<uint8_t>(x * x + y * 7));
    const std::vector<uint8_t> top(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(rows.size() / 2));
    const std::vector<uint8_t> bottom(rows.begin() + static_cast<std::ptrdiff_t>(rows.size() / 2), rows.end());
    const std::vector<uint8_t> whole = Zlib(rows);
    std::vector<uint8_t> badBlock = Zlib(bottom);
    badBlock[2] = 0x07;  // a final block of the reserved type 3
    std::vector<uint8_t> badHeader = whole;
    badHeader[1] ^= 0x01;  // the header check fails
    std::vector<uint8_t> longer = rows;
    longer.insert(longer.end(), rows.begin(), rows.end());  // twice the rows the strip holds

    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> strips;  // rows h / strips each
        TIOFailure reason;                         // None: reads
        size_t rowsKept;
    };
    const Case cases[] = {
        {"cut in half", {{whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2)}},
         TIOFailure::Truncated, 1},
        {"second strip of a reserved block type", {Zlib(top), badBlock}, TIOFailure::CorruptData, h / 2},
        {"bad stream header", {badHeader}, TIOFailure::CorruptData, 0},
        {"more data than rows", {Zlib(longer)}, TIOFailure::None, h},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTestPage p = BasicPage(w, h, 8, 1, 1, {});
        p.strips = c.strips;
        p.Short(ttCompression, tcDeflate).Long(ttRowsPerStrip, static_cast<uint32_t>(h / c.strips.size()));
        TIOFailureInfo failure;
        auto d = Read(BuildTiff({p}), &failure);
        EXPECT_EQ(d->aborting, c.reason != TIOFailure::None);
        EXPECT_EQ(failure.Reason, c.reason);
        if (c.reason != TIOFailure::None) {
            EXPECT_EQ(failure.Detail, "Deflate data");
        }
        ASSERT_EQ(d->image->Height(), static_cast<int32_t>(h));
        for (size_t y = 0; y < c.rowsKept; ++y)
            for (size_t x = 0; x < w; ++x)
                ASSERT_EQ(d->image->PixelRGB(static_cast<int32_t>(x), static_cast<int32_t>(y)).g, rows[y * w + x])
                    << x << "," << y;
    }
}

// Planes in tiles: 16-bit RGBA, big endian, Deflate with the predictor, a 5 x 3 picture in 4 x 2
// tiles (the right and bottom tiles stick out). Each plane's tiles follow the previous plane's.
TEST_F(TiffLayouts, PlanarTilesInterleave) {
    const size_t w = 5, h = 3, tw = 4, tl = 2, planes = 4;
    std::vector<std::vector<uint8_t>> tiles;
    for (size_t p = 0; p < planes; ++p)
        for (size_t ty = 0; ty < h; ty += tl)
            for (size_t tx = 0; tx < w; tx += tw) {
                std::vector<uint8_t> tile;
                for (size_t y = ty; y < ty + tl; ++y)
                    for (size_t x = tx; x < tx + tw; ++x) {
                        tile.push_back(x < w && y < h ? High(x, y, p) : 0xEE);
                        tile.push_back(x < w && y < h ? Low(x, y, p) : 0xEE);
                    }
                tiles.push_back(Zlib(Differences(tile, tw, 1, 2, false)));
            }
    TTestPage page = BasicPage(w, h, 16, planes, 2, {});
    page.strips = tiles;
    page.Erase(ttRowsPerStrip).Short(ttPlanarConfig, 2).Short(ttExtraSamples, 2);
    page.Short(ttCompression, tcDeflate).Short(ttPredictor, 2).Short(ttTileWidth, tw).Short(ttTileLength, tl);
    std::vector<uint8_t> file = BuildTiff({page}, false);
    // The builder names the blocks strips; here they are tiles.
    for (size_t i = 8; i + 4 <= file.size(); i += 2) {
        if (LoadBE16(&file[i]) == ttStripOffsets && LoadBE16(&file[i + 2]) == tfLong) StoreBE16(&file[i], ttTileOffsets);
        if (LoadBE16(&file[i]) == ttStripByteCounts && LoadBE16(&file[i + 2]) == tfLong)
            StoreBE16(&file[i], ttTileByteCounts);
    }
    auto d = Read(file);
    EXPECT_EQ(d->params.TiffPlanarConfig, 2);
    ExpectPicture(*d, w, h, planes);
}

// --- files written by peer tools -------------------------------------------------------------

// The pixels and alpha of a file as our I/O object reads it; alpha 255 where there is no plane.
struct TLoaded {
    bool ok = false;
    std::vector<TRGB> rgb;
    std::vector<uint8_t> alpha;
};

TLoaded Load(const fs::path& file) {
    TLoaded out;
    TImageIO io;
    io.LoadFromFile(file.string());
    if (io.Aborting) return out;
    out.ok = true;
    out.rgb = PixelsOf(io.Image());
    const TImageBuffer* a = io.Image().AlphaPlane();
    for (int32_t y = 0; y < io.Image().Height(); ++y)
        for (int32_t x = 0; x < io.Image().Width(); ++x) out.alpha.push_back(a ? a->ScanLine(y)[x] : 255);
    return out;
}

// Pillow draws the sources (colour, colour with alpha, gray with alpha, 16-bit gray whose high
// bytes are a PNG of their own) and writes some of the files itself.
const char* const kSources = R"(import sys
from PIL import Image
d = sys.argv[1]
w, h = 37, 29
rgb = Image.new('RGB', (w, h))
a = Image.new('L', (w, h))
for y in range(h):
    for x in range(w):
        rgb.putpixel((x, y), ((x * 7) % 256, (y * 9) % 256, (x * y) % 256))
        a.putpixel((x, y), (x * 13 + y * 5) % 256)
rgba = rgb.copy()
rgba.putalpha(a)
la = rgba.convert('LA')
for name, im in (('rgb', rgb), ('rgba', rgba), ('la', la)):
    im.save('%s/%s.png' % (d, name))
    im.save('%s/%s.tif' % (d, name))
la.save(d + '/pil-la-deflate.tif', compression='tiff_adobe_deflate')
rgb.save(d + '/pil-rgb-tiled-deflate.tif', compression='tiff_adobe_deflate', tile=(16, 16))
g = la.getchannel(0)
g.save(d + '/gray16.png')
raw = bytearray()
for i, v in enumerate(g.tobytes()):
    raw += bytes(((i * 31) % 256, v))
Image.frombytes('I;16', (w, h), bytes(raw)).save(d + '/gray16.tif')
)";

TEST_F(TiffLayouts, PeerFilesReadToThePixelsThePeerWasGiven) {
    const std::string python = PeerPython();
    if (python.empty()) GTEST_SKIP() << "python3-pil not installed: no sources for the peers";
    TempDir tmp;
    WriteFileBytes(tmp / "sources.py", kSources);
    ASSERT_EQ(RunTool(python + " " + Quote(tmp / "sources.py") + " " + Quote(tmp.path())), 0);

    struct Row {
        const char* tool;     // empty: Pillow wrote the file already
        const char* command;  // {in} and {out} stand for the files
        const char* in;
        const char* out;
        const char* expected;  // the PNG of the pixels the peer was given
    };
    const Row rows[] = {
        {"tiffcp", "tiffcp -c zip {in} {out}", "rgb.tif", "zip.tif", "rgb.png"},
        {"tiffcp", "tiffcp -c zip:2 -r 5 {in} {out}", "rgb.tif", "zip-predictor.tif", "rgb.png"},
        {"tiffcp", "tiffcp -c zip:2 {in} {out}", "la.tif", "la-zip-predictor.tif", "la.png"},
        {"tiffcp", "tiffcp -c lzw:2 {in} {out}", "gray16.tif", "gray16-lzw-predictor.tif", "gray16.png"},
        {"tiffcp", "tiffcp -c zip:2 -r 4 {in} {out}", "gray16.tif", "gray16-zip-predictor.tif", "gray16.png"},
        {"tiffcp", "tiffcp -t -w 16 -l 16 -p separate -c zip:2 {in} {out}", "rgba.tif", "rgba-tiled-planar.tif",
         "rgba.png"},
        {"tiffcp", "tiffcp -t -w 16 -l 32 -p separate {in} {out}", "la.tif", "la-tiled-planar.tif", "la.png"},
        {"tiffcp", "tiffcp -p separate -c zip {in} {out}", "rgba.tif", "rgba-planar-strips.tif", "rgba.png"},
        {"convert", "convert {in} -compress zip {out}", "rgb.png", "im-zip.tif", "rgb.png"},
        {"convert", "convert {in} -compress zip {out}", "la.png", "im-la-zip.tif", "la.png"},
        {"convert", "convert {in} -depth 16 -compress zip {out}", "rgba.png", "im-rgba16.tif", "rgba.png"},
        {"convert", "convert {in} -depth 16 -compress lzw -endian MSB {out}", "rgba.png", "im-rgba16-msb.tif",
         "rgba.png"},
        {"convert",
         "convert {in} -depth 16 -interlace plane -define tiff:tile-geometry=16x16 -compress zip "
         "-define tiff:predictor=2 {out}",
         "rgba.png", "im-rgba16-tiled-planar.tif", "rgba.png"},
        {"", "", "", "pil-la-deflate.tif", "la.png"},
        {"", "", "", "pil-rgb-tiled-deflate.tif", "rgb.png"},
        {"", "", "", "gray16.tif", "gray16.png"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.out);
        const fs::path out = tmp / r.out;
        if (*r.tool != '\0') {
            if (!HaveTool(r.tool)) {
                std::printf("[   SKIP   ] %s: %s not installed\n", r.out, r.tool);
                continue;
            }
            std::string command = r.command;
            command.replace(command.find("{in}"), 4, Quote(tmp / r.in));
            command.replace(command.find("{out}"), 5, Quote(out));
            ASSERT_EQ(RunTool(command), 0) << command;
        }
        const TLoaded expected = Load(tmp / r.expected);
        ASSERT_TRUE(expected.ok);
        const TLoaded ours = Load(out);
        ASSERT_TRUE(ours.ok);
        EXPECT_EQ(ours.rgb, expected.rgb);
        EXPECT_EQ(ours.alpha, expected.alpha);
    }
}

}  // namespace
}  // namespace luma::test
