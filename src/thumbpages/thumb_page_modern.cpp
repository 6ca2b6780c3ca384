// HTML5 pages: a list of figures laid out by a CSS grid. The grid's tracks are at least one cell
// wide (the thumbnail box plus padding and border) and never wider than the screen, and the list
// is capped at the chosen number of columns, so a phone shows one or two columns and a wide window
// the chosen number. Colours, font and the table's padding and border become one style block per
// page; image alignment has no counterpart in a grid and is left out.

#include <string>

#include "thumbpages/thumb_markup.h"
#include "thumbpages/thumb_page_writer.h"

namespace luma {

namespace {

constexpr int32_t kGap = 12;  // pixels between grid cells

class TModernPageWriter final : public TThumbPageWriter {
public:
    explicit TModernPageWriter(const TThumbSettings& settings) : s(settings) {}

    std::string ImagePage(const TThumbEntry& e, const std::string& back) const override {
        std::string text = Head();
        text += "<nav><a href=\"" + UrlAttribute(back) + "\">Back</a></nav>\n";
        text += "<main>\n<figure class=\"photo\"><img src=\"" + UrlAttribute(e.TargetName) + "\"" +
                Size(e.TargetWidth, e.TargetHeight) + " alt=\"" + AltText(e) + "\"><figcaption>" +
                HtmlText(e.TargetName) + "</figcaption></figure>\n</main>\n";
        return text + "</body>\n</html>\n";
    }

    std::string TablePage(int32_t k, int32_t pageCount, const TThumbRows& rows) const override {
        auto pageLink = [&](int32_t page, const std::string& label) {
            return "<a href=\"" + UrlAttribute(TablePageName(s, pageCount, page)) + "\">" + label + "</a>";
        };
        std::string text = Head();
        std::string nav;
        if (!s.Homepage.empty()) nav += "<a href=\"" + HtmlText(s.Homepage) + "\">Home</a>";
        if (pageCount > 1) {
            std::string pages = pageLink(1, "First Page");
            if (k > 1) pages += "\n" + pageLink(k - 1, "Previous Page");
            if (k < pageCount) pages += "\n" + pageLink(k + 1, "Next Page");
            pages += "\n" + pageLink(pageCount, "Last Page");
            nav += (nav.empty() ? "" : "\n") + pages;
        }
        if (!nav.empty()) text += "<nav>\n" + nav + "\n</nav>\n";

        text += "<main>\n<ul class=\"gallery\">\n";
        for (const auto& row : rows) {
            for (const auto& cell : row) {
                if (cell) text += Item(*cell);
            }
        }
        text += "</ul>\n</main>\n";
        if (pageCount > 1) {
            text += "<nav class=\"pages\" aria-label=\"Pages\">Page:";
            for (int32_t page = 1; page <= pageCount; ++page) {
                const std::string number = std::to_string(page);
                text += "\n" + (page == k ? "<span aria-current=\"page\">" + number + "</span>" : pageLink(page, number));
            }
            text += "\n</nav>\n";
        }
        return text + "</body>\n</html>\n";
    }

private:
    static std::string Size(int32_t width, int32_t height) {
        if (width <= 0 || height <= 0) return {};
        return " width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) + "\"";
    }

    static std::string AltText(const TThumbEntry& e) { return HtmlText(WithoutExt(e.SourceName)); }

    std::string Item(const TThumbEntry& e) const {
        const bool links = s.Thumbnail && !e.Link.empty();
        const std::string href = UrlAttribute(e.Link);
        std::string img = "<img src=\"" + UrlAttribute(e.ThumbName) + "\"";
        // A smaller version larger than the thumbnail serves screens with more than one pixel per
        // CSS pixel; sizes keeps the thumbnail's own width as the displayed width.
        if (e.SmallerWritten && e.TargetWidth > e.ThumbWidth) {
            img += " srcset=\"" + SrcsetUrl(e.ThumbName) + " " + std::to_string(e.ThumbWidth) + "w, " +
                   SrcsetUrl(e.TargetName) + " " + std::to_string(e.TargetWidth) + "w\" sizes=\"" +
                   std::to_string(e.ThumbWidth) + "px\"";
        }
        img += Size(e.ThumbWidth, e.ThumbHeight) + " alt=\"" + AltText(e) + "\" loading=\"lazy\">";

        std::string item = "<li><figure>";
        if (links) {
            item += "<a href=\"" + href + "\"";
            if (!s.Target.empty()) item += " target=\"" + HtmlText(s.Target) + "\"";
            item += ">" + img + "</a>";
        } else {
            item += img;
        }
        std::string caption;
        auto add = [&](const std::string& part) { caption += (caption.empty() ? "" : "<br>") + part; };
        if (s.FileName) add(links ? "<a href=\"" + href + "\">" + HtmlText(e.TargetName) + "</a>" : HtmlText(e.TargetName));
        if (s.FileSize && e.FileSize) add(std::to_string(*e.FileSize) + " bytes");
        if (s.FileDim) add(std::to_string(e.CaptionWidth) + " x " + std::to_string(e.CaptionHeight));
        if (!caption.empty()) item += "<figcaption>" + caption + "</figcaption>";
        return item + "</figure></li>\n";
    }

    std::string Style() const {
        const int32_t cell = s.Width + 2 * (s.CellPadding + s.TableBorder);
        const int32_t columns = s.TableCols;
        std::string css = "* { box-sizing: border-box; }\n";
        css += "body { margin: 0 auto; padding: 1em; background: " + ColorText(s.PageBackground) +
               "; color: " + ColorText(s.PageText) + "; font-family: " + CssString(s.PageFontName) +
               ", sans-serif; font-size: " + std::to_string(s.PageFontSize > 0 ? s.PageFontSize : 10) + "pt; }\n";
        css += "a:link { color: " + ColorText(s.PageLink) + "; }\n";
        css += "a:visited { color: " + ColorText(s.PageVLink) + "; }\n";
        css += "a:active { color: " + ColorText(s.PageALink) + "; }\n";
        if (s.DontUnderline) css += "a:link, a:visited { text-decoration: none; }\n";
        if (s.Hover) css += "a:hover { text-decoration: none; color: " + ColorText(s.PageLink) + "; }\n";
        if (s.Align == taCenter) css += "header, nav, .photo { text-align: center; }\n";
        css += "h1 { font-size: 1.6em; margin: 0 0 0.4em; }\n";
        css += "nav a, nav span { display: inline-block; margin: 0.2em 0.6em 0.2em 0; }\n";
        css += "figure { margin: 0; }\n";
        css += "img { max-width: 100%; height: auto; }\n";
        // The track is one cell wide, or less on a screen narrower than a cell; with the full width
        // the columns share it, at most the chosen number of them.
        std::string track = "min(100%, " + std::to_string(cell) + "px)";
        if (s.Align == taFullWidth) {
            track = "max(" + track + ", calc((100% - " + std::to_string(kGap * (columns - 1)) + "px) / " +
                    std::to_string(columns) + "))";
        }
        css += ".gallery { list-style: none; margin: 1em 0; padding: 0; display: grid; gap: " +
               std::to_string(kGap) + "px; grid-template-columns: repeat(auto-fill, minmax(" + track + ", 1fr));";
        if (s.Align != taFullWidth) {
            css += " max-width: " + std::to_string(static_cast<int64_t>(columns) * cell + kGap * (columns - 1)) + "px;";
        }
        if (s.Align == taCenter) css += " margin-left: auto; margin-right: auto;";
        css += " }\n";
        css += ".gallery li { text-align: center; min-width: 0; overflow-wrap: anywhere; padding: " +
               std::to_string(s.CellPadding) + "px;";
        if (s.TableBorder > 0) {
            css += " border: " + std::to_string(s.TableBorder) + "px solid " +
                   (s.BorderColor ? ColorText(*s.BorderColor) : std::string("currentColor")) + ";";
        }
        if (s.BackgroundColor) css += " background: " + ColorText(*s.BackgroundColor) + ";";
        css += " }\n";
        css += ".gallery img { display: block; margin: 0 auto; }\n";
        css += "figcaption { font-size: 0.85em; margin-top: 0.3em; }\n";
        return css;
    }

    // The document up to and including the page's heading and comment, which may hold markup.
    std::string Head() const {
        std::string text = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
        text += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
        text += "<title>" + HtmlText(s.PageTitle) + "</title>\n";
        text += "<style>\n" + Style() + "</style>\n</head>\n<body>\n";
        if (!s.Heading.empty() || !s.Comment.empty()) {
            text += "<header>\n";
            if (!s.Heading.empty()) text += "<h1>" + s.Heading + "</h1>\n";
            if (!s.Comment.empty()) text += "<p>" + s.Comment + "</p>\n";
            text += "</header>\n";
        }
        return text;
    }

    const TThumbSettings s;
};

}  // namespace

std::unique_ptr<TThumbPageWriter> MakeModernPageWriter(const TThumbSettings& s) {
    return std::make_unique<TModernPageWriter>(s);
}

}  // namespace luma
