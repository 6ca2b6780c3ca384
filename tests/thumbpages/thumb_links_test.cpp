// Every generated page, read by an independent HTML parser: each href and src must be relative and
// name a file that exists in the output folder, whatever characters the file names hold (names
// that start like a scheme included). Modern pages must also parse without a single error, every
// srcset candidate must name a file, and every image must carry alt text and its size.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/test_support.h"
#include "thumb_test_support.h"
#include "thumbpages/thumb_generator.h"
#include "util/recording_prompt.h"

namespace luma {
namespace {

namespace fs = std::filesystem;

// The checker script runs under this interpreter, and HaveParser skips the test when it is
// missing.
constexpr const char* kPython = "/usr/bin/python3";

// The Python checker reads every .html and .htm page in the folder given as its first argument.
// With 'modern' as the second argument it parses strictly, so any parse error fails the page, and
// it also requires alt, width and height on each img and checks each srcset candidate. Links with
// an http or https scheme are not counted. Every other value must have no scheme or host and, once
// unquoted with a leading "./" removed, name a plain file in that folder. The script exits 1 when
// anything is broken or when no link was checked, so a run that finds nothing cannot pass.
constexpr const char* kCheckScript = R"PY(
import os, sys, urllib.parse
import html5lib

folder = sys.argv[1]
modern = len(sys.argv) > 2 and sys.argv[2] == 'modern'
pages = sorted(n for n in os.listdir(folder) if n.endswith(('.html', '.htm')))
bad = []
checked = 0
for page in pages:
    with open(os.path.join(folder, page), 'rb') as f:
        data = f.read()
    if modern:
        parser = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False)
        try:
            document = parser.parse(data, transport_encoding='utf-8')
        except Exception as error:
            bad.append('%s: parse error %s' % (page, error))
            continue
    else:
        document = html5lib.parse(data, namespaceHTMLElements=False, transport_encoding='utf-8')
    for element in document.iter():
        values = []
        for attribute in ('href', 'src'):
            if element.get(attribute) is not None:
                values.append((attribute, element.get(attribute)))
        if element.tag == 'img' and modern:
            for attribute in ('alt', 'width', 'height'):
                if element.get(attribute) is None:
                    bad.append('%s: img without %s' % (page, attribute))
            # Candidates are separated by commas; a URL runs up to white space.
            for candidate in (element.get('srcset') or '').split(','):
                if candidate.strip():
                    values.append(('srcset', candidate.split()[0]))
        for attribute, value in values:
            # Read as a browser resolves it: a fragment after '#', a query after '?'.
            # Apart from the home-page link, every link is to one of our files: another scheme or
            # a host means a name was read as something else ("javascript:x.html").
            parts = urllib.parse.urlsplit(value)
            if parts.scheme in ('http', 'https'):
                continue
            checked += 1
            if parts.scheme or parts.netloc:
                bad.append('%s: %s=%r is not relative' % (page, attribute, value))
                continue
            name = urllib.parse.unquote(parts.path)
            if name.startswith('./'):
                name = name[2:]
            if '/' in name or not os.path.isfile(os.path.join(folder, name)):
                bad.append('%s: %s=%r' % (page, attribute, value))
print('%d pages, %d links checked' % (len(pages), checked))
for line in bad:
    print('broken: ' + line)
sys.exit(1 if bad or checked == 0 else 0)
)PY";

// Returns true only when python3 exists and can import html5lib. The output of the import is
// discarded, so only its exit status decides.
bool HaveParser() {
    if (!fs::exists(kPython)) return false;
    return std::system((std::string(kPython) + " -c 'import html5lib' >/dev/null 2>&1").c_str()) == 0;
}

// Wraps text in single quotes for the shell that popen starts. Each embedded quote becomes '\'',
// which closes the quoted run, adds an escaped quote and reopens, so it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Builds a two-by-two site of awkwardly named images in dir/out and runs the checker over it.
void CheckSite(int32_t style, bool smaller) {
    test::TestSite site(style);
    // Thirteen names holding spaces, HTML specials, '#', '?', '%', a comma and scheme-like
    // prefixes. At two by two, four images fit on a page, so the thirteen need four pages, which
    // is why page 4 must exist.
    const std::vector<std::string> sources =
        site.Images({"plain.bmp", "two words.bmp", "Tom & Jerry.bmp", "say \"cheese\".bmp", "<tag>.bmp", "no#1.bmp",
                     "why?.bmp", "100% sure.bmp", "a&amp;b.bmp", "one,two.bmp", "javascript:alert(3)<!--.bmp",
                     "data:x.bmp", "mailto:me.bmp"},
                    12, 9);
    site.settings.SmallerOrg = smaller;
    site.settings.FileName = true;
    site.settings.TableRows = 2;
    site.settings.TableCols = 2;
    // The prefix itself holds '#' and '%', so page names as well as image names must be
    // percent-encoded in links.
    site.settings.PageNamePrefix = "my #page %";
    site.generator.Run(site.settings, sources);
    ASSERT_EQ(site.generator.Problems, 0);
    const fs::path& dir = site.dir.path();
    const fs::path& out = site.out;
    ASSERT_TRUE(fs::exists(out / "my #page %4.html"));

    test::WriteFileBytes(dir / "check.py", kCheckScript);
    // The third argument is the style's name from kPageStyles, and the script treats only 'modern'
    // as strict. The 2>&1 brings Python's own errors into the captured output.
    const std::string command = std::string(kPython) + " " + Quoted((dir / "check.py").string()) + " " +
                                Quoted(out.string()) + " " + kPageStyles[style] + " 2>&1";
    std::string output;
    // Collects all the checker prints so that it appears in any failure message. The status from
    // pclose must be 0, meaning the script found no broken links and at least one was checked.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
        const int status = pclose(pipe);
        EXPECT_EQ(status, 0) << output;
    } else {
        FAIL() << "could not start " << kPython;
    }
    // The summary line shows that the script reached its end rather than stopping early.
    EXPECT_NE(output.find("links checked"), std::string::npos) << output;
}

TEST(ThumbLinks, EveryLinkOfAMultiPageSiteNamesAFile) {
    if (!HaveParser()) GTEST_SKIP() << "python3-html5lib is not installed";
    // Four sites in all: each style with smaller versions and with copies of the originals.
    for (int32_t style : {psClassic, psModern}) {
        for (bool smaller : {true, false}) {
            SCOPED_TRACE(std::string(kPageStyles[style]) + (smaller ? ", smaller versions" : ", copies"));
            CheckSite(style, smaller);
        }
    }
}

}  // namespace
}  // namespace luma
