#pragma once

#include "Cexectable.h"
#include "Messages.h"
#include "Post.h"
#include "QtMessageReceiver.h"

#include <QEvent>
#include <cstdint>

// What the windows that run stimuli (the main window's audition, the test-run window) share
// in their message handling and their Play command.

// Routes a run's messages (sequencer, wave-out player, low-latency library) to the window's
// handlers of those names; false for any other message. A window that plays no sequencer
// run (the stimulus card) has no sequencer handler and takes only the players' messages.
template <typename Window>
bool DispatchRunMessage(Window& w, uint32_t msg, intptr_t wParam, intptr_t lParam) {
    switch (msg) {
    case WM_EXECTABLE:
        if constexpr (requires { w.OnExecTableMessage(wParam, lParam); }) {
            w.OnExecTableMessage(wParam, lParam);
            return true;
        } else {
            return false;
        }
    case WM_SOUND_STATUS:
        w.OnSoundMessage(wParam, lParam);
        return true;
    case WM_ASIO_OUTPUT_EVENT:
        w.OnAsioStatus(wParam, lParam);
        return true;
    case WM_ASIO_REMAIN:
        w.OnAsioBufferDone(wParam, lParam);
        return true;
    case WM_PLAY_READY:
        w.OnPlayReady(wParam, lParam);
        return true;
    default:
        return false;
    }
}

// A posted message event goes to the window's Dispatch; false for any other event.
template <typename Window> bool HandlePostedMessage(Window& w, QEvent* e) {
    if (e->type() != PostedMessageEvent::eventType())
        return false;
    const auto* m = static_cast<PostedMessageEvent*>(e);
    w.Dispatch(m->msg(), m->wParam(), m->lParam());
    return true;
}

// Play on a run the operator holds: a halted list play or a trial waiting for the operator
// goes on, a paused run resumes; nothing happens in any other state. False when the
// sequencer refused.
inline bool ContinueHeldRun(CExecTable& exec) {
    switch (exec.state()) {
    case ExecListHalt:
    case ExecOperatorWait:
        return exec.Proceed();
    case ExecListPaused:
    case ExecTrialPaused:
        return exec.Resume();
    default:
        return true;
    }
}

// What a window's play controls do in a sequencer state: nothing runs, a run is starting,
// stimuli play, or the run is held (by the operator or a pause). Other states leave the
// controls as they are.
enum class RunPhase { Idle, Begin, Playing, Halted, Unchanged };

inline RunPhase PhaseOf(int state) {
    switch (state) {
    case ExecIdle:
    case ExecListEnded:
    case ExecScheduleEnded:
        return RunPhase::Idle;
    case ExecListBegin:
    case ExecScheduleBegin:
        return RunPhase::Begin;
    case ExecListStimulus:
    case ExecListProceed:
    case ExecListResumed:
    case ExecTrialStimulus:
    case ExecTimedWait:
    case ExecScheduleProceed:
    case ExecTrialResumed:
    case ExecTrialBegin:
    case ExecTrialEnd:
        return RunPhase::Playing;
    case ExecListHalt:
    case ExecListPaused:
    case ExecOperatorWait:
    case ExecTrialPaused:
        return RunPhase::Halted;
    default:
        return RunPhase::Unchanged;
    }
}

// Idle, or a play or run just ended: nothing to pause, stop or silence. The sequencer's
// own thread ends a run at its pace, so a window that finds the run over after its Stop or
// Pause was refused was not refused.
inline bool NothingRuns(int state) {
    return PhaseOf(state) == RunPhase::Idle;
}

// Play goes on with a held run; Suspend and Stop need a run under way.
struct PlayControlEnabling {
    bool play = false;
    bool suspend = false;
    bool stop = false;
};

inline PlayControlEnabling EnablingOf(RunPhase phase) {
    return {phase == RunPhase::Halted, phase == RunPhase::Begin || phase == RunPhase::Playing,
            phase != RunPhase::Idle};
}
