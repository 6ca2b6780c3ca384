// The modern pages rendered by a real browser (headless Chromium) at a phone's width and at a
// desktop's: the page never needs a horizontal scroll bar, the phone gets one column of large
// thumbnails and the desktop the chosen number. The headless browser keeps its window at least 500
// pixels wide, so the page is shown in a frame of the width wanted; the host page writes what it
// measured in the frame into its own DOM, which the browser prints.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/test_support.h"
#include "thumb_test_support.h"

namespace luma {
namespace {

namespace fs = std::filesystem;

std::string Browser() {
    for (const char* name : {"chromium", "chromium-browser"}) {
        const test::TCommandResult found = test::RunCommand(std::string("command -v ") + name + " 2>/dev/null");
        if (found.status == 0 && !found.out.empty()) return name;
    }
    return {};
}

std::string HostPage(const std::string& page, int width) {
    return "<!DOCTYPE html>\n<html><body style=\"margin:0\">\n<iframe src=\"" + page +
           "\" style=\"border:0; width:" + std::to_string(width) +
           "px; height:900px\" onload=\"const root = this.contentDocument.documentElement;"
           " const grid = this.contentDocument.querySelector('.gallery');"
           " document.body.setAttribute('data-probe', 'scroll=' + root.scrollWidth + ' client=' + root.clientWidth +"
           " ' columns=' + getComputedStyle(grid).gridTemplateColumns.split(' ').length);\"></iframe>\n"
           "</body></html>\n";
}

// "scroll=N client=N columns=N" as measured in a frame `width` pixels wide, or the browser's output.
std::string Measure(const std::string& browser, const fs::path& folder, const std::string& page, int width) {
    const fs::path host = folder / ("probe" + std::to_string(width) + ".html");
    test::WriteFileBytes(host, HostPage(page, width));
    const test::TCommandResult r = test::RunCommand(
        "timeout 120 " + browser + " --headless=new --no-sandbox --disable-gpu --allow-file-access-from-files" +
        " --user-data-dir=" + test::ShellQuote(folder / "profile") + " --window-size=" + std::to_string(width + 40) +
        ",960 --dump-dom " + test::ShellQuote("file://" + host.string()) + " 2>/dev/null");
    const size_t at = r.out.find("data-probe=\"");
    if (at == std::string::npos) return r.out;
    const size_t start = at + 12;
    return r.out.substr(start, r.out.find('"', start) - start);
}

TEST(ThumbRender, ModernPageFitsAPhoneAndADesktop) {
    const std::string browser = Browser();
    if (browser.empty()) GTEST_SKIP() << "chromium is not installed";
    test::TestSite site(psModern);
    std::vector<std::string> sources;
    for (int i = 0; i < 12; ++i) {
        // Wide, tall and square images, and a caption with no place to break.
        const fs::path path = site.src / ("photo_" + std::to_string(i) + (i == 3 ? std::string(60, 'x') : "") + ".bmp");
        test::WriteImage(path, i % 3 == 0 ? 400 : 240, i % 3 == 1 ? 400 : 240, 0x102030u * static_cast<TColor>(i + 1));
        sources.push_back(path.string());
    }
    site.settings.Width = 200;
    site.settings.TableCols = 5;
    site.settings.TableRows = 3;
    site.settings.CellPadding = 6;
    site.settings.TableBorder = 1;
    site.settings.FileName = true;
    site.settings.FileDim = true;
    site.generator.Run(site.settings, sources);
    ASSERT_EQ(site.generator.Problems, 0);

    struct Case {
        int width;
        const char* columns;
    };
    for (const Case& c : {Case{390, "columns=1"}, Case{1280, "columns=5"}}) {
        SCOPED_TRACE(c.width);
        const std::string measured = Measure(browser, site.dir.path(), "out/pictures.html", c.width);
        int scroll = 0, client = 0;
        ASSERT_EQ(std::sscanf(measured.c_str(), "scroll=%d client=%d", &scroll, &client), 2) << measured;
        EXPECT_LE(scroll, client) << "a horizontal scroll bar: " << measured;
        EXPECT_NE(measured.find(c.columns), std::string::npos) << measured;
    }
}

}  // namespace
}  // namespace luma
