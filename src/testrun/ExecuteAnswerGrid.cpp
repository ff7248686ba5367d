// The answer grid of the test-run window: layout, answerer columns, row selection,
// colours and the display order of terminal columns.
#include "ExecuteAnswerGrid.h"

#include "Csch.h"
#include "ExecuteUnit.h"
#include "Named.h"
#include "StringGrid.h"
#include "TextTable.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLocale>
#include <QPalette>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Looks up a text of the test-run window's section by its key.
QString Ids(const char* key) {
    return TextTable::Instance().Text(QStringLiteral("TfrmExecute"), QString::fromLatin1(key));
}

// The current locale's decimal point, passed to the percentage texts so shares are written the way
// the user reads numbers.
QChar DecimalSeparator() {
    return QLocale().decimalPoint().at(0);
}

// Widths and hidden columns, which a change of the grid's size does not keep.
struct ColumnLayout {
    std::vector<bool> hidden;
    std::vector<int> widths;

    explicit ColumnLayout(const StringGrid& grid) {
        for (int col = 0; col < grid.ColCount(); ++col) {
            hidden.push_back(grid.IsHiddenColumn(col));
            widths.push_back(grid.ColWidth(col));
        }
    }
    // Puts column `from` of the saved layout on column `to`.
    void Apply(StringGrid& grid, int from, int to) const {
        // A source column the snapshot never had, such as one just added, leaves the target column
        // as the grid made it.
        if (from < 0 || size_t(from) >= widths.size())
            return;
        if (hidden[size_t(from)])
            grid.HideColumn(to);
        else
            grid.UnHideColumn(to);
        grid.SetColWidth(to, widths[size_t(from)]);
    }
};

// An answerer's column: its usual width, or what its heading and subject id need.
void FitAnswererColumn(StringGrid& grid, int col) {
    // Only rows 0 and 1 are measured: the heading with the terminal's number and the subject id.
    // Example: texts 40 and 70 pixels wide give max(64, 70 + 12) = 82.
    constexpr int usualWidth = 64;
    const QFontMetrics metrics(grid.font());
    int width = 0;
    for (int row = 0; row < std::min(2, grid.RowCount()); ++row)
        width = std::max(width, metrics.horizontalAdvance(grid.Cell(col, row)));
    grid.SetColWidth(col, std::max(usualWidth, width + 12));
}

} // namespace

ExecuteAnswerGrid::ExecuteAnswerGrid(Host& host, QWidget* pages) : host(host), pages(pages) {
    // The question grid lies under the answer grid.
    auto* stack = new QStackedLayout(pages);
    // StackAll keeps both pages in place, one over the other; setting the response page current
    // below puts the answer grid on top.
    stack->setStackingMode(QStackedLayout::StackAll);
    pnlQuestion = Named(new QWidget(pages), "pnlQuestion");
    (new QVBoxLayout(pnlQuestion))->setContentsMargins(0, 0, 0, 0);
    asgdQuestion = Named(new StringGrid(pnlQuestion), "asgdQuestion");
    pnlQuestion->layout()->addWidget(asgdQuestion);
    pnlResponse = Named(new QWidget(pages), "pnlResponse");
    (new QVBoxLayout(pnlResponse))->setContentsMargins(0, 0, 0, 0);
    asgdResponse = Named(new StringGrid(pnlResponse), "asgdResponse");
    pnlResponse->layout()->addWidget(asgdResponse);
    stack->addWidget(pnlQuestion);
    stack->addWidget(pnlResponse);
    stack->setCurrentWidget(pnlResponse);

    // The answer grid: labels and captions fixed, nothing editable, no context menu.
    for (StringGrid* grid : {asgdResponse, asgdQuestion}) {
        // Both grids are read-only. Label cells are centred and data cells are right and bottom
        // aligned.
        grid->canEditCell = [](int, int) { return false; };
        grid->getAlignment = [grid](int col, int row) -> Qt::Alignment {
            if (col < grid->FixedCols() || row < grid->FixedRows())
                return Qt::AlignCenter;
            return Qt::AlignRight | Qt::AlignBottom;
        };
        grid->setContextMenuPolicy(Qt::PreventContextMenu);
    }
    // Column 0 holds the row labels. Row 0 holds the terminal headings and row 1 the answerer ids,
    // which AnswererColumn searches.
    asgdResponse->SetFixedCols(1);
    asgdResponse->SetFixedRows(2);
    asgdResponse->setSelectionBehavior(QAbstractItemView::SelectRows);
    asgdResponse->setSelectionMode(QAbstractItemView::MultiSelection);
    asgdResponse->getCellColor = [this](int col, int row, QColor& background, QColor& text) {
        GridCellColor(col, row, background, text);
    };
    // The current trial's row is drawn bold, and only while a run is going (see
    // IsCurrentTrialRow).
    asgdResponse->isBoldCell = [this](int, int row) { return IsCurrentTrialRow(row); };
    // Columns are sized by the window: the operator resizes them only for terminals,
    // which nothing here creates.
    asgdResponse->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    asgdResponse->installEventFilter(this);
}

bool ExecuteAnswerGrid::eventFilter(QObject* watched, QEvent* e) {
    // Escape on the answer grid clears the row selection and is consumed; every other event takes
    // the default path.
    if (watched == asgdResponse && e->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
        ClearRowSelection();
        return true;
    }
    return QObject::eventFilter(watched, e);
}

AnswerGridShape ExecuteAnswerGrid::GridShape() const {
    // A snapshot of columns, rows and the training flag, which the shared grid helpers take to
    // locate trial rows and percentage cells.
    return {asgdResponse->ColCount(), asgdResponse->RowCount(), host.Training()};
}

void ExecuteAnswerGrid::SetCellIfChanged(int col, int row, const QString& text) {
    // A cell is written only when its text differs, so a rebuild that leaves a cell as it was does
    // not set it again.
    if (asgdResponse->Cell(col, row) != text)
        asgdResponse->SetCell(col, row, text);
}

int ExecuteAnswerGrid::AnswererColumn(const QString& answererId) const {
    // Searches row 1 up to and including the placeholder column; -1 when no column has that id.
    for (int col = 1; col <= GridShape().PlaceholderCol(); ++col) {
        if (asgdResponse->Cell(col, 1) == answererId)
            return col;
    }
    return -1;
}

// The new answerer always becomes column 1, and every earlier answerer moves one column right with
// its cells, width and hidden flag.
void ExecuteAnswerGrid::InsertAnswererColumn(const QString& answererId, int number) {
    StringGrid* grid = asgdResponse;
    const int cols = grid->ColCount();
    const int rows = grid->RowCount();
    const ColumnLayout layout(*grid);
    grid->SetColCount(cols + 1);
    layout.Apply(*grid, 0, 0);
    // Copies right to left, so each source column is read before it is overwritten. Example: with
    // 3 columns, column 3 takes column 2, then column 2 takes column 1, and column 1 is cleared
    // for the new answerer.
    for (int col = cols; col > 1; --col) {
        for (int row = 0; row < rows; ++row)
            SetCellIfChanged(col, row, grid->Cell(col - 1, row));
        layout.Apply(*grid, col - 1, col);
    }
    for (int row = 0; row < rows; ++row)
        SetCellIfChanged(1, row, QString());
    grid->UnHideColumn(1);
    // The heading is the terminal prefix followed by the terminal's number; RelabelAnswerGrid
    // later reads the number back from these trailing digits.
    grid->SetCell(1, 0, Ids("IDS_3") + QString::number(number));
    grid->SetCell(1, 1, answererId);
    FitAnswererColumn(*grid, 1);
}

void ExecuteAnswerGrid::BuildForSchedule(const CSchedule& schedule, bool training, bool hideLastColumn) {
    StringGrid* grid = asgdResponse;
    // Every column right of the labels starts empty: no caption of the grid's earlier
    // layout stays over a training column.
    grid->SetColCount(1);
    // Cutting the grid to one column first empties every other column. The result is column 1 as
    // the placeholder and, in training, columns 2 and 3 for the correct-answer captions, with no
    // answerer columns yet.
    grid->SetColCount(training ? 4 : 2);
    grid->SetFixedCols(1);
    grid->SetFixedRows(2);
    RebuildTrialRows(schedule); // with the headings
    const QFontMetrics metrics(grid->font());
    const auto fit = [&](int col) {
        int width = 0;
        for (int row = 0; row < grid->RowCount(); ++row)
            width = std::max(width, metrics.horizontalAdvance(grid->Cell(col, row)));
        grid->SetColWidth(col, width + 12);
    };
    fit(0);
    if (training) {
        fit(2);
        fit(3);
    }
    // Each row is the font's height plus 5 pixels.
    grid->verticalHeader()->setDefaultSectionSize(metrics.height() + 5);
    // The placeholder stays zero wide and hidden until answerers are inserted in front of it.
    grid->SetColWidth(1, 0);
    grid->HideColumn(1);
    SetHideLastColumn(hideLastColumn);
}

void ExecuteAnswerGrid::RebuildTrialRows(const CSchedule& schedule) {
    StringGrid* grid = asgdResponse;
    const bool training = host.Training();
    // No share of the old rows is counted again, and no answer of the old run is this one's.
    playedTrials.clear();
    earlierPlayed.clear();
    notPresented.clear();
    unconfirmed.clear();
    passAnswers.BeginRun();
    meanShown = false;
    grid->setUpdatesEnabled(false);
    const int trials = schedule.GetTrialCount();
    // Two heading rows, one row per trial and, in training, a percentage row at the end. Example:
    // 10 trials in training give 13 rows, with the percentages on row 12.
    const int rows = trials + 2 + (training ? 1 : 0);
    // The layout is saved and restored only when the row count actually changes.
    if (grid->RowCount() != rows) {
        const ColumnLayout layout(*grid);
        grid->SetRowCount(rows);
        for (int col = 0; col < grid->ColCount(); ++col)
            layout.Apply(*grid, col, col);
    }
    for (int n = 1; n <= trials; ++n) {
        const int row = n + 1;
        // Trial n sits on row n + 1. Every cell right of the labels is emptied, the correct-answer
        // column included; WriteCorrectAnswers below fills that column again in training.
        for (int col = 1; col < grid->ColCount(); ++col)
            SetCellIfChanged(col, row, QString());
    }
    if (training) {
        const int row = grid->RowCount() - 1;
        for (int col = 1; col < grid->ColCount(); ++col)
            SetCellIfChanged(col, row, QString());
        WriteCorrectAnswers(schedule);
    }
    RelabelAnswerGrid();
    grid->setUpdatesEnabled(true);
    grid->RepaintAll();
}

void ExecuteAnswerGrid::RelabelAnswerGrid() {
    StringGrid* grid = asgdResponse;
    // Too small to hold the heading rows and a column right of the labels: nothing is relabelled.
    if (grid->RowCount() < 2 || grid->ColCount() < 2)
        return;
    const auto mainText = [](const char* key) {
        return TextTable::Instance().Text(QStringLiteral("TfrmMain"), QString::fromLatin1(key));
    };
    const bool training = host.Training();
    // Answerer columns, then the hidden placeholder, then for training the two columns of
    // the correct answers.
    const int placeholder = grid->ColCount() - (training ? 3 : 1);
    SetCellIfChanged(0, 1, mainText("IDS_267"));
    for (int col = 1; col < placeholder; ++col) {
        // An answerer's column keeps its terminal's number.
        const QString header = grid->Cell(col, 0);
        // Strips the trailing digits from the old heading so only the prefix is swapped. Example:
        // with a new prefix "Y", the heading "X12" becomes "Y12".
        qsizetype digits = header.size();
        while (digits > 0 && header.at(digits - 1).isDigit())
            --digits;
        SetCellIfChanged(col, 0, Ids("IDS_3") + header.mid(digits));
        FitAnswererColumn(*grid, col);
    }
    if (placeholder >= 1)
        SetCellIfChanged(placeholder, 0, mainText("IDS_266"));
    if (training) {
        SetCellIfChanged(grid->ColCount() - 2, 1, mainText("IDS_269"));
        SetCellIfChanged(grid->ColCount() - 1, 1, mainText("IDS_270"));
        SetCellIfChanged(0, grid->RowCount() - 1, Ids("IDS_15"));
    }
    // The trial count is worked back from the rows: the heading rows and, in training, the
    // percentage row are not trials.
    const int trials = grid->RowCount() - 2 - (training ? 1 : 0);
    for (int n = 1; n <= trials; ++n)
        SetCellIfChanged(0, n + 1, Ids("IDS_30") + QString::number(n));
}

void ExecuteAnswerGrid::WriteCorrectAnswers(const CSchedule& schedule) {
    if (!host.Training())
        return;
    // The last column of the grid. Rows start at the fixed rows, so trial i + 1 gets row i + 2.
    const int col = asgdResponse->ColCount() - 1;
    for (int i = 0; i < schedule.GetTrialCount(); ++i)
        SetCellIfChanged(col, asgdResponse->FixedRows() + i,
                         QString::number(schedule.trials[size_t(i)].correctAnswer));
}

void ExecuteAnswerGrid::SetHideLastColumn(bool hide) {
    const int last = asgdResponse->ColCount() - 1;
    if (last < 0)
        return;
    if (hide)
        asgdResponse->HideColumn(last);
    else
        asgdResponse->UnHideColumn(last);
}

bool ExecuteAnswerGrid::IsTrialComplete(int trial) const {
    const StringGrid* grid = asgdResponse;
    // Delegates to the shared check, handing it a reader over this grid's cells.
    return ::IsTrialComplete(
        GridShape(), [grid](int col, int row) { return grid->Cell(col, row); }, trial);
}

bool ExecuteAnswerGrid::IsTrialRowSelected(int trial) const {
    auto* model = asgdResponse->selectionModel();
    return model && model->isRowSelected(AnswerGridShape::TrialRow(trial), QModelIndex());
}

void ExecuteAnswerGrid::SelectTrialRow(int trial, bool select) {
    auto* model = asgdResponse->selectionModel();
    const int row = AnswerGridShape::TrialRow(trial);
    // Heading rows and rows past the end are ignored. Selecting one non-fixed cell with the Rows
    // flag selects the whole row.
    if (!model || row < asgdResponse->FixedRows() || row >= asgdResponse->RowCount())
        return;
    const QModelIndex index = asgdResponse->model()->index(row, asgdResponse->FixedCols());
    model->select(index, (select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                             QItemSelectionModel::Rows);
}

void ExecuteAnswerGrid::ClearRowSelection() {
    if (auto* model = asgdResponse->selectionModel())
        model->clearSelection();
}

QStringList ExecuteAnswerGrid::SelectedRows() const {
    QStringList rows;
    // Trial numbers as text, in ascending order, whatever order they were selected in.
    for (int n = 1; n <= GridShape().TrialCount(); ++n) {
        if (IsTrialRowSelected(n))
            rows << QString::number(n);
    }
    return rows;
}

// Adds the pass's rows to the selection without clearing what is already selected.
void ExecuteAnswerGrid::SetPassTrials(const QStringList& trials) {
    selectedTrials = trials;
    for (const QString& trial : selectedTrials)
        SelectTrialRow(trial.toInt());
}

void ExecuteAnswerGrid::ClearPassAnswers() {
    const AnswerGridShape now = GridShape();
    // Non-training clears up to the placeholder. Training clears up to cols - 2, so only the
    // correct-answer column keeps its text.
    const int lastCol = now.training ? now.cols - 2 : now.cols - 1;
    for (const QString& trial : selectedTrials) {
        for (int col = 1; col <= lastCol; ++col)
            SetCellIfChanged(col, AnswerGridShape::TrialRow(trial.toInt()), QString());
    }
    if (now.training) {
        for (int col = 1; col <= now.PercentCol(); ++col)
            SetCellIfChanged(col, now.PercentRow(), QString());
        // Nothing is counted until the pass ends a trial.
        playedTrials.clear();
        meanShown = false;
    }
}

bool ExecuteAnswerGrid::KeepIncompleteTrials() {
    ClearRowSelection();
    // Walks backwards, so removeAt never shifts an entry still to be visited.
    for (qsizetype i = selectedTrials.size(); i-- > 0;) {
        const int trial = selectedTrials.at(i).toInt();
        // A trial is dropped only when it is complete, was presented and was confirmed; every
        // other trial stays in the pass and is reselected.
        if (IsTrialComplete(trial) && !IsNotPresented(trial) && !IsUnconfirmed(trial))
            selectedTrials.removeAt(i);
        else
            SelectTrialRow(trial);
    }
    // Trials kept only for being unconfirmed do not make this true; it needs a trial that still
    // lacks answers or was never presented.
    return std::any_of(selectedTrials.begin(), selectedTrials.end(), [this](const QString& trial) {
        return !IsTrialComplete(trial.toInt()) || IsNotPresented(trial.toInt());
    });
}

// Changes only the selection, not the pass's trials. Trials the pass has not reached yet stay
// selected, and the result is true only for a reached trial with answers missing.
bool ExecuteAnswerGrid::SelectIncompleteTrialsSoFar() {
    const std::vector<int> reached = TrialsSoFar();
    ClearRowSelection();
    bool missing = false;
    for (const QString& text : selectedTrials) {
        const int trial = text.toInt();
        const bool wasReached = std::find(reached.begin(), reached.end(), trial) != reached.end();
        if (IsNotPresented(trial)) {
            SelectTrialRow(trial);
            continue;
        }
        const bool complete = IsTrialComplete(trial);
        if (wasReached && complete && !IsUnconfirmed(trial))
            continue;
        SelectTrialRow(trial);
        missing = missing || (wasReached && !complete);
    }
    return missing;
}

void ExecuteAnswerGrid::TrialNotPresented(int trial) {
    // Trial numbers below 1 and repeats are ignored, so each trial is listed at most once.
    if (trial < 1 || IsNotPresented(trial))
        return;
    notPresented.push_back(trial);
    // A share shown from an earlier pass would now count the answers to what was not heard.
    const AnswerGridShape shape = GridShape();
    if (shape.training && trial <= shape.TrialCount())
        SetCellIfChanged(shape.PercentCol(), AnswerGridShape::TrialRow(trial), QString());
}

bool ExecuteAnswerGrid::IsNotPresented(int trial) const {
    return std::find(notPresented.begin(), notPresented.end(), trial) != notPresented.end();
}

bool ExecuteAnswerGrid::IsUnconfirmed(int trial) const {
    return std::find(unconfirmed.begin(), unconfirmed.end(), trial) != unconfirmed.end();
}

void ExecuteAnswerGrid::PassEnded() {
    // Every trial the pass reached, including the current one, is marked answer time over.
    for (int trial : TrialsSoFar())
        passAnswers.AnswerTimeOver(trial);
}

bool ExecuteAnswerGrid::SettleUnconfirmedTrials() {
    // Rebuilt from the reached trials that were presented but whose answers are not confirmed.
    unconfirmed.clear();
    for (int trial : TrialsSoFar())
        if (!IsNotPresented(trial) && !passAnswers.IsConfirmed(trial))
            unconfirmed.push_back(trial);
    const AnswerGridShape shape = GridShape();
    if (!shape.training)
        return !unconfirmed.empty();
    for (int trial : unconfirmed)
        if (trial <= shape.TrialCount())
            SetCellIfChanged(shape.PercentCol(), AnswerGridShape::TrialRow(trial), QString());
    // Unconfirmed trials leave the answerers' shares. When none of the pass's trials remain, the
    // earlier pass's trials count instead.
    std::erase_if(playedTrials, [this](int trial) { return IsUnconfirmed(trial); });
    // The pass counted nothing it could confirm: the last pass's shares stand.
    if (playedTrials.empty())
        playedTrials = earlierPlayed;
    // With nothing to count, the answerer shares and the mean cell of the percentage row are
    // emptied.
    if (playedTrials.empty()) {
        for (int col = 1; col < shape.PlaceholderCol(); ++col)
            SetCellIfChanged(col, shape.PercentRow(), QString());
        SetCellIfChanged(shape.PercentCol(), shape.PercentRow(), QString());
    }
    RecountPercentages();
    return !unconfirmed.empty();
}

void ExecuteAnswerGrid::SetShowSelection(bool show) {
    // Also changes colouring: while the selection is hidden, GridCellColor paints the pass's
    // trials in highlight colours instead.
    showSelection = show;
    asgdResponse->SetShowFocus(show);
}

void ExecuteAnswerGrid::SetCurrentTrial(int trial) {
    // Stored even when its row lies outside the grid, so the colouring and TrialsSoFar still
    // follow it.
    currentTrial = trial;
    const int row = trial + 1;
    if (row < 0 || row >= asgdResponse->RowCount())
        return;
    // Only the rows follow the trial: an operator scrolled right to the last answerers or
    // the percentages keeps that view.
    QScrollBar* across = asgdResponse->horizontalScrollBar();
    // Saved before scrolling and set back afterwards: scrollTo may move both ways, and only the
    // vertical position should follow.
    const int kept = across->value();
    asgdResponse->scrollTo(asgdResponse->model()->index(row, 0));
    across->setValue(kept);
}

void ExecuteAnswerGrid::TrainingPercentages() {
    const StringGrid* grid = asgdResponse;
    const AnswerCellReader cell = [grid](int col, int row) { return grid->Cell(col, row); };
    const AnswerGridShape shape = GridShape();
    // Writes the ending trial's share, which from then on is refreshed by each recount.
    SetCellIfChanged(shape.PercentCol(), AnswerGridShape::TrialRow(currentTrial),
                     TrialPercentText(shape, cell, currentTrial, DecimalSeparator()));
    // The pass's own trials that ended, those whose stimulus did not play left out.
    playedTrials = TrialsSoFar();
    std::erase_if(playedTrials, [this](int trial) { return IsNotPresented(trial); });
    RecountPercentages();
}

void ExecuteAnswerGrid::WriteMeanPercent() {
    const StringGrid* grid = asgdResponse;
    const AnswerGridShape shape = GridShape();
    const QString mean = MeanPercentText(
        shape, [grid](int col, int row) { return grid->Cell(col, row); }, DecimalSeparator());
    // Set even when the mean is empty, so later recounts keep trying to write it. An empty mean
    // leaves the cell as it was.
    meanShown = true;
    if (!mean.isEmpty())
        SetCellIfChanged(shape.PercentCol(), shape.PercentRow(), mean);
}

void ExecuteAnswerGrid::RecountPercentages() {
    if (!host.Training())
        return;
    const StringGrid* grid = asgdResponse;
    const AnswerCellReader cell = [grid](int col, int row) { return grid->Cell(col, row); };
    const AnswerGridShape shape = GridShape();
    const QChar d = DecimalSeparator();
    // A trial's share is shown from the end of the trial on; answers that come later
    // change it as they change its cells.
    for (int trial = 1; trial <= shape.TrialCount(); ++trial) {
        const int row = AnswerGridShape::TrialRow(trial);
        // An empty share means the trial has not ended (or was cleared), so it stays empty.
        if (!grid->Cell(shape.PercentCol(), row).isEmpty())
            SetCellIfChanged(shape.PercentCol(), row, TrialPercentText(shape, cell, trial, d));
    }
    // With no played trials, the answer shares already in the percentage row are left as they are.
    if (!playedTrials.empty()) {
        for (int col = 1; col < shape.PlaceholderCol(); ++col)
            SetCellIfChanged(col, shape.PercentRow(), AnswererPercentText(shape, cell, col, playedTrials, d));
    }
    if (meanShown)
        WriteMeanPercent();
}

bool ExecuteAnswerGrid::PassAnswersIn(bool soFar) const {
    std::vector<int> trials;
    // soFar takes the trials reached so far; otherwise every trial of the pass counts.
    if (soFar) {
        trials = TrialsSoFar();
    } else {
        for (const QString& trial : selectedTrials)
            trials.push_back(trial.toInt());
    }
    const int answerers = GridShape().PlaceholderCol();
    for (int trial : trials) {
        if (IsNotPresented(trial))
            continue;
        const int row = AnswerGridShape::TrialRow(trial);
        // True only when every answerer's cell in every presented trial holds an answer of this
        // pass equal to the service's last list. An empty set of trials gives true.
        for (int col = 1; col < answerers; ++col) {
            // Given in the pass, and shown as the service last listed it: a list that only
            // looked (as a trial began) has not written it yet.
            const QString id = asgdResponse->Cell(col, 1);
            if (!passAnswers.IsPassAnswer(id, trial) ||
                !passAnswers.IsLastListed(id, trial, asgdResponse->Cell(col, row)))
                return false;
        }
    }
    return true;
}

// The pass's trials in pass order, up to and including the current one. Example: pass 2, 5, 7 with
// trial 5 current gives {2, 5}.
std::vector<int> ExecuteAnswerGrid::TrialsSoFar() const {
    std::vector<int> trials;
    for (const QString& trial : selectedTrials) {
        trials.push_back(trial.toInt());
        if (trials.back() == currentTrial)
            return trials;
    }
    return {}; // no trial of the pass has begun
}

void ExecuteAnswerGrid::BeginPassAnswers() {
    passAnswers.BeginPass();
    notPresented.clear();
    unconfirmed.clear();
    // None of the pass's trials has begun: the last pass's current trial is not one of it.
    currentTrial = 0;
    // The answerers' shares become the pass's own as its trials end; until then, and when
    // it ends none, the last pass's stand. A trial's own share stays with its answers until
    // the trial ends again.
    earlierPlayed = playedTrials;
}

void ExecuteAnswerGrid::RepaintAll() {
    asgdResponse->RepaintAll();
}

void ExecuteAnswerGrid::GridCellColor(int col, int row, QColor& background, QColor& text) const {
    // The corner cells above the labels keep their default colours.
    if (col < 1 && row < 2)
        return;
    const QPalette palette = QApplication::palette();
    // Row r shows trial r - 1. The current trial's colours below take precedence over this
    // highlight.
    if (!showSelection && row >= 2 && selectedTrials.contains(QString::number(row - 1))) {
        background = palette.color(QPalette::Highlight);
        text = palette.color(QPalette::HighlightedText);
    }
    if (IsCurrentTrialRow(row)) {
        background = palette.color(QPalette::ToolTipBase);
        text = palette.color(QPalette::ToolTipText);
    }
}

bool ExecuteAnswerGrid::IsCurrentTrialRow(int row) const {
    // Bold and tooltip colouring apply only while the host reports a run going, and never before a
    // trial of the pass has begun.
    return currentTrial > 0 && row == AnswerGridShape::TrialRow(currentTrial) && host.RunGoing();
}

bool ExecuteAnswerGrid::RebuildDisplayOrder(int mode, const std::vector<TERMDATA>& terminals) {
    std::vector<TERMDATA> copy = terminals;
    // Mode 1 sorts by subject id and mode 2 by sort text; any other mode keeps the given order.
    // The stable sort keeps tied terminals in their given order.
    if (mode == 1)
        std::stable_sort(copy.begin(), copy.end(),
                         [](const TERMDATA& a, const TERMDATA& b) { return a.subjectId < b.subjectId; });
    else if (mode == 2)
        std::stable_sort(copy.begin(), copy.end(),
                         [](const TERMDATA& a, const TERMDATA& b) { return a.sortText < b.sortText; });
    // Only terminal numbers are kept: position i of displayOrder is display column i, counted from
    // 0.
    displayOrder.clear();
    for (const TERMDATA& t : copy)
        displayOrder.push_back(t.number);
    return true;
}

int ExecuteAnswerGrid::DisplayColumnToTerminal(int col) const {
    // -1 for a display column past the order.
    return col >= 0 && size_t(col) < displayOrder.size() ? displayOrder[size_t(col)] : -1;
}

int ExecuteAnswerGrid::TerminalToDisplayColumn(int terminal) const {
    const auto it = std::find(displayOrder.begin(), displayOrder.end(), terminal);
    // -1 when the terminal is not in the order; otherwise its position.
    return it == displayOrder.end() ? -1 : static_cast<int>(it - displayOrder.begin());
}
