#pragma once
// Text crossing between the engine (UTF-8 std::string) and Qt (QString).

#include <QString>
#include <string>

namespace luma {

inline QString QStr(const std::string& text) { return QString::fromStdString(text); }
inline std::string StdStr(const QString& text) { return text.toStdString(); }

}  // namespace luma
