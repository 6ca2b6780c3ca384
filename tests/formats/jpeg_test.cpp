// JPEG reader and writer: start search, colour spaces, resolution rules, markers, quality
// clamping, scaling, failures, the stream options the TIFF module uses, the conformance files
// against their reference decodes, and our files read back by a peer decoder.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

#include "formats/image_io.h"
#include "formats/jpeg.h"
#include "formats/jpeg_exif.h"
#include "formats/jpeg_lib.h"
#include <jerror.h>
#include "formats/png.h"
#include "jpeg_png_test_util.h"

namespace luma {
namespace {

using test::Decode;
using test::Encode;
using test::MakeGradient;

// The record is taken by value, so whatever the writer changes in it stays in this copy and the
// caller's record is left as it was; Encode itself needs a record it may modify.
std::vector<uint8_t> EncodeJpeg(const TImageBuffer& image, TIOParamsVals params = {}) {
    return Encode(WriteJpeg, image, params);
}

// The JFIF header our writer puts first: unit at byte 13, densities at 14 and 16.
void PatchJfifDensity(std::vector<uint8_t>& jpeg, uint8_t unit, uint16_t x, uint16_t y) {
    // The offsets follow the JFIF layout from the start of the stream: FF D8 at 0-1, FF E0 at 2-3,
    // the segment length at 4-5, "JFIF\0" at 6-10 and the version at 11-12. The asserts stop a
    // patch on a stream whose first segment is not JFIF.
    ASSERT_GE(jpeg.size(), 20u);
    ASSERT_EQ(0, std::memcmp(jpeg.data() + 6, "JFIF", 4));
    jpeg[13] = unit;
    // Densities are big-endian: 300 is 0x012C, stored as 0x01 then 0x2C.
    jpeg[14] = static_cast<uint8_t>(x >> 8);
    jpeg[15] = static_cast<uint8_t>(x);
    jpeg[16] = static_cast<uint8_t>(y >> 8);
    jpeg[17] = static_cast<uint8_t>(y);
}

// An EXIF block with IFD0 XResolution, YResolution (num/1) and, when unit > 0, ResolutionUnit.
std::vector<uint8_t> MakeExif(bool bigEndian, uint32_t xres, uint32_t yres, uint16_t unit) {
    // Offsets inside the TIFF structure count from base, the first byte after the six-byte
    // "Exif\0\0" prefix, which is why the layout check at the end subtracts base.
    std::vector<uint8_t> b = {'E', 'x', 'i', 'f', 0, 0};
    const size_t base = b.size();
    // Writes in the block's own byte order: 0x011A is 01 1A when big-endian and 1A 01 when
    // little-endian.
    auto u16 = [&](uint16_t v) {
        if (bigEndian) { b.push_back(static_cast<uint8_t>(v >> 8)); b.push_back(static_cast<uint8_t>(v)); }
        else { b.push_back(static_cast<uint8_t>(v)); b.push_back(static_cast<uint8_t>(v >> 8)); }
    };
    // A 32-bit value is two 16-bit halves, with the high half first only in big-endian order.
    auto u32 = [&](uint32_t v) {
        if (bigEndian) { u16(static_cast<uint16_t>(v >> 16)); u16(static_cast<uint16_t>(v)); }
        else { u16(static_cast<uint16_t>(v)); u16(static_cast<uint16_t>(v >> 16)); }
    };
    // "MM" or "II" marks the byte order. It is followed by 42 and by offset 8 of IFD0, which
    // starts right after this 8-byte header.
    b.push_back(bigEndian ? 'M' : 'I');
    b.push_back(bigEndian ? 'M' : 'I');
    u16(42);
    u32(8);
    const uint16_t count = unit > 0 ? 3 : 2;
    // Header 8 + entry count 2 + 12 bytes per entry + 4-byte next-IFD offset. With the unit tag
    // that is 8+2+36+4 = 50, without it 38. The two rationals are placed there.
    const uint32_t dataAt = 8 + 2 + count * 12u + 4;
    u16(count);
    // Type 5 is RATIONAL, two 32-bit numbers. Eight bytes do not fit the 4-byte value field, so
    // the entry holds an offset: XResolution at dataAt and YResolution 8 bytes later.
    u16(0x011A); u16(5); u32(1); u32(dataAt);
    u16(0x011B); u16(5); u32(1); u32(dataAt + 8);
    // Type 3 (SHORT) fits inside the value field: the unit takes the first two bytes, padded with
    // zero. In TIFF, 2 means inch and 3 means centimetre.
    if (unit > 0) { u16(0x0128); u16(3); u32(1); u16(unit); u16(0); }
    // A zero next-IFD offset ends the IFD chain.
    u32(0);
    // Checks that the rationals really start at the offset the entries point to.
    EXPECT_EQ(b.size() - base, dataAt);
    // A denominator of 1 makes each resolution exactly the given whole number.
    u32(xres); u32(1);
    u32(yres); u32(1);
    return b;
}

// jpeg_std_error fills in the library's message table and last_jpeg_message. JERR_NO_SOI's text
// has two format placeholders, and each comes out as '?' rather than a formatted value. Codes past
// the table or negative give "Corrupted".
TEST(JpegMessageText, PlaceholdersBecomeQuestionMarksAndUnknownCodesAreCorrupted) {
    jpeg_error_mgr err{};
    jpeg_std_error(&err);
    EXPECT_EQ("Not a JPEG file: starts with 0x? 0x?", jpeglib::JpegMessageText(err, JERR_NO_SOI));
    EXPECT_EQ("Bogus marker length", jpeglib::JpegMessageText(err, JERR_BAD_LENGTH));
    EXPECT_EQ("Premature end of JPEG file", jpeglib::JpegMessageText(err, JWRN_JPEG_EOF));
    EXPECT_EQ("Corrupted", jpeglib::JpegMessageText(err, err.last_jpeg_message + 1));
    EXPECT_EQ("Corrupted", jpeglib::JpegMessageText(err, -1));
}

// With 0-99 bytes of junk the start marker is still found; at 100 or more the read aborts. On
// abort the earlier 3x2 1-bit buffer is left as it was, so a failed read does not replace the
// caller's image.
TEST(JpegReader, StartOfImageIsSearchedWithinTheFirst100Bytes) {
    const auto image = MakeGradient(24, 16);
    const std::vector<uint8_t> jpeg = EncodeJpeg(*image);
    for (size_t junk : {size_t{0}, size_t{1}, size_t{99}, size_t{100}, size_t{500}}) {
        SCOPED_TRACE(junk);
        std::vector<uint8_t> bytes(junk, 0x20);
        bytes.insert(bytes.end(), jpeg.begin(), jpeg.end());
        auto d = std::make_unique<test::TDecoded>();
        // A distinct earlier image lets the test tell whether the reader touched the buffer.
        d->image->Allocate(3, 2, pk1Bit);  // the previous image
        TIOProgress progress(d->aborting, nullptr);
        ReadJpeg(bytes, *d->image, d->params, d->alpha, progress);
        // With 99 junk bytes the start marker sits at offset 99, the last one found; with 100 it
        // sits at offset 100, which is not searched.
        if (junk < 100) {
            EXPECT_FALSE(d->aborting);
            EXPECT_EQ(24, d->image->Width());
            EXPECT_EQ(pk24RGB, d->image->PixelKind());
        } else {
            EXPECT_TRUE(d->aborting);
            EXPECT_EQ(3, d->image->Width());  // untouched
            EXPECT_EQ(pk1Bit, d->image->PixelKind());
        }
    }
}

TEST(JpegReader, BadDataAbortsWithoutException) {
    const auto image = MakeGradient(64, 64);
    const std::vector<uint8_t> jpeg = EncodeJpeg(*image);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + 200);  // inside the tables
    std::vector<uint8_t> headerOnly = {0xFF, 0xD8, 0xFF, 0xD9};
    // The cases are an empty input, a file cut at 200 bytes, a start marker followed directly by
    // an end marker with no frame, and a GIF header. Decode catches nothing, so a thrown exception
    // would fail the test instead of setting the flag.
    const Case cases[] = {{"empty", {}}, {"cut in header", cut}, {"no frame", headerOnly},
                          {"not jpeg", test::ToBytes("GIF89a-----------------")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = Decode(ReadJpeg, c.bytes);
        EXPECT_TRUE(d->aborting);
    }
}

TEST(JpegReader, DamageAfterTheLastScanDoesNotFailTheRead) {
    const auto image = MakeGradient(32, 32);
    std::vector<uint8_t> jpeg = EncodeJpeg(*image);
    ASSERT_EQ(0xD9, jpeg.back());
    // A second frame header where the end-of-image marker was: libjpeg stops with an error
    // while finishing, after every row was decoded.
    jpeg.back() = 0xC0;
    // The frame header as bytes: length 11 (8 + 3 per component), precision 8, height 16, width
    // 16, one component with id 1, sampling 1x1 and quantisation table 0.
    jpeg.insert(jpeg.end(), {0x00, 0x0B, 0x08, 0x00, 0x10, 0x00, 0x10, 0x01, 0x01, 0x11, 0x00});
    const auto d = Decode(ReadJpeg, jpeg);
    // Since every row was already decoded, the late error must neither set Aborting nor spoil the
    // pixels.
    EXPECT_FALSE(d->aborting);
    EXPECT_LT(test::MeanDiff(*image, *d->image), 3.0);
}

// Each comment below follows a stray byte, which libjpeg reports as a warning: the count stops
// at the cap, the read goes on.
TEST(JpegReader, WarningsStopCountingAtTheCap) {
    const auto image = MakeGradient(32, 32);
    const std::vector<uint8_t> jpeg = EncodeJpeg(*image);
    // A start marker and one comment segment of length 3: the two length bytes plus 'x'.
    std::vector<uint8_t> noisy = {0xFF, 0xD8, 0xFF, 0xFE, 0x00, 0x03, 'x'};
    // Each copy starts with a stray 0x00 before the next FF FE marker. Using kJpegWarningCap + 500
    // copies pushes the number of warnings well past the cap.
    for (int i = 0; i < jpeglib::kJpegWarningCap + 500; ++i)
        noisy.insert(noisy.end(), {0x00, 0xFF, 0xFE, 0x00, 0x03, 'x'});
    // The encoded file's own start marker (its first two bytes) is skipped, so its remaining
    // segments follow the comments.
    noisy.insert(noisy.end(), jpeg.begin() + 2, jpeg.end());

    const auto d = Decode(ReadJpeg, noisy);
    ASSERT_FALSE(d->aborting);
    // The count stops at the cap exactly, and the recorded code names the stray-byte warning.
    EXPECT_EQ(d->params.JpegWarningCount, jpeglib::kJpegWarningCap);
    EXPECT_EQ(d->params.JpegWarningCode, JWRN_EXTRANEOUS_DATA);
    EXPECT_LT(test::MeanDiff(*image, *d->image), 3.0);
}

// Markers beyond the 16-MiB budget are dropped, not the read; a later one that still fits stays.
TEST(JpegMarkers, KeptWithinTheirByteBudget) {
    const auto image = MakeGradient(16, 16);
    const std::vector<uint8_t> jpeg = EncodeJpeg(*image);
    ASSERT_EQ(0xE0, jpeg[3]);  // our JFIF header, 18 bytes after the start of image
    // 2 bytes of start marker + 2 bytes of APP0 marker + its 16-byte segment = 20.
    const size_t afterJfif = 20;
    std::vector<uint8_t> big(jpeg.begin(), jpeg.begin() + afterJfif);
    // 65533 is the largest payload one segment can carry: the 0xFFFF length minus its own two
    // bytes.
    const size_t payload = 65533;
    // 260 full segments come to 260 x 65533 bytes, about 16.25 MiB, which is more than the budget.
    for (int i = 0; i < 260; ++i) {
        big.insert(big.end(), {0xFF, 0xE2, 0xFF, 0xFF});
        // Each segment is filled with its index (mod 256), so the first byte of a kept segment
        // shows which one it was.
        big.insert(big.end(), payload, static_cast<uint8_t>(i));
    }
    big.insert(big.end(), {0xFF, 0xFE, 0x00, 0x06, 't', 'a', 'i', 'l'});
    big.insert(big.end(), jpeg.begin() + afterJfif, jpeg.end());

    const auto d = Decode(ReadJpeg, big);
    ASSERT_FALSE(d->aborting);
    const TJpegMarkerList& kept = d->params.JpegMarkers;
    // 16 MiB = 16777216 bytes, and 256 x 65533 = 16776448 leaves 768 bytes. Segment 257 does not
    // fit, but the 4-byte "tail" comment does.
    const int32_t fitting = static_cast<int32_t>((size_t{16} << 20) / payload);  // 256
    // 256 APP2 segments plus the comment. The JFIF header is not in the list.
    ASSERT_EQ(kept.Count(), fitting + 1);
    EXPECT_EQ(kept[fitting - 1].Data.front(), fitting - 1);  // in file order, from the first
    EXPECT_EQ(kept[fitting].Code, 0xFE);
    EXPECT_EQ(kept[fitting].Data, test::ToBytes("tail"));
}

TEST(JpegReader, GrayFileReadsAsEqualChannelsAndAColourWriteAfterItStaysGray) {
    LUMA_NEEDS_TESTDATA();
    const auto gray = Decode(ReadJpeg, test::ReadBytes(test::TestDataDir() / "jpeg/hopper_gray.jpg"));
    ASSERT_FALSE(gray->aborting);
    // Colour space 1 is grayscale with one sample, yet the buffer comes back as 24-bit with all
    // three channels equal.
    EXPECT_EQ(1, gray->params.JpegColorSpace);
    EXPECT_EQ(1, gray->params.SamplesPerPixel);
    EXPECT_EQ(8, gray->params.BitsPerSample);
    EXPECT_EQ(pk24RGB, gray->image->PixelKind());
    for (int32_t y = 0; y < gray->image->Height(); ++y) {
        const uint8_t* row = gray->image->ScanLine(y);
        for (int32_t x = 0; x < gray->image->Width(); ++x) {
            ASSERT_EQ(row[x * 3], row[x * 3 + 1]);
            ASSERT_EQ(row[x * 3], row[x * 3 + 2]);
        }
    }
    // The same parameter record writes a colour image: the result is a grayscale file.
    const auto colour = MakeGradient(40, 30);
    // The grayscale read left JpegColorSpace = 1 in the record, and the writer follows the record
    // rather than the image's colours.
    const std::vector<uint8_t> out = Encode(WriteJpeg, *colour, gray->params);
    const auto back = Decode(ReadJpeg, out);
    ASSERT_FALSE(back->aborting);
    EXPECT_EQ(1, back->params.JpegColorSpace);
}

TEST(JpegReader, ResolutionFollowsTheJfifDensity) {
    struct Case {
        uint8_t unit;
        uint16_t x, y;
        int32_t dpiX, dpiY;
    };
    // Unit 0 keeps the raw values. Unit 2 multiplies by 2.54 and truncates: 72 -> 182.88 -> 182
    // and 40 -> 101.6 -> 101.
    const Case cases[] = {
        {0, 1, 2, 1, 2},         // aspect ratio only: taken as it stands
        {1, 300, 200, 300, 200},  // dots per inch
        {2, 118, 118, 299, 299},  // dots per cm: trunc(118 x 2.54 = 299.72)
        {2, 72, 40, 182, 101},
    };
    const auto image = MakeGradient(16, 16);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.unit} << " " << c.x << "x" << c.y);
        std::vector<uint8_t> jpeg = EncodeJpeg(*image);
        PatchJfifDensity(jpeg, c.unit, c.x, c.y);
        const auto d = Decode(ReadJpeg, jpeg);
        ASSERT_FALSE(d->aborting);
        EXPECT_EQ(c.dpiX, d->params.DpiX);
        EXPECT_EQ(c.dpiY, d->params.DpiY);
    }
}

// The EXIF block travels through the writer as an APP1 marker. The JFIF header is then patched to
// unit 0 with the case's density. EXIF wins only when that density is 1x1: with 96x96 the JFIF
// value stays. An absent unit tag is read as inch.
TEST(JpegReader, ExifResolutionReplacesAOneByOneJfifDensity) {
    struct Case {
        const char* name;
        bool bigEndian;
        uint32_t xres, yres;
        uint16_t unit;        // 0: tag absent
        uint16_t jfifDensity;  // JFIF unit 0, this density both ways
        int32_t dpi;
    };
    const Case cases[] = {
        {"72 per cm", false, 72, 72, 3, 1, 182},  // 72 x 2.54 = 182.88
        {"big endian inch", true, 300, 300, 2, 1, 300},
        {"unit absent = inch", false, 240, 240, 0, 1, 240},
        {"JFIF gave a real density", false, 72, 72, 3, 96, 96},
    };
    const auto image = MakeGradient(16, 16);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TIOParamsVals params;
        params.JpegMarkers.Add(0xE1, MakeExif(c.bigEndian, c.xres, c.yres, c.unit));
        std::vector<uint8_t> jpeg = EncodeJpeg(*image, params);
        PatchJfifDensity(jpeg, 0, c.jfifDensity, c.jfifDensity);
        const auto d = Decode(ReadJpeg, jpeg);
        ASSERT_FALSE(d->aborting);
        EXPECT_EQ(c.dpi, d->params.DpiX);
        EXPECT_EQ(c.dpi, d->params.DpiY);
    }
    // Broken EXIF blocks are ignored, never read out of bounds.
    std::vector<uint8_t> exif = MakeExif(false, 72, 72, 3);
    // Every prefix shorter than the whole block is tried. Below 14 bytes (6-byte prefix + 8-byte
    // TIFF header) there must be no result; longer prefixes need only return without a crash.
    for (size_t len = 0; len < exif.size(); ++len) {
        const std::vector<uint8_t> part(exif.begin(), exif.begin() + static_cast<std::ptrdiff_t>(len));
        const auto parsed = ParseExifResolution(part.data(), part.size());
        if (len < 14) {
            EXPECT_FALSE(parsed) << len;
        }
    }
    // Byte 12 is the third byte of the little-endian IFD0 offset, so the offset becomes 0x00FF0008
    // = 16711688, far past the 72-byte block.
    exif[12] = 0xFF;  // IFD0 offset far beyond the block
    EXPECT_FALSE(ParseExifResolution(exif.data(), exif.size()));
}

// Same 72-per-cm case as above, but read through TImageIO::LoadFromFile instead of ReadJpeg, so
// the EXIF rule must also hold on the general load path.
TEST(JpegReader, ExifResolutionThroughTheIoObject) {
    test::TempDir dir;
    TIOParamsVals params;
    params.JpegMarkers.Add(0xE1, MakeExif(false, 72, 72, 3));
    std::vector<uint8_t> jpeg = EncodeJpeg(*MakeGradient(16, 16), params);
    PatchJfifDensity(jpeg, 0, 1, 1);
    test::WriteFileBytes(dir / "exif.jpg", test::ToString(jpeg));
    TImageIO io;
    io.LoadFromFile((dir / "exif.jpg").string());
    ASSERT_FALSE(io.Aborting);
    EXPECT_EQ(182, io.Params().DpiX);
    EXPECT_EQ(182, io.Params().DpiY);
}

TEST(JpegWriter, QualityIsClampedToOneAndHundred) {
    const auto image = MakeGradient(64, 48);
    auto encodeAt = [&](int32_t quality) {
        TIOParamsVals params;
        params.JpegQuality = quality;
        return EncodeJpeg(*image, params);
    };
    // Out-of-range values must give byte-identical output to the nearest bound. The last
    // inequality shows that quality really changes the output, so the equalities are not trivially
    // true.
    EXPECT_EQ(encodeAt(1), encodeAt(0));
    EXPECT_EQ(encodeAt(1), encodeAt(-20));
    EXPECT_EQ(encodeAt(100), encodeAt(150));
    EXPECT_NE(encodeAt(1), encodeAt(100));
    EXPECT_EQ(encodeAt(80), EncodeJpeg(*image));  // a fresh record writes quality 80
}

TEST(JpegWriter, DensityIsWrittenInDotsPerInch) {
    const auto image = MakeGradient(16, 16);
    struct Case {
        int32_t dpiX, dpiY, storedX, storedY;
    };
    // A zero DPI is written as kScreenDpi. The unit byte is always 1, dots per inch.
    for (const Case& c : {Case{300, 150, 300, 150}, Case{0, 0, kScreenDpi, kScreenDpi}}) {
        TIOParamsVals params;
        params.DpiX = c.dpiX;
        params.DpiY = c.dpiY;
        const std::vector<uint8_t> jpeg = EncodeJpeg(*image, params);
        ASSERT_EQ(0, std::memcmp(jpeg.data() + 6, "JFIF", 4));
        EXPECT_EQ(1, jpeg[13]);
        EXPECT_EQ(c.storedX, jpeg[14] << 8 | jpeg[15]);
        EXPECT_EQ(c.storedY, jpeg[16] << 8 | jpeg[17]);
    }
}

// Markers in file order: code and length of each, from the stream itself.
std::vector<std::pair<int, size_t>> ListMarkers(const std::vector<uint8_t>& jpeg) {
    // Starts after the start-of-image marker. It stops at the start of scan (FF DA), because
    // entropy-coded data follows and has no length field, and also at any byte that is not FF.
    std::vector<std::pair<int, size_t>> list;
    size_t i = 2;
    while (i + 4 <= jpeg.size() && jpeg[i] == 0xFF && jpeg[i + 1] != 0xDA) {
        const size_t len = static_cast<size_t>(jpeg[i + 2] << 8 | jpeg[i + 3]);
        list.emplace_back(jpeg[i + 1], len);
        // The stored length includes its own two bytes, so the next marker sits 2 + len bytes on.
        i += 2 + len;
    }
    return list;
}

TEST(JpegMarkers, KeptOnReadAndWrittenBackWithOneFreshJfifHeader) {
    LUMA_NEEDS_TESTDATA();
    const auto first = Decode(ReadJpeg, test::ReadBytes(test::TestDataDir() / "jpeg/hopper.jpg"));
    ASSERT_FALSE(first->aborting);
    // hopper.jpg: JFIF header (dropped) and a comment.
    ASSERT_EQ(1, first->params.JpegMarkers.Count());
    EXPECT_EQ(0xFE, first->params.JpegMarkers[0].Code);

    // The comment read from the file stays first in the list, ahead of the APP1 and APP13 added
    // here.
    TIOParamsVals params = first->params;
    params.JpegMarkers.Add(0xE1, MakeExif(false, 72, 72, 2));
    params.JpegMarkers.Add(0xED, test::ToBytes("Photoshop 3.0"));
    const std::vector<uint8_t> out = EncodeJpeg(*first->image, params);
    const auto markers = ListMarkers(out);
    int app0 = 0;
    // Counts the APP0 segments the writer emitted. The JFIF from the source was dropped on read,
    // so only the writer's fresh one should remain.
    for (const auto& [code, len] : markers) app0 += code == 0xE0;
    EXPECT_EQ(1, app0);
    EXPECT_EQ(0xE0, markers.front().first);

    const auto back = Decode(ReadJpeg, out);
    ASSERT_FALSE(back->aborting);
    // The fresh JFIF is dropped again on read, so the list must match the one written, code and
    // data in order.
    ASSERT_EQ(params.JpegMarkers.Count(), back->params.JpegMarkers.Count());
    for (int32_t i = 0; i < params.JpegMarkers.Count(); ++i) {
        EXPECT_EQ(params.JpegMarkers[i].Code, back->params.JpegMarkers[i].Code);
        EXPECT_EQ(params.JpegMarkers[i].Data, back->params.JpegMarkers[i].Data);
    }
}

TEST(JpegWriter, LibraryErrorsThrowEJpegErrorWithTheLibraryText) {
    const auto image = MakeGradient(8, 8);
    TIOParamsVals params;
    // 70000 bytes exceed the 65533 a single segment can carry, so the library itself raises the
    // error.
    params.JpegMarkers.Add(0xE5, std::vector<uint8_t>(70000, 1));  // longer than a marker can be
    bool aborting = false;
    TMemoryOutput output;
    TIOProgress progress(aborting, nullptr);
    try {
        WriteJpeg(output, *image, params, nullptr, progress);
        FAIL() << "no exception";
    } catch (const EJpegError& e) {
        EXPECT_STREQ("Bogus marker length", e.what());
    }
    // The writer sets Aborting as well as throwing.
    EXPECT_TRUE(aborting);
}

TEST(JpegWriter, ShortWriteAbortsWithoutException) {
    const auto image = MakeGradient(256, 256);
    bool aborting = false;
    // The output is built with the size argument 1000 and the abort flag. The test expects the
    // 256x256 stream to fail there as a short write, flagged without an exception.
    TMemoryOutput output(1000);
    output.SetAbortFlag(&aborting);
    TIOProgress progress(aborting, nullptr);
    TIOParamsVals params;
    EXPECT_NO_THROW(WriteJpeg(output, *image, params, nullptr, progress));
    EXPECT_TRUE(aborting);
}

TEST(JpegColour, EachColourSpaceRoundTrips) {
    struct Case {
        uint8_t space;
        int32_t samples;
        double maxMean;
    };
    const auto image = MakeGradient(64, 48);
    // Spaces 0 and 2 carry three samples; spaces 3 and 4 carry four and get a looser bound on the
    // mean difference.
    for (const Case& c : {Case{0, 3, 2.0}, Case{2, 3, 2.0}, Case{3, 4, 3.0}, Case{4, 4, 3.0}}) {
        SCOPED_TRACE(int{c.space});
        TIOParamsVals params;
        params.JpegColorSpace = c.space;
        params.JpegQuality = 95;
        const auto d = Decode(ReadJpeg, EncodeJpeg(*image, params));
        ASSERT_FALSE(d->aborting);
        EXPECT_EQ(c.space, d->params.JpegColorSpace);
        EXPECT_EQ(c.samples, d->params.SamplesPerPixel);
        EXPECT_LT(test::MeanDiff(*image, *d->image), c.maxMean);
    }
}

TEST(JpegColour, InvertedCmykRulesBothWays) {
    // Solid colours survive the CMYK path almost exactly: mx = max channel goes to K.
    const TRGB colours[] = {{0, 0, 0}, {255, 255, 255}, {30, 60, 200}, {0, 128, 0}};
    for (const TRGB& c : colours) {
        TImageBuffer image;
        image.Allocate(16, 16, pk24RGB);
        image.Fill(ToColor(c));
        TIOParamsVals params;
        params.JpegColorSpace = 3;
        params.JpegQuality = 100;
        // Quality 100 and a solid fill keep compression loss small, so the centre pixel shows the
        // colour conversion itself.
        const auto d = Decode(ReadJpeg, EncodeJpeg(image, params));
        ASSERT_FALSE(d->aborting);
        const TRGB got = d->image->PixelRGB(8, 8);
        EXPECT_NEAR(c.r, got.r, 3);
        EXPECT_NEAR(c.g, got.g, 3);
        EXPECT_NEAR(c.b, got.b, 3);
    }
}

TEST(JpegReader, ScaleChoice) {
    struct Case {
        uint8_t scale;
        int32_t boxW, boxH;  // Width and Height before the read (automatic scaling)
        int32_t denominator;
    };
    // JpegScale 1-4 maps to denominators 1, 2, 4, 8, and 0 picks one automatically. For the 40x30
    // box: 160/4 = 40 >= 40 and 120/4 = 30 >= 30, but 160/8 = 20 < 40, so 4 is chosen.
    const Case cases[] = {
        {1, 0, 0, 1}, {2, 0, 0, 2}, {3, 0, 0, 4}, {4, 0, 0, 8},
        {0, 0, 0, 1},      // automatic without a box: full size
        {0, 40, 30, 4},    // 160 x 120: largest d with 160/d >= 40 and 120/d >= 30
        {0, 20, 15, 8},
        {0, 100, 10, 1},   // 160/2 = 80 < 100
        {0, 80, 60, 2},
    };
    const std::vector<uint8_t> jpeg = EncodeJpeg(*MakeGradient(160, 120));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.scale} << " " << c.boxW << "x" << c.boxH);
        TIOParamsVals params;
        params.JpegScale = c.scale;
        // Width and Height act as the target box on input and are overwritten with the scaled
        // size; the full size goes to JpegOriginalWidth and JpegOriginalHeight.
        params.Width = c.boxW;
        params.Height = c.boxH;
        const auto d = Decode(ReadJpeg, jpeg, params);
        ASSERT_FALSE(d->aborting);
        EXPECT_EQ(c.denominator, d->params.JpegScaleUsed);
        EXPECT_EQ(160 / c.denominator, d->params.Width);
        EXPECT_EQ(120 / c.denominator, d->params.Height);
        EXPECT_EQ(160 / c.denominator, d->image->Width());
        EXPECT_EQ(160, d->params.JpegOriginalWidth);
        EXPECT_EQ(120, d->params.JpegOriginalHeight);
    }
}

TEST(JpegReader, ProgressiveFlagAndDctMethods) {
    const auto image = MakeGradient(64, 48);
    TIOParamsVals params;
    params.JpegProgressive = true;
    params.JpegOptimalHuffman = true;
    const std::vector<uint8_t> progressive = EncodeJpeg(*image, params);
    // The same progressive file is read with each DCT method, and the progressive flag must be
    // reported every time. A baseline file must report it clear.
    for (uint8_t dct : {0, 1, 2}) {
        TIOParamsVals readParams;
        readParams.JpegDctMethod = dct;
        const auto d = Decode(ReadJpeg, progressive, readParams);
        ASSERT_FALSE(d->aborting);
        EXPECT_TRUE(d->params.JpegProgressive);
        EXPECT_LT(test::MeanDiff(*image, *d->image), 2.0);
    }
    EXPECT_FALSE(Decode(ReadJpeg, EncodeJpeg(*image))->params.JpegProgressive);
}

TEST(JpegReader, OneBitImageIsWrittenThroughAnExpandedCopy) {
    TImageBuffer image;
    image.Allocate(33, 9, pk1Bit);
    image.Fill(0);
    // The caller's 1-bit image must keep its kind after the write. Set bits read back near white
    // and clear bits near black.
    image.FillRect(0, 0, 15, 8, 1);
    const auto d = Decode(ReadJpeg, EncodeJpeg(image));
    ASSERT_FALSE(d->aborting);
    EXPECT_EQ(pk1Bit, image.PixelKind());
    EXPECT_GT(d->image->PixelRGB(2, 4).g, 240);
    EXPECT_LT(d->image->PixelRGB(30, 4).g, 15);
}

// --- the stream options the TIFF module uses ------------------------------------------------

TEST(JpegStreams, AbbreviatedStreamWithSeparateTables) {
    const auto image = MakeGradient(48, 32);
    TIOParamsVals params;
    TJpegWriteOptions options;
    // Without tables and headers the strip holds only what varies per strip. WriteJpegTables emits
    // the tables separately, the way the TIFF module stores them once.
    options.writeTables = false;
    options.writeHeaders = false;
    options.quality = 90;
    const std::vector<uint8_t> tables = WriteJpegTables(params, options);
    bool aborting = false;
    TMemoryOutput output;
    TIOProgress progress(aborting, nullptr);
    WriteJpegStream(output, *image, params, progress, options);
    ASSERT_FALSE(aborting);
    // The strip plus a 200-byte margin must still be smaller than a full file plus the tables,
    // showing both tables and headers were left out.
    EXPECT_LT(output.Bytes().size() + 200, EncodeJpeg(*image).size() + tables.size());

    // Without the tables the strip cannot be decoded; with them it decodes like a full file.
    auto alone = Decode(ReadJpeg, output.Bytes());
    EXPECT_TRUE(alone->aborting);
    TImageBuffer decoded;
    TIOParamsVals readParams;
    bool readAborting = false;
    TIOProgress readProgress(readAborting, nullptr);
    TJpegReadOptions readOptions;
    // The separately written tables are handed to the reader, which is what lets the strip decode.
    readOptions.tables = tables;
    ReadJpegStream(output.Bytes(), decoded, readParams, readProgress, readOptions);
    ASSERT_FALSE(readAborting);
    EXPECT_LT(test::MeanDiff(*image, decoded), 2.0);
}

TEST(JpegStreams, RowRangeAndKeepRaw) {
    const auto image = MakeGradient(40, 64);
    TIOParamsVals params;
    params.JpegColorSpace = 0;  // RGB samples stored as they are
    params.JpegQuality = 100;
    TJpegWriteOptions options;
    options.writeHeaders = false;
    // Only rows 16-31 of the 64-row image are written, so strip row y must match source row 16 +
    // y.
    options.firstRow = 16;
    options.rowCount = 16;
    bool aborting = false;
    TMemoryOutput output;
    TIOProgress progress(aborting, nullptr);
    WriteJpegStream(output, *image, params, progress, options);
    ASSERT_FALSE(aborting);

    TImageBuffer strip;
    TIOParamsVals readParams;
    TIOProgress readProgress(aborting, nullptr);
    TJpegReadOptions readOptions;
    readOptions.keepRaw = true;
    ReadJpegStream(output.Bytes(), strip, readParams, readProgress, readOptions);
    ASSERT_FALSE(aborting);
    ASSERT_EQ(40, strip.Width());
    ASSERT_EQ(16, strip.Height());
    // Spot checks every 5th row and every 7th column. Colour space 0 at quality 100 keeps each
    // channel within 3.
    for (int32_t y = 0; y < 16; y += 5) {
        for (int32_t x = 0; x < 40; x += 7) {
            const TRGB want = image->PixelRGB(x, 16 + y);
            const TRGB got = strip.PixelRGB(x, y);
            EXPECT_NEAR(want.r, got.r, 3);
            EXPECT_NEAR(want.g, got.g, 3);
            EXPECT_NEAR(want.b, got.b, 3);
        }
    }
}

// --- conformance files ----------------------------------------------------------------------

std::unique_ptr<test::TDecoded> DecodeReference(const std::filesystem::path& png) {
    // Returns null rather than aborting, so the caller can report a missing reference by name.
    if (!std::filesystem::exists(png)) return nullptr;
    return Decode(ReadPng, test::ReadBytes(png));
}

TEST(JpegCorpus, EveryFileLoadsAndMatchesItsReference) {
    LUMA_NEEDS_TESTDATA();
    // Files without a usable reference, and what this reader does with them.
    const std::map<std::string, std::string> expectedFailures = {
        {"monkey12.jpg", "12-bit samples: the 8-bit library refuses them"},
    };
    // Files the corpus calls failures whose damage only costs data: the reader supplies an
    // end-of-image marker where the data stops, decodes what there is and counts the premature
    // end as a warning (Aborting stays clear, as for any file that only raised warnings).
    const std::set<std::string> decodeWithWarnings = {"truncated_jpeg.jpg"};

    const std::filesystem::path dir = test::TestDataDir() / "jpeg";
    int compared = 0;
    // Every .jpg in the directory is checked. Expected failures must abort, warning files must
    // load with a nonzero warning count, and all others must match ref/<name>.png.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".jpg") continue;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const auto d = Decode(ReadJpeg, test::ReadBytes(entry.path()));
        if (expectedFailures.count(name) != 0) {
            EXPECT_TRUE(d->aborting);
            continue;
        }
        ASSERT_FALSE(d->aborting);
        if (decodeWithWarnings.count(name) != 0) {
            EXPECT_GT(d->params.JpegWarningCount, 0);
            continue;
        }
        const auto ref = DecodeReference(dir / "ref" / (name + ".png"));
        ASSERT_NE(nullptr, ref) << "no reference";
        ASSERT_FALSE(ref->aborting);
        ASSERT_EQ(ref->image->Width(), d->image->Width());
        ASSERT_EQ(ref->image->Height(), d->image->Height());
        int worst = 0;
        for (int32_t y = 0; y < d->image->Height(); ++y) {
            const uint8_t* a = d->image->ScanLine(y);
            const uint8_t* b = ref->image->ScanLine(y);
            // Both buffers are 24-bit, so their bytes are compared directly, channel by channel.
            for (int32_t i = 0; i < d->image->Width() * 3; ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
        }
        EXPECT_LE(worst, 2);
        ++compared;
    }
    // More than 30 comparisons are required, so a missing or empty corpus cannot pass silently.
    EXPECT_GT(compared, 30);
}

// --- our files read by a peer decoder ----------------------------------------------------------

TEST(JpegPeer, PillowReadsEveryWriterMode) {
    // PeerPython probes once and caches its result; an empty result means no interpreter could
    // import PIL.
    if (test::PeerPython().empty()) GTEST_SKIP() << "python3-pil is not installed";
    struct Case {
        const char* name;
        uint8_t space;
        bool progressive;
        const char* mode;
    };
    // Gray reads as L and CMYK as CMYK, while both the RGB and YCbCr files reach Pillow as RGB.
    const Case cases[] = {
        {"gray", 1, false, "L"},   {"rgb", 0, false, "RGB"},    {"ycbcr", 2, false, "RGB"},
        {"cmyk", 3, false, "CMYK"}, {"progressive", 2, true, "RGB"},
    };
    test::TempDir dir;
    const auto image = MakeGradient(72, 40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TIOParamsVals params;
        params.JpegColorSpace = c.space;
        params.JpegProgressive = c.progressive;
        params.JpegQuality = 95;
        const std::vector<uint8_t> jpeg = EncodeJpeg(*image, params);
        const auto file = dir / (std::string(c.name) + ".jpg");
        test::WriteFileBytes(file, test::ToString(jpeg));
        const auto peer = test::PeerDecode(file);
        ASSERT_TRUE(peer.has_value());
        EXPECT_EQ(c.mode, peer->mode);
        EXPECT_EQ(72, peer->width);
        EXPECT_EQ(40, peer->height);
        EXPECT_EQ(c.progressive, peer->facts.find("progressive") != std::string::npos);
        // The peer sees the colours we see when we read the file back.
        const auto ours = Decode(ReadJpeg, jpeg);
        // MaxDiffToRgb puts our blue-green-red rows against the peer's red-green-blue order, so
        // both decoders must agree to within 2 per channel.
        EXPECT_LE(test::MaxDiffToRgb(*ours->image, test::RgbOf(*peer)), 2);
    }
}

}  // namespace
}  // namespace luma
