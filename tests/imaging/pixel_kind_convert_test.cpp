// Pixel-kind conversion over every storage: the gray weights, every direction of the table, the
// quantizer for 24-bit to palette, and both ways of making a 1-bit image.

#include "imaging/pixel_kind_convert.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "imaging/gray.h"
#include "imaging/image_buffer.h"
#include "imaging/surface.h"
#include "image_buffer_test_util.h"

namespace luma {
namespace {

using test::Bit;
using test::SetBit;
using test::SetRGB;

constexpr uint8_t kDither[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21},
};

using PixelKindConvert = test::PerStorage;

INSTANTIATE_TEST_SUITE_P(Storages, PixelKindConvert, ::testing::Values(psMemory, psTempFile, psSurface),
                         test::StorageName);

TEST_P(PixelKindConvert, GrayOfPureColours) {
    struct Case { TRGB c; uint8_t g8; uint16_t g16; };
    const Case cases[] = {
        {{0, 0, 255}, 53, 13839},   // red
        {{0, 255, 0}, 181, 46544},  // green
        {{255, 0, 0}, 20, 4896},    // blue
        {{255, 255, 255}, 255, 65280},
        {{0, 0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gray8(c.c.r, c.c.g, c.c.b), c.g8);
        EXPECT_EQ(gray16(c.c.r, c.c.g, c.c.b), c.g16);
        if (OnSurface()) continue;  // surfaces hold no 16-bit gray
        auto b = Make(1, 1, pk24RGB);
        SetRGB(*b, 0, 0, c.c);
        ConvertPixelKind(*b, pk16Gray);
        ASSERT_EQ(b->PixelKind(), pk16Gray);
        EXPECT_EQ(b->ScanLine(0)[0] | (b->ScanLine(0)[1] << 8), c.g16);
        auto g = Make(1, 1, pk24RGB);
        SetRGB(*g, 0, 0, c.c);
        ConvertPixelKind(*g, pk8Gray);
        EXPECT_EQ(g->ScanLine(0)[0], c.g8);
    }
}

TEST_P(PixelKindConvert, ConversionsBetweenKinds) {
    // 1-bit to palette: entries 0 black and 1 white, index = bit.
    auto b = Make(10, 2, pk1Bit);
    b->Fill(0);
    SetBit(*b, 3, 1, true);
    ConvertPixelKind(*b, pk8Palette);
    ASSERT_EQ(b->PixelKind(), pk8Palette);
    EXPECT_EQ(b->PaletteUsed(), 256);
    EXPECT_EQ(b->PaletteEntry(0), (TRGB{0, 0, 0}));
    EXPECT_EQ(b->PaletteEntry(1), (TRGB{255, 255, 255}));
    EXPECT_EQ(b->ScanLine(1)[3], 1);
    EXPECT_EQ(b->ScanLine(1)[2], 0);
    EXPECT_EQ(b->PixelRGB(3, 1), (TRGB{255, 255, 255}));
    // Palette to 24-bit takes the entries.
    b->SetPaletteEntry(0, TRGB{1, 2, 3});
    ConvertPixelKind(*b, pk24RGB);
    EXPECT_EQ(b->PixelRGB(0, 0), (TRGB{1, 2, 3}));
    EXPECT_EQ(b->PixelRGB(3, 1), (TRGB{255, 255, 255}));

    // 8-bit gray to palette: gray ramp, index = level; then to 24-bit.
    auto g = Make(3, 1, pk8Gray);
    g->ScanLine(0)[0] = 0; g->ScanLine(0)[1] = 77; g->ScanLine(0)[2] = 255;
    ConvertPixelKind(*g, pk8Palette);
    EXPECT_EQ(g->ScanLine(0)[1], 77);
    EXPECT_EQ(g->PaletteEntry(77), (TRGB{77, 77, 77}));
    ConvertPixelKind(*g, pk24RGB);
    EXPECT_EQ(g->PixelRGB(1, 0), (TRGB{77, 77, 77}));

    if (!OnSurface()) {
        // 8-bit gray to 16-bit: g x 256; 16-bit to 24-bit: the high byte.
        auto h = Make(2, 1, pk8Gray);
        h->ScanLine(0)[0] = 200; h->ScanLine(0)[1] = 1;
        ConvertPixelKind(*h, pk16Gray);
        EXPECT_EQ(h->ScanLine(0)[0] | (h->ScanLine(0)[1] << 8), 200 * 256);
        h->ScanLine(0)[2] = 0xFF; h->ScanLine(0)[3] = 0x80;  // 0x80FF
        EXPECT_EQ(h->PixelRGB(1, 0), (TRGB{0x80, 0x80, 0x80}));
        ConvertPixelKind(*h, pk24RGB);
        EXPECT_EQ(h->PixelRGB(1, 0), (TRGB{0x80, 0x80, 0x80}));
        EXPECT_EQ(h->PixelRGB(0, 0), (TRGB{200, 200, 200}));
    }
}

TEST_P(PixelKindConvert, TwentyFourBitToPaletteUsesTheQuantizer) {
    // Three colours: the quantizer keeps them exactly, in order of first appearance.
    auto b = Make(5, 2, pk24RGB);
    b->Fill(MakeColor(10, 20, 30));
    SetRGB(*b, 4, 0, TRGB{1, 2, 3});
    SetRGB(*b, 0, 1, TRGB{200, 100, 0});
    ConvertPixelKind(*b, pk8Palette);
    ASSERT_EQ(b->PixelKind(), pk8Palette);
    EXPECT_EQ(b->PixelRGB(0, 0), (TRGB{30, 20, 10}));
    EXPECT_EQ(b->PixelRGB(4, 0), (TRGB{1, 2, 3}));
    EXPECT_EQ(b->PixelRGB(0, 1), (TRGB{200, 100, 0}));
    EXPECT_EQ(b->ScanLine(0)[0], 0);
    EXPECT_EQ(b->ScanLine(0)[4], 1);
    EXPECT_EQ(b->ScanLine(1)[0], 2);
}

TEST_P(PixelKindConvert, OrderedDitherOfMidGray) {
    auto b = Make(16, 16, pk24RGB);
    b->Fill(MakeColor(128, 128, 128));
    b->SetBWConversion(bwOrdered);
    ConvertPixelKind(*b, pk1Bit);
    ASSERT_EQ(b->PixelKind(), pk1Bit);
    int white = 0;
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 16; ++x) {
            EXPECT_EQ(Bit(*b, x, y), kDither[x % 8][y % 8] < 32) << x << "," << y;
            white += Bit(*b, x, y);
        }
    }
    EXPECT_EQ(white, 128);
}

TEST_P(PixelKindConvert, ThresholdConversionUsesMeanGray) {
    // Left half dark (gray 40), right half light (gray 200): mean 120, so the light half is white.
    auto b = Make(8, 2, pk8Gray);
    for (int32_t y = 0; y < 2; ++y) {
        for (int32_t x = 0; x < 8; ++x) b->ScanLine(y)[x] = x < 4 ? 40 : 200;
    }
    ConvertPixelKind(*b, pk1Bit);  // bwThreshold is the default
    for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(Bit(*b, x, 1), x >= 4) << x;
    EXPECT_EQ(b->ScanLine(0)[0], 0x0F);

    if (!OnSurface()) {
        // 16-bit gray: the high bytes are compared with the mean of the high bytes. Low bytes
        // that would move the mean of the full words must not count.
        auto w = Make(2, 1, pk16Gray);
        uint8_t* r = w->ScanLine(0);
        r[0] = 0xFF; r[1] = 10;  // high byte 10
        r[2] = 0x00; r[3] = 11;  // high byte 11; mean of high bytes = 10
        ConvertPixelKind(*w, pk1Bit);
        EXPECT_TRUE(Bit(*w, 0, 0));
        EXPECT_TRUE(Bit(*w, 1, 0));
    }
}

TEST_P(PixelKindConvert, OneBitAndTwentyFourBitOnSurfaceOrNot) {
    auto b = Make(11, 2, pk1Bit);
    b->Fill(0);
    SetBit(*b, 10, 0, true);
    ConvertPixelKind(*b, pk24RGB);
    ASSERT_EQ(b->PixelKind(), pk24RGB);
    EXPECT_EQ(b->RowLen(), 36);
    EXPECT_EQ(b->PixelRGB(10, 0), (TRGB{255, 255, 255}));
    EXPECT_EQ(b->PixelRGB(9, 0), (TRGB{0, 0, 0}));
    if (OnSurface()) {
        EXPECT_EQ(b->Surface()->Format(), sf24Bit);
    }
    ConvertPixelKind(*b, pk1Bit);
    EXPECT_EQ(b->PixelKind(), pk1Bit);
    EXPECT_TRUE(Bit(*b, 10, 0));
    EXPECT_FALSE(Bit(*b, 9, 0));
}

}  // namespace
}  // namespace luma
