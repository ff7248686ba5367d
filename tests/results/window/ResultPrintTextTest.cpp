// Every print of the result window, read back from its PDF, holds every character printed
// in any script, and every body row of its grid, whatever its headings hold.
#include "ResultWindowFixture.h"

#include "IniFile.h"
#include "PdfWords.h"

#include <QApplication>
#include <QPrinter>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTest>
#include <QToolButton>

namespace {

// A text of words, as long as a questionnaire's item name taller than a page.
QString LongHeading() {
    QStringList words;
    for (int i = 0; words.join(' ').size() < 4000; ++i)
        words << QStringLiteral("item%1").arg(i);
    return words.join(' ');
}

} // namespace

class ResultPrintTextTest : public ResultViewerTest {
protected:
    // Results whose schedule names, stimulus comments and questionnaire answers are text, a
    // questionnaire item named heading, and the project titled title; the totals shown.
    void OpenWith(const QString& title, const QString& text, const QString& heading) {
        OpenResults(0, [&](CProject& project) {
            CorrectAnswerTwo(project);
            project.GetGeneral()->title = title;
            for (int i = 0; i < project.GetResponseCount(); ++i) {
                CResponse* response = project.GetResponse(i);
                response->schedule.name = text;
                for (int k = 0; k < response->stimuli.GetCount(); ++k)
                    response->stimuli[k].comment = text;
            }
            tamvik::IniFile ini;
            const QString section = CQuestionnaireResults::Section;
            ini.WriteInteger(section, "NRESULTS", 4);
            for (int i = 0; i < 4; ++i)
                ini.WriteString(section, QString("RESULT%1").arg(i), QString("%1,-1,a%1").arg(i));
            CQuestionnaireResults* results = project.AddQuestionnaireResults();
            results->Load(ini);
            results->GetQuestionnaire()->SetTermCount(1);
            results->GetQuestionnaire()->GetTerm(0)->itemName = heading;
            // Each respondent's answer ends in a word of its own, to find its row by.
            for (int i = 0; i < results->GetResultCount(); ++i)
                results->GetResult(i)->answers = {(text.size() > 1000 ? QString() : text + QLatin1Char(' ')) +
                                                  QStringLiteral("reply%1").arg(i)};
        });
        r->findChild<StringGrid*>("asgdRstList")->setFocus();
        ClickCell(r->findChild<StringGrid*>("asgdRstList"), 1, 3);
        TotalWith([](TfrmRstDlg* dialog) {
            Ctl<QRadioButton>(*dialog, "rdbTrnType1")->click();
            Ctl<QPushButton>(*dialog, "btnOK")->click();
        });
        r->Printer().setOutputFormat(QPrinter::PdfFormat);
    }

    // Prints with the command and returns the PDF's text, without white space.
    QString Print(const char* command, const QString& name) {
        const QString pdf = root->file(name + QStringLiteral(".pdf"));
        ui->printAccepted = true;
        ui->printFileNames = {pdf};
        QAction* print = r->findChild<QAction*>(command);
        EXPECT_TRUE(print->isEnabled()) << command;
        print->trigger();
        EXPECT_TRUE(ui->messages.empty()) << ShownTexts().join('|').toStdString();
        ui->messages.clear();
        return PdfDrawnText(pdf);
    }

    // The words of a PDF that stand on a page, above its footer (the date).
    QSet<QString> WordsOnThePages(const QString& pdf) {
        const double footer =
            r->Printer().pageLayout().fullRect(QPageLayout::Point).height() - 100 * 72.0 / 96;
        QSet<QString> words;
        for (int page = 1;; ++page) {
            const std::vector<PdfWord> found = PdfWords(pdf, page);
            if (found.empty())
                return words;
            for (const PdfWord& w : found)
                if (w.box.bottom() < footer)
                    words.insert(w.text);
        }
    }

    // The words "itemN" of a long text that a print left out.
    static QStringList MissingWords(const QString& printed, const QString& text) {
        static const QRegularExpression item(QStringLiteral("item\\d+"));
        QSet<QString> found;
        for (const auto& m : item.globalMatch(printed))
            found.insert(m.captured());
        QStringList missing;
        for (const QString& word : text.split(' '))
            if (!found.contains(word))
                missing << word;
        return missing;
    }

    // The body rows of a grid a print left out: those whose first cell is not in the PDF.
    static QStringList MissingRows(const StringGrid* grid, const QString& printed) {
        static const QRegularExpression space(QStringLiteral("\\s+"));
        QStringList missing;
        for (int row = grid->FixedRows(); row < grid->RowCount(); ++row) {
            const QString first = grid->Cell(0, row).remove(space);
            if (!first.isEmpty() && !printed.contains(first))
                missing << first;
        }
        return missing;
    }
};

// A kind of text.
struct PrintedTextCase {
    const char* name;
    QString text;                 // in the title, the schedule names, comments, answers and an item's name
    const char* family = nullptr; // the desktop's font, when not the default
};

void PrintTo(const PrintedTextCase& c, std::ostream* os) {
    *os << c.name;
}

class EveryResultPrint : public ResultPrintTextTest, public testing::WithParamInterface<PrintedTextCase> {};

// Each print of the window (lists, result data, totals, related stimulus list and schedule,
// in the experiment view and then the questionnaire view) for a kind of text.
TEST_P(EveryResultPrint, HoldsEveryCharacterAndEveryBodyRow) {
    const PrintedTextCase& c = GetParam();
    const struct {
        const char* command;
        const char* grid;
        bool questionnaire; // printed in the questionnaire view
        bool holdsText;     // the grid shows the text
    } prints[] = {
        {"actPrintRstList", "asgdRstList", false, true},   {"actPrintRstData", "asgdRstData", false, false},
        {"actPrintRstTotal", "asgdTtlData", false, false}, {"actPrintRstStm", "asgdStmData", false, true},
        {"actPrintRstSdl", "asgdSdlData", false, false},   {"actPrintRstList", "asgdQstList", true, false},
        {"actPrintRstData", "asgdQstData", true, true},
    };
    // A title as tall as a page would leave no room for a grid at all: a text that long
    // stands only in the cells.
    const bool tall = c.text.size() > 1000;
    const QFont desktop = QApplication::font();
    if (c.family)
        QApplication::setFont(QFont(QString::fromLatin1(c.family), desktop.pointSize()));
    const auto restore = qScopeGuard([&] { QApplication::setFont(desktop); });
    OpenWith(tall ? QStringLiteral("results") : c.text, c.text, c.text);
    bool questionnaire = false;
    for (const auto& p : prints) {
        SCOPED_TRACE(p.grid);
        if (p.questionnaire && !questionnaire) {
            QTest::mouseClick(Ctl<QToolButton>(*r, "sbtnQuestion"), Qt::LeftButton);
            questionnaire = true;
        }
        if (c.family) {
            ASSERT_EQ(r->findChild<StringGrid*>(p.grid)->font().family().toStdString(), c.family);
        }
        const QString printed = Print(p.command, QString::fromLatin1(p.grid));
        if (!tall) {
            EXPECT_TRUE(HoldsText(printed, c.text)) << printed.left(2000).toStdString();
            EXPECT_TRUE(ReadableText(printed).contains(ReadableText(c.text)) ||
                        c.text.contains(QRegularExpression(QStringLiteral("\\p{Hebrew}|\\p{Arabic}"))))
                << "copies out as printed: " << ReadableText(printed).left(2000).toStdString();
        } else if (p.holdsText) {
            // Over pages, between the pages' titles and headings: every word of it.
            EXPECT_EQ(MissingWords(printed, c.text).join(' ').toStdString(), "");
        }
        const StringGrid* grid = r->findChild<StringGrid*>(p.grid);
        EXPECT_EQ(MissingRows(grid, printed).join(' ').toStdString(), "") << "every body row";
        if (p.questionnaire && p.holdsText) {
            // Every respondent's row on a page, whatever the heading above it holds.
            const QSet<QString> onPages = WordsOnThePages(root->file(QString::fromLatin1(p.grid) + ".pdf"));
            for (int i = 0; i < 4; ++i)
                EXPECT_TRUE(onPages.contains(QStringLiteral("reply%1").arg(i))) << "respondent " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, EveryResultPrint,
    testing::Values(
        PrintedTextCase{"English", "Pitch study of the second session"},
        PrintedTextCase{"Japanese", QString::fromUtf8("音程の研究の第二回、長い日本語のコメント")},
        PrintedTextCase{"RightToLeft", QString::fromUtf8("שלום 2024 עולם office waffle 😀 end")},
        PrintedTextCase{"BeyondSixteenBitsFromTwoFonts", QString::fromUtf8("tone 𝑓 = 440 Hz, Mr 𠮷 said ok")},
        PrintedTextCase{"JoinedLetters", "Original files, fluffy office waffle"},
        PrintedTextCase{"HeadingTallerThanAPage", LongHeading()},
        PrintedTextCase{"DevanagariSyllableThenItsConsonant", QString::fromUtf8("कि क")},
        PrintedTextCase{"DevanagariWords", QString::fromUtf8("हिन्दी किताब")},
        PrintedTextCase{"ThaiWithAndWithoutMarks", QString::fromUtf8("น้ำ นี่ น")},
        PrintedTextCase{"HebrewPointedThenUnpointed", QString::fromUtf8("שָׁלוֹם שלום")},
        PrintedTextCase{"MarksOnALetterThenTheLetterBare", QString::fromUtf8("x\u0323\u0301y Text")},
        PrintedTextCase{"EmojiWithASkinToneThenWithout", QString::fromUtf8("👍🏽 👍 end")},
        PrintedTextCase{"DecomposedLatin", QString::fromUtf8("Mu\u0308ller cafe\u0301")},
        PrintedTextCase{"DecomposedLatinInNimbusSans", QString::fromUtf8("Mu\u0308ller cafe\u0301"),
                        "Nimbus Sans"}),
    [](const testing::TestParamInfo<PrintedTextCase>& info) { return std::string(info.param.name); });
