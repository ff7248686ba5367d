#pragma once

#include "GridData.h"

#include <QFont>
#include <QRect>
#include <QStringList>
#include <functional>
#include <vector>

class PdfTextLayer;
class QPagedPaintDevice;
class QPainter;
class QPrinter;
class QWidget;

// Prints a grid's cells on a printer: title lines centred at the top, "Page n/m" at the
// top right, the short date at the bottom right, the fixed rows and columns repeated on
// every page, and the whole shrunk to the page width when it is wider. Columns keep their
// on-screen widths (as given), widened only to their headings, but a column wider than the
// page leaves it is narrowed; rows are as high as their text in the fonts that draw it, and
// a row taller than a page goes on over the next pages; cells are aligned as on screen. A
// cell's text wider than its column, like a title wider than the page, breaks after a space
// or a path separator (inside a word only where the word alone is too wide), so that it
// prints whole.
class GridPrinter {
public:
    // colWidths: on-screen widths in pixels per column; a missing or zero width is taken
    // from the column's text.
    GridPrinter(const GridData& data, int fixedCols, int fixedRows, std::vector<int> colWidths = {});

    void SetTitleLines(const QStringList& lines) { m_titles = lines; }
    void SetFont(const QFont& font) { m_font = font; }
    // Columns left out of the print.
    void SetHiddenColumns(std::vector<int> cols) { m_hidden = std::move(cols); }
    // The alignment of a cell (col, row of the data given), as the screen shows it; unset,
    // fixed cells are centred and the others left-aligned.
    using CellAlignment = std::function<Qt::Alignment(int col, int row)>;
    void SetAlignment(CellAlignment alignment) { m_alignment = std::move(alignment); }
    // Prints only the normal cells of this rectangle (left, top, right, bottom), still
    // with the fixed rows and columns; an empty rectangle prints everything.
    void SetSelection(const QRect& cells) { m_selection = cells; }

    int PageCount(QPrinter& printer) const;
    // Prints every page, or the printer's page range when it has one; false when the
    // printer could not be started or failed, or the file could not be written. A print to
    // a file (the printer's output file name) is made in memory with the printer's page
    // settings and written beside the file, replacing it only once whole: the printer
    // itself is not drawn on then, since its engine keeps a failed write's error and
    // would drop every later print. error, when given, gets the cause where one is known.
    bool Print(QPrinter& printer, QString* error = nullptr) const;

    // The print dialog through UiServices: the page range runs to the page count, and
    // the selection is offered only when it covers more than one cell. When the user
    // picks the selection, it becomes what Print prints. offeredFile, when given, is the
    // name a print to a file starts with. False when cancelled.
    bool RunDialog(QWidget* parent, QPrinter& printer, const QRect& selection,
                   const QString& offeredFile = QString());

    // The file a print to a file offers: the project's name and what is printed (the
    // project's name left out while it has none), as PDF, in folder.
    static QString OfferedFile(const QString& folder, const QString& projectPath, const QString& what);

private:
    struct Layout;
    Layout Measure(QPagedPaintDevice& device) const;
    bool Paint(QPagedPaintDevice& device, const Layout& layout, int from, int to, PdfTextLayer* text) const;
    void PaintPage(QPainter& painter, const Layout& layout, int page, PdfTextLayer* text) const;

    const GridData& m_data;
    int m_fixedCols;
    int m_fixedRows;
    std::vector<int> m_colWidths;
    std::vector<int> m_hidden;
    CellAlignment m_alignment;
    QStringList m_titles;
    QFont m_font;
    QRect m_selection;
};
