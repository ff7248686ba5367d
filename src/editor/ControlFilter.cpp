#include "ControlFilter.h"

ControlFilter::ControlFilter(QObject* watched) : QObject(watched) {
    watched->installEventFilter(this);
}

void RemoveWindowFilters(QObject* window) {
    // A deleted filter leaves its control's filter list by itself.
    qDeleteAll(window->findChildren<ControlFilter*>());
}
