/*
 * Tests of the GIF reader and writer through TImageIO. The covered ground is header and code-size
 * bytes chosen from BitsPerSample, round trips of pixels, transparency, comments and image
 * selection, failures that leave the buffer alone, a reference corpus, and agreement with Pillow.
 * Writes go into memory via GifTest::Save and are read back with LoadFromBytes, or inspected at
 * byte offsets derived from the global colour table size. One test nulls the global LZW coder
 * pointers and restores them at its end, so later tests still have working coders.
 */
#include "formats/gif.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "formats/gif_lzw.h"
#include "gif_pcx_peer.h"

namespace luma {
namespace {

class GifTest : public testing::Test {
protected:
    // Writes io's image with its current parameters into memory.
    static std::vector<uint8_t> Save(TImageIO& io) {
        // SaveToStream fills this in-memory sink. A failed write is only recorded by the EXPECT
        // below, and whatever bytes were produced are still returned, so callers check the size
        // before indexing.
        TMemoryOutput out;
        io.SaveToStream(ftGIF, out);
        EXPECT_FALSE(io.Aborting);
        return out.Bytes();
    }
};

// Position of the code-size byte of the (only) image our writer produced.
size_t CodeSizeOffset(const std::vector<uint8_t>& gif) {
    // The low three bits of the screen flags give the global table size, e.g. flags 0xB3 give 16
    // entries.
    const size_t colors = GifTableEntries(gif[10]);
    // 13 bytes of header and logical screen descriptor, then the table, the 8-byte graphic control
    // extension and the 10-byte image descriptor. The next byte is the LZW minimum code size. For
    // 16 entries this is 13 + 48 + 8 + 10 = 79. This offset assumes the writer puts exactly one
    // control extension and no local table before the image data.
    return 13 + colors * 3 + 8 + 10;
}

TEST_F(GifTest, HeaderFlagsAndCodeSizeFollowBitsPerSample) {
    struct Case { int32_t bits; uint8_t flags; size_t entries; uint8_t codeSize; };
    // 16 bits falls back to the 8-bit layout, and 1 and 2 bits both get code size 2, the GIF
    // minimum. In the flags, bit 7 marks a global table and bits 4-6 repeat the depth: 0x91 is
    // depth 2 with 4 entries.
    const Case cases[] = {{8, 0xF7, 256, 8}, {4, 0xB3, 16, 4}, {1, 0x80, 2, 2}, {16, 0xF7, 256, 8}, {2, 0x91, 4, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        TImageIO io;
        test::MakePaletteBlocks(io.Image(), 40, 30, 300);
        io.Params().BitsPerSample = c.bits;
        const std::vector<uint8_t> gif = Save(io);
        ASSERT_GT(gif.size(), 40u);
        EXPECT_EQ(std::string(gif.begin(), gif.begin() + 6), "GIF89a");
        EXPECT_EQ(gif[10], c.flags);
        EXPECT_EQ(GifTableEntries(gif[10]), static_cast<int32_t>(c.entries));
        const size_t gce = 13 + c.entries * 3;
        // Control extension introducer, label and block size 4, then packed byte 0x08: disposal
        // method 2 and no transparency flag.
        EXPECT_EQ(std::vector<uint8_t>(gif.begin() + static_cast<ptrdiff_t>(gce), gif.begin() + static_cast<ptrdiff_t>(gce + 4)),
                  (std::vector<uint8_t>{0x21, 0xF9, 4, 0x08}));
        // The image separator follows the 8-byte control extension directly.
        EXPECT_EQ(gif[gce + 8], 0x2C);
        EXPECT_EQ(gif[CodeSizeOffset(gif)], c.codeSize);
        // Empty comment extension and trailer at the end.
        EXPECT_EQ(std::vector<uint8_t>(gif.end() - 4, gif.end()), (std::vector<uint8_t>{0x21, 0xFE, 0, 0x3B}));
    }
    // 1 bit: the table is black, white.
    TImageIO io;
    // Two colours at 1 bit: the table bytes must be black then white regardless of the picture's
    // colours.
    test::MakePaletteBlocks(io.Image(), 8, 8, 2);
    io.Params().BitsPerSample = 1;
    const std::vector<uint8_t> gif = Save(io);
    EXPECT_EQ(std::vector<uint8_t>(gif.begin() + 13, gif.begin() + 19), (std::vector<uint8_t>{0, 0, 0, 255, 255, 255}));
}

TEST_F(GifTest, WriteThenReadGivesThePixelsBack) {
    struct Case { int32_t bits; int32_t colors; bool interlaced; };
    // 11 colours at 4 bits leaves table entries unused. The interlaced cases check that the
    // four-pass row order is undone on reading.
    const Case cases[] = {{8, 200, false}, {8, 256, true}, {4, 16, false}, {4, 11, true}, {1, 2, false}, {1, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bits " << c.bits << " interlaced " << c.interlaced);
        TImageIO io;
        if (c.bits == 1) {
            test::MakePicture(io.Image(), 37, 21, [](int32_t x, int32_t y) {
                return (x * y + x) % 3 ? TRGB{255, 255, 255} : TRGB{0, 0, 0};
            });
        } else {
            test::MakePaletteBlocks(io.Image(), 53, 29, c.colors);
        }
        const std::vector<TRGB> expected = test::Pixels(io.Image());
        io.Params().BitsPerSample = c.bits;
        io.Params().GifInterlaced = c.interlaced;
        const std::vector<uint8_t> gif = Save(io);

        TImageIO back;
        back.LoadFromBytes(gif, ftGIF);
        ASSERT_FALSE(back.Aborting);
        // Only 1-bit files come back as a 1-bit buffer; every other depth is expanded to 24-bit
        // RGB.
        EXPECT_EQ(back.Image().PixelKind(), c.bits == 1 ? pk1Bit : pk24RGB);
        EXPECT_EQ(test::Pixels(back.Image()), expected);
        EXPECT_EQ(back.Params().GifInterlaced, c.interlaced);
        EXPECT_EQ(back.Params().BitsPerSample, c.bits);
        EXPECT_EQ(back.Params().GifImageCount, 1);
        EXPECT_FALSE(back.Params().GifHasTransparentColor);
        // An alpha plane is always made, fully opaque without transparency.
        const std::vector<uint8_t> alpha = test::AlphaValues(back.Image());
        EXPECT_EQ(alpha.size(), expected.size());
        EXPECT_TRUE(std::all_of(alpha.begin(), alpha.end(), [](uint8_t a) { return a == 255; }));
    }
}

TEST_F(GifTest, TransparencyRoundTripsAsAlpha) {
    TImageIO io;
    test::MakePaletteBlocks(io.Image(), 30, 20, 12);
    // The key is a colour present in the picture, so some pixels must turn transparent.
    const TRGB key = io.Image().PixelRGB(4, 3);
    io.Params().BitsPerSample = 4;
    io.Params().GifHasTransparentColor = true;
    io.Params().GifTransparentColor = key;
    // Delay and position ride in the control extension and image descriptor; they must survive the
    // round trip too.
    io.Params().GifDelayTime = 250;
    io.Params().GifXPos = 7;
    io.Params().GifYPos = 9;
    const std::vector<uint8_t> gif = Save(io);

    TImageIO back;
    back.LoadFromBytes(gif, ftGIF);
    ASSERT_FALSE(back.Aborting);
    EXPECT_TRUE(back.Params().GifHasTransparentColor);
    EXPECT_EQ(back.Params().GifTransparentColor, key);
    EXPECT_EQ(back.Params().GifDelayTime, 250);
    EXPECT_EQ(back.Params().GifXPos, 7);
    EXPECT_EQ(back.Params().GifYPos, 9);
    const std::vector<TRGB> pixels = test::Pixels(back.Image());
    const std::vector<uint8_t> alpha = test::AlphaValues(back.Image());
    ASSERT_EQ(alpha.size(), pixels.size());
    size_t transparent = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        // Every pixel of the key colour, and only those, reads back with alpha 0.
        EXPECT_EQ(alpha[i] == 0, pixels[i] == key) << i;
        transparent += alpha[i] == 0;
    }
    EXPECT_GT(transparent, 0u);
}

TEST_F(GifTest, KeepsTheSignatureReadAndTheComments) {
    LUMA_NEEDS_TESTDATA();
    TImageIO io;
    io.LoadFromFile((test::TestDataDir() / "gif" / "gif87a.gif").string());
    ASSERT_FALSE(io.Aborting);
    // The signature read is stored in GifVersion and reused by the next write instead of GIF89a.
    EXPECT_EQ(io.Params().GifVersion, "GIF87a");
    const std::vector<uint8_t> gif = Save(io);
    EXPECT_EQ(std::string(gif.begin(), gif.begin() + 6), "GIF87a");

    // Comments: a line longer than one sub-block is split, an empty line is left out.
    const std::string longLine(600, 'x');
    // 600 characters become sub-blocks of 255, 255 and 90. Each comes back as a separate comment,
    // and the empty line is not written at all.
    io.Params().GifComments = {"first", "", longLine};
    const std::vector<uint8_t> withComments = Save(io);
    TImageIO back;
    back.LoadFromBytes(withComments, ftGIF);
    ASSERT_FALSE(back.Aborting);
    EXPECT_EQ(back.Params().GifComments,
              (std::vector<std::string>{"first", longLine.substr(0, 255), longLine.substr(0, 255), longLine.substr(0, 90)}));
}

TEST_F(GifTest, PicksTheWantedImageAndCountsThemAll) {
    LUMA_NEEDS_TESTDATA();
    const auto file = (test::TestDataDir() / "gif" / "animation-multi-image.gif").string();
    TImageIO first;
    first.LoadFromFile(file);
    ASSERT_FALSE(first.Aborting);
    EXPECT_EQ(first.Params().GifImageCount, 7);

    TImageIO third;
    // GifImageIndex counts from zero, so 2 asks for the third image; the full count is reported
    // either way.
    third.Params().GifImageIndex = 2;
    third.LoadFromFile(file);
    ASSERT_FALSE(third.Aborting);
    EXPECT_EQ(third.Params().GifImageCount, 7);

    // Past the last image: no error, the buffer is left alone, the count tells.
    TImageIO beyond;
    test::MakePaletteBlocks(beyond.Image(), 5, 4, 3);
    const std::vector<TRGB> before = test::Pixels(beyond.Image());
    // Index 7 equals the count, one past the last image.
    beyond.Params().GifImageIndex = 7;
    beyond.LoadFromFile(file);
    EXPECT_FALSE(beyond.Aborting);
    EXPECT_EQ(beyond.Params().GifImageCount, 7);
    EXPECT_EQ(test::Pixels(beyond.Image()), before);
}

TEST_F(GifTest, FailuresSetAbortingWithoutTouchingTheImage) {
    LUMA_NEEDS_TESTDATA();
    TImageIO io;
    test::MakePaletteBlocks(io.Image(), 5, 4, 3);
    const std::vector<TRGB> before = test::Pixels(io.Image());
    // Wrong signature: the load must fail before the buffer is touched.
    const std::vector<uint8_t> notGif = {'P', 'N', 'G', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    io.LoadFromBytes(notGif, ftGIF);
    EXPECT_TRUE(io.Aborting);
    EXPECT_EQ(test::Pixels(io.Image()), before);

    // Header only: the data ends before any block.
    const std::vector<uint8_t> headerOnly = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
    // Thirteen bytes of header and screen descriptor with no table and nothing after them.
    io.LoadFromBytes(headerOnly, ftGIF);
    EXPECT_TRUE(io.Aborting);

    // Unusable LZW data: clear, 1, then 7 (beyond the next free code 6).
    std::vector<uint8_t> bad = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255,
                                0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0, 2, 2, 0xCC, 0x01, 0, 0x3B};
    // The decoder rejects the code mid-image. The earlier picture still being there shows the
    // reader does not write into the buffer before decoding succeeds.
    io.LoadFromBytes(bad, ftGIF);
    EXPECT_TRUE(io.Aborting);
    EXPECT_EQ(test::Pixels(io.Image()), before);

    // Without coders neither reading nor writing works.
    const auto decoder = GifLzwDecoder;
    const auto encoder = GifLzwEncoder;
    GifLzwDecoder = nullptr;
    GifLzwEncoder = nullptr;
    TImageIO bare;
    // The parameters carry coder pointers of their own, so both these and the globals are cleared.
    bare.Params().GifDecoder = nullptr;
    bare.Params().GifEncoder = nullptr;
    bare.LoadFromFile((test::TestDataDir() / "gif" / "gif87a.gif").string());
    EXPECT_TRUE(bare.Aborting);
    test::MakePaletteBlocks(bare.Image(), 5, 4, 3);
    TMemoryOutput out;
    bare.SaveToStream(ftGIF, out);
    EXPECT_TRUE(bare.Aborting);
    EXPECT_EQ(out.Bytes().back(), 0x00);  // everything up to the image descriptor
    GifLzwDecoder = decoder;
    GifLzwEncoder = encoder;
}

// Every file of the corpus loads without a crash; where the reference decode means the same as
// our reader, the pixels (and the transparent pixels) match exactly.
TEST_F(GifTest, ReadsTheCorpus) {
    LUMA_NEEDS_TESTDATA();
    // Files whose reference differs by design: code sizes above 9 are unusable data here, and a
    // file without any colour table reads black where peers invent a palette.
    const std::set<std::string> differentByDesign = {"issue_2811.gif", "max-codes.gif", "no_palette.gif",
                                                     "no_palette_after_rgb.gif", "no_palette_with_background.gif"};
    const auto dir = test::TestDataDir() / "gif";
    size_t compared = 0;
    std::vector<std::string> mismatches;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        const std::string name = entry.path().filename().string();
        TImageIO io;
        // Every file is loaded before any skip, so files without a usable reference still count as
        // crash checks.
        io.LoadFromFile(entry.path().string());
        const auto ref = test::ReadReference(dir / "ref" / (name + ".png"));
        if (!ref || differentByDesign.count(name)) continue;
        if (io.Aborting) {
            mismatches.push_back(name + " (aborted)");
            continue;
        }
        test::Decoded expected = *ref;
        if (const auto alpha = test::ReadReference(dir / "ref" / (name + ".alpha.png"))) {
            // The alpha reference is read as RGB; its red channel is taken as the alpha value.
            for (const TRGB& a : alpha->rgb) expected.alpha.push_back(a.r);
        }
        ++compared;
        if (test::CountDifferences(io.Image(), expected, true) != 0) mismatches.push_back(name);
    }
    // A floor on compared files keeps a missing or emptied reference folder from passing silently.
    EXPECT_GT(compared, 80u);
    EXPECT_TRUE(mismatches.empty()) << testing::PrintToString(mismatches);
}

// Pillow decodes what we write to the same pixels, and we decode what Pillow writes.
TEST_F(GifTest, AgreesWithPillow) {
    if (test::PillowPython().empty()) GTEST_SKIP() << "python3 with Pillow (python3-pil) is not installed";
    test::TempDir dir;
    struct Case { int32_t bits; bool interlaced; bool transparent; };
    const Case cases[] = {{8, false, false}, {8, true, true}, {4, false, true}, {4, true, false}, {1, false, false}, {1, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bits " << c.bits << " interlaced " << c.interlaced << " transparent " << c.transparent);
        TImageIO io;
        if (c.bits == 1) {
            test::MakePicture(io.Image(), 45, 33, [](int32_t x, int32_t y) { return (x ^ y) & 4 ? TRGB{255, 255, 255} : TRGB{}; });
        } else {
            // 1 << bits colours fills the table exactly: 256, 16 or 2.
            test::MakePaletteBlocks(io.Image(), 61, 47, 1 << c.bits);
        }
        io.Params().BitsPerSample = c.bits;
        io.Params().GifInterlaced = c.interlaced;
        io.Params().GifHasTransparentColor = c.transparent;
        // Only used when the case enables transparency; otherwise the flag keeps the writer from
        // emitting a key.
        io.Params().GifTransparentColor = io.Image().PixelRGB(1, 0);
        io.SaveAsGIF((dir / "ours.gif").string());
        ASSERT_FALSE(io.Aborting);
        TImageIO back;
        back.LoadFromFile((dir / "ours.gif").string());
        ASSERT_FALSE(back.Aborting);
        const auto theirs = test::PillowDecode(dir / "ours.gif", dir.path());
        ASSERT_TRUE(theirs);
        // Our own decode of our file must equal Pillow's decode, including which pixels are
        // transparent.
        EXPECT_EQ(test::CountDifferences(back.Image(), *theirs, true), 0u);
    }

    TImageIO source;
    test::MakePicture(source.Image(), 50, 40, [](int32_t x, int32_t y) {
        return TRGB{static_cast<uint8_t>(x * 5), static_cast<uint8_t>(y * 6), static_cast<uint8_t>((x + y) * 2)};
    });
    struct Made { const char* convert; const char* options; };
    // Pillow-written files covering full and partial adaptive palettes, an interlaced one, a 1-bit
    // one, and one with palette index 3 as transparent.
    const Made made[] = {{"im.convert('P', palette=Image.ADAPTIVE, colors=256)", ""},
                         {"im.convert('P', palette=Image.ADAPTIVE, colors=16)", "interlace=1"},
                         {"im.convert('1')", ""},
                         {"im.convert('P', palette=Image.ADAPTIVE, colors=64)", "transparency=3"}};
    for (const Made& m : made) {
        SCOPED_TRACE(m.convert);
        EXPECT_TRUE(test::ReadsLikePillow(source.Image(), dir / "theirs.gif", m.convert, dir.path(), m.options, true));
    }
}

}  // namespace
}  // namespace luma
