/*
 * Turns the arguments of the convert command into run options and a queue of settings edits, and
 * later applies those edits to a settings record. ParseConvertArgs sets run options such as jobs,
 * preset and quiet directly. It only records each settings option with its raw value, because the
 * record that option changes exists only once the preset or NeutralSettings has been loaded.
 * ApplyEdits then runs the queued edits in command-line order, so a later option overrides an
 * earlier one. One-field options go through kFieldOptions, whose rows pair a settings-table field
 * with a parser; options that touch several fields use the functions in kRecordOptions. Parsers
 * report a bad value by throwing, and ApplyEdits turns the exception into the error text.
 */
#include "cli/convert_options.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <stdexcept>
#include <string_view>

#include "batch/img_settings_table.h"
#include "util/ascii_case.h"

namespace luma::cli {

const char* const kConvertUsage =
    "Usage: lumatrans-cli convert [options] -o DIR|--same-folder FILE|FOLDER...\n"
    "\n"
    "Converts image files (BMP, JPEG, GIF, PCX, PNG, TIFF). Folders contribute every image\n"
    "file they hold.\n"
    "\n"
    "Without --preset nothing is changed that the options do not ask for: names, size, format\n"
    "and colours are kept and no watermark is drawn, so a run with only -o copies the files.\n"
    "The destination is then required: -o DIR, or --same-folder to write beside each source.\n"
    "With --preset the preset's stored settings are the start (its size, format, names and\n"
    "folder; see `lumatrans-cli presets`) and the options override single settings.\n"
    "\n"
    "Sources and run:\n"
    "  -r, --recursive          also take the images in sub-folders of FOLDER arguments\n"
    "  --preset NAME            Website, Auction, Email, CD or Custom (any letter case): start\n"
    "                           from that preset as the settings file holds it\n"
    "  --save-preset            store the resulting settings back into that preset\n"
    "  --summary                print the confirmation summary and exit\n"
    "  --dry-run                print each source, its destination and the action; touch nothing\n"
    "  -j, --jobs N             convert N files at once (default 1). Each file is then written\n"
    "                           with the writer settings read from it alone; one at a time, such\n"
    "                           settings carry over from the previous file. Names, the printed\n"
    "                           lines and the list of outputs keep the list order.\n"
    "  --draft                  faster: let JPEG decode at a reduced scale that still covers the\n"
    "                           size box before resampling (changes pixels; off by default)\n"
    "  -q, --quiet              print only the files that failed or came from damaged data, and\n"
    "                           the closing summary; no progress bar\n"
    "  -v, --verbose            print every step of every file (by default one line per file)\n"
    "  --upload PROFILE         afterwards send the files the run wrote (converted, copied or\n"
    "                           renamed; not skipped or failed ones) to the FTP server of that\n"
    "                           stored profile, as `lumatrans-cli upload` does\n"
    "\n"
    "Settings:\n"
    "  --format F               bmp, jpg, gif, pcx, png, tif, webp, avif, jxl or same (each\n"
    "                           file's own; a HEIC source that is changed becomes jpg)\n"
    "  --quality N              JPEG, WebP, AVIF and JPEG XL quality 1..100 (100: WebP, AVIF\n"
    "                           and JPEG XL lossless); the highest --max-kb may use\n"
    "  --max-kb N               JPEG, WebP, AVIF and JPEG XL files: the highest quality whose\n"
    "                           file fits N kilobytes\n"
    "                           (1 KB = 1024 bytes), found in at most 8 trial encodings and\n"
    "                           printed with the file; a file that does not fit even at quality 1\n"
    "                           fails and is not written. 0: no budget\n"
    "  --size S                 small, medium, large, handheld, none or WxH (custom size)\n"
    "  --keep-proportions, --stretch\n"
    "  --never-enlarge, --allow-enlarge\n"
    "  --auto-orient, --no-auto-orient\n"
    "                           turn photos upright from their EXIF orientation (default on)\n"
    "  --metadata M             keep, no-location (no GPS data or place names) or none\n"
    "  --colors C               none, 24, 256, 16, bw-ordered, bw-threshold or a colour count\n"
    "  --rename STEM, --no-rename\n"
    "                           name the files STEM plus a counter suffix, or keep their names\n"
    "  --suffix K               1digit, 2digit, 3digit, letters, ddmmyy, mmddyy, ddmm or mmdd\n"
    "  --first-index N          start the suffix counter at N (default 1): a list split into\n"
    "                           slices, each run with the index of its first file, gets the\n"
    "                           names of one run\n"
    "  --case C                 keep, lower or upper\n"
    "  -o, --output DIR         write into DIR (created when missing)\n"
    "  --same-folder            write beside each source\n"
    "  --existing P             skip, overwrite or overwrite-unless-original\n"
    "  --text TEXT, --no-text   text watermark\n"
    "  --font NAME, --font-size N, --bold, --italic, --underline, --text-color RRGGBB\n"
    "  --text-position P        top-left, top-center, top-right, center, bottom-left,\n"
    "                           bottom-center or bottom-right\n"
    "  --image FILE, --no-image image watermark\n"
    "  --image-position P       as --text-position\n"
    "  --max-pixels N           refuse sources whose picture claims more than N pixels; a suffix\n"
    "                           k, M or G multiplies by a thousand, a million or a billion; taken\n"
    "                           in whole megapixels (default 1G, or ReadMaxMegapixels of the\n"
    "                           settings file's [General] section)\n"
    "  --max-memory N           refuse sources whose reading would take more than N bytes of\n"
    "                           memory (the picture and the decoder's own); a suffix K, M or G\n"
    "                           multiplies by 1024, 1024^2 or 1024^3; taken in whole MiB\n"
    "                           (default 3G, or ReadMaxMemoryMiB of [General]). Neither is kept\n"
    "                           by --save-preset.\n"
    "\n"
    "Output: the lines about the files on standard output; the progress bar (on a terminal)\n"
    "and the closing summary on standard error.\n"
    "\n"
    "Exit status: 0 every file succeeded (and arrived on the server with --upload), 1 a file\n"
    "failed to convert or to arrive, or the upload could not start, 2 usage error, 130\n"
    "interrupted (nothing is uploaded after an interrupted conversion).\n"
    "Ctrl-C stops after the file being converted, which is finished first. A second Ctrl-C\n"
    "stops at once: that file is abandoned and nothing is written for it. During the upload\n"
    "Ctrl-C aborts the file being sent and ends the upload.\n";

namespace {

// A value an option does not take; what() says which values it takes.
class TBadValue : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Parses the whole text as a decimal int32_t within low..high, both ends included. std::from_chars
// takes no leading '+' or spaces, and the end check rejects trailing characters, so "12px" or " 5"
// fail. A value beyond the int32_t range fails through ec. The thrown text states only the range,
// e.g. "a number from 1 to 100"; the caller adds the option and the value.
int32_t Number(const std::string& text, int32_t low, int32_t high) {
    int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        throw TBadValue("a number from " + std::to_string(low) + " to " + std::to_string(high));
    }
    return value;
}

// Looks the text up by exact, case-sensitive match and returns its position in names. On no match
// the message lists all accepted names, e.g. "one of keep, lower, upper" for kCases.
template <size_t N>
int32_t Choice(const std::string& text, const std::string_view (&names)[N]) {
    for (size_t i = 0; i < N; ++i) {
        if (text == names[i]) return static_cast<int32_t>(i);
    }
    std::string valid = "one of ";
    for (size_t i = 0; i < N; ++i) valid += (i > 0 ? ", " : "") + std::string(names[i]);
    throw TBadValue(valid);
}

// Choice turns a name into its position in its list, and that position is what the field stores,
// so reordering any of these lists changes the stored values; in kFormats, for instance, "same" is
// at position 6, ahead of the later formats.
constexpr std::string_view kFormats[] = {"bmp", "jpg", "gif", "pcx", "png",
                                        "tif", "same", "webp", "avif", "jxl"};
constexpr std::string_view kSizes[] = {"small", "medium", "large", "handheld", "custom", "none"};
constexpr std::string_view kColors[] = {"none", "24", "256", "16", "bw-ordered", "bw-threshold"};
constexpr std::string_view kSuffixes[] = {"1digit", "2digit", "3digit", "letters",
                                          "ddmmyy", "mmddyy", "ddmm",   "mmdd"};
constexpr std::string_view kCases[] = {"keep", "lower", "upper"};
constexpr std::string_view kExisting[] = {"skip", "overwrite", "overwrite-unless-original"};
constexpr std::string_view kMetadata[] = {"keep", "no-location", "none"};
constexpr std::string_view kPositions[] = {"top-left",    "top-center",    "top-right",   "center",
                                           "bottom-left", "bottom-center", "bottom-right"};

// Values of the options that set one field: the field's value from the argument.
using TFieldParse = TFieldValue (*)(const std::string&);

// "jpeg" and "tiff" are mapped to their list names before the lookup; otherwise the match is
// case-sensitive, so "JPG" fails.
TFieldValue FormatValue(const std::string& v) { return Choice(v == "jpeg" ? "jpg" : v == "tiff" ? "tif" : v, kFormats); }
TFieldValue QualityValue(const std::string& v) { return Number(v, 1, 100); }
// 0 means no size budget; the upper bound 1 << 20 is 1,048,576 KB, which is 1 GiB at 1024 bytes
// per KB.
TFieldValue MaxKiloBytesValue(const std::string& v) { return Number(v, 0, 1 << 20); }
// True only for the exact text "1"; it is reached with the fixed "1" or "0" of the table options
// that take no value.
TFieldValue FlagValue(const std::string& v) { return v == "1"; }
// Kept verbatim, spaces and empty text included.
TFieldValue TextValue(const std::string& v) { return v; }
TFieldValue FontSizeValue(const std::string& v) { return Number(v, 1, 1000); }
// One instance per name list, so each list gets a plain function whose address fits TFieldParse.
template <const auto& Names>
TFieldValue ChoiceValue(const std::string& v) {
    return Choice(v, Names);
}
// Accepts exactly six hex digits in either letter case, with an optional leading '#'. Base-16
// from_chars takes no "0x" prefix or sign, and the size check rejects "FFF" or "#1234567".
// Example: "#FF8000" gives rgb 0xFF8000; red 0xFF moves to the low byte, green 0x80 stays in the
// middle, blue 0x00 moves to the high byte, and 0x0080FF is returned.
TFieldValue ColorValue(const std::string& v) {
    std::string_view hex = v;
    if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
    uint32_t rgb = 0;
    const auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), rgb, 16);
    if (hex.size() != 6 || ec != std::errc() || end != hex.data() + hex.size())
        throw TBadValue("a colour written RRGGBB or #RRGGBB");
    // RRGGBB as written on the web; stored with red in the low byte.
    return static_cast<int32_t>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
}

// The settings-table row of a key; a key the table does not hold stops the build.
consteval const TSettingsField* Field(std::string_view key) {
    // SettingsFieldIndex reports a missing key by returning the table size, which is what the
    // comparison tests.
    const std::size_t index = SettingsFieldIndex(key);
    if (index == kSettingsFields.size()) throw std::logic_error("not a settings field");
    return &kSettingsFields[index];
}

// An option that sets exactly one field of the record.
struct TFieldOption {
    std::string_view Name;
    // The row of kSettingsFields the option writes; SetField stores the parsed value through it.
    const TSettingsField* Field;
    // Turns the argument text, or FixedValue, into the value for that field; throws TBadValue when
    // the text does not fit.
    TFieldParse Parse;
    const char* FixedValue;  // the argument of an option that takes none; nullptr: takes a value
};

// ParseConvertArgs searches this table before kRecordOptions. Pairs such as --stretch and
// --keep-proportions share a field and differ only in FixedValue, so whichever comes later on the
// command line wins.
constexpr TFieldOption kFieldOptions[] = {
    {"--format", Field("ImgFormat"), FormatValue, nullptr},
    {"--quality", Field("ImgQuality"), QualityValue, nullptr},
    {"--max-kb", Field("ImgMaxKB"), MaxKiloBytesValue, nullptr},
    {"--keep-proportions", Field("ImgAspect"), FlagValue, "1"},
    {"--stretch", Field("ImgAspect"), FlagValue, "0"},
    {"--never-enlarge", Field("ImgOnlySmaller"), FlagValue, "1"},
    {"--allow-enlarge", Field("ImgOnlySmaller"), FlagValue, "0"},
    {"--auto-orient", Field("AutoOrient"), FlagValue, "1"},
    {"--no-auto-orient", Field("AutoOrient"), FlagValue, "0"},
    {"--metadata", Field("Metadata"), ChoiceValue<kMetadata>, nullptr},
    {"--no-rename", Field("OutRename"), FlagValue, "0"},
    {"--suffix", Field("OutSuffix"), ChoiceValue<kSuffixes>, nullptr},
    {"--case", Field("OutCase"), ChoiceValue<kCases>, nullptr},
    {"--same-folder", Field("OutFolderSame"), FlagValue, "1"},
    {"--existing", Field("OutOverwrite"), ChoiceValue<kExisting>, nullptr},
    {"--no-text", Field("UseTextWatermark"), FlagValue, "0"},
    {"--font", Field("TextFontName"), TextValue, nullptr},
    {"--font-size", Field("TextFontSize"), FontSizeValue, nullptr},
    {"--bold", Field("TextFontBold"), FlagValue, "1"},
    {"--italic", Field("TextFontItalics"), FlagValue, "1"},
    {"--underline", Field("TextFontUnderline"), FlagValue, "1"},
    {"--text-color", Field("TextFontColor"), ColorValue, nullptr},
    {"--text-position", Field("TextPosition"), ChoiceValue<kPositions>, nullptr},
    {"--no-image", Field("UseImageWatermark"), FlagValue, "0"},
    {"--image-position", Field("ImagePosition"), ChoiceValue<kPositions>, nullptr},
};

// Options that set several fields at once; each takes a value.
using TRecordEdit = void (*)(TImgSettings&, const std::string&);

// Without an 'x' the value is a size name. With one, the text before the first 'x' is the width
// and the rest is the height, each 1..20000, and the mode becomes scCustom. Example: "800x600"
// sets 800 and 600, while "10x20x30" fails because "20x30" is not a number. Any TBadValue is
// replaced by one message that covers both forms. Choosing "custom" by name keeps the width and
// height the record already holds.
void SetSize(TImgSettings& s, const std::string& v) {
    try {
        const size_t x = v.find('x');
        if (x == std::string::npos) {
            s.ImgResize = Choice(v, kSizes);
            return;
        }
        s.ImgWidth = Number(v.substr(0, x), 1, 20000);
        s.ImgHeight = Number(v.substr(x + 1), 1, 20000);
        s.ImgResize = scCustom;
    } catch (const TBadValue&) {
        throw TBadValue("small, medium, large, handheld, none, or WIDTHxHEIGHT from 1x1 to 20000x20000");
    }
}
// Names are tried first, so "24", "256" and "16" select those listed modes by position rather than
// counting colours. Any other number from 2 to 16700000 goes into ImgCustomColors and sets the
// mode to ccCustom; "64", for example, gives a custom count of 64. ImgColors changes only after
// the count is accepted.
void SetColors(TImgSettings& s, const std::string& v) {
    for (size_t i = 0; i < std::size(kColors); ++i) {
        if (v == kColors[i]) {
            s.ImgColors = static_cast<int32_t>(i);
            return;
        }
    }
    try {
        s.ImgCustomColors = Number(v, 2, 16700000);
    } catch (const TBadValue&) {
        throw TBadValue("none, 24, 256, 16, bw-ordered, bw-threshold, or a colour count from 2 to 16700000");
    }
    s.ImgColors = ccCustom;
}
// Also turns renaming on, so --rename and --no-rename override each other by their order; the stem
// is stored as given.
void SetRename(TImgSettings& s, const std::string& v) {
    s.OutRename = true;
    s.OutFileName = v;
}
// Resolves the folder against the current directory at the time of the edit and normalises it
// lexically. For example, "out/../pics" run from /work becomes /work/pics. If absolute() fails,
// the text is kept as written. OutFolderSame is cleared, so of -o and --same-folder the later one
// wins.
void SetOutput(TImgSettings& s, const std::string& v) {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::absolute(v, ec).lexically_normal();
    s.OutFolderSame = false;
    s.OutFolderName = ec ? v : folder.string();
}
// Also turns the text watermark on, so --text after --no-text enables it, while --no-text after
// --text turns it off but leaves the text stored.
void SetText(TImgSettings& s, const std::string& v) {
    s.UseTextWatermark = true;
    s.WatermarkText = v;
}
// A value that is well formed but cannot be used, with the reason to show.
class TUnusableValue : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Runs when ApplyEdits applies the edit, not during parsing, so the file is checked as it stands
// then. is_regular_file with an error_code does not throw and returns false on failure, so a
// missing path or a folder both end here. The message is shown as it is, without the "bad value"
// framing.
void SetImage(TImgSettings& s, const std::string& v) {
    // Found missing only while converting, it would be a log line per file and a run that
    // "succeeds" without the watermark asked for.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(v, ec)) throw TUnusableValue("--image: '" + v + "' is not a readable file");
    s.UseImageWatermark = true;
    s.WatermarkImage = v;
}

// An option whose edit function writes the fields itself; each of these takes a value.
struct TRecordOption {
    std::string_view Name;
    TRecordEdit Edit;
};

// A count with an optional suffix multiplying it by `unit`, `unit`^2 or `unit`^3, divided by
// `per` and rounded up: the stored form of the read limits.
int32_t ScaledCount(const std::string& v, int64_t unit, int64_t per) {
    std::string digits = v;
    int64_t factor = 1;
    // The suffix letter is taken in either case for both limits. Without one the count is in plain
    // units, so --max-pixels 2000000 is 2 megapixels.
    if (!digits.empty()) {
        switch (digits.back()) {
        case 'k': case 'K': factor = unit; break;
        case 'm': case 'M': factor = unit * unit; break;
        case 'g': case 'G': factor = unit * unit * unit; break;
        default: break;
        }
        if (factor != 1) digits.pop_back();
    }
    int64_t n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // Rejects an empty count, zero, negatives, trailing text and any count whose product with
    // factor would overflow int64_t. A plain std::invalid_argument carries no explanation, so
    // ApplyEdits reports just the option and the value.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || n <= 0 ||
        n > INT64_MAX / factor) {
        throw std::invalid_argument(v);
    }
    // Rounding up keeps the stored limit at or above the one asked for. With --max-pixels 1500k,
    // 1500 × 1000 = 1,500,000 pixels is stored as 2 megapixels; with --max-memory 512M, 512 ×
    // 1024² bytes is stored as 512 MiB.
    const int64_t scaled = (n * factor + per - 1) / per;
    // The stored limit fields are int32_t.
    if (scaled > INT32_MAX) throw std::invalid_argument(v);
    return static_cast<int32_t>(scaled);
}

void SetMaxPixels(TImgSettings& s, const std::string& v) { s.ReadMaxMegapixels = ScaledCount(v, 1000, 1'000'000); }
void SetMaxMemory(TImgSettings& s, const std::string& v) {
    s.ReadMaxMemoryMiB = ScaledCount(v, 1024, int64_t{1} << 20);
}

// -o and --output share SetOutput. Names are matched exactly, so "--output=DIR" is reported as an
// unknown option.
constexpr TRecordOption kRecordOptions[] = {
    {"--size", SetSize},     {"--colors", SetColors}, {"--rename", SetRename},
    {"--output", SetOutput}, {"-o", SetOutput},       {"--text", SetText},     {"--image", SetImage},
    {"--max-pixels", SetMaxPixels}, {"--max-memory", SetMaxMemory},
};

// The edit of a one-field option: the parsed value goes into the field through its table row.
TSettingsEdit FieldEdit(const TFieldOption& option) {
    // The lambda holds the table row and the parser, not the text, and parse errors pass through
    // as TBadValue. A false result from SetField becomes std::logic_error, which ApplyEdits does
    // not catch, because it handles only std::invalid_argument and its subclasses.
    return [field = option.Field, parse = option.Parse](TImgSettings& s, const std::string& v) {
        if (!SetField(*field, s, parse(v))) throw std::logic_error("option value does not fit its field");
    };
}

// Linear exact-match search; returns nullptr when the name is not in the table.
template <typename Option, size_t N>
const Option* FindOption(const Option (&options)[N], const std::string& name) {
    for (const Option& option : options) {
        if (name == option.Name) return &option;
    }
    return nullptr;
}

}  // namespace

// Starts from a default-constructed record and overrides only the fields that would change the
// images or choose a destination; all other fields keep their defaults. OutFolderName is left
// empty with OutFolderSame false, so no destination is set.
TImgSettings NeutralSettings() {
    TImgSettings s;
    s.ImgFormat = ofSameAsOriginal;
    s.ImgResize = scNoResize;
    s.ImgColors = ccNoChange;
    s.OutRename = false;
    s.OutFolderSame = false;
    s.OutFolderName.clear();
    s.UseTextWatermark = false;
    s.UseImageWatermark = false;
    s.ImgMaxKB = 0;
    return s;
}

// Reads the arguments left to right and stops at the first usage error, returning with Error set
// and the options gathered so far. Settings options are not validated here: "--quality 200" is
// queued, and ApplyEdits later reports "bad value '200' for --quality (a number from 1 to 100)".
TParsedConvert ParseConvertArgs(const std::vector<std::string>& args) {
    TParsedConvert parsed;
    TConvertOptions& o = parsed.Options;
    bool optionsDone = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Consumes the next argument as this option's value by advancing i. At the end of the list
        // it sets Error and returns nullptr, and each caller then returns at once.
        auto value = [&]() -> const std::string* {
            if (i + 1 >= args.size()) {
                parsed.Error = a + " needs a value";
                return nullptr;
            }
            return &args[++i];
        };
        // Plain arguments, a lone "-", empty strings and anything after "--" are inputs, kept in
        // order, so options and inputs may be mixed.
        if (optionsDone || a.empty() || a[0] != '-' || a == "-") {
            o.Inputs.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsDone = true;
        } else if (a == "--help" || a == "-h") {
            // Help does not stop the loop; later arguments are still parsed and may still set
            // Error.
            parsed.Help = true;
        } else if (a == "-r" || a == "--recursive") {
            o.Recursive = true;
        } else if (a == "--save-preset") {
            o.SavePreset = true;
        } else if (a == "--summary") {
            o.Summary = true;
        } else if (a == "--dry-run") {
            o.DryRun = true;
        } else if (a == "--draft") {
            o.Draft = true;
        } else if (a == "-q" || a == "--quiet") {
            o.Quiet = true;
        } else if (a == "-v" || a == "--verbose") {
            o.Verbose = true;
        } else if (a == "--first-index") {
            const std::string* v = value();
            if (!v) return parsed;
            try {
                o.FirstIndex = Number(*v, 1, 1'000'000'000);
            } catch (const TBadValue& bad) {
                parsed.Error = "bad value '" + *v + "' for --first-index (" + bad.what() + ")";
                return parsed;
            }
        } else if (a == "--jobs" || a == "-j") {
            const std::string* v = value();
            if (!v) return parsed;
            try {
                o.Jobs = Number(*v, 1, 64);
            } catch (const TBadValue& bad) {
                parsed.Error = "bad value '" + *v + "' for " + a + " (" + bad.what() + ")";
                return parsed;
            }
        } else if (a == "--upload") {
            const std::string* v = value();
            if (!v) return parsed;
            if (v->empty()) {
                parsed.Error = "--upload needs a profile name";
                return parsed;
            }
            o.UploadProfile = *v;
        } else if (a == "--preset") {
            const std::string* v = value();
            if (!v) return parsed;
            // PresetIndex is reset before matching, so a later --preset replaces an earlier one,
            // and a name that matches none leaves 0 and fails. The match ignores ASCII case, and
            // the index is one-based: the first entry of kPresets gives 1.
            o.PresetIndex = 0;
            for (int p = 0; p < kPresetCount; ++p) {
                if (EqualsIgnoreAsciiCase(*v, kPresets[static_cast<size_t>(p)].SectionName)) o.PresetIndex = p + 1;
            }
            if (o.PresetIndex == 0) {
                parsed.Error = "bad value '" + *v + "' for --preset (one of Website, Auction, Email, CD, Custom)";
                return parsed;
            }
        } else {
            const TFieldOption* field = FindOption(kFieldOptions, a);
            // The record table is searched only when the name is not in the field table.
            const TRecordOption* record = field ? nullptr : FindOption(kRecordOptions, a);
            if (!field && !record) {
                parsed.Error = "unknown option '" + a + "'";
                return parsed;
            }
            // Options with a fixed value consume no argument; their fixed text is queued as the
            // value and parsed later.
            if (field && field->FixedValue) {
                parsed.Edits.push_back({FieldEdit(*field), field->FixedValue, a});
                continue;
            }
            const std::string* v = value();
            if (!v) return parsed;
            // The option is queued as written, so ApplyEdits can name it in its messages.
            parsed.Edits.push_back({field ? FieldEdit(*field) : TSettingsEdit(record->Edit), *v, a});
        }
    }
    return parsed;
}

// Applies the edits in command-line order and stops at the first failure, returning its message;
// edits before it have already changed s. An empty string means that all edits were applied.
std::string ApplyEdits(TImgSettings& s, const TParsedConvert& parsed) {
    for (const TSettingsOptionEdit& edit : parsed.Edits) {
        try {
            edit.Edit(s, edit.Value);
        } catch (const TUnusableValue& unusable) {
            return unusable.what();
        } catch (const TBadValue& bad) {
            return "bad value '" + edit.Value + "' for " + edit.Option + " (" + bad.what() + ")";
        } catch (const std::invalid_argument&) {
            return "bad value '" + edit.Value + "' for " + edit.Option;
        }
    }
    return {};
}

}  // namespace luma::cli
