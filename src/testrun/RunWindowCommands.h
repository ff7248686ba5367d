#pragma once

#include <cstdint>

// What the test-run window is doing (windowState). 2 to 6 and 8 belong to answer terminals,
// which nothing in this system creates; they are named so that no state is a bare number.
enum ExecuteWindowState : int32_t {
    ExecWaitingAnswerers = 0,
    ExecWindowIdle = 1,
    ExecPreparingIds = 2,
    ExecRegisteringIds = 3,
    ExecPreparingQuestionnaire = 4,
    ExecReceivingQuestionnaire = 5,
    ExecPreparingExperiment = 6,
    ExecWindowReady = 7,
    ExecWindowEnding = 8,
    ExecWindowRunning = 9,
};

// Everything the test-run window's commands depend on.
struct RunWindowFacts {
    // The sequencer's last state the window has handled that decides the commands (states
    // between them, such as the waits after a trial, keep what the one before decided).
    int sequencerState = 0;
    ExecuteWindowState windowState = ExecWindowIdle;
    bool answerers = false;       // an answerer has joined: a pass can be chosen
    bool announcing = false;      // the pass's announcement waits for the service
    bool starting = false;        // Play gave the pass to the sequencer, which has not begun it
    bool stopping = false;        // Stop waits for the service's end of the run
    bool waiting = false;         // a reply that decides what follows is awaited
    bool awaitingAnswers = false; // after the pass's last trial, its late answers are fetched
    bool resultsUnsaved = false;  // results the service has not been asked to keep
    bool fullUser = true;         // the rights offer the options
};

// The enabled state of each command of the window.
struct RunWindowCommands {
    bool play = false;
    bool suspend = false;
    bool stop = false;
    bool cancelRepeat = false;
    bool soundStop = false;
    bool save = false;
    bool delay = false;
    bool execute = false;
    bool schedule = false;
    bool close = false;
    bool option = false;

    bool operator==(const RunWindowCommands&) const = default;
};

// The one rule by which the test-run window offers its commands.
RunWindowCommands DeriveRunWindowCommands(const RunWindowFacts& facts);
