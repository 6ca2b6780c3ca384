// The modern page style: what a phone and a validator need is in every page, file names never
// become markup or break a srcset list, the grid follows the chosen columns, and the classic
// style's settings (colours, font, padding, border) carry over as CSS.

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "thumb_test_support.h"
#include "thumbpages/thumb_generator.h"
#include "util/recording_prompt.h"

namespace luma {
namespace {

namespace fs = std::filesystem;

struct ModernSite : test::TestSite {
    ModernSite() : TestSite(psModern) {}
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(ThumbModern, PagesCarryWhatPhonesAndValidatorsNeed) {
    ModernSite site;
    site.settings.PageTitle = "Trip <2024> & more";
    site.settings.FileName = true;
    site.settings.FileDim = true;
    site.generator.Run(site.settings, site.Images({"Beach.bmp"}));
    ASSERT_EQ(site.generator.Problems, 0);
    EXPECT_TRUE(fs::exists(site.out / "tn_beach.jpg")) << "modern pages start from JPEG thumbnails";

    const std::string page = site.Page("pictures.html");
    EXPECT_EQ(page.rfind("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n", 0), 0u) << page;
    for (const char* part : {"<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">",
                             "<title>Trip &lt;2024&gt; &amp; more</title>",
                             "<a href=\"tn_beach_sm.html\" target=\"_self\"><img src=\"tn_beach.jpg\" "
                             "srcset=\"tn_beach.jpg 100w, tn_beach_sm.jpg 640w\" sizes=\"100px\" width=\"100\" "
                             "height=\"66\" alt=\"Beach\" loading=\"lazy\"></a>",
                             "<figcaption><a href=\"tn_beach_sm.html\">tn_beach_sm.jpg</a><br>640 x 426</figcaption>",
                             "<a href=\"http://www.\">Home</a>"}) {
        EXPECT_TRUE(Has(page, part)) << part << "\n" << page;
    }
    EXPECT_FALSE(Has(page, "<table")) << page;

    const std::string image = site.Page("tn_beach_sm.html");
    EXPECT_TRUE(Has(image, "<a href=\"pictures.html\">Back</a>")) << image;
    EXPECT_TRUE(Has(image, "<img src=\"tn_beach_sm.jpg\" width=\"640\" height=\"426\" alt=\"Beach\">")) << image;
}

TEST(ThumbModern, FileNamesStayTextAndKeepTheSrcsetListWhole) {
    ModernSite site;
    site.settings.Lowercase = false;
    site.generator.Run(site.settings, site.Images({"a, b \"c\" <d>.bmp", "javascript:x.bmp"}));
    ASSERT_EQ(site.generator.Problems, 0);
    const std::string page = site.Page("pictures.html");
    EXPECT_TRUE(Has(page, "alt=\"a, b &quot;c&quot; &lt;d&gt;\"")) << page;
    EXPECT_TRUE(Has(page, "srcset=\"tn_a%2C%20b%20&quot;c&quot;%20&lt;d&gt;.jpg 100w, "
                          "tn_a%2C%20b%20&quot;c&quot;%20&lt;d&gt;_sm.jpg 640w\"")) << page;
    // A name that starts like a scheme stays a relative link to our own file, in srcset too.
    EXPECT_TRUE(Has(page, "<a href=\"./tn_javascript:x_sm.html\"")) << page;
    EXPECT_TRUE(Has(page, "srcset=\"./tn_javascript:x.jpg 100w, ./tn_javascript:x_sm.jpg 640w\"")) << page;
}

TEST(ThumbModern, SrcsetOnlyForSmallerVersionsThatExistAndAreLarger) {
    struct Case {
        const char* what;
        bool smaller;
        int32_t orgWidth;
        bool srcset;
    };
    for (const Case& c : {Case{"smaller version made", true, 640, true}, Case{"copies of the originals", false, 640, false},
                          Case{"smaller version no larger than the thumbnail", true, 80, false}}) {
        SCOPED_TRACE(c.what);
        ModernSite site;
        site.settings.SmallerOrg = c.smaller;
        site.settings.OrgWidth = c.orgWidth;
        site.generator.Run(site.settings, site.Images({"x.bmp"}));
        ASSERT_EQ(site.generator.Problems, 0);
        EXPECT_EQ(Has(site.Page("pictures.html"), "srcset="), c.srcset) << site.Page("pictures.html");
    }
}

TEST(ThumbModern, GridFollowsTheColumnsAndTheLookBecomesCss) {
    ModernSite site;
    site.settings.TableCols = 3;
    site.settings.TableRows = 1;
    site.settings.CellPadding = 4;
    site.settings.TableBorder = 2;
    site.settings.BorderColor = 0x0000FF;
    site.settings.PageBackground = 0x203040;
    site.settings.PageFontName = "Odd \"Font\"</style>";
    site.settings.DontUnderline = true;
    site.generator.Run(site.settings, site.Images({"a.bmp", "b.bmp", "c.bmp", "d.bmp"}));
    ASSERT_EQ(site.generator.Problems, 0);
    const std::string page = site.Page("pictures1.html");
    // A cell is the 100-pixel box plus padding and border on both sides: 112 pixels; three of them
    // with two 12-pixel gaps cap the grid.
    for (const char* part : {"grid-template-columns: repeat(auto-fill, minmax(min(100%, 112px), 1fr)); max-width: 360px;",
                             "border: 2px solid #FF0000;", "padding: 4px;", "background: #403020;",
                             "font-family: \"Odd \\22 Font\\22 \\3C /style\\3E \", sans-serif;",
                             "a:link, a:visited { text-decoration: none; }"}) {
        EXPECT_TRUE(Has(page, part)) << part << "\n" << page;
    }
    EXPECT_EQ(page.find("</style>"), page.rfind("</style>")) << "the font name must not end the style block";
    // Navigation as in the classic pages, the current page not linked.
    EXPECT_TRUE(Has(page, "<a href=\"pictures2.html\">Next Page</a>")) << page;
    EXPECT_TRUE(Has(page, "<span aria-current=\"page\">1</span>\n<a href=\"pictures2.html\">2</a>")) << page;
    EXPECT_TRUE(Has(site.Page("pictures2.html"), "<a href=\"pictures1.html\">Previous Page</a>"));
}

TEST(ThumbModern, ClassicStaysTheDefaultAndChoosingModernBringsJpeg) {
    TThumbSettings s;
    EXPECT_EQ(s.PageStyle, psClassic);
    EXPECT_STREQ(s.ThumbExtension(), ".gif");
    s.ChoosePageStyle(psModern);
    EXPECT_STREQ(s.ThumbExtension(), ".jpg");
    s.Format = 0;  // the format stays the user's to change
    s.ChoosePageStyle(psClassic);
    EXPECT_STREQ(s.ThumbExtension(), ".gif");
}

}  // namespace
}  // namespace luma
