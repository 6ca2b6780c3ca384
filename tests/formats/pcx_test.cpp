/*
 * Tests the PCX reader and writer from the byte level up: the run-length line coder alone, the
 * header fields the writer picks for each depth, the exact bytes of a small 1-bit file,
 * write-then-read round trips, hand-built files that probe planes, short data and unknown kinds, a
 * corpus checked against reference PNGs, and agreement with ImageMagick and Pillow. Save yields
 * the writer's bytes, and Header lets a test forge a file whose data it appends itself. The
 * expectations show that TRGB lists blue before red, so TRGB{10,6,2} is red 2, green 6, blue 10.
 */
#include "formats/pcx.h"

#include <gtest/gtest.h>

#include <set>

#include "gif_pcx_peer.h"

namespace luma {
namespace {

// A failed save is recorded with EXPECT rather than ASSERT, so the caller still gets whatever
// bytes were produced and goes on checking them.
std::vector<uint8_t> Save(TImageIO& io) {
    TMemoryOutput out;
    io.SaveToStream(ftPCX, out);
    EXPECT_FALSE(io.Aborting);
    return out.Bytes();
}

// A PCX header with the given layout; the data follows.
std::vector<uint8_t> Header(int32_t width, int32_t height, uint8_t bits, uint8_t planes, uint16_t bytesPerLine,
                            uint8_t encoding) {
    // The header starts all zero, so the window origin (bytes 4 to 7) and the palette-info word at
    // 68 stay zero; the caller appends the image data after it.
    std::vector<uint8_t> h(kPcxHeaderSize, 0);
    h[0] = kPcxManufacturer;
    h[1] = 5;
    h[2] = encoding;
    h[3] = bits;
    // The window's right and bottom edges are inclusive coordinates from a zero origin, so a width
    // of 4 is stored as 3.
    StoreLE16(&h[8], static_cast<uint16_t>(width - 1));
    StoreLE16(&h[10], static_cast<uint16_t>(height - 1));
    // Both resolutions are fixed at 300, which the uncompressed-read test later finds in DpiX.
    StoreLE16(&h[12], 300);
    StoreLE16(&h[14], 300);
    h[65] = planes;
    StoreLE16(&h[66], bytesPerLine);
    return h;
}

TEST(PcxTest, EncodesLinesWithRunsOfAtMost63) {
    struct Case { const char* what; std::vector<uint8_t> line; std::vector<uint8_t> coded; };
    // Bytes of 0xC0 and above must go out as a one-byte run (0xC1, value) because a reader would
    // take them as counts, and a run holds at most 63: 200 sevens become three 0xFF 7 pairs (189
    // bytes) and 0xCB 7 for the last 11. A line of odd length gets one zero appended after its
    // coded data.
    const Case cases[] = {
        {"200 equal bytes", std::vector<uint8_t>(200, 7), {0xFF, 7, 0xFF, 7, 0xFF, 7, 0xCB, 7}},
        {"single high byte, odd line padded", {0xC5}, {0xC1, 0xC5, 0x00}},
        {"plain low bytes", {1, 2}, {1, 2}},
        {"short run", {9, 9, 9, 0xC0}, {0xC3, 9, 0xC1, 0xC0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> out;
        PcxEncodeLine(c.line, out);
        EXPECT_EQ(out, c.coded);
    }
}

TEST(PcxTest, HeaderFieldsFollowTheDepth) {
    struct Case { const char* what; int32_t bits, samples, width; uint8_t fileBits, planes; uint16_t bytesPerLine, paletteInfo; };
    // Bytes per line is the line's data rounded up to an even count: 24-bit width 31 needs 31
    // bytes per plane, stored as 32; 4-bit width 31 needs 124 bits, 15.5 bytes, so 16; 1-bit width
    // 17 needs 3 bytes, stored as 4. 16-bit RGB and four-sample CMYK are written as 8 bits in 3
    // planes. Palette info is 1 for one-plane files and 0 for RGB.
    const Case cases[] = {
        {"24-bit defaults", 8, 3, 31, 8, 3, 32, 0},
        {"8-bit", 8, 1, 31, 8, 1, 32, 1},
        {"4-bit", 4, 1, 31, 4, 1, 16, 1},
        {"1-bit width 9", 1, 1, 9, 1, 1, 2, 1},
        {"1-bit width 17", 1, 1, 17, 1, 1, 4, 1},
        {"16-bit RGB becomes 24-bit", 16, 3, 10, 8, 3, 10, 0},
        {"CMYK becomes 24-bit", 8, 4, 10, 8, 3, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TImageIO io;
        test::MakePaletteBlocks(io.Image(), c.width, 5, 2);
        io.Params().BitsPerSample = c.bits;
        io.Params().SamplesPerPixel = c.samples;
        io.Params().DpiX = 150;
        io.Params().DpiY = 72;
        const std::vector<uint8_t> pcx = Save(io);
        ASSERT_GT(pcx.size(), kPcxHeaderSize);
        EXPECT_EQ(pcx[0], 10);
        EXPECT_EQ(pcx[1], 5);
        // Run-length coding (encoding byte 1) is what the writer uses when PcxCompression is not
        // set.
        EXPECT_EQ(pcx[2], 1);
        EXPECT_EQ(pcx[3], c.fileBits);
        EXPECT_EQ(LoadLE16(&pcx[8]), c.width - 1);
        EXPECT_EQ(LoadLE16(&pcx[10]), 4);
        // The stored resolution is taken from DpiX and DpiY, not the 300 that Header uses.
        EXPECT_EQ(LoadLE16(&pcx[12]), 150);
        EXPECT_EQ(LoadLE16(&pcx[14]), 72);
        EXPECT_EQ(pcx[65], c.planes);
        EXPECT_EQ(LoadLE16(&pcx[66]), c.bytesPerLine);
        EXPECT_EQ(LoadLE16(&pcx[68]), c.paletteInfo);
        // An 8-bit single-plane file ends with a 769-byte block: the palette mark followed by 256
        // entries of three bytes.
        if (c.fileBits == 8 && c.planes == 1) {
            EXPECT_EQ(pcx[pcx.size() - 769], kPcxPaletteMark);
        }
    }
}

TEST(PcxTest, OddLinesGetAPaddingZeroAndTwoColourImagesKeepTheirColours) {
    // Width 17, 1 bit: 3 data bytes per line, 4 in the file; every run-length line ends in 0.
    TImageIO io;
    const TRGB dark{10, 20, 30}, light{200, 210, 220};
    test::MakePicture(io.Image(), 17, 3, [&](int32_t x, int32_t) { return x % 2 ? light : dark; });
    io.Params().BitsPerSample = 1;
    io.Params().SamplesPerPixel = 1;
    const std::vector<uint8_t> pcx = Save(io);
    // The two colours sit in the header palette from byte 16 in red, green, blue order, dark as
    // entry 0 for clear bits and light as entry 1; because TRGB lists blue first, dark {10,20,30}
    // is stored as 30, 20, 10.
    EXPECT_EQ(std::vector<uint8_t>(pcx.begin() + 16, pcx.begin() + 22), (std::vector<uint8_t>{30, 20, 10, 220, 210, 200}));
    // Each line: 0x55 0x55 0x00 (third byte: one pixel, bit clear) then the padding zero.
    const std::vector<uint8_t> line = {0xC2, 0x55, 0x00, 0x00};
    std::vector<uint8_t> expected;
    for (int i = 0; i < 3; ++i) expected.insert(expected.end(), line.begin(), line.end());
    // The padding zero is added after the coded line rather than merged with the data's own
    // trailing zero into a run, and the file ends after the third line, with no 769-byte palette
    // tail for 1 bit.
    EXPECT_EQ(std::vector<uint8_t>(pcx.begin() + kPcxHeaderSize, pcx.end()), expected);
}

TEST(PcxTest, WriteThenReadGivesThePixelsBack) {
    struct Case { int32_t bits, samples, colors; uint8_t compression; };
    // colors 0 selects a truecolour gradient, the 1-bit cases a black-and-white pattern, and the
    // rest MakePaletteBlocks given that count; compression 0 writes raw lines.
    const Case cases[] = {{8, 3, 0, 1}, {8, 3, 0, 0}, {8, 1, 200, 1}, {8, 1, 256, 0}, {4, 1, 16, 1}, {4, 1, 5, 0}, {1, 1, 2, 1}, {1, 1, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << "x" << c.samples << " compression " << int(c.compression));
        TImageIO io;
        if (c.colors == 0) {
            test::MakePicture(io.Image(), 33, 19, [](int32_t x, int32_t y) {
                return TRGB{static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 13), static_cast<uint8_t>(x * y)};
            });
        } else if (c.bits == 1) {
            test::MakePicture(io.Image(), 33, 19, [](int32_t x, int32_t y) { return (x + y) % 3 ? TRGB{255, 255, 255} : TRGB{}; });
        } else {
            test::MakePaletteBlocks(io.Image(), 33, 19, c.colors);
        }
        const std::vector<TRGB> expected = test::Pixels(io.Image());
        io.Params().BitsPerSample = c.bits;
        io.Params().SamplesPerPixel = c.samples;
        io.Params().PcxCompression = c.compression;
        const std::vector<uint8_t> pcx = Save(io);
        EXPECT_EQ(pcx[2], c.compression);
        TImageIO back;
        back.LoadFromBytes(pcx, ftPCX);
        ASSERT_FALSE(back.Aborting);
        // Only 1-bit files read back as a 1-bit image; 4- and 8-bit palette files come back as
        // 24-bit RGB, while BitsPerSample and SamplesPerPixel still report the file's depth, and
        // files written here read back as version 5.
        EXPECT_EQ(back.Image().PixelKind(), c.bits == 1 ? pk1Bit : pk24RGB);
        EXPECT_EQ(test::Pixels(back.Image()), expected);
        EXPECT_EQ(back.Params().BitsPerSample, c.bits);
        EXPECT_EQ(back.Params().SamplesPerPixel, c.samples);
        EXPECT_EQ(back.Params().PcxVersion, 5);
    }
}

TEST(PcxTest, FourPlanesReadAsFourBitsAndWriteAsOnePlane) {
    LUMA_NEEDS_TESTDATA();
    TImageIO io;
    io.LoadFromFile((test::TestDataDir() / "pcx" / "tiny.pcx").string());
    ASSERT_FALSE(io.Aborting);
    // The file's depth shows only in the parameters: the image is 24-bit RGB, with 4 bits in one
    // sample, version 3 and a 16-entry colour map.
    EXPECT_EQ(io.Image().PixelKind(), pk24RGB);
    EXPECT_EQ(io.Params().BitsPerSample, 4);
    EXPECT_EQ(io.Params().SamplesPerPixel, 1);
    EXPECT_EQ(io.Params().PcxVersion, 3);
    EXPECT_EQ(io.Params().ColorMapCount, 16);
    io.Params().PcxVersion = 5;
    const std::vector<TRGB> pixels = test::Pixels(io.Image());
    const std::vector<uint8_t> pcx = Save(io);
    // Written again, the file uses a single plane of 4 bits per pixel, and the pixels survive the
    // round trip.
    EXPECT_EQ(pcx[3], 4);
    EXPECT_EQ(pcx[65], 1);
    TImageIO back;
    back.LoadFromBytes(pcx, ftPCX);
    ASSERT_FALSE(back.Aborting);
    EXPECT_EQ(test::Pixels(back.Image()), pixels);
}

TEST(PcxTest, CompressionIsKeptAfterAnUncompressedRead) {
    std::vector<uint8_t> file = Header(4, 1, 8, 3, 4, 0);
    const uint8_t data[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    file.insert(file.end(), std::begin(data), std::end(data));
    TImageIO io;
    io.LoadFromBytes(file, ftPCX);
    ASSERT_FALSE(io.Aborting);
    EXPECT_EQ(io.Image().PixelRGB(1, 0), (TRGB{10, 6, 2}));
    EXPECT_EQ(io.Params().DpiX, 300);
    // Reading an uncompressed file does not carry encoding 0 into the next save, which still uses
    // run-length coding.
    EXPECT_EQ(Save(io)[2], 1);
}

TEST(PcxTest, RunsCrossPlaneLinesAndStopAtTheEndOfTheData) {
    // 3 x 8 bits, width 2: one run of 5 covers red, green and half of blue; the data then ends.
    std::vector<uint8_t> file = Header(2, 2, 8, 3, 2, 1);
    // 0xC5 repeats 0x40 five times, filling two red bytes, two green bytes and the first blue
    // byte; 0x11 then fills the second blue byte, so pixel 1 has blue 0x11 and everything else is
    // 0x40.
    file.push_back(0xC5);
    file.push_back(0x40);
    file.push_back(0x11);
    TImageIO io;
    io.LoadFromBytes(file, ftPCX);
    ASSERT_FALSE(io.Aborting);
    EXPECT_EQ(io.Image().PixelRGB(0, 0), (TRGB{0x40, 0x40, 0x40}));
    EXPECT_EQ(io.Image().PixelRGB(1, 0), (TRGB{0x11, 0x40, 0x40}));
    // The second line has no data left, so it stays zero and the load does not fail.
    EXPECT_EQ(io.Image().PixelRGB(1, 1), (TRGB{0, 0, 0}));

    // A run byte that is the last byte of the file, and a header of an unknown kind.
    std::vector<uint8_t> cut = Header(3, 1, 8, 1, 4, 1);
    // 0xC9 asks for a run of 9, but no value byte follows; the load still succeeds.
    cut.push_back(0xC9);
    io.LoadFromBytes(cut, ftPCX);
    EXPECT_FALSE(io.Aborting);
    // 16 bits per plane here and encoding 2 below are both layouts that the reader refuses.
    std::vector<uint8_t> bad = Header(3, 1, 16, 1, 4, 1);
    io.LoadFromBytes(bad, ftPCX);
    EXPECT_TRUE(io.Aborting);
    bad = Header(3, 1, 8, 1, 4, 2);
    io.LoadFromBytes(bad, ftPCX);
    EXPECT_TRUE(io.Aborting);
}

TEST(PcxTest, ReadsTheCorpus) {
    LUMA_NEEDS_TESTDATA();
    // pil184.pcx: the reference takes the window origin into account the same way; test-bpp1 and
    // CGA_BW are 1-bit files whose bits we take as they stand (1 = white), as the reference does.
    const auto dir = test::TestDataDir() / "pcx";
    size_t compared = 0;
    std::vector<std::string> mismatches;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        // Only regular files are loaded, which skips the ref directory; a file without a reference
        // PNG is loaded but not counted.
        if (!entry.is_regular_file()) continue;
        const std::string name = entry.path().filename().string();
        TImageIO io;
        io.LoadFromFile(entry.path().string());
        const auto ref = test::ReadReference(dir / "ref" / (name + ".png"));
        if (!ref) continue;
        // An aborted load counts as a mismatch, not as a skipped file.
        if (io.Aborting) {
            mismatches.push_back(name + " (aborted)");
            continue;
        }
        ++compared;
        if (test::CountDifferences(io.Image(), *ref, false) != 0) mismatches.push_back(name);
    }
    // Requiring more than 8 compared files keeps an empty or misplaced corpus from passing.
    EXPECT_GT(compared, 8u);
    EXPECT_TRUE(mismatches.empty()) << testing::PrintToString(mismatches);
}

// Peers decode what we write to the same pixels. Pillow decodes every file as run-length coded
// and has no one-plane 4-bit layout; ImageMagick reads 1-bit files through the header palette
// with the opposite meaning of the bits. So: ImageMagick for every depth but 1 bit, Pillow for
// the run-length files and for 1 bit. And we decode what Pillow writes.
TEST(PcxTest, AgreesWithPeers) {
    if (test::PillowPython().empty()) GTEST_SKIP() << "python3 with Pillow (python3-pil) is not installed";
    if (test::ImageMagickCommand().empty()) GTEST_SKIP() << "ImageMagick is not installed";
    test::TempDir dir;
    struct Case { int32_t bits, samples, colors; uint8_t compression; };
    const Case cases[] = {{8, 3, 0, 1}, {8, 3, 0, 0}, {8, 1, 100, 1}, {8, 1, 256, 0}, {4, 1, 16, 1}, {4, 1, 16, 0}, {1, 1, 2, 1}, {1, 1, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << "x" << c.samples << " compression " << int(c.compression));
        TImageIO io;
        if (c.colors == 0) {
            test::MakePicture(io.Image(), 45, 21, [](int32_t x, int32_t y) {
                return TRGB{static_cast<uint8_t>(x * 5), static_cast<uint8_t>(y * 11), static_cast<uint8_t>(x ^ y)};
            });
        } else if (c.bits == 1) {
            // The first two pixels of every byte are black, so that plain bytes stay below 0xC0.
            test::MakePicture(io.Image(), 45, 21, [](int32_t x, int32_t y) {
                return x % 8 > 1 && (x * y) % 5 ? TRGB{255, 255, 255} : TRGB{};
            });
        } else {
            test::MakePaletteBlocks(io.Image(), 45, 21, c.colors);
        }
        io.Params().BitsPerSample = c.bits;
        io.Params().SamplesPerPixel = c.samples;
        io.Params().PcxCompression = c.compression;
        // The peers decode from a path, so this case writes a file in the temporary directory
        // instead of a memory stream.
        io.SaveAsPCX((dir / "ours.pcx").string());
        ASSERT_FALSE(io.Aborting);
        const std::vector<TRGB> pixels = test::Pixels(io.Image());
        // ImageMagick checks every depth except 1 bit, while Pillow checks the run-length files
        // other than 4-bit and every 1-bit file: {4,1,16,0} is seen only by ImageMagick, {1,1,2,0}
        // only by Pillow, and {8,3,0,1} by both.
        if (c.bits != 1) {
            const auto magick = test::ImageMagickDecode(dir / "ours.pcx", dir.path());
            ASSERT_TRUE(magick);
            EXPECT_EQ(magick->rgb, pixels);
        }
        if ((c.compression && c.bits != 4) || c.bits == 1) {
            const auto pillow = test::PillowDecode(dir / "ours.pcx", dir.path());
            ASSERT_TRUE(pillow);
            EXPECT_EQ(pillow->rgb, pixels);
        }
    }

    TImageIO source;
    test::MakePicture(source.Image(), 51, 23, [](int32_t x, int32_t y) {
        return TRGB{static_cast<uint8_t>(x * 5), static_cast<uint8_t>(y * 6), static_cast<uint8_t>((x + y) * 2)};
    });
    // In the reverse direction, Pillow writes theirs.pcx from the picture as it is, as a
    // 200-colour adaptive palette, as 1-bit and as greyscale, and each file must read as Pillow
    // reads it.
    for (const char* convert : {"im", "im.convert('P', palette=Image.ADAPTIVE, colors=200)", "im.convert('1')", "im.convert('L')"}) {
        SCOPED_TRACE(convert);
        EXPECT_TRUE(test::ReadsLikePillow(source.Image(), dir / "theirs.pcx", convert, dir.path(), "", false));
    }
}

}  // namespace
}  // namespace luma
