#include "WindowFilter.h"

ControlFilter::ControlFilter(QObject* watched) : QObject(watched) {
    watched->installEventFilter(this);
}

WindowFilter::WindowFilter(TfrmMain& w, QObject* watched) : ControlFilter(watched), m_w(w) {}

void RemoveWindowFilters(QObject* window) {
    // A deleted filter leaves its control's filter list by itself.
    qDeleteAll(window->findChildren<ControlFilter*>());
}
