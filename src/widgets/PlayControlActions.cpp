/*
 * Creates a window's four play commands as keyboard actions owned by that window, and switches
 * their enabled states together.
 */
#include "PlayControlActions.h"

#include <QAction>
#include <QWidget>

namespace {

QAction* MakeKeyAction(QWidget* window, const char* name, Qt::Key key) {
    auto* action = new QAction(window);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(key);
    // WindowShortcut makes the key fire whenever the window is active, and addAction gives it
    // effect without any menu holding the action.
    action->setShortcutContext(Qt::WindowShortcut);
    window->addAction(action);
    return action;
}

} // namespace

PlayControlActions::PlayControlActions(QWidget* window, bool checkableRepeat)
    : play(MakeKeyAction(window, "actExecCtrlPlay", Qt::Key_F5)),
      suspend(MakeKeyAction(window, "actExecCtrlSuspend", Qt::Key_F6)),
      stop(MakeKeyAction(window, "actExecCtrlStop", Qt::Key_F7)),
      cancelRepeat(MakeKeyAction(window, "actExecCtrlCancelRepeat", Qt::Key_F8)) {
    // Only Cancel repeat can be made checkable; the other three stay plain commands.
    cancelRepeat->setCheckable(checkableRepeat);
}

void PlayControlActions::SetEnabled(bool playOn, bool suspendOn, bool stopOn, bool cancelRepeatOn) {
    play->setEnabled(playOn);
    suspend->setEnabled(suspendOn);
    stop->setEnabled(stopOn);
    cancelRepeat->setEnabled(cancelRepeatOn);
}
