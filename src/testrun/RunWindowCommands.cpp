#include "RunWindowCommands.h"

#include "RunWindowMessages.h"

#include <cstring>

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

// The text of each window state, as the window shows it when nothing else is to be said.
const char* StateText(const RunWindowFacts& facts) {
    switch (facts.windowState) {
    case ExecWaitingAnswerers:
        // Once an answerer has joined, the window waits for nobody in particular.
        return facts.answerers ? nullptr : "IDS_48";
    case ExecPreparingIds:
    case ExecPreparingExperiment:
        return "IDS_49";
    case ExecRegisteringIds:
        return "IDS_50";
    case ExecWindowReady:
        return "IDS_52";
    case ExecWindowEnding:
        return "IDS_53";
    case ExecWindowRunning:
        return "IDS_54";
    case ExecWindowIdle:
    case ExecPreparingQuestionnaire:
    case ExecReceivingQuestionnaire:
        break;
    }
    return nullptr;
}

} // namespace

bool RunWindowStatus::operator==(const RunWindowStatus& other) const {
    const bool sameKey = key == other.key || (key && other.key && std::strcmp(key, other.key) == 0);
    return sameKey && detail == other.detail;
}

RunWindowStatus DeriveRunWindowStatus(const RunWindowFacts& facts) {
    // A refused step of the run is what the operator has to know first; then how the pass
    // ended, which stays until the window is idle again; then the Stop under way, which the
    // operator asked for, until the sequencer has ended the pass: the answers awaited after
    // it show as after any pass.
    if (facts.runFailure)
        return {"IDS_17", {}};
    switch (facts.passEnd) {
    case PassEnd::Complete:
        return {};
    case PassEnd::Incomplete:
        return {"IDS_25", {}};
    case PassEnd::Stopped:
        return {"IDS_26", {}};
    case PassEnd::StoppedIncomplete:
        return {"(message: stopped with answers missing)", {}};
    case PassEnd::NotPresented:
        return {"(message: stopped with a trial not presented)", {}};
    case PassEnd::Unconfirmed:
        return {"(message: answers not confirmed)", {}};
    case PassEnd::StoppedUnconfirmed:
        return {"(message: stopped with answers not confirmed)", {}};
    case PassEnd::None:
        break;
    }
    if (facts.phase == PassPhase::Stopping ||
        (facts.stopOrdered && facts.phase != PassPhase::AwaitingAnswers))
        return {"IDS_53", {}};
    // Nothing that asks for answers gets one: that is why none arrive.
    if (facts.serviceOutage)
        return {"IDS_17", facts.outageCause};
    if (facts.phase == PassPhase::Announcing)
        return {"PreparingExperiment", {}};
    if (facts.phase == PassPhase::AwaitingAnswers)
        return {"WaitingForLateAnswers", {}};
    if (facts.unregistered.key)
        return {facts.unregistered.key, facts.unregistered.detail};
    return {StateText(facts), {}};
}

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
