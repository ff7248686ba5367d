// Printing grid data to PDF files, read back with pdftotext.
#include "GridPrinter.h"
#include "ScriptedUiServices.h"
#include "TestDir.h"

#include <QDate>
#include <QLocale>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// A list of rows "item r" under a header row, with a fixed number column.
GridData List(int rows, int cols = 3) {
    GridData d;
    d.SetColCount(cols);
    d.SetRowCount(rows + 1);
    for (int c = 1; c < cols; ++c)
        d.SetCell(c, 0, QString("Head%1").arg(c));
    for (int r = 1; r <= rows; ++r) {
        d.SetCell(0, r, QString("No%1").arg(r));
        for (int c = 1; c < cols; ++c)
            d.SetCell(c, r, QString("cell%1x%2").arg(c).arg(r));
    }
    return d;
}

void ToPdf(QPrinter& printer, const QString& path) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setResolution(300);
}

// The text of each page.
QStringList PdfPages(const QString& path) {
    QProcess p;
    p.start("pdftotext", {"-layout", path, "-"});
    EXPECT_TRUE(p.waitForFinished(30000));
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

TEST(GridPrinter, PagesRepeatTheFixedCellsUnderTitlesPageNumbersAndDate) {
    TestDir dir;
    const GridData data = List(120);
    GridPrinter printer(data, 1, 1, {60, 120, 120});
    printer.SetTitleLines({"/home/op/study.tmv - Stimulus list", "Pitch study   Operator"});
    QPrinter device(QPrinter::HighResolution);
    ToPdf(device, dir.file("list.pdf"));
    const int pageCount = printer.PageCount(device);
    ASSERT_GE(pageCount, 2);
    ASSERT_TRUE(printer.Print(device));

    const QStringList pages = PdfPages(dir.file("list.pdf"));
    ASSERT_EQ(pages.size(), pageCount);
    const QString date = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    for (int p = 0; p < pageCount; ++p) {
        const QString& text = pages[p];
        EXPECT_TRUE(text.contains("/home/op/study.tmv - Stimulus list")) << p;
        EXPECT_TRUE(text.contains(QRegularExpression("Pitch study\\s+Operator"))) << p;
        EXPECT_TRUE(text.contains(QString("Page %1/%2").arg(p + 1).arg(pageCount))) << p;
        EXPECT_TRUE(text.contains("Head1") && text.contains("Head2")) << "fixed row on page " << p;
        EXPECT_TRUE(text.contains(date)) << p;
    }
    EXPECT_TRUE(pages[0].contains("cell1x1"));
    EXPECT_FALSE(pages[1].contains("cell1x1 "));
    EXPECT_TRUE(pages.last().contains("No120"));
    // Every row is printed once.
    int printed = 0;
    for (const QString& text : pages)
        printed += static_cast<int>(text.count(QRegularExpression("\\bNo\\d+\\b")));
    EXPECT_EQ(printed, 120);
}

// The words of the first page with their boxes (points), as pdftotext finds them.
struct Word {
    QString text;
    QRectF box;
};
std::vector<Word> FirstPageWords(const QString& path) {
    QProcess p;
    p.start("pdftotext", {"-bbox", "-f", "1", "-l", "1", path, "-"});
    EXPECT_TRUE(p.waitForFinished(30000));
    static const QRegularExpression word(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>");
    std::vector<Word> words;
    for (const auto& m : word.globalMatch(QString::fromUtf8(p.readAllStandardOutput())))
        words.push_back({m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                               QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    return words;
}

// A long title (a project's path) keeps clear of "Page 1/2": beside it while it fits the
// room between the page numbers, below it when longer, wrapped when wider than the page;
// every character of it printed, within the page.
TEST(GridPrinter, ALongTitleKeepsClearOfThePageNumber) {
    const QString folder = QStringLiteral("/home/operator/studies/2026/listening");
    const QStringList titles = {
        folder + "/pitch.tmv - Result data",
        folder + "/pitch-discrimination/sessions/second-session.tmv - Result data",
        folder + "/pitch-discrimination/sessions/second-session-of-the-long-running-series/"
                 "with-a-name-longer-than-any-page-is-wide.tmv - Result data",
    };
    for (const QString& title : titles) {
        SCOPED_TRACE(title.toStdString());
        TestDir dir;
        const GridData data = List(120);
        GridPrinter printer(data, 1, 1, {60, 120, 120});
        printer.SetTitleLines({title, "Pitch study   Operator"});
        QPrinter device(QPrinter::HighResolution);
        ToPdf(device, dir.file("titled.pdf"));
        ASSERT_TRUE(printer.Print(device));
        const std::vector<Word> words = FirstPageWords(dir.file("titled.pdf"));
        QRectF number;
        for (size_t i = 0; i + 1 < words.size(); ++i)
            if (words[i].text == "Page" && words[i + 1].text.startsWith("1/"))
                number = words[i].box.united(words[i + 1].box);
        ASSERT_FALSE(number.isEmpty()) << "no page number standing apart from the title";
        QString printed;
        const QRectF page(QPointF(0, 0), device.pageLayout().fullRect(QPageLayout::Point).size());
        for (const Word& w : words) {
            if (w.box.top() > number.bottom() + 4 * number.height() || w.text == "Page" ||
                w.text.startsWith("1/"))
                continue;
            printed += w.text + ' ';
            EXPECT_FALSE(w.box.intersects(number)) << w.text.toStdString() << " runs into the page number";
            EXPECT_TRUE(page.contains(w.box)) << w.text.toStdString() << " is off the page";
        }
        EXPECT_TRUE(printed.remove(' ').contains(QString(title).remove(' '))) << printed.toStdString();
    }
}

TEST(GridPrinter, AWideGridShrinksToThePageWidth) {
    TestDir dir;
    const GridData data = List(3, 30);
    GridPrinter printer(data, 1, 1, std::vector<int>(30, 150));
    QPrinter device(QPrinter::HighResolution);
    ToPdf(device, dir.file("wide.pdf"));
    ASSERT_TRUE(printer.Print(device));
    const QStringList pages = PdfPages(dir.file("wide.pdf"));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains("Head29"));
    EXPECT_TRUE(pages[0].contains("cell29x3"));
}

TEST(GridPrinter, TheDialogOffersTheSelectionOnlyForSeveralCells) {
    ScriptedUiServices ui;
    TestDir dir;
    const GridData data = List(40);
    GridPrinter printer(data, 1, 1);
    QPrinter device(QPrinter::HighResolution);
    ToPdf(device, dir.file("part.pdf"));

    ui.printAccepted = true;
    ui.printChoosesSelection = true;
    ASSERT_TRUE(printer.RunDialog(nullptr, device, QRect(QPoint(1, 5), QPoint(1, 5))));
    EXPECT_FALSE(ui.printOfferedSelection);
    EXPECT_GE(ui.printPageCount, 1);

    ASSERT_TRUE(printer.RunDialog(nullptr, device, QRect(QPoint(1, 5), QPoint(2, 7))));
    EXPECT_TRUE(ui.printOfferedSelection);
    ASSERT_TRUE(printer.Print(device));
    const QStringList pages = PdfPages(dir.file("part.pdf"));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains("Head1"));
    EXPECT_TRUE(pages[0].contains("cell2x7"));
    EXPECT_TRUE(pages[0].contains("No5"));
    EXPECT_FALSE(pages[0].contains("cell1x4"));
    EXPECT_FALSE(pages[0].contains("cell1x8"));

    ui.printAccepted = false;
    EXPECT_FALSE(printer.RunDialog(nullptr, device, QRect(QPoint(1, 5), QPoint(2, 7))));
}

} // namespace
