// lumatrans-cli thumbs [options] FILE|FOLDER...
//
// The thumbnail page generator from a terminal: the settings of the user's thumbnail.dat (the
// defaults when there is none), single settings overridden by options, the created files listed on
// standard output (with -v also each step; with -q nothing), progress, problems and the closing
// line on standard error.

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "batch/source_list.h"
#include "cli/commands.h"
#include "cli/interruptible.h"
#include "cli/publish.h"
#include "cli/publish_report.h"
#include "cli/source_args.h"
#include "ftp/profile_rules.h"
#include "thumbpages/thumb_generator.h"
#include "thumbpages/thumb_settings.h"
#include "util/file_finder.h"
#include "util/paths.h"
#include "util/terminal_prompt.h"

namespace luma::cli {

namespace {

namespace fs = std::filesystem;

// Printed on standard output when --help or -h is reached while parsing.
const char* const kThumbsUsage =
    "Usage: lumatrans-cli thumbs [options] FILE|FOLDER...\n"
    "\n"
    "Makes a thumbnail of every image (BMP, JPEG, GIF, PCX, PNG, TIFF) and HTML pages that show\n"
    "them in a table, each thumbnail linked to a page with the full image or a smaller version.\n"
    "Settings come from thumbnail.dat, heading.dat and comment.dat in the settings folder (the\n"
    "defaults when there are none); the options override single settings.\n"
    "\n"
    "Sources and run:\n"
    "  -r, --recursive          also take the images in sub-folders of FOLDER arguments\n"
    "  --save                   store the resulting settings back (also without FILE arguments)\n"
    "  -y, --yes                create a missing output folder without asking\n"
    "  -q, --quiet              print only problems and the closing line: no progress line and\n"
    "                           no list of the files created\n"
    "  -v, --verbose            also print each step (which image, which page) as a line\n"
    "  --upload PROFILE         afterwards send every file the run created (pages, thumbnails,\n"
    "                           images) to the FTP server of that stored profile, as\n"
    "                           `lumatrans-cli upload` does\n"
    "\n"
    "Settings:\n"
    "  -o, --output DIR         output folder\n"
    "  --style S                classic (the default: pages with a table of fixed size) or\n"
    "                           modern (HTML5 pages whose grid of thumbnails fits any screen,\n"
    "                           from one column on a phone to --cols on a wide one; thumbnails\n"
    "                           are JPEG unless --format says otherwise)\n"
    "  --prefix NAME            base name of the table pages (pictures)\n"
    "  --extension E            html or htm\n"
    "  --homepage URL           target of the Home link\n"
    "  --title TEXT             page title\n"
    "  --heading TEXT           page heading (may hold HTML)\n"
    "  --comment TEXT           page comment (may hold HTML)\n"
    "  --size N                 thumbnail box in pixels, 10..1000\n"
    "  --format F               gif or jpg (thumbnails and smaller versions)\n"
    "  --image-align A          default, left, right, top, bottom, middle, absmiddle, texttop,\n"
    "                           baseline or absbottom\n"
    "  --lowercase, --keep-case letter case of thumbnail names\n"
    "  --rows N, --cols N       table size per page, 1..200 (modern: images per page and most\n"
    "                           columns)\n"
    "  --padding N              cell padding, 0..200\n"
    "  --border N               table border, 0..10\n"
    "  --align A                default, center or full (100% wide)\n"
    "  --links, --no-links      link thumbnails to a page with the full image\n"
    "  --target T               target of those links (empty: none)\n"
    "  --smaller, --no-smaller  link to a smaller version instead of a copy of the original\n"
    "  --smaller-size N         box of the smaller versions, 10..1000\n"
    "  --names, --no-names      caption with the file name\n"
    "  --sizes, --no-sizes      caption with the file size\n"
    "  --dims, --no-dims        caption with the image dimensions\n"
    "  --font NAME              font face of the pages\n"
    "  --page-color C, --text-color C, --link-color C, --visited-color C, --active-color C\n"
    "  --border-color C|none, --table-color C|none\n"
    "                           colours as #RRGGBB\n"
    "  --underline, --no-underline   link underlines\n"
    "  --hover, --no-hover      hover style\n"
    "  --launch, --no-launch    open the first page in the browser when done\n"
    "\n"
    "Exit status: 0 all done (and arrived on the server with --upload), 1 an image was skipped,\n"
    "a file could not be written or did not arrive, or the upload could not start, 2 usage\n"
    "error, 130 interrupted (Ctrl-C stops after the image in progress, a second Ctrl-C drops\n"
    "it at once; the page is completed either way, but nothing is uploaded. During the upload\n"
    "Ctrl-C aborts the file being sent and ends the upload).\n";


// A value an option does not take; what() says which values it takes.
class TBadValue : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The whole text must be a decimal number within low..high. from_chars stops at the first
// non-digit, so "12px" fails the end check, and "+5" or "" fail outright. The TBadValue names the
// range, and RunThumbs turns it into a usage error.
int32_t Number(const std::string& text, int32_t low, int32_t high) {
    int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        throw TBadValue("a number from " + std::to_string(low) + " to " + std::to_string(high));
    }
    return value;
}

// ParseColorText decides which spellings pass; anything it refuses throws TBadValue, as Number
// does.
TColor Color(const std::string& text) {
    if (const auto color = ParseColorText(text)) return *color;
    throw TBadValue("a colour as #RRGGBB");
}

// "none", matched exactly and with case, clears the colour; any other text must be a colour.
std::optional<TColor> ColorOrNone(const std::string& text) {
    if (text == "none") return std::nullopt;
    return Color(text);
}

// Returns the index of the name that equals text ignoring ASCII case, so "HTM" against
// kExtensionNames gives 1, and that index is what the setting stores. A miss throws with the names
// listed, as in "one of gif, jpg".
template <size_t N>
int32_t Choice(const std::string& text, const char* const (&names)[N]) {
    for (size_t i = 0; i < N; ++i) {
        if (AsciiLower(text) == AsciiLower(names[i])) return static_cast<int32_t>(i);
    }
    std::string valid = "one of ";
    for (size_t i = 0; i < N; ++i) valid += (i > 0 ? ", " : "") + AsciiLower(names[i]);
    throw TBadValue(valid);
}

// Each entry's position is the value stored in the setting, so reordering a list changes what
// stored settings mean.
constexpr const char* kExtensionNames[] = {"html", "htm"};
constexpr const char* kFormatNames[] = {"gif", "jpg"};
constexpr const char* kAlignNames[] = {"default", "center", "full"};

using TValueOption = std::function<void(TThumbSettings&, const std::string&)>;
using TFlagOption = std::function<void(TThumbSettings&)>;

// An option that changes a setting, as given: what it does, its value and its name.
struct TThumbEdit {
    // Applies the option to the settings; the wrapper made for a flag ignores the value.
    TValueOption Apply;
    std::string Value;
    // The option name without any "=value", used in the bad-value message.
    std::string Option;
};

// A non-empty Error is a usage error. Edits are applied in order to the loaded settings, so a
// later option overrides an earlier one for the same setting.
struct TThumbOptions {
    std::vector<std::string> Inputs;
    std::vector<TThumbEdit> Edits;
    bool Recursive = false;
    bool Save = false;
    bool Yes = false;
    bool Quiet = false;
    bool Verbose = false;
    bool Help = false;
    std::string UploadProfile;
    std::string Error;
};

// Parsing only records edits. Values are checked when RunThumbs applies them, where a failing
// Number, Choice or Color becomes a usage error. No name is in both tables, so at most one of the
// two loops below matches an argument.
TThumbOptions ParseThumbsArgs(const std::vector<std::string>& args) {
    const std::vector<std::pair<std::string, TValueOption>> valued = {
        // The style comes first whatever the order of the options: choosing it sets the thumbnail
        // format, which --format then overrides.
        {"--style", [](TThumbSettings& s, const std::string& v) { s.ChoosePageStyle(Choice(v, kPageStyles)); }},
        {"--output", [](TThumbSettings& s, const std::string& v) { s.OutputFolder = v; }},
        {"-o", [](TThumbSettings& s, const std::string& v) { s.OutputFolder = v; }},
        {"--prefix", [](TThumbSettings& s, const std::string& v) { s.PageNamePrefix = v; }},
        {"--extension", [](TThumbSettings& s, const std::string& v) { s.Extension = Choice(v, kExtensionNames); }},
        {"--homepage", [](TThumbSettings& s, const std::string& v) { s.Homepage = v; }},
        {"--title", [](TThumbSettings& s, const std::string& v) { s.PageTitle = v; }},
        {"--heading", [](TThumbSettings& s, const std::string& v) { s.Heading = ToCrLf(v); }},
        {"--comment", [](TThumbSettings& s, const std::string& v) { s.Comment = ToCrLf(v); }},
        {"--size", [](TThumbSettings& s, const std::string& v) { s.Width = Number(v, 10, 1000); }},
        {"--format", [](TThumbSettings& s, const std::string& v) { s.Format = Choice(v, kFormatNames); }},
        {"--image-align", [](TThumbSettings& s, const std::string& v) { s.ImageAlign = Choice(v, kImageAlignments); }},
        {"--rows", [](TThumbSettings& s, const std::string& v) { s.TableRows = Number(v, 1, 200); }},
        {"--cols", [](TThumbSettings& s, const std::string& v) { s.TableCols = Number(v, 1, 200); }},
        {"--padding", [](TThumbSettings& s, const std::string& v) { s.CellPadding = Number(v, 0, 200); }},
        {"--border", [](TThumbSettings& s, const std::string& v) { s.TableBorder = Number(v, 0, 10); }},
        {"--align", [](TThumbSettings& s, const std::string& v) { s.Align = Choice(v, kAlignNames); }},
        {"--target", [](TThumbSettings& s, const std::string& v) { s.Target = v; }},
        {"--smaller-size", [](TThumbSettings& s, const std::string& v) { s.OrgWidth = Number(v, 10, 1000); }},
        {"--font", [](TThumbSettings& s, const std::string& v) { s.PageFontName = v; }},
        {"--page-color", [](TThumbSettings& s, const std::string& v) { s.PageBackground = Color(v); }},
        {"--text-color", [](TThumbSettings& s, const std::string& v) { s.PageText = Color(v); }},
        {"--link-color", [](TThumbSettings& s, const std::string& v) { s.PageLink = Color(v); }},
        {"--visited-color", [](TThumbSettings& s, const std::string& v) { s.PageVLink = Color(v); }},
        {"--active-color", [](TThumbSettings& s, const std::string& v) { s.PageALink = Color(v); }},
        {"--border-color", [](TThumbSettings& s, const std::string& v) { s.BorderColor = ColorOrNone(v); }},
        {"--table-color", [](TThumbSettings& s, const std::string& v) { s.BackgroundColor = ColorOrNone(v); }},
    };
    // Each flag sets one boolean, and the paired names such as --links and --no-links write
    // opposite values, so the last one given wins.
    const std::vector<std::pair<std::string, TFlagOption>> flags = {
        {"--lowercase", [](TThumbSettings& s) { s.Lowercase = true; }},
        {"--keep-case", [](TThumbSettings& s) { s.Lowercase = false; }},
        {"--links", [](TThumbSettings& s) { s.Thumbnail = true; }},
        {"--no-links", [](TThumbSettings& s) { s.Thumbnail = false; }},
        {"--smaller", [](TThumbSettings& s) { s.SmallerOrg = true; }},
        {"--no-smaller", [](TThumbSettings& s) { s.SmallerOrg = false; }},
        {"--names", [](TThumbSettings& s) { s.FileName = true; }},
        {"--no-names", [](TThumbSettings& s) { s.FileName = false; }},
        {"--sizes", [](TThumbSettings& s) { s.FileSize = true; }},
        {"--no-sizes", [](TThumbSettings& s) { s.FileSize = false; }},
        {"--dims", [](TThumbSettings& s) { s.FileDim = true; }},
        {"--no-dims", [](TThumbSettings& s) { s.FileDim = false; }},
        {"--underline", [](TThumbSettings& s) { s.DontUnderline = false; }},
        {"--no-underline", [](TThumbSettings& s) { s.DontUnderline = true; }},
        {"--hover", [](TThumbSettings& s) { s.Hover = true; }},
        {"--no-hover", [](TThumbSettings& s) { s.Hover = false; }},
        {"--launch", [](TThumbSettings& s) { s.Launch = true; }},
        {"--no-launch", [](TThumbSettings& s) { s.Launch = false; }},
    };

    TThumbOptions o;
    bool onlyFiles = false;
    // Example: "--format gif --style modern" yields edits [--style, --format], so the style sets
    // its format first and gif still wins. Two --style options stay in the order given.
    std::ptrdiff_t styles = 0;  // style edits, kept in their order at the front
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" and every argument after "--" are inputs.
        if (onlyFiles || arg.empty() || arg[0] != '-' || arg == "-") {
            o.Inputs.push_back(arg);
            continue;
        }
        if (arg == "--") {
            onlyFiles = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            o.Help = true;
            return o;
        }
        if (arg == "-r" || arg == "--recursive") {
            o.Recursive = true;
            continue;
        }
        if (arg == "--save") {
            o.Save = true;
            continue;
        }
        if (arg == "-y" || arg == "--yes") {
            o.Yes = true;
            continue;
        }
        if (arg == "-q" || arg == "--quiet") {
            o.Quiet = true;
            continue;
        }
        if (arg == "-v" || arg == "--verbose") {
            o.Verbose = true;
            continue;
        }
        std::string name = arg;
        std::optional<std::string> value;
        // Only "--" options take "=value": "--size=80" splits into "--size" and "80", while
        // "-o=out" stays whole and is refused as unknown.
        if (const size_t eq = arg.find('='); eq != std::string::npos && arg.rfind("--", 0) == 0) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
        if (name == "--upload") {
            // Without "=", the next argument is the profile name, whatever it looks like.
            // "--upload=" or a missing name is an error.
            if (!value && i + 1 < args.size()) value = args[++i];
            if (!value || value->empty()) {
                o.Error = "option --upload needs a profile name";
                return o;
            }
            o.UploadProfile = *value;
            continue;
        }
        bool known = false;
        for (const auto& [flag, apply] : flags) {
            if (name != flag) continue;
            known = true;
            // "--links=1" is refused rather than having its value ignored.
            if (value) {
                o.Error = "option " + name + " takes no value";
                return o;
            }
            TFlagOption action = apply;
            // The action is wrapped in the value-taking signature so flags and valued options
            // share one edit list; the value stays empty.
            o.Edits.push_back({[action](TThumbSettings& s, const std::string&) { action(s); }, std::string(), name});
        }
        for (const auto& [option, apply] : valued) {
            if (name != option) continue;
            known = true;
            if (!value) {
                if (i + 1 >= args.size()) {
                    o.Error = "option " + name + " needs a value";
                    return o;
                }
                // As with --upload, the next argument is consumed as the value even if it starts
                // with "-".
                value = args[++i];
            }
            TThumbEdit edit{apply, *value, name};
            if (name == "--style") {
                // styles counts the style edits already placed, so each new one goes right after
                // them and before every other edit.
                o.Edits.insert(o.Edits.begin() + styles++, std::move(edit));
            } else {
                o.Edits.push_back(std::move(edit));
            }
        }
        if (!known) {
            // Reports the argument as typed, "=value" included.
            o.Error = "unknown option " + arg;
            return o;
        }
    }
    return o;
}

// Returns whatever UsageError returns for the thumbs command.
int Usage(const std::string& error) { return UsageError("thumbs", error); }

// The progress step on a terminal: one overwritten status line when standard error is a terminal;
// verbose, each status also as a line on standard output.
class TTerminalThumbView final : public TThumbView {
public:
    // showProgress draws the status line on standard error; verbose also copies each non-empty
    // status to standard output.
    TTerminalThumbView(bool showProgress, bool verbose) : showProgress_(showProgress), verbose_(verbose) {}
    ~TTerminalThumbView() override { ClearLine(); }

    void SetStatus(const std::string& text) override {
        // The completed and aborted statuses are printed as lines on standard error. They do not
        // replace status_, and no progress line is drawn after them.
        if (text == kStatusCompleted || text == kStatusAborted) {
            ClearLine();
            std::fprintf(stderr, "%s\n", text.c_str());
            return;
        }
        status_ = text;
        // The progress line is erased before the copy goes to standard output, then Draw puts it
        // back.
        if (verbose_ && !text.empty()) {
            ClearLine();
            std::fprintf(stdout, "%s\n", text.c_str());
            std::fflush(stdout);
        }
        Draw();
    }
    // Only the maximum is kept; the minimum is ignored.
    void SetProgressRange(int32_t, int32_t maximum) override { maximum_ = maximum; }
    void SetProgress(int32_t position) override {
        position_ = position;
        Draw();
    }
    void SetStopEnabled(bool) override {}
    // The problem is printed between erasing and redrawing the progress line, so it stays on its
    // own line.
    void ReportProblem(const std::string& message) override {
        ClearLine();
        std::fprintf(stderr, "lumatrans-cli thumbs: %s\n", message.c_str());
        Draw();
    }
    void RunEnded(bool, const std::string&) override { ClearLine(); }

private:
    // "\r\033[K" returns to the line start and erases it, so each draw replaces the last one.
    void Draw() {
        if (!showProgress_) return;
        std::fprintf(stderr, "\r\033[K[%d/%d] %s", position_, maximum_ + 1, status_.c_str());
        std::fflush(stderr);
        shown_ = true;
    }
    // Does nothing unless a line is shown, so every caller may use it unconditionally.
    void ClearLine() {
        if (!shown_) return;
        std::fputs("\r\033[K", stderr);
        shown_ = false;
    }

    bool showProgress_;
    bool verbose_;
    bool shown_ = false;
    std::string status_;
    int32_t position_ = 0, maximum_ = 0;
};

// The terminal prompt; with --yes the create question is answered Yes.
class TThumbsPrompt final : public TTerminalPrompt {
public:
    // interactive reflects whether standard input is a terminal. With yes set, only the
    // create-output-folder question is answered here; every other message goes to
    // TTerminalPrompt::MessageBox.
    TThumbsPrompt(bool interactive, bool yes) : TTerminalPrompt(std::cin, std::cerr, interactive), yes_(yes) {}
    TMsgResult MessageBox(const std::string& caption, const std::string& text, TMsgIcon icon,
                          TMsgButtons buttons) override {
        if (yes_ && text == kCreateOutputFolderText) return TMsgResult::Yes;
        return TTerminalPrompt::MessageBox(caption, text, icon, buttons);
    }

private:
    bool yes_;
};


}  // namespace

// Steps run in a fixed order: load settings, apply edits, handle --save, check the upload profile,
// collect sources and check the output folder. All of this happens before any image is made, and
// each step can end the command with its own status.
int RunThumbs(const std::vector<std::string>& args) {
    const TThumbOptions o = ParseThumbsArgs(args);
    if (o.Help) {
        std::fputs(kThumbsUsage, stdout);
        return 0;
    }
    // Parsing returns at the first of --help or an error, so at most one of the two is set.
    if (!o.Error.empty()) return Usage(o.Error);

    const TThumbSettingsFiles files(SettingsFolder());
    TThumbSettings settings = LoadThumbSettings(files, "");
    // Edits change the loaded settings only in memory. A bad value ends the command with a usage
    // error such as "bad value 'x' for --size (a number from 10 to 1000)".
    for (const TThumbEdit& edit : o.Edits) {
        try {
            edit.Apply(settings, edit.Value);
        } catch (const TBadValue& bad) {
            return Usage("bad value '" + edit.Value + "' for " + edit.Option + " (" + bad.what() + ")");
        }
    }
    // Saving comes before the inputs check, so "--save" alone stores the settings and exits 0. A
    // failed save only warns, and the run goes on.
    if (o.Save && !SaveThumbSettings(files, settings)) {
        std::fprintf(stderr, "lumatrans-cli thumbs: the settings could not all be stored in %s\n", files.DataFile.c_str());
    }
    if (o.Inputs.empty()) {
        if (o.Save) return 0;
        return Usage("no FILE or FOLDER given");
    }

    // The profile is checked before the run, so that a mistyped name costs no run.
    TProfile uploadProfile;
    // IsStorableName is checked before any lookup. A failed FindPublishProfile prints its reason
    // and ends with status 1 before any image is made.
    if (!o.UploadProfile.empty()) {
        if (!IsStorableName(o.UploadProfile)) return Usage(InvalidNameCharsMessage("profile"));
        if (std::string error; !FindPublishProfile(o.UploadProfile, uploadProfile, error)) {
            std::fprintf(stderr, "lumatrans-cli thumbs: %s\n", error.c_str());
            return 1;
        }
    }

    TSourceList list;
    // CollectSources has already printed its message; a bad input ends with status 2.
    if (!CollectSources("thumbs", o.Inputs, o.Recursive, list)) return 2;
    // Inputs that exist but yield no files, such as an empty folder, end here with status 1.
    if (list.Empty()) {
        std::fputs("lumatrans-cli thumbs: no image files given\n", stderr);
        return 1;
    }

    TThumbsPrompt prompt(isatty(STDIN_FILENO) != 0, o.Yes);
    // The check may ask on the terminal whether to create the folder, and -y answers that through
    // TThumbsPrompt. Any result but Ready ends with status 1.
    if (CheckOutputFolder(settings.OutputFolder, prompt) != TOutputFolderCheck::Ready) return 1;

    // -q wins over -v: quiet turns off both the progress line and the step lines.
    TTerminalThumbView view(!o.Quiet && isatty(STDERR_FILENO), o.Verbose && !o.Quiet);
    TThumbGenerator generator(view, prompt);
    TThumbResult result;
    // The first callback runs the generator with the stop token, and the second runs on Ctrl-C and
    // sets StopRequested. A non-zero result counts as an interruption below.
    const int interrupts = RunInterruptible(
        [&](std::stop_token stop) { result = generator.Generate(settings, list.FullPaths(), stop); },
        [&] { generator.StopRequested = true; });
    // The first page is opened and the created files listed even after an interruption; the exit
    // status is decided only afterwards.
    if (!result.FirstPage.empty()) ShellOpen(result.FirstPage, prompt, generator.Launcher);

    if (!o.Quiet) {
        for (const std::string& file : result.CreatedFiles) std::printf("%s\n", file.c_str());
        std::fflush(stdout);
    }
    // An interrupted or stopped run returns 130 before the upload, so nothing is sent.
    if (interrupts > 0 || result.Stopped) return 130;
    const int status = result.Problems > 0 ? 1 : 0;
    if (o.UploadProfile.empty()) return status;

    // The created files pass through DistinctFiles before sending. An empty result returns the
    // run's own status.
    const std::vector<std::string> created = DistinctFiles(result.CreatedFiles);
    if (created.empty()) {
        std::fputs("lumatrans-cli thumbs: the run created no files, nothing to upload\n", stderr);
        return status;
    }
    TPublishOptions publish;
    publish.Command = "thumbs";
    // The upload bar follows the same rule as the view: off with -q, and shown only when standard
    // error is a terminal.
    publish.ShowProgress = !o.Quiet && isatty(STDERR_FILENO);
    const int uploadStatus = PublishFiles(uploadProfile, created, publish);
    // An interrupted upload gives 130. Otherwise the worse of the two statuses wins: run 1 with
    // upload 0 gives 1, and run 0 with upload 1 gives 1.
    return uploadStatus == 130 ? 130 : std::max(status, uploadStatus);
}

}  // namespace luma::cli
