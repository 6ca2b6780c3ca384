#pragma once
// Text that the page writers of every style share: how a file name becomes an attribute value or
// caption text, and the names of the pages of a run.

#include <cstdint>
#include <string>

namespace luma {

struct TThumbSettings;

// A file name as an href or src value: " < > & become character references and # ? % are
// percent-encoded; a first segment holding ":" gets "./" in front so that it cannot read as a scheme.
std::string UrlAttribute(const std::string& fileName);
// The same for one candidate of a srcset list, where white space and "," separate candidates.
std::string SrcsetUrl(const std::string& fileName);
// Caption text: " < > & as character references.
std::string HtmlText(const std::string& text);
// A quoted CSS string that cannot end the string or the style element it stands in.
std::string CssString(const std::string& text);
// Only A..Z changed to a..z.
std::string AsciiLower(std::string text);

// The last path element; a file name without its extension (from the last "." on); the extension.
std::string NameOf(const std::string& path);
std::string WithoutExt(const std::string& name);
std::string ExtOf(const std::string& name);

// The file name of table page k (1-based) of a run with pageCount pages: the prefix alone when there
// is one page, else prefix + k.
std::string TablePageName(const TThumbSettings& s, int32_t pageCount, int32_t k);

}  // namespace luma
