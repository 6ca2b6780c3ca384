// Text of metafile records: fonts found with the same fontconfig lookup as the canvas text
// (imaging/font_cache.h), drawn through cairo's FreeType backend. Heights follow the recording
// system's rule (negative: character height, positive: cell height from the font's Windows
// metrics); the spacing array, when given, places every character; alignment, escapement,
// opaque backgrounds, clipping rectangles, underline and strike-out are honoured. Glyph-index
// text (the characters are font glyph numbers) is drawn with those glyph numbers.

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "formats/metafile_painter.h"
#include "imaging/font_cache.h"

namespace luma {

namespace {

// Largest character height drawn, in pixels (the picture is at most 2800 pixels high).
constexpr double kMaxEm = 3000.0;
// Above this size glyphs are filled as outlines, clipped to the picture, rather than rendered
// whole into glyph images.
constexpr double kOutlineEm = 256.0;

// Encodes code points as UTF-8, one to four bytes each; for example U+00E9 gives 0xC0|3 = 0xC3,
// then 0x80|0x29 = 0xA9. Values of 0x110000 and above are dropped.
std::string Utf8(const std::u32string& text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        // Surrogate values cannot be encoded in UTF-8, so they become U+FFFD and the glyph
        // conversion always receives a valid string.
        if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x110000) {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Face metrics in device pixels at the chosen em. The defaults stand when the face cannot be read;
// underlinePos is positive below the baseline, to match the down vector.
struct TFontFacts {
    double em = 13;
    double ascent = 0;
    double descent = 0;
    double avgWidth = 0;  // at em
    double underlinePos = 0;
    double underlineThickness = 1;
};

}  // namespace

// Caches one entry per face name, bold and italic, failures included as null, so a missing font is
// looked up only once per painter. The face is handed out without taking a new reference.
cairo_font_face_t* TMetaPainter::FontFace(const std::string& face, bool bold, bool italic) {
    const auto key = std::make_tuple(face, bold, italic);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    cairo_font_face_t* result = nullptr;
    const TFontFileMatch match = MatchFontFile(face, bold, italic);
    if (match.found) {
        // The pattern names the matched file and face index, so cairo loads exactly the face the
        // fontconfig lookup chose.
        FcPattern* pattern = FcPatternCreate();
        if (pattern != nullptr) {
            FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(match.file.c_str()));
            FcPatternAddInteger(pattern, FC_INDEX, match.index);
            result = cairo_ft_font_face_create_for_pattern(pattern);
            FcPatternDestroy(pattern);
            // A face created in an error status is dropped, so callers see either null or a usable
            // face.
            if (result != nullptr && cairo_font_face_status(result) != CAIRO_STATUS_SUCCESS) {
                cairo_font_face_destroy(result);
                result = nullptr;
            }
            if (result != nullptr) {
                // Bold or oblique is synthesized when the matched file lacks that weight or slant.
                unsigned int synth = 0;
                if (match.embolden) synth |= CAIRO_FT_SYNTHESIZE_BOLD;
                if (match.oblique) synth |= CAIRO_FT_SYNTHESIZE_OBLIQUE;
                if (synth != 0) cairo_ft_font_face_set_synthesize(result, synth);
            }
        }
    }
    fonts_.emplace(key, result);
    return result;
}

// Steps run in this order: opaque rectangle, clip, font, baseline direction, size, glyph
// positions, alignment, background band, glyphs, underline and strike-out, then the current
// position.
void TMetaPainter::TextOut(TMetaPoint at, const std::u32string& text, std::span<const double> dx,
                           uint32_t options, const TMetaRectD* rect) {
    const TMetaState& s = state_;
    const TMetaXform m = LogicalToDevice();
    // With alignment bit 1 set, drawing starts at the current position, the given point is
    // ignored, and the current position moves to the end afterwards.
    const bool updateCp = (s.textAlign & 1) != 0;
    if (updateCp) at = s.current;

    cairo_save(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
    auto rectPath = [&](const TMetaRectD& r) {
        const TMetaPoint c[4] = {m.Apply({r.left, r.top}), m.Apply({r.right, r.top}),
                                 m.Apply({r.right, r.bottom}), m.Apply({r.left, r.bottom})};
        cairo_new_path(cr_);
        cairo_move_to(cr_, c[0].x, c[0].y);
        for (int i = 1; i < 4; ++i) cairo_line_to(cr_, c[i].x, c[i].y);
        cairo_close_path(cr_);
    };
    // Each side must be below 1e7 in magnitude; NaN fails those comparisons as well. A rejected
    // rectangle is neither filled nor used as a clip.
    const bool rectOk = rect != nullptr && std::isfinite(rect->left) && std::fabs(rect->left) < 1e7 &&
                        std::fabs(rect->right) < 1e7 && std::fabs(rect->top) < 1e7 && std::fabs(rect->bottom) < 1e7;
    if (rectOk && (options & kEtoOpaque) != 0) {
        SetCairoColor(cr_, s.bkColor);
        rectPath(*rect);
        cairo_fill(cr_);
    }
    if (rectOk && (options & kEtoClipped) != 0) {
        rectPath(*rect);
        cairo_clip(cr_);
    }
    // With empty text or no matching font, the opaque rectangle is still drawn, but no glyphs are,
    // and the current position is not moved.
    cairo_font_face_t* face = text.empty() ? nullptr : FontFace(s.font.face, s.font.weight > 550, s.font.italic);
    if (face == nullptr) {
        cairo_restore(cr_);
        return;
    }

    // The baseline's direction: the escapement, counter-clockwise as seen on the picture.
    const double esc = s.font.escapement / 10.0 * std::numbers::pi / 180.0;
    // A negative determinant means the logical y axis is flipped against the picture's. The sine's
    // sign is chosen so the baseline still turns counter-clockwise on screen; unflipped, 900 gives
    // (0, -1), which points up.
    const bool flipped = m.Det() < 0;
    const TMetaPoint baseLogical{std::cos(esc), flipped ? std::sin(esc) : -std::sin(esc)};
    const TMetaPoint baseDevice = m.ApplyVector(baseLogical);
    // Pixels per logical unit along the baseline (along) and along the logical y axis (across).
    // They scale advances and spacing, and heights, respectively.
    const double along = std::hypot(baseDevice.x, baseDevice.y);  // pixels per logical unit along it
    const TMetaPoint upLogical{0, 1};
    const TMetaPoint upDevice = m.ApplyVector(upLogical);
    const double across = std::hypot(upDevice.x, upDevice.y);
    if (!(along > 0) || !(across > 0) || !std::isfinite(along) || !std::isfinite(across)) {
        cairo_restore(cr_);
        return;
    }
    const double angle = std::atan2(baseDevice.y, baseDevice.x);
    const TMetaPoint u{std::cos(angle), std::sin(angle)};  // along the baseline
    // The baseline direction turned a quarter clockwise in y-down device space: u = (1, 0) gives
    // down = (0, 1).
    const TMetaPoint down{-u.y, u.x};                     // towards the glyphs' bottoms

    // Size from the height rule, read off the face.
    TFontFacts facts;
    {
        // A probe font at 100 units gives access to the FreeType face, to read its metrics and
        // tables.
        cairo_matrix_t unit, ctm;
        cairo_matrix_init_scale(&unit, 100, 100);
        cairo_matrix_init_identity(&ctm);
        cairo_font_options_t* fo = cairo_font_options_create();
        cairo_scaled_font_t* probe = cairo_scaled_font_create(face, &unit, &ctm, fo);
        cairo_font_options_destroy(fo);
        FT_Face ft = cairo_ft_scaled_font_lock_face(probe);
        if (ft != nullptr) {
            // Converts the logical height to pixels but keeps its sign for the height rule. For
            // example, -12 with across 2 becomes -24, a 24-pixel character height.
            double h = std::clamp(static_cast<double>(s.font.height) * across, -kMaxEm * 2, kMaxEm * 2);
            int32_t hi = static_cast<int32_t>(std::lround(h));
            // A tiny nonzero height that rounds to zero would otherwise fall back to the default
            // size, so it keeps plus or minus one instead.
            if (hi == 0 && s.font.height != 0) hi = s.font.height < 0 ? -1 : 1;
            facts.em = std::clamp(static_cast<double>(TFontCache::EmForHeight(ft, hi)), 1.0, kMaxEm);
            const TLineMetrics lm = TFontCache::Metrics(ft, static_cast<int32_t>(facts.em));
            facts.ascent = lm.ascent;
            facts.descent = lm.descent;
            const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
            if (ft->units_per_EM > 0) {
                // FreeType marks a missing OS/2 table with version 0xFFFF. Without the average
                // width, the requested font width is ignored.
                if (os2 != nullptr && os2->version != 0xFFFF)
                    facts.avgWidth = os2->xAvgCharWidth * facts.em / ft->units_per_EM;
                facts.underlinePos = -ft->underline_position * facts.em / ft->units_per_EM;
                facts.underlineThickness = std::max(1.0, ft->underline_thickness * facts.em / ft->units_per_EM);
            }
            cairo_ft_scaled_font_unlock_face(probe);
        }
        cairo_scaled_font_destroy(probe);
    }
    // Stretches glyphs horizontally to the requested average width. Width 10 with along 2 is 20
    // pixels; against an average of 10 that gives a scale of 2, kept within 0.05 to 20.
    double widthScale = 1.0;
    if (s.font.width != 0 && facts.avgWidth > 0)
        widthScale = std::clamp(std::fabs(s.font.width * along) / facts.avgWidth, 0.05, 20.0);

    // Scales first, then rotates to the baseline angle. The identity device matrix means glyph
    // coordinates are given directly in picture pixels.
    cairo_matrix_t fontMatrix, ctm;
    cairo_matrix_init_scale(&fontMatrix, facts.em * widthScale, facts.em);
    cairo_matrix_t rotate;
    cairo_matrix_init_rotate(&rotate, angle);
    cairo_matrix_multiply(&fontMatrix, &fontMatrix, &rotate);
    cairo_matrix_init_identity(&ctm);
    cairo_font_options_t* fo = cairo_font_options_create();
    // Hinting is off so that advances scale without rounding and line up with explicit spacing.
    cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
    cairo_scaled_font_t* font = cairo_scaled_font_create(face, &fontMatrix, &ctm, fo);
    cairo_font_options_destroy(fo);
    if (cairo_scaled_font_status(font) != CAIRO_STATUS_SUCCESS) {
        cairo_scaled_font_destroy(font);
        cairo_restore(cr_);
        return;
    }

    // Glyphs at the origin, then placed.
    std::vector<cairo_glyph_t> glyphs;
    // In glyph-index mode, each character is used as a glyph number. Positions accumulate both x
    // and y advances, because the font is rotated.
    if ((options & kEtoGlyphIndex) != 0) {
        double x = 0, y = 0;
        for (char32_t c : text) {
            cairo_glyph_t g{c, x, y};
            glyphs.push_back(g);
            cairo_text_extents_t ext;
            cairo_scaled_font_glyph_extents(font, &g, 1, &ext);
            x += ext.x_advance;
            y += ext.y_advance;
        }
    } else {
        const std::string utf8 = Utf8(text);
        cairo_glyph_t* list = nullptr;
        int count = 0;
        if (cairo_scaled_font_text_to_glyphs(font, 0, 0, utf8.data(), static_cast<int>(utf8.size()), &list,
                                             &count, nullptr, nullptr, nullptr) == CAIRO_STATUS_SUCCESS) {
            glyphs.assign(list, list + count);
        }
        cairo_glyph_free(list);
    }
    double advance = 0;
    const double extra = s.charExtra * along;
    // The spacing array is used only if it covers every glyph. Each glyph sits at the running sum
    // of the earlier advances along u: dx {10, 12} with along 0.5 gives positions 0 and 5 and an
    // advance of 11. Character extra is not added here.
    if (!dx.empty() && dx.size() >= glyphs.size()) {
        double pos = 0;
        for (size_t i = 0; i < glyphs.size(); ++i) {
            glyphs[i].x = u.x * pos;
            glyphs[i].y = u.y * pos;
            pos += std::clamp(dx[i] * along, -kMaxEm * 100, kMaxEm * 100);
        }
        advance = pos;
    } else if (!glyphs.empty()) {
        cairo_text_extents_t ext;
        cairo_scaled_font_glyph_extents(font, &glyphs.back(), 1, &ext);
        const TMetaPoint last{glyphs.back().x + ext.x_advance, glyphs.back().y + ext.y_advance};
        for (size_t i = 0; i < glyphs.size(); ++i) {
            glyphs[i].x += u.x * extra * static_cast<double>(i);
            glyphs[i].y += u.y * extra * static_cast<double>(i);
        }
        advance = last.x * u.x + last.y * u.y + extra * static_cast<double>(glyphs.size());
    }

    // Reference point to the baseline's start.
    const TMetaPoint ref = m.Apply(at);
    double shiftAlong = 0;
    // Alignment bits: 6 centres on the reference point, 2 ends the text there, and anything else
    // starts it there.
    switch (s.textAlign & 6) {
    case 6: shiftAlong = -advance / 2; break;  // centre
    case 2: shiftAlong = -advance; break;      // right
    default: break;
    }
    double shiftDown = 0;
    // Vertical bits: 24 puts the baseline on the point, 8 the bottom (shifted up by the descent),
    // and otherwise the top (shifted down by the ascent).
    if ((s.textAlign & 24) == 24) shiftDown = 0;                   // baseline
    else if ((s.textAlign & 8) != 0) shiftDown = -facts.descent;   // bottom
    else shiftDown = facts.ascent;                                 // top
    const double ox = ref.x + u.x * shiftAlong + down.x * shiftDown;
    const double oy = ref.y + u.y * shiftAlong + down.y * shiftDown;
    // An origin that is not finite or lies far off the picture ends the call before anything more
    // is drawn.
    if (!std::isfinite(ox) || !std::isfinite(oy) || std::fabs(ox) > 1e7 || std::fabs(oy) > 1e7) {
        cairo_scaled_font_destroy(font);
        cairo_restore(cr_);
        return;
    }
    for (cairo_glyph_t& g : glyphs) {
        g.x += ox;
        g.y += oy;
    }

    auto band = [&](double fromDown, double toDown) {
        const double ax = ox + down.x * fromDown, ay = oy + down.y * fromDown;
        const double bx = ox + down.x * toDown, by = oy + down.y * toDown;
        cairo_new_path(cr_);
        cairo_move_to(cr_, ax, ay);
        cairo_line_to(cr_, ax + u.x * advance, ay + u.y * advance);
        cairo_line_to(cr_, bx + u.x * advance, by + u.y * advance);
        cairo_line_to(cr_, bx, by);
        cairo_close_path(cr_);
        cairo_fill(cr_);
    };
    // Background mode 2 fills the text cell, unless the opaque rectangle has already painted the
    // background.
    if (s.bkMode == 2 && (options & kEtoOpaque) == 0) {
        SetCairoColor(cr_, s.bkColor);
        band(-facts.ascent, facts.descent);
    }
    SetCairoColor(cr_, s.textColor);
    cairo_set_scaled_font(cr_, font);
    if (!glyphs.empty()) {
        // Above kOutlineEm in either direction, glyphs are filled as outlines rather than rendered
        // as whole glyph images.
        if (facts.em * widthScale > kOutlineEm || facts.em > kOutlineEm) {
            cairo_new_path(cr_);
            cairo_glyph_path(cr_, glyphs.data(), static_cast<int>(glyphs.size()));
            cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
            cairo_fill(cr_);
        } else {
            cairo_show_glyphs(cr_, glyphs.data(), static_cast<int>(glyphs.size()));
        }
    }
    // The underline is filled in the text colour, which is still the source.
    if (s.font.underline) band(facts.underlinePos, facts.underlinePos + facts.underlineThickness);
    if (s.font.strikeOut) {
        // The strike-out sits a third of the ascent above the baseline.
        const double mid = -facts.ascent / 3;
        band(mid, mid + facts.underlineThickness);
    }
    cairo_scaled_font_destroy(font);
    cairo_restore(cr_);

    // The new current position is the reference point moved by the advance along the baseline,
    // mapped back to logical units. It stays unchanged if the mapping cannot be inverted.
    if (updateCp) {
        TMetaXform inverse;
        if (m.Invert(inverse)) {
            const TMetaPoint end = inverse.Apply({ref.x + u.x * advance, ref.y + u.y * advance});
            state_.current = end;
        }
    }
}

}  // namespace luma
