#pragma once

#include <QDir>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QWidget>
#include <algorithm>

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

// Empty when the window's frame and each of its visible push buttons (OK, Cancel) lie inside
// the area; else what sticks out.
inline QString OutsideWithButtons(const QWidget* window) {
    QString outside = Outside(window);
    const QRect area = Area(window);
    for (const QPushButton* b : window->findChildren<QPushButton*>())
        if (b->isVisible() && !area.contains(QRect(b->mapToGlobal(QPoint()), b->size())))
            outside += QLatin1Char(' ') + b->objectName() + QStringLiteral(" off the screen");
    return outside;
}

// A path of `length` characters to a file `name` under folder, its folders made: a project
// kept deep in a tree of long folder names, to open windows with.
inline QString LongPath(const QString& folder, int length, const QString& name) {
    QString path = folder;
    const qsizetype room = length - name.size() - 1; // the length of the folder holding it
    while (path.size() < room) {
        const qsizetype left = room - path.size();
        if (left == 1) {
            path += QLatin1Char('x');
            break;
        }
        path += QLatin1Char('/') + QString(std::min<qsizetype>(60, left - 1), QLatin1Char('d'));
    }
    QDir().mkpath(path);
    return path + QLatin1Char('/') + name;
}

} // namespace on_screen
