#include "GridPrinter.h"

#include "AtomicFile.h"
#include "PdfTextLayer.h"
#include "PrintedText.h"
#include "TextTable.h"
#include "UiServices.h"

#include <QBuffer>
#include <QDate>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <algorithm>

namespace {

// Sizes of the page furniture, in screen pixels (96 per inch).
constexpr double kScreenDpi = 96.0;
constexpr double kHeaderSize = 50;
constexpr double kFooterSize = 100;
constexpr double kLeftMargin = 100;
constexpr double kRightMargin = 50;
constexpr double kTitleSpacing = 50;
constexpr double kCellSpacing = 10; // added to every column's width and every row's height
constexpr double kTitleGap = 20;    // at least between a title and the page number
// The most of a page's grid that the heading rows repeated on every page may take.
constexpr double kRepeatedHeadingShare = 0.5;

// The pages a print covers, 1-based: all, or the printer's page range when it has one.
std::pair<int, int> PrintedPages(const QPrinter& printer, int pageCount) {
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0)
        return {std::max(1, printer.fromPage()),
                std::min(pageCount, printer.toPage() > 0 ? printer.toPage() : pageCount)};
    return {1, pageCount};
}

// Where the columns of a grid wider than the page are narrowed: each column wider than the
// returned width is narrowed to it, its text wrapping. The widest columns are narrowed alike
// as far as fits the grid to the page width, so a column as wide as a long text takes what
// the others leave it; but never below a quarter of the page, so that a grid of many
// ordinary columns keeps them and shrinks as a whole.
double NarrowedWidth(std::vector<double> widths, double available) {
    std::sort(widths.begin(), widths.end());
    double narrower = 0; // the columns below the width tried, whole
    double cap = available;
    for (size_t i = 0; i < widths.size(); ++i) {
        cap = (available - narrower) / static_cast<double>(widths.size() - i);
        if (cap <= widths[i])
            break;
        narrower += widths[i];
    }
    return std::max(cap, available / 4);
}

} // namespace

struct GridPrinter::Layout {
    // A piece of a row on one page: the lines [first, last) of each printed column's text
    // (all of them when lines is empty). A row taller than a page goes on in pieces.
    struct Slice {
        int row = 0;
        std::vector<std::pair<int, int>> lines;
        double height = 0; // unscaled device pixels
    };

    QSizeF page;       // device pixels
    double unit = 1;   // device pixels per screen pixel
    double shrink = 1; // grid scale that fits it to the page width
    QFont headerFont;
    std::vector<int> cols;                       // printed grid columns
    std::vector<double> widths;                  // per printed column, unscaled device pixels
    std::vector<int> fixedRows;                  // printed on every page
    std::vector<double> heights;                 // per grid row, unscaled device pixels
    std::vector<std::vector<PrintedText>> texts; // per printed grid row and column, as broken to fit
    std::vector<std::vector<Slice>> pages;       // body rows and pieces of rows per page
    std::vector<QRectF> titles;                  // per title, device pixels
    std::vector<PrintedText> titleTexts;         // per title, as broken to fit
    double gridTop = 0;
    double gridLeft = 0;
    // Why the grid cannot be printed whole, as the refusal names it; empty when it can.
    QString refusal;
};

GridPrinter::GridPrinter(const GridData& data, int fixedCols, int fixedRows, std::vector<int> colWidths)
    : m_data(data), m_fixedCols(std::max(0, fixedCols)), m_fixedRows(std::max(0, fixedRows)),
      m_colWidths(std::move(colWidths)) {}

GridPrinter::Layout GridPrinter::Measure(QPagedPaintDevice& device) const {
    Layout l;
    // A printer's and a PDF writer's resolution are their logical dots per inch.
    const int resolution = device.logicalDpiX();
    l.page = device.pageLayout().paintRectPixels(resolution).size();
    l.unit = resolution / kScreenDpi;
    l.headerFont = m_font;
    if (m_font.pointSizeF() > 0)
        l.headerFont.setPointSizeF(m_font.pointSizeF() + 2);
    const QFontMetricsF cellMetrics(m_font, &device);
    const QFontMetricsF screenMetrics(m_font);

    // Columns and rows: fixed ones, then the selection's or all of the others.
    const bool part = !m_selection.isEmpty();
    const int rows = m_data.RowCount();
    const int colCount = m_data.ColCount();
    auto shown = [&](int c) { return std::find(m_hidden.begin(), m_hidden.end(), c) == m_hidden.end(); };
    for (int c = 0; c < colCount; ++c) {
        const bool fixed = c < m_fixedCols;
        if (shown(c) && (fixed || !part || (c >= m_selection.left() && c <= m_selection.right())))
            l.cols.push_back(c);
    }
    std::vector<int> headingRows;
    std::vector<int> bodyRows;
    for (int r = 0; r < rows; ++r) {
        if (r < m_fixedRows)
            headingRows.push_back(r);
        else if (!part || (r >= m_selection.top() && r <= m_selection.bottom()))
            bodyRows.push_back(r);
    }

    // Columns keep their on-screen widths, but a heading's text is never cut short (a narrow
    // column that shows part of a date on screen prints all of it): the column widens to
    // its widest heading line. Body cells keep the screen's widths, since one long comment
    // would otherwise shrink the whole grid to fit the page.
    const double widestChar = cellMetrics.maxWidth() / l.unit;
    auto fitText = [&](int c, int r, double w) {
        for (const QString& line : m_data.Cell(c, r).split(QLatin1Char('\n')))
            if (static_cast<double>(line.size()) * widestChar > w)
                w = std::max(w, cellMetrics.horizontalAdvance(line) / l.unit + 1);
        return w;
    };
    for (int c : l.cols) {
        double w = c < static_cast<int>(m_colWidths.size()) ? m_colWidths[static_cast<size_t>(c)] : 0;
        if (w <= 0)
            for (int r = 0; r < rows; ++r)
                for (const QString& line : m_data.Cell(c, r).split(QLatin1Char('\n')))
                    w = std::max(w, screenMetrics.horizontalAdvance(line) + 4);
        for (int r : headingRows)
            w = fitText(c, r, w);
        l.widths.push_back((w + kCellSpacing) * l.unit);
    }
    // A column wider than the page leaves it (one shown as wide as a long comment) prints
    // narrower, its text wrapped, rather than the whole grid shrunk to a strip.
    const double available = l.page.width() - (kLeftMargin + kRightMargin) * l.unit;
    double total = 0;
    for (double w : l.widths)
        total += w;
    if (total > available && available > 0) {
        const double narrowed = NarrowedWidth(l.widths, available);
        total = 0;
        for (double& w : l.widths) {
            w = std::min(w, narrowed);
            total += w;
        }
    }

    // Rows grow to their text: a cell's text longer than its column breaks into lines, each
    // as tall as the fonts that draw it, so nothing of it is cut at the column's edge.
    l.heights.assign(static_cast<size_t>(rows), 0);
    l.texts.resize(static_cast<size_t>(rows));
    const double textPad = kCellSpacing * l.unit;
    auto measureRow = [&](int r) {
        std::vector<PrintedText>& texts = l.texts[static_cast<size_t>(r)];
        double height = 0;
        for (size_t i = 0; i < l.cols.size(); ++i) {
            texts.emplace_back(m_data.Cell(l.cols[i], r), m_font, &device, l.widths[i] - textPad);
            height = std::max(height, texts.back().Height());
        }
        l.heights[static_cast<size_t>(r)] = height + textPad;
    };
    for (int r : headingRows)
        measureRow(r);
    for (int r : bodyRows)
        measureRow(r);

    // Shrink the grid to the width between the margins; never enlarge it.
    if (total > available && total > 0)
        l.shrink = std::max(available, 1.0) / total;
    l.gridLeft = kLeftMargin * l.unit + (available - total * l.shrink) / 2;

    // Titles: the first is centred on the page number's line when it keeps clear of the
    // number (the room on either side kept alike, so that it stays centred); otherwise
    // the titles begin on the line below. A title wider than the page wraps.
    const QFontMetricsF headerMetrics(l.headerFont, &device);
    const QString widestNumber = QStringLiteral("Page %1/%1").arg(std::max(1, rows));
    const double numberRoom =
        kRightMargin * l.unit + headerMetrics.horizontalAdvance(widestNumber) + kTitleGap * l.unit;
    const double beside = l.page.width() - 2 * numberRoom;
    const double across = l.page.width() - 2 * kRightMargin * l.unit;
    const bool firstBeside =
        !m_titles.isEmpty() && headerMetrics.horizontalAdvance(m_titles.front()) <= beside;
    double y = kHeaderSize * l.unit + (firstBeside ? 0 : headerMetrics.lineSpacing());
    for (qsizetype i = 0; i < m_titles.size(); ++i) {
        const bool besideNumber = i == 0 && firstBeside;
        const QRectF room(besideNumber ? numberRoom : kRightMargin * l.unit, y,
                          besideNumber ? beside : across, l.page.height());
        PrintedText text(m_titles[i], l.headerFont, &device, room.width());
        l.titles.emplace_back(room.x(), y, room.width(), text.Height());
        y += text.Height();
        l.titleTexts.push_back(std::move(text));
    }
    l.gridTop = y + kTitleSpacing * l.unit;
    const double bottom = l.page.height() - kFooterSize * l.unit;

    // The heading rows stand on every page as far as they take no more than a share of it;
    // those beyond (a heading as tall as a page, or taller) print once, ahead of the body
    // rows and going on over pages as a tall row does, so that every body row has room.
    const double gridRoom = (bottom - l.gridTop) / l.shrink;
    double fixedHeight = 0;
    for (int r : headingRows) {
        const double h = l.heights[static_cast<size_t>(r)];
        if (fixedHeight + h > gridRoom * kRepeatedHeadingShare)
            break;
        l.fixedRows.push_back(r);
        fixedHeight += h;
    }
    bodyRows.insert(bodyRows.begin(), headingRows.begin() + static_cast<qsizetype>(l.fixedRows.size()),
                    headingRows.end());

    // Rows per page, in the grid's unscaled units; at least one body row per page. A row
    // taller than a page begins where it stands and goes on over the next pages, each
    // column's lines shared out to them.
    const double room = gridRoom - fixedHeight;
    double tallest = 0; // the tallest line that has not the room a page leaves it
    std::vector<Layout::Slice> page;
    double used = 0;
    auto nextPage = [&] {
        l.pages.push_back(std::move(page));
        page.clear();
        used = 0;
    };
    for (int r : bodyRows) {
        const double h = l.heights[static_cast<size_t>(r)];
        if (h <= room) {
            if (used + h > room && !page.empty())
                nextPage();
            page.push_back({r, {}, h});
            used += h;
            continue;
        }
        const std::vector<PrintedText>& texts = l.texts[static_cast<size_t>(r)];
        std::vector<int> next(texts.size(), 0); // per column, its first line not yet printed
        auto done = [&] {
            for (size_t i = 0; i < texts.size(); ++i)
                if (next[i] < texts[i].LineCount())
                    return false;
            return true;
        };
        while (!done()) {
            Layout::Slice slice{r, {}, 0};
            bool any = false;
            for (size_t i = 0; i < texts.size(); ++i) {
                // The row's heading (its fixed columns) stands beside each piece, so that a
                // page that goes on with the row says which row it is.
                const double label = texts[i].Height();
                if (l.cols[i] < m_fixedCols && label <= room - used - textPad) {
                    slice.lines.emplace_back(0, texts[i].LineCount());
                    slice.height = std::max(slice.height, label);
                    next[i] = texts[i].LineCount();
                    continue;
                }
                int last = next[i];
                double taken = 0;
                // At least one line on a page of its own, however tall.
                while (last < texts[i].LineCount() &&
                       (taken + texts[i].LineHeight(last) <= room - used - textPad ||
                        (page.empty() && last == next[i])))
                    taken += texts[i].LineHeight(last++);
                if (taken > room - used - textPad)
                    tallest = std::max(tallest, taken + textPad);
                any = any || last > next[i];
                slice.lines.emplace_back(next[i], last);
                slice.height = std::max(slice.height, taken);
                next[i] = last;
            }
            if (!any) {
                nextPage();
                continue;
            }
            slice.height += textPad;
            used += slice.height;
            page.push_back(std::move(slice));
            if (!done())
                nextPage();
        }
    }
    if (!page.empty() || l.pages.empty())
        l.pages.push_back(std::move(page)); // with no body rows, the fixed cells alone

    // A line without room is named by what takes the room: the titles, when the page would
    // hold the line without them; the page, when its margins leave no room for a line at all;
    // else the line itself.
    if (tallest > 0) {
        const double untitledTop = (kHeaderSize + kTitleSpacing) * l.unit + headerMetrics.lineSpacing();
        const double untitledRoom = (bottom - untitledTop) / l.shrink - fixedHeight;
        const double marginsRoom = bottom - (kHeaderSize + kTitleSpacing) * l.unit;
        const QString key = !m_titles.isEmpty() && tallest <= untitledRoom ? QStringLiteral("TitleTooTall")
                            : marginsRoom <= textPad                       ? QStringLiteral("PageTooSmall")
                                                                           : QStringLiteral("CellTooTall");
        l.refusal = TextTable::Instance().Text(QStringLiteral("GridPrinter"), key);
    }
    return l;
}

int GridPrinter::PageCount(QPrinter& printer) const {
    return static_cast<int>(Measure(printer).pages.size());
}

void GridPrinter::PaintPage(QPainter& painter, const Layout& l, int page, PdfTextLayer* layer) const {
    const int pageCount = static_cast<int>(l.pages.size());
    const QRectF pageRect(QPointF(0, 0), l.page);

    painter.setPen(QPen(Qt::black, 0));
    const QFontMetricsF headerMetrics(l.headerFont, painter.device());
    const double y = kHeaderSize * l.unit;
    const QString pageText = QStringLiteral("Page %1/%2").arg(page + 1).arg(pageCount);
    PrintedText(pageText, l.headerFont, painter.device())
        .Draw(painter, QRectF(0, y, pageRect.width() - kRightMargin * l.unit, headerMetrics.lineSpacing()),
              Qt::AlignRight | Qt::AlignVCenter, layer);
    for (size_t i = 0; i < l.titles.size(); ++i)
        l.titleTexts[i].Draw(painter, l.titles[i], Qt::AlignHCenter | Qt::AlignTop, layer);
    const QString date = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    PrintedText(date, m_font, painter.device())
        .Draw(painter,
              QRectF(0, pageRect.height() - kFooterSize * l.unit, pageRect.width() - kRightMargin * l.unit,
                     kFooterSize * l.unit),
              Qt::AlignRight | Qt::AlignVCenter, layer);

    painter.save();
    painter.translate(l.gridLeft, l.gridTop);
    painter.scale(l.shrink, l.shrink);
    const double pad = kCellSpacing * l.unit / 2;
    std::vector<Layout::Slice> slices;
    for (int r : l.fixedRows)
        slices.push_back({r, {}, l.heights[static_cast<size_t>(r)]});
    const std::vector<Layout::Slice>& body = l.pages[static_cast<size_t>(page)];
    slices.insert(slices.end(), body.begin(), body.end());
    double top = 0;
    for (const Layout::Slice& slice : slices) {
        const int r = slice.row;
        double left = 0;
        for (size_t i = 0; i < l.cols.size(); ++i) {
            const int c = l.cols[i];
            const QRectF cell(left, top, l.widths[i], slice.height);
            painter.drawRect(cell);
            const bool fixed = c < m_fixedCols || r < m_fixedRows;
            const Qt::Alignment align = m_alignment ? m_alignment(c, r)
                                        : fixed     ? Qt::AlignCenter
                                                    : Qt::AlignLeft | Qt::AlignVCenter;
            const PrintedText& text = l.texts[static_cast<size_t>(r)][i];
            const auto [from, to] = slice.lines.empty() ? std::pair(0, text.LineCount()) : slice.lines[i];
            text.Draw(painter, cell.adjusted(pad, pad, -pad, -pad), align, from, to, layer);
            left += l.widths[i];
        }
        top += slice.height;
    }
    painter.restore();
}

bool GridPrinter::Paint(QPagedPaintDevice& device, const Layout& layout, int from, int to,
                        PdfTextLayer* text) const {
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    bool ok = true;
    for (int p = from; p <= to && ok; ++p) {
        if (p > from && !device.newPage())
            ok = false;
        else
            PaintPage(painter, layout, p - 1, text);
    }
    return painter.end() && ok;
}

bool GridPrinter::Print(QPrinter& printer, QString* error) const {
    if (error)
        error->clear();
    // A line taller than the room a page leaves it would be cut off, or run over the footer.
    auto placed = [error](const Layout& layout) {
        if (!layout.refusal.isEmpty() && error)
            *error = layout.refusal;
        return layout.refusal.isEmpty();
    };
    const QString file = printer.outputFileName();
    if (file.isEmpty()) {
        const Layout layout = Measure(printer);
        if (!placed(layout))
            return false;
        const auto [from, to] = PrintedPages(printer, static_cast<int>(layout.pages.size()));
        return Paint(printer, layout, from, to, nullptr) && printer.printerState() != QPrinter::Error;
    }
    QByteArray pdf;
    PdfTextLayer text; // what a reader of the file copies and finds: every character printed
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPdfVersion(printer.pdfVersion());
        writer.setResolution(printer.resolution());
        writer.setPageLayout(printer.pageLayout());
        writer.setTitle(printer.docName());
        writer.setCreator(printer.creator());
        const Layout layout = Measure(writer);
        if (!placed(layout))
            return false;
        const auto [from, to] = PrintedPages(printer, static_cast<int>(layout.pages.size()));
        if (!Paint(writer, layout, from, to, &text))
            return false;
    }
    return tamvik::WriteFileAtomically(file, text.Completed(pdf), -1, error);
}

bool GridPrinter::RunDialog(QWidget* parent, QPrinter& printer, const QRect& selection,
                            const QString& offeredFile) {
    const bool offerSelection = selection.width() * selection.height() > 1;
    printer.setPrintRange(QPrinter::AllPages);
    if (!offeredFile.isEmpty()) {
        // The dialog offers the printer's file name; naming a PDF file turns the printer to
        // PDF, so a printer chosen before is chosen again (the dialog then still starts on
        // it). Either change gives the printer a fresh engine for this print.
        const QString printerName =
            printer.outputFormat() == QPrinter::NativeFormat ? printer.printerName() : QString();
        printer.setOutputFileName(offeredFile);
        if (!printerName.isEmpty())
            printer.setPrinterName(printerName);
    }
    if (!UiServices::Get().PrintDialog(parent, printer, offerSelection, PageCount(printer)))
        return false;
    m_selection = offerSelection && printer.printRange() == QPrinter::Selection ? selection : QRect();
    return true;
}

QString GridPrinter::OfferedFile(const QString& folder, const QString& projectPath, const QString& what) {
    const QString project = QFileInfo(projectPath).completeBaseName();
    const QString name = project.isEmpty() ? what : project + QStringLiteral(" - ") + what;
    return (folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/')) + name +
           QStringLiteral(".pdf");
}
