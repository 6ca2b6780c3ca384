// TIFF writer: the parameter rewrites, the file layout, round trips through our reader, and every
// compression and photometric it produces checked by libtiff's tools.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <exiv2/exiv2.hpp>

#include "formats/camera_data.h"
#include "formats/image_io.h"
#include "formats/tiff.h"
#include "jpeg_png_test_util.h"
#include "tiff_test_support.h"

namespace luma::test {
namespace {

namespace fs = std::filesystem;

using TiffWriter = ::testing::Test;

// The directory of a file we wrote: tag -> (type, count, value field), in file order.
struct TWrittenEntry {
    // tag, type and count are decoded as in the file, while value is the raw 4-byte value field
    // read as one little-endian 32-bit number. For an inline SHORT the number sits in the low 16
    // bits with zero padding above, which is why the tests mask with 0xFFFF. For an out-of-line
    // value it is a file offset.
    uint16_t tag, type;
    uint32_t count, value;
};
struct TWrittenFile {
    // The file offset of the first directory, copied from header bytes 4..7.
    uint32_t dirOffset = 0;
    std::vector<TWrittenEntry> entries;
    // Linear search returning the first entry with that tag, or nullptr. Several tests dereference
    // the result directly, so for them the tag must be present.
    const TWrittenEntry* Find(uint16_t tag) const {
        for (const auto& e : entries)
            if (e.tag == tag) return &e;
        return nullptr;
    }
};

// Reads only the first directory and assumes a little-endian file. The header checks are EXPECTs,
// so a mismatch is reported but parsing goes on.
TWrittenFile ParseDirectory(const std::vector<uint8_t>& f) {
    TWrittenFile out;
    EXPECT_GE(f.size(), 8u);
    EXPECT_EQ(f[0], 'I');
    EXPECT_EQ(LoadLE16(&f[2]), 42);
    out.dirOffset = LoadLE32(&f[4]);
    // A directory offset too near the end yields an empty entry list instead of reading the count
    // out of range.
    if (out.dirOffset + 2 > f.size()) return out;
    const uint16_t n = LoadLE16(&f[out.dirOffset]);
    for (uint16_t i = 0; i < n; ++i) {
        // Entries are 12 bytes each, after the 2-byte count. For example, with dirOffset 100 entry
        // 3 starts at 100 + 2 + 36 = 138.
        const uint8_t* p = &f[out.dirOffset + 2 + 12u * i];
        out.entries.push_back({LoadLE16(p), LoadLE16(p + 2), LoadLE32(p + 4), LoadLE32(p + 8)});
    }
    // The next-directory link follows the n entries. Every file written here must have exactly one
    // page, so this link must be zero.
    EXPECT_EQ(LoadLE32(&f[out.dirOffset + 2 + 12u * n]), 0u);  // no next directory
    return out;
}

std::unique_ptr<TImageBuffer> Gradient(int32_t w = 67, int32_t h = 33) { return MakeGradient(w, h); }

// A 1-bit picture with text-like blocks (1 = white).
std::unique_ptr<TImageBuffer> Bilevel(int32_t w = 203, int32_t h = 41) {
    // Every bit is set or cleared explicitly, so the result does not depend on what Allocate
    // leaves in the row.
    auto image = std::make_unique<TImageBuffer>();
    image->Allocate(w, h, pk1Bit);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = image->ScanLine(y);
        for (int32_t x = 0; x < w; ++x) {
            // Black on the diagonal bands where (x/5 + y/3) % 4 == 0, plus a solid block over x
            // 101..119 for rows below 11.
            const bool black = ((x / 5 + y / 3) % 4 == 0) || (x > 100 && x < 120 && y > 10);
            if (black) {
                // Bits are packed most significant first. For x = 10 this is byte 1 with mask 0x80
                // >> 2 = 0x20.
                row[x / 8] = static_cast<uint8_t>(row[x / 8] & ~(0x80 >> (x % 8)));
            } else {
                row[x / 8] = static_cast<uint8_t>(row[x / 8] | (0x80 >> (x % 8)));
            }
        }
    }
    return image;
}

// A picture of exactly `colors` colours.
std::unique_ptr<TImageBuffer> FewColours(int32_t colors, int32_t w = 50, int32_t h = 20) {
    auto image = std::make_unique<TImageBuffer>();
    image->Allocate(w, h, pk24RGB);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // Colour indices change every 4 pixels across and by 3 per row. At the default 50 by
            // 20 they reach at most 12 + 3 * 19 = 69, so all indices appear only when colors is 70
            // or less.
            const int32_t i = (x / 4 + y * 3) % colors;
            uint8_t* p = image->ScanLine(y) + x * 3;
            // i * 13 taken mod 256 is distinct for every i below 256 because 13 is odd, so two
            // indices never share a colour.
            p[0] = static_cast<uint8_t>(i * 13);
            p[1] = static_cast<uint8_t>(255 - i * 9);
            p[2] = static_cast<uint8_t>(i * 40 % 256);
        }
    return image;
}

// params is a non-const reference, and later tests read it again after writing. aborted may stay
// null.
std::vector<uint8_t> Write(const TImageBuffer& image, TIOParamsVals& params, bool* aborted = nullptr) {
    return Encode(WriteTiff, image, params, nullptr, aborted);
}

// --- parameter rewrites (the format's edge cases) ------------------------------------------

TEST_F(TiffWriter, FourBitPaletteRewriteHas48ColorMapValues) {
    LUMA_NEEDS_TESTDATA();
    const fs::path file = TestDataDir() / "tiff" / "flower-palette-04.tif";
    if (!fs::exists(file)) GTEST_SKIP() << "no test data";
    TImageIO io;
    io.LoadFromFile(file.string());
    ASSERT_FALSE(io.Aborting);
    TMemoryOutput out;
    io.SaveToStream(ftTIFF, out);
    ASSERT_FALSE(io.Aborting);
    const TWrittenFile w = ParseDirectory(out.Bytes());
    const TWrittenEntry* map = w.Find(ttColorMap);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->type, tfShort);
    // A palette ColorMap holds three arrays (red, green, blue) of 2^bits entries each. At 4 bits
    // that is 3 * 16 = 48 SHORTs.
    EXPECT_EQ(map->count, 48u);
    // A single-sample BitsPerSample fits inline, so value is the bit depth itself.
    EXPECT_EQ(w.Find(ttBitsPerSample)->value, 4u);
    EXPECT_EQ(w.Find(ttPhotometric)->value, 3u);
    // The save updates the caller's params with the palette size it wrote.
    EXPECT_EQ(io.Params().ColorMapCount, 16);
    // Read back: the image has at most 16 colours and matches the source within its palette.
    auto back = Decode(ReadTiff, out.Bytes());
    ASSERT_FALSE(back->aborting);
    EXPECT_EQ(MaxPixelDiff(*back->image, io.Image()), 0);
}

TEST_F(TiffWriter, LzwRgbRewriteUsesPredictor) {
    LUMA_NEEDS_TESTDATA();
    const fs::path file = TestDataDir() / "tiff" / "hopper_lzw.tif";
    if (!fs::exists(file)) GTEST_SKIP() << "no test data";
    TImageIO io;
    io.LoadFromFile(file.string());
    ASSERT_FALSE(io.Aborting);
    TMemoryOutput out;
    io.SaveToStream(ftTIFF, out);
    const TWrittenFile w = ParseDirectory(out.Bytes());
    // 5 is LZW in the TIFF compression codes.
    EXPECT_EQ(w.Find(ttCompression)->value & 0xFFFF, 5u);
    ASSERT_NE(w.Find(ttPredictor), nullptr);
    // Predictor 2 is horizontal differencing.
    EXPECT_EQ(w.Find(ttPredictor)->value & 0xFFFF, 2u);
    auto back = Decode(ReadTiff, out.Bytes());
    EXPECT_EQ(MaxPixelDiff(*back->image, io.Image()), 0);
}

TEST_F(TiffWriter, Group4FaxRewriteIsWhiteIsZero) {
    LUMA_NEEDS_TESTDATA();
    const fs::path file = TestDataDir() / "tiff" / "hopper_g4.tif";
    if (!fs::exists(file)) GTEST_SKIP() << "no test data";
    TImageIO io;
    io.LoadFromFile(file.string());
    ASSERT_FALSE(io.Aborting);
    TMemoryOutput out;
    io.SaveToStream(ftTIFF, out);
    const TWrittenFile w = ParseDirectory(out.Bytes());
    // 4 is CCITT Group 4. The writer must also switch the photometric to 0 (WhiteIsZero) without a
    // colour map.
    EXPECT_EQ(w.Find(ttCompression)->value & 0xFFFF, 4u);
    EXPECT_EQ(w.Find(ttPhotometric)->value & 0xFFFF, 0u);
    EXPECT_EQ(w.Find(ttColorMap), nullptr);
    auto back = Decode(ReadTiff, out.Bytes());
    ASSERT_EQ(back->image->PixelKind(), pk1Bit);
    EXPECT_EQ(MaxPixelDiff(*back->image, io.Image()), 0);
}

TEST_F(TiffWriter, GrayJpegBecomesEightBitBlackIsZero) {
    LUMA_NEEDS_TESTDATA();
    const fs::path file = TestDataDir() / "jpeg" / "hopper_gray.jpg";
    TImageIO io;
    if (fs::exists(file)) {
        io.LoadFromFile(file.string());
    } else {
        // The same parameters a gray JPEG read leaves.
        io.Image().Allocate(8, 8, pk24RGB);
        io.Image().Fill(MakeColor(90, 90, 90));
        io.Params().BitsPerSample = 8;
        io.Params().SamplesPerPixel = 1;
    }
    ASSERT_FALSE(io.Aborting);
    ASSERT_EQ(io.Params().SamplesPerPixel, 1);
    TMemoryOutput out;
    io.SaveToStream(ftTIFF, out);
    const TWrittenFile w = ParseDirectory(out.Bytes());
    // 1 is BlackIsZero: a plain 8-bit gray image, not a palette.
    EXPECT_EQ(w.Find(ttPhotometric)->value & 0xFFFF, 1u);
    EXPECT_EQ(w.Find(ttBitsPerSample)->value & 0xFFFF, 8u);
    EXPECT_EQ(w.Find(ttSamplesPerPixel)->value & 0xFFFF, 1u);
    EXPECT_EQ(w.Find(ttColorMap), nullptr);
    EXPECT_EQ(io.Params().TiffPhotometric, 1);
    auto back = Decode(ReadTiff, out.Bytes());
    EXPECT_EQ(MaxPixelDiff(*back->image, io.Image()), 0);
}

TEST_F(TiffWriter, SixteenBitRgbIsWrittenAsEightBit) {
    LUMA_NEEDS_TESTDATA();
    const fs::path file = TestDataDir() / "tiff" / "rgb-3c-16b.tiff";
    if (!fs::exists(file)) GTEST_SKIP() << "no test data";
    TImageIO io;
    io.LoadFromFile(file.string());
    ASSERT_FALSE(io.Aborting);
    ASSERT_EQ(io.Params().BitsPerSample, 16);
    TMemoryOutput out;
    io.SaveToStream(ftTIFF, out);
    // Saving rewrites the caller's params from 16 to 8 bits per sample.
    EXPECT_EQ(io.Params().BitsPerSample, 8);
    EXPECT_EQ(io.Params().SamplesPerPixel, 3);
    const TWrittenFile w = ParseDirectory(out.Bytes());
    // Three SHORTs take 6 bytes, so the value field is an offset. Only the count can be checked
    // here.
    EXPECT_EQ(w.Find(ttBitsPerSample)->count, 3u);
    EXPECT_EQ(w.Find(ttPhotometric)->value & 0xFFFF, 2u);
}

TEST_F(TiffWriter, OneBitImagesNeverGetAColorMap) {
    // A two-colour picture written as 1 bit: the darker colour becomes black.
    auto image = std::make_unique<TImageBuffer>();
    image->Allocate(16, 4, pk24RGB);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            uint8_t* p = image->ScanLine(y) + x * 3;
            const bool dark = x < 8;
            // The left half is darker, with low green, and must come out black. The bright right
            // half must come out white.
            p[0] = dark ? 120 : 10;  // dark navy vs. bright yellow
            p[1] = dark ? 0 : 230;
            p[2] = dark ? 20 : 240;
        }
    // Compression 0 writes uncompressed, 4 writes Group 4 and 5 writes LZW, all from the same
    // request for a 1-bit palette.
    for (int32_t compression : {0, 4, 5}) {
        SCOPED_TRACE(compression);
        TIOParamsVals params;
        params.BitsPerSample = 1;
        params.SamplesPerPixel = 1;
        params.TiffPhotometric = 3;
        params.TiffCompression = static_cast<uint8_t>(compression);
        const auto bytes = Write(*image, params);
        const TWrittenFile w = ParseDirectory(bytes);
        EXPECT_EQ(w.Find(ttColorMap), nullptr);
        EXPECT_EQ(w.Find(ttBitsPerSample)->value & 0xFFFF, 1u);
        auto back = Decode(ReadTiff, bytes);
        ASSERT_EQ(back->image->PixelKind(), pk1Bit);
        EXPECT_EQ(back->image->PixelRGB(0, 0), (TRGB{0, 0, 0}));
        EXPECT_EQ(back->image->PixelRGB(15, 3), (TRGB{255, 255, 255}));
    }
}

// --- file layout ---------------------------------------------------------------------------

TEST_F(TiffWriter, DirectoryLayout) {
    auto image = FewColours(5);
    TIOParamsVals params;
    params.BitsPerSample = 8;
    params.SamplesPerPixel = 1;
    params.TiffDocumentName = "a document";
    params.TiffImageDescription = "abc";
    params.TiffPageName = "page one";
    params.TiffPageNumber = 1;
    params.TiffPageCount = 3;
    params.TiffXPos = 2;
    params.DpiX = 300;
    params.DpiY = 200;
    // Compression parameter 8 is written as PackBits, tag value 32773 (see the variant table).
    params.TiffCompression = 8;
    const auto f = Write(*image, params);
    const TWrittenFile w = ParseDirectory(f);
    // The directory must start on a word boundary.
    EXPECT_EQ(w.dirOffset % 2, 0u);
    // Entries must be in strictly ascending tag order.
    for (size_t i = 1; i < w.entries.size(); ++i) EXPECT_LT(w.entries[i - 1].tag, w.entries[i].tag);
    // The strip lies between the header's values and the directory; values before the directory.
    const uint32_t strip = w.Find(ttStripOffsets)->value;
    // The strip must end no later than the directory starts.
    EXPECT_LT(strip + w.Find(ttStripByteCounts)->value, w.dirOffset + 1);
    // The 11-byte document name is stored out of line before the strip. The page name is stored
    // after it, so values are written on both sides of the strip.
    EXPECT_LT(w.Find(ttDocumentName)->value, strip);
    EXPECT_GT(w.Find(ttPageName)->value, strip);
    // "abc" plus its zero byte is exactly 4 bytes, so it fits in the value field.
    EXPECT_EQ(w.Find(ttImageDescription)->count, 4u);  // inline, with its zero byte
    EXPECT_EQ(w.Find(ttCompression)->value & 0xFFFF, 32773u);
    // PageNumber is two SHORTs packed into one field: page 1 in the low half and the count 3 in
    // the high half, 1 + 3 * 65536 = 196609.
    EXPECT_EQ(w.Find(ttPageNumber)->value, 1u | (3u << 16));
    EXPECT_EQ(w.Find(ttT4Options), nullptr);
    EXPECT_EQ(w.Find(ttIptc), nullptr);  // no records: no entry
    const uint32_t xres = w.Find(ttXResolution)->value;
    // A RATIONAL resolution is stored as numerator 300 over denominator 1.
    EXPECT_EQ(LoadLE32(&f[xres]), 300u);
    EXPECT_EQ(LoadLE32(&f[xres + 4]), 1u);
    const uint32_t xpos = w.Find(ttXPosition)->value;
    // A position of 2 is stored as 20000 / 10000, not 2 / 1.
    EXPECT_EQ(LoadLE32(&f[xpos]), 20000u);
    EXPECT_EQ(LoadLE32(&f[xpos + 4]), 10000u);

    auto back = Decode(ReadTiff, f);
    ASSERT_FALSE(back->aborting);
    EXPECT_EQ(back->params.TiffDocumentName, "a document");
    EXPECT_EQ(back->params.TiffPageName, "page one");
    EXPECT_EQ(back->params.TiffPageCount, 3);
    EXPECT_EQ(back->params.DpiY, 200);
    EXPECT_EQ(back->params.TiffXPos, 2);
    EXPECT_EQ(MaxPixelDiff(*back->image, *image), 0);
}

TEST_F(TiffWriter, IptcRecordsTravelAsOneLongBlock) {
    auto image = Gradient(8, 4);
    TIOParamsVals params;
    params.IptcInfo.AddString(2, 120, "a caption");
    const auto f = Write(*image, params);
    const std::vector<uint8_t> block = params.IptcInfo.SaveToIptcStream();
    const TWrittenFile w = ParseDirectory(f);
    const TWrittenEntry* iptc = w.Find(ttIptc);
    ASSERT_NE(iptc, nullptr);
    EXPECT_EQ(iptc->type, tfLong);
    // The IPTC block is padded up to whole LONGs. A 17-byte block, for instance, becomes (17 + 3)
    // / 4 = 5 LONGs.
    EXPECT_EQ(iptc->count, (block.size() + 3) / 4);
    auto back = Decode(ReadTiff, f);
    ASSERT_EQ(back->params.IptcInfo.Count(), 1);
    EXPECT_EQ(back->params.IptcInfo.StringItem(0), "a caption");
}

// The entries of the directory at `offset` of a file we wrote.
std::vector<TWrittenEntry> SubDirectory(const std::vector<uint8_t>& f, uint32_t offset) {
    std::vector<TWrittenEntry> entries;
    // Unlike ParseDirectory, this also requires the entries and the 4-byte link to fit in the
    // file, and returns nothing otherwise. The link itself is not checked.
    if (offset + 2 > f.size()) return entries;
    const uint16_t n = LoadLE16(&f[offset]);
    if (offset + 2 + 12u * n + 4 > f.size()) return entries;
    for (uint16_t i = 0; i < n; ++i) {
        const uint8_t* p = &f[offset + 2 + 12u * i];
        entries.push_back({LoadLE16(p), LoadLE16(p + 2), LoadLE32(p + 4), LoadLE32(p + 8)});
    }
    return entries;
}

// A big-endian EXIF block (as many cameras write it) comes out in the file's own little-endian
// directories, with the profile and XMP as their tags; nothing outside the kept fields follows.
TEST_F(TiffWriter, KeptCameraDataGoesIntoTheFilesOwnDirectories) {
    Exiv2::ExifData exif;
    exif["Exif.Image.Artist"] = "Ada";
    // Orientation must not reach the file's directory; the test checks its absence.
    exif["Exif.Image.Orientation"] = uint16_t{6};  // the page's own orientation handling decides
    exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
    exif["Exif.Photo.ISOSpeedRatings"] = uint16_t{200};
    exif["Exif.GPSInfo.GPSLatitude"] = "48/1 51/1 24/1";
    Exiv2::Blob block;
    Exiv2::ExifParser::encode(block, Exiv2::bigEndian, exif);
    // 'M' confirms that exiv2 encoded the block big-endian, so the writer has to re-encode it.
    ASSERT_EQ(block[0], 'M');
    std::vector<uint8_t> icc(300, 7);
    // Bytes 16..19 of an ICC header are its data colour space signature.
    std::memcpy(icc.data() + 16, "RGB ", 4);  // an RGB profile, as far as its header says
    const std::string xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";

    auto image = Gradient(8, 4);
    TIOParamsVals params;
    AddExifMarker(params.JpegMarkers, block);
    AddXmpMarker(params.JpegMarkers, xmp);
    AddIccMarkers(params.JpegMarkers, icc);
    const auto f = Write(*image, params);
    const TWrittenFile w = ParseDirectory(f);
    for (size_t i = 1; i < w.entries.size(); ++i) EXPECT_LT(w.entries[i - 1].tag, w.entries[i].tag);
    EXPECT_EQ(w.Find(ttOrientation), nullptr);
    // 315 is the TIFF Artist tag.
    const TWrittenEntry* artist = w.Find(315);
    ASSERT_NE(artist, nullptr);
    EXPECT_EQ(artist->count, 4u);  // "Ada" and its zero byte, inline
    // Stored inline in little-endian order: 'A' in the lowest byte and the zero terminator in the
    // highest.
    EXPECT_EQ(artist->value, 'A' | ('d' << 8) | ('a' << 16));
    const TWrittenEntry* profile = w.Find(ttIccProfile);
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->type, tfUndefined);
    // Both the profile and the XMP value are offsets into the file, with count bytes at each.
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + profile->value, f.begin() + profile->value + profile->count), icc);
    const TWrittenEntry* packet = w.Find(ttXmp);
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(packet->type, tfByte);
    EXPECT_EQ(std::string(f.begin() + packet->value, f.begin() + packet->value + packet->count), xmp);

    ASSERT_NE(w.Find(ttExifIfd), nullptr);
    const std::vector<TWrittenEntry> photo = SubDirectory(f, w.Find(ttExifIfd)->value);
    // Exactly two Exif entries are kept, in ascending tag order: ExposureTime (0x829A) before ISO
    // (0x8827).
    ASSERT_EQ(photo.size(), 2u);
    EXPECT_EQ(photo[0].tag, 0x829A);  // ExposureTime, 1/250 in this file's byte order
    // The RATIONAL now lies out of line in little-endian order, although the source block was
    // big-endian.
    EXPECT_EQ(LoadLE32(&f[photo[0].value]), 1u);
    EXPECT_EQ(LoadLE32(&f[photo[0].value + 4]), 250u);
    EXPECT_EQ(photo[1].tag, 0x8827);  // ISO, inline
    EXPECT_EQ(photo[1].value & 0xFFFF, 200u);
    ASSERT_NE(w.Find(ttGpsIfd), nullptr);
    const std::vector<TWrittenEntry> gps = SubDirectory(f, w.Find(ttGpsIfd)->value);
    ASSERT_EQ(gps.size(), 1u);
    EXPECT_EQ(gps[0].count, 3u);
    // GPSLatitude is 3 RATIONALs, 24 bytes. Offset 8 is the second numerator, 51.
    EXPECT_EQ(LoadLE32(&f[gps[0].value + 8]), 51u);

    auto back = Decode(ReadTiff, f);
    ASSERT_FALSE(back->aborting);
    EXPECT_EQ(MaxPixelDiff(*back->image, *image), 0);

    // A black-and-white page keeps the camera data but not the RGB profile.
    params.BitsPerSample = params.SamplesPerPixel = 1;
    const TWrittenFile bilevel = ParseDirectory(Write(*Bilevel(), params));
    EXPECT_EQ(bilevel.Find(ttIccProfile), nullptr);
    EXPECT_NE(bilevel.Find(ttXmp), nullptr);
    EXPECT_NE(bilevel.Find(ttExifIfd), nullptr);
}

// A crafted block whose entries all share one large value does not multiply it in the file.
TEST_F(TiffWriter, SharedExifValuesAreNotMultiplied) {
    constexpr uint16_t kEntries = 200;
    constexpr uint32_t kValueSize = 60000;
    // 8-byte header, 18-byte IFD0 (count, one entry, link), then the Exif directory's 2-byte
    // count, 200 entries of 12 bytes and its 4-byte link: 2432 bytes.
    std::vector<uint8_t> block(8 + 18 + 2 + 12 * kEntries + 4, 0);
    block[0] = block[1] = 'I';
    StoreLE16(&block[2], 42);
    StoreLE32(&block[4], 8);
    StoreLE16(&block[8], 1);  // IFD0: only the link to the Exif directory
    StoreLE16(&block[10], ttExifIfd);
    StoreLE16(&block[12], tfLong);
    StoreLE32(&block[14], 1);
    // The Exif directory starts right after IFD0, at 8 + 18 = 26.
    StoreLE32(&block[18], 26);
    StoreLE16(&block[26], kEntries);
    // value is 2432, the end of the directories. Every entry points at this same 60000-byte run
    // appended below.
    const auto value = static_cast<uint32_t>(block.size());
    for (uint16_t i = 0; i < kEntries; ++i) {
        uint8_t* e = &block[28 + 12u * i];
        StoreLE16(e, static_cast<uint16_t>(0xA500 + i));
        StoreLE16(e + 2, tfUndefined);
        StoreLE32(e + 4, kValueSize);
        StoreLE32(e + 8, value);
    }
    block.resize(block.size() + kValueSize, 0x55);

    auto image = Gradient(8, 4);
    TIOParamsVals params;
    AddExifMarker(params.JpegMarkers, block);
    ASSERT_EQ(params.JpegMarkers.Count(), 1);
    const auto f = Write(*image, params);
    // Copying the value once per entry would give about 200 * 60000 = 12 MB. The limit is twice
    // the block, about 125 KB.
    EXPECT_LT(f.size(), 2 * block.size());
    auto back = Decode(ReadTiff, f);
    EXPECT_FALSE(back->aborting);
}

TEST_F(TiffWriter, ShortWriteLeavesNoDirectory) {
    auto image = Gradient(200, 100);
    TIOParamsVals params;
    bool aborting = false;
    TMemoryOutput out(5000);
    out.SetAbortFlag(&aborting);
    TIOProgress progress(aborting, nullptr);
    // The output is built with 5000 and an abort flag, and the writer is called directly. The test
    // expects the abort flag to end up set.
    WriteTiff(out, *image, params, nullptr, progress);
    EXPECT_TRUE(aborting);
    ASSERT_GE(out.Bytes().size(), 8u);
    // After the aborted write, the header's first-directory link must still be zero.
    EXPECT_EQ(LoadLE32(&out.Bytes()[4]), 0u);
}

// --- every variant: our reader and libtiff agree -------------------------------------------

struct TVariant {
    // compression and photometric are the writer parameters. fileCompression and filePhotometric
    // are the tag values expected in the file; for example parameter 10 is written as Deflate 8
    // and RGB with JPEG as YCbCr 6.
    const char* name;
    bool bilevel;
    int32_t bits, samples;
    uint8_t photometric, compression;
    uint32_t fileCompression, filePhotometric;
    // The largest per-channel difference allowed after a round trip through our reader. It is
    // nonzero only for JPEG, CMYK and Lab.
    int tolerance;  // against the source image
};

const TVariant kVariants[] = {
    {"rgb none", false, 8, 3, 2, 0, 1, 2, 0},
    {"rgb packbits", false, 8, 3, 2, 8, 32773, 2, 0},
    {"rgb lzw+predictor", false, 8, 3, 2, 5, 5, 2, 0},
    {"rgb deflate+predictor", false, 8, 3, 2, 10, 8, 2, 0},
    {"rgb jpeg", false, 8, 3, 2, 7, 7, 6, 12},
    {"bilevel none", true, 1, 1, 0, 0, 1, 1, 0},
    {"bilevel packbits", true, 1, 1, 0, 8, 32773, 1, 0},
    {"bilevel lzw", true, 1, 1, 0, 5, 5, 1, 0},
    {"bilevel deflate", true, 1, 1, 0, 10, 8, 1, 0},
    {"bilevel modified huffman", true, 1, 1, 0, 1, 2, 0, 0},
    {"bilevel group 3", true, 1, 1, 0, 2, 3, 0, 0},
    {"bilevel group 3 2-d", true, 1, 1, 0, 3, 3, 0, 0},
    {"bilevel group 4", true, 1, 1, 0, 4, 4, 0, 0},
    {"palette 4 bits", false, 4, 1, 3, 0, 1, 3, 0},
    {"palette 8 bits lzw", false, 8, 1, 3, 5, 5, 3, 0},
    {"palette 8 bits packbits", false, 8, 1, 3, 8, 32773, 3, 0},
    {"palette 4 bits deflate", false, 4, 1, 3, 10, 8, 3, 0},
    {"black is zero", false, 8, 1, 1, 0, 1, 1, 0},
    {"cmyk", false, 8, 4, 5, 0, 1, 5, 1},
    {"cmyk lzw", false, 8, 4, 5, 5, 5, 5, 1},
    {"lab", false, 8, 3, 7, 0, 1, 8, 4},
};

// The source of a variant: few colours for palette, gray for black-is-zero, else a gradient.
std::unique_ptr<TImageBuffer> SourceFor(const TVariant& v) {
    if (v.bilevel) return Bilevel();
    // 14 colours fit a 4-bit palette. The 8-bit case asks for 200, but at the default size only
    // indices up to 69 occur.
    if (v.photometric == 3) return FewColours(v.bits == 4 ? 14 : 200);
    auto image = Gradient();
    if (v.photometric == 7) {
        // Colours that 8-bit a* and b* can hold.
        for (int32_t y = 0; y < image->Height(); ++y)
            for (int32_t x = 0; x < image->Width() * 3; ++x) {
                uint8_t* p = image->ScanLine(y) + x;
                *p = static_cast<uint8_t>(60 + *p / 2);
            }
    }
    if (v.photometric == 1) {
        for (int32_t y = 0; y < image->Height(); ++y)
            for (int32_t x = 0; x < image->Width(); ++x) {
                uint8_t* p = image->ScanLine(y) + x * 3;
                // Writes the same gray level (7x + 3y) & 0xFF into all three channels, so
                // BlackIsZero loses nothing.
                p[0] = p[1] = p[2] = static_cast<uint8_t>((x * 7 + y * 3) & 0xFF);
            }
    }
    return image;
}

TIOParamsVals ParamsFor(const TVariant& v) {
    TIOParamsVals params;
    params.BitsPerSample = v.bits;
    params.SamplesPerPixel = v.samples;
    params.TiffPhotometric = v.photometric;
    params.TiffCompression = v.compression;
    return params;
}

TEST_F(TiffWriter, VariantsRoundTripThroughOurReader) {
    for (const TVariant& v : kVariants) {
        SCOPED_TRACE(v.name);
        auto image = SourceFor(v);
        TIOParamsVals params = ParamsFor(v);
        bool aborted = false;
        const auto bytes = Write(*image, params, &aborted);
        ASSERT_FALSE(aborted);
        const TWrittenFile w = ParseDirectory(bytes);
        EXPECT_EQ(w.Find(ttCompression)->value & 0xFFFF, v.fileCompression);
        EXPECT_EQ(w.Find(ttPhotometric)->value & 0xFFFF, v.filePhotometric);
        // RGB rows are stored as differences whenever the coder is one that profits from it.
        const bool predictor = (v.compression == 5 || v.compression == 10) && v.photometric == 2 && !v.bilevel;
        EXPECT_EQ(w.Find(ttPredictor) != nullptr, predictor);
        auto back = Decode(ReadTiff, bytes);
        ASSERT_FALSE(back->aborting);
        EXPECT_LE(MaxPixelDiff(*back->image, *image), v.tolerance);
    }
}

TEST_F(TiffWriter, LibtiffAcceptsAndDecodesEveryVariant) {
    if (!HaveTool("tiffinfo") || !HaveTool("tiff2rgba")) GTEST_SKIP() << "libtiff-tools not installed";
    TempDir tmp;
    int i = 0;
    for (const TVariant& v : kVariants) {
        SCOPED_TRACE(v.name);
        auto image = SourceFor(v);
        TIOParamsVals params = ParamsFor(v);
        const fs::path ours = tmp / ("ours" + std::to_string(i) + ".tif");
        const fs::path rgba = tmp / ("rgba" + std::to_string(i) + ".tif");
        // Each variant gets its own numbered files in the temporary directory. i is incremented
        // once, here.
        const fs::path log = tmp / ("info" + std::to_string(i++) + ".txt");
        WriteFileBytes(ours, ToString(Write(*image, params)));
        // tiffinfo -D decodes every strip; anything it reports on stderr is a fault of the file.
        ASSERT_EQ(std::system(("tiffinfo -D " + Quote(ours) + " >/dev/null 2>" + Quote(log)).c_str()), 0);
        EXPECT_EQ(ReadFileBytes(log), "");
        // tiff2rgba -c none writes an uncompressed RGBA TIFF, which our reader then loads.
        ASSERT_EQ(RunTool("tiff2rgba -c none " + Quote(ours) + " " + Quote(rgba)), 0);
        TImageIO theirs;
        theirs.LoadFromFile(rgba.string());
        ASSERT_FALSE(theirs.Aborting);
        // Compared with what our reader makes of the same file (both decode the same data).
        auto back = Decode(ReadTiff, ToBytes(ReadFileBytes(ours)));
        // A difference of 2 is allowed for Lab and JPEG; every other variant must match exactly.
        EXPECT_LE(MaxPixelDiff(theirs.Image(), *back->image), v.photometric == 7 ? 2 : (v.compression == 7 ? 2 : 0));
    }
}

// Pillow (through its own libtiff) reads our Deflate files to the pixels we wrote.
TEST_F(TiffWriter, PillowReadsOurDeflateFiles) {
    if (PeerPython().empty()) GTEST_SKIP() << "python3-pil not installed";
    TempDir tmp;
    int i = 0;
    for (const TVariant& v : kVariants) {
        // Only the variants with compression parameter 10 (Deflate) are tried.
        if (v.compression != 10) continue;
        SCOPED_TRACE(v.name);
        auto image = SourceFor(v);
        TIOParamsVals params = ParamsFor(v);
        const fs::path ours = tmp / ("deflate" + std::to_string(i++) + ".tif");
        WriteFileBytes(ours, ToString(Write(*image, params)));
        const std::optional<TPeerImage> peer = PeerDecode(ours);
        ASSERT_TRUE(peer.has_value());
        auto back = Decode(ReadTiff, ToBytes(ReadFileBytes(ours)));
        ASSERT_FALSE(back->aborting);
        ASSERT_EQ(peer->width, back->image->Width());
        ASSERT_EQ(peer->height, back->image->Height());
        std::vector<TRGB> theirs;
        // Only whole 4-byte pixels are taken. Byte 2 is used as red and byte 0 as blue, with the
        // fourth byte dropped.
        for (size_t p = 0; p + 3 < peer->rgba.size(); p += 4) theirs.push_back(TRGB{peer->rgba[p + 2], peer->rgba[p + 1], peer->rgba[p]});
        EXPECT_EQ(PixelsOf(*back->image), theirs);
    }
}

}  // namespace
}  // namespace luma::test
