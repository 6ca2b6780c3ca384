#pragma once
// A window's position, size and state in "forminfo.ini", between a QWidget and the placement
// arithmetic of util/form_placement.h.
//
// The rectangle stored and restored is the window's client area (QWidget::geometry, in its normal
// state) both ways, so that opening and closing a window any number of times neither moves nor
// grows it, whatever frame the window manager draws around it.

#include <QWidget>
#include <optional>
#include <string>

#include "util/form_placement.h"

namespace luma {

TRect ToTRect(const QRect& rect);
QRect ToQRect(const TRect& rect);

// The work area (available geometry) of the screen that shows most of rect; nullopt when rect
// lies on no current screen.
std::optional<TRect> WorkAreaFor(const TRect& rect);

// The window's normal-state rectangle and its state.
TFormPlacement WidgetPlacement(const QWidget& window);
// Moves and sizes the window to placement and sets its state.
void ApplyWidgetPlacement(QWidget& window, const TFormPlacement& placement);

// Restores the window from the section formName + "Position" of iniPath, moved into the work area
// of the screen the stored rectangle lies on. False, and the window untouched, when nothing is
// stored or the stored rectangle lies on no current screen: the caller then centres it.
bool RestoreWidgetPlacement(QWidget& window, const std::string& formName, bool keepState, bool keepSize,
                            const std::string& iniPath = FormInfoFile());

// Writes the window's state and normal-state rectangle; true when every key was written.
bool SaveWidgetPlacement(const QWidget& window, const std::string& formName,
                         const std::string& iniPath = FormInfoFile());

// Centres the window in the work area of its screen (the primary screen before it is shown).
void CenterWidget(QWidget& window);

}  // namespace luma
