#pragma once

#include "EditorAudition.h"
#include "OwnerContext.h"
#include "RunSchedules.h"
#include "ScheduleCellRules.h"

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <utility>
#include <vector>

class CProject;
class CSchedule;
class CountEdit;
class ParameterPanel;
class QAction;
class QColor;
class QLineEdit;
class QMenu;
class QTabBar;
class QWidget;
class StimulusList;
class StringGrid;
class TfrmShuffle;
class UpDown;
struct MainSettings;
struct RunState;

// The schedule panel: the schedule tabs, the grid of the shown schedule with its count
// editors, its commands (tabs, rows and columns, clear, select all, rearranging, the
// schedule's audition), its popups, its one-level undo and the in-place cell editor.
class ScheduleEditor : public QObject, public RunSchedules {
    Q_OBJECT
public:
    // What the schedule editor needs of the window it sits in.
    struct Host {
        // A double click may open a cell's editor: the window is idle, waits for no reply
        // and the user has full rights.
        virtual bool DoubleClickEdits() const = 0;
        // The lists' print (with its settings kept between prints) and export (the file
        // dialog offers the name it held last), shared with the stimulus list.
        virtual void PrintListGrid(StringGrid* grid, const char* titleKey, const char* jobName) = 0;
        virtual void ExportListGrid(StringGrid* grid, const char* sheetName) = 0;

    protected:
        ~Host() = default;
    };

    // Makes the schedule's commands (children of the window, so their keys work in it).
    // The audition plays the schedule's trials.
    ScheduleEditor(OwnerContext& context, Host& host, EditorAudition& audition);
    ~ScheduleEditor() override;
    ScheduleEditor(const ScheduleEditor&) = delete;
    ScheduleEditor& operator=(const ScheduleEditor&) = delete;

    // The panel's controls below its title bar, and the popups; then their handlers. The
    // audition command plays the stimulus list when that has the keyboard, and commits the
    // list's comments and the parameter panel before it plays the schedule.
    void CreateControls(QWidget* panel, StimulusList& stimuli, ParameterPanel& parameters);
    void Connect();
    // The ranges, headers and sizes at start-up, before any project exists.
    void SetUp(int rowHeight);
    QAction* ListenCommand() const { return actSdlListListen; }

    // --- what the window and the other owners ask of the panel --------------------------
    // The grid, for the audition's play marks and the clipboard's commands.
    StringGrid* Grid() const { return c.asgdSchedule; }
    // The Edit menu's schedule items (the panel title's popup).
    QMenu* AllMenu() const { return c.popSdlAllMenu; }
    // The grid's popup and its copy, the List submenu of AllMenu, for the clipboard's items.
    QMenu* ListMenu() const { return c.popSdlListMenu; }
    QMenu* ListSubmenu() const { return c.popSdlList; }
    // The edit boxes that take the window's edit popup.
    QList<QWidget*> EditBoxes() const;
    // The controls the panel's title gives the keyboard back to.
    bool RemembersFocus(const QWidget* control) const;
    // A run or a test-run window holds the panel: the count editors wait.
    void SetLocked(bool locked);
    // The tab shown (-1 when none) and the number of tabs.
    int ShownTab() const override;
    int TabCount() const;
    // The schedules a test can run: (tab, name) of each whose trials all play.
    std::vector<std::pair<int, QString>> RunnableSchedules() override;
    // The texts of the grid's rows below the headings, as shown.
    std::vector<std::vector<QString>> ShownRows() const override;
    // The stimulus number a cell of the grid shows; -1 when it shows none.
    int StimulusShownAt(int col, int row) const;
    // While a project is laid out on the grid: the last column shown whatever the
    // self-training option (FollowSelfTraining hides it again), the cells emptied.
    void ShowLastColumn();
    void ClearGrid();
    // The headings of the grid in the language now active.
    void RelabelHeadings();

    // --- the project's schedules and the grid ---------------------------------------------
    // The fixed columns of a new project's grid (before its presentations are laid out).
    void ResetColumns(bool training);
    // The tabs and the first schedule of the project just opened.
    void ShowProjectSchedules();
    // The one schedule of a new project, of the given name.
    void NewProjectSchedule(const QString& name);
    // The schedule at tab, chosen elsewhere (the test-run window), shown without changing
    // the project's modified state.
    void ShowChosenSchedule(int tab) override;
    // A schedule just added to the project (taken from another project) on a tab of its
    // own, shown.
    void ShowAddedSchedule(int tab);
    bool StoreScheduleGrid(int tab);
    // The grid stored into the current tab's schedule; false, with the user told which
    // cell does not read and the grid left as it is, when one does not. A grid that does
    // not fit its schedule (no tab) is not stored and stops nobody.
    bool StoreShownSchedule() override;
    bool ShowSchedule(int tab);
    // The last column follows the self-training option (hidden while it is on).
    void FollowSelfTraining();
    void RandomizeTrials() override;
    // File > Print > Schedule and File > Export > Schedule.
    void actFilePrintSdlExecute();
    void actFileExportSdlExecute();

    // --- undo, for the clipboard commands ---------------------------------------------
    // The one-level snapshot of the grid's editable cells, taken before an edit.
    void SaveUndo();
    // The grid back to the snapshot; false when the snapshot no longer fits the grid.
    bool Undo();
    bool UndoAvailable() const { return scheduleUndoAvailable; }
    // Cells of the grid were changed by a command that can be undone.
    void CellsChanged();
    // What a cell of column col holds once typed text went in, and whether the typing rule
    // refuses it (a batch change refuses what typing refuses).
    schedulecell::Result CellValue(int col, const QString& text) const;
    // No in-place edit is open and the list's popup did not open during a play.
    bool ListIdle() const;
    // Enables the schedule's commands from the state they depend on.
    void UpdateActions();

signals:
    // Something the editors' commands depend on has changed.
    void EditorStateChanged();
    // The schedule's correct answers follow a new order of trials (an open test-run window
    // shows them).
    void CorrectAnswersChanged(const CSchedule& schedule);

private:
    // A schedule audition or a test run marks the cell it plays.
    bool SchedulePlayShown() const;
    // The panel's controls (children of its panel).
    struct Controls {
        StringGrid* asgdSchedule = nullptr;
        QTabBar* tabSchedule = nullptr;
        QLineEdit* edtTabName = nullptr;
        CountEdit* edtTrlNumber = nullptr;
        UpDown* updTrlNumber = nullptr;
        CountEdit* edtPrsNumber = nullptr;
        UpDown* updPrsNumber = nullptr;
        QMenu* popSdlAllMenu = nullptr;  // the Edit menu's schedule items
        QMenu* popSdlListMenu = nullptr; // the grid's popup
        QMenu* popSdlList = nullptr;     // its copy, the List submenu of popSdlAllMenu
    };
    class RenameBoxEvents;
    class TabChangeGuard;

    // The presentations editor: 2..2 for paired comparison, else 1..maxPresentations.
    void SetPresentationRange(int method);
    bool ResizeScheduleGrid(int oldPresentations, int oldTrials, int newPresentations, int newTrials);
    bool SetScheduleSize(int tab, int trials, int presentations);
    void HideAnswerColumns();
    bool ValidateScheduleRange(int schedule, int firstTrial, int lastTrial);
    // Trials (mode 0) or presentations (mode 1) of the selection in the order chosen in
    // the rearranging dialog.
    void SortScheduleDialog(int mode);
    // The schedule tabs: false refuses a change of tab; Change shows the new tab's schedule.
    bool tabScheduleChanging();
    void tabScheduleChange();
    void asgdScheduleGetCellColor(int col, int row, QColor& background, QColor& text);
    // The playback highlight: the played cell with its row and column headers.
    bool ScheduleCellHighlighted(int col, int row) const;
    void actSdlListListenExecute();
    void popSdlListMenuPopup();
    CSchedule* CurrentSchedule() const;
    void SetCountsQuietly(int presentations, int trials);
    void AddCurrentTab(const QString& name);
    void Modified(bool undoAvailable);
    // Tab commands.
    void NewSchedule();
    void DuplicateSchedule();
    void StartRename();
    void EndRename();
    void CommitRename();
    void DeleteSchedule();
    // Grid commands.
    int CurrentPresentation() const;
    void InsertTrialRow();
    void DeleteTrialRow();
    void InsertPresentation();
    void DeletePresentation();
    void ClearCells();
    void SelectAllCells();
    void RandomOrderOfSelectedTrials();
    bool SelectedTrials(int& first, int& last) const;
    std::vector<int> SelectedPresentations() const;
    std::vector<int> AskOrder(const QString& word, int first, int last);
    void ShowRearranged(int tab);
    // Wiring.
    void CreateActions();
    void CreatePopups();
    void ConnectCommands();
    void ConnectStimulusNumberDrops();
    void ConnectCellEditor();
    void ConnectEditing();
    void ConnectTabs();
    void ConnectCountEditors();
    void ConnectStateEvents();
    void SetCountEditorsEnabled(bool enabled);
    // A count editor's typed or clicked change: the schedule and grid resized.
    void ResizeCurrentSchedule(int oldPresentations, int oldTrials, int presentations, int trials,
                               UpDown* moved, int value);
    void Relabel();

    OwnerContext& context;
    Host& host;
    EditorAudition& audition;
    StimulusList* stimulusList = nullptr;
    ParameterPanel* parameterPanel = nullptr;
    Controls c;
    QWidget* pnlSchedule = nullptr;
    TfrmShuffle* frmShuffle = nullptr;
    QMenu* popSdlTabMenu = nullptr;

    QAction* actSdlAllNew = nullptr;
    QAction* actSdlCopyNew = nullptr;
    QAction* actSdlDelete = nullptr;
    QAction* actSdlRename = nullptr;
    QAction* actSdlListListen = nullptr;
    QAction* actSdlListInsRow = nullptr;
    QAction* actSdlListDelRow = nullptr;
    QAction* actSdlListInsCol = nullptr;
    QAction* actSdlListDelCol = nullptr;
    QAction* actSdlListClear = nullptr;
    QAction* actSdlListSelectAll = nullptr;
    QAction* actSdlListSortPrs = nullptr;
    QAction* actSdlListSortTrl = nullptr;
    QAction* actSdlListSortTrlRdm = nullptr;

    std::vector<std::vector<QString>> scheduleUndo;
    bool scheduleUndoAvailable = false;
    bool scheduleEditing = false; // an in-place cell editor is open
    bool renaming = false;        // the tab's name box is open
    int listMenuState = 0;        // the sequencer's state when the list's popup opened
};
