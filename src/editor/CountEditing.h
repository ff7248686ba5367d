#pragma once

#include <QString>
#include <functional>

class CountEdit;
class QWidget;
class UpDown;

// One count editor of the window: an arrow click or a typed count with Enter resizes what
// shows the list at once.
struct CountMember {
    UpDown* upDown;
    CountEdit* edit;
    // A typed count within the range: (position before, value).
    std::function<void(int, int)> typed;
    // After an arrow click has moved the position: (position before, direction).
    std::function<void(int before, bool up)> clicked;
    bool oddOnly = false; // SD scale steps
};

// Before every change of the position: refused outside the range; otherwise the edit
// shows the new count, and changing (if given) hears the value.
void GuardCountEditor(UpDown* upDown, CountEdit* edit, std::function<void(int)> changing = {});

// Enter in the member's edit box: a whole number within the range goes to typed, anything
// else is reported over window and the typing taken back.
void CommitTypedCount(QWidget* window, const CountMember& m);
// Connects the member's Enter and arrow clicks; messages go to window.
void ConnectCountMember(QWidget* window, const CountMember& m);
