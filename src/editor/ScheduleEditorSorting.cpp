// Rearranging the schedule: trials or presentations put into an order chosen in the
// rearranging dialog, the selected trials put into a random order, and the enabling of
// those commands. The random run's order is ScheduleEditor::RandomizeTrials.
#include "Cproject.h"
#include "EditorShared.h"
#include "MainWindowTexts.h"
#include "ScheduleEditor.h"
#include "ShuffleUnit.h"
#include "StringGrid.h"

#include <QAction>
#include <QMenu>
#include <algorithm>
#include <vector>

// The selected trial rows as 0-based trial indices; false when they are not two or more.
bool ScheduleEditor::SelectedTrials(int& first, int& last) const {
    const StringGrid* grid = c.asgdSchedule;
    const QRect selection = grid->Selection();
    first = std::max(selection.top(), grid->FixedRows()) - grid->FixedRows();
    last = std::min(selection.bottom(), grid->RowCount() - 1) - grid->FixedRows();
    return first >= 0 && last > first;
}

// The presentation numbers of the selected stimulus columns, left to right.
std::vector<int> ScheduleEditor::SelectedPresentations() const {
    const StringGrid* grid = c.asgdSchedule;
    const QRect selection = grid->Selection();
    const QString word = MainWindowTexts::Ids("IDS_6");
    std::vector<int> numbers;
    for (int c = std::max(selection.left(), grid->FixedCols());
         c <= selection.right() && c < grid->ColCount(); ++c) {
        const QString header = grid->Cell(c, 0);
        if (!header.contains(word))
            continue;
        // "Stimulus2\r\n[ID]": the number between the word and the line break.
        const QString head = header.section(QLatin1Char('\r'), 0, 0).section(QLatin1Char('\n'), 0, 0);
        bool ok = false;
        const int number = head.mid(head.indexOf(word) + word.size()).trimmed().toInt(&ok);
        if (ok)
            numbers.push_back(number);
    }
    return numbers;
}

namespace {

// The numbers the dialog's items name, in the list's order; empty when one does not read.
std::vector<int> ChosenOrder(const QStringList& items, const QString& word) {
    std::vector<int> order;
    for (const QString& item : items) {
        bool ok = false;
        const int number = item.mid(word.size()).toInt(&ok);
        if (!item.startsWith(word) || !ok)
            return {};
        order.push_back(number);
    }
    return order;
}

} // namespace

// Shows the dialog with word + number for first..last; the chosen order, or empty when
// cancelled.
std::vector<int> ScheduleEditor::AskOrder(const QString& word, int first, int last) {
    QStringList items;
    for (int i = first; i <= last; ++i)
        items << word + QString::number(i);
    frmShuffle->SetItems(items);
    if (frmShuffle->exec() != QDialog::Accepted)
        return {};
    return ChosenOrder(frmShuffle->Items(), word);
}

namespace {

// Puts the places base..base+n-1 into order (order[j] names the 1-based number, counted
// from base + 1, that goes to place base + j) by exchanges of two places.
template <typename Swap> void ArrangeBySwaps(const std::vector<int>& order, int base, Swap swap) {
    std::vector<int> at; // at[place - base]: the number now in that place
    for (size_t j = 0; j < order.size(); ++j)
        at.push_back(base + static_cast<int>(j) + 1);
    for (size_t j = 0; j < order.size(); ++j) {
        const auto found = std::find(at.begin() + static_cast<std::ptrdiff_t>(j), at.end(), order[j]);
        if (found == at.end())
            continue;
        const size_t k = static_cast<size_t>(found - at.begin());
        if (k != j) {
            swap(base + static_cast<int>(j), base + static_cast<int>(k));
            std::swap(at[j], at[k]);
        }
    }
}

} // namespace

// After a change of order: the grid shows it, and Undo can bring the grid back.
void ScheduleEditor::ShowRearranged(int tab) {
    ShowSchedule(tab);
    Modified(true);
}

void ScheduleEditor::RandomOrderOfSelectedTrials() {
    int first = 0;
    int last = 0;
    const int tab = c.tabSchedule->currentIndex();
    if (!SelectedTrials(first, last) || tab < 0 || tab >= context.Project().GetScheduleCount())
        return;
    if (!StoreShownSchedule())
        return;
    SaveUndo();
    context.Project().GetSchedule(tab)->ShuffleTrials(first, last);
    ShowRearranged(tab);
}

void ScheduleEditor::SortScheduleDialog(int mode) {
    const int tab = c.tabSchedule->currentIndex();
    if (tab < 0 || tab >= context.Project().GetScheduleCount())
        return;
    int firstTrial = 0;
    int lastTrial = 0;
    if (mode == 0) {
        if (!SelectedTrials(firstTrial, lastTrial))
            return;
        const std::vector<int> order =
            AskOrder(MainWindowTexts::Ids("IDS_11"), firstTrial + 1, lastTrial + 1);
        if (order.empty())
            return;
        if (!StoreShownSchedule())
            return;
        SaveUndo();
        CSchedule* schedule = context.Project().GetSchedule(tab);
        ArrangeBySwaps(order, firstTrial, [schedule](int a, int b) { schedule->SwapTrials(a, b); });
        ShowRearranged(tab);
        return;
    }
    const std::vector<int> columns = SelectedPresentations();
    if (columns.size() < 2)
        return;
    const int first = columns.front();
    const int last = columns.back();
    const QRect selection = c.asgdSchedule->Selection();
    firstTrial = std::max(selection.top(), c.asgdSchedule->FixedRows()) - c.asgdSchedule->FixedRows();
    lastTrial = std::min(selection.bottom(), c.asgdSchedule->RowCount() - 1) - c.asgdSchedule->FixedRows();
    if (first < 1 || last <= first || lastTrial < firstTrial)
        return;
    const std::vector<int> order = AskOrder(MainWindowTexts::Ids("IDS_6"), first, last);
    if (order.empty())
        return;
    if (!StoreShownSchedule())
        return;
    SaveUndo();
    CSchedule* schedule = context.Project().GetSchedule(tab);
    ArrangeBySwaps(order, first - 1, [&](int a, int b) {
        schedule->SwapStimuli(std::min(a, b), std::max(a, b), firstTrial, lastTrial);
    });
    ShowRearranged(tab);
}
