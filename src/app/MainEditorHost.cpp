// What the schedule editor asks of the window (whether a double click edits), and the
// editors' commands following the window's state.
#include "MainUnit.h"

#include "Audition.h"

bool TfrmMain::DoubleClickEdits() const {
    return EditorIdle() && holds == 0 && online->FullUser();
}

void TfrmMain::EditorStateChanged() {
    scheduleEditor->UpdateActions();
    gridClipboard->UpdateActions();
    // What frees the editors (a save, an audition or a test run ending) frees a waiting
    // hand-over too.
    RetryHandOvers();
}
