// Printing grid data to PDF files, read back with pdftotext.
#include "GridPrinter.h"
#include "FullFileSystem.h"
#include "PdfWords.h"
#include "ScriptedUiServices.h"
#include "TestDir.h"
#include "TextTable.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QHashSeed>
#include <QLocale>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <cstring>
#include <gtest/gtest.h>
#include <map>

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

// The words of the first page of a list of rows printed under the title and a second
// title line, "Pitch study   Operator"; none when the print failed.
std::vector<PdfWord> TitledPage(QPrinter& device, const QString& title, int rows) {
    TestDir dir;
    const GridData data = List(rows);
    GridPrinter printer(data, 1, 1, {60, 120, 120});
    printer.SetTitleLines({title, "Pitch study   Operator"});
    ToPdf(device, dir.file("titled.pdf"));
    return printer.Print(device) ? PdfWords(dir.file("titled.pdf")) : std::vector<PdfWord>();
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
        QPrinter device(QPrinter::HighResolution);
        const std::vector<PdfWord> words = TitledPage(device, title, 120);
        ASSERT_FALSE(words.empty());
        QRectF number;
        for (size_t i = 0; i + 1 < words.size(); ++i)
            if (words[i].text == "Page" && words[i + 1].text.startsWith("1/"))
                number = words[i].box.united(words[i + 1].box);
        ASSERT_FALSE(number.isEmpty()) << "no page number standing apart from the title";
        QString printed;
        const QRectF page(QPointF(0, 0), device.pageLayout().fullRect(QPageLayout::Point).size());
        for (const PdfWord& w : words) {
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

// Where a long title breaks: after a space or a path separator, never inside a word
// ("printed pa / ge"); every line within the page.
TEST(GridPrinter, ALongTitleBreaksAtASpaceOrAPathSeparator) {
    const QStringList titles = {
        "/home/operator/studies/2026/listening/pitch-discrimination/sessions/second-session-of-the-"
        "printed-page.tmv - Result data",
        "/home/operator/studies/2026/listening/a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/q/r/s/t/u/v/w/x/y/"
        "z/printed page of the longest listening test that anyone has run in this lab - Result data",
        "A title in many words that goes on and on about the printed page well past the width of "
        "any sheet of paper that a printer takes",
    };
    for (const QString& title : titles) {
        SCOPED_TRACE(title.toStdString());
        QPrinter device(QPrinter::HighResolution);
        // The title's lines: the words above the second title line, by their baseline.
        std::map<int, QStringList> lines;
        for (const PdfWord& w : TitledPage(device, title, 3)) {
            if (w.text == "Pitch")
                break;
            if (w.text != "Page" && !w.text.startsWith("1/"))
                lines[qRound(w.box.bottom())] << w.text;
        }
        ASSERT_GE(lines.size(), 2u) << "the title should need more than one line";
        qsizetype at = 0;
        for (const auto& [y, words] : lines) {
            const QString line = words.join(' ');
            ASSERT_TRUE(title.mid(at).startsWith(line)) << "line \"" << line.toStdString() << "\" at " << at;
            at += line.size();
            if (at == title.size())
                break;
            const bool atSeparator = title.at(at - 1) == '/' || title.at(at) == ' ';
            EXPECT_TRUE(atSeparator) << "broken inside a word: \"" << line.toStdString() << "\"";
            while (at < title.size() && title.at(at) == ' ')
                ++at;
        }
        EXPECT_EQ(at, title.size()) << "the whole title is printed";
    }
}

// A print to a file on a full file system fails with its cause and leaves the file that
// was there as it was, and nothing else; the same printer's next print is whole. A small
// print once went out cut short without a word, a large one left a partial file, and
// either left the printer writing empty files from then on.
TEST(GridPrinter, APrintOntoAFullFileSystemSaysWhyKeepsTheOldFileAndSpoilsNothingAfter) {
    for (const int rows : {4, 600}) {
        SCOPED_TRACE(rows);
        FullFileSystem disk(1024 * 1024);
        if (!disk.isMounted())
            GTEST_SKIP() << disk.reason().toStdString();
        QPrinter device(QPrinter::HighResolution);
        const QString pdf = disk.file("list.pdf");
        ToPdf(device, pdf);
        const GridData before = List(2);
        ASSERT_TRUE(GridPrinter(before, 1, 1).Print(device)) << "a first print where there is room";
        QFile old(pdf);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        const QByteArray good = old.readAll();
        old.close();
        ASSERT_TRUE(PdfPages(pdf).join("").contains("cell1x2"));

        ASSERT_TRUE(disk.LeaveFree(4096));
        const GridData data = List(rows);
        GridPrinter printer(data, 1, 1);
        QString cause;
        EXPECT_FALSE(printer.Print(device, &cause));
        EXPECT_EQ(cause.toStdString(), std::strerror(ENOSPC));
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_TRUE(old.readAll() == good) << "the file printed before is kept whole";
        EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString(),
                  "filler list.pdf")
            << "nothing left beside it";

        TestDir elsewhere;
        device.setOutputFileName(elsewhere.file("again.pdf"));
        ASSERT_TRUE(printer.Print(device, &cause)) << cause.toStdString();
        const QStringList pages = PdfPages(elsewhere.file("again.pdf"));
        ASSERT_FALSE(pages.isEmpty()) << "the next print is written";
        EXPECT_TRUE(pages.join("").contains(QString("No%1").arg(rows)));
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

// A body cell's text wider than its column prints whole: broken at its spaces, a word
// wider than the column inside itself, and its row grown to the lines; the column keeps
// its width, and every piece stays within it, clear of the next column.
TEST(GridPrinter, ABodyCellWiderThanItsColumnBreaksIntoLinesWithinIt) {
    const struct {
        const char* text;
        int width;
    } cases[] = {
        {"Long comment ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 end-of-comment", 120},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 40},
        {"two lines\nof a comment that goes on past the edge", 80},
    };
    for (const auto& [text, width] : cases) {
        SCOPED_TRACE(text);
        TestDir dir;
        GridData data = List(3);
        data.SetCell(1, 2, QString::fromUtf8(text));
        GridPrinter printer(data, 1, 1, {60, width, 120});
        QPrinter device(QPrinter::HighResolution);
        ToPdf(device, dir.file("cell.pdf"));
        ASSERT_TRUE(printer.Print(device));
        const std::vector<PdfWord> words = PdfWords(dir.file("cell.pdf"));
        auto box = [&](const char* word) {
            for (const PdfWord& w : words)
                if (w.text == QLatin1String(word))
                    return w.box;
            ADD_FAILURE() << word << " is not printed";
            return QRectF();
        };
        // The column lies between the texts of its neighbours in the row.
        const double before = box("No2").right();
        const double next = box("cell2x2").left();
        const std::vector<PdfWord> pieces =
            PrintedPieces(words, QString::fromUtf8(text), box("Head1").bottom());
        QString printed;
        std::vector<double> lines;
        for (const PdfWord& piece : pieces) {
            printed += piece.text;
            if (lines.empty() || piece.box.top() > lines.back() + 2)
                lines.push_back(piece.box.top());
            EXPECT_GT(piece.box.left(), before) << piece.text.toStdString() << " runs into the column before";
            EXPECT_LT(piece.box.right(), next) << piece.text.toStdString() << " runs into the next column";
        }
        EXPECT_EQ(printed.toStdString(), QString::fromUtf8(text).remove(' ').remove('\n').toStdString());
        EXPECT_GE(lines.size(), 2u) << "the row grows to the cell's lines";
        EXPECT_LT(box("cell2x1").bottom(), lines.front()) << "the rows above keep their place";
        EXPECT_GT(box("No3").top(), lines.back()) << "the next row starts below the cell's last line";
    }
}

QString Words(int count) {
    QStringList words;
    for (int i = 0; i < count; ++i)
        words << QString("word%1").arg(i);
    return words.join(' ');
}

// Every character of a long body cell reaches the paper, however many lines it takes and
// whichever fonts draw it (Japanese from a taller fallback font, characters beyond 16 bits):
// each of its lines within its row and clear of the others, none over the footer, a row
// taller than a page continued on the next pages, and a column as wide as its text narrowed
// to the page and wrapped, printed at the size of the rest.
TEST(GridPrinter, EveryCharacterOfALongCellIsPrintedWithinItsRowAndAboveTheFooter) {
    const QString japanese = QString::fromUtf8("長い日本語のコメントは空白なしで続きます。");
    const QString rare = QString::fromUtf8("𠮷野家の𠮷田さんが作った𩸽の干物、");
    const struct {
        const char* name;
        QString text;
        int width;
        const char* family = nullptr; // the grid's font; the default one when none
    } cases[] = {
        {"Japanese without spaces", Repeated(japanese, 300), 200},
        {"Japanese with supplementary-plane characters", Repeated(rare, 180), 200},
        {"English words", Words(60), 200},
        {"Japanese taller than a page", Repeated(japanese, 9000), 200},
        {"English words taller than a page", Words(1600), 200},
        {"a column as wide as its text", Repeated(japanese, 300), 6000},
        {"Japanese in a Japanese font", Repeated(rare, 180), 200, "Noto Sans CJK JP"},
    };
    // The titles of a print in Japanese.
    const QString title = QString::fromUtf8("/home/op/聴取実験.tmv - 刺激リスト");
    const QString subtitle = QString::fromUtf8("音程の研究   山田");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString& expected = c.text;
        TestDir dir;
        GridData data = List(3);
        data.SetCell(1, 2, c.text);
        GridPrinter printer(data, 1, 1, {60, c.width, 120});
        printer.SetTitleLines({title, subtitle});
        if (c.family)
            printer.SetFont(QFont(QString::fromLatin1(c.family), 9));
        QPrinter device(QPrinter::HighResolution);
        const QString pdf = dir.file("cell.pdf");
        ToPdf(device, pdf);
        ASSERT_TRUE(printer.Print(device));

        const double pageHeight = device.pageLayout().fullRect(QPageLayout::Point).height();
        const double footer = pageHeight - 100 * 72.0 / 96; // the footer's 100 pixels at 96 per inch
        const int pageCount = static_cast<int>(PdfPages(pdf).size());
        QString printed;
        for (int p = 1; p <= pageCount; ++p) {
            SCOPED_TRACE(p);
            const std::vector<PdfWord> words = PdfWords(pdf, p);
            auto box = [&](const QString& word) {
                for (const PdfWord& w : words)
                    if (w.text == word)
                        return w.box;
                return QRectF();
            };
            const QRectF heading = box("Head1");
            ASSERT_FALSE(heading.isNull()) << "the headings on every page";
            // The date's first word stands on the footer.
            const QRectF date =
                box(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat).split(' ').first());
            ASSERT_FALSE(date.isNull());
            EXPECT_GT(box("Head2").height(), 0.9 * date.height())
                << "the grid printed at the size of the date";
            if (p == 1) {
                // The title lines, one under the other, above the headings.
                QString first;
                QString second;
                QRectF firstBox;
                QRectF secondBox;
                for (const PdfWord& w : words) {
                    const QString& text = w.text;
                    if (w.box.bottom() > heading.top() || text == "Page" || text.startsWith("1/"))
                        continue;
                    const bool inFirst = title.contains(text);
                    (inFirst ? first : second) += text;
                    QRectF& line = inFirst ? firstBox : secondBox;
                    line = line.isNull() ? w.box : line.united(w.box);
                }
                EXPECT_EQ(first.toStdString(), QString(title).remove(' ').toStdString());
                EXPECT_EQ(second.toStdString(), QString(subtitle).remove(' ').toStdString());
                EXPECT_LE(firstBox.bottom(), secondBox.top() + 0.5) << "the title lines overlap";
            }
            const QRectF above = box("cell1x1");
            const QRectF below = box("No3");
            double lineBottom = 0;
            double lineTop = -1;
            for (const PdfWord& piece : PrintedPieces(words, expected, heading.bottom())) {
                if (std::abs(piece.box.top() - date.top()) < 1)
                    continue; // the date
                printed += piece.text;
                if (std::abs(piece.box.top() - lineTop) > 2) {
                    EXPECT_GE(piece.box.top(), lineBottom - 0.5)
                        << piece.text.toStdString() << " overlaps the line above";
                    lineTop = piece.box.top();
                }
                lineBottom = std::max(lineBottom, piece.box.bottom());
                EXPECT_LT(piece.box.bottom(), footer) << piece.text.toStdString() << " runs over the footer";
                if (!above.isNull()) {
                    EXPECT_GT(piece.box.top(), above.bottom())
                        << piece.text.toStdString() << " runs into the row above";
                }
                if (!below.isNull()) {
                    EXPECT_LT(piece.box.bottom(), below.top())
                        << piece.text.toStdString() << " runs into the row below";
                }
            }
        }
        EXPECT_EQ(printed.toStdString(), QString(expected).remove(' ').toStdString()) << "every character";
    }
}

// What a reader copies from the PDF is what was printed, character for character: letters
// the font joins into one glyph, a cell of characters beyond 16 bits alone, marks on a
// letter, a character no font draws before the others of its font, a right-to-left row
// beside Latin words, joined letters and an emoji, and characters beyond 16 bits each from
// a font that draws nothing else.
TEST(GridPrinter, TheTextOfThePdfIsWhatWasPrinted) {
    const struct {
        const char* name;
        QString text;
        QString read; // what the PDF's text holds; the text itself when empty
        const char* family = nullptr;
        QString beside = {}; // in the next cell of the row
    } cases[] = {
        {"joined letters", "office fluffy affluent find", {}},
        {"joined letters in a Japanese font", QString::fromUtf8("office 長日山"), {}, "Noto Sans CJK JP"},
        {"only a character beyond 16 bits", QString::fromUtf8("𠮷"), {}},
        {"marks on a letter", QString::fromUtf8("e\u0308\u0323 c\u0301"), {}},
        {"a character no font draws", QString::fromUtf8("長\uE000日山 12"), QString::fromUtf8("長日山 12"),
         "Noto Sans CJK JP"},
        {"a right-to-left row beside joined letters and an emoji",
         QString::fromUtf8("שלום 2024 עולם office waffle 😀 end"),
         {},
         nullptr,
         "Original files fluffy"},
        {"a right-to-left word beside a Latin one", QString::fromUtf8("שלום world"), {}, nullptr, "office"},
        {"characters beyond 16 bits from two fonts",
         QString::fromUtf8("tone 𝑓 = 440 Hz"),
         {},
         nullptr,
         QString::fromUtf8("Mr 𠮷 said ok")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDir dir;
        GridData data = List(2);
        data.SetCell(1, 2, c.text);
        data.SetCell(2, 2, c.beside);
        GridPrinter printer(data, 1, 1, {60, 300, 300});
        if (c.family)
            printer.SetFont(QFont(QString::fromLatin1(c.family), 9));
        QPrinter device(QPrinter::HighResolution);
        const QString pdf = dir.file("text.pdf");
        ToPdf(device, pdf);
        ASSERT_TRUE(printer.Print(device));
        const QString printed = PdfDrawnText(pdf);
        for (const QString& text : {c.read.isEmpty() ? c.text : c.read, c.beside})
            EXPECT_TRUE(HoldsText(printed, text)) << text.toStdString() << " in " << printed.toStdString();
        EXPECT_TRUE(printed.contains("Page1/1")) << printed.toStdString();
        EXPECT_TRUE(printed.contains("cell1x1")) << printed.toStdString();
    }
}

// Every line of a cell is laid out in the direction the screen shows the cell in, left to
// right here: a line that begins with a right-to-left word keeps it on the left of the
// Latin word after it, as on screen, rather than being turned round on its own.
TEST(GridPrinter, EveryLineOfACellKeepsTheCellsDirection) {
    const QString hebrew = QString::fromUtf8("שלום");
    for (const QString& text : {hebrew + " world", "office waffle\n" + hebrew + " world",
                                "office " + Words(30) + " " + hebrew + " world"}) {
        SCOPED_TRACE(text.toStdString());
        TestDir dir;
        GridData data = List(2);
        data.SetCell(1, 2, text);
        GridPrinter printer(data, 1, 1, {60, 300, 120});
        QPrinter device(QPrinter::HighResolution);
        const QString pdf = dir.file("direction.pdf");
        ToPdf(device, pdf);
        ASSERT_TRUE(printer.Print(device));
        QRectF right;
        QRectF latin;
        for (const PdfWord& w : PdfWords(pdf)) {
            if (w.text.contains(hebrew.front()))
                right = w.box;
            if (w.text == "world")
                latin = w.box;
        }
        ASSERT_FALSE(right.isNull() || latin.isNull());
        EXPECT_NEAR(right.center().y(), latin.center().y(), 2) << "on one line";
        EXPECT_LT(right.left(), latin.left()) << "the right-to-left word stands first, on the left";
    }
}

// A heading row taller than the room a page has for it stands once, going on over pages as
// a tall body row does, and every body row follows it, none over the footer; a heading row
// within its share of the page is repeated on every page as before.
TEST(GridPrinter, AHeadingTallerThanAPageLeavesRoomForEveryBodyRow) {
    const struct {
        const char* name;
        int words;     // in the heading of the first column
        int rows;      // body rows
        bool repeated; // the heading on every page
    } cases[] = {
        {"a heading taller than a page", 2400, 4, false},
        {"a heading of most of a page", 300, 40, false},
        {"a heading of a few lines", 20, 120, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDir dir;
        GridData data = List(c.rows);
        const QString heading = Words(c.words);
        data.SetCell(1, 0, heading);
        GridPrinter printer(data, 1, 1, {60, 200, 120});
        QPrinter device(QPrinter::HighResolution);
        const QString pdf = dir.file("heading.pdf");
        ToPdf(device, pdf);
        ASSERT_TRUE(printer.Print(device));

        const double pageHeight = device.pageLayout().fullRect(QPageLayout::Point).height();
        const double footer = pageHeight - 100 * 72.0 / 96;
        const QStringList pages = PdfPages(pdf);
        QString headingPrinted;
        int rowsPrinted = 0;
        int pagesWithHeading = 0;
        for (int p = 1; p <= pages.size(); ++p) {
            SCOPED_TRACE(p);
            const std::vector<PdfWord> words = PdfWords(pdf, p);
            bool headingHere = false;
            for (const PdfWord& w : words) {
                if (w.text.startsWith("word") || w.text.startsWith("No") || w.text.startsWith("cell") ||
                    w.text == "Head2") {
                    EXPECT_LT(w.box.bottom(), footer) << w.text.toStdString() << " runs over the footer";
                }
                headingHere = headingHere || w.text == "word0";
                rowsPrinted += w.text.startsWith("cell1x");
            }
            pagesWithHeading += headingHere;
            for (const PdfWord& piece : PrintedPieces(words, heading, 0))
                if (piece.box.bottom() < footer) // not the date
                    headingPrinted += piece.text;
        }
        EXPECT_EQ(rowsPrinted, c.rows) << "every body row once";
        if (c.repeated) {
            EXPECT_EQ(pagesWithHeading, pages.size()) << "the heading on every page";
        } else {
            EXPECT_TRUE(headingPrinted == QString(heading).remove(' ')) << "the heading once, whole";
        }
    }
}

// A grid that cannot be printed whole is refused with its cause as it is: a line taller than
// a page (a font far too large), a title that leaves no room for the grid, a page whose
// margins leave none. Nothing is written.
TEST(GridPrinter, ALineTallerThanAPageIsRefusedWithItsCause) {
    const struct {
        const char* name;
        double fontSize;
        QString title;
        QSizeF page; // millimetres; A4 when empty
        const char* cause;
    } cases[] = {
        {"a line taller than a page", 1000, {}, {}, "CellTooTall"},
        {"a title that leaves no room", 9, Words(1000).left(5000), {}, "TitleTooTall"},
        {"a page whose margins leave no room", 9, QStringLiteral("Results"), {100, 45}, "PageTooSmall"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDir dir;
        const GridData data = List(2);
        GridPrinter printer(data, 1, 1, {60, 120, 120});
        printer.SetFont(QFont(QStringLiteral("DejaVu Sans"), c.fontSize));
        if (!c.title.isEmpty())
            printer.SetTitleLines({c.title});
        QPrinter device(QPrinter::HighResolution);
        ToPdf(device, dir.file("refused.pdf"));
        if (!c.page.isEmpty())
            device.setPageSize(QPageSize(c.page, QPageSize::Millimeter));
        QString cause;
        EXPECT_FALSE(printer.Print(device, &cause));
        EXPECT_EQ(cause.toStdString(), TextTable::Instance()
                                           .Text(QStringLiteral("GridPrinter"), QString::fromLatin1(c.cause))
                                           .toStdString());
        EXPECT_FALSE(QFile::exists(dir.file("refused.pdf")));
    }
}

// Each row copies out of the PDF as it was printed, cluster for cluster, whatever the same
// glyph stood for elsewhere in the print: a Devanagari consonant in a syllable and alone, a
// Thai letter with and without its marks, a Hebrew letter with and without points, an emoji
// with and without a skin tone, a letter with marks in the title and bare in a cell; and
// letters whose marks another font draws.
TEST(GridPrinter, EachRowCopiesOutAsPrinted) {
    const QString decomposed = QString::fromUtf8("Mu\u0308ller cafe\u0301");
    const struct {
        const char* name;
        QStringList rows;
        QString title = {};
        const char* family = nullptr;
    } cases[] = {
        {"a Devanagari syllable and its consonant alone", {QString::fromUtf8("कि"), QString::fromUtf8("क")}},
        {"Devanagari words", {QString::fromUtf8("हिन्दी किताब")}},
        {"Thai letters with and without marks",
         {QString::fromUtf8("น้ำ"), QString::fromUtf8("นี่"), QString::fromUtf8("น")}},
        {"Hebrew with points, then without", {QString::fromUtf8("שָׁלוֹם"), QString::fromUtf8("שלום")}},
        {"a letter with marks in the title", {QStringLiteral("Text")}, QString::fromUtf8("x\u0323\u0301y")},
        {"an emoji with a skin tone, then without", {QString::fromUtf8("👍🏽"), QString::fromUtf8("👍")}},
        {"decomposed Latin in Nimbus Sans", {decomposed}, {}, "Nimbus Sans"},
        {"decomposed Latin in the default font", {decomposed}},
        {"decomposed Latin in a Japanese font", {decomposed}, {}, "Noto Sans CJK JP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDir dir;
        // A last row of its own, so that nothing more is read into the rows before it.
        const QStringList rows = c.rows + QStringList{QStringLiteral("End")};
        GridData data = List(static_cast<int>(rows.size()), 2);
        QString expected;
        for (int r = 1; r <= rows.size(); ++r) {
            data.SetCell(1, r, rows[r - 1]);
            expected += QStringLiteral("No%1").arg(r) + rows[r - 1];
        }
        GridPrinter printer(data, 1, 1, {60, 300});
        if (c.family)
            printer.SetFont(QFont(QString::fromLatin1(c.family), 9));
        if (!c.title.isEmpty())
            printer.SetTitleLines({c.title});
        QPrinter device(QPrinter::HighResolution);
        const QString pdf = dir.file("rows.pdf");
        ToPdf(device, pdf);
        ASSERT_TRUE(printer.Print(device));
        const QString printed = ReadableText(PdfDrawnText(pdf));
        EXPECT_TRUE(printed.contains(ReadableText(expected)))
            << expected.toStdString() << " in " << printed.toStdString();
        EXPECT_TRUE(printed.contains(ReadableText(c.title))) << printed.toStdString();
    }
}

// The same print gives the same text every time, whatever order the toolkit hands a line's
// glyph runs over in (it changes with the hash seed, from process to process): letters whose
// marks another font draws copy out as printed in each of five prints.
TEST(GridPrinter, FivePrintsOfOneGridGiveTheSameText) {
    const QString decomposed = QString::fromUtf8("Mu\u0308ller cafe\u0301 a\u0301\u0300");
    GridData data = List(2, 2);
    data.SetCell(1, 1, decomposed);
    data.SetCell(1, 2, QString::fromUtf8("caf\u00E9 ok"));
    for (const char* family : {"Nimbus Sans", "Noto Sans CJK JP"}) {
        SCOPED_TRACE(family);
        GridPrinter printer(data, 1, 1, {60, 300});
        printer.SetFont(QFont(QString::fromLatin1(family), 9));
        QStringList texts;
        for (int n = 0; n < 5; ++n) {
            QHashSeed::resetRandomGlobalSeed();
            TestDir dir;
            QPrinter device(QPrinter::HighResolution);
            const QString pdf = dir.file("same.pdf");
            ToPdf(device, pdf);
            ASSERT_TRUE(printer.Print(device));
            texts << ReadableText(PdfDrawnText(pdf));
            EXPECT_TRUE(texts.back().contains(ReadableText("No1" + decomposed + "No2" + data.Cell(1, 2))))
                << "print " << n << ": " << texts.back().toStdString();
            EXPECT_EQ(texts.back().toStdString(), texts.front().toStdString()) << "print " << n;
        }
    }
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
