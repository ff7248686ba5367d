// The schedule's commands: the tab commands (new, duplicate, rename, delete), the grid's
// structural commands (rows, columns, clear, select all), the drop of a stimulus number
// from the stimulus list, and the enabling of those commands.
#include "ControlFilter.h"
#include "CountEditor.h"
#include "Cproject.h"
#include "EditorShared.h"
#include "MainSettings.h"
#include "MainWindowTexts.h"
#include "ScheduleCellRules.h"
#include "ScheduleEditor.h"
#include "StringGrid.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalBlocker>
#include <QTabBar>
#include <algorithm>
#include <utility>

namespace {

// A linear scan of the captions with exact, case-sensitive comparison; the name loops below call
// it once per candidate until it returns false.
bool CaptionTaken(const QTabBar* tabs, const QString& name) {
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == name)
            return true;
    return false;
}

// The 0-based trial of the grid's current row: with one heading row, row 3 is trial 2. A heading
// row gives a negative number, which is why UpdateActions enables the row commands only on a trial
// row.
int CurrentTrial(const StringGrid* grid) {
    return grid->Row() - grid->FixedRows();
}

// Resets an inserted trial in place: every stimulus slot and the correct answer become -1, and
// every interval 1.0. The vectors keep their sizes, so they already match the schedule's
// presentation count.
void NewTrialValues(CTrial& trial) {
    trial.repeatCount = 1;
    trial.startWait = 1.0;
    std::fill(trial.stimuli.begin(), trial.stimuli.end(), -1);
    std::fill(trial.intervals.begin(), trial.intervals.end(), 1.0);
    trial.responseWait = 1.0;
    trial.correctAnswer = -1;
}

} // namespace

// Null when no tab is current (index -1) or when the tab index lies past the project's schedules.
// Callers below test for null before touching the schedule.
CSchedule* ScheduleEditor::CurrentSchedule() const {
    const int tab = c.tabSchedule->currentIndex();
    return tab >= 0 && tab < context.Project().GetScheduleCount() ? context.Project().GetSchedule(tab)
                                                                  : nullptr;
}

// Adds a tab at the end and makes it current without the change events.
void ScheduleEditor::AddCurrentTab(const QString& name) {
    // The blocker holds back the tab bar's change signals until the end of this scope, so the
    // change-of-tab handling does not store or show a grid. Each caller sizes and shows the grid
    // itself afterwards.
    const QSignalBlocker block(c.tabSchedule);
    c.tabSchedule->setCurrentIndex(c.tabSchedule->addTab(name));
}

// ---- tab commands ----------------------------------------------------------------------

void ScheduleEditor::NewSchedule() {
    // The shown grid is stored first; when a cell does not read, nothing is added and the grid
    // stays as it is.
    if (!StoreShownSchedule())
        return;
    CSchedule* schedule = context.Project().AddSchedule(nullptr);
    QString name;
    // Takes the first free caption of the text plus a number from 2 upwards. If the numbers 2 and
    // 3 are taken, the new tab gets 4.
    for (int n = 2;; ++n) {
        name = MainWindowTexts::Ids("IDS_131") + QString::number(n);
        if (!CaptionTaken(c.tabSchedule, name))
            break;
    }
    AddCurrentTab(name);
    // Method 2 is paired comparison, which keeps exactly two presentations; any other method
    // starts with one. Every new schedule gets 10 trials.
    const bool paired = context.Project().GetMethod() == 2;
    const int presentations = paired ? 2 : 1;
    ResizeScheduleGrid(c.updPrsNumber->Position(), c.updTrlNumber->Position(), presentations, 10);
    SetScheduleSize(c.tabSchedule->currentIndex(), 10, presentations);
    // The upper bound is at least 1, so a setting of 0 still leaves a valid range.
    if (paired)
        c.updPrsNumber->SetRange(2, 2);
    else
        c.updPrsNumber->SetRange(1, std::max<int>(context.Settings().maxPresentations, 1));
    // Sets the count editors without running their change handling, which would resize the grid a
    // second time.
    SetCountsQuietly(presentations, 10);
    ShowSchedule(c.tabSchedule->currentIndex());
    schedule->name = name;
    // The tab and structural commands pass false, so the one-level undo is not offered after them.
    // Only cell changes (ClearCells, drops) pass true.
    Modified(false);
}

void ScheduleEditor::DuplicateSchedule() {
    // Does nothing without a current schedule; storing first lets the new schedule start from the
    // edits now on the grid.
    CSchedule* current = CurrentSchedule();
    if (current == nullptr || !StoreShownSchedule())
        return;
    CSchedule* copy = context.Project().AddSchedule(current);
    const QString caption = c.tabSchedule->tabText(c.tabSchedule->currentIndex());
    QString name;
    // The caption gets " (L2)" or the first higher free number. "Main" becomes "Main (L2)", or
    // "Main (L3)" when that is taken; duplicating "Main (L2)" gives "Main (L2) (L2)".
    for (int n = 2;; ++n) {
        name = caption + QStringLiteral(" (L") + QString::number(n) + QLatin1Char(')');
        if (!CaptionTaken(c.tabSchedule, name))
            break;
    }
    AddCurrentTab(name);
    copy->name = name;
    // The grid already shows the same trials.
    Modified(false);
}

// Shared by commit and abandon: it only closes the box and leaves the caption and the schedule's
// name as they were.
void ScheduleEditor::EndRename() {
    renaming = false;
    c.edtTabName->hide();
    UpdateActions();
}

// Does nothing without a current tab. Otherwise it lays the name box over the tab, inset by 4
// pixels at each side, 1 at the top and 3 at the bottom. A 100×24 tab at (10,0) gets a 92×20 box
// at (14,1).
void ScheduleEditor::StartRename() {
    const int tab = c.tabSchedule->currentIndex();
    if (tab < 0)
        return;
    const QRect r = c.tabSchedule->tabRect(tab);
    c.edtTabName->setText(c.tabSchedule->tabText(tab));
    c.edtTabName->selectAll();
    c.edtTabName->setGeometry(r.left() + 4, r.top() + 1, r.width() - 8, r.height() - 4);
    // Set before the box takes the focus, so the event filter acts on its keys and focus loss, and
    // UpdateActions disables the tab commands while it is open.
    renaming = true;
    c.edtTabName->show();
    c.edtTabName->raise();
    c.edtTabName->setFocus();
    UpdateActions();
}

// The text goes in as typed; no check is made here against the other captions or for empty text.
void ScheduleEditor::CommitRename() {
    const int tab = c.tabSchedule->currentIndex();
    const QString name = c.edtTabName->text();
    c.tabSchedule->setTabText(tab, name);
    if (CSchedule* schedule = CurrentSchedule())
        schedule->name = name;
    EndRename();
    Modified(false);
}

// Enter commits the name as typed; Esc or leaving the box abandons it.
class ScheduleEditor::RenameBoxEvents : public ControlFilter {
public:
    explicit RenameBoxEvents(ScheduleEditor& e) : ControlFilter(e.c.edtTabName), m_e(e) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Losing the focus abandons the name. Returning false still lets the box handle the
        // focus-out. Esc and Enter clear renaming before the box hides, so that focus loss does
        // not end the rename a second time.
        if (event->type() == QEvent::FocusOut && m_e.renaming) {
            m_e.EndRename();
            return false;
        }
        if (event->type() != QEvent::KeyPress || !m_e.renaming)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Both the main Return key and the keypad Enter commit. Returning true stops the key
        // there.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_e.CommitRename();
            return true;
        }
        if (key == Qt::Key_Escape) {
            m_e.EndRename();
            return true;
        }
        return false;
    }

private:
    ScheduleEditor& m_e;
};

// Refuses to delete the last tab, and stops when the project refuses the deletion.
void ScheduleEditor::DeleteSchedule() {
    const int tab = c.tabSchedule->currentIndex();
    if (tab < 0 || c.tabSchedule->count() <= 1 || !context.Project().DeleteSchedule(tab))
        return;
    {
        const QSignalBlocker block(c.tabSchedule);
        c.tabSchedule->removeTab(tab);
        // The tab that moves into the deleted one's place becomes current, or the new last tab.
        // Deleting index 2 of 3 shows index 1; deleting index 0 shows the former second tab.
        c.tabSchedule->setCurrentIndex(std::min(tab, c.tabSchedule->count() - 1));
    }
    CSchedule* shown = CurrentSchedule();
    // The grid goes from the counts the editors show to the counts of the schedule now shown,
    // before ShowSchedule fills it.
    ResizeScheduleGrid(c.updPrsNumber->Position(), c.updTrlNumber->Position(), shown->GetStimulusCount(),
                       shown->GetTrialCount());
    SetCountsQuietly(shown->GetStimulusCount(), shown->GetTrialCount());
    ShowSchedule(c.tabSchedule->currentIndex());
    Modified(false);
}

// ---- grid commands ---------------------------------------------------------------------

// The presentation (0-based) that the column commands act on for the current column.
int ScheduleEditor::CurrentPresentation() const {
    // Columns 0 and 1 after the fixed columns come before the presentations; each presentation
    // then has two columns. With 3 presentations, column 5 gives (5-2)/2 = 1. Columns 0 and 1 give
    // 0, and any column past 2n+1 gives the last presentation.
    const int col = c.asgdSchedule->Col() - c.asgdSchedule->FixedCols();
    const int n = c.updPrsNumber->Position();
    if (col <= 1)
        return 0;
    if (col <= 2 * n + 1)
        return (col - 2) / 2;
    return n - 1;
}

void ScheduleEditor::InsertTrialRow() {
    CSchedule* schedule = CurrentSchedule();
    const int trials = c.updTrlNumber->Position();
    // Does nothing at the trial editor's maximum, the same limit UpdateActions applies.
    if (schedule == nullptr || trials >= c.updTrlNumber->Max())
        return;
    const int tab = c.tabSchedule->currentIndex();
    const int t = CurrentTrial(c.asgdSchedule);
    // The new trial goes in at the current trial, which moves down one row. The schedule may
    // refuse the insertion, and then nothing else changes.
    if (!StoreShownSchedule() || !schedule->InsertTrial(t))
        return;
    NewTrialValues(schedule->trials[static_cast<size_t>(t)]);
    const int presentations = c.updPrsNumber->Position();
    // Resized from the old trial count by one row; ShowSchedule then fills every cell from the
    // schedule.
    ResizeScheduleGrid(presentations, trials, presentations, trials + 1);
    SetCountQuietly(c.updTrlNumber, c.edtTrlNumber, schedule->GetTrialCount());
    ShowSchedule(tab);
    Modified(false);
}

void ScheduleEditor::DeleteTrialRow() {
    CSchedule* schedule = CurrentSchedule();
    if (schedule == nullptr)
        return;
    // A schedule keeps at least one trial; the user is warned instead.
    if (schedule->GetTrialCount() <= 1) {
        MainWindowTexts::ShowMessage(context.Window(), "IDS_459", UiServices::Kind::Warning);
        return;
    }
    const int tab = c.tabSchedule->currentIndex();
    if (!StoreShownSchedule() || !schedule->DeleteTrial(CurrentTrial(c.asgdSchedule)))
        return;
    const int presentations = c.updPrsNumber->Position();
    const int trials = c.updTrlNumber->Position();
    ResizeScheduleGrid(presentations, trials, presentations, trials - 1);
    SetCountQuietly(c.updTrlNumber, c.edtTrlNumber, schedule->GetTrialCount());
    ShowSchedule(tab);
    Modified(false);
}

void ScheduleEditor::InsertPresentation() {
    CSchedule* schedule = CurrentSchedule();
    const int presentations = c.updPrsNumber->Position();
    if (schedule == nullptr || presentations >= c.updPrsNumber->Max())
        return;
    const int tab = c.tabSchedule->currentIndex();
    const int p = CurrentPresentation();
    // All columns are shown while the schedule and grid change. Each way out, including the
    // refusals, hides the answer columns again.
    c.asgdSchedule->UnHideColumnsAll();
    if (!StoreShownSchedule() || !schedule->InsertStimulus(p)) {
        HideAnswerColumns();
        return;
    }
    // The new presentation p starts with no stimulus and a 1.0 interval. The size check skips
    // trials whose interval list has no entry at p.
    for (CTrial& trial : schedule->trials) {
        trial.stimuli[static_cast<size_t>(p)] = -1;
        if (static_cast<size_t>(p) < trial.intervals.size())
            trial.intervals[static_cast<size_t>(p)] = 1.0;
    }
    const int trials = c.updTrlNumber->Position();
    ResizeScheduleGrid(presentations, trials, presentations + 1, trials);
    SetCountQuietly(c.updPrsNumber, c.edtPrsNumber, schedule->GetStimulusCount());
    ShowSchedule(tab);
    HideAnswerColumns();
    Modified(false);
}

void ScheduleEditor::DeletePresentation() {
    CSchedule* schedule = CurrentSchedule();
    if (schedule == nullptr)
        return;
    c.asgdSchedule->UnHideColumnsAll();
    // A schedule keeps at least one presentation; the user is warned and the answer columns are
    // hidden again.
    if (schedule->GetStimulusCount() <= 1) {
        MainWindowTexts::ShowMessage(context.Window(), "IDS_460", UiServices::Kind::Warning);
        HideAnswerColumns();
        return;
    }
    const int tab = c.tabSchedule->currentIndex();
    const int p = CurrentPresentation();
    if (!StoreShownSchedule() || !schedule->DeleteStimulus(p)) {
        HideAnswerColumns();
        return;
    }
    const int presentations = c.updPrsNumber->Position();
    const int trials = c.updTrlNumber->Position();
    ResizeScheduleGrid(presentations, trials, presentations - 1, trials);
    SetCountQuietly(c.updPrsNumber, c.edtPrsNumber, schedule->GetStimulusCount());
    ShowSchedule(tab);
    HideAnswerColumns();
    Modified(false);
}

void ScheduleEditor::ClearCells() {
    StringGrid* grid = c.asgdSchedule;
    // The snapshot is taken before any cell changes, so Undo brings back the cells as they were.
    SaveUndo();
    const QRect selection = grid->Selection();
    // Heading rows and columns inside the selection are skipped. Each column gets the empty value
    // its heading (row 0) calls for, so a column can have an empty value that is not blank text.
    for (int col = std::max(selection.left(), grid->FixedCols()); col <= selection.right(); ++col) {
        const QString value = schedulecell::EmptyValue(grid->Cell(col, 0), DecimalSeparator());
        for (int r = std::max(selection.top(), grid->FixedRows()); r <= selection.bottom(); ++r)
            grid->SetCell(col, r, value);
    }
    // True keeps the snapshot just taken available to Undo.
    Modified(true);
}

void ScheduleEditor::SelectAllCells() {
    StringGrid* grid = c.asgdSchedule;
    // With no body rows or columns nothing is selected. Otherwise the selection runs from the
    // first body cell to the bottom-right cell.
    if (grid->RowCount() > grid->FixedRows() && grid->ColCount() > grid->FixedCols())
        grid->SetSelection(QRect(QPoint(grid->FixedCols(), grid->FixedRows()),
                                 QPoint(grid->ColCount() - 1, grid->RowCount() - 1)));
}

// A stimulus number dragged from the stimulus list goes into a stimulus cell; the cell
// under the pointer becomes current as the drag passes over it.
void ScheduleEditor::ConnectStimulusNumberDrops() {
    StringGrid* grid = c.asgdSchedule;
    // Only data carrying the stimulus-number format is taken.
    grid->acceptsDrag = [](const QMimeData& data) { return data.hasFormat(kStimulusNumberMime); };
    grid->dragOver = [this, grid](int col, int row, const QMimeData&) {
        // Headings refuse the drop. A body cell becomes current even when the drop is refused, so
        // the pointer's cell shows as the target.
        if (col < grid->FixedCols() || row < grid->FixedRows())
            return false;
        grid->SetCurrentCell(col, row);
        // The drop is taken only when the editor is idle, no in-place edit is open, and the
        // column's heading contains that text.
        return context.EditorIdle() && !scheduleEditing &&
               grid->Cell(col, 0).contains(MainWindowTexts::Ids("IDS_6"));
    };
    grid->dragDrop = [this, grid](int col, int row, const QMimeData& data) {
        bool ok = false;
        const int number = data.data(kStimulusNumberMime).toInt(&ok);
        // A payload that does not read as a number, or a number below 1, is ignored before any
        // snapshot is taken.
        if (!ok || number < 1)
            return;
        SaveUndo();
        Modified(true);
        grid->SetCell(col, row, QString::number(number));
        grid->viewport()->update();
    };
}

void ScheduleEditor::UpdateActions() {
    const bool idle = context.EditorIdle();
    const int tab = c.tabSchedule->currentIndex();
    // A tab that runs past the right edge of the bar is not fully shown, so rename and delete stay
    // disabled for it.
    const bool tabVisible = tab >= 0 && c.tabSchedule->tabRect(tab).right() <= c.tabSchedule->width();
    actSdlAllNew->setEnabled(idle && !renaming);
    actSdlCopyNew->setEnabled(idle && !renaming && tab >= 0);
    actSdlRename->setEnabled(idle && !renaming && tabVisible);
    actSdlDelete->setEnabled(idle && !renaming && tabVisible && c.tabSchedule->count() > 1);

    const bool listIdle = idle && ListIdle();
    const StringGrid* grid = c.asgdSchedule;
    const bool trialRow = grid->Row() >= grid->FixedRows();
    const int col = grid->Col() - grid->FixedCols();
    const int n = c.updPrsNumber->Position();
    // Uses the same ranges as CurrentPresentation: with 2 presentations, columns 2 to 5.
    const bool presentationColumn = col >= 2 && col <= 2 * n + 1;
    // Paired comparison keeps exactly two presentations, as its count editor does.
    const bool paired = context.Project().GetMethod() == 2;
    const CSchedule* schedule = CurrentSchedule();
    const int trials = schedule ? schedule->GetTrialCount() : 0;
    const int presentations = schedule ? schedule->GetStimulusCount() : 0;
    actSdlListInsRow->setEnabled(listIdle && schedule && trialRow && trials < c.updTrlNumber->Max());
    // Deleting a trial or a presentation needs at least two, mirroring the warnings in
    // DeleteTrialRow and DeletePresentation.
    actSdlListDelRow->setEnabled(listIdle && trialRow && trials >= 2);
    actSdlListInsCol->setEnabled(listIdle && schedule && !paired && presentationColumn &&
                                 presentations < c.updPrsNumber->Max());
    actSdlListDelCol->setEnabled(listIdle && !paired && presentationColumn && presentations >= 2);
    const bool active = listIdle && context.ControlActive(c.asgdSchedule);
    actSdlListClear->setEnabled(active);
    actSdlListSelectAll->setEnabled(active);

    // The rearranging commands.
    int first = 0;
    int last = 0;
    // Only the answer is used here; first and last are filled and then dropped.
    const bool selectedTrials = listIdle && SelectedTrials(first, last);
    actSdlListSortTrl->setEnabled(selectedTrials);
    actSdlListSortTrlRdm->setEnabled(selectedTrials);
    // Rearranging presentations needs two or more of them selected.
    actSdlListSortPrs->setEnabled(listIdle && SelectedPresentations().size() >= 2);
}

void ScheduleEditor::ConnectCommands() {
    new RenameBoxEvents(*this);
    ConnectStimulusNumberDrops();
    // Each command runs a member with no arguments; the two sorting commands are connected
    // separately to pass their mode.
    const std::pair<QAction*, void (ScheduleEditor::*)()> commands[] = {
        {actSdlAllNew, &ScheduleEditor::NewSchedule},
        {actSdlCopyNew, &ScheduleEditor::DuplicateSchedule},
        {actSdlRename, &ScheduleEditor::StartRename},
        {actSdlDelete, &ScheduleEditor::DeleteSchedule},
        {actSdlListInsRow, &ScheduleEditor::InsertTrialRow},
        {actSdlListDelRow, &ScheduleEditor::DeleteTrialRow},
        {actSdlListInsCol, &ScheduleEditor::InsertPresentation},
        {actSdlListDelCol, &ScheduleEditor::DeletePresentation},
        {actSdlListClear, &ScheduleEditor::ClearCells},
        {actSdlListSelectAll, &ScheduleEditor::SelectAllCells},
        {actSdlListListen, &ScheduleEditor::actSdlListListenExecute},
        {actSdlListSortTrlRdm, &ScheduleEditor::RandomOrderOfSelectedTrials},
    };
    for (const auto& [action, run] : commands)
        connect(action, &QAction::triggered, this, run);
    connect(actSdlListSortTrl, &QAction::triggered, this, [this] { SortScheduleDialog(0); });
    connect(actSdlListSortPrs, &QAction::triggered, this, [this] { SortScheduleDialog(1); });
    actSdlListClear->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Delete));
    actSdlListSelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    // Only the schedule's audition carries the shortcut: it runs the stimulus audition
    // itself while the stimulus grid has the focus, and one key must name one action.
    actSdlListListen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    // These three are added to the window with a window-wide context, so their keys work anywhere
    // in the window and not only while a menu holds them.
    for (QAction* a : {actSdlListClear, actSdlListSelectAll, actSdlListListen}) {
        a->setShortcutContext(Qt::WindowShortcut);
        context.Window()->addAction(a);
    }
    // After the tab menu, the last column follows the self-training option again.
    connect(popSdlTabMenu, &QMenu::aboutToHide, this, [this] { FollowSelfTraining(); });
}

void ScheduleEditor::FollowSelfTraining() {
    // The grid's last column is hidden while the self-training option is on, and shown again when
    // it is off.
    const int last = c.asgdSchedule->ColCount() - 1;
    if (context.Settings().selfTraining)
        c.asgdSchedule->HideColumn(last);
    else
        c.asgdSchedule->UnHideColumn(last);
}
