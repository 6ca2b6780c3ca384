/*
 * Turns the text of a LIST reply into TRemoteEntry values, one line at a time. Each line is tried
 * as a Unix listing first and as a DOS listing second; a line neither parser accepts is dropped,
 * and so are "." and "..". Both parsers split fields on blanks with NextField but take the name
 * from the untouched rest of the line, so names with inner spaces survive.
 */
#include "ftp/remote_listing.h"

#include <cctype>
#include <charconv>
#include <cstddef>

namespace luma {

namespace {

// Splits off the next blank-separated field; rest keeps what follows it.
std::string_view NextField(std::string_view& rest) {
    // When no field is left, rest becomes empty, so every later call returns an empty field;
    // ParseUnixLine relies on that for short lines.
    std::size_t start = rest.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(start);
    std::size_t end = rest.find_first_of(" \t");
    std::string_view field = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
    return field;
}

std::string_view SkipBlanks(std::string_view text) {
    std::size_t start = text.find_first_not_of(" \t");
    return start == std::string_view::npos ? std::string_view{} : text.substr(start);
}

bool ParseSize(std::string_view field, int64_t& size) {
    if (field.empty()) return false;
    auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), size);
    // Negative numbers, trailing characters ("12k") and an empty field are all refused.
    return error == std::errc() && end == field.data() + field.size() && size >= 0;
}

// "drwxr-xr-x 2 owner group 4096 Jan  1 12:00 name" ("-> target" dropped for links). Some servers
// leave out the group, so the size is taken as the field before the month.
bool ParseUnixLine(std::string_view line, TRemoteEntry& entry) {
    // The first character gives the entry type: d for a folder, - for a file, l for a link. Any
    // other line, such as "total 12", is refused here.
    if (line.size() < 10 || (line[0] != 'd' && line[0] != '-' && line[0] != 'l')) return false;
    constexpr std::size_t kFields = 8;
    std::string_view fields[kFields];
    std::string_view after[kFields];  // what follows each field
    std::string_view rest = line;
    for (std::size_t i = 0; i < kFields; ++i) {
        fields[i] = NextField(rest);
        // after keeps the untouched remainder, so a name with inner blanks can be read whole.
        after[i] = rest;
    }
    auto isMonth = [](std::string_view field) {
        return field.size() == 3 && std::isalpha(static_cast<unsigned char>(field[0])) != 0;
    };
    int64_t size = 0;
    std::size_t sizeAt;
    // With a group, field 4 is "4096" and field 5 is "Jan", so the size is at 4; without the
    // group, the size moves to 3 and the month to 4.
    if (ParseSize(fields[4], size) && isMonth(fields[5])) {
        sizeAt = 4;
    } else if (ParseSize(fields[3], size) && isMonth(fields[4])) {
        sizeAt = 3;
    } else {
        return false;
    }
    // The name starts after the time, which lies three fields past the size (month, day, time).
    std::string_view name = SkipBlanks(after[sizeAt + 3]);
    if (name.empty()) return false;
    entry.isFolder = line[0] == 'd';
    entry.isLink = line[0] == 'l';
    if (entry.isLink) {
        // Cutting at " -> " lists "docs -> /srv/docs" as "docs".
        const std::size_t arrow = name.find(" -> ");
        if (arrow != std::string_view::npos) name = name.substr(0, arrow);
    }
    entry.name = std::string(name);
    entry.size = size;
    entry.modified = std::string(fields[sizeAt + 1]) + " " + std::string(fields[sizeAt + 2]) + " " +
                     std::string(fields[sizeAt + 3]);
    return true;
}

// "01-31-24  09:15PM  <DIR>  name" or "01-31-24  09:15PM  1234  name".
bool ParseDosLine(std::string_view line, TRemoteEntry& entry) {
    std::string_view rest = line;
    const std::string_view date = NextField(rest);
    const std::string_view time = NextField(rest);
    const std::string_view sizeOrDir = NextField(rest);
    const std::string_view name = SkipBlanks(rest);
    // Each size test comes before the index, so date[2] and time[2] are only read when those
    // characters exist.
    if (date.size() < 8 || date[2] != '-' || time.size() < 5 || time[2] != ':' || name.empty()) return false;
    if (sizeOrDir == "<DIR>") {
        entry.isFolder = true;
        entry.size = 0;
    } else if (!ParseSize(sizeOrDir, entry.size)) {
        return false;
    }
    entry.name = std::string(name);
    entry.modified = std::string(date) + " " + std::string(time);
    return true;
}

}  // namespace

std::vector<TRemoteEntry> ParseRemoteListing(std::string_view text) {
    std::vector<TRemoteEntry> entries;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // CRLF replies leave a CR at the end of each line; stripping it keeps the CR out of the
        // name.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        TRemoteEntry entry;
        if (!ParseUnixLine(line, entry) && !ParseDosLine(line, entry)) continue;
        if (entry.name == "." || entry.name == "..") continue;
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace luma
