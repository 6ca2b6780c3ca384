// WebP, AVIF, HEIC and JPEG XL against each library's own command-line tools: files the peer
// encoder made read to the pixels its decoder gives, files we write decode in the peer to our
// pixels (exactly when lossless, within a stated tolerance when lossy), the alpha plane
// survives, an animation gives its first frame, and damaged files fail with a reason.
//
// The pictures travel between us and the peers as PNG files, written and read by our PNG module.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/image_io.h"
#include "formats/jxl.h"
#include "support/pictures.h"
#include "support/test_support.h"

namespace luma {
namespace {

using TBytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

constexpr int32_t kWidth = 61;  // odd, so chroma subsampling meets an edge
constexpr int32_t kHeight = 37;

// A picture with gradients and sharp edges, and an alpha plane from clear to opaque.
void MakeSource(TImageIO& io, bool withAlpha) {
    test::MakePicture(io.Image(), kWidth, kHeight, [](int32_t x, int32_t y) {
        return TRGB{static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 6),
                    static_cast<uint8_t>((x / 8 + y / 8) % 2 != 0 ? 220 : 30)};
    });
    if (!withAlpha) return;
    TImageBuffer& alpha = io.Image().NewAlphaChannel();
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) alpha.ScanLine(y)[x] = static_cast<uint8_t>(x < 20 ? 255 : x * 4);
}

TBytes Saved(TImageIO& io, int32_t fileType) {
    TMemoryOutput out;
    io.SaveToStream(fileType, out);
    EXPECT_FALSE(io.Aborting) << fileType << ": " << io.Failure.Text();
    return out.Bytes();
}

void Save(TImageIO& io, const fs::path& file) {
    io.SaveToFile(file.string());
    ASSERT_FALSE(io.Aborting) << file << ": " << io.Failure.Text();
}

void Load(TImageIO& io, const fs::path& file) {
    io.LoadFromFile(file.string());
    ASSERT_FALSE(io.Aborting) << file << ": " << io.Failure.Text();
}

struct TDiff {
    int maxColor = 0;
    double meanColor = 0;
    int maxAlpha = 0;
};

// How far b is from a; colours count only where a is not fully transparent (encoders may
// change what lies under clear pixels). An image without alpha counts as opaque.
TDiff Compare(const TImageBuffer& a, const TImageBuffer& b) {
    TDiff d;
    EXPECT_EQ(a.Width(), b.Width());
    EXPECT_EQ(a.Height(), b.Height());
    if (a.Width() != b.Width() || a.Height() != b.Height()) return TDiff{255, 255, 255};
    const auto alphaAt = [](const TImageBuffer& image, int32_t x, int32_t y) {
        return image.HasAlphaChannel() ? image.AlphaPlane()->ScanLine(y)[x] : uint8_t{255};
    };
    double sum = 0;
    int64_t count = 0;
    for (int32_t y = 0; y < a.Height(); ++y) {
        for (int32_t x = 0; x < a.Width(); ++x) {
            const int alphaA = alphaAt(a, x, y);
            d.maxAlpha = std::max(d.maxAlpha, std::abs(alphaA - alphaAt(b, x, y)));
            if (alphaA == 0) continue;
            for (int c = 0; c < 3; ++c) {
                const int diff = std::abs(a.ScanLine(y)[x * 3 + c] - b.ScanLine(y)[x * 3 + c]);
                d.maxColor = std::max(d.maxColor, diff);
                sum += diff;
                ++count;
            }
        }
    }
    d.meanColor = count > 0 ? sum / static_cast<double>(count) : 0;
    return d;
}

struct TPeer {
    const char* name;
    int32_t fileType;
    const char* extension;
    const char* encoder;  // the peer's encoder tool
    const char* decoder;  // the peer's decoder tool
    // Command lines; {in} and {out} are replaced by the quoted paths.
    const char* encodeLossless;
    const char* encodeLossy;
    const char* decode;
};

const TPeer kPeers[] = {
    {"webp", ftWEBP, ".webp", "cwebp", "dwebp", "cwebp -quiet -lossless -exact {in} -o {out}",
     "cwebp -quiet -q 80 {in} -o {out}", "dwebp -quiet {in} -o {out}"},
    {"avif", ftAVIF, ".avif", "heif-enc", "heif-convert",
     "heif-enc -L -p chroma=444 --matrix_coefficients=0 {in} -o {out}", "heif-enc -q 80 {in} -o {out}",
     "heif-convert {in} {out}"},
    {"heic", ftHEIC, ".heic", "heif-enc", "heif-convert", nullptr, "heif-enc -q 80 {in} -o {out}",
     "heif-convert {in} {out}"},
    {"jxl", ftJXL, ".jxl", "cjxl", "djxl", "cjxl -d 0 {in} {out}", "cjxl -q 80 {in} {out}", "djxl {in} {out}"},
};

std::string Command(std::string line, const fs::path& in, const fs::path& out) {
    line.replace(line.find("{in}"), 4, test::ShellQuote(in));
    line.replace(line.find("{out}"), 5, test::ShellQuote(out));
    return line;
}

bool HavePeer(const TPeer& peer) { return test::HaveCommand(peer.encoder) && test::HaveCommand(peer.decoder); }

// The most a peer's own lossless file of our picture may differ from it: libheif's AV1
// lossless path is off by one level on some pixels (its own tools included).
int LosslessTolerance(int32_t fileType) { return fileType == ftAVIF ? 1 : 0; }

// Lossy files: what the peer's decoder makes of them and what ours makes agree to within one
// level (the same library decodes, only the final rounding may differ), and both stay close to
// the source: at quality 80 the picture's sharp colour checks, the hard case for subsampled
// colour, come back within 10 levels on average (the peer tools' own files of it too).
constexpr int kSameDecoderTolerance = 1;
constexpr double kLossyMeanTolerance = 12.0;

TEST(ModernFormats, PeerFilesReadAsThePeerDecodesThem) {
    int tried = 0;
    for (const TPeer& peer : kPeers) {
        if (!HavePeer(peer)) continue;
        ++tried;
        for (const bool lossless : {true, false}) {
            const char* encode = lossless ? peer.encodeLossless : peer.encodeLossy;
            if (encode == nullptr) continue;
            SCOPED_TRACE(std::string(peer.name) + (lossless ? " lossless" : " lossy"));
            test::TempDir dir;
            TImageIO source;
            MakeSource(source, lossless);
            Save(source, dir / "source.png");
            const fs::path file = dir / (std::string("peer") + peer.extension);
            ASSERT_EQ(test::RunQuiet(Command(encode, dir / "source.png", file)), 0);
            ASSERT_EQ(test::RunQuiet(Command(peer.decode, file, dir / "peer.png")), 0);

            TImageIO ours;
            Load(ours, file);
            EXPECT_EQ(ours.Params().FileType, peer.fileType);
            EXPECT_EQ(ours.Image().HasAlphaChannel(), lossless);
            TImageIO decodedByPeer;
            Load(decodedByPeer, dir / "peer.png");
            const TDiff toPeer = Compare(decodedByPeer.Image(), ours.Image());
            const TDiff toSource = Compare(source.Image(), ours.Image());
            if (lossless) {
                EXPECT_LE(toSource.maxColor, LosslessTolerance(peer.fileType));
                EXPECT_LE(toSource.maxAlpha, LosslessTolerance(peer.fileType));
            } else {
                EXPECT_LE(toPeer.maxColor, kSameDecoderTolerance);
                EXPECT_LT(toSource.meanColor, kLossyMeanTolerance);
            }
        }
    }
    if (tried == 0) GTEST_SKIP() << "webp, libheif-examples and libjxl-tools are not installed: peer checks skipped";
}

TEST(ModernFormats, OurFilesDecodeInThePeer) {
    int tried = 0;
    for (const TPeer& peer : kPeers) {
        if (!HavePeer(peer) || peer.fileType == ftHEIC) continue;  // HEIC is read only
        ++tried;
        for (const int32_t quality : {100, 80}) {
            SCOPED_TRACE(std::string(peer.name) + " quality " + std::to_string(quality));
            test::TempDir dir;
            TImageIO source;
            MakeSource(source, true);
            source.Params().WebpQuality = quality;
            source.Params().AvifQuality = quality;
            source.Params().JxlQuality = quality;
            const fs::path file = dir / (std::string("ours") + peer.extension);
            Save(source, file);
            ASSERT_EQ(test::RunQuiet(Command(peer.decode, file, dir / "peer.png")), 0);
            TImageIO decodedByPeer;
            Load(decodedByPeer, dir / "peer.png");
            ASSERT_TRUE(decodedByPeer.Image().HasAlphaChannel());
            const TDiff d = Compare(source.Image(), decodedByPeer.Image());
            if (quality == 100) {
                EXPECT_LE(d.maxColor, LosslessTolerance(peer.fileType));
                EXPECT_LE(d.maxAlpha, LosslessTolerance(peer.fileType));
            } else {
                EXPECT_LT(d.meanColor, kLossyMeanTolerance);
                EXPECT_LE(d.maxAlpha, 16);  // the alpha channel is coded lossily too (AVIF)
            }
            // Our own reader agrees with the peer on our file.
            TImageIO back;
            Load(back, file);
            EXPECT_LE(Compare(decodedByPeer.Image(), back.Image()).maxColor, kSameDecoderTolerance);
        }
    }
    if (tried == 0) GTEST_SKIP() << "webp, libheif-examples and libjxl-tools are not installed: peer checks skipped";
}

// Without transparency nothing is spent on alpha, and nothing comes back as alpha.
TEST(ModernFormats, OpaquePicturesStayWithoutAlpha) {
    for (const int32_t fileType : {int32_t{ftWEBP}, int32_t{ftAVIF}, int32_t{ftJXL}}) {
        TImageIO io;
        MakeSource(io, true);
        for (int32_t y = 0; y < kHeight; ++y) std::fill_n(io.Image().AlphaPlane()->ScanLine(y), kWidth, uint8_t{255});
        io.Params().WebpQuality = io.Params().AvifQuality = io.Params().JxlQuality = 100;
        const TBytes bytes = Saved(io, fileType);
        TImageIO back;
        back.LoadFromBytes(bytes, fileType);
        ASSERT_FALSE(back.Aborting) << fileType << ": " << back.Failure.Text();
        EXPECT_FALSE(back.Image().HasAlphaChannel()) << fileType;
        EXPECT_EQ(back.Params().SamplesPerPixel, 3) << fileType;
        EXPECT_LE(Compare(io.Image(), back.Image()).maxColor, LosslessTolerance(fileType)) << fileType;
    }
}

// An animation reads as its first frame: red, not the green second frame.
TEST(ModernFormats, AnimatedWebpGivesItsFirstFrame) {
    if (!test::HaveCommand("img2webp")) GTEST_SKIP() << "img2webp (webp) is not installed";
    test::TempDir dir;
    for (const auto& [name, color] : {std::pair{"red.png", TRGB{0, 0, 255}}, std::pair{"green.png", TRGB{0, 255, 0}}}) {
        TImageIO frame;
        test::MakePicture(frame.Image(), 20, 10, [c = color](int32_t, int32_t) { return c; });
        Save(frame, dir / name);
    }
    ASSERT_EQ(test::RunQuiet("img2webp -lossless " + test::ShellQuote(dir / "red.png") + " " +
                             test::ShellQuote(dir / "green.png") + " -o " + test::ShellQuote(dir / "anim.webp")),
              0);
    TImageIO io;
    Load(io, dir / "anim.webp");
    EXPECT_TRUE(io.Params().Animated);
    EXPECT_EQ(io.Params().FrameCount, 2);
    ASSERT_EQ(io.Image().Width(), 20);
    ASSERT_EQ(io.Image().Height(), 10);
    EXPECT_EQ(io.Image().PixelRGB(0, 0), (TRGB{0, 0, 255}));
    EXPECT_EQ(io.Image().PixelRGB(19, 9), (TRGB{0, 0, 255}));
    EXPECT_FALSE(io.Image().HasAlphaChannel());
}

TEST(ModernFormats, QualityMapsToTheDistanceOfTheJxlTool) {
    EXPECT_FLOAT_EQ(JxlDistanceFromQuality(90), 1.0f);   // visually lossless
    EXPECT_FLOAT_EQ(JxlDistanceFromQuality(30), 6.4f);
    EXPECT_NEAR(JxlDistanceFromQuality(25), 6.4f + 2.5f / 6.25f, 1e-5);
    EXPECT_LE(JxlDistanceFromQuality(1), 15.0f);
    EXPECT_GT(JxlDistanceFromQuality(50), JxlDistanceFromQuality(80));
}

// Damaged files: each fails with a reason, leaves no image behind that claims more than it
// holds, and never reads outside the data (the sanitizer build checks that).
TEST(ModernFormats, DamagedFilesFailWithAReason) {
    using F = TIOFailure;
    TImageIO source;
    MakeSource(source, true);
    source.Params().WebpQuality = source.Params().AvifQuality = source.Params().JxlQuality = 90;
    TBytes files[3];
    const int32_t types[3] = {ftWEBP, ftAVIF, ftJXL};
    for (int i = 0; i < 3; ++i) files[i] = Saved(source, types[i]);
    TBytes png = Saved(source, ftPNG);

    const auto cut = [](TBytes b, size_t size) {
        b.resize(std::min(b.size(), size));
        return b;
    };
    const auto scramble = [](TBytes b, size_t from, size_t count) {
        for (size_t i = from; i < from + count && i < b.size(); ++i) b[i] = static_cast<uint8_t>(b[i] * 37 + 11);
        return b;
    };
    struct TCase {
        const char* name;
        int32_t fileType;
        TBytes bytes;
        std::vector<F> reasons;  // any of these
        int64_t maxPixels = kDefaultMaxPixels;
    };
    const TBytes& webp = files[0];
    const TBytes& avif = files[1];
    const TBytes& jxl = files[2];
    const std::vector<TCase> cases = {
        {"webp: a png", ftWEBP, png, {F::NotThisFormat}},
        {"webp: cut in the header", ftWEBP, cut(webp, 20), {F::Truncated}},
        {"webp: cut in the data", ftWEBP, cut(webp, webp.size() / 2), {F::Truncated}},
        {"webp: scrambled chunks", ftWEBP, scramble(webp, 12, 24), {F::LibraryError, F::Truncated}},
        {"webp: beyond the pixel budget", ftWEBP, webp, {F::TooLarge}, 100},
        {"avif: a png", ftAVIF, png, {F::NotThisFormat}},
        {"avif: cut in the boxes", ftAVIF, cut(avif, 40), {F::Truncated, F::LibraryError}},
        {"avif: cut in the data", ftAVIF, cut(avif, avif.size() - 40), {F::Truncated, F::LibraryError}},
        {"avif: scrambled boxes", ftAVIF, scramble(avif, 16, 200), {F::LibraryError, F::Truncated, F::NotThisFormat}},
        {"avif: beyond the pixel budget", ftAVIF, avif, {F::TooLarge}, 100},
        {"heic: a png", ftHEIC, png, {F::NotThisFormat}},
        {"jxl: a png", ftJXL, png, {F::NotThisFormat}},
        {"jxl: two bytes", ftJXL, cut(jxl, 1), {F::Truncated}},
        {"jxl: cut in the data", ftJXL, cut(jxl, jxl.size() / 2), {F::Truncated}},
        {"jxl: scrambled header", ftJXL, scramble(jxl, 2, 12), {F::LibraryError, F::CorruptData, F::Truncated}},
        {"jxl: beyond the pixel budget", ftJXL, jxl, {F::TooLarge}, 100},
    };
    for (const TCase& c : cases) {
        TImageIO io;
        io.MaxPixels = c.maxPixels;
        io.LoadFromBytes(c.bytes, c.fileType);
        EXPECT_TRUE(io.Aborting) << c.name;
        EXPECT_NE(std::find(c.reasons.begin(), c.reasons.end(), io.Failure.Reason), c.reasons.end())
            << c.name << ": " << io.Failure.Text();
    }
}

// A claimed size far beyond the budget is refused before libheif decodes anything: the image
// size box of an AVIF file says 65535 x 65535.
TEST(ModernFormats, HugeClaimedSizeIsRefused) {
    TImageIO source;
    MakeSource(source, false);
    TBytes avif = Saved(source, ftAVIF);
    const std::string text(avif.begin(), avif.end());
    const size_t ispe = text.find("ispe");
    ASSERT_NE(ispe, std::string::npos);
    ASSERT_LE(ispe + 16, avif.size());
    for (size_t i = ispe + 8; i < ispe + 16; i += 4) StoreBE32(&avif[i], 0xFFFF);  // after version and flags
    TImageIO io;
    io.LoadFromBytes(avif, ftAVIF);
    EXPECT_TRUE(io.Aborting);
    EXPECT_TRUE(io.Failure.Reason == TIOFailure::TooLarge || io.Failure.Reason == TIOFailure::OverMemoryBudget)
        << io.Failure.Text();
}

}  // namespace
}  // namespace luma
