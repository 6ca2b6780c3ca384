// Metafile import: the size rules and parameters, failures and hostile files, and pictures
// built record by record checked against the pixels they must give.

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "formats/image_component.h"
#include "formats/image_io.h"
#include "formats/metafile.h"
#include "formats/safe_output.h"
#include "support/metafile_writer.h"
#include "support/test_support.h"

namespace luma {
namespace {

using test::Put16;
using test::Put32;
using test::TEmfWriter;
using test::TWmfWriter;

// WMF functions and EMF record types used here.
enum : uint16_t {
    // The numbers are the standard WMF function codes. The parameter lists given to Rec below
    // follow the order in which the file stores them. For most WMF drawing records that order is
    // reversed: a rectangle is bottom, right, top, left, and MoveTo and LineTo are y then x.
    wSetBkMode = 0x0103, wSetTextColor = 0x0209, wSelectObject = 0x012D, wCreatePen = 0x02FA,
    wCreateBrush = 0x02FC, wCreateFont = 0x02FB, wRectangle = 0x041B, wEllipse = 0x0418,
    wMoveTo = 0x0214, wLineTo = 0x0213, wTextOut = 0x0521, wStretchDib = 0x0F43, wPolygon = 0x0324,
    wSaveDC = 0x001E, wRestoreDC = 0x0127, wIntersectClip = 0x0416, wSetWindowExt = 0x020C,
    wSetWindowOrg = 0x020B, wDeleteObject = 0x01F0,
};
// These are the standard EMF record types. Some tests further down pass other record types as bare
// numbers, and their comments name them.
enum : uint32_t {
    eSetBkMode = 18, eSetTextColor = 24, eSelectObject = 37, eCreatePen = 38, eCreateBrush = 39,
    eRectangle = 43, eEllipse = 42, eSetWorldTransform = 35, eSaveDC = 33, eRestoreDC = 34,
    ePolygon = 3, ePolyPolygon = 8, eExtTextOutW = 84, eCreateFontW = 82, eStretchDIBits = 81,
};
// The high bit marks an EMF stock object. kStock | 8 is the standard stock null pen, so fills are
// drawn without an outline; kStock | 999 names no stock object at all.
constexpr int64_t kStock = 0x80000000LL;

// TColor keeps red in the low byte and blue in the high byte. The pixel checks compare against
// these values, never against 0xRRGGBB.
constexpr TColor kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;

// Returns the IEEE bit pattern of a float, so that the float fields of an EMF transform can travel
// as plain record words.
int64_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

// WMF: a null pen (slot 0) and a solid brush (slot 1) selected.
TWmfWriter& NullPenSolidBrush(TWmfWriter& w, TColor color) {
    // Pen style 5 is the standard null style. A WMF colour is split into two 16-bit words, low
    // then high, because WMF parameters are 16 bits wide. The tests rely on the pen taking slot 0
    // and the brush slot 1, in creation order.
    return w.Rec(wCreatePen, {5, 0, 0, 0, 0})
        .Rec(wCreateBrush, {0, static_cast<int32_t>(color & 0xFFFF), static_cast<int32_t>(color >> 16), 0})
        .Rec(wSelectObject, {0})
        .Rec(wSelectObject, {1});
}

// Plays bytes through a component (its background is the button-face colour).
struct TPlayed {
    // The component is played at construction, so the pixel and size accessors only read an
    // already rendered buffer.
    TImageComponent c;
    explicit TPlayed(const std::vector<uint8_t>& bytes, int32_t type = ftWMF) {
        c.IO().LoadFromBytes(bytes, type, type == ftWMF ? "p.wmf" : "p.emf");
    }
    // At and the size accessors assume the play succeeded. Tests that expect an abort check
    // Aborting first.
    TColor At(int x, int y) const { return ToColor(c.ImageBuffer().PixelRGB(x, y)); }
    int W() const { return c.ImageBuffer().Width(); }
    int H() const { return c.ImageBuffer().Height(); }
};

// --- sizes and parameters ---------------------------------------------------------------------

TEST(MetafileSize, PictureSizesFollowTheRules) {
    // Each case gives the expected buffer size. Throughout, the picture comes out one pixel
    // narrower and lower than its frame at 96 dpi, with the longer side first capped at 2800.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int w, h;
    };
    // Worked examples: 4000 x 1000 is scaled by 0.7 to 2800 x 700, giving 2799 x 699. 1440 x 720
    // twips at 1440 per inch is 96 x 48 pixels, giving 95 x 47. The plain WMF's window extent is
    // stored y then x, so height 200 and width 300 give 299 x 199.
    const std::vector<Case> cases = {
        {"wide placeable", TWmfWriter().Bytes(0, 0, 4000, 1000, 96), 2799, 699},
        {"tall placeable", TWmfWriter().Bytes(0, 0, 1000, 4000, 96), 699, 2799},
        {"square over the cap", TWmfWriter().Bytes(0, 0, 3000, 3000, 96), 2799, 2799},
        {"640 x 480", TWmfWriter().Bytes(0, 0, 640, 480, 96), 639, 479},
        {"twips", TWmfWriter().Bytes(0, 0, 1440, 720, 1440), 95, 47},
        {"mirrored box", TWmfWriter().Bytes(100, 0, 0, 50, 96), 99, 49},
        {"wide emf", TEmfWriter().Bytes(4000, 1000), 2799, 699},
        {"tall emf", TEmfWriter().Bytes(1000, 4000), 699, 2799},
        {"640 x 480 emf", TEmfWriter().Bytes(640, 480), 639, 479},
        {"plain wmf", TWmfWriter().Rec(wSetWindowOrg, {0, 0}).Rec(wSetWindowExt, {200, 300}).Bytes(0, 0, 0, 0, 0, 8, false), 299, 199},
    };
    for (const Case& c : cases) {
        // A first byte of 1 is taken as the EMF header record; anything else is played as WMF.
        TPlayed p(c.bytes, c.bytes[0] == 1 ? ftEMF : ftWMF);
        EXPECT_FALSE(p.c.IO().Aborting) << c.what;
        EXPECT_EQ(p.W(), c.w) << c.what;
        EXPECT_EQ(p.H(), c.h) << c.what;
        // The parameters must report the same size as the buffer, not the frame size.
        EXPECT_EQ(p.c.Params().Width, c.w) << c.what;
        EXPECT_EQ(p.c.Params().Height, c.h) << c.what;
    }
}

TEST(MetafileSize, UncoveredLastRowAndColumnShowTheBackground) {
    // A fill of (0,0)-(639,479) without a pen covers up to x 637 and y 477; the surface ends at
    // 638 and 478, so the last column and row keep the background.
    TWmfWriter w;
    NullPenSolidBrush(w, kRed).Rec(wRectangle, {479, 639, 0, 0});
    TEmfWriter e;
    // The EMF brush record is handle 1, solid style, colour, hatch. Selecting the stock null pen
    // leaves only the fill, matching the WMF picture above.
    e.Rec(eCreateBrush, {1, 0, kRed, 0}).Rec(eSelectObject, {1}).Rec(eSelectObject, {kStock | 8}).Rec(eRectangle, {0, 0, 639, 479});
    // The same expectations are checked for both formats, so the edge rule is shared and not
    // specific to one reader.
    for (auto [bytes, type] : {std::pair{w.Bytes(0, 0, 640, 480, 96), int32_t(ftWMF)}, std::pair{e.Bytes(640, 480), int32_t(ftEMF)}}) {
        TPlayed p(bytes, type);
        ASSERT_EQ(p.W(), 639);
        ASSERT_EQ(p.H(), 479);
        EXPECT_EQ(p.At(0, 0), kRed);
        EXPECT_EQ(p.At(637, 477), kRed);
        // Checking every pixel of the last column and row, not just one, catches a fill that leaks
        // over by one pixel anywhere along the edge.
        for (int y = 0; y < 479; ++y) ASSERT_EQ(p.At(638, y), clBtnFace) << y << " type " << type;
        for (int x = 0; x < 639; ++x) ASSERT_EQ(p.At(x, 478), clBtnFace) << x;
    }
}

// The parameters are preset with a colour map and 300 dpi. The load must replace them with plain
// 24-bit RGB at 96 dpi and an empty map, whatever was there before.
TEST(MetafileImport, ParametersAndFileTypeFollowTheContent) {
    test::TempDir dir;
    test::WriteFileBytes(dir / "a.wmf", std::string(reinterpret_cast<const char*>(TWmfWriter().Bytes(0, 0, 40, 30, 96).data()), TWmfWriter().Bytes(0, 0, 40, 30, 96).size()));
    const auto emf = TEmfWriter().Bytes(50, 20);
    test::WriteFileBytes(dir / "b.emf", std::string(emf.begin(), emf.end()));
    TImageComponent c;
    c.Params().ColorMap.assign(4, TRGB{});
    c.Params().ColorMapCount = 4;
    c.Params().DpiX = 300;
    c.LoadImageFile((dir / "a.wmf").string());
    EXPECT_FALSE(c.IO().Aborting);
    EXPECT_EQ(c.Params().FileType, ftWMF);
    EXPECT_EQ(c.Params().FileName, (dir / "a.wmf").string());
    EXPECT_EQ(c.Params().BitsPerSample, 8);
    EXPECT_EQ(c.Params().SamplesPerPixel, 3);
    EXPECT_EQ(c.Params().DpiX, 96);
    EXPECT_EQ(c.Params().DpiY, 96);
    EXPECT_EQ(c.Params().ColorMapCount, 0);
    EXPECT_TRUE(c.Params().ColorMap.empty());
    EXPECT_EQ(c.ImageBuffer().PixelKind(), pk24RGB);
    EXPECT_EQ(c.ImageBuffer().Width(), 39);
    // A second load into the same component must switch the file type and size to the new content.
    c.LoadImageFile((dir / "b.emf").string());
    EXPECT_EQ(c.Params().FileType, ftEMF);
    EXPECT_EQ(c.ImageBuffer().Width(), 49);
    EXPECT_EQ(c.ImageBuffer().Height(), 19);
}

// The frame is 400 x 100. A request of -1 in one dimension keeps the aspect ratio: width 200 gives
// 200 x 50, hence 199 x 49. Two positive values are used as given, and the 2800 cap still applies,
// so a height of 3000 first gives 12000 x 3000 and is then capped to 2800 x 700.
TEST(MetafileImport, SizeRequests) {
    test::TempDir dir;
    const auto bytes = TWmfWriter().Bytes(0, 0, 400, 100, 96);
    const std::string file = (dir / "p.wmf").string();
    test::WriteFileBytes(file, std::string(bytes.begin(), bytes.end()));
    struct Case {
        int32_t w, h, outW, outH;
    };
    for (const Case& k : {Case{-1, -1, 399, 99}, Case{200, -1, 199, 49}, Case{-1, 50, 199, 49},
                          Case{300, 200, 299, 199}, Case{5000, -1, 2799, 699}, Case{-1, 3000, 2799, 699}}) {
        TImageComponent c;
        c.ImportMetafile(file, k.w, k.h);
        EXPECT_FALSE(c.IO().Aborting) << k.w << "," << k.h;
        EXPECT_EQ(c.ImageBuffer().Width(), k.outW) << k.w << "," << k.h;
        EXPECT_EQ(c.ImageBuffer().Height(), k.outH) << k.w << "," << k.h;
    }
    // A 0 in the request: no effect at all (not even on Aborting or the parameters).
    for (auto [w, h] : {std::pair{0, 50}, std::pair{50, 0}, std::pair{0, 0}}) {
        TImageComponent c;
        c.IO().Aborting = true;
        c.Params().FileType = ftPNG;
        c.ImportMetafile(file, w, h);
        EXPECT_TRUE(c.IO().Aborting);
        EXPECT_EQ(c.Params().FileType, ftPNG);
        EXPECT_TRUE(c.ImageBuffer().Empty());
    }
}

// Each case either has a side of 0 or 1, which leaves no pixel after the one-pixel reduction, or
// has a zero resolution, or has no frame at all.
TEST(MetafileImport, PictureOfSizeZeroOrOneAbortsWithTheBufferUnchanged) {
    const std::vector<std::vector<uint8_t>> cases = {
        TWmfWriter().Bytes(0, 0, 0, 100, 96),   TWmfWriter().Bytes(0, 0, 1, 100, 96),
        TWmfWriter().Bytes(0, 0, 100, 1, 96),   TWmfWriter().Bytes(0, 0, 100, 100, 0),
        TEmfWriter().Bytes(1, 50),              TWmfWriter().Bytes(0, 0, 0, 0, 0, 8, false),
        TWmfWriter().Bytes(0, 0, 1, 4000, 96),  // capped to 0 x 2800
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        TImageComponent c;
        // The buffer is filled beforehand so the test can prove that an aborted load leaves it
        // untouched, not merely keeps its size.
        c.ImageBuffer().Allocate(7, 5, pk24RGB);
        c.ImageBuffer().FillRect(0, 0, 6, 4, kBlue);
        c.Params().FileType = ftPNG;
        c.IO().LoadFromBytes(cases[i], cases[i][0] == 1 ? ftEMF : ftWMF, "z.wmf");
        EXPECT_TRUE(c.IO().Aborting) << i;
        EXPECT_EQ(c.ImageBuffer().Width(), 7) << i;
        EXPECT_EQ(ToColor(c.ImageBuffer().PixelRGB(3, 3)), kBlue) << i;
        EXPECT_EQ(c.Params().FileType, ftPNG) << i;
    }
}

// A file in another format, here one starting with the PNG signature, must throw EInvalidGraphic
// with the reason NotThisFormat. A missing file must throw EFileStreamError. In neither case is
// Aborting set, and the existing buffer stays.
TEST(MetafileImport, UnreadableAndForeignFilesThrowWithoutAborting) {
    test::TempDir dir;
    test::WriteFileBytes(dir / "fake.wmf", "\x89PNG\r\n\x1a\n not a metafile at all, really");
    TImageComponent c;
    c.ImageBuffer().Allocate(3, 3, pk24RGB);
    EXPECT_THROW(c.LoadImageFile((dir / "fake.wmf").string()), EInvalidGraphic);
    EXPECT_FALSE(c.IO().Aborting);
    EXPECT_EQ(c.IO().Failure.Reason, TIOFailure::NotThisFormat);
    EXPECT_EQ(c.ImageBuffer().Width(), 3);
    EXPECT_THROW(c.LoadImageFile((dir / "missing.emf").string()), EFileStreamError);
    EXPECT_FALSE(c.IO().Aborting);
}

// --- hostile files ----------------------------------------------------------------------------

std::vector<uint8_t> Le32(uint32_t v) {
    // Little-endian 32-bit word, used to hand-build record headers.
    std::vector<uint8_t> b;
    Put32(b, v);
    return b;
}

// Damage to record framing (a bad size) stops play with Aborting set. Damage inside a record's
// content is skipped and play goes on. In every case the picture keeps its 49-pixel width.
TEST(MetafileHostile, DamagedRecordsEndCleanly) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool aborts;
    };
    // A WMF record size counts 16-bit words, so 0x7FFFFFFF claims far more bytes than the file
    // holds.
    std::vector<uint8_t> pastEnd = Le32(0x7FFFFFFF);
    Put16(pastEnd, wRectangle);
    std::vector<uint8_t> zeroSize = Le32(0);
    Put16(zeroSize, wRectangle);
    std::vector<uint8_t> bigDib = test::MakeDib(2, 2, [](int, int) { return 0u; });
    Put32(bigDib, 0);  // keep the record long enough for the claimed header
    bigDib[4] = 0x30; bigDib[5] = 0x75;  // width 30000
    bigDib[8] = 0x30; bigDib[9] = 0x75;  // height 30000
    // Unused.
    std::vector<int32_t> huge;
    const std::vector<Case> cases = {
        {"wmf record past the end", TWmfWriter().Raw(pastEnd).Bytes(0, 0, 50, 50, 96, 8, true, false), true},
        {"wmf record of size 0", TWmfWriter().Raw(zeroSize).Bytes(0, 0, 50, 50, 96, 8, true, false), true},
        {"wmf polygon count past the record", TWmfWriter().Rec(wPolygon, {0x7FFF, 1, 2}).Bytes(0, 0, 50, 50, 96), false},
        {"wmf select past the table", TWmfWriter().Rec(wSelectObject, {0xFFFF}).Rec(wDeleteObject, {0xFFFF}).Bytes(0, 0, 50, 50, 96), false},
        {"wmf table full", TWmfWriter().Rec(wCreatePen, {0, 1, 0, 0, 0}).Rec(wCreatePen, {0, 1, 0, 0, 0}).Rec(wCreatePen, {0, 1, 0, 0, 0}).Rec(wSelectObject, {2}).Bytes(0, 0, 50, 50, 96, 2), false},
        {"wmf short records", TWmfWriter().Rec(wRectangle, {1}).Rec(wCreateFont, {-3}).Rec(wTextOut, {200}).Rec(wStretchDib, {1, 2, 3}).Bytes(0, 0, 50, 50, 96), false},
        {"wmf huge DIB", TWmfWriter().Rec(wStretchDib, {0x20, 0xCC, 0, 2, 2, 0, 0, 40, 40, 0, 0}, bigDib).Bytes(0, 0, 50, 50, 96), false},
        {"emf record size not a multiple of 4", TEmfWriter().Raw(Le32(43)).Raw(Le32(10)).Raw(Le32(0)).Bytes(50, 50, 8, false), true},
        {"emf record size below its header", TEmfWriter().Raw(Le32(43)).Raw(Le32(4)).Bytes(50, 50, 8, false), true},
        {"emf record past the end", TEmfWriter().Raw(Le32(43)).Raw(Le32(0xFFFFFFF0)).Raw(Le32(0)).Bytes(50, 50, 8, false), true},
        {"emf polygon count", TEmfWriter().Rec(ePolygon, {0, 0, 0, 0, 0xFFFFFFFF, 1, 2}).Bytes(50, 50), false},
        {"emf polypolygon counts", TEmfWriter().Rec(ePolyPolygon, {0, 0, 0, 0, 0x40000000, 0x40000000, 3}).Bytes(50, 50), false},
        {"emf handle past the table", TEmfWriter().Rec(eCreatePen, {70000, 0, 3, 0, 0}).Rec(eSelectObject, {5000}).Rec(eSelectObject, {kStock | 999}).Bytes(50, 50, 8), false},
        {"emf text count", TEmfWriter().Rec(eExtTextOutW, {0, 0, 0, 0, 1, 0, 0, 5, 5, 0x7FFFFFFF, 76, 0, 0, 0, 0, 0, 0x7FFFFFF0}).Bytes(50, 50), false},
        {"emf singular transform", TEmfWriter().Rec(eSetWorldTransform, {0, 0, 0, 0, 0, 0}).Rec(eRectangle, {0, 0, 10, 10}).Bytes(50, 50), false},
        {"emf DIB offsets outside", TEmfWriter().Rec(eStretchDIBits, {0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 0x7FFFFFF0, 40, 80, 16, 0, 0xCC0020, 10, 10}).Bytes(50, 50), false},
    };
    // Every case must end with a buffer, aborted or not; none may throw or read outside the file.
    for (const Case& c : cases) {
        TPlayed p(c.bytes, c.bytes[0] == 1 ? ftEMF : ftWMF);
        EXPECT_EQ(p.c.IO().Aborting, c.aborts) << c.what;
        EXPECT_EQ(p.W(), 49) << c.what;
    }
}

// Every prefix of a valid file is tried, from empty upward. A prefix either plays or throws
// EInvalidGraphic without setting Aborting. Any other exception escapes the try and fails the
// test.
TEST(MetafileHostile, EveryTruncationEndsCleanly) {
    TWmfWriter w;
    NullPenSolidBrush(w, kRed).Rec(wRectangle, {30, 30, 5, 5}).Rec(wEllipse, {40, 40, 10, 10});
    TEmfWriter e;
    e.Rec(eCreateBrush, {1, 0, kRed, 0}).Rec(eSelectObject, {1}).Rec(eRectangle, {5, 5, 30, 30}).Rec(eEllipse, {10, 10, 40, 40});
    for (auto [full, type] : {std::pair{w.Bytes(0, 0, 50, 50, 96), int32_t(ftWMF)}, std::pair{e.Bytes(50, 50), int32_t(ftEMF)}}) {
        for (size_t n = 0; n < full.size(); ++n) {
            const std::vector<uint8_t> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
            TImageIO io;
            try {
                io.LoadFromBytes(cut, type, "t");
            } catch (const EInvalidGraphic&) {
                EXPECT_FALSE(io.Aborting);
            }
        }
    }
}

// Twenty thousand saves are followed by restores that go back almost to the bottom, to an absolute
// level, and past the remaining depth. Play must then still draw the green square and finish
// within the time bound.
TEST(MetafileHostile, DeepSavesAreBoundedAndQuick) {
    TEmfWriter e;
    for (int i = 0; i < 20000; ++i) e.Rec(eSaveDC, {});
    e.Rec(eRestoreDC, {-19999}).Rec(eRestoreDC, {1}).Rec(eRestoreDC, {-5});
    e.Rec(eCreateBrush, {1, 0, kGreen, 0}).Rec(eSelectObject, {1}).Rec(eRectangle, {0, 0, 20, 20});
    const auto start = std::chrono::steady_clock::now();
    TPlayed p(e.Bytes(30, 30), ftEMF);
    EXPECT_FALSE(p.c.IO().Aborting);
    EXPECT_EQ(p.At(5, 5), kGreen);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

// --- drawing ----------------------------------------------------------------------------------

TEST(MetafileDrawing, RectangleEdgesAndPenWidth) {
    // The WMF pen parameters are style, width x, width y, colour low, colour high. A width of 0
    // gives a one-pixel line.
    TWmfWriter w;
    w.Rec(wCreatePen, {0, 0, 0, 0, 0})                     // 1-pixel black pen, slot 0
        .Rec(wCreateBrush, {0, kRed & 0xFFFF, 0, 0})        // red brush, slot 1
        .Rec(wCreatePen, {0, 5, 0, kBlue & 0xFFFF, kBlue >> 16})  // 5-unit blue pen, slot 2
        .Rec(wSelectObject, {0}).Rec(wSelectObject, {1})
        .Rec(wRectangle, {20, 30, 10, 10})
        .Rec(wSelectObject, {2}).Rec(wMoveTo, {50, 10}).Rec(wLineTo, {50, 90});
    TPlayed p(w.Bytes(0, 0, 100, 100, 96));
    // The outline takes x 10..29 and y 10..19; the inside is red.
    EXPECT_EQ(p.At(10, 10), clBlack);
    // The rectangle's right and bottom edges (30, 20) are exclusive, so the outline ends at 29 and
    // 19.
    EXPECT_EQ(p.At(29, 19), clBlack);
    EXPECT_EQ(p.At(29, 15), clBlack);
    EXPECT_EQ(p.At(30, 15), clBtnFace);
    EXPECT_EQ(p.At(15, 20), clBtnFace);
    EXPECT_EQ(p.At(9, 15), clBtnFace);
    EXPECT_EQ(p.At(15, 15), kRed);
    EXPECT_EQ(p.At(11, 11), kRed);
    // A 5-pixel line centred on row 50.
    for (int y = 48; y <= 52; ++y) EXPECT_EQ(p.At(50, y), kBlue) << y;
    // MoveTo and LineTo are y then x, so the line runs along row 50 from x 10 to x 90. Its 5-pixel
    // width covers rows 48 to 52.
    EXPECT_EQ(p.At(50, 47), clBtnFace);
    EXPECT_EQ(p.At(50, 53), clBtnFace);
}

// The ellipse box is (20,20)-(80,60), centred at (50,40). The clip is x 0..50, y 70..100. The
// clipped rectangle spans x 0..100, so only its left part may show.
TEST(MetafileDrawing, EllipseFillAndClipping) {
    TWmfWriter w;
    NullPenSolidBrush(w, kGreen)
        .Rec(wEllipse, {60, 80, 20, 20})
        .Rec(wSaveDC, {})
        .Rec(wIntersectClip, {100, 50, 70, 0})   // left half of the bottom band
        .Rec(wRectangle, {95, 100, 70, 0})
        .Rec(wRestoreDC, {-1})
        .Rec(wRectangle, {10, 100, 0, 90});       // after the restore: unclipped
    TPlayed p(w.Bytes(0, 0, 100, 100, 96));
    // These points lie near the centre and near the left and top edges. (22,22) and (77,57) are
    // box corners that an ellipse leaves empty.
    EXPECT_EQ(p.At(49, 39), kGreen);
    EXPECT_EQ(p.At(24, 39), kGreen);
    EXPECT_EQ(p.At(49, 23), kGreen);
    EXPECT_EQ(p.At(22, 22), clBtnFace);
    EXPECT_EQ(p.At(77, 57), clBtnFace);
    EXPECT_EQ(p.At(30, 80), kGreen);
    EXPECT_EQ(p.At(70, 80), clBtnFace);
    // The last rectangle is x 90..100, y 0..10. It is outside the saved clip, so it shows only if
    // RestoreDC really dropped that clip.
    EXPECT_EQ(p.At(95, 5), kGreen);
}

// The DIB callback gives 0xRRGGBB values with row 0 at the top, as the expected pixels show. Each
// source pixel is stretched into a 20 x 20 block.
TEST(MetafileDrawing, DibPlacedWhereItBelongs) {
    // A 2 x 2 DIB (red, green / blue, white) stretched onto (20,20)-(60,60).
    const auto dib = test::MakeDib(2, 2, [](int x, int y) -> uint32_t {
        return y == 0 ? (x == 0 ? 0xFF0000u : 0x00FF00u) : (x == 0 ? 0x0000FFu : 0xFFFFFFu);
    });
    TWmfWriter w;
    // The StretchDIB parameters are: raster operation as two words (0xCC0020, plain copy), colour
    // usage, source height and width, source y and x, destination height and width, destination y
    // and x.
    w.Rec(wStretchDib, {0x0020, 0x00CC, 0, 2, 2, 0, 0, 40, 40, 20, 20}, dib);
    TPlayed p(w.Bytes(0, 0, 100, 100, 96));
    EXPECT_EQ(p.At(30, 30), kRed);
    EXPECT_EQ(p.At(50, 30), kGreen);
    EXPECT_EQ(p.At(30, 50), kBlue);
    EXPECT_EQ(p.At(50, 50), clWhite);
    EXPECT_EQ(p.At(20, 20), kRed);
    EXPECT_EQ(p.At(59, 59), clWhite);
    EXPECT_EQ(p.At(19, 30), clBtnFace);
    EXPECT_EQ(p.At(60, 50), clBtnFace);

    // The same through EMF StretchDIBits.
    std::vector<uint8_t> bits;
    const auto info = test::MakeDib(2, 2, [](int x, int y) -> uint32_t {
        return y == 0 ? (x == 0 ? 0xFF0000u : 0x00FF00u) : (x == 0 ? 0x0000FFu : 0xFFFFFFu);
    }, &bits);
    std::vector<uint8_t> block = info;
    block.insert(block.end(), bits.begin(), bits.end());
    TEmfWriter e;
    // The header block sits at offset 80: an 8-byte record header plus 18 four-byte fields. The
    // pixel bits follow at 80 + 40 = 120.
    e.Rec(eStretchDIBits, {0, 0, 0, 0, 20, 20, 0, 0, 2, 2, 80, 40, 120, static_cast<int64_t>(bits.size()), 0, 0xCC0020, 40, 40}, block);
    TPlayed q(e.Bytes(100, 100), ftEMF);
    EXPECT_EQ(q.At(30, 30), kRed);
    EXPECT_EQ(q.At(50, 50), clWhite);
    EXPECT_EQ(q.At(19, 30), clBtnFace);
}

// The transform fields are eM11, eM12, eM21, eM22, eDx, eDy, giving x' = x*eM11 + y*eM21 + eDx and
// y' = x*eM12 + y*eM22 + eDy.
TEST(MetafileDrawing, WorldTransformScalesAndRotates) {
    TEmfWriter e;
    e.Rec(eCreateBrush, {1, 0, kRed, 0}).Rec(eSelectObject, {1}).Rec(eSelectObject, {kStock | 8})
        .Rec(eSetWorldTransform, {Bits(2), 0, 0, Bits(2), Bits(10), Bits(10)})
        .Rec(eRectangle, {0, 0, 20, 10})  // -> (10,10)-(50,30)
        .Rec(eSetWorldTransform, {0, Bits(1), Bits(-1), 0, Bits(90), Bits(40)})
        .Rec(eRectangle, {0, 0, 20, 10});  // (x, y) -> (90 - y, 40 + x): (80,40)-(90,60)
    TPlayed p(e.Bytes(100, 100), ftEMF);
    EXPECT_EQ(p.At(10, 10), kRed);
    EXPECT_EQ(p.At(48, 28), kRed);
    EXPECT_EQ(p.At(50, 20), clBtnFace);
    EXPECT_EQ(p.At(20, 30), clBtnFace);
    EXPECT_EQ(p.At(85, 50), kRed);
    EXPECT_EQ(p.At(75, 50), clBtnFace);
    EXPECT_EQ(p.At(85, 62), clBtnFace);
}

// The thresholds accept antialiased text edges as red while rejecting the grey button-face
// background.
bool Reddish(TColor c) { return ColorR(c) > 160 && ColorG(c) < 120 && ColorB(c) < 120; }

// Red pixels inside and outside a box.
std::pair<int, int> RedInOut(const TPlayed& p, int x0, int y0, int x1, int y1) {
    // The box is inclusive on all sides. Each reddish pixel is counted as inside or outside it.
    int in = 0, out = 0;
    for (int y = 0; y < p.H(); ++y)
        for (int x = 0; x < p.W(); ++x)
            if (Reddish(p.At(x, y))) ++(x >= x0 && x <= x1 && y >= y0 && y <= y1 ? in : out);
    return {in, out};
}

TEST(MetafileDrawing, TextPositionAndColour) {
    // A 16-bit LOGFONT: height -20 (a character height of 20), width, escapement, orientation,
    // weight 700. Then come 8 one-byte fields and a 32-byte face name, 50 bytes in all.
    std::vector<uint8_t> font;
    for (int v : {-20, 0, 0, 0, 700}) Put16(font, static_cast<uint32_t>(v));
    for (int i = 0; i < 8; ++i) font.push_back(0);
    const std::string face = "DejaVu Sans";
    font.insert(font.end(), face.begin(), face.end());
    font.resize(18 + 32, 0);
    std::vector<uint8_t> text;
    // The TextOut record holds a count, the characters (two bytes, so no padding), then y and x.
    Put16(text, 2);
    text.push_back('H');
    text.push_back('H');
    Put16(text, 40);  // y
    Put16(text, 10);  // x
    TWmfWriter w;
    // Background mode 1 is transparent, so only the red glyphs are drawn and the box count is not
    // disturbed by a filled band.
    w.Rec(wCreateFont, {}, font).Rec(wSelectObject, {0}).Rec(wSetBkMode, {1})
        .Rec(wSetTextColor, {kRed & 0xFFFF, 0}).Rec(wTextOut, {}, text);
    TPlayed p(w.Bytes(0, 0, 100, 100, 96));
    // Top-aligned 20-pixel text from (10, 40): two capitals within about 10..40 x 40..60.
    const auto [in, out] = RedInOut(p, 9, 40, 42, 62);
    EXPECT_GT(in, 60);
    EXPECT_EQ(out, 0);

    // UTF-16 text with a spacing array: the second letter 40 units after the first.
    std::vector<uint8_t> wide;
    Put16(wide, 'I');
    Put16(wide, 'I');
    Put32(wide, 40);
    Put32(wide, 10);
    // A wide LOGFONT has five 32-bit fields, 8 bytes, and a 32-character UTF-16 face name: 20 + 8
    // + 64 = 92 bytes.
    std::vector<uint8_t> logfont;
    for (int v : {-20, 0, 0, 0, 700}) Put32(logfont, static_cast<uint32_t>(v));
    for (int i = 0; i < 8; ++i) logfont.push_back(0);
    for (char ch : face) Put16(logfont, static_cast<uint8_t>(ch));
    logfont.resize(92, 0);
    TEmfWriter e;
    e.Rec(eCreateFontW, {1}, logfont).Rec(eSelectObject, {1}).Rec(eSetBkMode, {1}).Rec(eSetTextColor, {kRed})
        .Rec(eExtTextOutW, {0, 0, 0, 0, 1, 0, 0, 10, 30, 2, 76, 0, 0, 0, 0, 0, 80}, wide);
    TPlayed q(e.Bytes(100, 100), ftEMF);
    const auto [first, rest1] = RedInOut(q, 9, 30, 22, 52);
    const auto [second, rest2] = RedInOut(q, 49, 30, 62, 52);
    EXPECT_GT(first, 20);
    EXPECT_GT(second, 20);
    // rest1 equal to second means every red pixel outside the first box lies in the second. The
    // next line gives the converse, so no red pixel lies outside both.
    EXPECT_EQ(first + second, first + rest1);  // nothing outside the two boxes
    EXPECT_EQ(rest2, first);
}

TEST(MetafileDrawing, PathsFillRulesPiesAndMapping) {
    auto brush = [](TEmfWriter& e, TColor color) -> TEmfWriter& {
        return e.Rec(eCreateBrush, {1, 0, color, 0}).Rec(eSelectObject, {1}).Rec(eSelectObject, {kStock | 8});
    };
    // Two nested squares, both clockwise: even-odd leaves a hole, winding does not.
    auto nested = [&](int mode) {
        TEmfWriter e;
        // Record 19 sets the fill mode (1 even-odd, 2 winding). Record 91 is a 16-bit polypolygon:
        // bounds, 2 polygons, 8 points, 4 points each. Each word packs y in its high half and x in
        // its low half.
        brush(e, kBlue).Rec(19, {mode}).Rec(91, {0, 0, 0, 0, 2, 8, 4, 4, (10 << 16) | 10, (10 << 16) | 90, (90 << 16) | 90,
                                               (90 << 16) | 10, (30 << 16) | 30, (30 << 16) | 70, (70 << 16) | 70, (70 << 16) | 30});
        return TPlayed(e.Bytes(100, 100), ftEMF).At(50, 50);
    };
    EXPECT_EQ(nested(1), clBtnFace);
    EXPECT_EQ(nested(2), kBlue);

    // A path: nothing is drawn until it is filled.
    TEmfWriter path;
    // Records 59, 60 and 62 begin a path, end it and fill it. The rectangle inside the path is
    // only recorded, so the first play shows the background.
    brush(path, kRed).Rec(59, {}).Rec(43, {10, 10, 50, 50}).Rec(60, {});
    EXPECT_EQ(TPlayed(path.Bytes(100, 100), ftEMF).At(30, 30), clBtnFace);
    path.Rec(62, {0, 0, 100, 100});
    TPlayed filled(path.Bytes(100, 100), ftEMF);
    EXPECT_EQ(filled.At(30, 30), kRed);
    EXPECT_EQ(filled.At(55, 30), clBtnFace);

    // A pie from 0 to 90 degrees, counter-clockwise: the upper right quarter.
    TEmfWriter pie;
    // Record 47 is a pie in box (10,10)-(90,90). It runs from the radial through (90,50), to the
    // right, to the one through (50,10), to the top.
    brush(pie, kGreen).Rec(47, {10, 10, 90, 90, 90, 50, 50, 10});
    TPlayed p(pie.Bytes(100, 100), ftEMF);
    EXPECT_EQ(p.At(65, 35), kGreen);
    EXPECT_EQ(p.At(35, 35), clBtnFace);
    EXPECT_EQ(p.At(65, 65), clBtnFace);

    // Hundredths of a millimetre with y up: 1000 units are 37.8 pixels at 96 dpi.
    TEmfWriter metric;
    // Record 17 sets the map mode; 3 is hundredths of a millimetre. 1000 units are 10 mm, or 0.394
    // inch, which is 37.8 pixels at 96 dpi. Negative y runs downward on the picture.
    brush(metric, kRed).Rec(17, {3}).Rec(43, {0, 0, 1000, -1000});
    TPlayed m(metric.Bytes(100, 100), ftEMF);
    EXPECT_EQ(m.At(2, 2), kRed);
    EXPECT_EQ(m.At(35, 35), kRed);
    EXPECT_EQ(m.At(40, 20), clBtnFace);
    EXPECT_EQ(m.At(20, 40), clBtnFace);
}

TEST(MetafileDrawing, HatchedAndPatternBrushes) {
    // A cross hatch on an opaque background shows both colours; on a transparent one the
    // picture's background shows between the lines.
    for (int mode : {1, 2}) {
        TEmfWriter e;
        // Record 18 sets the background mode (1 transparent, 2 opaque), and record 25 sets the
        // background colour to green. The brush is hatched (style 2) with pattern 4, a cross of
        // red lines.
        e.Rec(18, {mode}).Rec(25, {kGreen}).Rec(eCreateBrush, {1, 2, kRed, 4}).Rec(eSelectObject, {1})
            .Rec(eSelectObject, {kStock | 8}).Rec(eRectangle, {0, 0, 41, 41});
        TPlayed p(e.Bytes(50, 50), ftEMF);
        int red = 0, other = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) (p.At(x, y) == kRed ? red : other) += p.At(x, y) == (mode == 2 ? kGreen : clBtnFace) || p.At(x, y) == kRed;
        EXPECT_EQ(red + other, 1600) << mode;
        // The 40 x 40 area holds 25 tiles of 8 x 8. Each tile's cross covers 8 + 8 - 1 = 15
        // pixels, so 375 in all.
        EXPECT_EQ(red, 5 * 5 * 15) << mode;  // one row and one column of every 8 x 8 tile
    }
    // A 2 x 2 DIB pattern repeats from the picture's origin.
    std::vector<uint8_t> bits;
    const auto info = test::MakeDib(2, 2, [](int x, int y) -> uint32_t {
        return y == 0 ? (x == 0 ? 0xFF0000u : 0x00FF00u) : (x == 0 ? 0x0000FFu : 0xFFFFFFu);
    }, &bits);
    std::vector<uint8_t> block = info;
    block.insert(block.end(), bits.begin(), bits.end());
    TEmfWriter e;
    // Record 94 creates a DIB pattern brush: handle, usage, header offset 32 (8-byte header plus
    // six fields), header size 40, bits offset 72, bits size.
    e.Rec(94, {1, 0, 32, 40, 72, static_cast<int64_t>(bits.size())}, block).Rec(eSelectObject, {1})
        .Rec(eSelectObject, {kStock | 8}).Rec(eRectangle, {0, 0, 21, 21});
    TPlayed p(e.Bytes(50, 50), ftEMF);
    EXPECT_EQ(p.At(0, 0), kRed);
    EXPECT_EQ(p.At(1, 0), kGreen);
    EXPECT_EQ(p.At(0, 1), kBlue);
    EXPECT_EQ(p.At(1, 1), clWhite);
    // (10,12) has even coordinates, so it repeats the pattern's top-left red pixel; this holds
    // only if tiling starts at the picture's origin.
    EXPECT_EQ(p.At(10, 12), kRed);
    EXPECT_EQ(p.At(25, 25), clBtnFace);
}

TEST(MetafileDrawing, PlaysOnSeveralThreadsAtOnce) {
    std::vector<uint8_t> logfont;
    for (int v : {-14, 0, 0, 0, 400}) Put32(logfont, static_cast<uint32_t>(v));
    for (int i = 0; i < 8; ++i) logfont.push_back(0);
    logfont.resize(92, 0);
    // The font record's face name is left zeroed. The brush is hatched with pattern 5.
    std::vector<uint8_t> wide;
    for (char ch : std::string("Watermark")) Put16(wide, static_cast<uint8_t>(ch));
    TEmfWriter e;
    e.Rec(eCreateFontW, {1}, logfont).Rec(eSelectObject, {1}).Rec(eSetTextColor, {kBlue})
        .Rec(eCreateBrush, {2, 2, kRed, 5}).Rec(eSelectObject, {2}).Rec(eEllipse, {5, 5, 150, 60})
        .Rec(eExtTextOutW, {0, 0, 0, 0, 1, 0, 0, 20, 20, 9, 76, 0, 0, 0, 0, 0, 0}, wide);
    const auto bytes = e.Bytes(160, 70);
    TPlayed reference(bytes, ftEMF);
    std::vector<std::thread> threads;
    // Each entry starts at -1, so a thread that never finishes its loop also fails the final
    // check.
    std::vector<int> differences(4, -1);
    for (int t = 0; t < 4; ++t) {
        // Every thread plays the same bytes five times. It counts pixels that differ from the
        // render made on the main thread; the reference is only read while the threads run.
        threads.emplace_back([&, t] {
            int diff = 0;
            for (int round = 0; round < 5; ++round) {
                TPlayed p(bytes, ftEMF);
                for (int y = 0; y < p.H(); ++y)
                    for (int x = 0; x < p.W(); ++x) diff += p.At(x, y) != reference.At(x, y);
            }
            differences[t] = diff;
        });
    }
    for (auto& th : threads) th.join();
    for (int d : differences) EXPECT_EQ(d, 0);
}

}  // namespace
}  // namespace luma
