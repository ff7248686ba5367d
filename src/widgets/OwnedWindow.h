#pragma once

#include <QWidget>

// Makes a window of its own (the test-run window, the result window) one that the window
// manager keeps above its owner, as it keeps the owner's dialogs. A plain top-level window
// is stacked on its own: a click on the main window would bury it, leaving the main window
// greyed or a command disabled with no visible cause. Only a window of the dialog type is
// made transient for its owner; it keeps its title bar's buttons. Call before it is shown.
template <typename T> T* OwnedWindow(T* window) {
    window->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    return window;
}
