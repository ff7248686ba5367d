#pragma once

class QAction;
class QWidget;

// The play commands of a window that runs stimuli: Play (F5), Suspend (F6), Stop (F7) and
// Cancel repeat (F8). They are children of the window and added to it, so that their keys
// work without a menu; the window's relabel pass names them by their objectNames.
class PlayControlActions {
public:
    // checkableRepeat: Cancel repeat shows its state as a check.
    PlayControlActions(QWidget* window, bool checkableRepeat);

    void SetEnabled(bool play, bool suspend, bool stop, bool cancelRepeat);
    void DisableAll() { SetEnabled(false, false, false, false); }

    QAction* const play;
    QAction* const suspend;
    QAction* const stop;
    QAction* const cancelRepeat;
};
