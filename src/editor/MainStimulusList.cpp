// The stimulus list: the WAV acceptance rule, the grid's exchange with the project, its
// playback highlight and its audition command.
#include "CWaveFileIF.h"
#include "Cexectable.h"
#include "EditorShared.h"
#include "MainUnit.h"
#include "StimulusPlayback.h"
#include "StringGrid.h"

#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QPalette>

// Hands the selected output device's formats to CheckWaveFileForDevice and passes the four
// out-pointers through unchanged. DropWaveFiles passes nullptr for all four, so it only asks
// whether the file suits the device.
bool TfrmMain::ProbeWaveFile(const QString& path, int* channels, int* bitsPerSample, int* sampleRate,
                             uint32_t* frames) {
    return CheckWaveFileForDevice(outputDevice().Selection().deviceFormats, path, channels, bitsPerSample,
                                  sampleRate, frames);
}

// First sets the project's stimulus count to the grid's data rows, then copies column 2 into each
// stimulus, with grid row n feeding stimulus n-1. The GetCount bound keeps the copy inside the
// list, and the result is always true.
bool TfrmMain::StoreStimulusComments() {
    const WaitCursor wait;
    const int rows = asgdStimulus->RowCount() - asgdStimulus->FixedRows();
    project.SetStimulusCount(rows);
    CStimuli* stimuli = project.GetStimuli();
    for (int n = 1; n <= rows && n <= stimuli->GetCount(); ++n)
        (*stimuli)[n - 1].comment = asgdStimulus->Cell(2, n);
    return true;
}

// Writes nothing and returns false unless the grid already has exactly one data row per stimulus.
// InsertRow and DeleteRow therefore resize the grid before calling this.
bool TfrmMain::ShowStimulusList() {
    CStimuli* stimuli = project.GetStimuli();
    if (asgdStimulus->RowCount() - asgdStimulus->FixedRows() != stimuli->GetCount())
        return false;
    // Updates stay off while every row is written, so the grid repaints once at the end rather
    // than per cell.
    asgdStimulus->setUpdatesEnabled(false);
    for (int n = 1; n <= stimuli->GetCount(); ++n) {
        const CStimulus& stimulus = (*stimuli)[n - 1];
        const int row = asgdStimulus->RealRowIndex(n);
        asgdStimulus->Data().SetCell(1, row, FileNamePart(stimulus.orgFileName));
        asgdStimulus->Data().SetCell(2, row, stimulus.comment);
    }
    asgdStimulus->setUpdatesEnabled(true);
    asgdStimulus->RepaintAll();
    // The card shows this list now, not the one before.
    ShowCard(asgdStimulus->Row(), stimuli->GetCount());
    return true;
}

// Equal counts return at once, without even marking the project modified. Rows past the new count
// are cleared before the row count shrinks. New rows get the IDS_6 text plus their number, so
// growing from 3 to 5 labels rows 4 and 5.
bool TfrmMain::ResizeStimulusGrid(int oldCount, int newCount) {
    if (oldCount == newCount)
        return true;
    projectModified = true;
    stimulusUndoAvailable = false;
    asgdStimulus->setUpdatesEnabled(false);
    const int fixed = asgdStimulus->FixedRows();
    const int currentCol = asgdStimulus->Col();
    const int currentRow = asgdStimulus->Row();
    for (int row = newCount + 1; row <= oldCount; ++row)
        asgdStimulus->Data().ClearRow(row);
    asgdStimulus->SetRowCount(fixed + newCount);
    // The comment snapshot follows the row count, so the size check in UndoStimuli still matches
    // after a resize; a negative count leaves it empty.
    stimulusUndo.resize(static_cast<size_t>(std::max(newCount, 0)));
    for (int n = oldCount + 1; n <= newCount; ++n)
        asgdStimulus->Data().SetCell(0, n, Ids("IDS_6") + QString::number(n));
    FitRowHeadings(asgdStimulus);
    // The new row count resets the view; the cursor stays where it was, or on the last row.
    if (currentRow >= fixed && newCount > 0)
        asgdStimulus->SetCurrentCell(currentCol, std::min(currentRow, fixed + newCount - 1));
    asgdStimulus->setUpdatesEnabled(true);
    asgdStimulus->RepaintAll();
    return true;
}

// Only the row recorded as playing is lit. It stays lit while a test run window exists, or while
// the sequencer is in any state other than idle or one of the two ended states.
bool StimulusRowHighlighted(const TfrmMain& w, int row) {
    if (w.Run().playStimulusRow < 0 || row != w.Run().playStimulusRow)
        return false;
    const int state = w.audition().SequencerState();
    return w.TestRunWindow() != nullptr ||
           !(state == ExecIdle || state == ExecListEnded || state == ExecScheduleEnded);
}

// Rows that are not lit keep the colours the caller passed in.
void TfrmMain::asgdStimulusGetCellColor(int, int row, QColor& background, QColor& text) {
    if (!StimulusRowHighlighted(*this, row))
        return;
    const QPalette palette = QApplication::palette();
    background = palette.color(QPalette::ToolTipBase);
    text = palette.color(QPalette::ToolTipText);
}

// Comments are stored first so the player sees the grid's edits. Every selected row needs a
// registered, playable file, or nothing plays. Selected rows 2 to 4 go to PlayList as the range
// "2-4".
void TfrmMain::actStmListListenExecute() {
    const QRect selection = asgdStimulus->Selection();
    StoreStimulusComments();
    CStimuli* stimuli = project.GetStimuli();
    for (int row = selection.top(); row <= selection.bottom(); ++row) {
        if (row < 1 || row > stimuli->GetCount() || (*stimuli)[row - 1].fileName.isEmpty()) {
            ShowMessage("IDS_318", UiServices::Kind::Warning);
            return;
        }
        if (!audition().CheckPlayable(row))
            return;
    }
    const QString range =
        QString::number(selection.top()) + QLatin1Char('-') + QString::number(selection.bottom());
    if (!audition().PlayList(stimuli, range))
        ShowMessage("IDS_319", UiServices::Kind::Error);
}

// UpdateStimulusActions treats only a Tag of 0 as idle, so any other sequencer state disables the
// list's commands while the menu is used.
void TfrmMain::popStmMenuPopup() {
    popStmMenu->setProperty("Tag", audition().SequencerState());
}
