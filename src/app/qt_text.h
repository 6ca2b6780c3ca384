#pragma once
// Text crossing between the engine (UTF-8 std::string) and Qt (QString).

#include <QString>
#include <string>
#include <string_view>

namespace luma {

inline QString QStr(const std::string& text) { return QString::fromStdString(text); }
inline QString QStr(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline QString QStr(const char* text) { return QString::fromUtf8(text); }
inline std::string StdStr(const QString& text) { return text.toStdString(); }

}  // namespace luma
