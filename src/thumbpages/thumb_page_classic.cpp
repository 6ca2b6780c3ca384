// The table pages of the original design: HTML 3 markup with CRLF line ends, written exactly as the
// design writes them (the tests compare them byte for byte).

#include <string>
#include <vector>

#include "thumbpages/thumb_markup.h"
#include "thumbpages/thumb_page_writer.h"

namespace luma {

namespace {

// Every line, the last included, ends in CRLF; the first loop sums the exact size so the text is
// allocated once. An empty list gives an empty string.
std::string Joined(const std::vector<std::string>& lines) {
    size_t size = 0;
    for (const std::string& line : lines) size += line.size() + 2;
    std::string text;
    text.reserve(size);
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

class TClassicPageWriter final : public TThumbPageWriter {
public:
    // ImageAlign is used directly as an index into kImageAlignments, so it must lie within that
    // table; 0 leaves the align attribute out altogether.
    explicit TClassicPageWriter(const TThumbSettings& settings) : s(settings), font(settings.PageFontName) {
        if (s.ImageAlign > 0) imageAlign = std::string(" align = \"") + kImageAlignments[s.ImageAlign] + "\"";
    }

    // back is the table page this image came from; Header opens the font element that the last
    // line closes.
    std::string ImagePage(const TThumbEntry& entry, const std::string& back) const override {
        std::vector<std::string> lines;
        Header(lines);
        lines.push_back("<p align=\"center\"><a href=\"" + UrlAttribute(back) + "\">Back</a></p>");
        lines.emplace_back();
        lines.push_back("<p align=\"center\"><img src=\"" + UrlAttribute(entry.TargetName) + "\"></p>");
        lines.push_back("</font></body></html>");
        return Joined(lines);
    }

    std::string TablePage(int32_t k, int32_t pageCount, const TThumbRows& rows) const override {
        const bool center = s.Align == taCenter;
        const bool several = pageCount > 1;
        std::vector<std::string> lines;
        Header(lines);
        // The homepage is written as given, without UrlAttribute.
        lines.push_back((center ? "<p align=\"center\">" : "<p>") + std::string("<a href=\"") + s.Homepage +
                        "\">Home</a>&nbsp;");
        auto pageLink = [&](int32_t page, const std::string& text) {
            return "<a href=\"" + UrlAttribute(TablePageName(s, pageCount, page)) + "\">" + text + "</a>&nbsp;";
        };
        // With several pages, First and Last always appear, Previous only after page 1 and Next
        // only before the last: page 1 of 3 gets First, Next and Last.
        if (several) lines.push_back(pageLink(1, "[ First Page ]"));
        if (several && k > 1) lines.push_back(pageLink(k - 1, "[ Previous Page ]"));
        if (several && k < pageCount) lines.push_back(pageLink(k + 1, "[ Next Page ]"));
        if (several) lines.push_back(pageLink(pageCount, "[ Last Page ]"));
        lines.push_back("</font>");
        lines.push_back("</p>");

        std::string table = "<table ";
        // Attributes appear in a fixed order, and the colours only when set, because the tests
        // compare the page byte for byte.
        if (s.BorderColor) table += "bordercolor=\"" + ColorText(*s.BorderColor) + "\" ";
        table += "border=\"" + std::to_string(s.TableBorder) + "\" cellpadding=\"" + std::to_string(s.CellPadding) + "\"";
        if (s.BackgroundColor) table += " bgcolor=\"" + ColorText(*s.BackgroundColor) + "\"";
        if (s.Align == taCenter) table += " align=\"center\"";
        if (s.Align == taFullWidth) table += " width=\"100%\"";
        table += ">";
        lines.push_back(table);
        for (const auto& row : rows) {
            lines.push_back("<tr>");
            for (const auto& cell : row) {
                lines.push_back("  <td align=\"center\">");
                // An empty cell, whether a skipped source or the unused end of the last row, gets
                // a non-breaking space so that the cell keeps its box.
                lines.push_back(cell ? Cell(*cell) : "&nbsp;");
                lines.push_back("</td>");
            }
            lines.push_back("</tr>");
        }
        lines.push_back("</table>");
        if (several) {
            lines.push_back((center ? "<p align=\"center\">" : "<p>") + std::string("<font size=\"2\" face=\"") + font +
                            "\">Page: ");
            for (int32_t page = 1; page <= pageCount; ++page) {
                const std::string number = "[" + std::to_string(page) + "]";
                // The current page is a bare number: on page 2 of 3 this gives a link [1], plain
                // [2] and a link [3].
                lines.push_back(page == k ? number + "&nbsp;" : pageLink(page, number));
            }
            lines.push_back("</font></p>");
        }
        lines.push_back("</font></body></html>");
        return Joined(lines);
    }

private:
    void Header(std::vector<std::string>& lines) const {
        const std::string bg = ColorText(s.PageBackground), tx = ColorText(s.PageText), lk = ColorText(s.PageLink),
                          vl = ColorText(s.PageVLink), al = ColorText(s.PageALink);
        lines.push_back("<html>");
        lines.push_back("<head>");
        // The title is written without HtmlText, so markup in it reaches the page.
        lines.push_back("  <title>" + s.PageTitle + "</title>");
        if (s.DontUnderline) {
            lines.insert(lines.end(), {"  <style type=\"text/css\">", "  <!--", "       A:link {text-decoration: none;}",
                                       "       A:visited {text-decoration: none;}", "  -->", "  </style>"});
        }
        if (s.Hover) {
            lines.insert(lines.end(), {"  <style>", "  <!--", "       a:hover {text-decoration: none; color:" + lk + "}",
                                       "  -->", "  </style>"});
        }
        lines.push_back("</head>");
        lines.push_back("<body bgcolor=\"" + bg + "\" text=\"" + tx + "\" link=\"" + lk + "\" alink=\"" + al +
                        "\" vlink=\"" + vl + "\">");
        const bool center = s.Align == taCenter;
        // Heading and comment may hold markup and go in unescaped; only their line ends are
        // changed.
        lines.push_back((center ? "<p align=center>" : "<p>") + std::string("<font face=\"") + font + "\" size=5>" +
                        ToCrLf(s.Heading) + "</font></p>");
        lines.push_back((center ? "<p align=\"center\">" : "<p>") + std::string("<font face=\"") + font + "\">" +
                        ToCrLf(s.Comment) + "</font></p>");
        lines.push_back("<font size=\"2\" face=\"" + font + "\">");
    }

    std::string Cell(const TThumbEntry& e) const {
        // Whether the image and caption link to e.Link depends only on the Thumbnail setting.
        const bool links = s.Thumbnail;
        const std::string href = UrlAttribute(e.Link);
        std::string line;
        if (links) {
            line += "<a href=\"" + href + "\"";
            if (!s.Target.empty()) line += " target=\"" + s.Target + "\"";
            line += ">";
        }
        line += "<img src=\"" + UrlAttribute(e.ThumbName) + "\"" + imageAlign;
        // A table without a border also turns off the image's link border.
        if (s.TableBorder == 0) line += " border=\"0\"";
        line += ">";
        if (links) line += "</a>";
        line += "<font size=\"1\" face=\"" + font + "\">";
        if (links) line += "<a href=\"" + href + "\">";
        if (s.FileName) {
            line += "<br>";
            if (links) line += "<a href=\"" + href + "\">";
            line += HtmlText(e.TargetName);
            if (links) line += "</a>";
        }
        // The size line needs both the setting and a known size; an entry without one shows
        // nothing.
        if (s.FileSize && e.FileSize) line += "<br>" + std::to_string(*e.FileSize) + " bytes";
        // The caption dimensions are printed as width x height, e.g. "640 x 480".
        if (s.FileDim) line += "<br>" + std::to_string(e.CaptionWidth) + " x " + std::to_string(e.CaptionHeight);
        if (links) line += "</a>";
        line += "</font>";
        return line;
    }

    // A copy of the settings, so the writer does not depend on the caller's object staying alive.
    const TThumbSettings s;
    std::string font;        // F
    std::string imageAlign;  // IA
};

}  // namespace

// The caller owns the writer; it keeps its own copy of s.
std::unique_ptr<TThumbPageWriter> MakeClassicPageWriter(const TThumbSettings& s) {
    return std::make_unique<TClassicPageWriter>(s);
}

}  // namespace luma
