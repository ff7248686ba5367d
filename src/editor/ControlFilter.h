#pragma once

#include <QObject>

// An event filter on a control of the main window that reaches into the window or one of
// its parts. The controls still get events (deactivation, hiding, focus) while the
// window's base classes take them apart, when the window's own members are gone: the
// window removes these filters as its destruction begins (RemoveWindowFilters).
class ControlFilter : public QObject {
    Q_OBJECT
public:
    // Filters the events of watched, which owns the filter.
    explicit ControlFilter(QObject* watched);
};

// Removes every ControlFilter from the window's controls.
void RemoveWindowFilters(QObject* window);
