// A stop request ends the long operations early and leaves the image as it was.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stop_token>

#include "imaging/image_buffer.h"
#include "imaging/image_proc.h"
#include "support/pictures.h"

namespace luma {
namespace {

// A picture with many colours, so that neither the gray nor the exact colour path applies.
void MakeBusyPicture(TImageBuffer& image, int32_t width, int32_t height) {
    test::MakePicture(image, width, height, [](int32_t x, int32_t y) {
        return TRGB{static_cast<uint8_t>(x * 7 + y), static_cast<uint8_t>(y * 3), static_cast<uint8_t>(x ^ y)};
    });
}

// Runs `operation` with a processing object that asks to stop after `stopAfter` progress reports;
// returns how many reports arrived (each is a row or a column strip done).
template <typename Operation>
int RunAndStop(TImageBuffer& image, int stopAfter, bool& changed, Operation operation) {
    std::stop_source stop;
    TImageProc proc(&image);
    int reports = 0;
    proc.StopToken = stop.get_token();
    proc.OnProgress = [&](int32_t) {
        if (++reports == stopAfter) stop.request_stop();
    };
    changed = false;
    proc.SetOnChanged([&] { changed = true; });
    operation(proc);
    return reports;
}

TEST(Stop, LongOperationsReturnEarlyAndKeepTheImage) {
    struct TCase {
        const char* name;
        int32_t width, height;
        int rowsOfWork;  // reports a full run would make, at least
        std::function<void(TImageProc&)> operation;
    };
    const TCase cases[] = {
        {"Resample Bell", 1200, 900, 600, [](TImageProc& p) { p.Resample(600, 450, rfBell); }},
        {"Resample plain", 1200, 900, 450, [](TImageProc& p) { p.Resample(600, 450, rfNone); }},
        {"Resample area", 1200, 900, 450, [](TImageProc& p) { p.Resample(600, 450, rfBicubic); }},
        {"Rotate shear", 800, 600, 600, [](TImageProc& p) { p.Rotate(30, false, 0, clWhite); }},
        {"Rotate smooth", 800, 600, 600, [](TImageProc& p) { p.Rotate(30, true, 2, clWhite); }},
        {"Black and white", 800, 600, 600, [](TImageProc& p) { p.ConvertToBWOrdered(); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TImageBuffer image;
        MakeBusyPicture(image, c.width, c.height);
        TImageBuffer before;
        before.Assign(image);
        bool changed = true;
        const int reports = RunAndStop(image, 3, changed, c.operation);
        EXPECT_LE(reports, 4) << "the work went on after the stop";
        EXPECT_LT(reports, c.rowsOfWork);
        EXPECT_FALSE(changed);
        ASSERT_EQ(image.Width(), c.width);
        ASSERT_EQ(image.Height(), c.height);
        EXPECT_EQ(image.PixelKind(), pk24RGB);
        for (int32_t y = 0; y < c.height; y += 97) {
            EXPECT_EQ(std::memcmp(image.ScanLine(y), before.ScanLine(y), static_cast<size_t>(c.width) * 3), 0);
        }
    }
}

TEST(Stop, ColourNetworkStopsWhileLearning) {
    TImageBuffer image;
    MakeBusyPicture(image, 640, 480);
    TImageBuffer before;
    before.Assign(image);
    std::stop_source stop;
    stop.request_stop();
    TImageProc proc(&image);
    proc.StopToken = stop.get_token();
    int rowsMapped = 0;
    proc.OnProgress = [&](int32_t) { ++rowsMapped; };
    bool changed = false;
    proc.SetOnChanged([&] { changed = true; });
    proc.ConvertTo(256, false);  // 256 colours of a busy picture: the network path
    EXPECT_EQ(rowsMapped, 0) << "no pixel was mapped after learning stopped";
    EXPECT_FALSE(changed);
    for (int32_t y = 0; y < 480; y += 53) {
        EXPECT_EQ(std::memcmp(image.ScanLine(y), before.ScanLine(y), 640 * 3), 0);
    }
}

}  // namespace
}  // namespace luma
