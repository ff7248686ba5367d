#pragma once

#include "EditorAudition.h"
#include "OperatorLogin.h"
#include "OutputFolder.h"
#include "OutputSelection.h"
#include "OwnerContext.h"
#include "Post.h"
#include "WaveHeaderBatch.h"

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct CardStimulus;
class CProject;
class CStimuli;
class CountEdit;
class PanelStatusBar;
class QAction;
class QColor;
class QFrame;
class QMenu;
class QWidget;
class StimulusCopier;
class StringGrid;
class TfrmCard;
class UpDown;
struct RunState;

// The stimulus list of the main window: its grid, its count editor, its popup and commands
// (insert, delete, clear, select all, listen, the card, the WAV copies), the comment
// snapshot the list's undo goes back to, and the stimulus card that follows the list.
class StimulusList : public QObject {
public:
    // How long a stimulus copy runs before its progress box shows (a slow disk's copies
    // are long; a test sets 0 to see the box on any copy).
    void SetCopyProgressDelay(int ms);
    // What the list needs of the window around it.
    struct Host {
        virtual PanelStatusBar* StatusBar() = 0;
        // The window waits (busy cursor) and, with hold, holds the commands that must wait.
        virtual void ShowWaiting(bool waiting, bool hold) = 0;

    protected:
        ~Host() = default;
    };

    // Builds the list's controls into panel (below its title) and connects the commands
    // the window made under their names. The list plays on the audition, takes the files
    // the output plays (as the output device holds its selection) and asks the log-in
    // for the rights.
    StimulusList(OwnerContext& context, Host& host, EditorAudition& audition, const OutputSelection& output,
                 OperatorLogin& login, QFrame* panel);
    ~StimulusList() override;

    StringGrid* Grid() const { return asgdStimulus; }
    QMenu* Menu() const { return popStmMenu; }
    // The count's edit box and up-down, which the audition and the test run hold.
    void SetCountEnabled(bool enabled);
    // While a save packs the work folder's copies, nothing adds, replaces or removes one:
    // a drop, the card's new file and a smaller count wait.
    void HoldForSave(bool held);
    QList<QWidget*> CountControls() const;
    // The maximum count from the settings; the list's headers and widths before any project.
    void SetUp(int maxStimuli);
    // A new project's empty list of count rows.
    void Reset(int count);
    // A loaded project's list; the card follows.
    void Load();
    // The project's stimuli changed under the list (taken from another project).
    void Refresh();
    // The headers and row headings in the language now active.
    void Relabel();
    // The card, made once the output is known; null before.
    TfrmCard* CreateCard();
    TfrmCard* Card() const { return frmCard; }
    void DeleteCard();

    // The comment snapshot of the list's undo: taken before an edit, offered while available.
    void SaveUndo();
    const std::vector<QString>& UndoComments() const { return stimulusUndo; }
    bool UndoAvailable() const { return stimulusUndoAvailable; }
    void SetUndoAvailable(bool available);
    // The popup was last opened while nothing played.
    bool PopupIdle() const { return popupState == 0; }

    bool StoreStimulusComments();
    bool ShowStimulusList();
    bool ResizeStimulusGrid(int oldCount, int newCount);
    // The card follows the stimulus list: number is clamped to 1..count.
    void ShowCard(int number, int count);
    // Checks the copy of the stimulus the card shows on a thread and shows its format.
    void CheckCardFormat(const CardStimulus& shown);
    // WM_CARD_EVENT of the stimulus card.
    void OnCardMessage(intptr_t wParam, intptr_t lParam);
    // Copies the WAV files of stimuli first..last (1-based) into a folder the user picks,
    // never over an existing file, on the worker; the list waits as for a drop.
    void ExportWavFiles(int first, int last);
    // The commands' enabled state from what they depend on; the window calls it when the
    // run state changes.
    void UpdateCommands();
    void actStmListListenExecute();
    // A drop of WAV files, the card's new file or an export is being copied, while the
    // window answers.
    bool Copying() const { return copyRun != nullptr; }
    // Ends a running copy as its Cancel does; the copy under way leaves nothing behind.
    void CancelCopy();

private:
    // The one place that enables the count: held by a run, a save, an open comment editor or
    // a copy.
    void UpdateCount();
    void asgdStimulusGetCellColor(int col, int row, QColor& background, QColor& text);
    void CreateControls(QFrame* panel);
    void ConnectCommands();
    void ConnectCommentEditing();
    void ConnectCount();
    void ConnectCard();
    bool StimulusRowHighlighted(int row) const;
    void actStmListExportWavExecute();
    void actStmListShowCardExecute();
    void popStmMenuPopup();
    void InsertRow();
    void DeleteRow();
    void ClearSelection();
    void SelectAll();
    void DropWaveFiles(int col, int row, const QStringList& paths);
    void BeginCopyRun();
    bool CopyIntoRow(int row, const QString& path);
    void CopyForCard(int n, const QString& path, std::function<void(bool taken)> done);
    void DropNextFile();
    void FileCopied(bool copied, int error);
    void ExportNextFile();
    void ShowExportFailure(const QString& target, int error);
    void EndCopyRun(bool showCard);
    void CommitCard(int n, int next);
    void EndCommit(int n, int next, bool changed);
    int DataRows() const;
    int CurrentStimulus() const;
    // The number of the copy run under way; 0 while none is.
    uint64_t CopyRunNumber() const;

    OwnerContext& context;
    Host& host;
    EditorAudition& audition;
    const OutputSelection& output;
    OperatorLogin& login;
    StringGrid* asgdStimulus = nullptr;
    CountEdit* edtStmNumber = nullptr;
    UpDown* updStmNumber = nullptr;
    QMenu* popStmMenu = nullptr;
    QAction* actStmListClear = nullptr;
    QAction* actStmListDelRow = nullptr;
    QAction* actStmListInsRow = nullptr;
    QAction* actStmListListen = nullptr;
    QAction* actStmListSelectAll = nullptr;
    QAction* actStmListShowCard = nullptr;
    QAction* actStmListExportWav = nullptr;
    TfrmCard* frmCard = nullptr;
    bool cardPlaced = false;     // the card was centred on the window once
    bool cardShown = false;      // the card is on the screen (minimised counts as shown)
    bool countHeld = false;      // an audition or a test run holds the count
    bool saveHeld = false;       // a save packs the work folder's copies
    bool commentEditing = false; // a comment's editor is open: the rows stay put

    std::vector<QString> stimulusUndo;
    bool stimulusUndoAvailable = false;
    int popupState = 0; // the sequencer's state when the popup last opened
    class CopyProgressBox;
    std::shared_ptr<CopyProgressBox> copyProgress;
    struct CopyRun;
    std::shared_ptr<CopyRun> copyRun;
    uint64_t copyRuns = 0; // copy runs begun, the number of the last
    StimulusCopier* copier = nullptr;
    // The header checks of the copy run under way (a drop's files, the card's new file),
    // and of the copy the card shows: each answers that run, or that stimulus, in the
    // project it was made in.
    WaveHeaderBatch::Requests copyChecks;
    WaveHeaderBatch::Requests cardFormat;
    // Where the WAV copies' folder dialog starts.
    OutputFolder exportFolder;
};
