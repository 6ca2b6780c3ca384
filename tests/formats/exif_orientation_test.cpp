// The EXIF orientation: read from IFD0 in either byte order, rewritten in place, and reported by
// the JPEG reader (APP1) and the PNG reader (eXIf) in ExifOrientation.

#include <gtest/gtest.h>

#include <vector>

#include "formats/image_io.h"
#include "formats/jpeg.h"
#include "formats/jpeg_exif.h"
#include "formats/png.h"
#include "jpeg_png_test_util.h"
#include "support/orientation_fixture.h"

namespace luma {
namespace {

TEST(ExifOrientation, ReadsAndRewritesIfd0InBothByteOrders) {
    for (bool bigEndian : {false, true}) {
        for (uint16_t value = 1; value <= 8; ++value) {
            std::vector<uint8_t> block = test::ExifTiffBlock(value, bigEndian);
            EXPECT_EQ(ReadExifOrientation(block), value) << bigEndian;
            const std::vector<uint8_t> before = block;
            ASSERT_TRUE(WriteExifOrientation(block, 1));
            EXPECT_EQ(ReadExifOrientation(block), 1);
            // Only the value's two bytes change: the resolution beside it is untouched.
            size_t changed = 0;
            for (size_t i = 0; i < block.size(); ++i) changed += block[i] != before[i];
            EXPECT_LE(changed, 1u);
            EXPECT_EQ(ParseExifResolution(test::ExifApp1(value, bigEndian).data(), test::ExifApp1(value, bigEndian).size())->x, 72);
        }
    }
}

TEST(ExifOrientation, UnusableBlocksReadAsUpright) {
    std::vector<uint8_t> outOfRange = test::ExifTiffBlock(9, false);
    std::vector<uint8_t> wrongType = test::ExifTiffBlock(6, false);
    wrongType[24] = 4;  // the Orientation entry's type: LONG
    std::vector<uint8_t> farIfd = test::ExifTiffBlock(6, true);
    farIfd[7] = 200;    // IFD0 offset past the end
    std::vector<uint8_t> cut = test::ExifTiffBlock(6, false);
    cut.resize(20);
    for (std::vector<uint8_t>* block : {&outOfRange, &wrongType, &farIfd}) {
        EXPECT_EQ(ReadExifOrientation(*block), 1);
        EXPECT_FALSE(WriteExifOrientation(*block, 1) && ReadExifOrientation(*block) != 1);
    }
    EXPECT_EQ(ReadExifOrientation(cut), 1);
    EXPECT_EQ(ReadExifOrientation({}), 1);
    EXPECT_TRUE(ExifTiffOf(std::vector<uint8_t>{'E', 'x', 'i'}).empty());
}

TEST(ExifOrientation, JpegAndPngReadersReportIt) {
    TImageBuffer picture;
    test::MakePicture(picture, 6, 4, [](int32_t x, int32_t y) { return test::Quadrants(x, y, 6, 4); });
    TIOParamsVals withExif;
    withExif.JpegMarkers.Add(0xE1, test::ExifApp1(6, true));
    const std::vector<uint8_t> jpeg = test::Encode(WriteJpeg, picture, withExif);
    TIOParamsVals plain;
    const std::vector<uint8_t> plainJpeg = test::Encode(WriteJpeg, picture, plain);

    // The eXIf chunk between IHDR and the image data, and after it.
    const std::vector<uint8_t> png = test::Encode(WritePng, picture, plain);
    const std::vector<uint8_t> exif = test::ExifTiffBlock(8, false);
    std::vector<uint8_t> early(png.begin(), png.begin() + 33);
    test::AppendPngChunk(early, "eXIf", exif);
    early.insert(early.end(), png.begin() + 33, png.end());
    std::vector<uint8_t> late(png.begin(), png.end() - 12);
    test::AppendPngChunk(late, "eXIf", exif);
    test::AppendPngChunk(late, "IEND", {});
    // A damaged chunk (its CRC no longer fits) and one that claims more than the file holds.
    std::vector<uint8_t> damaged = early;
    damaged[33 + 8 + 20] ^= 1;
    std::vector<uint8_t> overlong = early;
    overlong[33] = 0x7F;

    TImageIO io;
    const struct {
        const std::vector<uint8_t>* bytes;
        int32_t fileType;
        int32_t orientation;
    } cases[] = {
        {&jpeg, ftJPEG, 6}, {&plainJpeg, ftJPEG, 1}, {&early, ftPNG, 8}, {&late, ftPNG, 8}, {&png, ftPNG, 1},
        {&damaged, ftPNG, 1},
    };
    for (const auto& c : cases) {
        io.LoadFromBytes(*c.bytes, c.fileType);
        SCOPED_TRACE(c.orientation);
        ASSERT_FALSE(io.Aborting);
        EXPECT_EQ(io.Params().ExifOrientation, c.orientation);
        EXPECT_EQ(io.Image().Width(), 6);  // the reader itself never turns the picture
    }
    io.LoadFromBytes(overlong, ftPNG);  // libpng fails it as cut short; the walk stops cleanly
    EXPECT_EQ(io.Params().ExifOrientation, 1);
}

TEST(ExifOrientation, MarkingUprightRewritesEveryKeptExifBlock) {
    TIOParamsVals params;
    params.ExifOrientation = 6;
    params.JpegMarkers.Add(0xE1, test::ExifApp1(6, false));
    params.JpegMarkers.Add(0xE1, test::ExifApp1(3, true));
    const std::vector<uint8_t> xmp = {'h', 't', 't', 'p', ':', '/', '/'};
    params.JpegMarkers.Add(0xE1, xmp);
    MarkExifUpright(params);
    EXPECT_EQ(params.ExifOrientation, 1);
    EXPECT_EQ(ReadExifOrientation(ExifTiffOf(params.JpegMarkers[0].Data)), 1);
    EXPECT_EQ(ReadExifOrientation(ExifTiffOf(params.JpegMarkers[1].Data)), 1);
    EXPECT_EQ(params.JpegMarkers[2].Data, xmp);
}

}  // namespace
}  // namespace luma
