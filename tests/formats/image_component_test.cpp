// TImageComponent: the image lives in the component's own surface; loads, saves and processing
// go through IO and Proc; Assign copies parameters and image.

#include <gtest/gtest.h>

#include <filesystem>

#include "formats/image_component.h"
#include "support/test_support.h"

namespace luma {
namespace {

namespace fs = std::filesystem;

// The component's Params() and IO().Params() are one object, so a setting made through either is
// the one loads and saves use.
TEST(ImageComponent, FreshComponent) {
    TImageComponent c;
    EXPECT_EQ(c.Params().JpegQuality, 80);
    EXPECT_EQ(&c.Params(), &c.IO().Params());
    EXPECT_EQ(c.ImageBuffer().Storage(), psSurface);
    // The buffer starts out drawing into the component's bitmap, which it borrows rather than
    // owns, so Bitmap() and ImageBuffer() show one image.
    EXPECT_TRUE(c.ImageBuffer().SurfaceBorrowed());
    EXPECT_EQ(c.ImageBuffer().Surface(), &c.Bitmap());
    EXPECT_EQ(c.Background(), clBtnFace);
    EXPECT_EQ(c.IO().Background(), clBtnFace);
    // Proc is attached to the component's own buffer, so processing calls change the same pixels
    // the bitmap shows.
    EXPECT_EQ(c.Proc().AttachedBuffer(), &c.ImageBuffer());
}

TEST(ImageComponent, LoadFillsTheSurfaceAndNotifies) {
    LUMA_NEEDS_TESTDATA();
    TImageComponent c;
    int changes = 0;
    // The handler counts notices: one load must raise exactly one.
    c.OnImageChange = [&] { ++changes; };
    c.LoadImageFile((test::TestDataDir() / "bmp" / "rgb24.bmp").string());
    ASSERT_FALSE(c.IO().Aborting);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(c.Bitmap().Width(), 127);
    EXPECT_EQ(c.Bitmap().Height(), 64);
    EXPECT_EQ(c.Bitmap().Format(), sf24Bit);
    // The buffer's rows are the surface's rows.
    EXPECT_EQ(c.ImageBuffer().ScanLine(10), c.Bitmap().Row(10));
    // The component's DpiX reads through to the parameters of the last load.
    EXPECT_EQ(c.DpiX(), c.Params().DpiX);

    // A 1-bit file re-formats the surface.
    c.LoadImageFile((test::TestDataDir() / "bmp" / "pal1.bmp").string());
    ASSERT_FALSE(c.IO().Aborting);
    EXPECT_EQ(c.ImageBuffer().PixelKind(), pk1Bit);
    EXPECT_EQ(c.Bitmap().Format(), sf1Bit);

    // Reading a PNG does not change the component's background.
    c.LoadImageFile((test::TestDataDir() / "png" / "bgan6a08.png").string());
    EXPECT_EQ(c.Background(), clBtnFace);
}

TEST(ImageComponent, ProcessingForwardsToProc) {
    TImageComponent c;
    c.ImageBuffer().Allocate(800, 600, pk24RGB);
    c.ImageBuffer().Fill(0x808080);
    int changes = 0;
    c.OnImageChange = [&] { ++changes; };
    // A width of -1 is taken from the aspect ratio, as the test expects: 800 × 300 / 600 = 400.
    // The bitmap follows the buffer's new size.
    c.Resample(-1, 300, rfTriangle);
    EXPECT_EQ(c.ImageBuffer().Width(), 400);
    EXPECT_EQ(c.ImageBuffer().Height(), 300);
    EXPECT_EQ(c.Bitmap().Width(), 400);
    // At least one notice is required, since resampling may raise more than one.
    EXPECT_GE(changes, 1);

    c.ImageBuffer().Allocate(16, 2, pk1Bit);
    c.ImageBuffer().Fill(1);
    c.ConvertTo24Bit();
    EXPECT_EQ(c.ImageBuffer().PixelKind(), pk24RGB);
    // All bits set to 1 come out as white after the conversion to 24-bit.
    EXPECT_TRUE(c.ImageBuffer().PixelRGB(3, 1) == (TRGB{255, 255, 255}));

    c.ImageBuffer().Allocate(64, 48, pk24RGB);
    c.ImageBuffer().Fill(0);
    // A 90-degree turn swaps the sides, so 64 × 48 becomes 48 × 64.
    c.Rotate(90, false, 0, clWhite);
    EXPECT_EQ(c.ImageBuffer().Width(), 48);
    EXPECT_EQ(c.ImageBuffer().Height(), 64);
}

TEST(ImageComponent, SaveConvertsTheComponentsOwnImage) {
    test::TempDir tmp;
    TImageComponent c;
    c.ImageBuffer().Allocate(8, 8, pk8Gray);
    c.ImageBuffer().Fill(77);
    c.SaveAsJPEG((tmp / "gray.jpg").string());
    ASSERT_FALSE(c.IO().Aborting);
    // Saving as JPEG turns the component's own gray buffer into 24-bit in place. It does not work
    // on a copy.
    EXPECT_EQ(c.ImageBuffer().PixelKind(), pk24RGB);
    EXPECT_TRUE(fs::exists(tmp / "gray.jpg"));
}

TEST(ImageComponent, AssignCopiesParametersAndImage) {
    LUMA_NEEDS_TESTDATA();
    TImageComponent a, b;
    a.LoadImageFile((test::TestDataDir() / "png" / "basn6a08.png").string());
    ASSERT_FALSE(a.IO().Aborting);
    a.Params().JpegQuality = 33;
    b.ImageBuffer().Allocate(3, 3, pk24RGB);
    b.ImageBuffer().Fill(0);
    // b's 3 × 3 image is replaced by a's. b keeps drawing into its own bitmap rather than into
    // a's.
    b.Assign(a);
    EXPECT_EQ(b.Params().JpegQuality, 33);
    EXPECT_EQ(b.Params().FileType, ftPNG);
    ASSERT_EQ(b.ImageBuffer().Width(), a.ImageBuffer().Width());
    EXPECT_TRUE(b.ImageBuffer().PixelRGB(5, 7) == a.ImageBuffer().PixelRGB(5, 7));
    EXPECT_TRUE(b.ImageBuffer().HasAlphaChannel());
    EXPECT_EQ(b.ImageBuffer().Surface(), &b.Bitmap());

    // Parameters only, from an I/O object.
    TImageIO io;
    io.Params().JpegQuality = 12;
    // Assigning from an I/O object copies parameters only, so the image taken from a stays.
    b.Assign(io);
    EXPECT_EQ(b.Params().JpegQuality, 12);
    EXPECT_EQ(b.ImageBuffer().Width(), a.ImageBuffer().Width());
}

}  // namespace
}  // namespace luma
