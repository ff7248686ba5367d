#pragma once

#include "ActionLink.h"
#include "OutputSelection.h"
#include "Post.h"
#include "RightsHolder.h"
#include "StimulusPlayback.h"
#include "WaveHeaderBatch.h"

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

class CSound;
class CWaveRead;
class PanelStatusBar;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QtMessageReceiver;

// One stimulus as the card shows it: its owner hands it in (TfrmCard::ShowStimulus) and
// takes back the source path and comment the user may have changed (TfrmCard::Shown).
struct CardStimulus {
    int number = 0; // from 1; 0 while the list is empty
    int count = 0;  // number of stimuli
    QString dataFile;
    QString comment;
    QString workFile;        // the stimulus's copy in the work folder, which the card plays
    bool registered = false; // the list names a file for it
    // The copy's format; rate 0 when the device cannot play it.
    int channels = 0;
    int bits = 0;
    int rate = 0; // Hz
    uint32_t frames = 0;
    double created = 0; // the source's dates, in days (DateTime.h)
    double updated = 0;
};

// The stimulus card: a tool window that shows one stimulus of the open project (source
// path, comment, file properties), steps through the list, registers or changes the
// stimulus's file and auditions it on the current output. It owns no project data: every
// change it wants goes to its owner as WM_CARD_EVENT (wParam 1 commit and navigate, lParam
// low word the number shown, high word the number to show next; wParam 0 playback state,
// lParam 1 started, 0 ended, -1 error; wParam 2 export the WAV copy of stimulus lParam),
// and the owner refreshes it with StimulusList::ShowCard. Made once by the stimulus list;
// the main window attaches its players and keeps its output current.
//
// Its controls follow one rule, UpdateControls, from the card's facts: its own playback,
// the main window busy, a registration under way, the file and position shown, the pin and
// the rights; every change of a fact applies it, and nothing else enables or shows them.
class TfrmCard : public QWidget, public RightsHolder {
    Q_OBJECT
public:
    explicit TfrmCard(QWidget* owner);
    ~TfrmCard() override;

    WindowHandle handle() const;

    // Where WM_CARD_EVENT goes (nothing is posted while 0) and the main window's players
    // the card auditions on: the wave-out player, or the reader of the low-latency path;
    // not owned.
    void Attach(WindowHandle owner, CSound* sound, CWaveRead* waveRead);
    // Which project the card shows now (CProject::Identity): a file the user registers is
    // taken only into the project it was chosen in.
    void FollowProject(std::function<uint64_t()> identity) { projectIdentity = std::move(identity); }
    // Where its audition plays, as the main window selected it.
    void SetOutput(const OutputSelection& selection) { output = selection; }
    const OutputSelection& Output() const { return output; }
    // The user's rights, as the rights table decides them for the card.
    const QWidget* RightsScope() const override { return this; }
    void SetRights(const ControlRights& granted) override;
    // The rights allow changing the stimulus's file.
    bool ChangeAllowed() const { return rights.ChangeAllowed(); }

    // Shows stimulus.number of stimulus.count, or the empty card for number 0.
    void ShowStimulus(const CardStimulus& stimulus);
    // The format of the stimulus shown, once the check of its copy has answered (the owner
    // reads no file on the window thread, and hands on only the answer for the stimulus
    // shown now).
    void ShowFormat(const CardStimulus& format);
    // The stimulus handed in last, with the source path and comment as the user left them.
    CardStimulus Shown() const;
    // While the owner registers a new file for the stimulus shown: no playback, and the
    // status bar says so.
    void ShowRegistering(bool registering);
    // The status bar's line naming the output device; empty before a project.
    void SetDeviceText(const QString& text);
    const QString& DeviceText() const { return deviceText; }

    void SetRowCount(int number, int count);
    // While the main window holds the card for a reason (CommandHold::Busy: an audition or
    // a test run; Saving: a save; Waiting: a copy of a file) the card neither edits, takes
    // a drop nor plays. Each reason is held and let go by its own owner: the card is the
    // user's again once the last of them has ended.
    void SetOwnerBusy(CommandHold why, bool busy);
    bool OwnerBusy() const { return ownerHolds != 0; }
    // True from a start made by the card to the end of that playback.
    bool Playing() const;
    const StimulusPlayback& Playback() const { return playback; }

    // Control handlers (the controls' signals are connected to them).
    void sbtnFirstClick();
    void sbtnPreviousClick();
    void sbtnNextClick();
    void sbtnLastClick();
    void RegistToProject();
    void btnListenClick();
    void btnStopClick();
    void sbtnFixWinClick();
    void sbtnUnFixWinClick();
    void sbtnExportWavClick();
    // A file dropped from the desktop (one file only).
    void OnDropFiles(const QStringList& paths);

    // Reports of the players, by message.
    void OnSoundMessage(intptr_t wParam, intptr_t lParam);
    void OnAsioStatus(intptr_t wParam, intptr_t lParam);
    void OnAsioBufferDone(intptr_t wParam, intptr_t lParam);
    void OnPlayReady(intptr_t wParam, intptr_t lParam);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void Post(intptr_t wParam, intptr_t lParam) const;
    // Empties the lines of the file's format.
    void ClearInformation();
    // The lines of the file's format from shown, or none for a copy the device cannot play.
    void ShowInformation();
    // Commit of what the card shows, and a move to stimulus next.
    void Navigate(int next);
    void Started();
    void EndPlayback();
    // After a play, a stop or an end that failed: names the file whose reads stopped
    // (true), if that was the cause.
    bool NamedSilentFile();
    // Ends the card's playback after a Stop (stopped: it ended), and tells why it failed.
    void EndStopped(bool stopped);
    // The one place that enables and shows the card's controls, from the facts below.
    void UpdateControls();
    void SetProgress(double percent);
    void PlaceProgress();
    void Relabel();

    QLabel* lblDataFile = nullptr;
    QLineEdit* edtDataFile = nullptr;
    QLabel* lblComment = nullptr;
    QLineEdit* edtComment = nullptr;
    QPushButton* btnRegist = nullptr;
    QPushButton* btnChange = nullptr;
    QToolButton* sbtnExportWav = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* lblFs = nullptr;
    QLabel* lblBit = nullptr;
    QLabel* lblTime = nullptr;
    QLabel* lblCh = nullptr;
    QLabel* lblFileCreate = nullptr;
    QLabel* lblFileUpdate = nullptr;
    QPushButton* btnListen = nullptr;
    QPushButton* btnStop = nullptr;
    QWidget* pnlButtons = nullptr;
    QToolButton* sbtnFirst = nullptr;
    QToolButton* sbtnPrevious = nullptr;
    QToolButton* sbtnNext = nullptr;
    QToolButton* sbtnLast = nullptr;
    QToolButton* sbtnFixWin = nullptr;      // seen while the card stays on top
    QToolButton* sbtnUnFixWin = nullptr;    // seen while it does not
    PanelStatusBar* stbNowStatus = nullptr; // panel 0: the output device
    QProgressBar* pgsCheck = nullptr;

    int currentNumber = 0;         // the stimulus shown, from 1
    int lastNumber = 0;            // number of stimuli
    WindowHandle ownerWindow = 0;  // receives WM_CARD_EVENT; nothing is posted while 0
    CSound* sound = nullptr;       // the main window's wave-out player; not owned
    CWaveRead* waveRead = nullptr; // the main window's reader (low-latency path); not owned
    OutputSelection output;
    ControlRights rights;
    CardStimulus shown; // as handed in; its rate times the audition's progress
    QString deviceText;
    StimulusPlayback playback;
    bool ownPlayback = false; // from a start made by the card to the end of that playback
    unsigned ownerHolds = 0;  // CommandHold bits: why the main window holds the card
    bool registering = false; // the owner registers a new file for the stimulus shown
    bool pinned = false;      // the card stays on top
    QtMessageReceiver* receiver = nullptr;
    QString registerFolder; // where the last chosen file lay
    std::function<uint64_t()> projectIdentity;
    // The header check of the file the user chose last, for the stimulus shown in the
    // project it was chosen in: a later choice, another stimulus or another project makes
    // an earlier answer stale.
    WaveHeaderBatch::Requests chosenFile{[this] {
        return WaveHeaderBatch::Subject{projectIdentity ? projectIdentity() : 0, uint64_t(currentNumber)};
    }};
};
