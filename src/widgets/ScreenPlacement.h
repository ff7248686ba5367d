#pragma once

#include <QHash>
#include <QObject>
#include <QPoint>

class QWidget;

// Keeps the program's windows on the screen. Left to itself, a window opens centred on
// the window that owns it or where the window manager puts it, and a large one over a
// main window near the screen's edge ends up partly below the bottom, beyond the reach of
// the mouse.
//
// PlaceInsideScreen puts a top-level window where it opens (where code or the user put
// it, else centred on its owner, else on the screen), moved as little as needed to lie
// inside the available area of that screen (the screen less its panels and docks). A
// window larger than that area keeps its size and shows its top-left corner, title bar
// included.
void PlaceInsideScreen(QWidget* window);

// Calls PlaceInsideScreen for every window of the program as it is shown, before it is
// mapped, so no window opens beyond the screen's edge. The application object installs
// one on itself. A window the helper placed before and that nobody moved since opens
// centred again, as a dialog does; one the user moved stays where the user put it.
class WindowPlacement : public QObject {
public:
    explicit WindowPlacement(QObject* parent = nullptr) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QHash<const QWidget*, QPoint> m_placedAt; // where this helper last put each window
};
