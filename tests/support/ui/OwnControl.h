#pragma once

#include <QMenu>
#include <QObject>
#include <QString>
#include <QWidget>

// A control of a window found as a user finds it: by its name, among the window's own controls
// (not those of a dialog the window owns, which may carry the same names); nullptr when the
// window has none of that name. Free of Google Test, so that the fuzz targets can use it too.
template <typename T> T* FindOwnControl(const QObject& window, const char* name) {
    const auto belongs = [&window](QObject* object) {
        for (QObject* o = object->parent(); o; o = o->parent()) {
            if (o == &window)
                return true;
            auto* widget = qobject_cast<QWidget*>(o);
            if (widget && widget->isWindow() && !qobject_cast<QMenu*>(widget))
                return false;
        }
        return false;
    };
    for (T* found : window.findChildren<T*>(QString::fromLatin1(name)))
        if (belongs(found))
            return found;
    return nullptr;
}
