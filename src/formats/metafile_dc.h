#pragma once
// The drawing state a metafile's records change (the device context of the recording program)
// and its object table: pens, brushes and fonts the records create, select and delete.
//
// Objects are kept by value: selecting one copies it into the state, so deleting an object
// that is still selected leaves the state's copy in use, as the recording program saw it.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "formats/metafile_dib.h"

namespace luma {

struct TMetaPoint {
    double x = 0.0;
    double y = 0.0;
};

// An affine map: x' = x m11 + y m21 + dx, y' = x m12 + y m22 + dy.
struct TMetaXform {
    double m11 = 1.0, m12 = 0.0, m21 = 0.0, m22 = 1.0, dx = 0.0, dy = 0.0;

    TMetaPoint Apply(TMetaPoint p) const {
        return {p.x * m11 + p.y * m21 + dx, p.x * m12 + p.y * m22 + dy};
    }
    // The linear part only (vectors).
    TMetaPoint ApplyVector(TMetaPoint v) const { return {v.x * m11 + v.y * m21, v.x * m12 + v.y * m22}; }
    // This map followed by `next`.
    TMetaXform Then(const TMetaXform& next) const;
    double Det() const { return m11 * m22 - m12 * m21; }
    // False when the map is singular (or not finite).
    bool Invert(TMetaXform& inverse) const;
    bool Finite() const;
};

// Pen styles and flags (low bits: the line style; then end caps, joins, geometric).
enum : uint32_t {
    kPenSolid = 0, kPenDash = 1, kPenDot = 2, kPenDashDot = 3, kPenDashDotDot = 4, kPenNull = 5,
    kPenInsideFrame = 6, kPenUserStyle = 7, kPenAlternate = 8, kPenStyleMask = 0xF,
    kPenEndCapSquare = 0x100, kPenEndCapFlat = 0x200, kPenEndCapMask = 0xF00,
    kPenJoinBevel = 0x1000, kPenJoinMiter = 0x2000, kPenJoinMask = 0xF000,
    kPenGeometric = 0x10000,
};

struct TMetaPen {
    uint32_t style = kPenSolid;
    double width = 0.0;    // logical units; 0 = one device pixel
    bool cosmetic = true;  // one device pixel whatever the width and the mapping
    uint32_t color = 0;    // 0x00BBGGRR
    std::vector<double> userDashes;  // kPenUserStyle, logical units
};

enum : uint32_t { kBrushSolid = 0, kBrushNull = 1, kBrushHatched = 2, kBrushPattern = 3, kBrushDibPattern = 5, kBrushDibPatternPt = 6 };

struct TMetaBrush {
    uint32_t style = kBrushSolid;
    uint32_t color = 0x00FFFFFF;
    uint32_t hatch = 0;
    std::shared_ptr<const TMetaBitmap> pattern;
};

struct TMetaFont {
    int32_t height = 0;  // logical; negative: character (em) height, positive: cell height
    int32_t width = 0;
    int32_t escapement = 0;  // tenths of a degree, counter-clockwise
    int32_t weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    uint8_t charset = 0;
    std::string face;
};

// A slot's content; monostate stands for objects that take a slot but are not drawn with
// (palettes, regions, old-style bitmaps).
using TMetaObject = std::variant<std::monostate, TMetaPen, TMetaBrush, TMetaFont>;

enum : int32_t { kMapText = 1, kMapLoMetric = 2, kMapHiMetric = 3, kMapLoEnglish = 4, kMapHiEnglish = 5, kMapTwips = 6, kMapIsotropic = 7, kMapAnisotropic = 8 };

struct TMetaState {
    int32_t mapMode = kMapText;
    TMetaPoint windowOrg{0, 0}, windowExt{1, 1}, viewportOrg{0, 0}, viewportExt{1, 1};
    TMetaXform world;
    TMetaPen pen;
    TMetaBrush brush;
    TMetaFont font;
    int32_t bkMode = 2;  // 1 transparent, 2 opaque
    uint32_t bkColor = 0x00FFFFFF;
    uint32_t textColor = 0;
    uint32_t textAlign = 0;
    int32_t polyFillMode = 1;  // 1 alternate (even-odd), 2 winding
    int32_t rop2 = 13;         // copy pen
    int32_t arcDirection = 1;  // 1 counter-clockwise, 2 clockwise
    double miterLimit = 10.0;
    TMetaPoint current{0, 0};
    double charExtra = 0.0;
};

// Stock objects of the enhanced form (index | 0x80000000); std::nullopt for unknown ones.
std::optional<TMetaObject> StockObject(uint32_t index);

// The object table. The WMF form puts each new object in the lowest free slot; the EMF form
// names the slot. Indexes at or beyond the table's size are refused.
class TMetaObjectTable {
public:
    explicit TMetaObjectTable(uint32_t size) : size_(size) {}

    // Lowest free slot (WMF); false when the table is full.
    bool Add(TMetaObject object);
    // Slot `index` (EMF); false when out of the table.
    bool Put(uint32_t index, TMetaObject object);
    // The object in a slot, or null (empty slot, or outside the table).
    const TMetaObject* Get(uint32_t index) const;
    void Delete(uint32_t index);

private:
    uint32_t size_;
    std::vector<std::optional<TMetaObject>> slots_;  // grows on demand up to size_
    std::set<uint32_t> free_;                        // emptied slots below slots_.size()
};

}  // namespace luma
