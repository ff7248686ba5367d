#pragma once

#include <QRect>
#include <QScreen>
#include <QString>
#include <QWidget>

// Placement checks of shown windows against the available area of their screen (the
// screen less its panels and docks).
namespace on_screen {

inline QRect Area(const QWidget* window) {
    return window->screen()->availableGeometry();
}

// Leaves a shown window (the main window) where a user may have dragged it: its centre near
// the bottom-right corner of the screen, part of it beyond the edges.
inline void DragTowardsCorner(QWidget* window) {
    const QRect area = Area(window);
    window->move(area.right() - window->frameGeometry().width() / 2, area.bottom() - 120);
}

// Empty when the window's frame lies inside the area; else what sticks out.
inline QString Outside(const QWidget* window) {
    const QRect area = Area(window);
    const QRect frame = window->frameGeometry();
    if (area.contains(frame))
        return {};
    const auto text = [](const QRect& r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    return window->objectName() + QStringLiteral(" at ") + text(frame) + QStringLiteral(" outside ") +
           text(area);
}

} // namespace on_screen
