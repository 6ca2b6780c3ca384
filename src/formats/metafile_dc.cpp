/*
 * Gives the metafile player its affine arithmetic, its stock objects and its object table. Maps
 * use the row-vector form, so Then composes this map first and the argument second, and Invert
 * yields the map Blit hands to cairo patterns. StockObject turns a stock index into a default pen,
 * brush or font. TMetaObjectTable keeps optional slots plus a set of freed indexes below the slot
 * count: Add reuses the lowest freed slot before appending up to the size limit, and Put and
 * Delete keep that set in step.
 */
#include "formats/metafile_dc.h"

#include <cmath>

namespace luma {

// Example: this = scale by 2, n = shift dx 5. Then r.m11 = 2 and r.dx = 5, so x 1 maps to 2·1 + 5
// = 7: scale first, then shift.
TMetaXform TMetaXform::Then(const TMetaXform& n) const {
    TMetaXform r;
    r.m11 = m11 * n.m11 + m12 * n.m21;
    r.m12 = m11 * n.m12 + m12 * n.m22;
    r.m21 = m21 * n.m11 + m22 * n.m21;
    r.m22 = m21 * n.m12 + m22 * n.m22;
    r.dx = dx * n.m11 + dy * n.m21 + n.dx;
    r.dy = dx * n.m12 + dy * n.m22 + n.dy;
    return r;
}

bool TMetaXform::Finite() const {
    return std::isfinite(m11) && std::isfinite(m12) && std::isfinite(m21) && std::isfinite(m22) &&
           std::isfinite(dx) && std::isfinite(dy);
}

bool TMetaXform::Invert(TMetaXform& inv) const {
    const double det = Det();
    // Determinants below 1e-12 count as singular. For instance, scaling both axes by 1e-7 gives
    // det 1e-14 and fails.
    if (!Finite() || !std::isfinite(det) || std::fabs(det) < 1e-12) return false;
    inv.m11 = m22 / det;
    inv.m12 = -m12 / det;
    inv.m21 = -m21 / det;
    inv.m22 = m11 / det;
    // The inverse's shift is the original shift pushed through the inverse linear part and
    // negated.
    inv.dx = -(dx * inv.m11 + dy * inv.m21);
    inv.dy = -(dx * inv.m12 + dy * inv.m22);
    // The divisions can still overflow to infinity, hence the final check.
    return inv.Finite();
}

// Only the indexes listed below are known; 9 and anything from 20 up give nullopt.
std::optional<TMetaObject> StockObject(uint32_t index) {
    auto brush = [](uint32_t style, uint32_t color) {
        TMetaBrush b;
        b.style = style;
        b.color = color;
        return TMetaObject(b);
    };
    auto pen = [](uint32_t style, uint32_t color) {
        TMetaPen p;
        p.style = style;
        p.color = color;
        return TMetaObject(p);
    };
    auto font = [](const char* face, int32_t height) {
        TMetaFont f;
        f.face = face;
        f.height = height;
        return TMetaObject(f);
    };
    switch (index) {
    case 0: return brush(kBrushSolid, 0xFFFFFF);
    case 1: return brush(kBrushSolid, 0xC0C0C0);
    case 2: return brush(kBrushSolid, 0x808080);
    case 3: return brush(kBrushSolid, 0x404040);
    case 4: return brush(kBrushSolid, 0x000000);
    case 5: return brush(kBrushNull, 0);
    case 6: return pen(kPenSolid, 0xFFFFFF);
    case 7: return pen(kPenSolid, 0x000000);
    case 8: return pen(kPenNull, 0);
    // Stock fonts are approximated by generic families at height 16.
    case 10: case 11: case 16: return font("monospace", 16);
    case 12: case 13: case 14: case 17: return font("sans-serif", 16);
    case 15: return TMetaObject(std::monostate{});  // default palette
    case 18: return brush(kBrushSolid, 0xFFFFFF);   // DC brush
    case 19: return pen(kPenSolid, 0x000000);       // DC pen
    default: return std::nullopt;
    }
}

bool TMetaObjectTable::Add(TMetaObject object) {
    // free_ is an ordered set, so begin() is the lowest freed index. Empty slots created by Put's
    // resize are never entered in free_, so Add appends past them.
    if (!free_.empty()) {
        const uint32_t i = *free_.begin();
        free_.erase(free_.begin());
        slots_[i] = std::move(object);
        return true;
    }
    // Appending stops once slots_ reaches size_ and no freed slot remains.
    if (slots_.size() >= size_) return false;
    slots_.emplace_back(std::move(object));
    return true;
}

bool TMetaObjectTable::Put(uint32_t index, TMetaObject object) {
    if (index >= size_) return false;
    if (index >= slots_.size()) slots_.resize(static_cast<size_t>(index) + 1);
    slots_[index] = std::move(object);
    // Removing the index means a later Add cannot hand out this now-occupied slot.
    free_.erase(index);
    return true;
}

const TMetaObject* TMetaObjectTable::Get(uint32_t index) const {
    if (index >= slots_.size() || !slots_[index]) return nullptr;
    return &*slots_[index];
}

void TMetaObjectTable::Delete(uint32_t index) {
    // Deleting an empty or out-of-range slot does nothing, so a repeated delete cannot enter the
    // index in free_ twice.
    if (index >= slots_.size() || !slots_[index]) return;
    slots_[index].reset();
    free_.insert(index);
}

}  // namespace luma
