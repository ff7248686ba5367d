#include "RunWindowCommands.h"

#include "RunWindowMessages.h"

RunWindowCommands DeriveRunWindowCommands(const RunWindowFacts& facts) {
    RunWindowCommands on;
    const RunPhase phase = PhaseOf(facts.sequencerState);
    if (phase != RunPhase::Idle && phase != RunPhase::Unchanged) {
        // A run goes on: only the run controls. Play and Stop wait while Stop waits for the
        // service, which gives them back when it refuses and the run goes on.
        const PlayControlEnabling run = EnablingOf(phase);
        on.play = run.play && !facts.stopping;
        on.suspend = run.suspend;
        on.stop = run.stop && !facts.stopping;
        on.cancelRepeat = on.soundStop = true;
        return on;
    }
    if (facts.starting)
        return on; // nothing until the sequencer begins the pass it was given
    if (facts.announcing || facts.windowState == ExecWindowReady) {
        // The pass is announced or being announced: Play once it is, Stop throughout.
        on.play = facts.windowState == ExecWindowReady && !facts.announcing && !facts.stopping;
        on.stop = !facts.stopping;
        return on;
    }
    // Nothing runs. Execute, the schedule, Save and Close would start another step of the
    // service before the one awaited is done, or end the pass before its last answers are in.
    const bool held = facts.waiting || facts.awaitingAnswers;
    on.delay = true;
    on.option = facts.fullUser;
    on.schedule = on.close = !held;
    on.execute = facts.answerers && !held;
    on.save = facts.resultsUnsaved && !held;
    return on;
}
