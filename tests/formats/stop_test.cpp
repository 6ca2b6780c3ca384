// A stop request ends a read or a write within a few rows; a stopped save leaves nothing behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <stop_token>

#include "formats/image_io.h"
#include "support/pictures.h"
#include "support/test_support.h"

namespace luma {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kWidth = 1500;
constexpr int32_t kHeight = 1200;

void MakeLargeTiff(const std::string& path) {
    TImageIO io;
    test::MakePicture(io.Image(), kWidth, kHeight, [](int32_t x, int32_t y) {
        return TRGB{static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x + y)};
    });
    io.Params().TiffCompression = 0;
    io.SaveAsTIFF(path);
    ASSERT_FALSE(io.Aborting);
}

// Counts progress reports and asks to stop at the `stopAt`-th.
struct TStopAfter {
    std::stop_source stop;
    int reports = 0;
    int stopAt;

    explicit TStopAfter(TImageIO& io, int at) : stopAt(at) {
        io.StopToken = stop.get_token();
        io.OnProgress = [this](TImageIO&, int32_t) {
            if (++reports == stopAt) stop.request_stop();
        };
    }
};

TEST(IOStop, ReadStopsWithinARowAndSaysWhy) {
    test::TempDir dir;
    const std::string path = (dir / "large.tif").string();
    MakeLargeTiff(path);

    TImageIO io;
    TStopAfter stopper(io, 5);
    io.LoadFromFile(path);
    EXPECT_TRUE(io.Aborting);
    EXPECT_EQ(io.Failure.Reason, TIOFailure::Stopped);
    // Five rows, the report that saw the stop, and the closing 100 %.
    EXPECT_LE(stopper.reports, 7) << "rows were decoded after the stop";

    TImageIO again;  // without a stop the same file reads whole
    again.LoadFromFile(path);
    EXPECT_FALSE(again.Aborting);
    EXPECT_EQ(again.Failure.Reason, TIOFailure::None);
    EXPECT_EQ(again.Image().Height(), kHeight);
}

TEST(IOStop, StoppedSaveWritesNothing) {
    test::TempDir dir;
    const std::string source = (dir / "large.tif").string();
    MakeLargeTiff(source);
    TImageIO io;
    io.LoadFromFile(source);
    ASSERT_FALSE(io.Aborting);

    for (const char* name : {"out.tif", "out.bmp", "out.png", "out.jpg", "out.pcx"}) {
        SCOPED_TRACE(name);
        const fs::path target = dir / name;
        TStopAfter stopper(io, 3);
        try {
            io.SaveToFile(target.string());
        } catch (const std::exception&) {
            // the JPEG and PNG writers may end a stopped save with their own error
        }
        EXPECT_TRUE(io.Aborting);
        EXPECT_EQ(io.Failure.Reason, TIOFailure::Stopped);
        EXPECT_FALSE(fs::exists(target));
        io.StopToken = {};
        io.OnProgress = nullptr;
    }
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 1u) << "a temporary file was left behind";
}

}  // namespace
}  // namespace luma
