#pragma once
// TMetaPainter: draws what metafile records describe onto a cairo image surface. It keeps the
// drawing state (with its save stack), maps logical coordinates to the picture's pixels and
// turns shapes, text and bitmaps into cairo calls. The record players (metafile_wmf.cpp,
// metafile_emf.cpp) only decode records and call it.
//
// Pixel rules follow the recording system's: a pixel is the unit square right and below its
// integer coordinate. Pens are centred on pixel centres (paths shifted by half a pixel);
// rectangles, ellipses, rounded rectangles, chords and pies leave out their right column and
// bottom row, and a fill without a pen is one pixel smaller still on those sides. Everything is
// antialiased.
//
// One painter per playback; it holds no global state, so several pictures may be played at
// once on different threads.

#include <cairo.h>

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "formats/metafile_dc.h"

namespace luma {

struct TMetaRectD {
    double left = 0, top = 0, right = 0, bottom = 0;
};

enum class TArcKind : uint8_t { Arc, ArcTo, Chord, Pie };

// Raster operations of the bitmap records that are drawn (others are skipped).
enum : uint32_t {
    kRopSrcCopy = 0x00CC0020, kRopSrcPaint = 0x00EE0086, kRopSrcAnd = 0x008800C6,
    kRopSrcInvert = 0x00660046, kRopNotSrcCopy = 0x00330008, kRopMergePaint = 0x00BB0226,
    kRopPatCopy = 0x00F00021, kRopPatInvert = 0x005A0049, kRopDstInvert = 0x00550009,
    kRopBlackness = 0x00000042, kRopWhiteness = 0x00FF0062, kRopNop = 0x00AA0029,
};

// Text-output options.
enum : uint32_t { kEtoOpaque = 0x2, kEtoClipped = 0x4, kEtoGlyphIndex = 0x10, kEtoPdy = 0x2000 };

class TMetaPainter {
public:
    // `cr` draws on the picture; `base` maps the page's device units to the picture's pixels.
    TMetaPainter(cairo_t* cr, const TMetaXform& base, uint32_t objectCount);
    ~TMetaPainter();
    TMetaPainter(const TMetaPainter&) = delete;
    TMetaPainter& operator=(const TMetaPainter&) = delete;

    TMetaState& State() { return state_; }
    TMetaObjectTable& Objects() { return objects_; }
    // Copies an object (from the table or the stock) into the state.
    void Select(const TMetaObject& object);

    // Mapping. The reference device's pixels per millimetre serve the metric mapping modes.
    void SetDeviceResolution(double pixelsPerMmX, double pixelsPerMmY);
    TMetaXform LogicalToDevice() const;
    TMetaPoint ToDevice(TMetaPoint p) const { return LogicalToDevice().Apply(p); }
    // False (state unchanged) for a transform that is not finite or is singular.
    bool SetWorld(const TMetaXform& world);

    // Save levels are bounded; deeper saves are ignored (and their restores with them).
    void SaveDC();
    // n < 0: relative (-1 the last save); n > 0: the absolute level.
    void RestoreDC(int32_t n);

    // --- lines and shapes (logical coordinates) ---
    void MoveTo(TMetaPoint p);
    void LineTo(TMetaPoint p);
    void Polyline(std::span<const TMetaPoint> points);
    void PolylineTo(std::span<const TMetaPoint> points);
    void PolyBezier(std::span<const TMetaPoint> points);
    void PolyBezierTo(std::span<const TMetaPoint> points);
    void Polygon(std::span<const TMetaPoint> points);
    void PolyPolygon(std::span<const TMetaPoint> points, std::span<const uint32_t> counts);
    void PolyPolyline(std::span<const TMetaPoint> points, std::span<const uint32_t> counts);
    void Rectangle(const TMetaRectD& r);
    void RoundRect(const TMetaRectD& r, double cornerWidth, double cornerHeight);
    void Ellipse(const TMetaRectD& r);
    void Arc(TArcKind kind, const TMetaRectD& box, TMetaPoint start, TMetaPoint end);
    void AngleArc(TMetaPoint center, double radius, double startDeg, double sweepDeg);
    void SetPixel(TMetaPoint p, uint32_t color);

    // --- paths ---
    void BeginPath();
    void EndPath() { inPath_ = false; }
    void AbortPath();
    void CloseFigure();
    void FillPath();
    void StrokePath();
    void StrokeAndFillPath();
    // mode: 1 intersect, 4 subtract, 5 replace; others are left alone.
    void SelectClipPath(uint32_t mode);

    // --- clipping ---
    void IntersectClipRect(const TMetaRectD& r);
    void ExcludeClipRect(const TMetaRectD& r);
    void ResetClip();
    // Rectangles in the page's device units (EMF regions); mode as SelectClipPath.
    void ClipDeviceRects(std::span<const TMetaRectD> rects, uint32_t mode);

    // --- text ---
    // `dx`: advances in logical units, one per character, or empty.
    void TextOut(TMetaPoint at, const std::u32string& text, std::span<const double> dx,
                 uint32_t options, const TMetaRectD* rect);

    // --- bitmaps ---
    // Draws `bitmap` (may be null for pattern-only operations) from the source rectangle onto
    // the logical destination rectangle with a raster operation; false when the operation is
    // one that is not drawn.
    bool Blit(const TMetaRectD& dest, const TMetaBitmap* bitmap, const TMetaRectD& source, uint32_t rop);

private:
    struct TPathOp {
        enum Kind : uint8_t { Move, Line, Curve, Close } kind;
        TMetaPoint p[3];
    };
    using TPath = std::vector<TPathOp>;
    struct TSaved {
        TMetaState state;
    };

    // Builds figures in logical units and maps them.
    void AddFigure(TPath& path, std::span<const TMetaPoint> points, bool close) const;
    TPath Figures(std::span<const TMetaPoint> points, std::span<const uint32_t> counts, bool closed) const;
    void AddEllipseArc(TPath& path, TMetaPoint c, double rx, double ry, double a0, double sweep, bool moveFirst) const;
    double ArcSign() const;
    // Draws a closed shape (or adds it to the path bracket): fill with the brush, then the pen.
    void DrawShape(TPath path, bool rectLike);
    void DrawOpen(TPath path);
    void FillDevice(const TPath& path, bool shifted);
    void StrokeDevice(const TPath& path);
    void AppendToCairo(const TPath& path, double shift) const;
    bool SetBrushSource(const TMetaBrush& brush);
    void SetPenStyle();
    void ApplyRop2();
    void ClipPath(const TPath& path, uint32_t mode, cairo_fill_rule_t rule);

    cairo_font_face_t* FontFace(const std::string& face, bool bold, bool italic);

    cairo_t* cr_;
    TMetaXform base_;
    double pxPerMmX_ = 96.0 / 25.4;
    double pxPerMmY_ = 96.0 / 25.4;
    TMetaState state_;
    std::vector<TSaved> saved_;
    int32_t ignoredSaves_ = 0;
    TMetaObjectTable objects_;
    double dashRange_ = 0;  // how far from the origin the path being stroked reaches
    bool inPath_ = false;
    TPath path_;
    std::map<std::tuple<std::string, bool, bool>, cairo_font_face_t*> fonts_;
};

// Colour of a 0x00BBGGRR value as cairo components.
void SetCairoColor(cairo_t* cr, uint32_t colorRef);

}  // namespace luma
