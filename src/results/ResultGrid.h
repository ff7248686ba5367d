#pragma once

#include "ResultTable.h"

class QHBoxLayout;
class QLabel;
class QWidget;
class StringGrid;

// Puts a result table into a grid in one go, with its drawing suspended: cells, fixed
// rows and columns, the default row height from the first header text (+ 5) and a
// double header row where the table asks for one. Columns are not sized. The cells are
// taken over, not copied, from a table handed over for good.
void ShowResultTable(StringGrid* grid, ResultTable table);

// Leaves a grid without cells, for a view that has no result to show.
void ClearResultGrid(StringGrid* grid);

// A read-only grid of the result window: no edits, the window's font.
void SetupResultGrid(StringGrid* grid);

// A panel of the result window with a title line above its content; the title label is
// named after the panel ("...Title").
QWidget* TitledPanel(QWidget* parent, const char* name, QLabel*& title, QHBoxLayout*& titleRow);

// A result grid of the given name at the end of the panel's layout.
StringGrid* AddResultGrid(QWidget* panel, const char* name);
