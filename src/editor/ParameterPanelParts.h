#pragma once

#include "StringGrid.h"

#include <QString>
#include <functional>

class QWidget;
struct ReportTexts;

// A parameter grid's row as high as its text and 3 pixels more.
inline void FitParameterRow(StringGrid* grid, int row) {
    grid->resizeRowToContents(row);
    grid->SetRowHeight(row, grid->rowHeight(row) + 3);
}

// The main window's texts and list separator for the text reports.
ReportTexts MainWindowReportTexts();

// File > Export of a text report: the save dialog starts at start (the window's output
// folder and the name the dialog shared with the project commands held last), without its
// extension; the report goes to the chosen file whole or not at all. The file chosen (the
// dialog's next proposal), empty when cancelled.
QString ExportReport(QWidget* window, const QString& start, const std::function<QString()>& build);
