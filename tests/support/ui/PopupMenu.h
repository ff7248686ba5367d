#pragma once

#include <QMenu>
#include <QPoint>

// Opens a popup menu as a right click does and closes it again, as a user looks at its
// items and leaves it: what the menu shows on opening is then in place.
inline void OpenAndClosePopup(QMenu* menu) {
    menu->popup(QPoint(0, 0));
    menu->close();
}
