/*
 * Tests for TImageBuffer: how rows are padded and laid out, how empty and invalid allocations
 * behave, and how each buffer picks memory, a temporary file or a surface from a byte threshold
 * and the TMPDIR folder. Storage-independent operations (CopyRect, Resize, SetWidth/SetHeight,
 * Fill, the alpha plane, Assign) run once per storage through the PerStorage fixture, whose
 * NewBuffer sets threshold and storage before Allocate. Further tests cover conversion to and from
 * TSurface, borrowed surfaces, Canvas, and the TPlaneMask round trip. Tests that change TMPDIR
 * restore it right after Allocate, so later tests see the old folder.
 */
#include "imaging/image_buffer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "imaging/pixel_kind_convert.h"
#include "imaging/plane_mask.h"
#include "imaging/surface.h"
#include "image_buffer_test_util.h"

namespace luma {
namespace {

using test::Bit;
using test::NewBuffer;
using test::SetBit;
using test::SetRGB;

// 8-bit gray image whose pixel (x, y) is (x + 7 y) mod 256.
void FillPattern8(TImageBuffer& b) {
    // ScanLine(y) gives logical row y whatever the physical order, so the pattern is the same in
    // every storage; for example, pixel (3, 2) is 3 + 14 = 17, and the uint8_t cast wraps larger
    // sums.
    for (int32_t y = 0; y < b.Height(); ++y) {
        for (int32_t x = 0; x < b.Width(); ++x) b.ScanLine(y)[x] = static_cast<uint8_t>(x + 7 * y);
    }
}

TEST(ImageBufferLayout, RowLenTable) {
    struct Case { int32_t width; TPixelKind kind; int32_t rowLen; };
    // Rows are padded to a multiple of four bytes: 33 one-bit pixels need 5 bytes and round up to
    // 8; 3 sixteen-bit pixels need 6 and round up to 8; 32 one-bit pixels fill exactly 4.
    const Case cases[] = {
        {1, pk1Bit, 4}, {3, pk24RGB, 12}, {10, pk8Gray, 12}, {33, pk1Bit, 8},
        {32, pk1Bit, 4}, {3, pk16Gray, 8}, {4, pk8Palette, 4},
    };
    for (const Case& c : cases) {
        TImageBuffer b;
        b.Allocate(c.width, 2, c.kind);
        EXPECT_EQ(b.RowLen(), c.rowLen) << "width " << c.width << " kind " << int(c.kind);
        EXPECT_EQ(b.BitCount(), KindBitCount(c.kind));
    }
}

// A zero width, a negative height and pkNone each leave the buffer empty, and PixelRGB on an empty
// buffer returns black.
TEST(ImageBufferLayout, EmptyAndInvalidAllocations) {
    TImageBuffer b;
    EXPECT_EQ(b.PixelKind(), pkNone);
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.PixelRGB(0, 0), (TRGB{0, 0, 0}));
    b.Allocate(0, 5, pk24RGB);
    EXPECT_TRUE(b.Empty());
    b.Allocate(5, -1, pk24RGB);
    EXPECT_TRUE(b.Empty());
    b.Allocate(4, 4, pkNone);
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.PixelRGB(0, 0), (TRGB{0, 0, 0}));
}

TEST(ImageBufferLayout, PhysicalRowOrderPerStorage) {
    // Memory keeps the top row at the end of its block, the temporary file at its start.
    auto mem = NewBuffer(psMemory);
    mem->Allocate(5, 3, pk8Gray);
    ASSERT_EQ(mem->Storage(), psMemory);
    // ScanLine(0) lies one RowLen above ScanLine(1), so memory rows run bottom-up; the temporary
    // file's rows run top-down.
    EXPECT_EQ(mem->ScanLine(0) - mem->ScanLine(1), mem->RowLen());

    auto file = NewBuffer(psTempFile);
    file->Allocate(5, 3, pk8Gray);
    ASSERT_EQ(file->Storage(), psTempFile);
    EXPECT_EQ(file->ScanLine(1) - file->ScanLine(0), file->RowLen());

    // The temporary file is mapped, carries the prefix and is already unlinked.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    bool found = false;
    // Each mapping in the process is scanned; a name holding "/lumatmp" and marked "(deleted)"
    // means the file was unlinked while still mapped.
    while (std::getline(maps, line)) {
        if (line.find("/lumatmp") != std::string::npos && line.find("(deleted)") != std::string::npos) found = true;
    }
    EXPECT_TRUE(found);
}

// Small blocks come from the heap, large ones from their own mapping: either way a new block
// reads as zero (also after a block of the same size was written and freed), keeps the memory
// row order, and survives a size change that moves it.
TEST(ImageBufferStorage, MemoryBlocksStartZeroedSmallOrLarge) {
    // 5 pixels give 16-byte rows (16,000 bytes in all) and 2400 pixels give 7,200-byte rows (7.2
    // MB in all), so the two widths fall on either side of the heap/mapping split.
    for (const int32_t width : {5, 2400}) {
        SCOPED_TRACE(width);
        const int32_t height = 1000;
        auto b = NewBuffer(psMemory);
        for (int round = 0; round < 2; ++round) {
            // In the second round this allocates the same size right after the block was filled
            // with 0xA5, so a block reused without clearing would fail the zero check.
            b->Allocate(width, height, pk24RGB);
            ASSERT_EQ(b->Storage(), psMemory);
            ASSERT_EQ(b->ScanLine(0) - b->ScanLine(1), b->RowLen());
            for (int32_t y = 0; y < height; ++y) {
                const uint8_t* row = b->ScanLine(y);
                ASSERT_TRUE(std::all_of(row, row + b->RowLen(), [](uint8_t v) { return v == 0; })) << "row " << y;
            }
            for (int32_t y = 0; y < height; ++y) std::memset(b->ScanLine(y), 0xA5, static_cast<size_t>(b->RowLen()));
        }
        // Growing by one row may move the block; the old last row must keep 0xA5 and the added row
        // must read zero.
        b->SetHeight(height + 1);
        EXPECT_EQ(b->ScanLine(height - 1)[b->RowLen() - 1], 0xA5);
        EXPECT_EQ(b->ScanLine(height)[0], 0);
    }
}

TEST(ImageBufferStorage, ThresholdBoundaryIsSticky) {
    const int32_t w = 10, h = 10;  // 8-bit gray: 12 x 10 = 120 bytes
    const int64_t size = 120;
    struct Case { TPixelStorage before; int64_t threshold; TPixelStorage after; };
    // The 120-byte image moves to a file only when it is strictly larger than the threshold, and
    // back to memory only when it is strictly smaller; equal sizes keep the current storage.
    const Case cases[] = {
        {psMemory, size, psMemory},        // equal keeps
        {psMemory, size - 1, psTempFile},  // one byte more than the threshold moves to a file
        {psTempFile, size, psTempFile},    // equal keeps
        {psTempFile, size + 1, psMemory},  // one byte less moves back to memory
    };
    for (const Case& c : cases) {
        TImageBuffer b;
        b.SetStorage(c.before);
        ASSERT_EQ(b.Storage(), c.before);
        // The threshold must be set before Allocate, which is where the storage is chosen.
        b.SetTempFileThreshold(c.threshold);
        b.Allocate(w, h, pk8Gray);
        EXPECT_EQ(b.Storage(), c.after) << "threshold " << c.threshold;
        // The choice survives FreeImage.
        b.FreeImage();
        EXPECT_EQ(b.Storage(), c.after);
    }
}

TEST(ImageBufferStorage, UnusableTempFolderFallsBackToMemory) {
    // $TMPDIR naming a regular file: no temporary file can be made there.
    const std::string blocker = ::testing::TempDir() + "lumatmp_blocker";
    { std::ofstream(blocker) << "x"; }
    const char* saved = std::getenv("TMPDIR");
    const std::string savedValue = saved != nullptr ? saved : "";
    // The path lies under a regular file, so the folder cannot be created, and a threshold of 0
    // would otherwise pick a temporary file.
    setenv("TMPDIR", (blocker + "/sub").c_str(), 1);
    TImageBuffer b;
    b.SetTempFileThreshold(0);
    b.Allocate(8, 8, pk24RGB);
    if (saved != nullptr) setenv("TMPDIR", savedValue.c_str(), 1); else unsetenv("TMPDIR");
    std::remove(blocker.c_str());
    EXPECT_EQ(b.Storage(), psMemory);
    // The memory fallback must still be usable: Fill succeeds and the bottom-right pixel reads
    // white.
    EXPECT_TRUE(b.Fill(clWhite));
    EXPECT_EQ(b.PixelRGB(7, 7), (TRGB{255, 255, 255}));
}

TEST(ImageBufferStorage, MissingTempFolderIsCreated) {
    // The process id keeps the root distinct between concurrent runs, and neither level of the
    // nested folder exists beforehand.
    const std::string root = ::testing::TempDir() + "lumatmp_nested_" + std::to_string(::getpid());
    const char* saved = std::getenv("TMPDIR");
    const std::string savedValue = saved != nullptr ? saved : "";
    setenv("TMPDIR", (root + "/a/b").c_str(), 1);
    TImageBuffer b;
    b.SetTempFileThreshold(0);
    b.Allocate(8, 8, pk8Gray);
    if (saved != nullptr) setenv("TMPDIR", savedValue.c_str(), 1); else unsetenv("TMPDIR");
    EXPECT_EQ(b.Storage(), psTempFile);
    EXPECT_TRUE(std::filesystem::is_directory(root + "/a/b"));
    // The file itself is unlinked at once: the folder stays empty.
    EXPECT_TRUE(std::filesystem::is_empty(root + "/a/b"));
    std::filesystem::remove_all(root);
}

TEST(ImageBufferStorage, DefaultThresholdIsHalfOfAvailableMemory) {
    std::ifstream in("/proc/meminfo");
    std::string key;
    int64_t kib = 0;
    std::string unit;
    // /proc/meminfo lines read as key, number and unit triples; the loop stops at MemAvailable,
    // given in KiB.
    while (in >> key >> kib >> unit) {
        if (key == "MemAvailable:") break;
    }
    const int64_t t = TImageBuffer::DefaultTempFileThreshold();
    EXPECT_GT(t, 0);
    if (key == "MemAvailable:" && kib > 0) {
        // Memory use moves between the two readings; allow a generous margin.
        EXPECT_NEAR(static_cast<double>(t), kib * 1024.0 / 2, kib * 1024.0 / 8);
    }
    TImageBuffer b;
    EXPECT_EQ(b.TempFileThreshold(), t);  // measured once, the same for every buffer
    // Before its first allocation a default buffer reports temporary-file storage; a 48-byte 4 x 4
    // RGB image lies below the threshold and lands in memory.
    EXPECT_EQ(b.Storage(), psTempFile);
    EXPECT_EQ(b.BWConversion(), bwThreshold);
    b.Allocate(4, 4, pk24RGB);
    EXPECT_EQ(b.Storage(), psMemory);  // small images go to memory
}

TEST(ImageBufferStorage, SixteenBitGrayOnSurfaceBecomesEightBit) {
    TImageBuffer b;
    b.SetStorage(psSurface);
    b.Allocate(7, 3, pk16Gray);
    EXPECT_EQ(b.PixelKind(), pk8Gray);
    EXPECT_EQ(b.BitCount(), 8);
    // Seven 8-bit pixels pad to 8 bytes, where 16-bit pixels would need 16.
    EXPECT_EQ(b.RowLen(), 8);
    ASSERT_NE(b.Surface(), nullptr);
    EXPECT_EQ(b.Surface()->Format(), sf8Bit);

    // Assigning a 16-bit image onto surface storage keeps the high bytes.
    TImageBuffer src;
    src.Allocate(2, 1, pk16Gray);
    // The samples are little-endian 0x1234 and 0xABFF, so the high bytes kept are 0x12 and 0xAB.
    src.ScanLine(0)[0] = 0x34; src.ScanLine(0)[1] = 0x12;
    src.ScanLine(0)[2] = 0xFF; src.ScanLine(0)[3] = 0xAB;
    b.Assign(src);
    EXPECT_EQ(b.PixelKind(), pk8Gray);
    EXPECT_EQ(b.ScanLine(0)[0], 0x12);
    EXPECT_EQ(b.ScanLine(0)[1], 0xAB);
}

// ---------------------------------------------------------------------------------------------
// Operations run over memory, temporary-file and surface storage alike.

using ImageBufferOps = test::PerStorage;

// StorageName labels the three instances Memory, TempFile and Surface.
INSTANTIATE_TEST_SUITE_P(Storages, ImageBufferOps, ::testing::Values(psMemory, psTempFile, psSurface),
                         test::StorageName);

TEST_P(ImageBufferOps, StorageAndTopRow) {
    auto b = Make(4, 3, pk8Gray);
    EXPECT_EQ(b->Storage(), GetParam());
    FillPattern8(*b);
    // Through a surface copy (rows top-down) the top row stays first.
    TSurface s;
    // CopyToSurface writes rows top-down in every storage: surface row 0 holds pattern row 0
    // (value 1 at x = 1), and row 2, x = 3 holds 3 + 14 = 17.
    b->CopyToSurface(s);
    EXPECT_EQ(s.Row(0)[1], 1);
    EXPECT_EQ(s.Row(2)[3], 17);
}

TEST_P(ImageBufferOps, CopyRectClipsAndShifts) {
    auto src = Make(10, 4, pk8Gray);
    FillPattern8(*src);
    auto dst = Make(6, 4, pk8Gray);
    dst->Fill(0);
    // dstX = -3 copies from srcX + 3, three pixels narrower, to column 0.
    src->CopyRect(*dst, 1, 0, 5, 2, -3, 1);
    EXPECT_EQ(dst->ScanLine(1)[0], 4);
    EXPECT_EQ(dst->ScanLine(1)[1], 5);
    EXPECT_EQ(dst->ScanLine(1)[2], 0);  // width 5 - 3 = 2
    EXPECT_EQ(dst->ScanLine(2)[0], 11);
    EXPECT_EQ(dst->ScanLine(3)[0], 0);
    // Cut at the target's right and bottom edges.
    dst->Fill(0);
    // The 6 x 4 target leaves only columns 4..5 and rows 2..3: (5, 2) gets source (1, 0) = 1 and
    // (5, 3) gets source (1, 1) = 8.
    src->CopyRect(*dst, 0, 0, 10, 10, 4, 2);
    EXPECT_EQ(dst->ScanLine(2)[4], 0);
    EXPECT_EQ(dst->ScanLine(2)[5], 1);
    EXPECT_EQ(dst->ScanLine(3)[5], 8);
    // Different kinds: nothing happens.
    auto other = Make(6, 4, pk24RGB);
    other->Fill(clWhite);
    src->CopyRect(*other, 0, 0, 3, 3, 0, 0);
    EXPECT_EQ(other->PixelRGB(0, 0), (TRGB{255, 255, 255}));
}

TEST_P(ImageBufferOps, CopyRectIsBitExactForOneBit) {
    std::mt19937 rng(7);
    auto src = Make(45, 3, pk1Bit);
    for (int32_t y = 0; y < 3; ++y) {
        // The fixed seed makes the random bits the same on every run; all RowLen bytes are
        // written, padding included.
        for (int32_t x = 0; x < src->RowLen(); ++x) src->ScanLine(y)[x] = static_cast<uint8_t>(rng());
    }
    struct Case { int32_t srcX, width, dstX; };
    // The cases mix source and target bit offsets in and out of byte alignment, one-bit widths,
    // whole-row copies and byte-aligned spans.
    const Case cases[] = {{0, 45, 0}, {3, 13, 5}, {7, 20, 0}, {0, 9, 7}, {9, 1, 30}, {11, 27, 13}, {8, 16, 16}};
    for (const Case& c : cases) {
        auto dst = Make(45, 3, pk1Bit);
        std::vector<uint8_t> before;
        for (int32_t x = 0; x < dst->RowLen(); ++x) {
            dst->ScanLine(1)[x] = static_cast<uint8_t>(rng());
        }
        std::vector<bool> old(45);
        for (int32_t x = 0; x < 45; ++x) old[x] = Bit(*dst, x, 1);
        src->CopyRect(*dst, c.srcX, 2, c.width, 1, c.dstX, 1);
        for (int32_t x = 0; x < 45; ++x) {
            const bool inside = x >= c.dstX && x < c.dstX + c.width;
            // Bits outside the target span must keep their earlier values, so partial edge bytes
            // have to be merged, not overwritten.
            const bool want = inside ? Bit(*src, c.srcX + x - c.dstX, 2) : old[x];
            ASSERT_EQ(Bit(*dst, x, 1), want) << "srcX " << c.srcX << " dstX " << c.dstX << " x " << x;
        }
    }
}

TEST_P(ImageBufferOps, CopyRectWithinOneBufferOverlapping) {
    // 1-bit: a run moved right by three bits inside the same row.
    auto m = Make(24, 1, pk1Bit);
    m->ScanLine(0)[0] = 0xB5;
    m->ScanLine(0)[1] = 0x3C;
    m->ScanLine(0)[2] = 0x00;
    std::vector<bool> old(24);
    for (int32_t x = 0; x < 24; ++x) old[x] = Bit(*m, x, 0);
    // Source and target overlap, so the copy must read every source bit before it is overwritten:
    // bit x in 3..18 must equal the old bit x - 3.
    m->CopyRect(*m, 0, 0, 16, 1, 3, 0);
    for (int32_t x = 0; x < 24; ++x) {
        const bool want = x >= 3 && x < 19 ? old[x - 3] : old[x];
        EXPECT_EQ(Bit(*m, x, 0), want) << x;
    }
    // 8-bit: rows moved down by one.
    auto g = Make(3, 4, pk8Gray);
    FillPattern8(*g);
    // Rows 0..2 go to rows 1..3, so row 1, x = 2 gets old row 0's 2 and row 3, x = 0 gets old row
    // 2's 14, which needs the rows copied in an order that spares unread source rows.
    g->CopyRect(*g, 0, 0, 3, 3, 0, 1);
    EXPECT_EQ(g->ScanLine(1)[2], 2);
    EXPECT_EQ(g->ScanLine(3)[0], 14);
}

TEST_P(ImageBufferOps, ResizeKeepsAlignment) {
    // 100 x 50 grows to 120 x 50 centred: ten filled columns on each side.
    auto b = Make(100, 50, pk24RGB);
    b->Fill(MakeColor(10, 20, 30));
    SetRGB(*b, 0, 0, TRGB{1, 1, 1});
    SetRGB(*b, 99, 49, TRGB{2, 2, 2});
    // With horizontal alignment 1, the 20 added columns split 10 and 10, so old column 0 lands at
    // 10 and old column 99 at 109.
    b->Resize(120, 50, clWhite, 1, 1, 0);
    ASSERT_EQ(b->Width(), 120);
    ASSERT_EQ(b->Height(), 50);
    for (int32_t x : {0, 9, 110, 119}) EXPECT_EQ(b->PixelRGB(x, 25), (TRGB{255, 255, 255})) << x;
    EXPECT_EQ(b->PixelRGB(10, 0), (TRGB{1, 1, 1}));
    EXPECT_EQ(b->PixelRGB(109, 49), (TRGB{2, 2, 2}));
    // A colour made by MakeColor(10, 20, 30) reads back as TRGB{30, 20, 10}: the two orders are
    // reversed.
    EXPECT_EQ(b->PixelRGB(50, 25), (TRGB{30, 20, 10}));

    // 120 shrinks to 100 right-aligned: the rightmost 100 columns stay.
    auto c = Make(120, 2, pk8Gray);
    for (int32_t x = 0; x < 120; ++x) c->ScanLine(0)[x] = c->ScanLine(1)[x] = static_cast<uint8_t>(x);
    // With horizontal alignment 2 the 20 dropped columns come off the left, so new column 0 holds
    // old value 20.
    c->Resize(100, 2, 0, 2, 0, 0);
    ASSERT_EQ(c->Width(), 100);
    EXPECT_EQ(c->ScanLine(0)[0], 20);
    EXPECT_EQ(c->ScanLine(1)[99], 119);

    // Vertical growth at the bottom, with the alpha plane filled by its own value.
    auto d = Make(3, 2, pk8Gray);
    d->Fill(9);
    d->AlphaChannel();
    // With vertical alignment 2 the old rows end at the bottom (rows 3..4 keep 9) and rows 0..2
    // get the fill value 1; in the alpha plane the added rows read 0 and the kept rows keep the
    // 255 the new plane started with.
    d->Resize(3, 5, 1, 0, 2, 0);
    EXPECT_EQ(d->ScanLine(0)[0], 1);
    EXPECT_EQ(d->ScanLine(2)[0], 1);
    EXPECT_EQ(d->ScanLine(3)[0], 9);
    ASSERT_TRUE(d->HasAlphaChannel());
    EXPECT_EQ(d->AlphaChannel().Height(), 5);
    EXPECT_EQ(d->AlphaChannel().ScanLine(0)[0], 0);
    EXPECT_EQ(d->AlphaChannel().ScanLine(4)[2], 255);
}

TEST_P(ImageBufferOps, SetWidthAndHeightKeepPixelsAndPalette) {
    auto b = Make(5, 4, pk8Palette);
    FillPattern8(*b);
    b->SetPaletteEntry(7, TRGB{9, 8, 7});
    b->Fill(3);
    b->ScanLine(1)[2] = 42;
    // Growing the width keeps the kind, the palette and every old pixel, here the 42 and the fill
    // value 3 at (4, 3).
    b->SetWidth(8);
    EXPECT_EQ(b->Width(), 8);
    EXPECT_EQ(b->PixelKind(), pk8Palette);
    EXPECT_EQ(b->PaletteEntry(7), (TRGB{9, 8, 7}));
    EXPECT_EQ(b->ScanLine(1)[2], 42);
    EXPECT_EQ(b->ScanLine(3)[4], 3);
    // Shrinking the height keeps the top rows, whichever way the storage orders them.
    b->SetHeight(2);
    EXPECT_EQ(b->Height(), 2);
    EXPECT_EQ(b->ScanLine(1)[2], 42);
    EXPECT_EQ(b->PaletteEntry(7), (TRGB{9, 8, 7}));

    // 1-bit rows keep their bits too.
    auto m = Make(12, 2, pk1Bit);
    m->Fill(0);
    SetBit(*m, 10, 1, true);
    // The 1-bit width grows from 2 bytes to 3 bytes; bit 10 of row 1 must stay set and its
    // neighbour clear.
    m->SetWidth(20);
    EXPECT_TRUE(Bit(*m, 10, 1));
    EXPECT_FALSE(Bit(*m, 9, 1));
}

TEST_P(ImageBufferOps, FillSetsIsFull) {
    auto b = Make(5, 3, pk8Gray);
    // Fill reports whether the value is the all-on one (255 for gray, clWhite for RGB, 1 for one
    // bit) and sets IsFull to match.
    EXPECT_TRUE(b->Fill(255));
    EXPECT_TRUE(b->IsFull());
    EXPECT_FALSE(b->Fill(254));
    EXPECT_FALSE(b->IsFull());
    b->Fill(255);
    // The added columns are not covered by the fill, so growing the width clears the flag.
    b->SetWidth(6);
    EXPECT_FALSE(b->IsFull());

    auto c = Make(3, 2, pk24RGB);
    EXPECT_TRUE(c->Fill(clWhite));
    EXPECT_FALSE(c->Fill(0xFFFFFE));
    auto m = Make(9, 2, pk1Bit);
    EXPECT_TRUE(m->Fill(1));
    EXPECT_TRUE(Bit(*m, 8, 1));
    // Only row 0 changes: columns 2 to 8 are cleared, and row 1 stays set.
    m->FillRect(2, 0, 9, 0, 0);  // clipped at the right edge
    EXPECT_TRUE(Bit(*m, 1, 0));
    EXPECT_FALSE(Bit(*m, 2, 0));
    EXPECT_FALSE(Bit(*m, 8, 0));
    EXPECT_TRUE(Bit(*m, 8, 1));
    EXPECT_TRUE(m->IsFull());  // FillRect leaves the flag alone
}

TEST_P(ImageBufferOps, AlphaPlaneLifecycle) {
    auto b = Make(4, 3, pk24RGB);
    EXPECT_FALSE(b->HasAlphaChannel());
    // The first call creates the plane: 8-bit gray, the image's width, and full, so every sample
    // starts at 255.
    TImageBuffer& a = b->AlphaChannel();
    EXPECT_TRUE(a.IsAlphaPlane());
    EXPECT_EQ(a.PixelKind(), pk8Gray);
    EXPECT_EQ(a.Width(), 4);
    EXPECT_TRUE(a.IsFull());
    // A surface buffer keeps its plane in memory; the other storages give the plane their own
    // storage.
    EXPECT_EQ(a.Storage(), OnSurface() ? psMemory : GetParam());
    a.ScanLine(2)[3] = 17;

    // A full copy carries the plane; MoveTo hands it over.
    TImageBuffer copy;
    copy.Assign(*b);
    ASSERT_TRUE(copy.HasAlphaChannel());
    EXPECT_EQ(copy.AlphaChannel().ScanLine(2)[3], 17);
    TImageBuffer moved;
    // MoveTo leaves the source empty and without a plane.
    copy.MoveTo(moved);
    EXPECT_TRUE(copy.Empty());
    EXPECT_FALSE(copy.HasAlphaChannel());
    ASSERT_TRUE(moved.HasAlphaChannel());
    EXPECT_EQ(moved.AlphaChannel().ScanLine(2)[3], 17);

    // CopyImageFrom leaves it out.
    TImageBuffer plain;
    plain.CopyImageFrom(*b);
    EXPECT_FALSE(plain.HasAlphaChannel());

    // Growing the width widens the plane too, keeping the 17 at (3, 2).
    b->SetWidth(6);
    EXPECT_EQ(b->AlphaChannel().Width(), 6);
    EXPECT_EQ(b->AlphaChannel().ScanLine(2)[3], 17);

    // Converting to gray drops the plane, except on a surface.
    ConvertPixelKind(*b, pk8Gray);
    EXPECT_EQ(b->HasAlphaChannel(), OnSurface());  // kept only on a surface
    b->RemoveAlphaChannel();
    EXPECT_FALSE(b->HasAlphaChannel());
}

TEST_P(ImageBufferOps, AssignAndStorageMovesKeepContent) {
    auto b = Make(13, 7, pk24RGB);
    for (int32_t y = 0; y < 7; ++y) {
        for (int32_t x = 0; x < 13; ++x) SetRGB(*b, x, y, TRGB{uint8_t(x), uint8_t(y), uint8_t(x * y)});
    }
    // Each target buffer holds its storage because NewBuffer gives it a threshold of 0 or
    // INT64_MAX; pixel (12, 6) carries x * y = 72.
    for (TPixelStorage target : {psMemory, psTempFile, psSurface}) {
        auto c = NewBuffer(target);
        c->Assign(*b);
        EXPECT_EQ(c->Storage(), target);
        EXPECT_EQ(c->PixelRGB(12, 6), (TRGB{12, 6, 72}));
        EXPECT_EQ(c->PixelRGB(3, 0), (TRGB{3, 0, 0}));
        // Moving to the parameter's storage must keep the content.
        c->SetStorage(GetParam());
        EXPECT_EQ(c->PixelRGB(12, 6), (TRGB{12, 6, 72}));
    }
}

TEST(ImageBufferSurface, CopyFromSurfaceFormats) {
    struct Case { TSurfaceFormat format; TPixelKind kind; };
    // 1-bit surfaces stay 1-bit, 4- and 8-bit ones become palette images, and 15-, 16-, 24- and
    // 32-bit ones become 24-bit RGB.
    const Case cases[] = {{sf1Bit, pk1Bit}, {sf4Bit, pk8Palette}, {sf8Bit, pk8Palette}, {sf15Bit, pk24RGB},
                          {sf16Bit, pk24RGB}, {sf24Bit, pk24RGB}, {sf32Bit, pk24RGB}};
    const TColor colours[] = {clBlack, clWhite, MakeColor(0xF8, 0x08, 0x80)};
    for (const Case& c : cases) {
        TSurface s(3, 2, c.format);
        // Palette entry 5 gives the third colour a place in the palette; the readback compares
        // against s.Pixel, the value the surface itself holds.
        if (c.format == sf4Bit || c.format == sf8Bit) s.SetPaletteColor(5, colours[2]);
        for (int32_t x = 0; x < 3; ++x) s.SetPixel(x, 1, colours[x]);
        TImageBuffer b;
        b.CopyFromSurface(s);
        ASSERT_EQ(b.PixelKind(), c.kind) << int(c.format);
        for (int32_t x = 0; x < 3; ++x) {
            // A 1-bit surface cannot hold the third colour, so that pixel is skipped.
            if (c.format == sf1Bit && x == 2) continue;
            EXPECT_EQ(ToColor(b.PixelRGB(x, 1)), s.Pixel(x, 1)) << int(c.format) << " x " << x;
        }
    }
    // 15-bit and 16-bit components are shifted up.
    TSurface s15(1, 1, sf15Bit);
    // 0x7FFF sets every five-bit component to 31, shifted up by three to 248.
    s15.Row(0)[0] = 0xFF;
    s15.Row(0)[1] = 0x7F;
    TImageBuffer b15;
    b15.CopyFromSurface(s15);
    EXPECT_EQ(b15.PixelRGB(0, 0), (TRGB{248, 248, 248}));
    TSurface s16(1, 1, sf16Bit);
    s16.Row(0)[0] = 0xE0;  // green = 7 (low three bits of six)
    s16.Row(0)[1] = 0x00;
    TImageBuffer b16;
    b16.CopyFromSurface(s16);
    // Green 7 shifted up by two gives 28.
    EXPECT_EQ(b16.PixelRGB(0, 0), (TRGB{0, 28, 0}));
    // A 1-bit surface with another palette becomes a two-entry palette image.
    TSurface inv(9, 1, sf1Bit);
    // The palette is white and red rather than black and white, so the image cannot stay plain
    // 1-bit.
    inv.SetPaletteColor(0, clWhite);
    inv.SetPaletteColor(1, MakeColor(255, 0, 0));
    inv.Row(0)[1] = 0x80;  // pixel 8
    TImageBuffer bi;
    bi.CopyFromSurface(inv);
    ASSERT_EQ(bi.PixelKind(), pk8Palette);
    // Pixel 8 has index 1, which is red, read back as TRGB{0, 0, 255} in the reversed order; pixel
    // 7 has index 0, which is white.
    EXPECT_EQ(bi.PixelRGB(8, 0), (TRGB{0, 0, 255}));
    EXPECT_EQ(bi.PixelRGB(7, 0), (TRGB{255, 255, 255}));
}

TEST(ImageBufferSurface, CopyToSurfacePerKind) {
    TImageBuffer g;
    g.Allocate(2, 1, pk16Gray);
    g.ScanLine(0)[0] = 0x00; g.ScanLine(0)[1] = 0x40;
    g.ScanLine(0)[2] = 0xFF; g.ScanLine(0)[3] = 0xC0;
    TSurface s;
    // Sixteen-bit gray becomes an 8-bit surface of the high bytes 0x40 and 0xC0, with a gray ramp
    // palette in which entry 0xC0 is gray 0xC0.
    g.CopyToSurface(s);
    EXPECT_EQ(s.Format(), sf8Bit);
    EXPECT_EQ(s.Row(0)[0], 0x40);
    EXPECT_EQ(s.Row(0)[1], 0xC0);
    EXPECT_EQ(s.PaletteColor(0xC0), MakeColor(0xC0, 0xC0, 0xC0));

    TImageBuffer m;
    m.Allocate(3, 2, pk1Bit);
    m.Fill(1);
    // Reusing the same surface, a filled 1-bit image becomes a monochrome 1-bit surface whose set
    // bits read white.
    m.CopyToSurface(s);
    EXPECT_EQ(s.Format(), sf1Bit);
    EXPECT_TRUE(s.IsMonochrome());
    EXPECT_EQ(s.Pixel(2, 1), clWhite);
}

TEST(ImageBufferSurface, WrappedSurfaceSharesPixels) {
    TSurface s(4, 3, sf24Bit);
    TImageBuffer b;
    // The wrapped buffer shares the surface's pixels, so TRGB{3, 2, 1} written through it reads on
    // the surface as MakeColor(1, 2, 3).
    b.WrapSurface(s, true);
    EXPECT_TRUE(b.SurfaceBorrowed());
    EXPECT_EQ(b.Storage(), psSurface);
    EXPECT_EQ(b.PixelKind(), pk24RGB);
    EXPECT_EQ(b.Width(), 4);
    SetRGB(b, 1, 2, TRGB{3, 2, 1});
    EXPECT_EQ(s.Pixel(1, 2), MakeColor(1, 2, 3));

    // A reader allocating the buffer re-formats the borrowed surface itself.
    b.Allocate(9, 5, pk1Bit);
    EXPECT_EQ(s.Format(), sf1Bit);
    EXPECT_EQ(s.Width(), 9);
    b.Allocate(2, 2, pk8Palette);
    // The palette entry goes into the surface's own palette.
    b.SetPaletteEntry(4, TRGB{10, 20, 30});
    EXPECT_EQ(s.PaletteColor(4), MakeColor(30, 20, 10));

    // The surface resized by its owner: the buffer follows, keeping the pixels.
    b.Allocate(4, 3, pk24RGB);
    SetRGB(b, 1, 1, TRGB{5, 6, 7});
    // After the owner resizes the surface, the buffer's size follows, and SetHeight on the buffer
    // resizes the surface in turn.
    s.SetSize(6, 2);
    EXPECT_EQ(b.Width(), 6);
    EXPECT_EQ(b.Height(), 2);
    EXPECT_EQ(b.PixelRGB(1, 1), (TRGB{5, 6, 7}));
    b.SetHeight(4);
    EXPECT_EQ(s.Height(), 4);
    EXPECT_EQ(b.PixelRGB(1, 1), (TRGB{5, 6, 7}));

    // Freeing the buffer never frees a borrowed surface; destroying the surface empties a buffer
    // that still wraps it.
    {
        auto t = std::make_unique<TSurface>(2, 2, sf24Bit);
        TImageBuffer c;
        c.WrapSurface(*t, true);
        // The surface is destroyed while still wrapped.
        t.reset();
        EXPECT_TRUE(c.Empty());
        c.Allocate(3, 3, pk24RGB);  // gets a surface of its own
        EXPECT_EQ(c.Storage(), psSurface);
        EXPECT_FALSE(c.SurfaceBorrowed());
    }
    // The borrowed surface outlives FreeImage and keeps its width of 6.
    b.FreeImage();
    EXPECT_EQ(s.Width(), 6);
}

TEST(ImageBufferSurface, CanvasSwitchesToSurfaceStorage) {
    TImageBuffer b;
    b.Allocate(5, 5, pk24RGB);
    b.Fill(clBlack);
    ASSERT_EQ(b.Storage(), psMemory);
    // Canvas moves the pixels of a memory buffer onto a surface of the same size.
    b.Canvas();
    EXPECT_EQ(b.Storage(), psSurface);
    EXPECT_EQ(b.PixelRGB(4, 4), (TRGB{0, 0, 0}));
    ASSERT_NE(b.Surface(), nullptr);
    EXPECT_EQ(b.Surface()->Width(), 5);
}

TEST(PlaneMask, RoundTripThroughAlphaPlane) {
    TImageBuffer b;
    b.Allocate(5, 3, pk24RGB);
    TImageBuffer& a = b.AlphaChannel();
    a.ScanLine(0)[4] = 1;
    a.ScanLine(2)[0] = 2;
    TPlaneMask mask;
    // Five 8-bit samples pad to 8 bytes; untouched samples keep the plane's starting 255.
    mask.CopyFrom(a);
    EXPECT_EQ(mask.Width(), 5);
    EXPECT_EQ(mask.RowLen(), 8);
    EXPECT_EQ(mask.Row(0)[4], 1);
    EXPECT_EQ(mask.Row(2)[0], 2);
    EXPECT_EQ(mask.Row(1)[1], 255);
    TImageBuffer back;
    mask.CopyTo(back);
    EXPECT_EQ(back.PixelKind(), pk8Gray);
    EXPECT_EQ(back.ScanLine(0)[4], 1);
    EXPECT_EQ(back.ScanLine(2)[0], 2);

    // The third argument 1 gives one bit per pixel: 10 bits need 2 bytes, padded to 4, starting at
    // zero.
    TPlaneMask bits(10, 2, 1);
    EXPECT_EQ(bits.RowLen(), 4);
    EXPECT_EQ(bits.Row(1)[0], 0);
    // 0x40 in byte 1 is the second bit of that byte, pixel 8 + 1 = 9, and CopyTo turns the one-bit
    // mask into a pk1Bit image.
    bits.Row(1)[1] = 0x40;
    bits.CopyTo(back);
    EXPECT_EQ(back.PixelKind(), pk1Bit);
    EXPECT_TRUE(Bit(back, 9, 1));
}

}  // namespace
}  // namespace luma
