// TIFF reader: the conformance corpus against its reference decodes, hand-made files for the
// directory chain, the sample layouts and malformed input, and files written by peer tools.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/ccitt.h"
#include "formats/image_io.h"
#include "formats/tiff.h"
#include "formats/tiff_lzw.h"
#include "jpeg_png_test_util.h"
#include "tiff_test_support.h"

namespace luma::test {
namespace {

namespace fs = std::filesystem;

using TiffReader = ::testing::Test;

// Checks the TIFF reader against four kinds of input: a corpus of files compared pixel by pixel
// with PNG reference decodes, small files built in memory by BuildTiff from TTestPage
// descriptions, built files patched byte by byte into loops, huge counts and bad offsets, and
// files written by command-line tools run during the test. In-memory files go through Read, which
// passes the page index in TIOParamsVals to Decode with ReadTiff; file-based tests go through
// TImageIO::LoadFromFile and read results from Params() and Image(). Tests that need test data or
// an external tool skip when either is absent. The global TiffLzwDecoder hook is cleared by one
// test and restored before that test returns.
std::unique_ptr<TDecoded> Read(const std::vector<uint8_t>& bytes, int32_t index = 0) {
    TIOParamsVals params;
    params.TiffImageIndex = index;
    return Decode(ReadTiff, bytes, params);
}

// --- the corpus ----------------------------------------------------------------------------

// Files whose reference shows something else than this reader is meant to produce.
struct TKnownDifference {
    const char* file;
    int tolerance;  // -1: not compared
    const char* reason;
};
// Looked up by exact file name. A negative tolerance makes the corpus loop skip the file entirely;
// any other value replaces the default tolerance for that file.
const TKnownDifference kKnownDifferences[] = {
    {"32bpp-None.tiff", -1, "associated alpha: we keep the stored (premultiplied) colour"},
    {"pil136.tiff", -1, "associated alpha: we keep the stored (premultiplied) colour"},
    {"strike.tif", -1, "associated alpha: we keep the stored (premultiplied) colour"},
    {"seq-4c-8b-rgba-50969cda.tiff", -1, "associated alpha: we keep the stored (premultiplied) colour"},
    {"seq-4c-16b-rgba-5181991f.tiff", -1, "associated alpha: we keep the stored (premultiplied) colour"},
    {"tiff_16bit_RGBa.tiff", -1, "associated alpha: we keep the stored (premultiplied) colour"},
    {"tiff_strip_planar_16bit_RGBa.tiff", -1, "associated alpha: we keep the stored (premultiplied) colour"},
    {"minisblack-2c-8b-alpha.tiff", -1, "associated alpha: we keep the stored (premultiplied) gray"},
    {"hopper.Lab.tif", 12, "L*a*b* colours near the gamut edge are clipped differently"},
    {"old-style-jpeg-compression.tif", -1, "old-style JPEG: the interchange stream is decoded as a plain JPEG"},
    {"smallliz.tif", -1, "old-style JPEG: the interchange stream is decoded as a plain JPEG"},
    {"tiff_strip_cmyk_jpeg.tif", -1, "JPEG CMYK strips go through the JPEG reader's inverted-CMYK rule"},
    {"tiff_tiled_cmyk_jpeg.tif", -1, "JPEG CMYK tiles go through the JPEG reader's inverted-CMYK rule"},
    {"testfax3_bug_513.tiff", -1, "fax runs longer than the row are cut differently"},
    {"testfax3_bug54_1dnoEOL.tif", -1, "Group 3 rows without end-of-line codes after a damaged row"},
};

// Linear search; returns nullptr for a file that is not listed, so the default tolerance applies.
const TKnownDifference* FindDifference(const std::string& name) {
    for (const auto& d : kKnownDifferences)
        if (name == d.file) return &d;
    return nullptr;
}

// Every file loads without crashing; where it reads and a reference exists, the pixels match it
// (4-bit gray is shifted left by 4 where the reference scales by 17; JPEG within 2 levels).
TEST_F(TiffReader, CorpusMatchesReferenceDecodes) {
    LUMA_NEEDS_TESTDATA();
    const fs::path dir = TestDataDir() / "tiff";
    if (!fs::exists(dir)) GTEST_SKIP() << "no test data";
    // Counts files whose pixels were actually compared, so an empty or misplaced corpus cannot
    // pass silently.
    int compared = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        TImageIO io;
        // A file that fails to load only sets Aborting; for such files the test asks only that
        // loading returned without crashing.
        io.LoadFromFile(entry.path().string());
        const fs::path ref = dir / "ref" / (name + ".png");
        // Only files that read and have a reference PNG named after them reach the pixel
        // comparison.
        if (io.Aborting || !fs::exists(ref)) continue;
        const TKnownDifference* known = FindDifference(name);
        if (known != nullptr && known->tolerance < 0) continue;
        TImageIO refIo;
        refIo.LoadFromFile(ref.string());
        // The reference itself must load, otherwise the comparison below would be meaningless.
        ASSERT_FALSE(refIo.Aborting);
        const TImageBuffer& ours = io.Image();
        const TImageBuffer& theirs = refIo.Image();
        // Sizes must agree before the loop, because both buffers are indexed with our width and
        // height.
        ASSERT_EQ(ours.Width(), theirs.Width());
        ASSERT_EQ(ours.Height(), theirs.Height());
        TImageIO alphaIo;
        const fs::path alphaRef = dir / "ref" / (name + ".alpha.png");
        const bool hasAlpha = fs::exists(alphaRef);
        // The alpha reference is optional; without it every pixel is compared.
        if (hasAlpha) alphaIo.LoadFromFile(alphaRef.string());
        const TIOParamsVals& p = io.Params();
        // Photometric 0 or 1 with one 4-bit sample: the reference spreads 0..15 over 0..255 in
        // steps of 17, while this reader shifts left by 4.
        const bool gray4 = p.BitsPerSample == 4 && p.SamplesPerPixel == 1 && p.TiffPhotometric <= 1;
        // Compression 7 is JPEG and gets one extra level of slack; everything else must match
        // within 1.
        int tolerance = p.TiffCompression == 7 ? 2 : 1;
        if (known != nullptr) tolerance = known->tolerance;
        int worst = 0;
        for (int32_t y = 0; y < ours.Height(); ++y)
            for (int32_t x = 0; x < ours.Width(); ++x) {
                // Pixels whose reference alpha is 0 are fully transparent, so their colour is not
                // compared.
                if (hasAlpha && alphaIo.Image().PixelRGB(x, y).r == 0) continue;
                const TRGB a = ours.PixelRGB(x, y);
                TRGB b = theirs.PixelRGB(x, y);
                if (gray4) {
                    // Rounds the reference back to the stored 4-bit value and rebuilds it as this
                    // reader would. Example with photometric 1: reference 170 gives (178)/17 = 10,
                    // then 10 << 4 = 160. With photometric 0, reference 255 gives 15 - 15 = 0,
                    // value 0, level 255 - 0 = 255.
                    const int stored = p.TiffPhotometric == 0 ? 15 - (b.r + 8) / 17 : (b.r + 8) / 17;
                    const int value = stored << 4;
                    const auto level = static_cast<uint8_t>(p.TiffPhotometric == 0 ? 255 - value : value);
                    b = TRGB{level, level, level};
                }
                // The worst channel difference over the whole image is what is held against the
                // tolerance.
                worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
            }
        EXPECT_LE(worst, tolerance);
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

// A few files per feature must read at all (the corpus loop above only compares those that do).
TEST_F(TiffReader, RepresentativeFilesRead) {
    LUMA_NEEDS_TESTDATA();
    const fs::path dir = TestDataDir() / "tiff";
    if (!fs::exists(dir)) GTEST_SKIP() << "no test data";
    // Expected parameters for one file: bits per sample, samples per pixel, the reader's
    // compression and photometric codes, and the page count.
    struct Row {
        const char* file;
        int32_t bits, samples, compression, photometric, count;
    };
    // TiffCompression values are the reader's own codes as these rows show: uncompressed reads as
    // 0 and PackBits as 8, while LZW reads as 5 and JPEG as 7.
    const Row rows[] = {
        {"hopper.tif", 8, 3, 0, 2, 1},                      // plain RGB
        {"hopper_lzw.tif", 8, 3, 5, 2, 1},                  // LZW with predictor
        {"copyleft.tiff", 8, 3, 8, 2, 1},                   // PackBits, big-endian
        {"ccitt_rle.tiff", 1, 1, 1, 0, 1},                  // modified Huffman
        {"fax2d.tif", 1, 1, 2, 0, 1},                       // Group 3
        {"g4-fillorder-test.tif", 1, 1, 4, 0, 1},           // Group 4, fill order 2
        {"g4-multi.tiff", 1, 1, 4, 0, 3},                   // three pages
        {"hopper_jpg.tif", 8, 3, 7, 2, 1},                  // JPEG, RGB (keep-raw)
        {"tiff_tiled_ycbcr_jpeg_2x2_sampling.tif", 8, 3, 7, 6, 1},
        {"quad-tile.tif", 8, 3, 5, 2, 1},                   // LZW tiles
        {"tiff_strip_planar_lzw.tiff", 8, 3, 5, 2, 1},      // planes
        {"flower-separated-contig-08.tif", 8, 4, 0, 5, 1},  // CMYK
        {"lab.tif", 8, 3, 0, 7, 1},                         // CIE L*a*b*
        {"flower-palette-02.tif", 2, 1, 0, 3, 1},           // 2-bit palette, odd width
        {"16bit.MM.cropped.tif", 16, 1, 0, 1, 1},           // big-endian 16-bit gray
        {"hopper4R.tif", 4, 1, 0, 1, 1},                    // fill order 2 on raw samples
        {"sample-rgba-lzw.tiff", 8, 4, 5, 2, 1},            // RGBA with alpha plane
        {"old-style-jpeg-compression.tif", 8, 3, 6, 6, 1},  // old-style JPEG
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        TImageIO io;
        io.LoadFromFile((dir / r.file).string());
        EXPECT_FALSE(io.Aborting);
        const TIOParamsVals& p = io.Params();
        EXPECT_EQ(p.BitsPerSample, r.bits);
        EXPECT_EQ(p.SamplesPerPixel, r.samples);
        EXPECT_EQ(p.TiffCompression, r.compression);
        EXPECT_EQ(p.TiffPhotometric, r.photometric);
        EXPECT_EQ(p.TiffImageCount, r.count);
        // Only bilevel pages keep a 1-bit buffer; every other layout, including 2-bit palette and
        // 16-bit gray, is expanded to 24-bit RGB.
        EXPECT_EQ(io.Image().PixelKind(), r.bits == 1 ? pk1Bit : pk24RGB);
    }
    TImageIO rgba;
    rgba.LoadFromFile((dir / "sample-rgba-lzw.tiff").string());
    // Alpha is checked separately because the pixel kind stays 24-bit RGB when an alpha channel is
    // present.
    EXPECT_TRUE(rgba.Image().HasAlphaChannel());
}

// Files the suites mark invalid, and others outside what the reader decodes, fail cleanly.
TEST_F(TiffReader, RejectsWhatItCannotRead) {
    LUMA_NEEDS_TESTDATA();
    const fs::path dir = TestDataDir() / "tiff";
    if (!fs::exists(dir)) GTEST_SKIP() << "no test data";
    // Each of these must set Aborting; the test gives no reason for each rejection.
    for (const char* file : {"hopper_bigtiff.tif", "seek_too_large.tif", "libtiff_segfault.tif",
                             "oom-225817ca0f8c663be7ab4b9e717b02c661e66834.tif", "tiff_wrong_bits_per_sample_2.tiff",
                             "flower-rgb-contig-10.tif", "seq-1c-32f-deflate-fpredict-390fe673.tiff"}) {
        SCOPED_TRACE(file);
        TImageIO io;
        io.LoadFromFile((dir / file).string());
        EXPECT_TRUE(io.Aborting);
    }
}

// --- the directory chain -------------------------------------------------------------------

std::vector<TTestPage> GrayPages(std::initializer_list<uint8_t> levels) {
    // Builds one uniform 4 x 2 8-bit one-sample page with photometric 1 per level, so a page can
    // be identified by any one of its pixels.
    std::vector<TTestPage> pages;
    // Eight bytes is exactly 4 x 2 one-byte samples.
    for (uint8_t v : levels) pages.push_back(BasicPage(4, 2, 8, 1, 1, std::vector<uint8_t>(8, v)));
    return pages;
}

TEST_F(TiffReader, PageIndexPicksThePageAndCountsAll) {
    const auto file = BuildTiff(GrayPages({10, 20, 30}));
    // Index 2 is the third page, whose level is 30.
    auto d = Read(file, 2);
    ASSERT_FALSE(d->aborting);
    EXPECT_EQ(d->params.TiffImageCount, 3);
    EXPECT_EQ(d->image->PixelRGB(3, 1).g, 30);

    // One past the last page aborts, yet the count still reports all three, so the chain is walked
    // in full even on failure.
    auto missing = Read(file, 3);
    EXPECT_TRUE(missing->aborting);
    EXPECT_EQ(missing->params.TiffImageCount, 3);
}

// Next-directory offsets that return to the same, the first or a middle directory end the walk.
TEST_F(TiffReader, DirectoryLoopsEndTheChain) {
    // Target 2 makes the last directory point to itself, 0 to the first and 1 to the middle.
    for (int target : {0, 1, 2}) {
        SCOPED_TRACE(target);
        auto file = BuildTiff(GrayPages({10, 20, 30}));
        // Find the three directory offsets by following the chain, then loop the last one back.
        std::vector<uint32_t> dirs;
        // The first directory offset sits at byte 4 of the header; BuildTiff writes little-endian
        // by default.
        uint32_t at = LoadLE32(&file[4]);
        while (at != 0) {
            dirs.push_back(at);
            // A directory is a 2-byte entry count, 12 bytes per entry, then the 4-byte next
            // offset; an offset of 0 ends the chain.
            at = LoadLE32(&file[at + 2 + 12 * LoadLE16(&file[at])]);
        }
        ASSERT_EQ(dirs.size(), 3u);
        // Overwrites the last directory's next offset with an earlier or the same directory,
        // forming a loop.
        StoreLE32(&file[dirs[2] + 2 + 12 * LoadLE16(&file[dirs[2]])], dirs[static_cast<size_t>(target)]);
        auto d = Read(file, 2);
        // The loop must stop the walk without aborting or counting any directory twice.
        EXPECT_FALSE(d->aborting);
        EXPECT_EQ(d->params.TiffImageCount, 3);
    }
}

// --- layouts -------------------------------------------------------------------------------

struct TLayoutCase {
    const char* name;
    TTestPage page;
    // Byte order handed to BuildTiff: true for little-endian, false for big-endian.
    bool little;
    std::vector<TRGB> expected;  // the first pixels of the top row
    std::vector<uint8_t> alpha;  // expected alpha of those pixels; empty: no alpha plane
};

// Builds a ColorMap in TIFF order: all red entries, then all green, then all blue, each 16-bit
// with unlisted entries left at 0.
std::vector<uint16_t> Map16(std::initializer_list<uint8_t> reds, std::initializer_list<uint8_t> greens,
                            std::initializer_list<uint8_t> blues, size_t entries) {
    std::vector<uint16_t> map(3 * entries, 0);
    size_t i = 0;
    // Red entries carry 0x7F in the low byte, so the tests show that only the high byte reaches
    // the 8-bit buffer, for example red 3 stored as 0x037F still reads 3.
    for (uint8_t v : reds) map[i++] = static_cast<uint16_t>(v << 8 | 0x7F);
    // The green block starts at `entries` and the blue block at twice that, whatever the length of
    // the lists.
    i = entries;
    for (uint8_t v : greens) map[i++] = static_cast<uint16_t>(v << 8);
    i = 2 * entries;
    for (uint8_t v : blues) map[i++] = static_cast<uint16_t>(v << 8);
    return map;
}

// Stores the map as SHORT values; Set takes its values as 32-bit, hence the copy.
TTestPage WithMap(TTestPage page, const std::vector<uint16_t>& map) {
    page.Set(ttColorMap, tfShort, std::vector<uint32_t>(map.begin(), map.end()));
    return page;
}

// TRGB brace initialisers list blue, green, red, as these cases show: stored RGB 10, 20, 30 is
// expected as {30, 20, 10}, and the test compares .r with the stored red.
std::vector<TLayoutCase> LayoutCases() {
    std::vector<TLayoutCase> cases;
    // Samples 10, 20, 30 are red, green, blue of the first pixel.
    cases.push_back({"rgb8", BasicPage(2, 1, 8, 3, 2, {10, 20, 30, 40, 50, 60}), true,
                     {{30, 20, 10}, {60, 50, 40}}, {}});
    cases.push_back({"rgba8", BasicPage(2, 1, 8, 4, 2, {10, 20, 30, 99, 40, 50, 60, 7}), true,
                     {{30, 20, 10}, {60, 50, 40}}, {99, 7}});
    // Little-endian 0x11, 0xAA is the sample 0xAA11; only the high byte 0xAA reaches the buffer,
    // and the big-endian case below stores the same values in the other order.
    cases.push_back({"rgb16 little", BasicPage(1, 1, 16, 3, 2, {0x11, 0xAA, 0x22, 0xBB, 0x33, 0xCC}), true,
                     {{0xCC, 0xBB, 0xAA}}, {}});
    cases.push_back({"rgb16 big", BasicPage(1, 1, 16, 3, 2, {0xAA, 0x11, 0xBB, 0x22, 0xCC, 0x33}), false,
                     {{0xCC, 0xBB, 0xAA}}, {}});
    // 0x7C1F: red 31, green 0, blue 31.
    cases.push_back({"rgb555", BasicPage(1, 1, 16, 1, 2, {0x1F, 0x7C}), true, {{248, 0, 248}}, {}});
    {
        // Sixteen entries for a 4-bit palette: index 0 gives red 1, green 4, blue 7, index 1 gives
        // 2, 5, 8 and index 2 gives 3, 6, 9.
        auto map = Map16({1, 2, 3}, {4, 5, 6}, {7, 8, 9}, 16);
        // Rows of 3 four-bit pixels take 2 bytes each: row 1 is 0x01, 0x20, which gives indices 0,
        // 1, 2 and a padding nibble.
        cases.push_back({"palette 4-bit, odd width", WithMap(BasicPage(3, 2, 4, 1, 3, {0x01, 0x20, 0x12, 0x00}), map),
                         true, {{7, 4, 1}, {8, 5, 2}, {9, 6, 3}}, {}});
        // A second row that starts on its own byte: row 2 = indices 1, 2, 0.
    }
    {
        // Index 1 maps to red 200, green 100, blue 50.
        auto map = Map16({0, 200}, {0, 100}, {0, 50}, 256);
        cases.push_back({"palette + alpha", WithMap(BasicPage(1, 1, 8, 2, 3, {1, 55}), map), true, {{50, 100, 200}},
                         {200}});
    }
    // The map has 2 entries, so index 200 lies outside it and must come out black rather than read
    // past the map.
    cases.push_back({"palette index beyond the map", WithMap(BasicPage(1, 1, 8, 1, 3, {200}), Map16({9}, {9}, {9}, 2)),
                     true, {{0, 0, 0}}, {}});
    // 0xF3 holds nibbles 15 and 3; they are shifted left by 4 to 240 and 48, not multiplied by 17.
    cases.push_back({"gray 4-bit", BasicPage(2, 1, 4, 1, 1, {0xF3}), true, {{240, 240, 240}, {48, 48, 48}}, {}});
    // Photometric 0 inverts: 0 becomes 255 and 200 becomes 55.
    cases.push_back({"gray 8-bit white is zero", BasicPage(2, 1, 8, 1, 0, {0, 200}), true,
                     {{255, 255, 255}, {55, 55, 55}}, {}});
    // Little-endian 0x34, 0x12 is 0x1234; the buffer takes the high byte 0x12.
    cases.push_back({"gray 16-bit little", BasicPage(1, 1, 16, 1, 1, {0x34, 0x12}), true, {{0x12, 0x12, 0x12}}, {}});
    cases.push_back({"gray 16-bit big", BasicPage(1, 1, 16, 1, 1, {0x12, 0x34}), false, {{0x12, 0x12, 0x12}}, {}});
    {
        // Little-endian 0x34, 0x02 is the sample 0x0234; the plain 16-bit rule would give 0x02.
        TTestPage p = BasicPage(1, 1, 16, 1, 1, {0x34, 0x02});
        std::string s = "Look@Molli v1.1 scanner";
        std::vector<uint32_t> text(s.begin(), s.end());
        text.push_back(0);
        p.Set(ttSoftware, tfAscii, text);
        // With this Software text the expected 0x23 is 0x0234 shifted right by 4, that is, the
        // sample is read as 12 significant bits.
        cases.push_back({"gray 12 in 16 bits", p, true, {{0x23, 0x23, 0x23}}, {}});
    }
    // The fourth 16-bit sample becomes the alpha plane, again by its high byte 0xDD.
    cases.push_back({"rgba16 little", BasicPage(1, 1, 16, 4, 2, {0x11, 0xAA, 0x22, 0xBB, 0x33, 0xCC, 0x44, 0xDD}), true,
                     {{0xCC, 0xBB, 0xAA}}, {0xDD}});
    cases.push_back({"rgba16 big", BasicPage(1, 1, 16, 4, 2, {0xAA, 0x11, 0xBB, 0x22, 0xCC, 0x33, 0xDD, 0x44}), false,
                     {{0xCC, 0xBB, 0xAA}}, {0xDD}});
    // Gray with alpha: the gray in all three channels, the alpha in the plane (inverted gray only).
    cases.push_back({"gray + alpha", BasicPage(2, 1, 8, 2, 1, {10, 255, 200, 0}).Short(ttExtraSamples, 2), true,
                     {{10, 10, 10}, {200, 200, 200}}, {255, 0}});
    // Inversion under photometric 0 applies to the gray only: stored 0 reads 255 and the alpha 77
    // is kept as stored.
    cases.push_back({"gray + alpha white is zero", BasicPage(1, 1, 8, 2, 0, {0, 77}), true, {{255, 255, 255}}, {77}});
    cases.push_back({"gray + alpha 16-bit little", BasicPage(1, 1, 16, 2, 1, {0x01, 0xAB, 0x02, 0x80}), true,
                     {{0xAB, 0xAB, 0xAB}}, {0x80}});
    cases.push_back({"gray + alpha 16-bit big", BasicPage(1, 1, 16, 2, 1, {0xAB, 0x01, 0x80, 0x02}), false,
                     {{0xAB, 0xAB, 0xAB}}, {0x80}});
    // C 0, M 255, Y 51, K 51: red = 255 x (255 - 51) / 255 = 204, green = 0, blue = 204 x 204 /
    // 255 = 163.
    cases.push_back({"cmyk", BasicPage(1, 1, 8, 4, 5, {0, 255, 51, 51}), true, {{163, 0, 204}}, {}});
    // L* 50, a* 100, b* 0: a saturated magenta red.
    cases.push_back({"lab", BasicPage(1, 1, 8, 3, 8, {128, 100, 0}), true, {{112, 0, 255}}, {}});
    // L* 100 is the white of the data: with the default D50 it comes out yellowish on an sRGB
    // screen, with the D65 the file names it is white; a white point no light has counts as absent.
    cases.push_back({"lab white, D50", BasicPage(1, 1, 8, 3, 8, {255, 0, 0}), true, {{222, 252, 255}}, {}});
    // Also exercises RATIONAL values in a big-endian file; 3127/10000 and 3290/10000 are the
    // chromaticity the comment above names.
    cases.push_back({"lab white, D65 white point",
                     BasicPage(1, 1, 8, 3, 8, {255, 0, 0}).Fractions(ttWhitePoint, {3127, 10000, 3290, 10000}), false,
                     {{255, 255, 255}}, {}});
    // Both x and y have zero denominators, which counts as no white point, so the result equals
    // the D50 case.
    cases.push_back({"lab white, damaged white point",
                     BasicPage(1, 1, 8, 3, 8, {255, 0, 0}).Fractions(ttWhitePoint, {1, 0, 0, 1}), true,
                     {{222, 252, 255}}, {}});
    return cases;
}

TEST_F(TiffReader, SampleLayoutsBecomeBufferPixels) {
    for (const TLayoutCase& c : LayoutCases()) {
        SCOPED_TRACE(c.name);
        auto d = Read(BuildTiff({c.page}, c.little));
        ASSERT_FALSE(d->aborting);
        // Every layout in the table, whatever its bit depth or sample count, ends as a 24-bit
        // buffer.
        ASSERT_EQ(d->image->PixelKind(), pk24RGB);
        for (size_t x = 0; x < c.expected.size(); ++x) {
            const TRGB got = d->image->PixelRGB(static_cast<int32_t>(x), 0);
            // A difference of 1 is allowed so rounding in CMYK and L*a*b* conversion does not fail
            // the case.
            EXPECT_NEAR(got.r, c.expected[x].r, 1) << x;
            EXPECT_NEAR(got.g, c.expected[x].g, 1) << x;
            EXPECT_NEAR(got.b, c.expected[x].b, 1) << x;
        }
        // The alpha plane must exist exactly when the case lists expected alpha values.
        EXPECT_EQ(d->alpha.Empty(), c.alpha.empty());
        for (size_t x = 0; x < c.alpha.size(); ++x) EXPECT_EQ(d->alpha.Row(0)[x], c.alpha[x]);
    }
}

TEST_F(TiffReader, OddWidthSubByteRowsStartOnByteBoundaries) {
    auto map = Map16({1, 2, 3}, {4, 5, 6}, {7, 8, 9}, 16);
    // Same page as the "palette 4-bit, odd width" case; here the second row is checked, which
    // starts on its own byte.
    auto d = Read(BuildTiff({WithMap(BasicPage(3, 2, 4, 1, 3, {0x01, 0x20, 0x12, 0x00}), map)}));
    ASSERT_FALSE(d->aborting);
    // Row 1 bytes 0x12, 0x00 are indices 1, 2, 0, whose reds are 2, 3 and 1.
    EXPECT_EQ(d->image->PixelRGB(0, 1).r, 2);
    EXPECT_EQ(d->image->PixelRGB(1, 1).r, 3);
    EXPECT_EQ(d->image->PixelRGB(2, 1).r, 1);
    // The reported count is the full map length, 16 = 1 << 4, not the number of entries used.
    EXPECT_EQ(d->params.ColorMapCount, 16);
}

TEST_F(TiffReader, BilevelInversionFollowsPhotometric) {
    // 8 pixels: 1010 0000 as stored.
    for (uint32_t photometric : {0u, 1u}) {
        // Photometric 0 is white-is-zero and 1 is black-is-zero.
        SCOPED_TRACE(photometric);
        auto d = Read(BuildTiff({BasicPage(8, 1, 1, 1, photometric, {0xA0})}));
        ASSERT_FALSE(d->aborting);
        ASSERT_EQ(d->image->PixelKind(), pk1Bit);
        // The 1-bit buffer uses 1 for white, so photometric 0 data is inverted (0xA0 becomes 0x5F)
        // and photometric 1 data is kept.
        const uint8_t expected = photometric == 0 ? 0x5F : 0xA0;
        EXPECT_EQ(d->image->ScanLine(0)[0], expected);
    }
}

// The edge case of the format: a Group 4 fax without PhotometricInterpretation is white is zero,
// so the coded white runs come out white and the black bar black.
TEST_F(TiffReader, Group4FaxWithoutPhotometricReadsBlackOnWhite) {
    const int32_t w = 64, h = 8;
    // Encoder input rows use 1 for white (whiteBit = 1 below); eight bytes per 64-pixel row.
    std::vector<uint8_t> rows(static_cast<size_t>(w / 8) * h, 0xFF);  // 1 = white
    // Byte 2 of rows 2 to 4 is cleared, giving an 8-pixel black bar.
    for (int32_t y = 2; y < 5; ++y) rows[static_cast<size_t>(y) * 8 + 2] = 0x00;  // black at x 16..23
    TCcittParams cp;
    cp.scheme = TCcittScheme::Group4;
    cp.width = w;
    cp.whiteBit = 1;
    TCcittEncoder enc(cp);
    std::vector<uint8_t> coded;
    enc.Reset(coded);
    for (int32_t y = 0; y < h; ++y) enc.EncodeRow(&rows[static_cast<size_t>(y) * 8]);
    enc.Finish();
    TTestPage page = BasicPage(w, h, 1, 1, 0, coded);
    // Compression tag 4 is Group 4; with Photometric erased the reader must pick white-is-zero
    // itself.
    page.Short(ttCompression, 4).Erase(ttPhotometric);
    auto d = Read(BuildTiff({page}));
    ASSERT_FALSE(d->aborting);
    // The default chosen is reported back as photometric 0.
    EXPECT_EQ(d->params.TiffPhotometric, 0);
    EXPECT_EQ(d->params.TiffCompression, 4);
    ASSERT_EQ(d->image->PixelKind(), pk1Bit);
    EXPECT_EQ(d->image->PixelRGB(0, 0), (TRGB{255, 255, 255}));
    EXPECT_EQ(d->image->PixelRGB(20, 3), (TRGB{0, 0, 0}));
    EXPECT_EQ(d->image->PixelRGB(30, 3), (TRGB{255, 255, 255}));
}

TEST_F(TiffReader, LzwPredictorPlanesAndTiles) {
    // 8-bit gray LZW with horizontal differences: 10, +5, +5, +5 -> 10, 15, 20, 25.
    {
        // LZW codes the differences; the reader must first undo LZW, then add each sample to its
        // left neighbour.
        TTestPage p = BasicPage(4, 1, 8, 1, 1, TiffLzwEncodeBytes(std::vector<uint8_t>{10, 5, 5, 5}));
        p.Short(ttCompression, 5).Short(ttPredictor, 2);
        auto d = Read(BuildTiff({p}));
        ASSERT_FALSE(d->aborting);
        // 10 + 5 + 5 + 5 = 25 at the fourth pixel.
        EXPECT_EQ(d->image->PixelRGB(3, 0).r, 25);
    }
    // RGB in three planes, two strips per plane (one row each).
    {
        // The initial two bytes are replaced by the strips set below.
        TTestPage p = BasicPage(2, 2, 8, 3, 2, {1, 2});
        // Strips are listed plane by plane: red rows {1,2} and {3,4}, then green from 11, then
        // blue from 21.
        p.strips = {{1, 2}, {3, 4}, {11, 12}, {13, 14}, {21, 22}, {23, 24}};
        // One row per strip gives two strips per plane; planar configuration 2 stores each sample
        // in its own plane.
        p.Long(ttRowsPerStrip, 1).Short(ttPlanarConfig, 2);
        auto d = Read(BuildTiff({p}));
        ASSERT_FALSE(d->aborting);
        // Pixel (1, 1) takes the second byte of each plane's second strip: red 4, green 14, blue
        // 24.
        EXPECT_EQ(d->image->PixelRGB(1, 1), (TRGB{24, 14, 4}));
        EXPECT_EQ(d->image->PixelRGB(0, 0), (TRGB{21, 11, 1}));
    }
    // 20 x 20 gray image in 16 x 16 tiles; the right and bottom tiles are cut back.
    {
        // A page built tag by tag, with no BasicPage defaults.
        TTestPage p;
        p.Long(ttImageWidth, 20).Long(ttImageLength, 20).Short(ttBitsPerSample, 8).Short(ttPhotometric, 1);
        // 16 x 16 tiles over 20 x 20 pixels give a 2 x 2 grid in row-major order.
        p.Short(ttTileWidth, 16).Short(ttTileLength, 16);
        std::vector<std::vector<uint8_t>> tiles;
        // Every tile holds a full 256 bytes even where it is cut back; levels 50, 100, 150, 200 by
        // tile number.
        for (uint8_t t = 0; t < 4; ++t) tiles.push_back(std::vector<uint8_t>(256, static_cast<uint8_t>(50 * (t + 1))));
        // Tile data at the strip tags' place, then renamed to the tile tags.
        p.strips = tiles;
        auto file = BuildTiff({p});
        // Renames the strip offset and byte count entries to the tile tags in place; the LONG type
        // check narrows the match to directory entries.
        for (size_t i = 0; i + 1 < file.size(); ++i) {
            if (LoadLE16(&file[i]) == ttStripOffsets && LoadLE16(&file[i + 2]) == tfLong) StoreLE16(&file[i], ttTileOffsets);
            if (LoadLE16(&file[i]) == ttStripByteCounts && LoadLE16(&file[i + 2]) == tfLong)
                StoreLE16(&file[i], ttTileByteCounts);
        }
        auto d = Read(file);
        ASSERT_FALSE(d->aborting);
        // Each corner lies in a different tile: top-left 50, top-right 100, bottom-left 150,
        // bottom-right 200.
        EXPECT_EQ(d->image->PixelRGB(0, 0).r, 50);
        EXPECT_EQ(d->image->PixelRGB(19, 0).r, 100);
        EXPECT_EQ(d->image->PixelRGB(0, 19).r, 150);
        EXPECT_EQ(d->image->PixelRGB(19, 19).r, 200);
    }
}

// --- malformed files -----------------------------------------------------------------------

TEST_F(TiffReader, MalformedFilesAbortWithoutCrashing) {
    // A valid base file that the byte-level cases below corrupt.
    const auto good = BuildTiff({BasicPage(4, 2, 8, 1, 1, std::vector<uint8_t>(8, 7))});
    struct Row {
        const char* name;
        std::vector<uint8_t> file;
    };
    std::vector<Row> rows;
    // No bytes at all.
    rows.push_back({"empty", {}});
    // Four bytes stop before the first directory offset.
    rows.push_back({"short header", {'I', 'I', 42, 0}});
    {
        auto f = good;
        // Byte order marks other than II or MM are rejected.
        f[0] = f[1] = 'X';
        rows.push_back({"byte order mark", f});
    }
    {
        auto f = good;
        // A first directory offset of 0 means there are no pages.
        StoreLE32(&f[4], 0);
        rows.push_back({"no directory", f});
    }
    {
        auto f = good;
        // Offset far past the end of the small file.
        StoreLE32(&f[4], 0x7FFFFFF0);
        rows.push_back({"directory outside the file", f});
    }
    // Samples of one pixel with different bit depths, 8, 8 and 4.
    rows.push_back({"differing BitsPerSample",
                    BuildTiff({BasicPage(1, 1, 8, 3, 2, {1, 2, 3}).Set(ttBitsPerSample, tfShort, {8, 8, 4})})});
    rows.push_back({"zero width", BuildTiff({BasicPage(0, 2, 8, 1, 1, {1, 2})})});
    // 200000 x 200000 is 4 x 10^10 pixels; only two data bytes exist.
    rows.push_back({"beyond the pixel budget", BuildTiff({BasicPage(200000, 200000, 8, 1, 1, {1, 2})})});
    {
        TTestPage p = BasicPage(4, 2, 8, 1, 1, std::vector<uint8_t>(8, 7));
        p.strips.clear();
        // The single strip points past the end of the file.
        p.Long(ttStripOffsets, 0x7FFFFFF0).Long(ttStripByteCounts, 8);
        rows.push_back({"strip outside the file", BuildTiff({p})});
    }
    {
        TTestPage p = BasicPage(4, 4, 8, 1, 1, std::vector<uint8_t>(8, 7));
        // Four rows at two rows per strip need two strips, but the data forms only one.
        p.Long(ttRowsPerStrip, 2);  // two strips needed, one present
        rows.push_back({"missing strip", BuildTiff({p})});
    }
    {
        // A directory entry that claims four billion strip offsets.
        TTestPage p = BasicPage(4, 2, 8, 1, 1, std::vector<uint8_t>(8, 7));
        auto f = BuildTiff({p});
        // Each entry is tag (2), type (2), count (4), value (4); offset 4 within the entry is the
        // count. Stepping by 2 keeps to even offsets.
        for (size_t i = 0; i + 12 <= f.size(); i += 2)
            if (LoadLE16(&f[i]) == ttStripOffsets && LoadLE16(&f[i + 2]) == tfLong) StoreLE32(&f[i + 4], 0xFFFFFFFF);
        rows.push_back({"huge tag count", f});
    }
    // Photometric 1 (gray) with three samples per pixel is not a supported combination.
    rows.push_back({"unsupported layout (three-sample gray)", BuildTiff({BasicPage(1, 1, 8, 3, 1, {1, 2, 3})})});
    {
        TTestPage p = BasicPage(4, 2, 8, 1, 1, {0, 1, 2, 3, 4, 5, 6, 7});
        p.Short(ttCompression, 34712);  // JPEG 2000
        rows.push_back({"unknown compression", BuildTiff({p})});
    }
    for (Row& r : rows) {
        SCOPED_TRACE(r.name);
        auto d = Read(r.file);
        // Each case must abort instead of crashing or decoding garbage.
        EXPECT_TRUE(d->aborting);
    }
    // A byte count beyond the end of the file is cut at the end of the file.
    auto f = BuildTiff({BasicPage(4, 2, 8, 1, 1, std::vector<uint8_t>(8, 9))});
    // With one strip the byte count fits in the entry, so offset 8 within it is the count itself.
    for (size_t i = 0; i + 12 <= f.size(); i += 2)
        if (LoadLE16(&f[i]) == ttStripByteCounts && LoadLE16(&f[i + 2]) == tfLong) StoreLE32(&f[i + 8], 0x7FFFFFFF);
    auto d = Read(f);
    EXPECT_FALSE(d->aborting);
    // The clamped strip still holds all eight bytes, so the last pixel reads 9.
    EXPECT_EQ(d->image->PixelRGB(3, 1).r, 9);
}

TEST_F(TiffReader, LzwWithoutDecoderAborts) {
    TTestPage p = BasicPage(4, 1, 8, 1, 1, TiffLzwEncodeBytes(std::vector<uint8_t>{1, 2, 3, 4}));
    p.Short(ttCompression, 5);
    const auto file = BuildTiff({p});
    const TTiffLzwDecoderHook saved = TiffLzwDecoder;
    // Clears both the global hook and the per-call decoder so no LZW decoder is reachable.
    TiffLzwDecoder = nullptr;
    TIOParamsVals params;
    params.TiffDecoder = nullptr;
    auto d = Decode(ReadTiff, file, params);
    // Restored right after the decode, before any expectation, so later tests see the hook again.
    TiffLzwDecoder = saved;
    EXPECT_TRUE(d->aborting);
    // Compression is still reported when decoding aborts.
    EXPECT_EQ(d->params.TiffCompression, 5);
}

TEST_F(TiffReader, ParametersFromTags) {
    TTestPage p = BasicPage(4, 2, 8, 1, 1, std::vector<uint8_t>(8, 7));
    std::string name = "doc";
    // The name is stored without a terminating zero.
    p.Set(ttDocumentName, tfAscii, std::vector<uint32_t>(name.begin(), name.end()));
    p.Set(ttPageNumber, tfShort, {2, 5});
    // The X resolution is the single value 300.
    p.Set(ttXResolution, tfRational, {300});
    // A zero Y resolution must fall back to kScreenDpi, as checked below.
    p.Set(ttYResolution, tfRational, {0});
    p.Set(ttXPosition, tfRational, {4});
    // Resolution unit 3 is centimetres, so values are scaled by 2.54: 300 x 2.54 = 762 dpi.
    p.Short(ttResolutionUnit, 3);
    p.Short(ttOrientation, 6);
    // A big-endian file, so RATIONAL and SHORT values are also read in that order.
    auto d = Read(BuildTiff({p}, false));
    ASSERT_FALSE(d->aborting);
    EXPECT_EQ(d->params.TiffDocumentName, "doc");
    // PageNumber's two values give the page number and the page count.
    EXPECT_EQ(d->params.TiffPageNumber, 2);
    EXPECT_EQ(d->params.TiffPageCount, 5);
    EXPECT_EQ(d->params.DpiX, 762);          // 300 per centimetre
    EXPECT_EQ(d->params.DpiY, kScreenDpi);   // 0: the screen's resolution
    EXPECT_EQ(d->params.TiffXPos, 10);       // trunc(4 x 2.54)
    EXPECT_EQ(d->params.TiffOrientation, 6);
    EXPECT_EQ(d->params.Width, 4);
    EXPECT_EQ(d->params.Height, 2);
}

// --- files written by peers ----------------------------------------------------------------

// Reads `file` with our reader after a peer wrote it; compared with `expected` (exact unless JPEG).
void ExpectPeerFileReads(const fs::path& file, const TImageBuffer& expected, int tolerance) {
    TImageIO io;
    io.LoadFromFile(file.string());
    // ASSERT in a void helper returns only from the helper, so the calling test continues.
    ASSERT_FALSE(io.Aborting) << file;
    const int diff = MaxPixelDiff(io.Image(), expected);
    // MaxPixelDiff returns a negative value when the sizes differ.
    EXPECT_GE(diff, 0) << file << ": size differs";
    EXPECT_LE(diff, tolerance) << file;
}

// libtiff's own decode of `file` (through tiff2rgba into a plain RGBA file).
bool LibtiffDecode(const fs::path& file, const fs::path& scratch, TImageIO& out) {
    // Asks libtiff to write an uncompressed RGBA copy, which this reader then loads as the
    // reference.
    if (RunTool("tiff2rgba -c none " + Quote(file) + " " + Quote(scratch)) != 0) return false;
    out.LoadFromFile(scratch.string());
    // False when the tool fails or its output does not load.
    return !out.Aborting;
}

TEST_F(TiffReader, ReadsWhatLibtiffToolsWrite) {
    LUMA_NEEDS_TESTDATA();
    // Only tiffcp is checked here, although JPEG rows below also call tiff2rgba.
    if (!HaveTool("tiffcp")) GTEST_SKIP() << "tiffcp (libtiff-tools) not installed";
    TempDir tmp;
    const fs::path dir = TestDataDir() / "tiff";
    // Colour variants from an RGB source, bilevel ones from a black-and-white source.
    TImageIO rgb;
    // Our decodes of the uncompressed sources are the expected images for every lossless variant.
    rgb.LoadFromFile((dir / "hopper.tif").string());
    TImageIO bw;
    bw.LoadFromFile((dir / "sample-monob-raw.tiff").string());
    ASSERT_FALSE(rgb.Aborting);
    ASSERT_FALSE(bw.Aborting);
    struct Row {
        const char* option;
        bool bilevel;
        int tolerance;
    };
    // Each option string follows -c; the JPEG row also passes -r 16 rows per strip.
    const Row rows[] = {{"lzw:2", false, 0},  {"packbits", false, 0}, {"none", false, 0}, {"jpeg -r 16", false, 2},
                        {"lzw", true, 0},     {"g3", true, 0},        {"g3:2d", true, 0}, {"g3:2d:fill", true, 0},
                        {"g4", true, 0},      {"packbits", true, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.option);
        const fs::path source = dir / (r.bilevel ? "sample-monob-raw.tiff" : "hopper.tif");
        // The option text, spaces and colons included, becomes part of the file name, hence the
        // quoting.
        const fs::path out = tmp / (std::string(r.bilevel ? "bw-" : "rgb-") + r.option + ".tif");
        ASSERT_EQ(RunTool("tiffcp -c " + std::string(r.option) + " " + Quote(source) + " " + Quote(out)), 0);
        // Lossless output must match the source exactly; JPEG is compared with libtiff's own
        // decode.
        if (r.tolerance == 0) {
            ExpectPeerFileReads(out, r.bilevel ? bw.Image() : rgb.Image(), 0);
        } else {
            TImageIO theirs;
            ASSERT_TRUE(LibtiffDecode(out, tmp / "peer.tif", theirs));
            ExpectPeerFileReads(out, theirs.Image(), r.tolerance);
        }
    }
    // Fill order 2 and several strips.
    const fs::path lsb = tmp / "g4-lsb.tif";
    // -f lsb2msb writes fill order 2 and -r 7 gives several strips of 7 rows.
    ASSERT_EQ(RunTool("tiffcp -f lsb2msb -r 7 -c g4 " + Quote(dir / "sample-monob-raw.tiff") + " " + Quote(lsb)), 0);
    ExpectPeerFileReads(lsb, bw.Image(), 0);
    // Tiles, and planes.
    const fs::path tiled = tmp / "tiled.tif";
    // -t writes tiles of 32 x 48 pixels, so hopper's edges fall in partial tiles.
    ASSERT_EQ(RunTool("tiffcp -t -w 32 -l 48 -c lzw " + Quote(dir / "hopper.tif") + " " + Quote(tiled)), 0);
    ExpectPeerFileReads(tiled, rgb.Image(), 0);
    const fs::path planes = tmp / "planes.tif";
    // -p separate stores each sample in its own plane, in strips of 16 rows.
    ASSERT_EQ(RunTool("tiffcp -p separate -r 16 -c packbits " + Quote(dir / "hopper.tif") + " " + Quote(planes)), 0);
    ExpectPeerFileReads(planes, rgb.Image(), 0);
}

TEST_F(TiffReader, ReadsRawFaxWrappedByFax2tiff) {
    if (!HaveTool("fax2tiff")) GTEST_SKIP() << "fax2tiff (libtiff-tools) not installed";
    // A 1728-pixel fax page coded by our Group 3 encoder with end-of-line codes.
    const int32_t w = 1728, h = 40;
    // 1728 pixels pack into 216 bytes, with no padding.
    const size_t rowBytes = w / 8;
    std::vector<uint8_t> rows(rowBytes * h, 0xFF);
    // Each row clears bytes at x = (y x 13) mod 200 and every 300 pixels after, giving 8-pixel
    // black marks that move from row to row.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = (y * 13) % 200; x < 1728; x += 300) rows[static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x) / 8] = 0;
    TCcittParams cp;
    cp.scheme = TCcittScheme::Group3;
    cp.width = w;
    // End-of-line codes before each row, as the raw Group 3 input to fax2tiff expects here.
    cp.endOfLineBeforeRows = true;
    TCcittEncoder enc(cp);
    std::vector<uint8_t> coded;
    enc.Reset(coded);
    for (int32_t y = 0; y < h; ++y) enc.EncodeRow(&rows[static_cast<size_t>(y) * rowBytes]);
    enc.Finish();
    TempDir tmp;
    // The raw coded bytes are written with no TIFF wrapper.
    WriteFileBytes(tmp / "page.g3", ToString(coded));
    // Output: Group 4, Group 3 one- and two-dimensional (fill order 2 by default), uncompressed.
    int i = 0;
    for (const char* option : {"-8", "-7 -5", "-7 -6", "-7 -6 -m", "-u"}) {
        SCOPED_TRACE(option);
        const fs::path out = tmp / ("page" + std::to_string(i++) + ".tif");
        // The input flags stay fixed; only the output option varies.
        ASSERT_EQ(RunTool(std::string("fax2tiff -3 -1 -M ") + option + " -o " + Quote(out) + " " + Quote(tmp / "page.g3")), 0);
        TImageIO io;
        io.LoadFromFile(out.string());
        ASSERT_FALSE(io.Aborting);
        ASSERT_EQ(io.Image().Width(), w);
        ASSERT_EQ(io.Image().Height(), h);
        // The 1-bit buffer rows must be byte-identical to the encoder's input, which shows the
        // buffer packs pixels the same way, 1 for white.
        for (int32_t y = 0; y < h; ++y)
            ASSERT_EQ(std::memcmp(io.Image().ScanLine(y), &rows[static_cast<size_t>(y) * rowBytes], rowBytes), 0) << y;
    }
}

TEST_F(TiffReader, ReadsWhatImageMagickWrites) {
    LUMA_NEEDS_TESTDATA();
    // JPEG rows also need tiff2rgba and are skipped without it.
    if (!HaveTool("convert")) GTEST_SKIP() << "ImageMagick not installed";
    TempDir tmp;
    const fs::path src = TestDataDir() / "tiff" / "hopper.tif";
    TImageIO rgb;
    rgb.LoadFromFile(src.string());
    struct Row {
        const char* options;
        int tolerance;
    };
    // -endian MSB writes a big-endian file; JPEG at quality 90 is lossy and gets tolerance 2.
    const Row rows[] = {{"-compress lzw", 0}, {"-compress none", 0}, {"-compress rle", 0},
                        {"-endian MSB -compress lzw", 0}, {"-compress jpeg -quality 90", 2}};
    int i = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.options);
        const fs::path out = tmp / ("im" + std::to_string(i++) + ".tif");
        ASSERT_EQ(RunTool("convert " + Quote(src) + " " + r.options + " " + Quote(out)), 0);
        if (r.tolerance == 0) {
            ExpectPeerFileReads(out, rgb.Image(), 0);
        } else if (HaveTool("tiff2rgba")) {
            TImageIO theirs;
            ASSERT_TRUE(LibtiffDecode(out, tmp / "peer.tif", theirs));
            ExpectPeerFileReads(out, theirs.Image(), r.tolerance);
        }
    }
    // A 16-colour palette image: compared with ImageMagick's own decode of it.
    const fs::path pal = tmp / "pal.tif";
    // A 16-colour palette at 4 bits per sample.
    ASSERT_EQ(RunTool("convert " + Quote(src) + " -colors 16 -type Palette -depth 4 " + Quote(pal)), 0);
    const fs::path back = tmp / "pal.bmp";
    // Converting the palette file to true colour gives ImageMagick's own decode as the reference.
    ASSERT_EQ(RunTool("convert " + Quote(pal) + " -type TrueColor " + Quote(back)), 0);
    TImageIO expected;
    expected.LoadFromFile(back.string());
    ASSERT_FALSE(expected.Aborting);
    // Palette lookup is lossless, so the match must be exact.
    ExpectPeerFileReads(pal, expected.Image(), 0);
}

}  // namespace
}  // namespace luma::test

namespace luma::test {
namespace {

// With TiffAdjustOrientation every orientation of the same fax comes out like the upright one (the
// suite's eight files were scanned apart, so a few edge pixels differ; unturned, a sixth do).
TEST_F(TiffReader, AdjustOrientationTurnsPagesUpright) {
    LUMA_NEEDS_TESTDATA();
    const fs::path dir = TestDataDir() / "tiff";
    if (!fs::exists(dir / "g4_orientation_1.tif")) GTEST_SKIP() << "no test data";
    TImageIO upright;
    upright.LoadFromFile((dir / "g4_orientation_1.tif").string());
    ASSERT_FALSE(upright.Aborting);
    for (int o = 2; o <= 8; ++o) {
        SCOPED_TRACE(o);
        TImageIO io;
        // Must be set before loading; the reader reads it during decode.
        io.Params().TiffAdjustOrientation = true;
        io.LoadFromFile((dir / ("g4_orientation_" + std::to_string(o) + ".tif")).string());
        ASSERT_FALSE(io.Aborting);
        // The reported orientation is still the tag value after the page is turned.
        EXPECT_EQ(io.Params().TiffOrientation, o);
        // After turning, the width and height must equal the upright page's, including
        // orientations that swap the axes.
        ASSERT_EQ(io.Image().Width(), upright.Image().Width());
        ASSERT_EQ(io.Image().Height(), upright.Image().Height());
        const std::vector<TRGB> a = PixelsOf(io.Image()), b = PixelsOf(upright.Image());
        size_t differing = 0;
        for (size_t i = 0; i < a.size(); ++i) differing += a[i] == b[i] ? 0 : 1;
        // Fewer than 1 in 100 pixels may differ; unturned pages would differ in about a sixth of
        // them.
        EXPECT_LT(differing, a.size() / 100);
    }
}

}  // namespace
}  // namespace luma::test
