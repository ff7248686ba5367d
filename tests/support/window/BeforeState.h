#pragma once

#include "Messages.h"
#include "QtMessageReceiver.h"

#include <QObject>
#include <functional>
#include <utility>

// Runs a command once, just before the window it watches handles the sequencer's state
// `state`: as the operator's key press that reaches the window while that state is still
// on its way to it (the sequencer has posted it, the window is busy elsewhere).
class BeforeState : public QObject {
public:
    BeforeState(QObject& window, int state, std::function<void()> command)
        : window(window), state(state), command(std::move(command)) {
        window.installEventFilter(this);
    }
    ~BeforeState() override { window.removeEventFilter(this); }

    bool Ran() const { return ran; }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (ran || e->type() != PostedMessageEvent::eventType())
            return false;
        const auto* m = static_cast<PostedMessageEvent*>(e);
        if (m->msg() == WM_EXECTABLE && int(m->wParam()) == state) {
            ran = true;
            command();
        }
        return false;
    }

private:
    QObject& window;
    int state;
    std::function<void()> command;
    bool ran = false;
};
