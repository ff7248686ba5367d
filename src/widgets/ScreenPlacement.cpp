#include "ScreenPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {

// Menus, drop-down lists and tool tips place themselves at the pointer or their control.
bool PlacedByProgram(const QWidget* window) {
    switch (window->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Tool:
        return true;
    default:
        return false;
    }
}

// The decoration the window manager adds around a window. Known once the window has been
// shown; before, the owner's (or any shown window's) is the best guess.
QMargins FrameOf(const QWidget* window, const QWidget* owner) {
    const auto frame = [](const QWidget* w) {
        const QRect outer = w->frameGeometry();
        const QRect inner = w->geometry();
        return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                        outer.bottom() - inner.bottom());
    };
    if (window->testAttribute(Qt::WA_WState_Created) && window->frameGeometry() != window->geometry())
        return frame(window);
    if (owner && owner->isVisible())
        return frame(owner);
    return {};
}

// Moves inner as little as needed to lie inside area; when it is larger, its top-left
// corner lies inside.
QRect Inside(QRect inner, const QRect& area) {
    inner.moveRight(std::min(inner.right(), area.right()));
    inner.moveBottom(std::min(inner.bottom(), area.bottom()));
    inner.moveLeft(std::max(inner.left(), area.left()));
    inner.moveTop(std::max(inner.top(), area.top()));
    return inner;
}

} // namespace

void PlaceInsideScreen(QWidget* window) {
    if (!window || !window->isWindow() || !PlacedByProgram(window) ||
        (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
        return;
    QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (owner && !owner->isVisible())
        owner = nullptr;
    const QMargins frame = FrameOf(window, owner);
    QRect outer(QPoint(), window->size().grownBy(frame));
    if (window->testAttribute(Qt::WA_Moved))
        outer.moveTopLeft(window->pos()); // a window's pos() is its frame's corner
    else if (owner)
        outer.moveCenter(owner->frameGeometry().center());
    QScreen* screen = owner ? owner->screen() : nullptr;
    if (window->testAttribute(Qt::WA_Moved) || !screen)
        screen = QGuiApplication::screenAt(outer.center());
    if (!screen)
        screen = window->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    if (!window->testAttribute(Qt::WA_Moved) && !owner)
        outer.moveCenter(area.center());
    window->move(Inside(outer, area).topLeft());
}

bool WindowPlacement::eventFilter(QObject* watched, QEvent* event) {
    // A window the window manager shows again (after a minimise) stays where it was.
    if (event->type() != QEvent::Show || event->spontaneous() || !watched->isWidgetType())
        return false;
    auto* window = static_cast<QWidget*>(watched);
    if (!window->isWindow() || !PlacedByProgram(window))
        return false;
    // Where this helper put the window counts as no choice: it opens centred again.
    const auto placed = m_placedAt.constFind(window);
    if (placed != m_placedAt.cend() && *placed == window->pos())
        window->setAttribute(Qt::WA_Moved, false);
    if (placed == m_placedAt.cend())
        connect(window, &QObject::destroyed, this, [this, window] { m_placedAt.remove(window); });
    PlaceInsideScreen(window);
    m_placedAt.insert(window, window->pos());
    return false;
}
