// Metafile import: the size rules, the output picture and the hand-over to the record players.
//
// The picture is played at its (requested, capped) size onto a surface one pixel smaller in
// each direction, filled first with the background colour; its last column and row are lost.

#include <cairo.h>

#include <algorithm>

#include "formats/metafile.h"
#include "formats/metafile_header.h"
#include "formats/metafile_player.h"

namespace luma {

namespace {

// Longest side allowed for the played picture; a larger request shrinks to it and keeps its ratio.
constexpr int64_t kMaxSide = 2800;

// Destroys the surface however the import leaves, by return or by throw.
struct TCairoSurface {
    cairo_surface_t* surface;
    ~TCairoSurface() { cairo_surface_destroy(surface); }
};

}  // namespace

// Both sizes positive give an exact size, and one negative size takes the other and keeps the
// picture's ratio. Both negative use the picture's own size, and a zero in either draws nothing.
// Header failures throw after noting the reason; size failures abort and return Empty.
TMetafileImport ImportMetafileData(std::span<const uint8_t> file, int32_t width, int32_t height,
                                   TImageBuffer& image, TIOParamsVals& params, TIOProgress& progress) {
    if (width == 0 || height == 0) return TMetafileImport::NoEffect;
    TMetafileHeader header;
    std::string why;
    if (!ParseMetafileHeader(file, header, why)) {
        progress.Note(TIOFailure::NotThisFormat, why);
        throw EInvalidGraphic("Invalid metafile: " + why);
    }

    // The requested size.
    int64_t w = header.width;
    int64_t h = header.height;
    if (width > 0 && height > 0) {
        w = width;
        h = height;
    } else if (width < 0 && height > 0) {
        h = height;
        // Integer ratio: an 800 x 600 picture asked at height 300 gets width 300 * 800 / 600 =
        // 400.
        w = header.height > 0 ? h * header.width / header.height : 0;
    } else if (height < 0 && width > 0) {
        w = width;
        h = header.width > 0 ? w * header.height / header.width : 0;
    }
    if (w <= 0 || h <= 0) {
        progress.Abort(TIOFailure::CorruptHeader, "picture size");
        return TMetafileImport::Empty;
    }
    // Shrinks the longer side to kMaxSide, so 5600 x 1400 becomes 2800 x 700; the 64-bit products
    // cannot overflow.
    if (w > kMaxSide || h > kMaxSide) {
        if (h > w) {
            w = w * kMaxSide / h;
            h = kMaxSide;
        } else {
            h = h * kMaxSide / w;
            w = kMaxSide;
        }
    }
    // The surface is one pixel smaller than the picture: a picture of 1 leaves nothing.
    const int32_t sw = static_cast<int32_t>(w - 1);
    const int32_t sh = static_cast<int32_t>(h - 1);
    if (sw <= 0 || sh <= 0) {
        progress.Abort(TIOFailure::CorruptHeader, "picture size");
        return TMetafileImport::Empty;
    }
    // When CheckImageSize returns false, nothing is allocated and Empty is returned.
    if (!CheckImageSize(progress, sw, sh)) return TMetafileImport::Empty;

    // RGB24 keeps each pixel in 32 bits with the top byte unused; the copy below takes the low
    // byte (blue) first, then green, then red.
    TCairoSurface surface{cairo_image_surface_create(CAIRO_FORMAT_RGB24, sw, sh)};
    if (cairo_surface_status(surface.surface) != CAIRO_STATUS_SUCCESS) {
        progress.Abort(TIOFailure::OutOfMemory);
        return TMetafileImport::Empty;
    }

    params.FileType = header.kind == TMetafileKind::Emf ? ftEMF : ftWMF;
    params.BitsPerSample = 8;
    params.SamplesPerPixel = 3;
    params.Width = sw;
    params.Height = sh;
    params.DpiX = kScreenDpi;
    params.DpiY = kScreenDpi;
    params.FreeColorMap();

    // A WMF carrying an enhanced copy of itself is played from that copy.
    std::vector<uint8_t> embedded;
    // played and records start as the file itself and switch together to the embedded EMF only
    // when it parses as an EMF with a positive size.
    TMetafileHeader played = header;
    std::span<const uint8_t> records = file;
    if (header.kind == TMetafileKind::Wmf) {
        embedded = EmbeddedEmf(file, header);
        TMetafileHeader inner;
        std::string ignored;
        if (!embedded.empty() && ParseMetafileHeader(embedded, inner, ignored) && inner.kind == TMetafileKind::Emf &&
            inner.width > 0 && inner.height > 0) {
            played = inner;
            records = embedded;
        }
    }

    TPlayResult result;
    {
        cairo_t* cr = cairo_create(surface.surface);
        // The background colour, like every colour here, has red in its low byte.
        const TColor background = progress.Background();
        cairo_set_source_rgb(cr, (background & 0xFF) / 255.0, ((background >> 8) & 0xFF) / 255.0,
                             ((background >> 16) & 0xFF) / 255.0);
        cairo_paint(cr);
        // The players get the unshrunk size w x h, not the surface size.
        result = played.kind == TMetafileKind::Emf
                     ? PlayEmf(records, played, cr, static_cast<int32_t>(w), static_cast<int32_t>(h), progress)
                     : PlayWmf(records, played, cr, static_cast<int32_t>(w), static_cast<int32_t>(h), progress);
        cairo_destroy(cr);
    }
    // Flushing writes pending drawing to memory before the pixels are read directly.
    cairo_surface_flush(surface.surface);

    image.RemoveAlphaChannel();
    image.Allocate(sw, sh, pk24RGB);
    const uint8_t* data = cairo_image_surface_get_data(surface.surface);
    const int stride = cairo_image_surface_get_stride(surface.surface);
    progress.SetRows(sh);
    for (int32_t y = 0; y < sh; ++y) {
        const auto* src = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        uint8_t* dst = image.ScanLine(y);
        for (int32_t x = 0; x < sw; ++x) {
            dst[x * 3] = static_cast<uint8_t>(src[x]);
            dst[x * 3 + 1] = static_cast<uint8_t>(src[x] >> 8);
            dst[x * 3 + 2] = static_cast<uint8_t>(src[x] >> 16);
        }
        progress.Row();
    }
    // A player failure is reported only after the image is filled, so the partly drawn picture is
    // still returned as Drawn.
    if (result.failure != TIOFailure::None) progress.Abort(result.failure, result.detail);
    return TMetafileImport::Drawn;
}

void ReadMetafile(std::span<const uint8_t> file, TImageBuffer& image, TIOParamsVals& params,
                  TPlaneMask& /*alpha*/, TIOProgress& progress) {
    // Both sizes -1 ask for the picture's own size, capped at kMaxSide.
    ImportMetafileData(file, -1, -1, image, params, progress);
}

}  // namespace luma
