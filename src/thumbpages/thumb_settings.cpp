/*
 * Loads, clamps and saves the thumbnail wizard's settings, converts line ends and colour text, and
 * checks the output folder before a run. LoadThumbSettings starts from the struct's defaults plus
 * the given output folder. It reads each STEP1 key through TIniBinder with its default as the
 * fallback, takes Heading and Comment from their text files when they can be read, reads the STEP2
 * keys, and ends with Clamp. SaveThumbSettings writes the same keys and files in the same order
 * and keeps going past failures. Table colours use -1 for "none", so a nullopt survives the trip
 * through an integer key.
 */
#include "thumbpages/thumb_settings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "util/ini_file.h"
#include "util/user_prompt.h"

namespace luma {

namespace {

constexpr const char* kStep1 = "STEP1";
constexpr const char* kStep2 = "STEP2";
// Marks a table colour as "None": SaveThumbSettings writes it for a nullopt, and ReadTableColor
// turns it back into nullopt.
constexpr int32_t kNoColor = -1;

int32_t ClampTo(int32_t value, int32_t low, int32_t high) { return std::clamp(value, low, high); }

// The array is used only for its length N: a value in 0..N-1 is kept, anything else becomes
// fallback. For example, Format 2 checked against the two kThumbFormats gives the fallback 0.
template <size_t N>
int32_t IndexOr(int32_t value, const char* const (&)[N], int32_t fallback) {
    return value >= 0 && value < static_cast<int32_t>(N) ? value : fallback;
}

// Both a stored -1 and the kNoColor fallback give nullopt. Any other integer, including a
// different negative one, is cast to TColor unchanged.
std::optional<TColor> ReadTableColor(const TIniBinder& ini, const char* key) {
    const int32_t value = ini.ReadInteger(kStep1, key, kNoColor);
    if (value == kNoColor) return std::nullopt;
    return static_cast<TColor>(value);
}

// A page colour always has a value, so its default passes through the integer read as the
// fallback.
TColor ReadPageColor(const TIniBinder& ini, const char* key, TColor fallback) {
    return static_cast<TColor>(ini.ReadInteger(kStep2, key, static_cast<int32_t>(fallback)));
}

}  // namespace

// Copies only the five page colours from a default-built struct, so the defaults stay those of the
// member initializers.
void TThumbSettings::ResetPageColors() {
    const TThumbSettings defaults;
    PageBackground = defaults.PageBackground;
    PageText = defaults.PageText;
    PageLink = defaults.PageLink;
    PageVLink = defaults.PageVLink;
    PageALink = defaults.PageALink;
}

void TThumbSettings::ChoosePageStyle(int32_t style) {
    PageStyle = style;
    // Only the modern style forces the format, to the JPEG index. Choosing classic leaves Format
    // as it was.
    if (style == psModern) Format = kJpegThumbFormat;
}

// Indexes are checked first because PageExtension and ThumbExtension index their arrays without
// checks. Numbers are clamped after that, for example Width 5 becomes 10 and 2000 becomes 1000.
// Fields not named here are left as they are.
void TThumbSettings::Clamp() {
    const TThumbSettings defaults;
    Extension = IndexOr(Extension, kPageExtensions, defaults.Extension);
    ImageAlign = IndexOr(ImageAlign, kImageAlignments, defaults.ImageAlign);
    Format = IndexOr(Format, kThumbFormats, defaults.Format);
    PageStyle = IndexOr(PageStyle, kPageStyles, defaults.PageStyle);
    // Align is only checked against the enum's range 0..2.
    Align = Align >= taDefault && Align <= taFullWidth ? Align : defaults.Align;
    Width = ClampTo(Width, 10, 1000);
    OrgWidth = ClampTo(OrgWidth, 10, 1000);
    TableRows = ClampTo(TableRows, 1, 200);
    TableCols = ClampTo(TableCols, 1, 200);
    CellPadding = ClampTo(CellPadding, 0, 200);
    TableBorder = ClampTo(TableBorder, 0, 10);
    // Both strings are cut to their first 200 bytes.
    if (PageNamePrefix.size() > 200) PageNamePrefix.resize(200);
    if (Homepage.size() > 200) Homepage.resize(200);
}

// The folder is joined to each name as it is, so it must already end with a separator: "cfg/"
// gives "cfg/thumbnail.dat".
TThumbSettingsFiles::TThumbSettingsFiles(const std::string& folder)
    : DataFile(folder + "thumbnail.dat"), HeadingFile(folder + "heading.dat"), CommentFile(folder + "comment.dat") {}

TThumbSettings LoadThumbSettings(const TThumbSettingsFiles& files, const std::string& defaultOutputFolder) {
    TThumbSettings s;
    s.OutputFolder = defaultOutputFolder;
    // d is copied after OutputFolder is set. OutputFolder therefore falls back to
    // defaultOutputFolder, while every other key falls back to the struct default.
    const TThumbSettings d = s;
    TIniBinder ini;
    ini.FileName = files.DataFile;

    s.PageNamePrefix = ini.ReadString(kStep1, "PageNamePrefix", d.PageNamePrefix);
    s.Extension = ini.ReadInteger(kStep1, "Extension", d.Extension);
    s.Homepage = ini.ReadString(kStep1, "Homepage", d.Homepage);
    s.Width = ini.ReadInteger(kStep1, "Width", d.Width);
    s.ImageAlign = ini.ReadInteger(kStep1, "ImageAlign", d.ImageAlign);
    s.Format = ini.ReadInteger(kStep1, "Format", d.Format);
    s.Lowercase = ini.ReadBool(kStep1, "Lowercase", d.Lowercase);
    s.FileName = ini.ReadBool(kStep1, "FileName", d.FileName);
    s.FileSize = ini.ReadBool(kStep1, "FileSize", d.FileSize);
    s.FileDim = ini.ReadBool(kStep1, "FileDim", d.FileDim);
    s.Thumbnail = ini.ReadBool(kStep1, "Thumbnail", d.Thumbnail);
    s.Target = ini.ReadString(kStep1, "Target", d.Target);
    s.SmallerOrg = ini.ReadBool(kStep1, "SmallerOrg", d.SmallerOrg);
    s.OrgWidth = ini.ReadInteger(kStep1, "OrgWidth", d.OrgWidth);
    s.Align = ini.ReadInteger(kStep1, "Align", d.Align);
    s.TableRows = ini.ReadInteger(kStep1, "TableRows", d.TableRows);
    s.TableCols = ini.ReadInteger(kStep1, "TableCols", d.TableCols);
    s.CellPadding = ini.ReadInteger(kStep1, "CellPadding", d.CellPadding);
    s.TableBorder = ini.ReadInteger(kStep1, "TableBorder", d.TableBorder);
    s.BorderColor = ReadTableColor(ini, "BorderColor");
    s.BackgroundColor = ReadTableColor(ini, "BackgroundColor");

    // The defaults survive only when a file cannot be opened. An empty file reads as "" and clears
    // the text.
    if (auto text = ReadTextLines(files.HeadingFile)) s.Heading = *text;
    if (auto text = ReadTextLines(files.CommentFile)) s.Comment = *text;

    s.PageTitle = ini.ReadString(kStep2, "PageTitle", d.PageTitle);
    s.OutputFolder = ini.ReadString(kStep2, "OutputFolder", d.OutputFolder);
    s.Launch = ini.ReadBool(kStep2, "Launch", d.Launch);
    s.DontUnderline = ini.ReadBool(kStep2, "DontUnderline", d.DontUnderline);
    s.Hover = ini.ReadBool(kStep2, "Hover", d.Hover);
    s.PageBackground = ReadPageColor(ini, "PageBackground", d.PageBackground);
    s.PageText = ReadPageColor(ini, "PageText", d.PageText);
    s.PageLink = ReadPageColor(ini, "PageLink", d.PageLink);
    s.PageVLink = ReadPageColor(ini, "PageVLink", d.PageVLink);
    s.PageALink = ReadPageColor(ini, "PageALink", d.PageALink);
    s.PageFontName = ini.ReadString(kStep2, "PageFontName", d.PageFontName);
    s.PageFontSize = ini.ReadInteger(kStep2, "PageFontSize", d.PageFontSize);
    s.PageStyle = ini.ReadInteger(kStep2, "PageStyle", d.PageStyle);

    // Clamp runs last, so an out-of-range stored value never reaches the extension accessors.
    s.Clamp();
    return s;
}

bool SaveThumbSettings(const TThumbSettingsFiles& files, const TThumbSettings& s) {
    TIniBinder ini;
    ini.FileName = files.DataFile;
    bool ok = true;
    auto str = [&](const char* section, const char* key, const std::string& value) {
        // The write is evaluated before "&& ok", so every key is still attempted after an earlier
        // failure. Written as "ok && write", the write would be skipped once ok is false.
        ok = ini.WriteString(section, key, value) && ok;
    };
    auto num = [&](const char* section, const char* key, int32_t value) {
        ok = ini.WriteInteger(section, key, value) && ok;
    };
    auto flag = [&](const char* section, const char* key, bool value) {
        ok = ini.WriteBool(section, key, value) && ok;
    };
    // Page colours convert to an engaged optional, so they are always written as their value. Only
    // a table colour can become -1.
    auto color = [&](const char* section, const char* key, std::optional<TColor> value) {
        num(section, key, value ? static_cast<int32_t>(*value) : kNoColor);
    };

    str(kStep1, "PageNamePrefix", s.PageNamePrefix);
    num(kStep1, "Extension", s.Extension);
    str(kStep1, "Homepage", s.Homepage);
    num(kStep1, "Width", s.Width);
    num(kStep1, "ImageAlign", s.ImageAlign);
    num(kStep1, "Format", s.Format);
    flag(kStep1, "Lowercase", s.Lowercase);
    flag(kStep1, "FileName", s.FileName);
    flag(kStep1, "FileSize", s.FileSize);
    flag(kStep1, "FileDim", s.FileDim);
    flag(kStep1, "Thumbnail", s.Thumbnail);
    str(kStep1, "Target", s.Target);
    flag(kStep1, "SmallerOrg", s.SmallerOrg);
    num(kStep1, "OrgWidth", s.OrgWidth);
    num(kStep1, "Align", s.Align);
    num(kStep1, "TableRows", s.TableRows);
    num(kStep1, "TableCols", s.TableCols);
    num(kStep1, "CellPadding", s.CellPadding);
    num(kStep1, "TableBorder", s.TableBorder);
    color(kStep1, "BorderColor", s.BorderColor);
    color(kStep1, "BackgroundColor", s.BackgroundColor);

    // The text files are written between the two sections, in the same order LoadThumbSettings
    // reads them.
    ok = WriteTextLines(files.HeadingFile, s.Heading) && ok;
    ok = WriteTextLines(files.CommentFile, s.Comment) && ok;

    str(kStep2, "PageTitle", s.PageTitle);
    str(kStep2, "OutputFolder", s.OutputFolder);
    flag(kStep2, "Launch", s.Launch);
    flag(kStep2, "DontUnderline", s.DontUnderline);
    flag(kStep2, "Hover", s.Hover);
    color(kStep2, "PageBackground", s.PageBackground);
    color(kStep2, "PageText", s.PageText);
    color(kStep2, "PageLink", s.PageLink);
    color(kStep2, "PageVLink", s.PageVLink);
    color(kStep2, "PageALink", s.PageALink);
    str(kStep2, "PageFontName", s.PageFontName);
    num(kStep2, "PageFontSize", s.PageFontSize);
    num(kStep2, "PageStyle", s.PageStyle);
    return ok;
}

// A CRLF pair is copied once instead of twice. For example, "a\rb\nc\r\nd" becomes
// "a\r\nb\r\nc\r\nd".
std::string ToCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 16);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            // The LF after a CR is skipped, so the pair is emitted as a single CRLF.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += "\r\n";
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::optional<std::string> ReadTextLines(const std::string& path) {
    // Binary mode keeps the stream from translating line ends itself; ToCrLf alone normalises
    // them.
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reaching the end of the file sets only eof and fail, so only a real read error (badbit)
    // rejects the text.
    if (in.bad()) return std::nullopt;
    text = ToCrLf(text);
    // The last line's own line end is not part of the text.
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
    return text;
}

bool WriteTextLines(const std::string& path, const std::string& text) {
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // A failure to create the folders is ignored here. It then shows up as the open failing below.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    // The single CRLF after the last line is what ReadTextLines strips again, so texts round-trip.
    // An empty text leaves an empty file, which reads back as "".
    if (!text.empty()) out << ToCrLf(text) << "\r\n";
    out.flush();
    // The flush surfaces write errors in the stream state before it is tested. Closing happens in
    // the destructor and is not checked.
    return static_cast<bool>(out);
}

// The low byte holds red, so 0x0000FF gives "#FF0000". Each byte is masked, so the text is always
// 7 characters, which fits the 8-byte buffer with its terminator.
std::string ColorText(TColor color) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", static_cast<unsigned>(color & 0xFF),
                  static_cast<unsigned>((color >> 8) & 0xFF), static_cast<unsigned>((color >> 16) & 0xFF));
    return text;
}

std::optional<TColor> ParseColorText(const std::string& text) {
    std::string hex = text;
    if (!hex.empty() && hex[0] == '#') hex.erase(0, 1);
    // Exactly six hex digits, with or without '#', take the hex path. So "123456" is read as hex,
    // never as decimal.
    if (hex.size() == 6 && std::all_of(hex.begin(), hex.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; })) {
        const auto rgb = static_cast<TColor>(std::stoul(hex, nullptr, 16));
        // Swaps the red and blue bytes back into 0x00BBGGRR: "#FF8000" gives 0x0080FF.
        return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
    }
    // A '#' followed by anything but six hex digits is rejected rather than tried as a decimal.
    if (text.empty() || text[0] == '#') return std::nullopt;
    const std::optional<int32_t> value = ParseIniInteger(text);
    // A decimal value is already in stored byte order and is taken as it is, but only within
    // 0..0xFFFFFF.
    if (!value || *value < 0 || *value > 0xFFFFFF) return std::nullopt;
    return static_cast<TColor>(*value);
}

TOutputFolderCheck CheckOutputFolder(const std::string& folder, TUserPrompt& prompt) {
    // A name made only of spaces and tabs counts as empty.
    const auto first = folder.find_first_not_of(" \t");
    if (first == std::string::npos) {
        prompt.ShowMessage(kNoOutputFolderText);
        return TOutputFolderCheck::Empty;
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    // An existing folder is Ready with no prompt. An error from is_directory counts as "not a
    // folder".
    if (fs::is_directory(folder, ec)) return TOutputFolderCheck::Ready;
    // Only Yes creates the folder. No and Cancel both give Declined, and no message is shown.
    if (prompt.MessageBox(kApplicationTitle, kCreateOutputFolderText, TMsgIcon::Question, TMsgButtons::YesNoCancel) !=
        TMsgResult::Yes) {
        return TOutputFolderCheck::Declined;
    }
    // Errors from creation are ignored. Success is judged by checking again whether the folder is
    // there.
    fs::create_directories(folder, ec);
    if (fs::is_directory(folder, ec)) return TOutputFolderCheck::Ready;
    prompt.ShowMessage(kOutputFolderFailedText);
    return TOutputFolderCheck::Failed;
}

}  // namespace luma
