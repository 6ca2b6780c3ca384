/*
 * Keeps an INI settings file as a vector of lines, each holding its text and its own line end, so
 * that Text() rebuilds the loaded bytes exactly and edits touch only the lines they change. Load
 * reads the file raw and hands it to SetText, which splits it into lines. Read, Write, DeleteKey
 * and EraseSection find lines through FindSection, SectionEnd and FindKey, which parse each line
 * again through SectionName and KeyLine on every call instead of keeping an index. Save writes
 * Text() to a new temporary file beside the target and renames it over the target. The free Ini*
 * functions and TIniBinder turn this into typed one-key calls, and every writer goes through
 * IniUpdate's load, edit, compare and save sequence.
 */
#include "util/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <limits>
#include <system_error>

#include "util/ascii_case.h"

namespace fs = std::filesystem;

namespace luma {

namespace {

// Settings files are small; anything beyond this is not one and is refused rather than loaded.
constexpr std::size_t kMaxIniFileSize = 64u << 20;

// Only spaces and tabs count as blanks, so a CR left inside a line's text, such as on a final line
// without LF, is not trimmed.
constexpr std::string_view kBlanks = " \t";

// Returns a view into text, so the result must not outlive the string it trims; a text of only
// blanks gives an empty view.
std::string_view Trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

bool SameName(std::string_view a, std::string_view b) { return EqualsIgnoreAsciiCase(a, b); }

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// The name of a "[Section]" line, or nullopt for any other line.
std::optional<std::string_view> SectionName(std::string_view line) {
    // Only the first ']' ends the name and anything after it is ignored, so "[ Main ] ; note"
    // names Main; with no ']' the rest of the line is the name, and "[]" gives an empty name.
    const std::string_view t = Trim(line);
    if (t.empty() || t.front() != '[') return std::nullopt;
    const std::size_t close = t.find(']');
    return Trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
}

// Both views point into the line text they were parsed from and stay valid only while that line is
// unchanged.
struct TKeyLine {
    std::string_view key;
    std::string_view value;  // trimmed, quotes not yet removed
};

// Comment lines and section lines are never key lines, even when they contain '='.
std::optional<TKeyLine> KeyLine(std::string_view line) {
    const std::string_view t = Trim(line);
    if (t.empty() || t.front() == ';' || t.front() == '[') return std::nullopt;
    // The first '=' splits the line, so a value may itself contain '=': "a = b=c" gives key "a"
    // and value "b=c".
    const std::size_t eq = t.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    const std::string_view key = Trim(t.substr(0, eq));
    // A line such as "=x" has no name and is treated like any other non-key line.
    if (key.empty()) return std::nullopt;
    return TKeyLine{key, Trim(t.substr(eq + 1))};
}

// Strips one pair at most, and only when both ends match: "'x'" gives x, a value opening with a
// double quote and closing with a single one stays as it is, and a lone quote character is too
// short to count.
std::string_view Unquoted(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// The stored form of a value: quoted when the reading rules would otherwise change it.
std::string StoredValue(std::string_view value) {
    // Quotes are added when Trim or Unquoted would change the value on reading: " a" is stored in
    // double quotes, which Unquoted removes again to give " a", and 'x' in single quotes is
    // wrapped in double quotes, so only the outer pair is removed. An empty value is stored empty.
    if (!value.empty() && (Trim(value).size() != value.size() || Unquoted(value).size() != value.size()))
        return "\"" + std::string(value) + "\"";
    return std::string(value);
}

// These checks match what SectionName can parse back: a ']' would end the name early and a line
// break would split the header line.
bool ValidSection(std::string_view section) {
    return !Trim(section).empty() && !HasLineBreak(section) && section.find(']') == std::string_view::npos;
}

// A key must come back unchanged through KeyLine: an '=' would move the split, and a leading ';'
// or '[' would turn the line into a comment or a header.
bool ValidKey(std::string_view key) {
    const std::string_view t = Trim(key);
    return !t.empty() && !HasLineBreak(key) && key.find('=') == std::string_view::npos && t.front() != ';' &&
           t.front() != '[';
}

// Owns one descriptor and closes it on destruction, so every early return in Load and Save
// releases it.
class TFd {
public:
    explicit TFd(int fd) : fd_(fd) {}
    ~TFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return fd_; }
    // Closes now and reports whether the close succeeded (it can report a late write error).
    bool Close() {
        const int fd = fd_;
        // Cleared before the close so the destructor never closes the same number a second time,
        // even when this close fails.
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

// Loops because write may accept only part of the buffer; EINTR retries the call, and any other
// error returns false with errno left set.
bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The file a write to path must replace: path itself, or the end of its chain of symbolic links.
fs::path WriteTarget(const fs::path& path) {
    std::error_code ec;
    fs::path target = path;
    // Stops after 40 links so a loop of links ends. A relative link is resolved against the folder
    // of the link holding it: /a/b.ini pointing at ../c/b.ini gives /a/../c/b.ini. When a step
    // fails, the last path reached is returned.
    for (int hops = 0; hops < 40 && fs::is_symlink(target, ec); ++hops) {
        const fs::path link = fs::read_symlink(target, ec);
        if (ec) break;
        target = link.is_absolute() ? link : target.parent_path() / link;
    }
    return target;
}

// The leading dot and the .tmp suffix mark the file. The process id keeps processes apart and the
// static atomic counter keeps calls within one process apart, so concurrent saves try different
// names. Any clash that remains is caught by O_EXCL in Save.
std::string TempNameFor(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    return "." + target.filename().string() + ".tmp" + std::to_string(::getpid()) + "." +
           std::to_string(counter.fetch_add(1));
}

}  // namespace

// Splits on LF only; a CR directly before an LF becomes part of that line's eol, so CRLF and LF
// lines can be mixed and each keeps its own end. Text without a final line end gives a last line
// with an empty eol, and empty text gives no lines.
void TIniFile::SetText(std::string_view text) {
    lines_.clear();
    // The three-byte UTF-8 byte order mark is kept apart, so it never becomes part of the first
    // line, where it would stop a "[Section]" header from being recognised; Text() writes it back.
    bom_ = text.substr(0, 3) == "\xEF\xBB\xBF";
    if (bom_) text.remove_prefix(3);
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        TLine line;
        if (lf == std::string_view::npos) {
            line.text = std::string(text);
            text = {};
        } else {
            const bool crlf = lf > 0 && text[lf - 1] == '\r';
            line.text = std::string(text.substr(0, crlf ? lf - 1 : lf));
            line.eol = crlf ? "\r\n" : "\n";
            text.remove_prefix(lf + 1);
        }
        lines_.push_back(std::move(line));
    }
}

std::string TIniFile::Text() const {
    std::string text = bom_ ? "\xEF\xBB\xBF" : "";
    for (const TLine& line : lines_) {
        text += line.text;
        text += line.eol;
    }
    return text;
}

bool TIniFile::Load(const std::string& path) {
    // Cleared first so that every failing path below leaves the model empty.
    lines_.clear();
    bom_ = false;
    TFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    // errno is read straight after open, before any other call can change it; only a missing file
    // counts as success, and the model stays empty.
    if (fd.Get() < 0) return errno == ENOENT;
    std::string text;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;
        // Checked before appending, so no more than kMaxIniFileSize bytes are ever held; a larger
        // file fails the load and leaves the model empty.
        if (text.size() + static_cast<std::size_t>(n) > kMaxIniFileSize) return false;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    SetText(text);
    return true;
}

bool TIniFile::Save(const std::string& path, std::optional<mode_t> newFileMode) const {
    if (path.empty()) return false;
    // Resolving the links first makes the rename replace the file they point to and leaves the
    // links in place; renaming over path itself would replace a link with a plain file.
    const fs::path target = WriteTarget(path);
    std::error_code ec;
    const fs::path folder = target.parent_path();
    // A bare file name has an empty parent and is written in the current folder without creating
    // anything.
    if (!folder.empty() && !fs::is_directory(folder, ec)) {
        fs::create_directories(folder, ec);
        if (ec) return false;
    }

    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    // An existing target that is not a regular file, such as a folder or a pipe, is refused
    // instead of replaced.
    if (exists && !S_ISREG(old.st_mode)) return false;

    fs::path temp;
    int rawFd = -1;
    // The temporary file sits in the target's own folder because rename replaces in one step only
    // within one file system. O_EXCL never reuses an existing file; on EEXIST another name is
    // tried, up to 100 times, and any other open error ends the save.
    for (int attempt = 0; attempt < 100 && rawFd < 0; ++attempt) {
        temp = folder / TempNameFor(target);
        rawFd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, newFileMode.value_or(0666));
        if (rawFd < 0 && errno != EEXIST) return false;
    }
    if (rawFd < 0) return false;
    TFd fd(rawFd);
    bool ok = true;
    if (exists) {
        // Keep the owner where we may (a superuser editing someone's file), and always the mode.
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
            // The result is ignored, so a writer who may not change the owner still saves, with
            // the new file owned by the writer.
            [[maybe_unused]] const int chowned = ::fchown(fd.Get(), old.st_uid, old.st_gid);
        }
        // The mode bits, including setuid, setgid and sticky, are copied; a failure here fails the
        // save.
        ok = ::fchmod(fd.Get(), old.st_mode & 07777) == 0;
    }
    // fsync comes before the rename so the new contents are on disk before they replace the old
    // file.
    ok = ok && WriteAll(fd.Get(), Text()) && ::fsync(fd.Get()) == 0;
    // Close runs even when writing failed, and its own result counts.
    ok = fd.Close() && ok;
    // Reached only when every earlier step succeeded; rename then replaces the target in one step.
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    // On any failure the temporary file is removed; the target has not been touched up to this
    // point.
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

// Names compare trimmed and ignoring ASCII case, and the first matching header wins over any
// duplicates.
std::optional<std::size_t> TIniFile::FindSection(std::string_view section) const {
    const std::string_view wanted = Trim(section);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const auto name = SectionName(lines_[i].text);
        if (name && SameName(*name, wanted)) return i;
    }
    return std::nullopt;
}

// The result is one past the last line before the next header, or lines_.size() for the final
// section; comments and blank lines in between belong to the section.
std::size_t TIniFile::SectionEnd(std::size_t header) const {
    std::size_t i = header + 1;
    while (i < lines_.size() && !SectionName(lines_[i].text)) ++i;
    return i;
}

// Searches only up to SectionEnd, so a key of the same name in a later duplicate section is never
// found.
std::optional<std::size_t> TIniFile::FindKey(std::size_t header, std::string_view key) const {
    const std::string_view wanted = Trim(key);
    const std::size_t end = SectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
        const auto entry = KeyLine(lines_[i].text);
        if (entry && SameName(entry->key, wanted)) return i;
    }
    return std::nullopt;
}

// The first line with a line end sets the style for new lines; with no lines, or a single line
// without one, LF is used.
std::string TIniFile::NewLineEnd() const {
    for (const TLine& line : lines_)
        if (!line.eol.empty()) return line.eol;
    return "\n";
}

std::optional<std::string> TIniFile::Read(std::string_view section, std::string_view key) const {
    const auto header = FindSection(section);
    if (!header) return std::nullopt;
    const auto at = FindKey(*header, key);
    if (!at) return std::nullopt;
    // KeyLine succeeds here because FindKey returned this index only after parsing it; the value
    // is already trimmed and loses one pair of matching quotes.
    return std::string(Unquoted(KeyLine(lines_[*at].text)->value));
}

bool TIniFile::HasSection(std::string_view section) const { return FindSection(section).has_value(); }

// Duplicates are dropped ignoring case and the first spelling is kept, so "[Main]" followed by
// "[MAIN]" lists only Main.
std::vector<std::string> TIniFile::Sections() const {
    std::vector<std::string> names;
    for (const TLine& line : lines_) {
        const auto name = SectionName(line.text);
        if (!name) continue;
        bool seen = false;
        for (const std::string& n : names) seen = seen || SameName(n, *name);
        if (!seen) names.emplace_back(*name);
    }
    return names;
}

// Lists the keys of the first section of that name only, dropping duplicates within it that differ
// only in case.
std::vector<std::string> TIniFile::Keys(std::string_view section) const {
    std::vector<std::string> keys;
    const auto header = FindSection(section);
    if (!header) return keys;
    const std::size_t end = SectionEnd(*header);
    for (std::size_t i = *header + 1; i < end; ++i) {
        const auto entry = KeyLine(lines_[i].text);
        if (!entry) continue;
        bool seen = false;
        for (const std::string& k : keys) seen = seen || SameName(k, entry->key);
        if (!seen) keys.emplace_back(entry->key);
    }
    return keys;
}

bool TIniFile::Write(std::string_view section, std::string_view key, std::string_view value) {
    // All checks run before any line changes, so a refused call leaves the model as it was.
    if (!ValidSection(section) || !ValidKey(key) || HasLineBreak(value)) return false;
    const std::string stored = StoredValue(value);
    const std::string eol = NewLineEnd();
    const auto header = FindSection(section);
    if (!header) {
        // A final line without a line end gets one; otherwise the new header would join that line.
        if (!lines_.empty() && lines_.back().eol.empty()) lines_.back().eol = eol;
        lines_.push_back({"[" + std::string(Trim(section)) + "]", eol});
        lines_.push_back({std::string(Trim(key)) + "=" + stored, eol});
        return true;
    }
    if (const auto at = FindKey(*header, key)) {
        TLine& line = lines_[*at];
        // The key keeps its stored spelling and case, so writing "WIDTH" over "Width=5" gives
        // "Width=" and the new value; blanks around the key and the '=' are not kept.
        line.text = std::string(KeyLine(line.text)->key) + "=" + stored;
        return true;
    }
    // Steps back over blank lines at the end of the section so the new key follows its last
    // non-blank line. With [A] at 0, x=1 at 1 and a blank at 2 before [B] at 3, last goes from 3
    // to 2 and the key is inserted at 2, ahead of the blank line. last never drops below header+1,
    // so last-1 is at worst the header.
    std::size_t last = SectionEnd(*header);
    while (last > *header + 1 && Trim(lines_[last - 1].text).empty()) --last;
    // The line before the new one may be the file's last line without a line end.
    if (lines_[last - 1].eol.empty()) lines_[last - 1].eol = eol;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(last), {std::string(Trim(key)) + "=" + stored, eol});
    return true;
}

// Removes only the first matching key of the first matching section; a later duplicate stays and
// is then the one read.
bool TIniFile::DeleteKey(std::string_view section, std::string_view key) {
    const auto header = FindSection(section);
    if (!header) return false;
    const auto at = FindKey(*header, key);
    if (!at) return false;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*at));
    return true;
}

// Searches again after each removal until no header of that name remains, removing each duplicate
// with its comments and blank lines up to the next header.
bool TIniFile::EraseSection(std::string_view section) {
    bool erased = false;
    while (const auto header = FindSection(section)) {
        const std::size_t end = SectionEnd(*header);
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*header),
                     lines_.begin() + static_cast<std::ptrdiff_t>(end));
        erased = true;
    }
    return erased;
}

// Worked values: "-2147483648" parses, "2147483648" does not, "$FFFFFFFF" and "0xFFFFFFFF" give
// -1, and "0x" alone or "12a" give nullopt.
std::optional<int32_t> ParseIniInteger(std::string_view text) {
    text = Trim(text);
    bool negative = false;
    // One sign at most: "+-5" fails because the '-' is not a digit.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (!text.empty() && text.front() == '$') {
        base = 16;
        text.remove_prefix(1);
    } else if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return std::nullopt;
    uint64_t magnitude = 0;
    for (const char c : text) {
        int digit = 0;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return std::nullopt;
        magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        // Checked after every digit, so magnitude stays within 32 bits and the next multiply by 16
        // cannot overflow uint64_t.
        if (magnitude > 0xFFFFFFFFu) return std::nullopt;
    }
    int64_t value = 0;
    if (base == 16) {
        // Hexadecimal covers the full 32-bit pattern: $FFFFFFFF is -1.
        value = static_cast<int32_t>(static_cast<uint32_t>(magnitude));
    } else {
        value = static_cast<int64_t>(magnitude);
        // A leading minus lets a decimal magnitude reach 2147483648, the size of the lowest
        // int32_t.
        if (value > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + (negative ? 1 : 0))
            return std::nullopt;
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(value);
}

namespace {

// Returns a stored empty value as it is, and nullopt when the file cannot be read or the key is
// missing.
std::optional<std::string> ReadKey(const std::string& path, std::string_view section, std::string_view key) {
    TIniFile ini;
    if (!ini.Load(path)) return std::nullopt;
    return ini.Read(section, key);
}

TIniFile LoadedOrEmpty(const std::string& path) {
    TIniFile ini;
    ini.Load(path);  // an unreadable file leaves the model empty: every key reads its default
    return ini;
}

}  // namespace

// A load failure stops before edit runs, so an unreadable file is never overwritten with a model
// that lacks its contents.
bool IniUpdate(const std::string& path, const std::function<bool(TIniFile&)>& edit) {
    TIniFile ini;
    if (!ini.Load(path)) return false;
    const std::string before = ini.Text();
    if (!edit(ini)) return false;
    // Comparing the whole texts skips the save when the edit changed nothing, so the file is left
    // untouched.
    if (ini.Text() == before) return true;  // already stored so
    return ini.Save(path);
}

// A value that is present but does not parse, such as "abc", gives defaultValue just like a
// missing key.
int32_t IniReadInteger(const TIniFile& ini, std::string_view section, std::string_view key, int32_t defaultValue) {
    const auto text = ini.Read(section, key);
    if (!text) return defaultValue;
    return ParseIniInteger(*text).value_or(defaultValue);
}

std::string IniReadString(const TIniFile& ini, std::string_view section, std::string_view key,
                          const std::string& defaultValue) {
    auto text = ini.Read(section, key);
    if (!text || text->empty()) return defaultValue;
    return std::move(*text);
}

bool IniReadBool(const TIniFile& ini, std::string_view section, std::string_view key, bool defaultValue) {
    // 3 stands for "missing": it is neither of the stored values 0 and 1.
    const int32_t value = IniReadInteger(ini, section, key, 3);
    // A stored "1" gives true; "0", "2" or "-1" give false; text that does not parse gives
    // defaultValue.
    if (value == 3) return defaultValue;
    return value == 1;
}

bool IniWriteInteger(TIniFile& ini, std::string_view section, std::string_view key, int32_t value) {
    // std::to_string writes plain decimal with an optional minus, which ParseIniInteger reads
    // back.
    return ini.Write(section, key, std::to_string(value));
}

bool IniWriteBool(TIniFile& ini, std::string_view section, std::string_view key, bool value) {
    return IniWriteInteger(ini, section, key, value ? 1 : 0);
}

int32_t IniReadInteger(const std::string& path, std::string_view section, std::string_view key,
                       int32_t defaultValue) {
    return IniReadInteger(LoadedOrEmpty(path), section, key, defaultValue);
}

std::string IniReadString(const std::string& path, std::string_view section, std::string_view key,
                          const std::string& defaultValue) {
    return IniReadString(LoadedOrEmpty(path), section, key, defaultValue);
}

bool IniReadBool(const std::string& path, std::string_view section, std::string_view key, bool defaultValue) {
    return IniReadBool(LoadedOrEmpty(path), section, key, defaultValue);
}

bool IniWriteString(const std::string& path, std::string_view section, std::string_view key,
                    std::string_view value) {
    // The captured views stay valid because the lambda runs inside IniUpdate before this call
    // returns.
    return IniUpdate(path, [&](TIniFile& ini) { return ini.Write(section, key, value); });
}

bool IniWriteInteger(const std::string& path, std::string_view section, std::string_view key, int32_t value) {
    return IniUpdate(path, [&](TIniFile& ini) { return IniWriteInteger(ini, section, key, value); });
}

bool IniWriteBool(const std::string& path, std::string_view section, std::string_view key, bool value) {
    return IniUpdate(path, [&](TIniFile& ini) { return IniWriteBool(ini, section, key, value); });
}

bool IniEraseSection(const std::string& path, std::string_view section) {
    return IniUpdate(path, [&](TIniFile& ini) {
        // Returns true whether or not the section existed, so a missing section is success and
        // IniUpdate saves nothing.
        ini.EraseSection(section);
        return true;
    });
}

bool IniDeleteKey(const std::string& path, std::string_view section, std::string_view key) {
    return IniUpdate(path, [&](TIniFile& ini) {
        // A missing key is success too; the text stays unchanged and nothing is saved.
        ini.DeleteKey(section, key);
        return true;
    });
}

// Goes through LoadedOrEmpty, so an unreadable file gives defaultValue.
int32_t TIniBinder::ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue) const {
    return IniReadInteger(FileName, section, key, defaultValue);
}

std::string TIniBinder::ReadString(std::string_view section, std::string_view key,
                                   const std::string& defaultValue) const {
    // Uses ReadKey, so an unreadable file or a missing key gives defaultValue, while a stored
    // empty value is returned as empty.
    return ReadKey(FileName, section, key).value_or(defaultValue);
}

bool TIniBinder::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
    // The default becomes 1 or 0 before reading, so a missing key reads as defaultValue and any
    // stored number other than 1 reads false.
    return ReadInteger(section, key, defaultValue ? 1 : 0) == 1;
}

bool TIniBinder::WriteInteger(std::string_view section, std::string_view key, int32_t value) const {
    return IniWriteInteger(FileName, section, key, value);
}

bool TIniBinder::WriteString(std::string_view section, std::string_view key, std::string_view value) const {
    return IniWriteString(FileName, section, key, value);
}

bool TIniBinder::WriteBool(std::string_view section, std::string_view key, bool value) const {
    return IniWriteBool(FileName, section, key, value);
}

}  // namespace luma
