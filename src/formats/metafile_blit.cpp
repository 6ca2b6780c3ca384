// Bitmap and pattern transfers of metafile records. The raster operations drawn are the ones
// pictures use: copy, the inverted copy, the and / or / exclusive-or pairs that make masked
// (transparent) bitmaps, pattern fills, destination inversion, black and white. With one
// operand black or white, as in those masks, "and", "or" and "exclusive or" are exactly the
// darken, lighten and difference blends cairo has. Other operations are not drawn.

#include <algorithm>
#include <cmath>

#include "formats/metafile_painter.h"

namespace luma {

namespace {

// True for the raster operations that read the bitmap; Blit refuses these when the bitmap is
// missing or has no pixels.
bool NeedsSource(uint32_t rop) {
    switch (rop) {
    case kRopSrcCopy:
    case kRopSrcPaint:
    case kRopSrcAnd:
    case kRopSrcInvert:
    case kRopNotSrcCopy:
    case kRopMergePaint: return true;
    default: return false;
    }
}

}  // namespace

// Returns false only for an unsupported operation or a missing source bitmap. It returns true
// whenever it skips drawing: far-off corners, zero extents, a singular map, a brush that cannot be
// set or a failed surface. The destination is filled as a transformed quadrilateral, so rotated or
// sheared mappings stay exact.
bool TMetaPainter::Blit(const TMetaRectD& dest, const TMetaBitmap* bitmap, const TMetaRectD& source, uint32_t rop) {
    if (rop == kRopNop) return true;
    const bool withSource = NeedsSource(rop);
    if (withSource && (bitmap == nullptr || bitmap->width <= 0 || bitmap->height <= 0)) return false;
    if (!withSource && rop != kRopPatCopy && rop != kRopPatInvert && rop != kRopDstInvert &&
        rop != kRopBlackness && rop != kRopWhiteness)
        return false;

    const TMetaXform m = LogicalToDevice();
    const TMetaPoint corners[4] = {m.Apply({dest.left, dest.top}), m.Apply({dest.right, dest.top}),
                                   m.Apply({dest.right, dest.bottom}), m.Apply({dest.left, dest.bottom})};
    // Corners that are not finite or lie beyond 4e6 device pixels skip the record quietly rather
    // than hand cairo huge coordinates.
    for (const TMetaPoint& c : corners)
        if (!std::isfinite(c.x) || !std::isfinite(c.y) || std::fabs(c.x) > 4e6 || std::fabs(c.y) > 4e6) return true;

    cairo_save(cr_);
    cairo_new_path(cr_);
    cairo_move_to(cr_, corners[0].x, corners[0].y);
    for (int i = 1; i < 4; ++i) cairo_line_to(cr_, corners[i].x, corners[i].y);
    cairo_close_path(cr_);
    // OVER is the default. The copy operations keep it, because an RGB24 surface has no alpha and
    // so replaces what lies under it.
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);

    if (!withSource) {
        switch (rop) {
        case kRopBlackness: cairo_set_source_rgb(cr_, 0, 0, 0); break;
        case kRopWhiteness: cairo_set_source_rgb(cr_, 1, 1, 1); break;
        case kRopDstInvert:
            cairo_set_source_rgb(cr_, 1, 1, 1);
            // Difference against white gives 1 − destination in each channel, which is the
            // inversion.
            cairo_set_operator(cr_, CAIRO_OPERATOR_DIFFERENCE);
            break;
        default:
            if (!SetBrushSource(state_.brush)) {
                cairo_restore(cr_);
                return true;
            }
            if (rop == kRopPatInvert) cairo_set_operator(cr_, CAIRO_OPERATOR_DIFFERENCE);
            break;
        }
        cairo_fill(cr_);
        cairo_restore(cr_);
        return true;
    }

    // Example: a source from x 0 to 10 and a destination from 100 to 120 give m11 = 20/10 = 2 and
    // dx = 100 − 0·2 = 100, so source x 5 lands at logical x 110.
    const double sw = source.right - source.left;
    const double sh = source.bottom - source.top;
    const double dw = dest.right - dest.left;
    const double dh = dest.bottom - dest.top;
    if (sw == 0 || sh == 0 || dw == 0 || dh == 0 || !std::isfinite(sw * sh * dw * dh)) {
        cairo_restore(cr_);
        return true;
    }
    // Source pixels -> logical -> picture pixels; the pattern needs the inverse.
    TMetaXform toLogical;
    toLogical.m11 = dw / sw;
    toLogical.m22 = dh / sh;
    toLogical.dx = dest.left - source.left * toLogical.m11;
    toLogical.dy = dest.top - source.top * toLogical.m22;
    const TMetaXform toDevice = toLogical.Then(m);
    TMetaXform inverse;
    if (!toDevice.Invert(inverse)) {
        cairo_restore(cr_);
        return true;
    }

    // The bitmap is copied row by row because the surface's stride can exceed width·4, while
    // bitmap->pixels holds exactly width values per row.
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, bitmap->width, bitmap->height);
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        cairo_restore(cr_);
        return true;
    }
    cairo_surface_flush(image);
    auto* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    // NOTSRCCOPY and MERGEPAINT draw the inverted bitmap; XOR with 0x00FFFFFF flips the three
    // colour bytes and leaves the top byte.
    const bool invert = rop == kRopNotSrcCopy || rop == kRopMergePaint;
    for (int y = 0; y < bitmap->height; ++y) {
        const uint32_t* src = bitmap->pixels.data() + static_cast<size_t>(y) * bitmap->width;
        auto* dst = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        for (int x = 0; x < bitmap->width; ++x) dst[x] = invert ? (src[x] ^ 0x00FFFFFFu) : src[x];
    }
    // Required after writing to the surface memory directly, so that cairo sees the new pixels.
    cairo_surface_mark_dirty(image);

    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image);
    cairo_matrix_t matrix;
    // cairo's pattern matrix maps user space to pattern space, which is why the inverse of
    // toDevice is used here.
    cairo_matrix_init(&matrix, inverse.m11, inverse.m12, inverse.m21, inverse.m22, inverse.dx, inverse.dy);
    cairo_pattern_set_matrix(pattern, &matrix);
    // PAD repeats the edge pixels, so filtering at the border does not fade into transparency.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    // Enlarging keeps the pixels square, as the recording system's stretch does; reducing averages.
    const double scale = std::sqrt(std::fabs(toDevice.Det()));
    cairo_pattern_set_filter(pattern, scale >= 1.0 ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    cairo_set_source(cr_, pattern);
    // SRCCOPY and NOTSRCCOPY keep OVER. MERGEPAINT is lighten applied to the already inverted
    // pixels.
    switch (rop) {
    case kRopSrcPaint:
    case kRopMergePaint: cairo_set_operator(cr_, CAIRO_OPERATOR_LIGHTEN); break;
    case kRopSrcAnd: cairo_set_operator(cr_, CAIRO_OPERATOR_DARKEN); break;
    case kRopSrcInvert: cairo_set_operator(cr_, CAIRO_OPERATOR_DIFFERENCE); break;
    default: break;
    }
    cairo_fill(cr_);
    // The pattern holds its own reference to the surface, so the two can be released in either
    // order once the fill is done.
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(image);
    cairo_restore(cr_);
    return true;
}

}  // namespace luma
