// The two lists of the result window and the result each row stands for.
#include "ResultLists.h"

#include "Cproject.h"
#include "CurrentRowPainter.h"
#include "ResultGrid.h"
#include "ResultPages.h"
#include "StringGrid.h"

#include "NumberFormat.h"

#include <QItemSelectionModel>
#include <algorithm>

namespace {

// Row r of a freshly filled list shows result r - 1; the header row shows none.
std::vector<int> FillOrder(int results, int rows) {
    std::vector<int> order(static_cast<size_t>(rows), -1);
    for (int i = 0; i < results && i + 1 < rows; ++i)
        order[static_cast<size_t>(i + 1)] = i;
    return order;
}

void SizeListColumns(StringGrid* list) {
    list->resizeColumnsToContents();
    for (int c = 0; c < list->ColCount(); ++c)
        list->SetColWidth(c, list->ColWidth(c) + 22);
}

int IndexOfRow(const StringGrid* list, const std::vector<int>& rowResult, int displayedRow) {
    if (displayedRow < list->FixedRows() || displayedRow >= list->RowCount())
        return -1;
    const int dataRow = list->RealRowIndex(displayedRow);
    return dataRow >= 0 && dataRow < static_cast<int>(rowResult.size())
               ? rowResult[static_cast<size_t>(dataRow)]
               : -1;
}

// The cells of a result's row of a freshly made list table, into the row that shows it.
void RefreshRow(StringGrid* list, const std::vector<int>& rowResult, int resultIndex,
                const ResultTable& table) {
    for (int row = list->FixedRows(); row < list->RowCount(); ++row) {
        if (IndexOfRow(list, rowResult, row) != resultIndex)
            continue;
        for (int c = 0; c < list->ColCount() && c < table.cells.ColCount(); ++c)
            list->SetCell(c, row, table.Cell(c, 1 + resultIndex));
        return;
    }
}

// Both lists: one header row, whole rows chosen, no fixed column.
void SetupList(StringGrid* list) {
    list->SetFixedCols(0);
    list->SetFixedRows(1);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    new CurrentRowPainter(list);
    // Sorting by the grid itself: a click on a heading sorts by that column, a second
    // click the other way round; rows keep their data rows and so their results.
    list->SetUserSort(true);
}

} // namespace

StringGrid* ResultLists::BuildResultList(QWidget* panel) {
    asgdRstList = AddResultGrid(panel, "asgdRstList");
    SetupList(asgdRstList);
    for (int col : {1, 3, 4})
        asgdRstList->SetSortStyle(col, StringGrid::SortStyle::Numeric);
    asgdRstList->SetSortStyle(5, StringGrid::SortStyle::Date);
    return asgdRstList;
}

StringGrid* ResultLists::BuildQstList(QWidget* panel) {
    asgdQstList = AddResultGrid(panel, "asgdQstList");
    SetupList(asgdQstList);
    for (int col : {1, 2})
        asgdQstList->SetSortStyle(col, StringGrid::SortStyle::Numeric);
    asgdQstList->SetSortStyle(3, StringGrid::SortStyle::Date);
    return asgdQstList;
}

void ResultLists::FillResultList() {
    CProject* project = host.ShownProject();
    ShowResultTable(asgdRstList, ResultListTable(*project, host.Format()));
    m_rstRowResult = FillOrder(project->GetResponseCount(), asgdRstList->RowCount());
    SizeListColumns(asgdRstList);
}

void ResultLists::FillQstResultList() {
    CProject* project = host.ShownProject();
    ShowResultTable(asgdQstList, QuestionnaireListTable(*project, host.Format()));
    m_qstRowResult = FillOrder(project->GetQuestionnaireResultsCount(), asgdQstList->RowCount());
    SizeListColumns(asgdQstList);
}

int ResultLists::ResultIndexOfRow(int displayedRow) const {
    return IndexOfRow(asgdRstList, m_rstRowResult, displayedRow);
}

int ResultLists::QstResultIndexOfRow(int displayedRow) const {
    return IndexOfRow(asgdQstList, m_qstRowResult, displayedRow);
}

int ResultLists::RowOfResult(int resultIndex) const {
    for (int row = asgdRstList->FixedRows(); row < asgdRstList->RowCount(); ++row)
        if (ResultIndexOfRow(row) == resultIndex)
            return row;
    return -1;
}

std::vector<SelectedResult> ResultLists::SelectedResults() const {
    CProject* project = host.ShownProject();
    std::vector<SelectedResult> selected;
    if (!project)
        return selected;
    const QItemSelectionModel* selection = asgdRstList->selectionModel();
    for (int row = asgdRstList->FixedRows(); row < asgdRstList->RowCount(); ++row) {
        if (!selection->isSelected(asgdRstList->model()->index(row, asgdRstList->FixedCols())))
            continue;
        const int index = ResultIndexOfRow(row);
        if (index >= 0 && index < project->GetResponseCount())
            selected.push_back({index, project->GetResponse(index)});
    }
    return selected;
}

bool ResultLists::DeleteRowOfList(StringGrid* list, std::vector<int>& rowResult, int displayedRow,
                                  bool (*remove)(CProject&, int)) {
    CProject* project = host.ShownProject();
    const int index = IndexOfRow(list, rowResult, displayedRow);
    if (index < 0 || !project || !remove(*project, index))
        return false;
    // The list keeps its order and its other rows: later results move one place up.
    const int dataRow = list->RealRowIndex(displayedRow);
    rowResult.erase(rowResult.begin() + dataRow);
    for (int& result : rowResult)
        if (result > index)
            --result;
    const int col = std::max(list->Col(), list->FixedCols());
    list->RemoveRow(displayedRow);
    // The row that takes the removed one's place becomes current (the one above at the end).
    const int row = std::min(displayedRow, list->RowCount() - 1);
    if (row >= list->FixedRows())
        list->SetCurrentCell(col, row);
    return true;
}

void ResultLists::RefreshResultRow(int resultIndex) {
    RefreshRow(asgdRstList, m_rstRowResult, resultIndex,
               ResultListTable(*host.ShownProject(), host.Format()));
}

void ResultLists::RefreshQstResultRow(int setIndex) {
    RefreshRow(asgdQstList, m_qstRowResult, setIndex,
               QuestionnaireListTable(*host.ShownProject(), host.Format()));
}

bool ResultLists::DeleteResultOfRow(int displayedRow) {
    return DeleteRowOfList(asgdRstList, m_rstRowResult, displayedRow,
                           [](CProject& project, int i) { return project.DeleteResponse(i); });
}

bool ResultLists::DeleteQstResultOfRow(int displayedRow) {
    return DeleteRowOfList(asgdQstList, m_qstRowResult, displayedRow,
                           [](CProject& project, int i) { return project.DeleteQuestionnaireResults(i); });
}
