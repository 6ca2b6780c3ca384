// The modern pages rendered by a real browser (headless Chromium) at a phone's width and at a
// desktop's: the page never needs a horizontal scroll bar, the phone gets one column of large
// thumbnails and the desktop the chosen number. A probe script appended to a copy of the page
// writes what it measured into the DOM, which the browser prints.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/test_support.h"
#include "thumb_test_support.h"
#include "thumbpages/thumb_generator.h"
#include "util/recording_prompt.h"

namespace luma {
namespace {

namespace fs = std::filesystem;

constexpr const char* kProbe = R"(<script>
const root = document.documentElement;
const columns = getComputedStyle(document.querySelector('.gallery')).gridTemplateColumns.split(' ').length;
document.body.setAttribute('data-probe', 'scroll=' + root.scrollWidth + ' client=' + root.clientWidth +
                           ' columns=' + columns);
</script>
)";

std::string Browser() {
    for (const char* name : {"chromium", "chromium-browser"}) {
        const test::TCommandResult found = test::RunCommand(std::string("command -v ") + name + " 2>/dev/null");
        if (found.status == 0 && !found.out.empty()) return name;
    }
    return {};
}

// "scroll=N client=N columns=N" as the probe measured it at width x 900, or the browser's output.
std::string Measure(const std::string& browser, const fs::path& page, const fs::path& profile, int width) {
    const test::TCommandResult r = test::RunCommand(
        "timeout 120 " + browser + " --headless=new --no-sandbox --disable-gpu" +
        " --user-data-dir=" + test::ShellQuote(profile) + " --window-size=" + std::to_string(width) + ",900" +
        " --dump-dom " + test::ShellQuote("file://" + page.string()) + " 2>/dev/null");
    const size_t at = r.out.find("data-probe=\"");
    if (at == std::string::npos) return r.out;
    const size_t start = at + 12;
    return r.out.substr(start, r.out.find('"', start) - start);
}

TEST(ThumbRender, ModernPageFitsAPhoneAndADesktop) {
    const std::string browser = Browser();
    if (browser.empty()) GTEST_SKIP() << "chromium is not installed";
    test::TempDir dir;
    const fs::path src = dir / "src";
    const fs::path out = dir / "out";
    fs::create_directories(src);
    fs::create_directories(out);
    std::vector<std::string> sources;
    for (int i = 0; i < 12; ++i) {
        // Wide, tall and square images, and a caption with no place to break.
        const fs::path path = src / ("photo_" + std::to_string(i) + (i == 3 ? std::string(60, 'x') : "") + ".bmp");
        test::WriteImage(path, i % 3 == 0 ? 400 : 240, i % 3 == 1 ? 400 : 240, 0x102030u * static_cast<TColor>(i + 1));
        sources.push_back(path.string());
    }
    TThumbSettings settings;
    settings.ChoosePageStyle(psModern);
    settings.OutputFolder = out.string();
    settings.Launch = false;
    settings.Width = 200;
    settings.TableCols = 5;
    settings.TableRows = 3;
    settings.CellPadding = 6;
    settings.TableBorder = 1;
    settings.FileName = true;
    settings.FileDim = true;
    test::RecordingThumbView view;
    TRecordingPrompt prompt;
    TThumbGenerator generator(view, prompt);
    generator.Run(settings, sources);
    ASSERT_EQ(generator.Problems, 0);

    const fs::path probe = out / "probe.html";
    std::string page = test::ReadFileBytes(out / "pictures.html");
    const size_t end = page.rfind("</body>");
    ASSERT_NE(end, std::string::npos);
    page.insert(end, kProbe);
    test::WriteFileBytes(probe, page);

    struct Case {
        int width;
        const char* columns;
    };
    for (const Case& c : {Case{390, "columns=1"}, Case{1280, "columns=5"}}) {
        SCOPED_TRACE(c.width);
        const std::string measured = Measure(browser, probe, dir / "profile", c.width);
        int scroll = 0, client = 0;
        ASSERT_EQ(std::sscanf(measured.c_str(), "scroll=%d client=%d", &scroll, &client), 2) << measured;
        EXPECT_LE(scroll, client) << "a horizontal scroll bar: " << measured;
        EXPECT_NE(measured.find(c.columns), std::string::npos) << measured;
    }
}

}  // namespace
}  // namespace luma
