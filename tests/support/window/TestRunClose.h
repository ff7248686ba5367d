#pragma once

#include "Cexectable.h"
#include "ExecuteUnit.h"
#include "MainUnit.h"
#include "PumpUntil.h"

// Takes a test-run window down before the main window that owns its sequencer, at the
// end of a test: the run is stopped and has come to rest first, so no handler of the
// window runs once it is gone.
inline void CloseTestRunWindow(TfrmMain& w) {
    TfrmExecute* x = w.TestRunWindow();
    if (!x)
        return;
    w.audition().Sequencer().Stop();
    tamvik_test::PumpUntil([&w] {
        const int state = w.audition().Sequencer().state();
        return state == ExecIdle || state == ExecScheduleEnded;
    });
    delete x;
}
