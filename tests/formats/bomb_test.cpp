// Decompression bombs: small files whose headers claim a picture just under the default budgets.
// Each is loaded in a forked child that reports how much its resident memory grew (ru_maxrss) and
// the CPU time the load took; the memory is asserted, the time only printed (no timing asserts).
//
// Set LUMA_BOMB_DIR to a folder to also get the generated files there, for measuring other
// builds with the command-line tool.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/gif_lzw.h"
#include "formats/image_io.h"
#include "formats/tiff_lzw.h"

namespace luma {
namespace {

using Bytes = std::vector<uint8_t>;

// 24000 x 24000 pixels: 576 megapixels, 1.6 GiB at 24 bits, inside both default budgets.
constexpr uint32_t kSide = 24000;
constexpr int64_t kLimitBytes = int64_t{256} << 20;

void Put16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
void Set16(Bytes& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// RLE8 bitmap with a white palette entry 0: a few runs on the bottom rows, then end of bitmap.
Bytes RleBmp() {
    Bytes b = {'B', 'M'};
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 14 + 40 + 1024);
    Put32(b, 40);
    Put32(b, kSide);
    Put32(b, kSide);
    Put16(b, 1);
    Put16(b, 8);
    Put32(b, 1);  // RLE8
    for (int i = 0; i < 5; ++i) Put32(b, 0);
    for (int i = 0; i < 256; ++i) Put32(b, i == 0 ? 0xFFFFFF : static_cast<uint32_t>(i * 0x010101));
    for (int row = 0; row < 4; ++row) {
        for (int run = 0; run < 8; ++run) b.insert(b.end(), {255, static_cast<uint8_t>(run + 1)});
        b.insert(b.end(), {0, 0});  // end of line
    }
    b.insert(b.end(), {0, 1});  // end of bitmap
    return b;
}

// A PCX header for 8-bit pixels and 16 bytes of run-length data: 144 bytes. The end palette is
// what the file's last bytes make it: entry 0 black, so the rows past the data need no writing.
Bytes TruncatedPcx() {
    Bytes b(128, 0);
    b[0] = 10;
    b[1] = 5;
    b[2] = 1;
    b[3] = 8;
    Set16(b, 8, kSide - 1);
    Set16(b, 10, kSide - 1);
    b[65] = 1;
    Set16(b, 66, kSide);
    for (int i = 0; i < 8; ++i) b.insert(b.end(), {0xFF, 0x80});
    return b;
}

// The same with 16 colours whose entry 0 is white: the rows past the data would have to be
// painted, so a file this far from covering its picture is refused.
Bytes TruncatedWhitePcx() {
    Bytes b = TruncatedPcx();
    b[3] = 4;
    Set16(b, 66, kSide / 2);
    b[16] = b[17] = b[18] = 255;
    return b;
}

// A real baseline JPEG whose frame header is made to claim the big size, cut after a few bytes of
// its scan.
Bytes TruncatedJpeg() {
    TImageIO io;
    io.Image().Allocate(16, 16, pk24RGB);
    for (int32_t y = 0; y < 16; ++y) std::memset(io.Image().ScanLine(y), y * 16, 16 * 3);
    TMemoryOutput out;
    io.SaveToStream(ftJPEG, out);
    Bytes b = out.Bytes();
    for (size_t i = 2; i + 9 < b.size(); ++i) {
        if (b[i] == 0xFF && b[i + 1] == 0xC0) {
            b[i + 5] = kSide >> 8;
            b[i + 6] = kSide & 0xFF;
            b[i + 7] = kSide >> 8;
            b[i + 8] = kSide & 0xFF;
        }
        if (b[i] == 0xFF && b[i + 1] == 0xDA) {
            const size_t scan = i + 2 + (size_t{b[i + 2]} << 8 | b[i + 3]);
            b.resize(scan + 16);
            break;
        }
    }
    return b;
}

// An 8-bit gray TIFF whose strips of 16 rows all point at one LZW chunk.
Bytes SharedStripTiff() {
    constexpr uint32_t rps = 16;
    constexpr uint32_t strips = kSide / rps;
    const Bytes chunk = TiffLzwEncodeBytes(Bytes(size_t{rps} * kSide, 0));
    Bytes b = {'I', 'I', 42, 0};
    Put32(b, 8);
    constexpr uint16_t entries = 9;
    const uint32_t offsetsAt = 8 + 2 + entries * 12 + 4;
    const uint32_t countsAt = offsetsAt + strips * 4;
    const uint32_t chunkAt = countsAt + strips * 4;
    Put16(b, entries);
    auto entry = [&b](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
        Put16(b, tag);
        Put16(b, type);
        Put32(b, count);
        Put32(b, value);
    };
    entry(256, 4, 1, kSide);          // width
    entry(257, 4, 1, kSide);          // height
    entry(258, 3, 1, 8);              // bits per sample
    entry(259, 3, 1, 5);              // LZW
    entry(262, 3, 1, 1);              // black is zero
    entry(273, 4, strips, offsetsAt);  // strip offsets
    entry(277, 3, 1, 1);              // samples per pixel
    entry(278, 4, 1, rps);            // rows per strip
    entry(279, 4, strips, countsAt);  // strip byte counts
    Put32(b, 0);
    for (uint32_t s = 0; s < strips; ++s) Put32(b, chunkAt);
    for (uint32_t s = 0; s < strips; ++s) Put32(b, static_cast<uint32_t>(chunk.size()));
    b.insert(b.end(), chunk.begin(), chunk.end());
    return b;
}

// A GIF whose one image holds the LZW data of a few hundred pixels and no terminator.
Bytes TruncatedGif() {
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    Put16(b, kSide);
    Put16(b, kSide);
    b.insert(b.end(), {0x80, 0, 0});                        // global table of 2 entries
    b.insert(b.end(), {200, 200, 200, 10, 20, 30});          // entry 0 not black
    b.push_back(0x2C);
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, kSide);
    Put16(b, kSide);
    b.push_back(0);
    Bytes indices(700);
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = (i / 7) & 1;
    Bytes coded;
    GifLzwEncode(indices.data(), static_cast<int32_t>(indices.size()), 1, 1, false, coded);
    coded.resize(coded.size() - 1);  // drop the terminating block: the file just stops
    b.insert(b.end(), coded.begin(), coded.end());
    return b;
}

struct TBombOutcome {
    bool aborting = true;
    TIOFailure reason = TIOFailure::None;
    int32_t width = 0;
    int32_t height = 0;
    int64_t rssGrowth = -1;  // bytes
    double cpuSeconds = 0;
};

double CpuSeconds(const rusage& u) {
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Loads `file` in a child process with the default budgets and reports what it cost.
TBombOutcome LoadInChild(const Bytes& file, int32_t fileType) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        TBombOutcome r;
        {
            TImageIO io;
            rusage before{};
            getrusage(RUSAGE_SELF, &before);
            io.LoadFromBytes(file, fileType);
            rusage after{};
            getrusage(RUSAGE_SELF, &after);
            r.aborting = io.Aborting;
            r.reason = io.Failure.Reason;
            r.width = io.Image().Width();
            r.height = io.Image().Height();
            r.rssGrowth = (after.ru_maxrss - before.ru_maxrss) * int64_t{1024};
            r.cpuSeconds = CpuSeconds(after) - CpuSeconds(before);
        }
        const ssize_t n = write(fds[1], &r, sizeof r);
        _exit(n == static_cast<ssize_t>(sizeof r) ? 0 : 1);
    }
    close(fds[1]);
    TBombOutcome r;
    const ssize_t n = read(fds[0], &r, sizeof r);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (n != static_cast<ssize_t>(sizeof r) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    return r;
}

struct TBombCase {
    const char* name;
    const char* fileName;
    int32_t fileType;
    Bytes (*make)();
    bool loads;  // the load succeeds with the claimed size; otherwise it fails before allocating
};

TEST(DecompressionBombs, LoadWithinMemoryBounds) {
    const TBombCase cases[] = {
        {"RLE8 BMP ending early", "rle8.bmp", ftBMP, RleBmp, true},
        {"truncated PCX", "truncated.pcx", ftPCX, TruncatedPcx, true},
        {"truncated PCX, white entry 0", "truncated-white.pcx", ftPCX, TruncatedWhitePcx, false},
        {"truncated JPEG", "truncated.jpg", ftJPEG, TruncatedJpeg, true},
        {"TIFF strips on one LZW chunk", "shared-strips.tif", ftTIFF, SharedStripTiff, true},
        {"truncated GIF", "truncated.gif", ftGIF, TruncatedGif, true},
    };
    const char* keep = std::getenv("LUMA_BOMB_DIR");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = c.make();
        ASSERT_LT(file.size(), size_t{1} << 20);
        if (keep != nullptr) {
            std::ofstream(std::filesystem::path(keep) / c.fileName, std::ios::binary)
                .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        }
        const TBombOutcome r = LoadInChild(file, c.fileType);
        ASSERT_GE(r.rssGrowth, 0) << "the child did not report";
        std::printf("[ bomb     ] %-30s %7zu bytes  %-24s  resident growth %6.1f MiB  cpu %.2f s\n", c.name,
                    file.size(), r.aborting ? IOFailureText(r.reason) : "loaded",
                    static_cast<double>(r.rssGrowth) / (1 << 20), r.cpuSeconds);
        EXPECT_LT(r.rssGrowth, kLimitBytes);
        if (c.loads) {
            EXPECT_FALSE(r.aborting) << IOFailureText(r.reason);
            EXPECT_EQ(r.width, static_cast<int32_t>(kSide));
            EXPECT_EQ(r.height, static_cast<int32_t>(kSide));
        } else {
            EXPECT_TRUE(r.aborting);
            EXPECT_EQ(r.reason, TIOFailure::Truncated);
        }
    }
}

// The memory budget refuses a picture the pixel budget lets through, and only counts what the
// picture needs: a 1-bit picture of the same size fits where a 24-bit one does not.
TEST(DecompressionBombs, MemoryBudgetRefusesBeforeAllocating) {
    TImageIO io;
    io.MaxMemory = int64_t{64} << 20;
    const Bytes bmp = RleBmp();
    io.LoadFromBytes(bmp, ftBMP);
    EXPECT_TRUE(io.Aborting);
    EXPECT_EQ(io.Failure.Reason, TIOFailure::OverMemoryBudget);
    EXPECT_TRUE(io.Image().Empty());

    // 4000 x 4000 at one bit is 1.9 MiB: inside 3 MiB, while 24 bits would need 46 MiB.
    Bytes oneBit = {'B', 'M'};
    Put32(oneBit, 0);
    Put32(oneBit, 0);
    Put32(oneBit, 14 + 40 + 8);
    Put32(oneBit, 40);
    Put32(oneBit, 4000);
    Put32(oneBit, 4000);
    Put16(oneBit, 1);
    Put16(oneBit, 1);
    for (int i = 0; i < 6; ++i) Put32(oneBit, 0);
    Put32(oneBit, 0);
    Put32(oneBit, 0xFFFFFF);
    oneBit.resize(oneBit.size() + size_t{4000} / 32 * 4 * 4000, 0x55);
    io.MaxMemory = int64_t{3} << 20;
    io.LoadFromBytes(oneBit, ftBMP);
    EXPECT_FALSE(io.Aborting) << io.Failure.Text();
    io.MaxMemory = int64_t{1} << 20;
    io.LoadFromBytes(oneBit, ftBMP);
    EXPECT_TRUE(io.Aborting);
    EXPECT_EQ(io.Failure.Reason, TIOFailure::OverMemoryBudget);
}

}  // namespace
}  // namespace luma
