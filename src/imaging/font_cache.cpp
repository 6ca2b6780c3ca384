/*
 * Finds scalable font faces for a family and style and converts between requested heights and
 * pixel metrics. MatchFontFile asks fontconfig for the best file and notes when bold or italic
 * must be synthesized. The process-wide TFontCache stores each (name, bold, italic) answer and
 * opens each (file, index) face once through FreeType. EmForHeight and Metrics both read the OS/2
 * table's Windows ascent and descent when it is usable, and fall back to the face's ascender and
 * descender otherwise.
 */
#include "imaging/font_cache.h"

#include <fontconfig/fontconfig.h>
#include FT_TRUETYPE_TABLES_H

#include <cmath>

#if defined(__SANITIZE_ADDRESS__)
// fontconfig leaks a few blocks while parsing its configuration files; nothing of ours is
// involved, so keep the leak checker of sanitizer builds quiet about them.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

namespace luma {

namespace {

struct TPatternDeleter {
    // The deleter destroys patterns on every return path of MatchFontFile.
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using TPatternPtr = std::unique_ptr<FcPattern, TPatternDeleter>;

// Scales font units to pixels, rounding halves up (all inputs are non-negative).
int32_t ScaleUnits(int64_t units, int32_t em, int32_t unitsPerEm) {
    // A zero or negative units-per-em gives 0 instead of dividing by zero.
    if (unitsPerEm <= 0) return 0;
    // Rounds halves up; for example, 1638 units at em 16 with 2048 units per em gives (52416 +
    // 2048) / 4096 = 13.
    return static_cast<int32_t>((units * em * 2 + unitsPerEm) / (2 * static_cast<int64_t>(unitsPerEm)));
}

}  // namespace

TFontFileMatch MatchFontFile(const std::string& name, bool bold, bool italic) {
    TFontFileMatch match;
    TPatternPtr pattern(FcPatternCreate());
    if (!pattern) return match;
    // An empty name adds no family, so fontconfig's default family is matched.
    if (!name.empty())
        FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    // The configuration and default substitutions fill in the pattern before matching, as
    // fontconfig expects.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    TPatternPtr found(FcFontMatch(nullptr, pattern.get(), &result));
    FcChar8* file = nullptr;
    if (!found || FcPatternGetString(found.get(), FC_FILE, 0, &file) != FcResultMatch) return match;
    // These defaults stay when the matched pattern lacks weight or slant.
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(found.get(), FC_INDEX, 0, &match.index);
    FcPatternGetInteger(found.get(), FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(found.get(), FC_SLANT, 0, &slant);
    match.found = true;
    // The string is copied here because `file` points into `found`, which is destroyed on return.
    match.file = reinterpret_cast<const char*>(file);
    // Bold is synthesized when the matched face is lighter than demibold, and oblique when italic
    // was asked for but a roman face was found.
    match.embolden = bold && weight < FC_WEIGHT_DEMIBOLD;
    match.oblique = italic && slant == FC_SLANT_ROMAN;
    return match;
}

TFontCache& TFontCache::Instance() {
    static TFontCache cache;
    return cache;
}

TFontCache::TFontCache() {
    FT_Library library = nullptr;
    // If FreeType fails to start, library_ stays empty and OpenFace then returns nullptr.
    if (FT_Init_FreeType(&library) == 0) library_.reset(library);
}

TFontCache::~TFontCache() {
    matches_.clear();
    faces_.clear();  // faces before their library
    library_.reset();
}

FT_Face TFontCache::OpenFace(const std::string& file, int index) {
    const auto key = std::make_pair(file, index);
    auto it = faces_.find(key);
    // One face object is shared by every caller that asks for the same file and index.
    if (it != faces_.end()) return it->second.get();
    FT_Face face = nullptr;
    if (!library_ || FT_New_Face(library_.get(), file.c_str(), index, &face) != 0) return nullptr;
    // Bitmap-only faces are closed and refused.
    if (!FT_IS_SCALABLE(face)) {
        FT_Done_Face(face);
        return nullptr;
    }
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    faces_.emplace(key, TFacePtr(face));
    return face;
}

TFaceMatch TFontCache::Find(const std::string& name, bool bold, bool italic) {
    const auto key = std::make_tuple(name, bold, italic);
    auto it = matches_.find(key);
    // Failed matches (face nullptr) are cached too, so fontconfig is not asked again.
    if (it != matches_.end()) return it->second;

    TFaceMatch match;
    const TFontFileMatch file = MatchFontFile(name, bold, italic);
    if (file.found) {
        match.face = OpenFace(file.file, file.index);
        match.embolden = file.embolden;
        match.oblique = file.oblique;
    }
    matches_.emplace(key, match);
    return match;
}

int32_t TFontCache::EmForHeight(FT_Face face, int32_t height) {
    // A negative height is the em size itself (-16 gives 16), and zero gives 13. A positive height
    // is the cell height, scaled by units per em over the cell. For example, 20 with 2048 units
    // per em and a cell of 1854 + 434 = 2288 gives 18.
    if (height < 0) return -height;
    if (height == 0) return 13;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    int64_t cell = 0;
    if (os2 != nullptr && os2->version != 0xFFFF) {
        cell = static_cast<int64_t>(os2->usWinAscent) + os2->usWinDescent;
    } else {
        cell = static_cast<int64_t>(face->ascender) - face->descender;
    }
    // With an empty cell the height is used unchanged.
    if (cell <= 0) return height;
    const int32_t em = ScaleUnits(height, face->units_per_EM, static_cast<int32_t>(cell));
    // A height that rounds to 0 gives an em of at least 1.
    return em > 0 ? em : 1;
}

TLineMetrics TFontCache::Metrics(FT_Face face, int32_t em) {
    TLineMetrics m;
    m.em = em;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // This uses the same source choice as EmForHeight, so the metrics agree with the em it chose.
    if (os2 != nullptr && os2->version != 0xFFFF) {
        m.ascent = ScaleUnits(os2->usWinAscent, em, face->units_per_EM);
        m.descent = ScaleUnits(os2->usWinDescent, em, face->units_per_EM);
    } else {
        m.ascent = ScaleUnits(face->ascender, em, face->units_per_EM);
        // FreeType's descender is negative, so it is negated to get a positive descent.
        m.descent = ScaleUnits(-static_cast<int64_t>(face->descender), em, face->units_per_EM);
    }
    return m;
}

}  // namespace luma
