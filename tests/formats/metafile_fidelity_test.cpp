// Metafiles made by an office suite's drawing program (tests/formats/metafiles, see
// make-files.sh there), played by our player and compared with that program's own render.
//
// Tolerance: after cutting both pictures to their drawn content (anything not near white), at
// most 5 % of the pixels may differ by more than 32 levels in a channel. The two renderers
// antialias edges and rasterise text a little differently (the files here measure 3.75 %, all of
// it along edges and in the letters); a misplaced, missing or wrongly coloured shape breaks the
// limit at once. The badge holds a bitmap enlarged four times: we stretch it with square pixels,
// as the recording system does, the drawing program smooths it; its limit is 8 % (7.40 %
// measured; 5.78 % when smoothed as the drawing program does).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/byte_io.h"
#include "formats/image_io.h"
#include "support/test_support.h"

namespace luma {
namespace {

struct TBox {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
};

TBox Content(const TImageBuffer& image) {
    TBox b{image.Width(), image.Height(), -1, -1};
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            const TRGB p = image.PixelRGB(x, y);
            if (std::min({p.r, p.g, p.b}) >= 235) continue;
            b.x0 = std::min(b.x0, x);
            b.y0 = std::min(b.y0, y);
            b.x1 = std::max(b.x1, x);
            b.y1 = std::max(b.y1, y);
        }
    }
    return b;
}

// Share of pixels (in per cent) differing by more than 32 levels, content boxes aligned.
double DifferingPercent(const TImageBuffer& a, const TImageBuffer& b) {
    const TBox ba = Content(a), bb = Content(b);
    const int w = std::max(ba.x1 - ba.x0, bb.x1 - bb.x0) + 1;
    const int h = std::max(ba.y1 - ba.y0, bb.y1 - bb.y0) + 1;
    auto at = [](const TImageBuffer& im, const TBox& box, int x, int y) {
        x += box.x0;
        y += box.y0;
        if (x > box.x1 || y > box.y1) return TRGB{255, 255, 255};
        return im.PixelRGB(x, y);
    };
    int64_t differing = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const TRGB p = at(a, ba, x, y), q = at(b, bb, x, y);
            if (std::abs(p.r - q.r) > 32 || std::abs(p.g - q.g) > 32 || std::abs(p.b - q.b) > 32) ++differing;
        }
    }
    return 100.0 * static_cast<double>(differing) / (static_cast<double>(w) * h);
}

// The WMF without its comment escapes: the embedded enhanced copy goes, the plain records stay.
std::vector<uint8_t> WithoutEscapes(const std::vector<uint8_t>& wmf) {
    std::vector<uint8_t> out(wmf.begin(), wmf.begin() + 22 + 18);
    size_t pos = out.size();
    while (pos + 6 <= wmf.size()) {
        const size_t bytes = static_cast<size_t>(LoadLE32(wmf.data() + pos)) * 2;
        if (bytes < 6 || bytes > wmf.size() - pos) break;
        if (LoadLE16(wmf.data() + pos + 4) != 0x0626) out.insert(out.end(), wmf.begin() + pos, wmf.begin() + pos + bytes);
        pos += bytes;
    }
    return out;
}

TEST(MetafileFidelity, OfficeDrawingsMatchTheirReferenceRenders) {
    const auto dir = test::SourceDir() / "tests" / "formats" / "metafiles";
    auto bytes = [&](const char* name) {
        const std::string text = test::ReadFileBytes(dir / name);
        return std::vector<uint8_t>(text.begin(), text.end());
    };
    struct Case {
        const char* what;
        std::string reference;
        std::vector<uint8_t> bytes;
        int32_t type;
        double limit;
    };
    const std::vector<uint8_t> drawingWmf = bytes("drawing.wmf");
    const Case cases[] = {
        {"drawing.emf", "drawing-emf-reference.png", bytes("drawing.emf"), ftEMF, 5.0},
        {"drawing.wmf (its enhanced copy)", "drawing-wmf-reference.png", drawingWmf, ftWMF, 5.0},
        // The plain records: the text there has an opaque background (the writer sets no
        // background mode), which hides part of the shape behind it, as the recording system
        // draws it; the drawing program's render ignores that (11.25 % here, the band of text).
        {"drawing.wmf records only", "drawing-wmf-reference.png", WithoutEscapes(drawingWmf), ftWMF, 15.0},
        {"badge.emf", "badge-emf-reference.png", bytes("badge.emf"), ftEMF, 8.0},
        {"badge.wmf", "badge-wmf-reference.png", bytes("badge.wmf"), ftWMF, 8.0},
        {"badge.wmf records only", "badge-wmf-reference.png", WithoutEscapes(bytes("badge.wmf")), ftWMF, 15.0},
    };
    for (const Case& c : cases) {
        TImageIO ours;
        ours.LoadFromBytes(c.bytes, c.type, c.what);
        ASSERT_FALSE(ours.Aborting) << c.what;
        TImageIO reference;
        reference.LoadFromFile((dir / c.reference).string());
        ASSERT_FALSE(reference.Aborting) << c.what;
        const double percent = DifferingPercent(ours.Image(), reference.Image());
        std::printf("%s: %.2f %% of the pixels differ by more than 32 levels\n", c.what, percent);
        EXPECT_LE(percent, c.limit) << c.what;
    }
}

}  // namespace
}  // namespace luma
