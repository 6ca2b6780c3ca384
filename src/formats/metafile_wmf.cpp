// The WMF record player. Records: a 32-bit size in 16-bit words, a 16-bit function number and
// 16-bit parameters (coordinates are signed and, in the drawing records, listed last-first).
//
// The picture's frame (placeable bounding box, or the window the records set) is mapped onto
// the output; the window origin and extent records move and scale the logical space within it.
//
// Played: window origin/extent (set, offset, scale); background mode and colour, text colour,
// alignment and character extra, polygon fill mode, raster mode; move/line, rectangles,
// rounded rectangles, ellipses, arcs, chords, pies, polygons, polylines, poly-polygons, pixels;
// text output with and without the spacing array, opaque and clipping rectangles; the object
// table (pens, brushes with DIB patterns, fonts; palettes, regions and old-style bitmaps take a
// slot and are not drawn with); select and delete; save and restore; clip rectangles; pattern
// blits and the DIB blits (DIBBitBlt, DIBStretchBlt, StretchDIB).
//
// Skipped by size, and why:
// - viewport origin/extent and the mapping mode: the output's placement owns the viewport, and
//   these records describe the recording device, not the picture;
// - region records (create is kept as a placeholder, select resets the clip), moving the clip
//   region, flood fills: they need the recording device's pixels or region content the player
//   does not keep (the clip lives in cairo, which cannot move it);
// - palette records: the output is 24-bit, colours are used as given;
// - old-style device-dependent BitBlt/StretchBlt with a bitmap, SetDIBitsToDevice: bitmaps of
//   the recording device, rare since 16-bit Windows;
// - escapes (comments and printer commands) and everything unknown.

#include <cmath>
#include <vector>

#include "formats/byte_io.h"
#include "formats/metafile_painter.h"
#include "formats/metafile_player.h"

namespace luma {

namespace {

constexpr int kStopCheckRecords = 256;

// Windows-1252 characters 0x80..0x9F.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The parameters of one record.
struct TParams {
    std::span<const uint8_t> d;
    size_t Words() const { return d.size() / 2; }
    bool Has(size_t words) const { return Words() >= words; }
    int16_t S(size_t i) const { return static_cast<int16_t>(LoadLE16(d.data() + i * 2)); }
    uint16_t U(size_t i) const { return LoadLE16(d.data() + i * 2); }
    uint32_t U32(size_t i) const { return LoadLE32(d.data() + i * 2); }
    double X(size_t i) const { return S(i); }
};

TMetaRectD RectFromBRTL(const TParams& p, size_t at) {
    return {p.X(at + 3), p.X(at + 2), p.X(at + 1), p.X(at)};
}

std::string FaceName(std::span<const uint8_t> bytes) {
    size_t n = 0;
    while (n < bytes.size() && bytes[n] != 0) ++n;
    const std::u32string text = AnsiToUtf32(bytes.first(n));
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::vector<TMetaPoint> Points(const TParams& p, size_t at, size_t count) {
    std::vector<TMetaPoint> pts(count);
    for (size_t i = 0; i < count; ++i) pts[i] = {p.X(at + i * 2), p.X(at + i * 2 + 1)};
    return pts;
}

class TWmfPlayer {
public:
    TWmfPlayer(const TMetafileHeader& h, cairo_t* cr, int32_t width, int32_t height)
        : painter_(cr, TMetaXform{}, h.objectCount) {
        TMetaState& s = painter_.State();
        s.mapMode = kMapAnisotropic;
        s.windowOrg = {static_cast<double>(h.logicalBounds.left), static_cast<double>(h.logicalBounds.top)};
        s.windowExt = {static_cast<double>(h.logicalBounds.right) - h.logicalBounds.left,
                       static_cast<double>(h.logicalBounds.bottom) - h.logicalBounds.top};
        if (s.windowExt.x == 0) s.windowExt.x = 1;
        if (s.windowExt.y == 0) s.windowExt.y = 1;
        s.viewportExt = {static_cast<double>(width), static_cast<double>(height)};
    }

    void Play(uint16_t function, const TParams& p);

private:
    void CreateObject(TMetaObject object) {
        // A full table drops the object, as the recording system's player does.
        painter_.Objects().Add(std::move(object));
    }
    void Text(double x, double y, std::span<const uint8_t> chars, std::span<const double> dx,
              uint32_t options, const TMetaRectD* rect) {
        painter_.TextOut({x, y}, AnsiToUtf32(chars), dx, options, rect);
    }
    void DibBlit(const TParams& p, size_t dibAt, const TMetaRectD& dest, TMetaRectD source, uint32_t rop) {
        TMetaBitmap bitmap;
        if (!DecodePackedDib(p.d.subspan(dibAt * 2), bitmap)) return;
        if (source.right - source.left == 0) source = {0, 0, static_cast<double>(bitmap.width), static_cast<double>(bitmap.height)};
        if (bitmap.bottomUp) {
            const double h = source.bottom - source.top;
            source.top = bitmap.height - source.top - h;
            source.bottom = source.top + h;
        }
        painter_.Blit(dest, &bitmap, source, rop);
    }

    TMetaPainter painter_;
};

void TWmfPlayer::Play(uint16_t function, const TParams& p) {
    TMetaState& s = painter_.State();
    switch (function) {
    case 0x0201: if (p.Has(2)) s.bkColor = p.U32(0) & 0xFFFFFF; break;    // SetBkColor
    case 0x0209: if (p.Has(2)) s.textColor = p.U32(0) & 0xFFFFFF; break;  // SetTextColor
    case 0x0102: break;  // SetMapMode: see above
    case 0x0103: if (p.Has(1)) s.bkMode = p.U(0); break;
    case 0x0104: if (p.Has(1)) s.rop2 = p.U(0); break;
    case 0x0106: if (p.Has(1)) s.polyFillMode = p.U(0); break;
    case 0x0107: break;  // SetStretchBltMode: stretching always filters the same way
    case 0x012E: if (p.Has(1)) s.textAlign = p.U(0); break;
    case 0x0108: if (p.Has(1)) s.charExtra = p.S(0); break;
    case 0x020B: if (p.Has(2)) s.windowOrg = {p.X(1), p.X(0)}; break;
    case 0x020C:
        if (p.Has(2) && p.S(0) != 0 && p.S(1) != 0) s.windowExt = {p.X(1), p.X(0)};
        break;
    case 0x020F:
        if (p.Has(2)) s.windowOrg = {s.windowOrg.x + p.X(1), s.windowOrg.y + p.X(0)};
        break;
    case 0x0410:  // ScaleWindowExt: yDenom, yNum, xDenom, xNum
        if (p.Has(4) && p.S(0) != 0 && p.S(2) != 0 && p.S(1) != 0 && p.S(3) != 0) {
            s.windowExt.x = s.windowExt.x * p.X(3) / p.X(2);
            s.windowExt.y = s.windowExt.y * p.X(1) / p.X(0);
        }
        break;
    case 0x020D: case 0x020E: case 0x0211: case 0x0412: break;  // viewport: see above
    case 0x0214: if (p.Has(2)) painter_.MoveTo({p.X(1), p.X(0)}); break;
    case 0x0213: if (p.Has(2)) painter_.LineTo({p.X(1), p.X(0)}); break;
    case 0x041B: if (p.Has(4)) painter_.Rectangle(RectFromBRTL(p, 0)); break;
    case 0x0418: if (p.Has(4)) painter_.Ellipse(RectFromBRTL(p, 0)); break;
    case 0x061C: if (p.Has(6)) painter_.RoundRect(RectFromBRTL(p, 2), p.X(1), p.X(0)); break;
    case 0x0817:
    case 0x081A:
    case 0x0830:
        if (p.Has(8)) {
            const TArcKind kind = function == 0x0817 ? TArcKind::Arc : function == 0x081A ? TArcKind::Pie : TArcKind::Chord;
            painter_.Arc(kind, RectFromBRTL(p, 4), {p.X(3), p.X(2)}, {p.X(1), p.X(0)});
        }
        break;
    case 0x0324:
    case 0x0325:
        if (p.Has(1)) {
            const size_t n = p.U(0);
            if (!p.Has(1 + n * 2)) break;
            const auto pts = Points(p, 1, n);
            if (function == 0x0324) painter_.Polygon(pts);
            else painter_.Polyline(pts);
        }
        break;
    case 0x0538:  // PolyPolygon
        if (p.Has(1)) {
            const size_t polys = p.U(0);
            if (!p.Has(1 + polys)) break;
            std::vector<uint32_t> counts(polys);
            size_t total = 0;
            for (size_t i = 0; i < polys; ++i) total += counts[i] = p.U(1 + i);
            if (!p.Has(1 + polys + total * 2)) break;
            painter_.PolyPolygon(Points(p, 1 + polys, total), counts);
        }
        break;
    case 0x041F: if (p.Has(4)) painter_.SetPixel({p.X(3), p.X(2)}, p.U32(0) & 0xFFFFFF); break;
    case 0x0521:  // TextOut: length, string (padded to a word), y, x
        if (p.Has(1)) {
            const size_t n = p.U(0);
            const size_t words = (n + 1) / 2;
            if (!p.Has(1 + words + 2)) break;
            Text(p.X(1 + words + 1), p.X(1 + words), p.d.subspan(2, n), {}, 0, nullptr);
        }
        break;
    case 0x0A32:  // ExtTextOut: y, x, count, options, [rect], string, [dx]
        if (p.Has(4)) {
            const size_t n = p.U(2);
            const uint32_t options = p.U(3);
            size_t at = 4;
            TMetaRectD rect;
            const bool hasRect = (options & (kEtoOpaque | kEtoClipped)) != 0;
            if (hasRect) {
                if (!p.Has(8)) break;
                rect = {p.X(4), p.X(5), p.X(6), p.X(7)};
                at = 8;
            }
            const size_t words = (n + 1) / 2;
            if (!p.Has(at + words)) break;
            std::vector<double> dx;
            if (p.Has(at + words + n)) {
                dx.resize(n);
                for (size_t i = 0; i < n; ++i) dx[i] = p.S(at + words + i);
            }
            Text(p.X(1), p.X(0), p.d.subspan(at * 2, n), dx, options, hasRect ? &rect : nullptr);
        }
        break;
    case 0x012D:  // SelectObject
        if (p.Has(1)) {
            if (const TMetaObject* object = painter_.Objects().Get(p.U(0))) painter_.Select(*object);
        }
        break;
    case 0x01F0: if (p.Has(1)) painter_.Objects().Delete(p.U(0)); break;
    case 0x02FA:  // CreatePenIndirect: style, width (x, y), colour
        if (p.Has(5)) {
            TMetaPen pen;
            pen.style = p.U(0);
            pen.width = std::abs(p.S(1));
            pen.cosmetic = pen.width == 0;
            pen.color = p.U32(3) & 0xFFFFFF;
            CreateObject(pen);
        } else {
            CreateObject(std::monostate{});
        }
        break;
    case 0x02FC:  // CreateBrushIndirect: style, colour, hatch
        if (p.Has(4)) {
            TMetaBrush brush;
            brush.style = p.U(0);
            brush.color = p.U32(1) & 0xFFFFFF;
            brush.hatch = p.U(3);
            if (brush.style != kBrushSolid && brush.style != kBrushHatched) brush.style = brush.style == kBrushNull ? kBrushNull : kBrushSolid;
            CreateObject(brush);
        } else {
            CreateObject(std::monostate{});
        }
        break;
    case 0x02FB:  // CreateFontIndirect
        if (p.Has(9)) {
            TMetaFont font;
            font.height = p.S(0);
            font.width = p.S(1);
            font.escapement = p.S(2);
            font.weight = p.S(4);
            font.italic = p.d[10] != 0;
            font.underline = p.d[11] != 0;
            font.strikeOut = p.d[12] != 0;
            font.charset = p.d[13];
            if (p.d.size() > 18) font.face = FaceName(p.d.subspan(18, std::min<size_t>(32, p.d.size() - 18)));
            CreateObject(font);
        } else {
            CreateObject(std::monostate{});
        }
        break;
    case 0x0142:  // DIBCreatePatternBrush: style, colour usage, packed DIB
        if (p.Has(2)) {
            auto bitmap = std::make_shared<TMetaBitmap>();
            TMetaBrush brush;
            if (DecodePackedDib(p.d.subspan(4), *bitmap)) {
                brush.style = kBrushDibPattern;
                brush.pattern = std::move(bitmap);
            } else {
                brush.style = kBrushNull;
            }
            CreateObject(brush);
        } else {
            CreateObject(std::monostate{});
        }
        break;
    case 0x01F9:  // CreatePatternBrush (device-dependent bitmap), CreatePalette, CreateRegion
    case 0x00F7:
    case 0x06FF: CreateObject(std::monostate{}); break;
    case 0x001E: painter_.SaveDC(); break;
    case 0x0127: if (p.Has(1)) painter_.RestoreDC(p.S(0)); break;
    case 0x0416: if (p.Has(4)) painter_.IntersectClipRect(RectFromBRTL(p, 0)); break;
    case 0x0415: if (p.Has(4)) painter_.ExcludeClipRect(RectFromBRTL(p, 0)); break;
    case 0x012C: painter_.ResetClip(); break;  // SelectClipRegion: region contents are not kept
    case 0x061D:  // PatBlt: rop, height, width, y, x
        if (p.Has(6)) painter_.Blit({p.X(5), p.X(4), p.X(5) + p.X(3), p.X(4) + p.X(2)}, nullptr, {}, p.U32(0));
        break;
    case 0x0940:  // DIBBitBlt
        if (p.d.size() == 18) {  // without a bitmap: a pattern operation
            painter_.Blit({p.X(8), p.X(7), p.X(8) + p.X(6), p.X(7) + p.X(5)}, nullptr, {}, p.U32(0));
        } else if (p.Has(8)) {
            const TMetaRectD dest{p.X(7), p.X(6), p.X(7) + p.X(5), p.X(6) + p.X(4)};
            DibBlit(p, 8, dest, {p.X(3), p.X(2), p.X(3) + p.X(5), p.X(2) + p.X(4)}, p.U32(0));
        }
        break;
    case 0x0922:  // BitBlt with a device-dependent bitmap: only its pattern form
        if (p.d.size() == 18) painter_.Blit({p.X(8), p.X(7), p.X(8) + p.X(6), p.X(7) + p.X(5)}, nullptr, {}, p.U32(0));
        break;
    case 0x0B41:  // DIBStretchBlt
        if (p.d.size() == 22) {
            painter_.Blit({p.X(10), p.X(9), p.X(10) + p.X(8), p.X(9) + p.X(7)}, nullptr, {}, p.U32(0));
        } else if (p.Has(10)) {
            const TMetaRectD dest{p.X(9), p.X(8), p.X(9) + p.X(7), p.X(8) + p.X(6)};
            DibBlit(p, 10, dest, {p.X(5), p.X(4), p.X(5) + p.X(3), p.X(4) + p.X(2)}, p.U32(0));
        }
        break;
    case 0x0B23:  // StretchBlt with a device-dependent bitmap: only its pattern form
        if (p.d.size() == 22) painter_.Blit({p.X(10), p.X(9), p.X(10) + p.X(8), p.X(9) + p.X(7)}, nullptr, {}, p.U32(0));
        break;
    case 0x0F43:  // StretchDIB: rop, usage, srcH, srcW, ySrc, xSrc, destH, destW, yDst, xDst, DIB
        if (p.Has(11)) {
            const TMetaRectD dest{p.X(10), p.X(9), p.X(10) + p.X(8), p.X(9) + p.X(7)};
            DibBlit(p, 11, dest, {p.X(6), p.X(5), p.X(6) + p.X(4), p.X(5) + p.X(3)}, p.U32(0));
        }
        break;
    default: break;  // see the list above
    }
}

}  // namespace

std::u32string AnsiToUtf32(std::span<const uint8_t> bytes) {
    std::u32string out;
    out.reserve(bytes.size());
    for (uint8_t b : bytes) out += b >= 0x80 && b < 0xA0 ? static_cast<char32_t>(kCp1252High[b - 0x80]) : static_cast<char32_t>(b);
    return out;
}

std::vector<uint8_t> EmbeddedEmf(std::span<const uint8_t> file, const TMetafileHeader& header) {
    constexpr uint16_t kEscape = 0x0626;
    constexpr uint16_t kComment = 0x000F;
    constexpr uint32_t kWmfc = 0x43464D57u;  // "WMFC"
    std::vector<uint8_t> emf;
    uint64_t total = 0;
    size_t pos = header.recordsBegin;
    const size_t end = std::min(header.recordsEnd, file.size());
    while (pos + 6 <= end) {
        const uint64_t words = LoadLE32(file.data() + pos);
        const uint16_t function = LoadLE16(file.data() + pos + 4);
        if (words < 3 || words > (end - pos) / 2 || function == 0) break;
        const std::span<const uint8_t> p = file.subspan(pos + 6, static_cast<size_t>(words) * 2 - 6);
        if (function == kEscape && p.size() >= 38 && LoadLE16(p.data()) == kComment &&
            LoadLE32(p.data() + 4) == kWmfc && LoadLE32(p.data() + 8) == 1) {
            const uint32_t piece = LoadLE32(p.data() + 26);
            const uint32_t size = LoadLE32(p.data() + 34);
            if (piece > p.size() - 38 || size > file.size() || (total != 0 && size != total)) return {};
            total = size;
            emf.insert(emf.end(), p.begin() + 38, p.begin() + 38 + piece);
            if (emf.size() > total) return {};
        }
        pos += static_cast<size_t>(words) * 2;
    }
    if (total == 0 || emf.size() != total) return {};
    return emf;
}

TPlayResult PlayWmf(std::span<const uint8_t> file, const TMetafileHeader& header, cairo_t* cr,
                    int32_t width, int32_t height, TIOProgress& progress) {
    TWmfPlayer player(header, cr, width, height);
    size_t pos = header.recordsBegin;
    const size_t end = std::min(header.recordsEnd, file.size());
    int sinceCheck = 0;
    while (pos < end) {
        if (++sinceCheck >= kStopCheckRecords) {
            sinceCheck = 0;
            if (progress.Aborted()) return {TIOFailure::Stopped, {}};
        }
        if (end - pos < 6) return {TIOFailure::Truncated, "metafile record"};
        const uint64_t words = LoadLE32(file.data() + pos);
        const uint16_t function = LoadLE16(file.data() + pos + 4);
        if (words < 3) return {TIOFailure::CorruptData, "metafile record size"};
        if (words > (end - pos) / 2) return {TIOFailure::Truncated, "metafile record past the end"};
        if (function == 0) return {};  // end of the records
        player.Play(function, TParams{file.subspan(pos + 6, static_cast<size_t>(words) * 2 - 6)});
        pos += static_cast<size_t>(words) * 2;
    }
    return {};  // no end record, but nothing is missing either
}

}  // namespace luma
