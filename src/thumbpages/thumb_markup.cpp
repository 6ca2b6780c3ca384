/*
 * Turns file names into attribute values, caption text and quoted CSS strings, splits paths into
 * name, stem and extension, and names the table pages. Both URL forms percent-encode first and
 * pass the result through HtmlText last, so the "%" of an escape is never itself replaced, while a
 * literal "%" in a name is encoded as "%25". The path helpers split only on "/" and on the last
 * ".".
 */
#include "thumbpages/thumb_markup.h"

#include <cstdio>

#include "thumbpages/thumb_settings.h"

namespace luma {

// Works one byte at a time, so multibyte UTF-8 passes through untouched; the single quote is not
// replaced, so the result belongs inside double-quoted attributes.
std::string HtmlText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '"': out += "&quot;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

namespace {

// Percent-encodes what a URL may not hold literally, plus `extra` characters, then escapes the markup.
std::string EncodedUrl(const std::string& fileName, const char* extra) {
    std::string encoded;
    encoded.reserve(fileName.size() + 2);
    // A first segment holding ":" would read as a scheme ("javascript:x.html"): "./" keeps the
    // link relative, to our own file.
    const std::size_t colon = fileName.find(':');
    // "a:b.png" has no "/", find returns npos, which is greater than the colon, so it becomes
    // "./a:b.png"; "dir/a:b.png" has its slash first and is left as it is.
    if (colon != std::string::npos && fileName.find('/') > colon) encoded = "./";
    for (char c : fileName) {
        // "%" is encoded so that a name holding "%20" links to that literal text rather than to a
        // space.
        bool escape = c == '#' || c == '?' || c == '%';
        for (const char* e = extra; *e != '\0' && !escape; ++e) escape = c == *e;
        if (escape) {
            char hex[4];
            // Going through unsigned char keeps bytes above 0x7F from sign-extending; the
            // four-byte buffer holds "%", two hex digits and the terminator, e.g. a space gives
            // "%20".
            std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
            encoded += hex;
        } else {
            encoded.push_back(c);
        }
    }
    return HtmlText(encoded);
}

}  // namespace

std::string UrlAttribute(const std::string& fileName) { return EncodedUrl(fileName, ""); }

// Here white space and "," are encoded as well, so "a b.jpg" becomes "a%20b.jpg" and cannot split
// into two candidates.
std::string SrcsetUrl(const std::string& fileName) { return EncodedUrl(fileName, " ,\t\n\f\r"); }

std::string CssString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        // Hexadecimal escapes end with a space, so that a following hex digit is not taken in.
        switch (c) {
            case '"': out += "\\22 "; break;
            case '\\': out += "\\5C "; break;
            case '<': out += "\\3C "; break;
            case '>': out += "\\3E "; break;
            case '&': out += "\\26 "; break;
            case '\n': out += "\\A "; break;
            case '\r': out += "\\D "; break;
            default: out.push_back(c);
        }
    }
    return out + "\"";
}

std::string AsciiLower(std::string text) {
    for (char& c : text) {
        // Only ASCII letters change; other bytes, including those of UTF-8 sequences, are left as
        // they are.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::string NameOf(const std::string& path) {
    // Only "/" counts as a separator; a path ending in "/" gives an empty name, and a path without
    // one is returned whole.
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string WithoutExt(const std::string& name) {
    // Cuts at the last dot: "archive.tar.gz" gives "archive.tar" and ".hidden" gives an empty
    // string.
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string ExtOf(const std::string& name) {
    const size_t dot = name.find_last_of('.');
    // The dot is kept and the case unchanged: "photo.JPG" gives ".JPG"; a name without a dot gives
    // an empty string.
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string TablePageName(const TThumbSettings& s, int32_t pageCount, int32_t k) {
    // With zero or one page, k is ignored; with three pages, k = 2 gives the prefix, then "2",
    // then the page extension.
    if (pageCount <= 1) return s.PageNamePrefix + s.PageExtension();
    return s.PageNamePrefix + std::to_string(k) + s.PageExtension();
}

}  // namespace luma
