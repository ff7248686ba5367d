#pragma once

#include <cstdint>
#include <functional>

#include <QString>
#include <QStringList>

#include "WaveHeaderBatch.h"

class CSchedule;
class CStimuli;
struct OutputSelection;
struct RunState;

// The main window's audition as the editors use it: what plays, and the plays they start.
// The audition implements it; the window hands it to the lists, the schedule editor and
// the questionnaire as it makes them.
struct EditorAudition {
    // What plays: the card's audition and the cells the sequencer marks.
    virtual const RunState& Run() const = 0;
    // The sequencer's state now (an ExecTableState).
    virtual int SequencerState() const = 0;
    // A test-run window runs the sequencer and plays its stimuli itself.
    virtual bool TestRunOpen() const = 0;
    // The schedule the sequencer walks, or null.
    virtual const CSchedule* PlayedSchedule() const = 0;
    // The stimuli of an audition are checked off the window thread before it starts: the
    // window is held as for a run's start from BeginCheck, whose requests the check is made
    // through (they hand on the answer of the latest check in the project it was made in
    // only), until EndCheck, which runs start (when given) and gives the commands back
    // unless it started the run.
    virtual WaveHeaderBatch::Requests& BeginCheck() = 0;
    virtual void EndCheck(const std::function<bool()>& start) = 0;
    // The output selection the audition plays on.
    virtual const OutputSelection& Output() const = 0;
    // Auditions the stimuli of range ("1-3,5") of the list, or the trials of range
    // ("first-last", grid rows) of the schedule; false when the sequencer refused.
    virtual bool PlayList(CStimuli* stimuli, const QString& range) = 0;
    virtual bool PlaySchedule(CSchedule* schedule, const QString& range) = 0;
    // The play controls above the schedule, switched off while the card plays.
    virtual void DisablePlayControls() = 0;
    // The card's audition started (true) or ended.
    virtual void SetCardPlaying(bool playing) = 0;

protected:
    ~EditorAudition() = default;
};
