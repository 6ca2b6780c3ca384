#pragma once
// The small pictures of the publishing windows, drawn at scale 1 and 2 with the palette's colours
// where they carry outlines, so that they follow light and dark themes.

#include <QIcon>

class QWidget;

namespace luma {

// A server tower, before each profile name.
QIcon ServerIcon(const QWidget& owner);
// A page with lines of text (sent in text mode) or with a pattern of bits (sent in binary mode).
QIcon TextFileIcon(const QWidget& owner);
QIcon BinaryFileIcon(const QWidget& owner);
// A green plus and a red minus for the add and remove buttons.
QIcon AddIcon(const QWidget& owner);
QIcon RemoveIcon(const QWidget& owner);

}  // namespace luma
