/*
 * Converts between QRect and TRect, finds a screen's work area, and saves or restores a window's
 * placement through the form_placement functions. Restoring reads the stored entry twice: first
 * without limits, to find the screen it lies on, then against that screen's work area with the
 * caller's keepState and keepSize.
 */
#include "app/widget_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <cstdint>

namespace luma {

TRect ToTRect(const QRect& rect) {
    // Right and bottom are one past the last pixel; for example x 10 and width 100 give Left 10
    // and Right 110, where QRect::right() would give 109.
    return TRect{rect.x(), rect.y(), rect.x() + rect.width(), rect.y() + rect.height()};
}

QRect ToQRect(const TRect& rect) { return QRect(rect.Left, rect.Top, rect.Width(), rect.Height()); }

std::optional<TRect> WorkAreaFor(const TRect& rect) {
    const QRect wanted = ToQRect(rect);
    const QScreen* best = nullptr;
    qint64 bestArea = 0;
    // Picks the screen with the largest overlap. Because the test is strictly greater, a tie keeps
    // the screen listed first.
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect shared = screen->geometry().intersected(wanted);
        // The product is 64-bit because a large rectangle's area can exceed int32; for example
        // 50000 × 50000.
        const qint64 area = static_cast<qint64>(shared.width()) * shared.height();
        if (!shared.isEmpty() && area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    if (best == nullptr) return std::nullopt;
    // The available geometry leaves out the screen's panels and taskbars.
    return ToTRect(best->availableGeometry());
}

TFormPlacement WidgetPlacement(const QWidget& window) {
    TFormPlacement placement;
    const Qt::WindowStates states = window.windowState();
    // Minimized is tested first, so a window that is both minimized and maximized is recorded as
    // minimized.
    if (states & Qt::WindowMinimized) {
        placement.State = TWindowState::wsMinimized;
    } else if (states & Qt::WindowMaximized) {
        placement.State = TWindowState::wsMaximized;
    }
    QRect normal = window.geometry();
    // When the window is normal, or Qt has no valid normal geometry, the current geometry is
    // stored instead.
    if (placement.State != TWindowState::wsNormal && window.normalGeometry().isValid()) normal = window.normalGeometry();
    placement.Left = normal.x();
    placement.Top = normal.y();
    placement.Width = normal.width();
    placement.Height = normal.height();
    return placement;
}

void ApplyWidgetPlacement(QWidget& window, const TFormPlacement& placement) {
    window.setGeometry(placement.Left, placement.Top, placement.Width, placement.Height);
    // Only the minimized and maximized bits are replaced; any other state bits, such as full
    // screen, are kept.
    Qt::WindowStates states = window.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (placement.State == TWindowState::wsMaximized) states |= Qt::WindowMaximized;
    if (placement.State == TWindowState::wsMinimized) states |= Qt::WindowMinimized;
    window.setWindowState(states);
}

bool RestoreWidgetPlacement(QWidget& window, const std::string& formName, bool keepState, bool keepSize,
                            const std::string& iniPath) {
    const TFormPlacement current = WidgetPlacement(window);
    // Read once with no work area, to find which screen the stored rectangle is on.
    const std::optional<TFormPlacement> stored =
        RestoreFormPlacement(iniPath, formName, TRect{INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2},
                             current, true, false);
    if (!stored) return false;
    // Right and bottom are computed as left + width and top + height, matching ToTRect.
    const TRect storedRect{stored->Left, stored->Top, stored->Left + stored->Width, stored->Top + stored->Height};
    const std::optional<TRect> workArea = WorkAreaFor(storedRect);
    // Returning here leaves the window untouched, and the caller centres it instead.
    if (!workArea) return false;
    const std::optional<TFormPlacement> placed =
        RestoreFormPlacement(iniPath, formName, workArea, current, keepState, keepSize);
    if (!placed) return false;
    ApplyWidgetPlacement(window, *placed);
    return true;
}

bool SaveWidgetPlacement(const QWidget& window, const std::string& formName, const std::string& iniPath) {
    return SaveFormPlacement(iniPath, formName, WidgetPlacement(window));
}

void CenterWidget(QWidget& window) {
    const QScreen* screen = window.isVisible() ? window.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const std::optional<TPoint> corner = CenterForm(ToTRect(screen->availableGeometry()), window.width(), window.height());
    if (!corner) return;
    // The arithmetic centres within the work area's size; the screen's origin puts the window on
    // that screen (0, 0 for the primary screen).
    const QPoint origin = screen->geometry().topLeft();
    window.move(origin.x() + corner->X, origin.y() + corner->Y);
}

}  // namespace luma
