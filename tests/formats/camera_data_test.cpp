// The camera data of a photo (EXIF with a turn and a position, XMP, a Display P3 profile) as each
// format's own tools carry it over from a JPEG, read back by our readers into the markers every
// writer and the metadata policy work from.

#include "formats/camera_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "formats/heif.h"
#include "formats/heif_lib.h"
#include "formats/icc_profile.h"
#include "formats/image_io.h"
#include "formats/jpeg_exif.h"
#include "support/orientation_fixture.h"
#include "support/pictures.h"
#include "support/test_support.h"

namespace luma {
namespace {

namespace fs = std::filesystem;

std::string Q(const fs::path& path) { return "'" + path.string() + "'"; }

std::vector<uint8_t> DisplayP3() {
    return RgbProfileFromPrimaries({0.680, 0.320, 0.265, 0.690, 0.150, 0.060, 0.3127, 0.3290}, false, "Display P3");
}

struct TPeer {
    const char* name;
    const char* tool;     // the command that must be there
    const char* command;  // %s: the JPEG, %o: the file to make
    int32_t orientation;  // ExifOrientation after the read (1 where the library turned the picture)
    bool turned;          // the library turned it: width and height swapped
    bool xmp;             // the tool carries XMP over
};

// cwebp, heif-enc and ImageMagick carry the blocks as they are (ImageMagick writes XMP into a PNG
// in a form of its own, so exiv2 puts the standard one there); cjxl turns the picture as the
// EXIF says (so the tag reads 1 after the read); heif-enc writes no turn of its own, so the EXIF
// orientation still applies.
const TPeer kPeers[] = {
    {"webp", "cwebp", "cwebp -quiet -metadata all %s -o %o", 6, false, true},
    {"heic", "heif-enc", "heif-enc %s -o %o >/dev/null", 6, false, false},
    {"jxl", "cjxl", "cjxl %s %o >/dev/null 2>&1", 1, true, true},
    {"png", "convert", "convert %s %o && exiv2 -M'set Xmp.dc.creator Ada' %o", 6, false, true},
    {"tif", "convert", "convert %s -compress zip %o", 1, false, true},
};

std::string Fill(std::string text, const fs::path& in, const fs::path& out) {
    text.replace(text.find("%s"), 2, Q(in));
    for (size_t at = text.find("%o"); at != std::string::npos; at = text.find("%o"))
        text.replace(at, 2, Q(out));
    return text;
}

TEST(CameraData, EveryFormatBringsTheProfileExifAndXmpOfItsFile) {
    if (!test::HaveCommand("exiv2")) GTEST_SKIP() << "exiv2 (the command) is not installed";
    test::TempDir dir;
    const fs::path jpeg = dir.path() / "photo.jpg";
    TImageIO source;
    test::MakePicture(source.Image(), 40, 30, [](int32_t x, int32_t y) {
        return TRGB{static_cast<uint8_t>(x * 6), static_cast<uint8_t>(y * 8), 120};
    });
    source.SaveToFile(jpeg.string());
    ASSERT_FALSE(source.Aborting);
    const std::vector<uint8_t> profile = DisplayP3();
    ASSERT_FALSE(profile.empty());
    test::WriteFileBytes(dir.path() / "photo.icc", std::string(profile.begin(), profile.end()));
    ASSERT_EQ(test::RunQuiet("exiv2 -M'set Exif.Image.Orientation 6' -M'set Exif.GPSInfo.GPSLatitudeRef N'"
                             " -M'set Exif.GPSInfo.GPSLatitude 48/1 51/1 24/1' -M'set Xmp.dc.creator Ada' " + Q(jpeg) +
                             " && exiv2 -iC " + Q(jpeg)),
              0);

    for (const TPeer& peer : kPeers) {
        SCOPED_TRACE(peer.name);
        if (!test::HaveCommand(peer.tool)) continue;
        const fs::path file = dir.path() / (std::string("photo.") + peer.name);
        ASSERT_EQ(test::RunQuiet(Fill(peer.command, jpeg, file)), 0);
        TImageIO io;
        io.LoadFromFile(file.string());
        ASSERT_FALSE(io.Aborting) << io.Failure.Text();
        EXPECT_EQ(io.Image().Width(), peer.turned ? 30 : 40);
        EXPECT_EQ(io.Params().ExifOrientation, peer.orientation);

        const TCameraData kept = KeptCameraData(io.Params().JpegMarkers);
        EXPECT_EQ(kept.Icc, profile);
        if (peer.xmp) {
            EXPECT_NE(kept.Xmp.find("Ada"), std::string_view::npos);
        }
        if (std::string(peer.name) != "tif") {  // TIFF keeps EXIF in a directory of its own
            ASSERT_FALSE(kept.Exif.empty());
            EXPECT_EQ(ReadExifOrientation(kept.Exif), peer.orientation);
        }
    }
}

// A phone's HEIF: the picture stored as the sensor saw it, turned by the file's own rotation
// property (which libheif applies as it decodes), and the EXIF orientation in step with it. The
// picture comes out upright once, not turned a second time by the EXIF, and the tag says 1.
TEST(CameraData, HeifThatTurnsItselfIsNotTurnedAgainByItsExif) {
    if (!HaveAvifEncoder()) GTEST_SKIP() << "libheif has no AV1 encoder here";
    constexpr int32_t kWidth = 30, kHeight = 40;  // upright
    TImageBuffer stored;
    test::MakeStoredPicture(stored, 6, kWidth, kHeight, [](int32_t x, int32_t y) { return test::Quadrants(x, y, kWidth, kHeight); });

    heif_image* rawImage = nullptr;
    ASSERT_EQ(heif_image_create(stored.Width(), stored.Height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &rawImage).code,
              heif_error_Ok);
    const heiflib::TImagePtr image(rawImage);
    ASSERT_EQ(heif_image_add_plane(image.get(), heif_channel_interleaved, stored.Width(), stored.Height(), 8).code, heif_error_Ok);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    for (int32_t y = 0; y < stored.Height(); ++y) {
        for (int32_t x = 0; x < stored.Width(); ++x) {
            const TRGB c = stored.PixelRGB(x, y);
            uint8_t* p = plane + static_cast<ptrdiff_t>(y) * stride + 3 * x;
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
    }
    const heiflib::TContextPtr context(heif_context_alloc());
    heif_encoder* rawEncoder = nullptr;
    ASSERT_EQ(heif_context_get_encoder_for_format(context.get(), heif_compression_AV1, &rawEncoder).code, heif_error_Ok);
    const heiflib::TEncoderPtr encoder(rawEncoder);
    heif_encoder_set_lossless(encoder.get(), 1);
    const heiflib::TEncodingOptionsPtr options(heif_encoding_options_alloc());
    options->image_orientation = heif_orientation_rotate_90_cw;  // written as the file's irot property
    heif_image_handle* rawHandle = nullptr;
    ASSERT_EQ(heif_context_encode_image(context.get(), image.get(), encoder.get(), options.get(), &rawHandle).code, heif_error_Ok);
    const heiflib::THandlePtr handle(rawHandle);
    const std::vector<uint8_t> exif = test::ExifTiffBlock(6, false);
    ASSERT_EQ(heif_context_add_exif_metadata(context.get(), handle.get(), exif.data(), static_cast<int>(exif.size())).code,
              heif_error_Ok);
    test::TempDir dir;
    const fs::path file = dir.path() / "phone.avif";
    ASSERT_EQ(heif_context_write_to_file(context.get(), file.string().c_str()).code, heif_error_Ok);

    TImageIO io;
    io.LoadFromFile(file.string());
    ASSERT_FALSE(io.Aborting) << io.Failure.Text();
    EXPECT_EQ(io.Params().ExifOrientation, 1);
    EXPECT_EQ(ReadExifOrientation(KeptExif(io.Params().JpegMarkers)), 1);
    ASSERT_EQ(io.Image().Width(), kWidth);
    ASSERT_EQ(io.Image().Height(), kHeight);
    for (const auto& [x, y] : {std::pair{3, 3}, std::pair{kWidth - 4, 3}, std::pair{3, kHeight - 4}, std::pair{kWidth - 4, kHeight - 4}}) {
        const TRGB want = test::Quadrants(x, y, kWidth, kHeight);
        const TRGB got = io.Image().PixelRGB(x, y);
        EXPECT_NEAR(got.r, want.r, 8) << x << "," << y;
        EXPECT_NEAR(got.g, want.g, 8) << x << "," << y;
        EXPECT_NEAR(got.b, want.b, 8) << x << "," << y;
    }
}

TEST(CameraData, MarkersCarryLargeProfilesAndRefuseBlocksThatCannotBeMarkers) {
    // A profile larger than one marker is split and put together again; only RGB profiles
    // describe the decoded pictures, so a gray or CMYK one is left out.
    std::vector<uint8_t> big(200000);
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
    std::memcpy(big.data() + 16, "RGB ", 4);
    TJpegMarkerList markers;
    AddIccMarkers(markers, big);
    EXPECT_EQ(markers.Count(), 4);
    EXPECT_EQ(KeptCameraData(markers).Icc, big);
    std::memcpy(big.data() + 16, "GRAY", 4);
    TJpegMarkerList gray;
    AddIccMarkers(gray, big);
    EXPECT_TRUE(gray.Empty());

    // EXIF must be a TIFF structure (with or without its signature) that fits one marker.
    TJpegMarkerList exif;
    const std::string tiff("II*\0\x08\0\0\0\0\0", 10);
    AddExifMarker(exif, {reinterpret_cast<const uint8_t*>(tiff.data()), tiff.size()});
    const std::string signed_ = std::string("Exif\0\0", 6) + tiff;
    AddExifMarker(exif, {reinterpret_cast<const uint8_t*>(signed_.data()), signed_.size()});
    AddExifMarker(exif, {reinterpret_cast<const uint8_t*>("JUNKJUNK"), 8});
    AddExifMarker(exif, std::vector<uint8_t>(70000, 'I'));
    ASSERT_EQ(exif.Count(), 2);
    EXPECT_EQ(KeptCameraData(exif).Exif.size(), tiff.size());

    // HEIF and JPEG XL put an offset before the block; one pointing past the end is refused.
    TJpegMarkerList offset;
    std::vector<uint8_t> block = {0, 0, 0, 6, 'E', 'x', 'i', 'f', 0, 0};
    block.insert(block.end(), tiff.begin(), tiff.end());
    AddOffsetExifMarker(offset, block);
    AddOffsetExifMarker(offset, std::vector<uint8_t>{0, 0, 1, 0, 'I', 'I'});
    ASSERT_EQ(offset.Count(), 1);
    EXPECT_EQ(KeptCameraData(offset).Exif.size(), tiff.size());
}

}  // namespace
}  // namespace luma
