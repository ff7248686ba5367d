#pragma once

#include "Post.h"

class CProject;
class QWidget;
struct MainSettings;

// What every owner of the main window shares: the open project and the settings, the
// window (parent of the owners' commands and dialogs, and its handle for messages), the
// modified state, whether the editors are idle and where the keyboard is. The main window
// answers it and hands it to each owner it builds; what an owner needs of a sibling it
// gets from the sibling itself.
struct OwnerContext {
    virtual CProject& Project() = 0;
    virtual MainSettings& Settings() = 0;
    virtual QWidget* Window() = 0;
    virtual WindowHandle handle() const = 0;
    // Whether the project has changes not yet saved; every change goes through
    // SetModified, so the Save command follows.
    virtual bool IsModified() const = 0;
    virtual void SetModified(bool modified) = 0;
    // Neither an audition nor a test run holds the window: the editors take commands.
    virtual bool EditorIdle() const = 0;
    // The control the window's keyboard is on, or was on last.
    virtual QWidget* ActiveControl() const = 0;
    // The control, or its in-place editor, has the keyboard of the active window.
    virtual bool ControlActive(const QWidget* control) const = 0;

protected:
    ~OwnerContext() = default;
};
