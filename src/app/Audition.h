#pragma once

#include "EditorAudition.h"
#include "OutputSelection.h"
#include "OwnerContext.h"
#include "Post.h"
#include "RunState.h"
#include "StimulusPlayback.h"

#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CExecTable;
class CProject;
class CSchedule;
class CStimuli;
class CSound;
class CWaveRead;
struct CheckedFile;
class PlayControlActions;
class QAction;
class QToolButton;
class QWidget;
class ScheduleEditor;
class StimulusList;
class StringGrid;
class TestRunLauncher;
enum class RunPhase;

// The main window's audition: the play controls above the schedule grid, the sequencer
// that walks a stimulus list or a schedule selection, and the play of each stimulus it
// names on the selected output. The grids follow the play; the rest of the window learns
// of each change of the run's phase through PhaseChanged.
class Audition : public QObject, public EditorAudition {
    Q_OBJECT
public:
    // The commands (children of the window) are made here; the controls later, by
    // CreateControls, once the schedule panel exists.
    explicit Audition(OwnerContext& context);
    ~Audition() override;

    // The grids that show which stimulus and cell play, and the test start whose window
    // plays the sequencer's stimuli itself; made after the audition, which they use.
    void Attach(StimulusList& stimuli, ScheduleEditor& schedule, const TestRunLauncher& launcher);

    // The play controls, right below the schedule panel's title bar.
    void CreateControls(QWidget* schedulePanel);
    // The repeat command's caption is its hint; the relabel pass names the rest.
    void Relabel();

    // --- what the other parts of the window use ------------------------------------------
    // Starts playing stimulus number (1-based) on the selected output; it begins once its
    // file is read (OnPlayReady).
    bool PlayStimulus(int number);
    WaveHeaderBatch::Requests& BeginCheck() override;
    // The check before an audition is under way.
    bool IsChecking() const { return checking; }
    // The idle phase told now ends the hold of a check whose run never began, not a run.
    bool CheckEnding() const { return checkEnding; }
    void EndCheck(const std::function<bool()>& start) override;
    // Drops the check under way: its answer starts nothing, and the commands come back.
    void DropCheck();
    const OutputSelection& Output() const override { return playback.output; }
    // Auditions the stimuli of range ("1-3,5") of the list, or the trials of range of the
    // schedule (without feedback wait, answer wait or repetition check); false when the
    // sequencer refused.
    bool PlayList(CStimuli* stimuli, const QString& range) override;
    bool PlaySchedule(CSchedule* schedule, const QString& range) override;
    // The sequencer is at work (an audition, or the run of a test-run window).
    bool IsBusy() const;
    bool TestRunOpen() const override;
    int SequencerState() const override;
    // The schedule the sequencer walks, or null.
    const CSchedule* PlayedSchedule() const override;
    // The sequencer the test-run window runs on, with the run options of the settings.
    CExecTable& Sequencer() { return *execTable; }
    // What plays: the card's audition and the cells the sequencer marks.
    const RunState& Run() const override { return run; }
    // The card plays a stimulus of its own (or has stopped).
    void SetCardPlaying(bool playing) override { run.cardPlaying = playing; }
    // Nothing plays and nothing is marked.
    void ResetRun() { run.Reset(); }
    // Where stimuli play; the output device hands it on each change.
    void SetOutput(const OutputSelection& output, CSound* sound, CWaveRead* waveRead);
    // The low-latency output readied ahead of the first play (see StimulusPlayback).
    bool WarmUp(int rate);
    bool IsWarm() const;
    void ForgetWarmUp();
    // The play of the moment (or the last), as the library was given it.
    const StimulusPlayback& Playback() const { return playback; }
    // Another window (the card, a test run) has the output: the play commands wait.
    void DisablePlayControls() override;
    // The View menu's command that shows or hides the play controls.
    QAction* ViewCommand() const { return actViewPlayCtrl; }

    // --- messages of the sequencer and the players (routed by the window) ------------------
    void OnExecTableMessage(intptr_t wParam, intptr_t lParam);
    void OnSoundMessage(intptr_t wParam, intptr_t lParam);
    void OnAsioStatus(intptr_t wParam, intptr_t lParam);
    void OnAsioBufferDone(intptr_t wParam, intptr_t lParam);
    void OnPlayReady(intptr_t wParam, intptr_t lParam);

    // --- handlers of the play controls ------------------------------------------------------
    void LockUI();
    void actExecCtrlPlayExecute();
    void actExecCtrlSuspendExecute();
    void actExecCtrlStopExecute();
    void actExecCtrlCancelRepeatExecute();
    void tbtnRepeatClick();
    // The repeat command shows the sequencer's cancel flag.
    void ShowRepeat();
    void actViewPlayCtrlExecute();
    void actViewPlayCtrlUpdate();

signals:
    // The sequencer entered phase (see LockUI): the other commands hold or come back.
    void PhaseChanged(RunPhase phase);

private:
    enum class HaltKind { Pause, Stop };
    void Halt(HaltKind kind);
    void ShowError();
    // Why the stimulus at path did not play: its reads that did not return or were too slow,
    // or its device (silentName names the file), the file's fault as its start found it, else
    // an internal error.
    void ShowPlayFailure(const QString& path, const CheckedFile& file, const QString& silentName,
                         StimulusPlayback::ReadFailure cause, ReadRates rates);
    // Stops the run for stimulus number that did not play, and says why once it is halted.
    void FailPlay(int number);
    // Stops the run for a play that failed on its file's reads and names the file once the
    // window has left the playing state.
    void FailOnReads();
    // Runs tell once the window has handled the sequencer's leaving the playing state (at
    // once when it has): a message shown then finds the commands and grids idle.
    void TellWhenHalted(std::function<void()> tell);
    // The names the messages give these files (ShownStimulusName).
    QStringList ShownNames(const QStringList& paths);
    // The work file of stimulus number (1-based); empty outside the list.
    QString StimulusPath(int number);
    // Stops the sequencer's run; true also when the run had ended by itself meanwhile.
    bool StopSequencer();

    OwnerContext& context;
    StimulusList* stimulusList = nullptr;
    ScheduleEditor* scheduleEditor = nullptr;
    const TestRunLauncher* launcher = nullptr;
    std::unique_ptr<CExecTable> execTable;
    StimulusPlayback playback;
    int startingNumber = 0; // the stimulus whose play starts
    bool checking = false;  // the check before an audition under way
    WaveHeaderBatch::Requests checks;
    bool checkEnding = false;
    RunState run;
    // The phase of the last sequencer state the window handled, and what waits to be told
    // once that phase is no longer a playing one.
    RunPhase shownPhase{};
    std::vector<std::function<void()>> toldWhenHalted;
    // The grids' selections before a run, given back when it ends.
    QRect stimulusSelection{QPoint(0, 0), QPoint(0, 0)};
    QRect scheduleSelection{QPoint(0, 0), QPoint(0, 0)};

    std::unique_ptr<PlayControlActions> commands;
    QAction* actViewPlayCtrl = nullptr;
    bool controlsShown = true; // the View menu's choice
    QWidget* tlbPlayCtrl = nullptr;
    QWidget* pnlPlayCtrlBase = nullptr;
    QToolButton* sbtnPlay = nullptr;
    QToolButton* sbtnSuspend = nullptr;
    QToolButton* sbtnStop = nullptr;
    QToolButton* tbtnRepeat = nullptr;
};
