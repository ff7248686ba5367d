// The schedule grid: its layout, its exchange with the project's schedules, the check of
// a range of trials, the playback highlight and the schedule's audition command.
//
// Layout with n presentations (F fixed columns): F repeat, F+1 start, F+2k stimulus k,
// F+2k+1 interval after stimulus k, then limit and, for training, the correct button.
#include "CountEditor.h"
#include "Cproject.h"
#include "EditorShared.h"
#include "MainSettings.h"
#include "MainWindowTexts.h"
#include "ParameterPanel.h"
#include "RunState.h"
#include "RunWindowMessages.h"
#include "ScheduleCellRules.h"
#include "ScheduleEditor.h"
#include "ScheduleFault.h"
#include "ScheduleOrder.h"
#include "StimulusList.h"
#include "StimulusPlayCheck.h"
#include "StringGrid.h"
#include "UnplayableStimulus.h"

#include <QApplication>
#include <QHeaderView>
#include <QLocale>
#include <QMenu>
#include <QPalette>
#include <QTabBar>
#include <algorithm>

namespace {

// Written for a repeat count of -1; ReadCount turns it back into -1, so the word round-trips
// through the grid.
const QString kInfinity = QStringLiteral("Infinity");
// Written for -1.0 seconds (start, interval or limit); ReadSeconds turns it back into -1.0.
const QString kPause = QStringLiteral("Pause");

// Columns between the start and the limit column: the stimuli and the intervals.
int MiddleColumns(int presentations) {
    // Each presentation brings a stimulus column, and each stimulus but the last an interval
    // column, so n gives 2n-1: 3 presentations give S1, I1, S2, I2, S3, five columns. Zero
    // presentations give 0, not -1.
    return presentations > 0 ? 2 * presentations - 1 : 0;
}

// The default locale without group separators, so 1000 is written as "1000"; ShowSchedule writes
// and ReadScheduleGrid reads with this same locale, so the cells read back as they were written.
QLocale EditorLocale() {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

// Any value other than -1.0 is formatted by schedulecell::StoredSeconds with the first character
// of the locale's decimal point.
QString SecondsText(const QLocale& locale, double seconds) {
    return seconds == -1.0 ? kPause : schedulecell::StoredSeconds(seconds, locale.decimalPoint().at(0));
}

// Cell texts read back; false for a text that does not convert.
bool ReadCount(const QLocale& locale, const QString& text, int& value) {
    // Anything but the exact word goes through locale.toInt; on failure value is still
    // overwritten, which does no harm because ReadScheduleGrid drops its working copy when a read
    // fails.
    if (text == kInfinity) {
        value = -1;
        return true;
    }
    bool ok = false;
    value = locale.toInt(text, &ok);
    return ok;
}

bool ReadSeconds(const QLocale& locale, const QString& text, double& value) {
    if (text == kPause) {
        value = -1.0;
        return true;
    }
    bool ok = false;
    value = locale.toDouble(text, &ok);
    return ok;
}

// No special word here: used for the correct-button cell and, through RowReader::Stimulus, for
// stimulus numbers.
bool ReadInteger(const QLocale& locale, const QString& text, int& value) {
    bool ok = false;
    value = locale.toInt(text, &ok);
    return ok;
}

// index counts from the first middle column: even indices are stimuli numbered index/2+1, odd ones
// intervals numbered (index+1)/2, so 0, 1, 2, 3 give stimulus 1, interval 1, stimulus 2, interval
// 2, the same texts RelabelHeadings builds.
QString MiddleHeader(int index) {
    if (index % 2 == 0)
        return MainWindowTexts::Ids("IDS_6") + QString::number(index / 2 + 1) + QStringLiteral("\r\n[ID]");
    return MainWindowTexts::Ids("IDS_422") + QString::number((index + 1) / 2) +
           MainWindowTexts::Ids("IDS_423");
}

} // namespace

// Reshapes the grid and its undo buffer for new trial and presentation counts without touching the
// project's schedule; widths and hidden flags follow their columns, and the result is always true.
bool ScheduleEditor::ResizeScheduleGrid(int oldPresentations, int oldTrials, int newPresentations,
                                        int newTrials) {
    context.SetModified(true);
    // The undo snapshot no longer fits the new shape, so it is marked unavailable.
    scheduleUndoAvailable = false;
    StringGrid* grid = c.asgdSchedule;
    GridData& data = grid->Data();
    // Painting stays off until the end so the intermediate shapes are never drawn.
    grid->setUpdatesEnabled(false);
    const int fixedCols = grid->FixedCols();
    const int fixedRows = grid->FixedRows();
    // Taken before the reshape because the model reset below moves the view's cursor.
    const int currentCol = grid->Col();
    const int currentRow = grid->Row();

    // Rows dropped now come back empty when they are added again later.
    for (int t = newTrials + 1; t <= oldTrials; ++t)
        data.ClearRow(fixedRows + t - 1);
    // max keeps a negative trial count from shrinking the grid below its fixed rows.
    if (newTrials != oldTrials)
        data.SetRowCount(fixedRows + std::max(newTrials, 0));
    // Only added rows get a heading: growing from 2 to 4 trials labels the third and fourth data
    // rows with 3 and 4.
    for (int t = oldTrials + 1; t <= newTrials; ++t)
        data.SetCell(0, fixedRows + t - 1, MainWindowTexts::Ids("IDS_11") + QString::number(t));

    // Per-column state is captured first, because SetColCount on the grid resets it.
    const int oldCols = data.ColCount();
    std::vector<bool> hidden(static_cast<size_t>(oldCols));
    std::vector<int> widths(static_cast<size_t>(oldCols));
    for (int c = 0; c < oldCols; ++c) {
        hidden[static_cast<size_t>(c)] = grid->IsHiddenColumn(c);
        widths[static_cast<size_t>(c)] = grid->ColWidth(c);
    }
    // With an unchanged presentation count these copies are reapplied as they are.
    std::vector<bool> newHidden = hidden;
    std::vector<int> newWidths = widths;
    if (newPresentations != oldPresentations) {
        // The columns up to the last middle column that stays keep their place; the
        // trailing ones (limit, correct) move with their contents and headers.
        const int first = fixedCols + 2;
        const int oldMiddle = MiddleColumns(oldPresentations);
        const int newMiddle = MiddleColumns(newPresentations);
        // Columns that stay in place: everything up to the shorter of the two middles. Example
        // with F=1, n from 3 to 2: first=3, oldMiddle=5, newMiddle=3, kept=6.
        const int kept = std::min(first + std::min(oldMiddle, newMiddle), oldCols);
        // The limit column and, for training, the correct column; in the example oldCols=10, so
        // trailing=2 and newCols=3+3+2=8.
        const int trailing = std::max(0, oldCols - (first + oldMiddle));
        const int newCols = first + newMiddle + trailing;
        const int rows = data.RowCount();
        // Copied out before SetColCount, since the new middle may overwrite their old positions.
        std::vector<std::vector<QString>> tail(static_cast<size_t>(trailing), std::vector<QString>(rows));
        for (int i = 0; i < trailing; ++i)
            for (int r = 0; r < rows; ++r)
                tail[static_cast<size_t>(i)][static_cast<size_t>(r)] = data.Cell(first + oldMiddle + i, r);
        data.SetColCount(newCols);
        // New columns start shown and at the default width; kept and trailing columns get their
        // own state back below.
        newHidden.assign(static_cast<size_t>(newCols), false);
        newWidths.assign(static_cast<size_t>(newCols), grid->horizontalHeader()->defaultSectionSize());
        for (int c = 0; c < kept; ++c) {
            newHidden[static_cast<size_t>(c)] = hidden[static_cast<size_t>(c)];
            newWidths[static_cast<size_t>(c)] = widths[static_cast<size_t>(c)];
        }
        // Only added middle columns are cleared and given a header; when shrinking kept equals
        // first+newMiddle and this loop does nothing. Growing n from 2 to 3 with F=1 fills columns
        // 6 and 7 as interval 2 and stimulus 3.
        for (int c = kept; c < first + newMiddle; ++c) {
            for (int r = 0; r < rows; ++r)
                data.SetCell(c, r, QString());
            data.SetCell(c, 0, MiddleHeader(c - first));
        }
        // Row 0 is included, so the trailing headers move along with their data.
        for (int i = 0; i < trailing; ++i) {
            const int to = first + newMiddle + i;
            for (int r = 0; r < rows; ++r)
                data.SetCell(to, r, tail[static_cast<size_t>(i)][static_cast<size_t>(r)]);
            newHidden[static_cast<size_t>(to)] = hidden[static_cast<size_t>(first + oldMiddle + i)];
            newWidths[static_cast<size_t>(to)] = widths[static_cast<size_t>(first + oldMiddle + i)];
        }
    }
    // One model reset for the whole change, then the columns' own state again.
    grid->SetColCount(data.ColCount());
    // newWidths and newHidden match data.ColCount() in both branches, so every column gets an
    // entry.
    for (int c = 0; c < grid->ColCount(); ++c) {
        grid->SetColWidth(c, newWidths[static_cast<size_t>(c)]);
        if (newHidden[static_cast<size_t>(c)])
            grid->HideColumn(c);
        else
            grid->UnHideColumn(c);
    }

    // The undo buffer holds one column per visible data column and one entry per trial in each.
    if (newPresentations != oldPresentations) {
        int visibleData = 0;
        for (int c = fixedCols; c < grid->ColCount(); ++c) {
            if (!grid->IsHiddenColumn(c))
                ++visibleData;
        }
        scheduleUndo.resize(static_cast<size_t>(visibleData),
                            std::vector<QString>(static_cast<size_t>(std::max(newTrials, 0))));
    }
    // Existing undo columns follow a changed trial count too.
    if (newTrials != oldTrials) {
        for (auto& column : scheduleUndo)
            column.resize(static_cast<size_t>(std::max(newTrials, 0)));
    }

    // Row headings may have been added, so their width is fitted again.
    FitRowHeadings(grid);
    // The new shape resets the view; the cursor stays where it was, within the new shape.
    if (currentRow >= fixedRows && currentCol >= fixedCols && grid->RowCount() > fixedRows)
        grid->SetCurrentCell(std::min(currentCol, grid->ColCount() - 1),
                             std::min(currentRow, grid->RowCount() - 1));
    // One full repaint replaces the painting suppressed above.
    grid->setUpdatesEnabled(true);
    grid->RepaintAll();
    return true;
}

namespace {

// The column count of the layout for a schedule of n presentations.
int LayoutColumns(int fixedCols, int presentations, bool training) {
    // Fixed columns, repeat, start, the middle, limit and the correct column for training: F=1,
    // n=3 training gives 1+2+5+1+1=10.
    return fixedCols + 2 + MiddleColumns(presentations) + 1 + (training ? 1 : 0);
}

} // namespace

// Writes a schedule into a grid that already has its shape; out of range or a different shape
// returns false and leaves every cell alone.
bool ScheduleEditor::ShowSchedule(int tab) {
    if (tab < 0 || tab >= context.Project().GetScheduleCount())
        return false;
    CSchedule* schedule = context.Project().GetSchedule(tab);
    StringGrid* grid = c.asgdSchedule;
    const int fixedCols = grid->FixedCols();
    const int fixedRows = grid->FixedRows();
    const int n = schedule->GetStimulusCount();
    // Method 0 is the training layout with its extra correct-button column.
    const bool training = context.Project().GetMethod() == 0;
    // Hidden columns count: they are part of the layout, only not shown.
    if (grid->RowCount() != fixedRows + schedule->GetTrialCount() ||
        grid->ColCount() != LayoutColumns(fixedCols, n, training))
        return false;

    const QLocale locale = EditorLocale();
    // Right after the middle: F=1, n=3 gives 8.
    const int limitCol = fixedCols + 2 + MiddleColumns(n);
    grid->setUpdatesEnabled(false);
    // Straight into the cells, with one repaint at the end.
    const auto write = [grid](int col, int row, const QString& text) {
        // Writes go to the grid's data through RealRowIndex, not the cell setter, so nothing
        // repaints per cell.
        grid->Data().SetCell(col, grid->RealRowIndex(row), text);
    };
    for (int t = 0; t < schedule->GetTrialCount(); ++t) {
        const CTrial& trial = schedule->trials[static_cast<size_t>(t)];
        const int row = fixedRows + t;
        // A repeat of -1 is shown as the word that ReadCount maps back to -1.
        write(fixedCols, row, trial.repeatCount == -1 ? kInfinity : locale.toString(trial.repeatCount));
        // A start below one second (typing never gives one) is shown as it is: showing
        // it as one second would make the next save write that.
        write(fixedCols + 1, row, SecondsText(locale, trial.startWait));
        // With F=1 and n=3, stimuli land in columns 3, 5 and 7 and intervals in 4 and 6; the last
        // stimulus is followed by the limit, not an interval.
        for (int k = 1; k <= n; ++k) {
            // Every number is written, so no text of another schedule stays in the cell.
            const int stimulus = trial.stimuli[static_cast<size_t>(k - 1)];
            // An empty cell stands for -1, which RowReader::Stimulus reads back as -1.
            write(fixedCols + 2 * k, row, stimulus == -1 ? QString() : locale.toString(stimulus));
            if (k < n)
                write(fixedCols + 2 * k + 1, row,
                      SecondsText(locale, trial.intervals[static_cast<size_t>(k - 1)]));
        }
        write(limitCol, row, SecondsText(locale, trial.responseWait));
        if (training)
            write(limitCol + 1, row, locale.toString(trial.correctAnswer));
    }
    grid->setUpdatesEnabled(true);
    grid->RepaintAll();
    return true;
}

namespace {

// Reads the cells of one trial row; the column of the first cell that does not read is
// kept for the message that names it.
struct RowReader {
    // Holds the locale by reference, so the reader must not outlive the locale it was built with.
    const StringGrid* grid;
    const QLocale& locale;
    int row;
    // Stays -1 until a read fails.
    int unreadCol = -1;

    // The callers chain reads with &&, so nothing is read after the first failure and the column
    // kept is that of the first failure.
    bool Done(bool ok, int col) {
        if (!ok)
            unreadCol = col;
        return ok;
    }
    bool Count(int col, int& value) { return Done(ReadCount(locale, grid->Cell(col, row), value), col); }
    bool Seconds(int col, double& value) {
        return Done(ReadSeconds(locale, grid->Cell(col, row), value), col);
    }
    bool Integer(int col, int& value) { return Done(ReadInteger(locale, grid->Cell(col, row), value), col); }
    // An empty stimulus cell means no stimulus.
    bool Stimulus(int col, int& value) {
        if (grid->Cell(col, row).isEmpty()) {
            value = -1;
            return true;
        }
        return Integer(col, value);
    }
};

// NoMatch covers a tab out of range or a grid of another shape; Unread means a cell did not
// convert.
enum class ScheduleStore { Stored, NoMatch, Unread };

// The grid read into the tab's schedule; unread is the first cell that does not read.
ScheduleStore ReadScheduleGrid(CProject& project, const StringGrid* grid, int tab, QPoint& unread) {
    // Callers see (-1, -1) unless the result is Unread.
    unread = QPoint(-1, -1);
    if (tab < 0 || tab >= project.GetScheduleCount())
        return ScheduleStore::NoMatch;
    CSchedule* schedule = project.GetSchedule(tab);
    const int fixedCols = grid->FixedCols();
    const int fixedRows = grid->FixedRows();
    const int n = schedule->GetStimulusCount();
    const bool training = project.GetMethod() == 0;
    // The same shape test as ShowSchedule, so a grid only reads into the schedule it was shown
    // for.
    if (grid->RowCount() - fixedRows != schedule->GetTrialCount() ||
        grid->ColCount() != LayoutColumns(fixedCols, n, training))
        return ScheduleStore::NoMatch;

    // Every cell is read before anything is stored: a schedule is never half stored.
    const QLocale locale = EditorLocale();
    const int limitCol = fixedCols + 2 + MiddleColumns(n);
    // Reads go into a copy; if any cell fails the copy is dropped and the schedule keeps its old
    // values.
    std::vector<CTrial> trials = schedule->trials;
    for (int t = 0; t < schedule->GetTrialCount(); ++t) {
        CTrial& trial = trials[static_cast<size_t>(t)];
        RowReader read{grid, locale, fixedRows + t};
        // Each row reads left to right and stops at its first failing cell.
        bool ok = read.Count(fixedCols, trial.repeatCount) && read.Seconds(fixedCols + 1, trial.startWait);
        for (int k = 1; ok && k <= n; ++k) {
            ok = read.Stimulus(fixedCols + 2 * k, trial.stimuli[static_cast<size_t>(k - 1)]);
            if (ok && k < n)
                ok = read.Seconds(fixedCols + 2 * k + 1, trial.intervals[static_cast<size_t>(k - 1)]);
        }
        ok = ok && read.Seconds(limitCol, trial.responseWait);
        if (ok && training)
            ok = read.Integer(limitCol + 1, trial.correctAnswer);
        if (!ok) {
            // Grid coordinates: the column, and the row counted with the fixed rows.
            unread = QPoint(read.unreadCol, read.row);
            return ScheduleStore::Unread;
        }
    }
    // Element by element: the trials stay where they are for whoever holds them.
    for (size_t t = 0; t < trials.size(); ++t)
        schedule->trials[t] = std::move(trials[t]);
    return ScheduleStore::Stored;
}

} // namespace

// Only a full store is success; which cell failed is not passed on.
bool ScheduleEditor::StoreScheduleGrid(int tab) {
    QPoint unread;
    return ReadScheduleGrid(context.Project(), c.asgdSchedule, tab, unread) == ScheduleStore::Stored;
}

// Only an unreadable cell gives false; a tab out of range or a grid of another shape counts as
// nothing to store, so callers carry on.
bool ScheduleEditor::StoreShownSchedule() {
    QPoint unread;
    if (ReadScheduleGrid(context.Project(), c.asgdSchedule, c.tabSchedule->currentIndex(), unread) !=
        ScheduleStore::Unread)
        return true;
    // The cell is left as typed and the cursor put on it, so it can be mended at once.
    StringGrid* grid = c.asgdSchedule;
    // A hidden column cannot take the cursor, so the cursor stays where it is.
    if (!grid->IsHiddenColumn(unread.x()))
        grid->SetCurrentCell(unread.x(), unread.y());
    // Headers break their lines; the message names them on one.
    const QString header = grid->Cell(unread.x(), 0).simplified();
    // The message gets the row's heading from column 0 and the column's header.
    UiServices::Get().MessageText(
        context.Window(), MainWindowTexts::Ids("ScheduleCellUnread").arg(grid->Cell(0, unread.y()), header),
        QStringLiteral("Tamvik"), UiServices::Kind::Warning, UiServices::Buttons::Ok);
    return false;
}

// Resizes the schedule and gives new positions default values; the grid is not touched. Only
// growth in trials, in presentations, or in both sets values here.
bool ScheduleEditor::SetScheduleSize(int tab, int trials, int presentations) {
    if (tab < 0 || tab >= context.Project().GetScheduleCount())
        return false;
    CSchedule* schedule = context.Project().GetSchedule(tab);
    const int oldTrials = schedule->GetTrialCount();
    const int oldPresentations = schedule->GetStimulusCount();
    schedule->SetTrialCount(trials);
    schedule->SetStimulusCount(presentations);

    const bool moreTrials = trials > oldTrials;
    const bool morePresentations = presentations > oldPresentations;
    // New trials: one repeat, one second to start and to answer, no correct button (-1).
    auto newTrialDefaults = [](CTrial& trial) {
        trial.repeatCount = 1;
        trial.startWait = 1.0;
        trial.responseWait = 1.0;
        trial.correctAnswer = -1;
    };
    // Stimuli from fromStimulus and intervals from fromInterval (at least 0) are cleared to -1 and
    // set to one second; with count 3 and both from 0, stimuli 0 to 2 and intervals 0 and 1 are
    // set.
    auto newPositions = [](CTrial& trial, int fromStimulus, int fromInterval, int count) {
        for (int k = fromStimulus; k < count; ++k)
            trial.stimuli[static_cast<size_t>(k)] = -1;
        for (int k = std::max(fromInterval, 0); k < count - 1; ++k)
            trial.intervals[static_cast<size_t>(k)] = 1.0;
    };
    if (moreTrials && morePresentations) {
        // With both growing, only the new trials are filled, and only from the old presentation
        // count on.
        for (int t = oldTrials; t < trials; ++t) {
            CTrial& trial = schedule->trials[static_cast<size_t>(t)];
            newTrialDefaults(trial);
            newPositions(trial, oldPresentations, oldPresentations, presentations);
        }
    } else if (moreTrials && presentations == oldPresentations) {
        // Only trials grow: each new trial is filled at every position.
        for (int t = oldTrials; t < trials; ++t) {
            CTrial& trial = schedule->trials[static_cast<size_t>(t)];
            newTrialDefaults(trial);
            newPositions(trial, 0, 0, presentations);
        }
    } else if (morePresentations && trials == oldTrials) {
        // Only presentations grow: every trial gets -1 in its new stimulus slots.
        for (CTrial& trial : schedule->trials) {
            for (int k = oldPresentations; k < presentations; ++k)
                trial.stimuli[static_cast<size_t>(k)] = -1;
            // fromStimulus equals count, so only intervals change: from the one after the old last
            // stimulus on. Going from 2 to 4 sets intervals 1 and 2; from 0 presentations there
            // was no last stimulus, so none is set.
            if (oldPresentations > 0)
                newPositions(trial, presentations, oldPresentations - 1, presentations);
        }
    }
    return true;
}

// Only under the selfTraining setting; from column 1 on, every column with an empty header or the
// correct-button header is hidden.
void ScheduleEditor::HideAnswerColumns() {
    if (!context.Settings().selfTraining)
        return;
    const QString correct = MainWindowTexts::Ids("IDS_10");
    for (int col = 1; col < c.asgdSchedule->ColCount(); ++col) {
        const QString header = c.asgdSchedule->Cell(col, 0);
        if (header.isEmpty() || header == correct)
            c.asgdSchedule->HideColumn(col);
    }
}

// A range is valid when ScheduleRangeFault gives no text.
bool ScheduleEditor::ValidateScheduleRange(int schedule, int firstTrial, int lastTrial) {
    return ScheduleRangeFault(context.Project(), schedule, firstTrial, lastTrial).isEmpty();
}

// Shuffles every trial of the shown tab in the project, then redraws the grid from it.
void ScheduleEditor::RandomizeTrials() {
    const int tab = c.tabSchedule->currentIndex();
    if (tab < 0 || tab >= context.Project().GetScheduleCount())
        return;
    CSchedule* schedule = context.Project().GetSchedule(tab);
    if (schedule->GetTrialCount() == 0)
        return;
    schedule->ShuffleTrials(0, schedule->GetTrialCount() - 1);
    const CExpTraining* training = context.Project().GetExperimentParameter()->GetTraining();
    // Only for method 0 with more than two button labels are the shuffled trials passed to
    // SpreadCorrectAnswers.
    if (context.Project().GetMethod() == 0 && training && training->buttonLabels.size() > 2)
        SpreadCorrectAnswers(schedule->trials);
    // The grid is rewritten from the schedule, so cell texts not yet stored are replaced.
    ShowSchedule(tab);
    emit CorrectAnswersChanged(*schedule);
}

bool ScheduleEditor::SchedulePlayShown() const {
    // An open test run always counts as shown; otherwise the sequencer must run and be playing a
    // schedule.
    if (audition.TestRunOpen())
        return true;
    return !NothingRuns(audition.SequencerState()) && audition.PlayedSchedule() != nullptr;
}

bool ScheduleEditor::ScheduleCellHighlighted(int col, int row) const {
    const RunState& run = audition.Run();
    if (run.playColumn < 0 || run.playRow < 0)
        return false;
    // The playing cell, its row's heading and its column's header are lit.
    if (!((col == run.playColumn && row == run.playRow) || (col == 0 && row == run.playRow) ||
          (col == run.playColumn && row == 0)))
        return false;
    return SchedulePlayShown();
}

void ScheduleEditor::asgdScheduleGetCellColor(int col, int row, QColor& background, QColor& text) {
    if (!ScheduleCellHighlighted(col, row))
        return;
    // Colours are only set for lit cells; other cells keep the ones passed in.
    const QPalette palette = QApplication::palette();
    background = palette.color(QPalette::ToolTipBase);
    text = palette.color(QPalette::ToolTipText);
}

void ScheduleEditor::actSdlListListenExecute() {
    // When the stimulus list grid has focus, Listen plays from that list instead.
    if (context.ControlActive(stimulusList->Grid())) {
        stimulusList->actStmListListenExecute();
        return;
    }
    const int tab = c.tabSchedule->currentIndex();
    // An unreadable cell stops here; the message and cursor come from StoreShownSchedule.
    if (!StoreShownSchedule())
        return;
    stimulusList->StoreStimulusComments();
    parameterPanel->SaveParameterPanel();

    // A selection that takes in the header row (Select All does) means its trials.
    const QRect selection = c.asgdSchedule->Selection();
    const int fixedRows = c.asgdSchedule->FixedRows();
    // The selection is clipped to data rows: rows 0 to 5 with one fixed row give trials 0 to 4.
    const int first = std::max(selection.top(), fixedRows);
    const int last = std::min(selection.bottom(), c.asgdSchedule->RowCount() - 1);
    if (!ValidateScheduleRange(tab, first - fixedRows, last - fixedRows)) {
        MainWindowTexts::ShowMessage(context.Window(), "IDS_321", UiServices::Kind::Warning);
        return;
    }
    // A stimulus the device cannot play is named before the run starts, not met halfway.
    const CSchedule* schedule = context.Project().GetSchedule(tab);
    // Indexed by stimulus number from 1 to the stimulus count; slot 0 and numbers outside that
    // range, -1 for an empty slot among them, are skipped.
    std::vector<bool> checked(size_t(context.Project().GetStimuli()->GetCount()) + 1);
    std::vector<int> numbers;
    // The trial count bounds the loop as well, in case the grid has more rows than the schedule.
    for (int trial = first - fixedRows; trial <= last - fixedRows && trial < schedule->GetTrialCount();
         ++trial) {
        for (int number : schedule->trials[size_t(trial)].stimuli) {
            if (number < 1 || size_t(number) >= checked.size() || checked[size_t(number)])
                continue;
            checked[size_t(number)] = true;
            // Each number is collected once, in the order it first appears.
            numbers.push_back(number);
        }
    }
    // The range text uses grid rows, fixed rows included, not trial indices.
    const QString range = QString::number(first) + QLatin1Char('-') + QString::number(last);
    CheckThenAudition(context.Window(), audition, context.Project(), numbers, [this, tab, range] {
        // The schedule is fetched again by tab when the play starts.
        return audition.PlaySchedule(context.Project().GetSchedule(tab), range);
    });
}

void ScheduleEditor::popSdlListMenuPopup() {
    // The sequencer state is kept as the menu opens.
    listMenuState = audition.SequencerState();
}

void ScheduleEditor::actFilePrintSdlExecute() {
    host.PrintListGrid(c.asgdSchedule, "IDS_336", "Schedule List is in press... - Tamvik");
}

void ScheduleEditor::actFileExportSdlExecute() {
    // Export only runs when every cell of the shown schedule reads.
    if (!StoreShownSchedule())
        return;
    host.ExportListGrid(c.asgdSchedule, "Schedule");
}

std::vector<std::vector<QString>> ScheduleEditor::ShownRows() const {
    const StringGrid* grid = c.asgdSchedule;
    std::vector<std::vector<QString>> rows;
    // From row 1 on, every column including hidden ones, with the text as shown.
    for (int row = 1; row < grid->RowCount(); ++row) {
        std::vector<QString> cells;
        for (int col = 0; col < grid->ColCount(); ++col)
            cells.push_back(grid->Cell(col, row));
        rows.push_back(std::move(cells));
    }
    return rows;
}

int ScheduleEditor::StimulusShownAt(int col, int row) const {
    bool isNumber = false;
    // QString::toInt reads without the locale; anything that is not a whole number, an empty cell
    // too, gives -1.
    const int number = c.asgdSchedule->Cell(col, row).trimmed().toInt(&isNumber);
    return isNumber ? number : -1;
}

void ScheduleEditor::ShowLastColumn() {
    c.asgdSchedule->UnHideColumn(c.asgdSchedule->ColCount() - 1);
}

void ScheduleEditor::ClearGrid() {
    c.asgdSchedule->ClearNormalCells();
}

// The fixed headings, then the stimulus and interval columns of the presentations shown.
void ScheduleEditor::RelabelHeadings() {
    StringGrid* grid = c.asgdSchedule;
    const int method = context.Project().GetMethod();
    const int fixed = grid->FixedCols();
    grid->SetCell(fixed, 0, MainWindowTexts::Ids("IDS_7"));
    grid->SetCell(fixed + 1, 0, MainWindowTexts::Ids("IDS_8"));
    const QString firstHeader = MainWindowTexts::Ids("IDS_7");
    grid->horizontalHeader()->setDefaultSectionSize(
        grid->fontMetrics().horizontalAdvance(firstHeader.left(firstHeader.indexOf(QLatin1Char('[')))) + 8);
    // A negative method has no presentation columns: the limit header comes straight after start.
    if (method < 0) {
        grid->SetCell(fixed + 2, 0, MainWindowTexts::Ids("IDS_9"));
    } else {
        // The presentation count comes from the count control, not from the schedule.
        const int n = c.updPrsNumber->Position();
        int col = fixed + 2;
        for (int k = 1; k <= n; ++k) {
            grid->SetCell(col++, 0,
                          MainWindowTexts::Ids("IDS_6") + QString::number(k) + QStringLiteral("\r\n[ID]"));
            if (k < n)
                grid->SetCell(col++, 0,
                              MainWindowTexts::Ids("IDS_422") + QString::number(k) +
                                  MainWindowTexts::Ids("IDS_423"));
        }
        grid->SetCell(col++, 0, MainWindowTexts::Ids("IDS_9"));
        // Method 0 adds the correct-button header after the limit.
        if (method == 0)
            grid->SetCell(col, 0, MainWindowTexts::Ids("IDS_10"));
    }
    // Row headings are renumbered from 1 for every data row.
    for (int row = grid->FixedRows(); row < grid->RowCount(); ++row)
        grid->SetCell(0, row, MainWindowTexts::Ids("IDS_11") + QString::number(row - grid->FixedRows() + 1));
    FitRowHeadings(grid);
}
