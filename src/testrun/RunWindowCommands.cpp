#include "RunWindowCommands.h"

#include "RunWindowMessages.h"

namespace {

// The option button's menu and the terminal commands: for a user with full rights only;
// the sequencer's options need a schedule, the feedback time a trained one, and the
// removal of silent terminals a terminal beyond the wait for answerers.
void DeriveOptions(const RunWindowFacts& facts, RunWindowCommands& on) {
    const bool full = facts.fullUser;
    on.optionsShown = on.optionSort = on.optionCloseMethod = on.terminalCommands = full;
    on.optionCheck = on.optionWait = full && facts.schedules;
    on.optionFeedBack = full && facts.schedules && facts.training;
    on.optionKillZappa = full && facts.terminals && facts.windowState != ExecWaitingAnswerers;
}

} // namespace

RunWindowCommands DeriveRunWindowCommands(const RunWindowFacts& facts) {
    RunWindowCommands on;
    DeriveOptions(facts, on);
    const bool stopping = facts.phase == PassPhase::Stopping;
    const RunPhase phase = PhaseOf(facts.sequencerState);
    if (phase != RunPhase::Idle && phase != RunPhase::Unchanged) {
        // A run goes on: only the run controls. Play and Stop wait while Stop waits for the
        // service, which gives them back when it refuses and the run goes on.
        const PlayControlEnabling run = EnablingOf(phase);
        on.play = run.play && !stopping;
        on.suspend = run.suspend;
        on.stop = run.stop && !stopping;
        on.cancelRepeat = on.soundStop = true;
        return on;
    }
    if (facts.phase == PassPhase::Starting)
        return on; // nothing until the sequencer begins the pass it was given
    if (facts.phase == PassPhase::Announcing || facts.windowState == ExecWindowReady) {
        // The pass is announced or being announced: Play once it is, Stop throughout.
        on.play = facts.windowState == ExecWindowReady && facts.phase == PassPhase::None;
        on.stop = !stopping;
        return on;
    }
    // Nothing runs. Execute, the schedule, Save and Close would start another step of the
    // service before the one awaited is done, or end the pass before its last answers are in.
    const bool held = facts.waiting || facts.phase == PassPhase::AwaitingAnswers;
    on.delay = true;
    on.option = facts.fullUser;
    on.schedule = on.close = !held;
    on.execute = facts.answerers && !held;
    on.save = facts.resultsUnsaved && !held;
    return on;
}
