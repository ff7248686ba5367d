/*
 * Builds the result window's read-only grids and titled panels and loads result tables into them.
 * ShowResultTable is the one path by which cells reach a grid: it moves the table's cells in,
 * resets fixed rows and columns, sorting and hidden rows, and sets row heights. ClearResultGrid
 * reuses it with an empty table. TitledPanel gives callers its title row to extend, and
 * AddResultGrid appends to a panel's layout a grid prepared by SetupResultGrid.
 */
#include "ResultGrid.h"

#include "Named.h"
#include "StringGrid.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

void ShowResultTable(StringGrid* grid, ResultTable table) {
    grid->setUpdatesEnabled(false);
    // The header text is read before the cells are moved out of the table: the cell at column
    // fixedCols of row 0, or column 0 when the table has no column past the fixed ones.
    const QString first = table.Cell(table.fixedCols < table.cells.ColCount() ? table.fixedCols : 0, 0);
    grid->Data() = std::move(table.cells);
    grid->SetFixedCols(table.fixedCols);
    grid->SetFixedRows(table.fixedRows);
    // Renews the view over the new cells and forgets any sorting of the old ones.
    grid->SetRowCount(grid->Data().RowCount());
    grid->SetSortMark(-1, true);
    for (int r = 0; r < grid->RowCount(); ++r)
        grid->setRowHidden(r, false);
    // Only the text's first line, up to the first CR LF, sets the height, plus 5 pixels, for every
    // row.
    const int height =
        grid->fontMetrics().boundingRect(first.section(QStringLiteral("\r\n"), 0, 0)).height() + 5;
    grid->verticalHeader()->setDefaultSectionSize(height);
    // A double header row gets twice that height; an empty grid has no row to resize.
    if (table.doubleHeaderRow && grid->RowCount() > 0)
        grid->SetRowHeight(0, 2 * height);
    grid->setUpdatesEnabled(true);
}

void ClearResultGrid(StringGrid* grid) {
    ResultTable none;
    // The empty table also brings no fixed rows, so the cleared grid keeps no header row.
    none.fixedRows = 0;
    ShowResultTable(grid, none);
}

void SetupResultGrid(StringGrid* grid) {
    grid->SetEditing(false);
    grid->canEditCell = [](int, int) { return false; };
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setWordWrap(true);
}

QWidget* TitledPanel(QWidget* parent, const char* name, QLabel*& title, QHBoxLayout*& titleRow) {
    auto* panel = Named(new QWidget(parent), name);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The title row is handed back so callers can insert widgets after the title, which takes
    // stretch 1 at index 0.
    titleRow = new QHBoxLayout;
    title = new QLabel(panel);
    title->setObjectName(QString::fromLatin1(name) + QStringLiteral("Title"));
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);
    return panel;
}

StringGrid* AddResultGrid(QWidget* panel, const char* name) {
    auto* grid = Named(new StringGrid(panel), name);
    SetupResultGrid(grid);
    panel->layout()->addWidget(grid);
    return grid;
}
