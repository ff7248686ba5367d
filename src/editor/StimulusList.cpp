// The stimulus list: its controls, the WAV acceptance rule, the grid's exchange with the
// project, its playback highlight, its audition command and the enabling of its commands.
#include "StimulusList.h"

#include "CWaveFileIF.h"
#include "CardUnit.h"
#include "Cexectable.h"
#include "CountEditor.h"
#include "Cproject.h"
#include "EditorControlParts.h"
#include "EditorShared.h"
#include "MainWindowTexts.h"
#include "Named.h"
#include "RunState.h"
#include "RunWindowMessages.h"
#include "StimulusPlayCheck.h"
#include "StimulusPlayback.h"
#include "StringGrid.h"
#include "TextTable.h"
#include "UnplayableStimulus.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLayout>
#include <QMenu>
#include <QPalette>
#include <utility>

using MainWindowTexts::Ids;

// The window is the QObject parent. The two lambdas run later; each pairs the project's identity
// with a number: the copy run's number for copyChecks, and for cardFormat the shown card's number,
// or 0 while no card window exists.
StimulusList::StimulusList(OwnerContext& context, Host& host, EditorAudition& audition,
                           const OutputSelection& output, OperatorLogin& login, QFrame* panel)
    : QObject(context.Window()), context(context), host(host), audition(audition), output(output),
      login(login), copyChecks([this] {
          // this->context names the member, because the constructor's parameter of the same name
          // is not captured.
          return WaveHeaderBatch::Subject{this->context.Project().Identity(), CopyRunNumber()};
      }),
      cardFormat([this] {
          return WaveHeaderBatch::Subject{this->context.Project().Identity(),
                                          frmCard ? uint64_t(frmCard->Shown().number) : 0};
      }) {
    QWidget* window = context.Window();
    // The actions must exist before CreateControls and ConnectCommands, which attach them to popup
    // items and handlers.
    for (auto [action, name] :
         {std::pair{&actStmListClear, "actStmListClear"}, std::pair{&actStmListDelRow, "actStmListDelRow"},
          std::pair{&actStmListInsRow, "actStmListInsRow"}, std::pair{&actStmListListen, "actStmListListen"},
          std::pair{&actStmListSelectAll, "actStmListSelectAll"},
          std::pair{&actStmListShowCard, "actStmListShowCard"},
          std::pair{&actStmListExportWav, "actStmListExportWav"}})
        *action = Named(new QAction(window), name);
    CreateControls(panel);
    ConnectCommands();
}

void StimulusList::CreateControls(QFrame* panel) {
    // The count editor above the list.
    auto* pnlStmNumber = Named(new QWidget(panel), "pnlStmNumber");
    auto* stmNumberLayout = new QHBoxLayout(pnlStmNumber);
    stmNumberLayout->setContentsMargins(0, 0, 0, 0);
    stmNumberLayout->addWidget(
        MakeCountRow(pnlStmNumber, "edtStmNumber", "updStmNumber", edtStmNumber, updStmNumber));
    panel->layout()->addWidget(pnlStmNumber);
    // Three columns and eleven rows with one fixed row leave ten data rows, headed from 1 to 10.
    asgdStimulus = MakeEditorGrid(panel, "asgdStimulus", 3, 11, 1);
    for (int row = 1; row < asgdStimulus->RowCount(); ++row)
        asgdStimulus->SetCell(0, row, Ids("IDS_6") + QString::number(row));
    // Both this colour callback and the bold callback below ask StimulusRowHighlighted, so the row
    // being played is coloured and bold together.
    asgdStimulus->getCellColor = [this](int col, int row, QColor& background, QColor& text) {
        asgdStimulusGetCellColor(col, row, background, text);
    };
    asgdStimulus->isBoldCell = [this](int, int row) { return StimulusRowHighlighted(row); };
    // With a custom policy the grid emits a request instead of showing the default menu.
    asgdStimulus->setContextMenuPolicy(Qt::CustomContextMenu);
    panel->layout()->addWidget(asgdStimulus);

    popStmMenu = MakePopupMenu(context.Window(), "popStmMenu");
    MakePopupItem(popStmMenu, "popStmListListen", actStmListListen);
    MakePopupItem(popStmMenu, "popStmListShowCard", actStmListShowCard);
    popStmMenu->addSeparator();
    MakePopupItem(popStmMenu, "popStmListInsRow", actStmListInsRow);
    MakePopupItem(popStmMenu, "popStmListDelRow", actStmListDelRow);
    popStmMenu->addSeparator();
    MakePopupItem(popStmMenu, "popStmListClear", actStmListClear);
    MakePopupItem(popStmMenu, "popStmListSelectAll", actStmListSelectAll);
    popStmMenu->addSeparator();
    MakePopupItem(popStmMenu, "popStmListExportWav", actStmListExportWav);
}

void StimulusList::SetCountEnabled(bool enabled) {
    countHeld = !enabled;
    UpdateCount();
}

void StimulusList::HoldForSave(bool held) {
    saveHeld = held;
    UpdateCount();
    UpdateCommands();
}

void StimulusList::UpdateCount() {
    // The count controls stay enabled only while none of the four holds applies: disabled from
    // outside, held for a save, a comment being edited, or a copy run.
    const bool enabled = !countHeld && !saveHeld && !commentEditing && !copyRun;
    edtStmNumber->setEnabled(enabled);
    updStmNumber->setEnabled(enabled);
}

QList<QWidget*> StimulusList::CountControls() const {
    return {edtStmNumber, updStmNumber};
}

void StimulusList::SetUp(int maxStimuli) {
    const int rowHeight = asgdStimulus->fontMetrics().height() + 5;
    asgdStimulus->SetColCount(asgdStimulus->FixedCols() + 2);
    // The project's count follows the grid's data rows, which is the row count less its one
    // heading row.
    context.Project().SetStimulusCount(asgdStimulus->RowCount() - 1);
    asgdStimulus->SetCell(0, 0, QString());
    asgdStimulus->SetCell(1, 0, Ids("IDS_4"));
    asgdStimulus->SetCell(2, 0, Ids("IDS_5"));
    asgdStimulus->verticalHeader()->setDefaultSectionSize(rowHeight);
    updStmNumber->SetRange(1, maxStimuli);
    // The starting count is at most 10; with a maximum of 4 it is 4.
    SetCountQuietly(updStmNumber, edtStmNumber, std::min(10, maxStimuli));
    const QString widest = Ids("IDS_6") + QString::number(maxStimuli);
    // Column 0 is sized to the widest possible heading, the word plus maxStimuli, with 4 pixels to
    // spare.
    asgdStimulus->SetColWidth(0, asgdStimulus->fontMetrics().horizontalAdvance(widest) + 4);
    UpdateCommands();
}

void StimulusList::Reset(int count) {
    CancelCopy(); // the drop's copies were meant for the project before
    // The undo snapshot shrinks to a single entry.
    stimulusUndo.resize(1);
    asgdStimulus->ClearNormalCells();
    ResizeStimulusGrid(0, count);
    context.Project().SetStimulusCount(count);
    SetCountQuietly(updStmNumber, edtStmNumber, count);
    ShowCard(asgdStimulus->Row(), count); // the card shows the new, empty list
}

void StimulusList::Load() {
    CancelCopy(); // the drop's copies were meant for the project before
    const int stimuli = context.Project().GetStimuli()->GetCount();
    stimulusUndo.resize(1);
    asgdStimulus->ClearNormalCells();
    ResizeStimulusGrid(0, stimuli);
    SetCountQuietly(updStmNumber, edtStmNumber, stimuli);
    ShowStimulusList();
}

void StimulusList::Refresh() {
    CancelCopy(); // the drop's copies were meant for the project before
    const int count = context.Project().GetStimuli()->GetCount();
    // The grid resizes from the count the counter shows now to the project's count; equal counts
    // change nothing.
    ResizeStimulusGrid(updStmNumber->Position(), count);
    SetCountQuietly(updStmNumber, edtStmNumber, count);
    ShowStimulusList();
}

void StimulusList::Relabel() {
    asgdStimulus->SetCell(1, 0, Ids("IDS_4"));
    asgdStimulus->SetCell(2, 0, Ids("IDS_5"));
    // Headings are renumbered from 1 at the first data row.
    for (int row = asgdStimulus->FixedRows(); row < asgdStimulus->RowCount(); ++row)
        asgdStimulus->SetCell(0, row, Ids("IDS_6") + QString::number(row - asgdStimulus->FixedRows() + 1));
    FitRowHeadings(asgdStimulus);
    popStmMenu->setTitle(EditorCaption(popStmMenu->objectName()));
}

void StimulusList::SaveUndo() {
    // The max guards against a grid with fewer rows than fixed rows.
    const int rows = std::max(DataRows(), 0);
    // The snapshot follows the grid rather than failing when the two disagree.
    stimulusUndo.resize(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r)
        stimulusUndo[static_cast<size_t>(r)] =
            asgdStimulus->Cell(asgdStimulus->FixedCols() + 1, asgdStimulus->FixedRows() + r);
}

void StimulusList::SetUndoAvailable(bool available) {
    stimulusUndoAvailable = available;
}

int StimulusList::DataRows() const {
    return asgdStimulus->RowCount() - asgdStimulus->FixedRows();
}

int StimulusList::CurrentStimulus() const {
    // Gives a 1-based number; a cursor on the heading row gives 0.
    return asgdStimulus->Row() - asgdStimulus->FixedRows() + 1;
}

bool StimulusList::StoreStimulusComments() {
    const WaitCursor wait;
    const int rows = DataRows();
    CProject& project = context.Project();
    // The project's count is set to the grid's rows first, so comments are copied from column 2
    // for rows 1 up to the smaller of the two counts; the method always returns true.
    project.SetStimulusCount(rows);
    CStimuli* stimuli = project.GetStimuli();
    for (int n = 1; n <= rows && n <= stimuli->GetCount(); ++n)
        (*stimuli)[n - 1].comment = asgdStimulus->Cell(2, n);
    return true;
}

bool StimulusList::ShowStimulusList() {
    CStimuli* stimuli = context.Project().GetStimuli();
    // When the counts disagree the grid is left untouched and false is returned.
    if (DataRows() != stimuli->GetCount())
        return false;
    // Repainting is off during the fill, and a single repaint follows it.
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

bool StimulusList::ResizeStimulusGrid(int oldCount, int newCount) {
    // Equal counts return at once, without marking the project modified.
    if (oldCount == newCount)
        return true;
    context.SetModified(true);
    stimulusUndoAvailable = false;
    asgdStimulus->setUpdatesEnabled(false);
    const int fixed = asgdStimulus->FixedRows();
    const int currentCol = asgdStimulus->Col();
    const int currentRow = asgdStimulus->Row();
    // Shrinking from 10 to 7 clears rows 8, 9 and 10 before they are cut off.
    for (int row = newCount + 1; row <= oldCount; ++row)
        asgdStimulus->Data().ClearRow(row);
    asgdStimulus->SetRowCount(fixed + newCount);
    // The undo snapshot follows the new count.
    stimulusUndo.resize(static_cast<size_t>(std::max(newCount, 0)));
    // Growing from 7 to 9 gives rows 8 and 9 their headings.
    for (int n = oldCount + 1; n <= newCount; ++n)
        asgdStimulus->Data().SetCell(0, n, Ids("IDS_6") + QString::number(n));
    FitRowHeadings(asgdStimulus);
    // The new row count resets the view; the cursor stays where it was, or on the last row.
    if (currentRow >= fixed && newCount > 0)
        asgdStimulus->SetCurrentCell(currentCol, std::min(currentRow, fixed + newCount - 1));
    asgdStimulus->setUpdatesEnabled(true);
    asgdStimulus->RepaintAll();
    UpdateCommands();
    return true;
}

bool StimulusList::StimulusRowHighlighted(int row) const {
    // A row is highlighted only while it is the recorded play row (0 or more) and either a test
    // run is open or the sequencer is not idle.
    const int playRow = audition.Run().playStimulusRow;
    if (playRow < 0 || row != playRow)
        return false;
    return audition.TestRunOpen() || !NothingRuns(audition.SequencerState());
}

void StimulusList::asgdStimulusGetCellColor(int, int row, QColor& background, QColor& text) {
    if (!StimulusRowHighlighted(row))
        return;
    // The highlight takes the tooltip colours from the application palette.
    const QPalette palette = QApplication::palette();
    background = palette.color(QPalette::ToolTipBase);
    text = palette.color(QPalette::ToolTipText);
}

void StimulusList::actStmListListenExecute() {
    // The selection is read before the comments are stored, and grid rows serve as 1-based
    // stimulus numbers.
    const QRect selection = asgdStimulus->Selection();
    StoreStimulusComments();
    CProject& project = context.Project();
    CStimuli* stimuli = project.GetStimuli();
    std::vector<int> numbers;
    for (int row = selection.top(); row <= selection.bottom(); ++row) {
        // Any selected row outside the list or without a file name stops the audition with a
        // warning, so none of the selection plays.
        if (row < 1 || row > stimuli->GetCount() || (*stimuli)[row - 1].fileName.isEmpty()) {
            MainWindowTexts::ShowMessage(context.Window(), "IDS_318", UiServices::Kind::Warning);
            return;
        }
        numbers.push_back(row);
    }
    // A selection of rows 2 to 5 gives the range "2-5".
    const QString range =
        QString::number(selection.top()) + QLatin1Char('-') + QString::number(selection.bottom());
    CheckThenAudition(context.Window(), audition, project, numbers,
                      [this, range] { return audition.PlayList(context.Project().GetStimuli(), range); });
}

void StimulusList::popStmMenuPopup() {
    // The sequencer state is captured when the menu pops up, and the commands are enabled only
    // while it is 0.
    popupState = audition.SequencerState();
    UpdateCommands();
}

void StimulusList::UpdateCommands() {
    const bool idle = popupState == 0 && context.EditorIdle() && !copyRun;
    const bool active = idle && context.ControlActive(asgdStimulus);
    actStmListClear->setEnabled(active);
    actStmListSelectAll->setEnabled(active);
    bool allRegistered = true;
    const QRect selection = asgdStimulus->Selection();
    const CStimuli* stimuli = context.Project().GetStimuli();
    for (int row = selection.top(); row <= selection.bottom(); ++row) {
        // One unregistered or out-of-range row disables Listen; an empty selection leaves
        // allRegistered true.
        if (row < 1 || row > stimuli->GetCount() || (*stimuli)[row - 1].fileName.isEmpty()) {
            allRegistered = false;
            break;
        }
    }
    actStmListListen->setEnabled(active && !audition.Run().cardPlaying && allRegistered);
    const bool onRow = asgdStimulus->Row() >= asgdStimulus->FixedRows();
    // Deleting needs at least two stimuli, and inserting needs the counter below its maximum; both
    // need the cursor on a data row.
    actStmListDelRow->setEnabled(idle && onRow && stimuli->GetCount() >= 2);
    actStmListInsRow->setEnabled(idle && onRow && updStmNumber->Position() < updStmNumber->Max());
    // The WAV copies: only file names are selected and each of them names a registered file.
    bool files = selection.left() == 1 && selection.right() == 1 && selection.top() >= 1;
    for (int row = selection.top(); files && row <= selection.bottom(); ++row)
        files = row <= stimuli->GetCount() && !(*stimuli)[row - 1].fileName.isEmpty();
    actStmListExportWav->setEnabled(active && files);
    // Show Card is offered only while a card window exists and is not already shown.
    actStmListShowCard->setEnabled(frmCard != nullptr && !cardShown);
}
