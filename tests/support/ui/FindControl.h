#pragma once

#include "OwnControl.h"

#include <gtest/gtest.h>

// The window's own control of that name (see FindOwnControl); a missing control fails the test.
template <typename T> T* Ctl(const QObject& window, const char* name) {
    T* found = FindOwnControl<T>(window, name);
    if (!found)
        ADD_FAILURE() << "no control named " << name;
    return found;
}
