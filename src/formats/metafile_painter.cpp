/*
 * Turns metafile drawing calls into cairo drawing, keeping its own graphics state (pen, brush,
 * font, mapping, world transform, current point, raster op) in state_. A stack of saved copies
 * stays in step with cairo_save and cairo_restore. Each figure is first built as a TPath in device
 * pixels through LogicalToDevice, which composes world, page mapping and base_. DrawShape and
 * DrawOpen then either add it to path_ while a BeginPath bracket is open, or fill and stroke it at
 * once. Filling sets the brush source and then the raster op; stroking sets pen colour, width,
 * caps, joins and dashes before the raster op.
 */
#include "formats/metafile_painter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace luma {

namespace {

// Device coordinates are kept within what cairo's fixed-point paths hold.
constexpr double kCoordLimit = 4'000'000.0;
// Saves beyond this depth are only counted in ignoredSaves_, so RestoreDC can still match them.
constexpr size_t kMaxSaveLevels = 1024;
// Dashing is turned off when a stroked path reaches farther than this many device pixels from the
// origin.
constexpr double kDashRange = 20'000.0;

// Clamps, and snaps to whole pixels what the frame's 0.01 mm rounding moved by a hair, so
// edges meant to be sharp stay sharp.
double Clamp(double v) {
    // Non-finite values become 0, so cairo never receives NaN or infinity.
    if (!std::isfinite(v)) return 0.0;
    v = std::clamp(v, -kCoordLimit, kCoordLimit);
    const double whole = std::nearbyint(v);
    // Snaps within 1/32 pixel: 12.02 becomes 12, while 12.05 stays as it is.
    return std::fabs(v - whole) < 1.0 / 32 ? whole : v;
}

// Uniform scale factor of a transform, the square root of the absolute determinant: a scale of 4
// in x and 1 in y gives 2.
double Scale(const TMetaXform& x) { return std::sqrt(std::fabs(x.Det())); }

}  // namespace

// Colours have red in the low byte, green in the next and blue in the third; the top byte is
// ignored.
void SetCairoColor(cairo_t* cr, uint32_t c) {
    cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
}

TMetaPainter::TMetaPainter(cairo_t* cr, const TMetaXform& base, uint32_t objectCount)
    : cr_(cr), base_(base), objects_(objectCount) {
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_DEFAULT);
}

// Destroys the cached font faces and pops one cairo save per state still on saved_; counted
// ignored saves made no cairo save, so they pop nothing. cr_ itself is not destroyed.
TMetaPainter::~TMetaPainter() {
    for (auto& [key, face] : fonts_) cairo_font_face_destroy(face);
    for (size_t i = 0; i < saved_.size(); ++i) cairo_restore(cr_);
}

// Only pens, brushes and fonts change the state; other object kinds are ignored.
void TMetaPainter::Select(const TMetaObject& object) {
    if (const auto* pen = std::get_if<TMetaPen>(&object)) state_.pen = *pen;
    else if (const auto* brush = std::get_if<TMetaBrush>(&object)) state_.brush = *brush;
    else if (const auto* font = std::get_if<TMetaFont>(&object)) state_.font = *font;
}

// A non-positive or non-finite resolution keeps the previous value.
void TMetaPainter::SetDeviceResolution(double pixelsPerMmX, double pixelsPerMmY) {
    if (std::isfinite(pixelsPerMmX) && pixelsPerMmX > 0) pxPerMmX_ = pixelsPerMmX;
    if (std::isfinite(pixelsPerMmY) && pixelsPerMmY > 0) pxPerMmY_ = pixelsPerMmY;
}

// Fixed map modes scale by the device resolution and negate y; LoMetric units are 0.1 mm, so at
// 3.78 px/mm sx is 0.378 and sy -0.378. Isotropic and anisotropic use viewport over window extent,
// a zero window extent counting as scale 1. Isotropic takes the smaller magnitude for both axes
// and keeps each sign. Other modes are 1:1.
TMetaXform TMetaPainter::LogicalToDevice() const {
    const TMetaState& s = state_;
    double sx = 1.0;
    double sy = 1.0;
    switch (s.mapMode) {
    case kMapLoMetric: sx = pxPerMmX_ / 10.0; sy = -pxPerMmY_ / 10.0; break;
    case kMapHiMetric: sx = pxPerMmX_ / 100.0; sy = -pxPerMmY_ / 100.0; break;
    case kMapLoEnglish: sx = pxPerMmX_ * 0.254; sy = -pxPerMmY_ * 0.254; break;
    case kMapHiEnglish: sx = pxPerMmX_ * 0.0254; sy = -pxPerMmY_ * 0.0254; break;
    case kMapTwips: sx = pxPerMmX_ * 25.4 / 1440.0; sy = -pxPerMmY_ * 25.4 / 1440.0; break;
    case kMapIsotropic:
    case kMapAnisotropic:
        sx = s.windowExt.x != 0 ? s.viewportExt.x / s.windowExt.x : 1.0;
        sy = s.windowExt.y != 0 ? s.viewportExt.y / s.windowExt.y : 1.0;
        if (s.mapMode == kMapIsotropic) {
            const double m = std::min(std::fabs(sx), std::fabs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
        break;
    default: break;
    }
    TMetaXform page;
    page.m11 = sx;
    page.m22 = sy;
    // The window origin lands on the viewport origin: device = viewportOrg + (logical - windowOrg)
    // x scale.
    page.dx = s.viewportOrg.x - s.windowOrg.x * sx;
    page.dy = s.viewportOrg.y - s.windowOrg.y * sy;
    return s.world.Then(page).Then(base_);
}

// A transform with no inverse is refused and the old one kept; false tells the caller.
bool TMetaPainter::SetWorld(const TMetaXform& world) {
    TMetaXform inverse;
    if (!world.Invert(inverse)) return false;
    state_.world = world;
    return true;
}

// Each kept save pairs a copy of state_ with one cairo_save.
void TMetaPainter::SaveDC() {
    if (saved_.size() >= kMaxSaveLevels) {
        ++ignoredSaves_;
        return;
    }
    saved_.push_back({state_});
    cairo_save(cr_);
}

// A negative n pops -n levels; a positive n pops depth - n + 1, so depth 5 and n 2 pop 4. Zero, or
// a count beyond the depth, does nothing. Ignored saves are always the newest, so they are popped
// first without touching state or cairo.
void TMetaPainter::RestoreDC(int32_t n) {
    const int64_t depth = static_cast<int64_t>(saved_.size()) + ignoredSaves_;
    const int64_t pops = n < 0 ? -static_cast<int64_t>(n) : depth - n + 1;
    if (n == 0 || pops <= 0 || pops > depth) return;
    for (int64_t i = 0; i < pops; ++i) {
        if (ignoredSaves_ > 0) {
            --ignoredSaves_;
            continue;
        }
        state_ = saved_.back().state;
        saved_.pop_back();
        cairo_restore(cr_);
    }
}

// --- figures ----------------------------------------------------------------------------------

void TMetaPainter::AddFigure(TPath& path, std::span<const TMetaPoint> points, bool close) const {
    // Every point is mapped with the current transform: one Move, then Lines, then a Close when
    // asked.
    if (points.empty()) return;
    const TMetaXform m = LogicalToDevice();
    path.push_back({TPathOp::Move, {m.Apply(points[0])}});
    for (size_t i = 1; i < points.size(); ++i) path.push_back({TPathOp::Line, {m.Apply(points[i])}});
    if (close) path.push_back({TPathOp::Close, {}});
}

// Points on the ellipse are c + (rx cos t, -ry sin t): t grows counter-clockwise on a page whose
// y axis points down. Each piece of at most a quarter turn becomes one cubic Bezier.
void TMetaPainter::AddEllipseArc(TPath& path, TMetaPoint c, double rx, double ry, double a0,
                                 double sweep, bool moveFirst) const {
    const TMetaXform m = LogicalToDevice();
    auto at = [&](double t) { return TMetaPoint{c.x + rx * std::cos(t), c.y - ry * std::sin(t)}; };
    auto tangent = [&](double t) { return TMetaPoint{-rx * std::sin(t), -ry * std::cos(t)}; };
    // Pieces = ceil(|sweep| / quarter turn), at least 1; the 1e-9 keeps an exact quarter turn from
    // becoming two pieces, so a full turn gives 4.
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (std::numbers::pi / 2) - 1e-9)));
    const double step = sweep / pieces;
    // Cubic control length for a piece of angle step: 4/3 tan(step/4) times the tangent, which is
    // the derivative of at().
    const double k = 4.0 / 3.0 * std::tan(step / 4.0);
    TMetaPoint p0 = at(a0);
    // moveFirst starts a new subpath; otherwise a line joins the arc to the previous point.
    path.push_back({moveFirst ? TPathOp::Move : TPathOp::Line, {m.Apply(p0)}});
    for (int i = 0; i < pieces; ++i) {
        const double t0 = a0 + step * i;
        const double t1 = t0 + step;
        const TMetaPoint p3 = at(t1);
        const TMetaPoint d0 = tangent(t0);
        const TMetaPoint d1 = tangent(t1);
        const TMetaPoint p1{p0.x + k * d0.x, p0.y + k * d0.y};
        const TMetaPoint p2{p3.x - k * d1.x, p3.y - k * d1.y};
        path.push_back({TPathOp::Curve, {m.Apply(p1), m.Apply(p2), m.Apply(p3)}});
        p0 = p3;
    }
}

// +1 when arcs run with growing angles: counter-clockwise as seen on the picture.
double TMetaPainter::ArcSign() const {
    // arcDirection 2 reverses the sense, and a transform with a negative determinant mirrors the
    // picture and reverses it again.
    const double dir = state_.arcDirection == 2 ? -1.0 : 1.0;
    return LogicalToDevice().Det() < 0 ? -dir : dir;
}

void TMetaPainter::MoveTo(TMetaPoint p) {
    state_.current = p;
    // Outside a path only the current point moves; nothing is drawn.
    if (inPath_) path_.push_back({TPathOp::Move, {ToDevice(p)}});
}

// A line is a one-point PolylineTo, so it shares the current-point and path handling.
void TMetaPainter::LineTo(TMetaPoint p) { PolylineTo(std::span<const TMetaPoint>(&p, 1)); }

void TMetaPainter::Polyline(std::span<const TMetaPoint> points) {
    // Outside a path a single point draws nothing; inside a path even one point is added, as a
    // Move.
    if (points.size() < 2 && !inPath_) return;
    TPath path;
    AddFigure(path, points, false);
    DrawOpen(std::move(path));
}

void TMetaPainter::PolylineTo(std::span<const TMetaPoint> points) {
    if (points.empty()) return;
    const TMetaXform m = LogicalToDevice();
    TPath path;
    // A new subpath starts at the current point unless an open path has a figure in progress to
    // continue.
    if (!inPath_ || path_.empty() || path_.back().kind == TPathOp::Close)
        path.push_back({TPathOp::Move, {m.Apply(state_.current)}});
    for (const TMetaPoint& p : points) path.push_back({TPathOp::Line, {m.Apply(p)}});
    // The last point becomes the current point for the next ...To call.
    state_.current = points.back();
    DrawOpen(std::move(path));
}

void TMetaPainter::PolyBezier(std::span<const TMetaPoint> points) {
    // Needs a start point and one full curve; trailing points that make no full curve are dropped,
    // so 6 points draw one curve.
    if (points.size() < 4) return;
    const TMetaXform m = LogicalToDevice();
    TPath path;
    path.push_back({TPathOp::Move, {m.Apply(points[0])}});
    for (size_t i = 1; i + 2 < points.size(); i += 3)
        path.push_back({TPathOp::Curve, {m.Apply(points[i]), m.Apply(points[i + 1]), m.Apply(points[i + 2])}});
    DrawOpen(std::move(path));
}

void TMetaPainter::PolyBezierTo(std::span<const TMetaPoint> points) {
    if (points.size() < 3) return;
    const TMetaXform m = LogicalToDevice();
    TPath path;
    if (!inPath_ || path_.empty() || path_.back().kind == TPathOp::Close)
        path.push_back({TPathOp::Move, {m.Apply(state_.current)}});
    size_t i = 0;
    for (; i + 2 < points.size(); i += 3)
        path.push_back({TPathOp::Curve, {m.Apply(points[i]), m.Apply(points[i + 1]), m.Apply(points[i + 2])}});
    // After the loop i is the first unused index, so points[i - 1] ends the last curve; 5 points
    // leave i at 3 and current at points[2].
    state_.current = points[i - 1];
    DrawOpen(std::move(path));
}

void TMetaPainter::Polygon(std::span<const TMetaPoint> points) {
    // Two points still make a degenerate closed figure; fewer draw nothing.
    if (points.size() < 2) return;
    TPath path;
    AddFigure(path, points, true);
    DrawShape(std::move(path), false);
}

// One figure per count, taken in turn from points; a count past the points ends the list.
TMetaPainter::TPath TMetaPainter::Figures(std::span<const TMetaPoint> points, std::span<const uint32_t> counts,
                            bool closed) const {
    TPath path;
    size_t at = 0;
    for (uint32_t n : counts) {
        // Written as a subtraction so a huge count cannot overflow at + n.
        if (n > points.size() - at) break;
        // Counts of 0 or 1 use up their points but add no figure.
        if (n >= 2) AddFigure(path, points.subspan(at, n), closed);
        at += n;
    }
    return path;
}

void TMetaPainter::PolyPolygon(std::span<const TMetaPoint> points, std::span<const uint32_t> counts) {
    DrawShape(Figures(points, counts, true), false);
}

void TMetaPainter::PolyPolyline(std::span<const TMetaPoint> points, std::span<const uint32_t> counts) {
    DrawOpen(Figures(points, counts, false));
}

void TMetaPainter::Rectangle(const TMetaRectD& r) {
    const TMetaPoint pts[4] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
    TPath path;
    AddFigure(path, pts, true);
    // Passed as rect-like, so DrawShape shrinks it by one pixel at the right and bottom.
    DrawShape(std::move(path), true);
}

void TMetaPainter::Ellipse(const TMetaRectD& r) {
    const TMetaPoint c{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    TPath path;
    // A full turn from angle 0 around the box centre; the radii are absolute, so either corner
    // order works.
    AddEllipseArc(path, c, std::fabs(r.right - r.left) / 2, std::fabs(r.bottom - r.top) / 2, 0,
                  2 * std::numbers::pi, true);
    path.push_back({TPathOp::Close, {}});
    DrawShape(std::move(path), true);
}

void TMetaPainter::RoundRect(const TMetaRectD& r0, double cw, double ch) {
    // Normalises the corners, then caps each corner radius at half the side, so oversized corners
    // give an ellipse.
    TMetaRectD r{std::min(r0.left, r0.right), std::min(r0.top, r0.bottom), std::max(r0.left, r0.right),
                 std::max(r0.top, r0.bottom)};
    const double rx = std::min(std::fabs(cw) / 2, (r.right - r.left) / 2);
    const double ry = std::min(std::fabs(ch) / 2, (r.bottom - r.top) / 2);
    const double pi = std::numbers::pi;
    TPath path;
    // Corners run top-right, top-left, bottom-left, bottom-right, each a quarter turn of growing
    // angle; the lines joining them are the straight sides.
    AddEllipseArc(path, {r.right - rx, r.top + ry}, rx, ry, 0, pi / 2, true);
    AddEllipseArc(path, {r.left + rx, r.top + ry}, rx, ry, pi / 2, pi / 2, false);
    AddEllipseArc(path, {r.left + rx, r.bottom - ry}, rx, ry, pi, pi / 2, false);
    AddEllipseArc(path, {r.right - rx, r.bottom - ry}, rx, ry, 3 * pi / 2, pi / 2, false);
    path.push_back({TPathOp::Close, {}});
    DrawShape(std::move(path), true);
}

void TMetaPainter::Arc(TArcKind kind, const TMetaRectD& box, TMetaPoint start, TMetaPoint end) {
    const double pi2 = 2 * std::numbers::pi;
    const TMetaPoint c{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    const double rx = std::fabs(box.right - box.left) / 2;
    const double ry = std::fabs(box.bottom - box.top) / 2;
    // A box with zero width or height draws nothing.
    if (rx <= 0 || ry <= 0) return;
    // start and end only give directions: their angles are taken on the ellipse scaled to a unit
    // circle, with y negated to match at().
    const double t0 = std::atan2(-(start.y - c.y) / ry, (start.x - c.x) / rx);
    const double t1 = std::atan2(-(end.y - c.y) / ry, (end.x - c.x) / rx);
    const double sign = ArcSign();
    // The sweep is brought into (0, 2pi], so equal start and end give a full ellipse, and then
    // takes the arc direction's sign.
    double sweep = sign > 0 ? t1 - t0 : t0 - t1;
    while (sweep <= 1e-9) sweep += pi2;
    while (sweep > pi2 + 1e-9) sweep -= pi2;
    sweep *= sign;
    TPath path;
    const TMetaXform m = LogicalToDevice();
    switch (kind) {
    case TArcKind::Arc:
        AddEllipseArc(path, c, rx, ry, t0, sweep, true);
        DrawOpen(std::move(path));
        break;
    case TArcKind::ArcTo: {
        // ArcTo draws a line from the current point to the arc's start and leaves the current
        // point at the arc's end.
        const bool start0 = !inPath_ || path_.empty() || path_.back().kind == TPathOp::Close;
        if (start0) path.push_back({TPathOp::Move, {m.Apply(state_.current)}});
        AddEllipseArc(path, c, rx, ry, t0, sweep, false);
        state_.current = {c.x + rx * std::cos(t0 + sweep), c.y - ry * std::sin(t0 + sweep)};
        DrawOpen(std::move(path));
        break;
    }
    case TArcKind::Chord:
        AddEllipseArc(path, c, rx, ry, t0, sweep, true);
        // Closing adds the straight chord between the arc's ends.
        path.push_back({TPathOp::Close, {}});
        DrawShape(std::move(path), true);
        break;
    case TArcKind::Pie:
        // Pie runs centre, line to the arc start, the arc, then closes back to the centre.
        path.push_back({TPathOp::Move, {m.Apply(c)}});
        AddEllipseArc(path, c, rx, ry, t0, sweep, false);
        path.push_back({TPathOp::Close, {}});
        DrawShape(std::move(path), true);
        break;
    }
}

void TMetaPainter::AngleArc(TMetaPoint c, double radius, double startDeg, double sweepDeg) {
    if (!std::isfinite(startDeg) || !std::isfinite(sweepDeg) || !std::isfinite(radius)) return;
    const double t0 = startDeg * std::numbers::pi / 180.0;
    // The sweep is capped at ten full turns in either direction.
    double sweep = std::clamp(sweepDeg, -3600.0, 3600.0) * std::numbers::pi / 180.0;
    const TMetaXform m = LogicalToDevice();
    TPath path;
    if (!inPath_ || path_.empty() || path_.back().kind == TPathOp::Close)
        path.push_back({TPathOp::Move, {m.Apply(state_.current)}});
    // A circle of the given radius; the line from the current point to the arc's start is part of
    // the figure.
    AddEllipseArc(path, c, radius, radius, t0, sweep, false);
    state_.current = {c.x + radius * std::cos(t0 + sweep), c.y - radius * std::sin(t0 + sweep)};
    DrawOpen(std::move(path));
}

void TMetaPainter::SetPixel(TMetaPoint p, uint32_t color) {
    // Fills the one device pixel holding the point with OVER, ignoring the raster op and the pen.
    const TMetaPoint d = ToDevice(p);
    SetCairoColor(cr_, color);
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, std::floor(Clamp(d.x)), std::floor(Clamp(d.y)), 1, 1);
    cairo_fill(cr_);
}

// --- drawing ----------------------------------------------------------------------------------

void TMetaPainter::AppendToCairo(const TPath& path, double shift) const {
    // Every coordinate is clamped and snapped before shift is added; a shift of 0.5 puts
    // coordinates on pixel centres.
    for (const TPathOp& op : path) {
        switch (op.kind) {
        case TPathOp::Move: cairo_move_to(cr_, Clamp(op.p[0].x) + shift, Clamp(op.p[0].y) + shift); break;
        case TPathOp::Line: cairo_line_to(cr_, Clamp(op.p[0].x) + shift, Clamp(op.p[0].y) + shift); break;
        case TPathOp::Curve:
            cairo_curve_to(cr_, Clamp(op.p[0].x) + shift, Clamp(op.p[0].y) + shift, Clamp(op.p[1].x) + shift,
                           Clamp(op.p[1].y) + shift, Clamp(op.p[2].x) + shift, Clamp(op.p[2].y) + shift);
            break;
        case TPathOp::Close: cairo_close_path(cr_); break;
        }
    }
}

void TMetaPainter::DrawShape(TPath path, bool rectLike) {
    // Inside a path bracket the figure is collected as given, without the rect-like shrink.
    if (inPath_) {
        path_.insert(path_.end(), path.begin(), path.end());
        return;
    }
    if (path.empty()) return;
    // Scales the shape about its box's top-left corner so its width and height shrink by one
    // pixel: a box from 10 to 20 scales by 0.9 and ends at 19. Boxes one pixel or less across stay
    // as they are.
    if (rectLike) {
        // Leave out the right column and the bottom row of the shape's box.
        double x0 = kCoordLimit, y0 = kCoordLimit, x1 = -kCoordLimit, y1 = -kCoordLimit;
        for (const TPathOp& op : path) {
            const int n = op.kind == TPathOp::Curve ? 3 : op.kind == TPathOp::Close ? 0 : 1;
            for (int i = 0; i < n; ++i) {
                x0 = std::min(x0, op.p[i].x);
                x1 = std::max(x1, op.p[i].x);
                y0 = std::min(y0, op.p[i].y);
                y1 = std::max(y1, op.p[i].y);
            }
        }
        const double fx = x1 - x0 > 1 ? (x1 - x0 - 1) / (x1 - x0) : 1.0;
        const double fy = y1 - y0 > 1 ? (y1 - y0 - 1) / (y1 - y0) : 1.0;
        for (TPathOp& op : path) {
            for (TMetaPoint& p : op.p) {
                p.x = x0 + (p.x - x0) * fx;
                p.y = y0 + (p.y - y0) * fy;
            }
        }
    }
    // With a pen the fill gets the same half-pixel shift as the stroke, so both line up; without a
    // pen it gets none.
    const bool pen = (state_.pen.style & kPenStyleMask) != kPenNull;
    FillDevice(path, pen);
    if (pen) StrokeDevice(path);
}

void TMetaPainter::DrawOpen(TPath path) {
    if (inPath_) {
        path_.insert(path_.end(), path.begin(), path.end());
        return;
    }
    // Open figures are only stroked, never filled; a null pen draws nothing.
    if ((state_.pen.style & kPenStyleMask) != kPenNull) StrokeDevice(path);
}

// The raster mode of pens and brushes (after the source is set).
void TMetaPainter::ApplyRop2() {
    cairo_operator_t op = CAIRO_OPERATOR_OVER;
    switch (state_.rop2) {
    case 1: cairo_set_source_rgb(cr_, 0, 0, 0); break;      // black
    case 16: cairo_set_source_rgb(cr_, 1, 1, 1); break;     // white
    case 6: cairo_set_source_rgb(cr_, 1, 1, 1); op = CAIRO_OPERATOR_DIFFERENCE; break;  // not
    case 7: op = CAIRO_OPERATOR_DIFFERENCE; break;          // xor pen
    case 9: op = CAIRO_OPERATOR_DARKEN; break;              // mask (and) pen
    case 15: op = CAIRO_OPERATOR_LIGHTEN; break;            // merge (or) pen
    case 11: op = CAIRO_OPERATOR_DEST; break;               // no operation
    default: break;  // the rarer mixes draw as a plain copy
    }
    cairo_set_operator(cr_, op);
}

// Returns false when nothing should be filled: a null brush, or a tile surface that cannot be
// made.
bool TMetaPainter::SetBrushSource(const TMetaBrush& brush) {
    switch (brush.style) {
    case kBrushNull: return false;
    case kBrushHatched: {
        cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
        if (cairo_surface_status(tile) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(tile);
            return false;
        }
        cairo_surface_flush(tile);
        auto* data = cairo_image_surface_get_data(tile);
        const int stride = cairo_image_surface_get_stride(tile);
        // Converts a colour with red in its low byte to cairo's ARGB32 pixel with full alpha,
        // moving red to bits 16-23.
        auto argb = [](uint32_t c) {
            return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
        };
        // With bkMode 2 the gaps show the background colour; otherwise they are fully transparent.
        const uint32_t bg = state_.bkMode == 2 ? argb(state_.bkColor) : 0u;
        const uint32_t fg = argb(brush.color);
        for (int y = 0; y < 8; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
            for (int x = 0; x < 8; ++x) {
                bool on = false;
                switch (brush.hatch) {
                // Each hatch is one repeated 8x8 tile; unknown hatch numbers draw the diagonal
                // cross.
                case 0: on = y == 7; break;                      // horizontal
                case 1: on = x == 7; break;                      // vertical
                case 2: on = x == y; break;                      // forward diagonal
                case 3: on = x + y == 7; break;                  // backward diagonal
                case 4: on = x == 7 || y == 7; break;            // cross
                default: on = x == y || x + y == 7; break;       // diagonal cross
                }
                row[x] = on ? fg : bg;
            }
        }
        cairo_surface_mark_dirty(tile);
        // The pattern holds its own reference to the surface, so both local references can be
        // released once the source is set.
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
        cairo_set_source(cr_, pattern);
        cairo_pattern_destroy(pattern);
        cairo_surface_destroy(tile);
        return true;
    }
    case kBrushPattern:
    case kBrushDibPattern:
    case kBrushDibPatternPt:
        // Bitmap rows are copied as 32-bit values without conversion into an RGB24 tile; without a
        // usable bitmap the brush colour is used.
        if (brush.pattern && brush.pattern->width > 0) {
            const TMetaBitmap& b = *brush.pattern;
            cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_RGB24, b.width, b.height);
            if (cairo_surface_status(tile) != CAIRO_STATUS_SUCCESS) {
                cairo_surface_destroy(tile);
                return false;
            }
            cairo_surface_flush(tile);
            auto* data = cairo_image_surface_get_data(tile);
            const int stride = cairo_image_surface_get_stride(tile);
            for (int y = 0; y < b.height; ++y) {
                std::copy_n(b.pixels.data() + static_cast<size_t>(y) * b.width, b.width,
                            reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride));
            }
            cairo_surface_mark_dirty(tile);
            cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
            cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
            cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
            cairo_set_source(cr_, pattern);
            cairo_pattern_destroy(pattern);
            cairo_surface_destroy(tile);
            return true;
        }
        SetCairoColor(cr_, brush.color);
        return true;
    // Solid and unknown styles fill with the brush colour.
    default: SetCairoColor(cr_, brush.color); return true;
    }
}

void TMetaPainter::FillDevice(const TPath& path, bool shifted) {
    if (!SetBrushSource(state_.brush)) return;
    ApplyRop2();
    cairo_new_path(cr_);
    AppendToCairo(path, shifted ? 0.5 : 0.0);
    // polyFillMode 2 fills by winding; any other value fills even-odd.
    cairo_set_fill_rule(cr_, state_.polyFillMode == 2 ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cr_);
}

void TMetaPainter::SetPenStyle() {
    const TMetaPen& pen = state_.pen;
    const double scale = Scale(LogicalToDevice());
    // Cosmetic and zero-width pens are one pixel; others scale with the transform but never drop
    // below one pixel, so width 10 under a 0.5 scale is 5.
    double width = pen.cosmetic || pen.width <= 0 ? 1.0 : pen.width * scale;
    if (!std::isfinite(width) || width < 1.0) width = 1.0;
    width = std::min(width, kCoordLimit);
    cairo_set_line_width(cr_, width);

    const bool ext = (pen.style & kPenGeometric) != 0;
    // Thin lines get butt caps and miter joins and wider plain pens get round ones; geometric pens
    // take caps and joins from their style.
    cairo_line_cap_t cap = width <= 1.5 ? CAIRO_LINE_CAP_BUTT : CAIRO_LINE_CAP_ROUND;
    cairo_line_join_t join = width <= 1.5 ? CAIRO_LINE_JOIN_MITER : CAIRO_LINE_JOIN_ROUND;
    if (ext) {
        const uint32_t c = pen.style & kPenEndCapMask;
        cap = c == kPenEndCapSquare ? CAIRO_LINE_CAP_SQUARE : c == kPenEndCapFlat ? CAIRO_LINE_CAP_BUTT : CAIRO_LINE_CAP_ROUND;
        const uint32_t j = pen.style & kPenJoinMask;
        join = j == kPenJoinBevel ? CAIRO_LINE_JOIN_BEVEL : j == kPenJoinMiter ? CAIRO_LINE_JOIN_MITER : CAIRO_LINE_JOIN_ROUND;
    }
    cairo_set_line_cap(cr_, cap);
    cairo_set_line_join(cr_, join);
    cairo_set_miter_limit(cr_, std::clamp(state_.miterLimit, 1.0, 100.0));

    // Dashes: cosmetic pens use fixed pixel lengths; wide pens of the plain kind draw solid,
    // geometric ones scale the pattern with their width.
    std::vector<double> dashes;
    // Built-in patterns are in pixels for plain pens and in multiples of the width for geometric
    // pens, so a dash on a geometric 4-pixel pen is 72 on and 24 off.
    const double unit = ext ? width : 1.0;
    switch (pen.style & kPenStyleMask) {
    case kPenDash: dashes = {18, 6}; break;
    case kPenDot: dashes = {3, 3}; break;
    case kPenDashDot: dashes = {9, 6, 3, 6}; break;
    case kPenDashDotDot: dashes = {9, 3, 3, 3, 3, 3}; break;
    case kPenAlternate: dashes = {1, 1}; break;
    case kPenUserStyle:
        // User dashes scale with the transform but not with the pen width.
        for (double d : pen.userDashes) dashes.push_back(std::clamp(d * scale, 0.0, kCoordLimit));
        break;
    default: break;
    }
    if ((pen.style & kPenStyleMask) != kPenUserStyle) {
        if (!ext && width > 1.5) dashes.clear();
        for (double& d : dashes) d *= unit;
    }
    // Dashes finer than a pixel, or along lines reaching far beyond the picture, would cost
    // millions of pieces for nothing visible: such lines are drawn solid.
    double total = 0;
    for (double& d : dashes) {
        // Every piece is raised to at least one pixel, so a zero total can only mean no pattern.
        d = std::max(d, 1.0);
        total += d;
    }
    // dashRange_ is set by StrokeDevice just before this call.
    if (dashRange_ > kDashRange) total = 0;
    if (total > 0) cairo_set_dash(cr_, dashes.data(), static_cast<int>(dashes.size()), 0);
    else cairo_set_dash(cr_, nullptr, 0, 0);
}

void TMetaPainter::StrokeDevice(const TPath& path) {
    // Measures the largest clamped coordinate for SetPenStyle. ApplyRop2 comes after the colour so
    // the black, white and invert modes can replace it. The dash is reset afterwards so later
    // strokes start solid.
    dashRange_ = 0;
    for (const TPathOp& op : path)
        for (const TMetaPoint& p : op.p) dashRange_ = std::max({dashRange_, std::fabs(Clamp(p.x)), std::fabs(Clamp(p.y))});
    SetCairoColor(cr_, state_.pen.color);
    SetPenStyle();
    ApplyRop2();
    cairo_new_path(cr_);
    AppendToCairo(path, 0.5);
    cairo_stroke(cr_);
    cairo_set_dash(cr_, nullptr, 0, 0);
}

// --- paths ------------------------------------------------------------------------------------

void TMetaPainter::BeginPath() {
    // Drops any unfinished path and starts collecting; figures now go to path_ instead of the
    // surface.
    path_.clear();
    inPath_ = true;
}

void TMetaPainter::AbortPath() {
    path_.clear();
    // Drops the collected figures without drawing them.
    inPath_ = false;
}

// Closes the last figure once; a repeated call or an empty path adds nothing.
void TMetaPainter::CloseFigure() {
    if (inPath_ && !path_.empty() && path_.back().kind != TPathOp::Close)
        path_.push_back({TPathOp::Close, {}});
}

void TMetaPainter::FillPath() {
    // Ends the bracket and fills without the half-pixel shift; the swap leaves path_ empty.
    inPath_ = false;
    TPath path;
    path.swap(path_);
    FillDevice(path, false);
}

void TMetaPainter::StrokePath() {
    inPath_ = false;
    TPath path;
    path.swap(path_);
    // Strokes only; the brush is not used.
    if ((state_.pen.style & kPenStyleMask) != kPenNull) StrokeDevice(path);
}

void TMetaPainter::StrokeAndFillPath() {
    inPath_ = false;
    TPath path;
    path.swap(path_);
    const bool pen = (state_.pen.style & kPenStyleMask) != kPenNull;
    // Same order as DrawShape: fill, shifted when a pen will stroke it, then stroke.
    FillDevice(path, pen);
    if (pen) StrokeDevice(path);
}

void TMetaPainter::ClipPath(const TPath& path, uint32_t mode, cairo_fill_rule_t rule) {
    if (mode != 1 && mode != 4 && mode != 5) return;  // union and exclusive-or are not kept
    // Mode 1 intersects the clip with the path and 5 replaces the clip with it.
    if (mode == 5) cairo_reset_clip(cr_);
    cairo_new_path(cr_);
    if (mode == 4) {
        // Mode 4 surrounds the path with a huge rectangle under even-odd, so the path becomes a
        // hole cut out of the clip.
        cairo_rectangle(cr_, -kCoordLimit, -kCoordLimit, 2 * kCoordLimit, 2 * kCoordLimit);
        rule = CAIRO_FILL_RULE_EVEN_ODD;
    }
    AppendToCairo(path, 0.0);
    cairo_set_fill_rule(cr_, rule);
    cairo_clip(cr_);
}

void TMetaPainter::SelectClipPath(uint32_t mode) {
    inPath_ = false;
    TPath path;
    path.swap(path_);
    // Ends the bracket and clips by the collected path with the current fill mode.
    ClipPath(path, mode, state_.polyFillMode == 2 ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
}

void TMetaPainter::IntersectClipRect(const TMetaRectD& r) {
    const TMetaPoint pts[4] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
    TPath path;
    // The rectangle goes through the current transform, like shapes do.
    AddFigure(path, pts, true);
    ClipPath(path, 1, CAIRO_FILL_RULE_WINDING);
}

void TMetaPainter::ExcludeClipRect(const TMetaRectD& r) {
    const TMetaPoint pts[4] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
    TPath path;
    AddFigure(path, pts, true);
    ClipPath(path, 4, CAIRO_FILL_RULE_EVEN_ODD);
}

void TMetaPainter::ResetClip() { cairo_reset_clip(cr_); }

void TMetaPainter::ClipDeviceRects(std::span<const TMetaRectD> rects, uint32_t mode) {
    TPath path;
    for (const TMetaRectD& r : rects) {
        const TMetaPoint pts[4] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
        // These rectangles are mapped by base_ alone, without world or page mapping; mode 4 uses
        // even-odd for the hole, the others winding.
        path.push_back({TPathOp::Move, {base_.Apply(pts[0])}});
        for (int i = 1; i < 4; ++i) path.push_back({TPathOp::Line, {base_.Apply(pts[i])}});
        path.push_back({TPathOp::Close, {}});
    }
    ClipPath(path, mode, mode == 4 ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
}

}  // namespace luma
