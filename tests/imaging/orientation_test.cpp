// Turning pictures upright from their EXIF orientation: every orientation against its definition,
// the alpha plane alongside the colours, and pictures of other kinds.

#include "imaging/orientation.h"

#include <gtest/gtest.h>

#include "imaging/image_buffer.h"
#include "imaging/image_proc.h"
#include "support/orientation_fixture.h"

namespace luma {
namespace {

// Every pixel of the upright picture is told apart from every other.
TRGB Unique(int32_t x, int32_t y) { return TRGB{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 77}; }

TEST(TurnUpright, EveryOrientationGivesTheUprightPicture) {
    constexpr int32_t kWidth = 7;
    constexpr int32_t kHeight = 4;
    for (int32_t orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        TImageBuffer image;
        test::MakeStoredPicture(image, orientation, kWidth, kHeight, Unique);
        // The alpha plane carries the upright x position, so it must end up in the same order.
        TImageBuffer& alpha = image.NewAlphaChannel();
        for (int32_t y = 0; y < image.Height(); ++y) {
            for (int32_t x = 0; x < image.Width(); ++x) {
                int32_t ux = 0, uy = 0;
                test::UprightPlace(orientation, image.Width(), image.Height(), x, y, ux, uy);
                alpha.ScanLine(y)[x] = static_cast<uint8_t>(10 + ux * 10 + uy);
            }
        }
        TImageProc proc(&image);
        TurnUpright(proc, orientation);
        ASSERT_EQ(image.Width(), kWidth);
        ASSERT_EQ(image.Height(), kHeight);
        ASSERT_TRUE(image.HasAlphaChannel());
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                const uint8_t* p = image.ScanLine(y) + x * 3;
                ASSERT_EQ(p[0], x) << x << "," << y;  // blue, green, red
                ASSERT_EQ(p[1], y) << x << "," << y;
                ASSERT_EQ(p[2], 77) << x << "," << y;
                ASSERT_EQ(image.AlphaPlane()->ScanLine(y)[x], 10 + x * 10 + y) << x << "," << y;
            }
        }
    }
}

TEST(TurnUpright, OtherValuesLeaveThePictureAlone) {
    for (int32_t orientation : {0, 1, 9, -6, 65535}) {
        TImageBuffer image;
        test::MakePicture(image, 3, 2, Unique);
        TImageProc proc(&image);
        TurnUpright(proc, orientation);
        EXPECT_EQ(image.Width(), 3);
        EXPECT_EQ(image.ScanLine(0)[2 * 3], 2);
        EXPECT_EQ(image.ScanLine(1)[3 + 1], 1);
    }
}

// A gray picture is not among the kinds the quarter turns take: it is made 24-bit and turned.
TEST(TurnUpright, GrayPicturesAreTurnedAsColour) {
    TImageBuffer image;
    image.Allocate(3, 2, pk8Gray);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) image.ScanLine(y)[x] = static_cast<uint8_t>(y * 3 + x);
    TImageProc proc(&image);
    TurnUpright(proc, 6);  // quarter turn clockwise: the stored bottom-left pixel goes top left
    ASSERT_EQ(image.PixelKind(), pk24RGB);
    ASSERT_EQ(image.Width(), 2);
    ASSERT_EQ(image.Height(), 3);
    EXPECT_EQ(image.ScanLine(0)[0], 3);
    EXPECT_EQ(image.ScanLine(0)[3], 0);
    EXPECT_EQ(image.ScanLine(2)[0], 5);
}

}  // namespace
}  // namespace luma
