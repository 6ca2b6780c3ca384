// The EMF record player. Records: a 32-bit type, a 32-bit size in bytes (a multiple of four,
// header included) and the fields; offsets inside a record count from its first byte.
//
// Logical coordinates go through the recorded mapping (mapping mode, window and viewport,
// world transform) to the reference device's pixels; the frame, converted to those pixels,
// is then mapped onto the output.
//
// Played: mapping mode, window/viewport origin and extent (set, scale), world transform (set,
// modify), save/restore; the object table (pens, extended pens, brushes, DIB pattern and
// monochrome brushes, fonts; palettes take a slot), select (stock objects too) and delete;
// background mode and colour, text colour and alignment, polygon fill mode, raster mode, arc
// direction, miter limit; move/line, the poly records in 32- and 16-bit point forms (Bezier,
// Bezier-to, polygon, polyline, polyline-to, poly-polyline, poly-polygon), rectangles, rounded
// rectangles, ellipses, arcs, arc-to, angle arcs, chords, pies, pixels; paths (begin, end, close
// figure, fill, stroke, stroke-and-fill, abort, select as clip); clip rectangles, clip regions
// given as rectangles; text output (8-bit and UTF-16, spacing arrays); BitBlt, StretchBlt,
// StretchDIBits and SetDIBitsToDevice with DIBs.
//
// Skipped by size, and why:
// - comments (including the EMF+ records some writers embed; the plain records after them
//   draw the same picture), colour adjustment, ICM and colour spaces, pixel format, layout,
//   mapper flags, brush origin, text justification: no effect on a 24-bit output here;
// - palette records: the output is 24-bit, colours are used as given;
// - flatten/widen path: cairo strokes and fills curves directly;
// - region fills/frames/inversions, flood fills, the meta-region, moving the clip region, and
//   clip regions combined by union or exclusive-or: region contents and the recording
//   device's pixels are not kept (the clip lives in cairo, which intersects and subtracts);
// - PolyDraw, PolyTextOut, SmallTextOut, MaskBlt, PlgBlt, AlphaBlend, TransparentBlt,
//   GradientFill: not found in the pictures this player was made for;
// - everything unknown.

#include <cmath>
#include <cstring>
#include <vector>

#include "formats/byte_io.h"
#include "formats/metafile_painter.h"
#include "formats/metafile_player.h"

namespace luma {

namespace {

constexpr int kStopCheckRecords = 256;
constexpr uint32_t kStockFlag = 0x80000000u;

// One record (type and size included, so offsets match the format's).
struct TRecord {
    std::span<const uint8_t> d;
    bool Has(size_t bytes) const { return d.size() >= bytes; }
    uint32_t U(size_t at) const { return LoadLE32(d.data() + at); }
    int32_t I(size_t at) const { return static_cast<int32_t>(U(at)); }
    int16_t S(size_t at) const { return static_cast<int16_t>(LoadLE16(d.data() + at)); }
    double F(size_t at) const {
        const uint32_t bits = U(at);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    TMetaRectD Rect(size_t at) const { return {double(I(at)), double(I(at + 4)), double(I(at + 8)), double(I(at + 12))}; }
    TMetaPoint Point(size_t at) const { return {double(I(at)), double(I(at + 4))}; }
    // A block at an offset/size pair, or empty when it lies outside the record.
    std::span<const uint8_t> Block(uint32_t offset, uint32_t size) const {
        if (offset > d.size() || size > d.size() - offset) return {};
        return d.subspan(offset, size);
    }
};

std::u32string Utf16ToUtf32(std::span<const uint8_t> bytes) {
    std::u32string out;
    const size_t n = bytes.size() / 2;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        char32_t c = LoadLE16(bytes.data() + i * 2);
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n) {
            const char32_t low = LoadLE16(bytes.data() + (i + 1) * 2);
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        out += c;
    }
    return out;
}

std::string Utf8(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        if (c == 0) break;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

class TEmfPlayer {
public:
    TEmfPlayer(const TMetafileHeader& h, cairo_t* cr, int32_t width, int32_t height)
        : painter_(cr, BaseFor(h, width, height), h.objectCount) {
        painter_.SetDeviceResolution(static_cast<double>(h.devicePixelsX) / h.deviceMillimetresX,
                                     static_cast<double>(h.devicePixelsY) / h.deviceMillimetresY);
    }
    void Play(uint32_t type, const TRecord& r);

private:
    // The frame in reference-device pixels onto (0, 0, width, height).
    static TMetaXform BaseFor(const TMetafileHeader& h, int32_t width, int32_t height) {
        const double px = static_cast<double>(h.devicePixelsX) / (h.deviceMillimetresX * 100.0);
        const double py = static_cast<double>(h.devicePixelsY) / (h.deviceMillimetresY * 100.0);
        const double left = h.frame.left * px;
        const double top = h.frame.top * py;
        const double w = (static_cast<double>(h.frame.right) - h.frame.left) * px;
        const double ht = (static_cast<double>(h.frame.bottom) - h.frame.top) * py;
        TMetaXform base;
        base.m11 = w > 0 ? width / w : 1.0;
        base.m22 = ht > 0 ? height / ht : 1.0;
        base.dx = -left * base.m11;
        base.dy = -top * base.m22;
        return base;
    }

    template <typename Fn>
    void WithPoints(const TRecord& r, bool small, Fn fn) {
        if (!r.Has(28)) return;
        const uint64_t n = r.U(24);
        const uint64_t size = small ? 4 : 8;
        if (n > (r.d.size() - 28) / size) return;
        std::vector<TMetaPoint> pts(static_cast<size_t>(n));
        for (size_t i = 0; i < pts.size(); ++i) {
            const size_t at = 28 + i * size;
            pts[i] = small ? TMetaPoint{double(r.S(at)), double(r.S(at + 2))} : r.Point(at);
        }
        fn(pts);
    }
    void PolyPoly(const TRecord& r, bool small, bool polygon) {
        if (!r.Has(32)) return;
        const uint64_t polys = r.U(24);
        const uint64_t total = r.U(28);
        const uint64_t size = small ? 4 : 8;
        const uint64_t room = r.d.size() - 32;
        if (polys > room / 4 || total > (room - polys * 4) / size) return;
        std::vector<uint32_t> counts(static_cast<size_t>(polys));
        for (size_t i = 0; i < counts.size(); ++i) counts[i] = r.U(32 + i * 4);
        const size_t at = 32 + static_cast<size_t>(polys) * 4;
        std::vector<TMetaPoint> pts(static_cast<size_t>(total));
        for (size_t i = 0; i < pts.size(); ++i) {
            const size_t p = at + i * size;
            pts[i] = small ? TMetaPoint{double(r.S(p)), double(r.S(p + 2))} : r.Point(p);
        }
        if (polygon) painter_.PolyPolygon(pts, counts);
        else painter_.PolyPolyline(pts, counts);
    }
    void Put(uint32_t index, TMetaObject object) { painter_.Objects().Put(index, std::move(object)); }
    void SelectObject(uint32_t index) {
        if ((index & kStockFlag) != 0) {
            if (auto stock = StockObject(index & ~kStockFlag)) painter_.Select(*stock);
        } else if (const TMetaObject* object = painter_.Objects().Get(index)) {
            painter_.Select(*object);
        }
    }
    std::shared_ptr<TMetaBitmap> Bitmap(const TRecord& r, size_t at) {
        // offBmi, cbBmi, offBits, cbBits
        auto info = r.Block(r.U(at), r.U(at + 4));
        auto bits = r.Block(r.U(at + 8), r.U(at + 12));
        if (info.empty() || bits.empty()) return nullptr;
        auto bitmap = std::make_shared<TMetaBitmap>();
        if (!DecodeDib(info, bits, *bitmap)) return nullptr;
        return bitmap;
    }
    void BlitRecord(const TRecord& r, const TMetaRectD& dest, TMetaRectD source, uint32_t rop, size_t bmiAt) {
        const bool hasBitmap = r.U(bmiAt + 4) != 0;
        if (!hasBitmap) {
            painter_.Blit(dest, nullptr, {}, rop);
            return;
        }
        auto bitmap = Bitmap(r, bmiAt);
        if (!bitmap) return;
        if (bitmap->bottomUp) {
            const double h = source.bottom - source.top;
            source.top = bitmap->height - source.top - h;
            source.bottom = source.top + h;
        }
        painter_.Blit(dest, bitmap.get(), source, rop);
    }
    void TextRecord(const TRecord& r, bool wide);

    TMetaPainter painter_;
};

void TEmfPlayer::TextRecord(const TRecord& r, bool wide) {
    if (!r.Has(76)) return;
    const TMetaPoint at = r.Point(36);
    const uint32_t n = r.U(44);
    const uint32_t offString = r.U(48);
    const uint32_t options = r.U(52);
    const TMetaRectD rect = r.Rect(56);
    const uint32_t offDx = r.U(72);
    const uint64_t charBytes = static_cast<uint64_t>(n) * (wide ? 2 : 1);
    if (charBytes > r.d.size()) return;
    auto chars = r.Block(offString, static_cast<uint32_t>(charBytes));
    if (chars.empty() && n != 0) return;
    const std::u32string text = wide ? Utf16ToUtf32(chars) : AnsiToUtf32(chars);
    std::vector<double> dx;
    const uint64_t step = (options & kEtoPdy) != 0 ? 8 : 4;
    if (offDx != 0 && static_cast<uint64_t>(n) * step <= r.d.size()) {
        auto block = r.Block(offDx, static_cast<uint32_t>(static_cast<uint64_t>(n) * step));
        if (!block.empty()) {
            dx.resize(n);
            for (size_t i = 0; i < n; ++i) dx[i] = static_cast<int32_t>(LoadLE32(block.data() + i * step));
        }
    }
    // Without the opaque or clipping option the rectangle means nothing.
    const bool useRect = (options & (kEtoOpaque | kEtoClipped)) != 0;
    painter_.TextOut(at, text, dx, options, useRect ? &rect : nullptr);
}

void TEmfPlayer::Play(uint32_t type, const TRecord& r) {
    TMetaState& s = painter_.State();
    const auto u = [&](size_t at) { return r.Has(at + 4) ? r.U(at) : 0u; };
    switch (type) {
    case 2: WithPoints(r, false, [&](auto& p) { painter_.PolyBezier(p); }); break;
    case 3: WithPoints(r, false, [&](auto& p) { painter_.Polygon(p); }); break;
    case 4: WithPoints(r, false, [&](auto& p) { painter_.Polyline(p); }); break;
    case 5: WithPoints(r, false, [&](auto& p) { painter_.PolyBezierTo(p); }); break;
    case 6: WithPoints(r, false, [&](auto& p) { painter_.PolylineTo(p); }); break;
    case 7: PolyPoly(r, false, false); break;
    case 8: PolyPoly(r, false, true); break;
    case 85: WithPoints(r, true, [&](auto& p) { painter_.PolyBezier(p); }); break;
    case 86: WithPoints(r, true, [&](auto& p) { painter_.Polygon(p); }); break;
    case 87: WithPoints(r, true, [&](auto& p) { painter_.Polyline(p); }); break;
    case 88: WithPoints(r, true, [&](auto& p) { painter_.PolyBezierTo(p); }); break;
    case 89: WithPoints(r, true, [&](auto& p) { painter_.PolylineTo(p); }); break;
    case 90: PolyPoly(r, true, false); break;
    case 91: PolyPoly(r, true, true); break;
    case 9:  // SetWindowExtEx
        if (r.Has(16) && r.I(8) != 0 && r.I(12) != 0) s.windowExt = r.Point(8);
        break;
    case 10: if (r.Has(16)) s.windowOrg = r.Point(8); break;
    case 11:
        if (r.Has(16) && r.I(8) != 0 && r.I(12) != 0) s.viewportExt = r.Point(8);
        break;
    case 12: if (r.Has(16)) s.viewportOrg = r.Point(8); break;
    case 31:  // ScaleViewportExtEx / ScaleWindowExtEx: xNum, xDenom, yNum, yDenom
    case 32:
        if (r.Has(24) && r.I(8) != 0 && r.I(12) != 0 && r.I(16) != 0 && r.I(20) != 0) {
            TMetaPoint& ext = type == 31 ? s.viewportExt : s.windowExt;
            ext.x = ext.x * r.I(8) / r.I(12);
            ext.y = ext.y * r.I(16) / r.I(20);
        }
        break;
    case 15: if (r.Has(20)) painter_.SetPixel(r.Point(8), r.U(16) & 0xFFFFFF); break;
    case 17: if (r.Has(12) && u(8) >= 1 && u(8) <= 8) s.mapMode = static_cast<int32_t>(u(8)); break;
    case 18: if (r.Has(12)) s.bkMode = static_cast<int32_t>(u(8)); break;
    case 19: if (r.Has(12)) s.polyFillMode = static_cast<int32_t>(u(8)); break;
    case 20: if (r.Has(12)) s.rop2 = static_cast<int32_t>(u(8)); break;
    case 22: if (r.Has(12)) s.textAlign = u(8); break;
    case 24: if (r.Has(12)) s.textColor = u(8) & 0xFFFFFF; break;
    case 25: if (r.Has(12)) s.bkColor = u(8) & 0xFFFFFF; break;
    case 27: if (r.Has(16)) painter_.MoveTo(r.Point(8)); break;
    case 29: if (r.Has(24)) painter_.ExcludeClipRect(r.Rect(8)); break;
    case 30: if (r.Has(24)) painter_.IntersectClipRect(r.Rect(8)); break;
    case 33: painter_.SaveDC(); break;
    case 34: if (r.Has(12)) painter_.RestoreDC(r.I(8)); break;
    case 35:  // SetWorldTransform
        if (r.Has(32)) painter_.SetWorld({r.F(8), r.F(12), r.F(16), r.F(20), r.F(24), r.F(28)});
        break;
    case 36:  // ModifyWorldTransform
        if (r.Has(36)) {
            const TMetaXform x{r.F(8), r.F(12), r.F(16), r.F(20), r.F(24), r.F(28)};
            switch (r.U(32)) {
            case 1: painter_.SetWorld(TMetaXform{}); break;
            case 2: painter_.SetWorld(x.Then(s.world)); break;
            case 3: painter_.SetWorld(s.world.Then(x)); break;
            case 4: painter_.SetWorld(x); break;
            default: break;
            }
        }
        break;
    case 37: if (r.Has(12)) SelectObject(r.U(8)); break;
    case 38:  // CreatePen: index, style, width (x, y), colour
        if (r.Has(28)) {
            TMetaPen pen;
            pen.style = r.U(12) & 0xF;
            pen.width = std::abs(static_cast<double>(r.I(16)));
            pen.cosmetic = pen.width == 0;
            pen.color = r.U(24) & 0xFFFFFF;
            Put(r.U(8), pen);
        }
        break;
    case 95:  // ExtCreatePen: index, bitmap block, style, width, brush style, colour, hatch, dashes
        if (r.Has(52)) {
            TMetaPen pen;
            pen.style = r.U(28);
            const bool geometric = (pen.style & 0xF0000) == kPenGeometric;
            pen.cosmetic = !geometric;
            pen.width = geometric ? r.U(32) : 0;
            if (r.U(36) == kBrushNull) pen.style = (pen.style & ~kPenStyleMask) | kPenNull;
            pen.color = r.U(40) & 0xFFFFFF;
            const uint64_t entries = r.U(48);
            if ((pen.style & kPenStyleMask) == kPenUserStyle && entries <= (r.d.size() - 52) / 4) {
                for (size_t i = 0; i < entries; ++i) pen.userDashes.push_back(r.U(52 + i * 4));
            }
            Put(r.U(8), pen);
        }
        break;
    case 39:  // CreateBrushIndirect: index, style, colour, hatch
        if (r.Has(24)) {
            TMetaBrush brush;
            brush.style = r.U(12);
            brush.color = r.U(16) & 0xFFFFFF;
            brush.hatch = r.U(20);
            if (brush.style != kBrushSolid && brush.style != kBrushHatched && brush.style != kBrushNull) brush.style = kBrushSolid;
            Put(r.U(8), brush);
        }
        break;
    case 93:  // CreateMonoBrush / CreateDIBPatternBrushPt: index, usage, bitmap block
    case 94:
        if (r.Has(32)) {
            TMetaBrush brush;
            brush.pattern = Bitmap(r, 16);
            brush.style = brush.pattern ? kBrushDibPatternPt : kBrushNull;
            Put(r.U(8), brush);
        }
        break;
    case 82:  // ExtCreateFontIndirectW: index, LOGFONTW
        if (r.Has(12 + 92)) {
            TMetaFont font;
            font.height = r.I(12);
            font.width = r.I(16);
            font.escapement = r.I(20);
            font.weight = r.I(28);
            font.italic = r.d[32] != 0;
            font.underline = r.d[33] != 0;
            font.strikeOut = r.d[34] != 0;
            font.charset = r.d[35];
            font.face = Utf8(Utf16ToUtf32(r.d.subspan(40, 64)));
            Put(r.U(8), font);
        }
        break;
    case 49: if (r.Has(12)) Put(r.U(8), std::monostate{}); break;  // CreatePalette
    case 40: if (r.Has(12)) painter_.Objects().Delete(r.U(8)); break;
    case 41:  // AngleArc: centre, radius, start, sweep
        if (r.Has(28)) painter_.AngleArc(r.Point(8), r.U(16), r.F(20), r.F(24));
        break;
    case 42: if (r.Has(24)) painter_.Ellipse(r.Rect(8)); break;
    case 43: if (r.Has(24)) painter_.Rectangle(r.Rect(8)); break;
    case 44: if (r.Has(32)) painter_.RoundRect(r.Rect(8), r.I(24), r.I(28)); break;
    case 45: case 46: case 47: case 55:
        if (r.Has(40)) {
            const TArcKind kind = type == 45 ? TArcKind::Arc : type == 46 ? TArcKind::Chord : type == 47 ? TArcKind::Pie : TArcKind::ArcTo;
            painter_.Arc(kind, r.Rect(8), r.Point(24), r.Point(32));
        }
        break;
    case 54: if (r.Has(16)) painter_.LineTo(r.Point(8)); break;
    case 57: if (r.Has(12)) s.arcDirection = static_cast<int32_t>(u(8)); break;
    case 58: if (r.Has(12)) s.miterLimit = std::min<double>(u(8), 100.0); break;
    case 59: painter_.BeginPath(); break;
    case 60: painter_.EndPath(); break;
    case 61: painter_.CloseFigure(); break;
    case 62: painter_.FillPath(); break;
    case 63: painter_.StrokeAndFillPath(); break;
    case 64: painter_.StrokePath(); break;
    case 68: painter_.AbortPath(); break;
    case 67: if (r.Has(12)) painter_.SelectClipPath(u(8)); break;
    case 75:  // ExtSelectClipRgn: data size, mode, region data (rectangles in device units)
        if (r.Has(16)) {
            const uint32_t cb = r.U(8);
            const uint32_t mode = r.U(12);
            if (cb == 0) {
                if (mode == 5) painter_.ResetClip();
                break;
            }
            auto data = r.Block(16, cb);
            if (data.size() < 32) break;
            const uint64_t count = LoadLE32(data.data() + 8);
            if (count > (data.size() - 32) / 16) break;
            std::vector<TMetaRectD> rects(static_cast<size_t>(count));
            for (size_t i = 0; i < rects.size(); ++i) {
                const uint8_t* p = data.data() + 32 + i * 16;
                rects[i] = {double(static_cast<int32_t>(LoadLE32(p))), double(static_cast<int32_t>(LoadLE32(p + 4))),
                            double(static_cast<int32_t>(LoadLE32(p + 8))), double(static_cast<int32_t>(LoadLE32(p + 12)))};
            }
            painter_.ClipDeviceRects(rects, mode);
        }
        break;
    case 76:  // BitBlt: bounds, dest x y cx cy, rop, src x y, transform, colour, usage, bitmap block
        if (r.Has(100)) {
            const TMetaRectD dest{double(r.I(24)), double(r.I(28)), double(r.I(24)) + r.I(32), double(r.I(28)) + r.I(36)};
            const TMetaRectD src{double(r.I(44)), double(r.I(48)), double(r.I(44)) + r.I(32), double(r.I(48)) + r.I(36)};
            BlitRecord(r, dest, src, r.U(40), 84);
        }
        break;
    case 77:  // StretchBlt: as BitBlt, then the source size
        if (r.Has(108)) {
            const TMetaRectD dest{double(r.I(24)), double(r.I(28)), double(r.I(24)) + r.I(32), double(r.I(28)) + r.I(36)};
            const TMetaRectD src{double(r.I(44)), double(r.I(48)), double(r.I(44)) + r.I(100), double(r.I(48)) + r.I(104)};
            BlitRecord(r, dest, src, r.U(40), 84);
        }
        break;
    case 81:  // StretchDIBits: bounds, dest x y, src x y cx cy, bitmap block, usage, rop, dest cx cy
        if (r.Has(80)) {
            const TMetaRectD dest{double(r.I(24)), double(r.I(28)), double(r.I(24)) + r.I(72), double(r.I(28)) + r.I(76)};
            const TMetaRectD src{double(r.I(32)), double(r.I(36)), double(r.I(32)) + r.I(40), double(r.I(36)) + r.I(44)};
            if (r.U(52) != 0) BlitRecord(r, dest, src, r.U(68), 48);
            else painter_.Blit(dest, nullptr, {}, r.U(68));
        }
        break;
    case 80:  // SetDIBitsToDevice: bounds, dest x y, src x y cx cy, bitmap block, usage, scans
        if (r.Has(76)) {
            const TMetaRectD dest{double(r.I(24)), double(r.I(28)), double(r.I(24)) + r.I(40), double(r.I(28)) + r.I(44)};
            const TMetaRectD src{double(r.I(32)), double(r.I(36)), double(r.I(32)) + r.I(40), double(r.I(36)) + r.I(44)};
            if (r.U(52) != 0) BlitRecord(r, dest, src, kRopSrcCopy, 48);
        }
        break;
    case 83: TextRecord(r, false); break;
    case 84: TextRecord(r, true); break;
    default: break;  // see the list above
    }
}

}  // namespace

TPlayResult PlayEmf(std::span<const uint8_t> file, const TMetafileHeader& header, cairo_t* cr,
                    int32_t width, int32_t height, TIOProgress& progress) {
    TEmfPlayer player(header, cr, width, height);
    size_t pos = header.recordsBegin;
    const size_t end = std::min(header.recordsEnd, file.size());
    int sinceCheck = 0;
    while (pos < end) {
        if (++sinceCheck >= kStopCheckRecords) {
            sinceCheck = 0;
            if (progress.Aborted()) return {TIOFailure::Stopped, {}};
        }
        if (end - pos < 8) return {TIOFailure::Truncated, "metafile record"};
        const uint32_t type = LoadLE32(file.data() + pos);
        const uint32_t size = LoadLE32(file.data() + pos + 4);
        if (size < 8 || size % 4 != 0) return {TIOFailure::CorruptData, "metafile record size"};
        if (size > end - pos) return {TIOFailure::Truncated, "metafile record past the end"};
        if (type == 14) return {};  // end of the records
        player.Play(type, TRecord{file.subspan(pos, size)});
        pos += size;
    }
    return {};
}

}  // namespace luma
