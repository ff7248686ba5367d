#pragma once

#include "Cexectable.h"

#include <QString>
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

// What the window awaits of its pass outside the sequencer's own states. One at a time: an
// announcement ends before Play is offered, the sequencer begins a pass before Stop is, and
// the sequencer's messages wait while Stop waits for the service, so a pass never ends
// under a Stop. Stop may follow an announcement still awaited: the pass is then stopping,
// which the announcement's reply leaves as it is.
enum class PassPhase {
    None,
    Announcing,      // the pass's announcement waits for the service
    Starting,        // Play gave the pass to the sequencer, which has not begun it
    Stopping,        // Stop waits for the service's end of the run
    AwaitingAnswers, // after the pass's last trial, its late answers are fetched
};

// How the window's last pass ended, until the window moves to another state.
enum class PassEnd {
    None,
    Complete,   // every trial of the pass has its answers
    Incomplete, // trials lack answers: they are offered again
    Stopped,    // Stop ended the pass
    // Stop ended the pass, and trials it reached lack answers: they are offered again
    StoppedIncomplete,
    // A trial's stimulus did not play: the pass ended there, and the trial is offered again
    NotPresented,
    // No list of the pass confirmed the answers of trials it played (the service failed or
    // was late past the wait's bound): they are offered again
    Unconfirmed,
    // The same, the pass ended by Stop
    StoppedUnconfirmed,
};

// A failure the status line names: the key of its text and what failed, for after it.
struct StatusFailure {
    const char* key = nullptr;
    QString detail;
};

// Everything the test-run window's commands, options and status line depend on.
struct RunWindowFacts {
    // The sequencer's last state the window has handled that decides the commands (states
    // between them, such as the waits after a trial, keep what the one before decided).
    ExecTableState sequencerState = ExecIdle;
    ExecuteWindowState windowState = ExecWindowIdle;
    PassPhase phase = PassPhase::None;
    bool answerers = false;      // an answerer has joined: a pass can be chosen
    bool waiting = false;        // a reply that decides what follows is awaited
    bool resultsUnsaved = false; // results the service has not been asked to keep
    bool fullUser = true;        // the rights offer the options
    bool schedules = false;      // a schedule can run: its sequencer options are offered
    bool training = false;       // the project is trained: the feedback time is offered
    bool terminals = false;      // answer terminals are listed

    // Stop had the sequencer end the pass, which is not over yet: its end has not come, or
    // the answers of the trials it reached are awaited (phase AwaitingAnswers).
    bool stopOrdered = false;
    PassEnd passEnd = PassEnd::None;
    // The answer requests fail (the poll's, the pass's fetches), for this cause, until one
    // is answered or the window stops asking.
    bool serviceOutage = false;
    QString outageCause;
    // Why no run is registered, until one is.
    StatusFailure unregistered;
    // A step of the run was refused (the sequencer, the sound), until the window's state,
    // its pass's phase or its end changes, or the operator gives the next run command.
    bool runFailure = false;
};

// The enabled state of each command of the window, and what its option button offers.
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
    // The option button, the option menu's items and the terminal commands are shown.
    bool optionsShown = false;
    bool optionSort = false;
    bool optionCheck = false;
    bool optionWait = false;
    bool optionFeedBack = false;
    bool optionCloseMethod = false;
    bool optionKillZappa = false;
    bool terminalCommands = false;

    bool operator==(const RunWindowCommands&) const = default;
};

// The one rule by which the test-run window offers its commands and options.
RunWindowCommands DeriveRunWindowCommands(const RunWindowFacts& facts);

// What the status line shows: a text of the window's table (none: nothing), with what
// failed after it when there is a detail.
struct RunWindowStatus {
    const char* key = nullptr;
    QString detail;

    bool operator==(const RunWindowStatus& other) const;
};

// The one rule by which the test-run window's status line follows its facts.
RunWindowStatus DeriveRunWindowStatus(const RunWindowFacts& facts);
