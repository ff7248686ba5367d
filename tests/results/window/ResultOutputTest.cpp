// The result window's export, print and delete commands, driven as a user drives them;
// files are read back from the disk.
#include "ResultWindowFixture.h"

#include "FullFileSystem.h"
#include "IniFile.h"
#include "PdfWords.h"
#include "StatusPaints.h"
#include "XlsxSheet.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <cstring>
#include <set>

namespace {

// Gives the whole file as bytes, or an empty array when it cannot be opened. A missing file then
// compares unequal to any expected content instead of stopping the test.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A UTF-16LE file with its byte-order mark, as text.
QString Utf16Text(const QByteArray& bytes) {
    // Without the UTF-16LE mark FF FE, a readable marker comes back, so a failed comparison shows
    // plain text and not bytes misread as characters.
    if (!bytes.startsWith("\xFF\xFE"))
        return QStringLiteral("<no byte-order mark>");
    // Skips the two mark bytes and counts UTF-16 code units by halving the rest. For example, 8
    // bytes give (8 - 2) / 2 = 3 units, and an odd trailing byte is dropped by the integer
    // division.
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2),
                              (bytes.size() - 2) / 2);
}

// Runs pdftotext with -layout, which keeps the columns of a printed row on one line, so patterns
// such as "results +Tester" can match across spaces. Page 0 extracts the whole document, and a
// positive page sets -f and -l to that one page.
QString PdfText(const QString& path, int page = 0) {
    QStringList args = {"-layout"};
    if (page > 0)
        args << "-f" << QString::number(page) << "-l" << QString::number(page);
    QProcess pdftotext;
    // The final "-" sends the text to standard output, which is read after the process ends. No
    // temporary text file is made.
    pdftotext.start("pdftotext", args << path << "-");
    // If pdftotext cannot start, nothing is read and the returned text is empty, so every contains
    // check that follows fails.
    pdftotext.waitForFinished();
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

} // namespace

// Helpers shared by the output tests: queuing answers to save dialogs, saving a second project,
// totaling the training results and deleting the first listed result.
class ResultOutputTest : public ResultViewerTest {
protected:
    // Answers the next save dialog with a name in the test folder and a file type.
    QString Choose(const QString& name, int fileType = 1) {
        // The path carries no extension; callers append ".csv" or ".xlsx" to predict the written
        // name. The tests below show that type 1 writes comma-separated text and type 2 a
        // workbook, with the type's extension added when the name has none.
        const QString path = root->file(name);
        // The name and the type are pushed as a pair, so several Choose calls queue answers for as
        // many dialogs, taken in order. When nothing is queued, the next export writes nothing, as
        // the cancelled-dialog check relies on.
        ui->fileNames.push_back(path);
        ui->fileTypes.push_back(fileType);
        return path;
    }

    // Another saved project of a method with results of its own.
    QString SaveOtherProject(int method, bool withResults, int questionnaireSets) {
        // Uses EXPECT rather than ASSERT because the function returns a value, and gtest's ASSERT
        // macros may only be used in functions returning void.
        CProject project;
        EXPECT_TRUE(project.New());
        project.SetMethod(method);
        if (withResults)
            AddThreeResults(project, method);
        // Each questionnaire set gets one term, so the project has questionnaire results to show
        // besides, or instead of, experiment results.
        for (int i = 0; i < questionnaireSets; ++i)
            project.AddQuestionnaireResults()->GetQuestionnaire()->SetTermCount(1);
        // The file goes into the test folder next to the opened project, under its own name, so
        // opening it replaces the current project with a different file.
        project.SetFileName(root->file(QStringLiteral("other.tmv")));
        EXPECT_TRUE(project.Save());
        // The saved path is returned for the caller to queue as the answer to an open-project
        // dialog.
        return project.GetFileName();
    }

    // Training results, the three of them totaled with the first totaling type.
    void OpenTrainingTotals() {
        OpenResults(0, CorrectAnswerTwo);
        // Focus goes to the result list before the click, as everywhere in these tests where list
        // rows are picked for totaling or deletion.
        r->findChild<StringGrid*>("asgdRstList")->setFocus();
        ClickCell(r->findChild<StringGrid*>("asgdRstList"), 1, 3);
        // The callback fills the totaling dialog: it chooses the first training totaling type and
        // confirms with OK, after which the totals grid is filled.
        TotalWith([](TfrmRstDlg* dialog) {
            Ctl<QRadioButton>(*dialog, "rdbTrnType1")->click();
            Ctl<QPushButton>(*dialog, "btnOK")->click();
        });
    }

    // The first row of the result list deleted with the tool button, answering Yes.
    void DeleteFirstResult() {
        // Row 1 is the first row below the heading row 0. With the default three results it holds
        // Alpha unless the list was sorted.
        r->findChild<StringGrid*>("asgdRstList")->setFocus();
        ClickCell(r->findChild<StringGrid*>("asgdRstList"), 1, 1);
        // Asserting that the action is enabled keeps a disabled button from passing silently as a
        // click that deletes nothing.
        ASSERT_TRUE(r->findChild<QAction*>("actDelRstList")->isEnabled());
        // Yes is queued before the click because the confirmation is asked during the click
        // itself.
        ui->answers.push_back(UiServices::Answer::Yes);
        QTest::mouseClick(r->findChild<QToolButton*>("tbtnDelRstList"), Qt::LeftButton);
        // Three results become two. The window must still be shown, because at least one result is
        // left.
        ASSERT_EQ(w->Project().GetResponseCount(), 2);
        ASSERT_TRUE(r->isVisible());
    }
};

TEST_F(ResultOutputTest, GridsExportAsCommaSeparatedFilesAndWorkbooks) {
    OpenResults();
    // Column 5 of row 3 holds the result's date. The data export writes it into its top-left cell,
    // so the expected text is built from it.
    const QString date = r->findChild<StringGrid*>("asgdRstList")->Cell(5, 3);
    ASSERT_FALSE(date.isEmpty());

    // The answers of the shown result: headings on one line, the date in the corner.
    const QString csv = Choose("data") + ".csv";
    r->findChild<QAction*>("actExportRstData")->trigger();
    const QByteArray bytes = ReadAll(csv);
    // The comma-separated file is UTF-16LE with a byte-order mark and CR LF line ends.
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    EXPECT_EQ(Utf16Text(bytes),
              date + ",SubjectID P2,SubjectID Q2\r\nTrial1,1,2\r\nTrial2,2,2\r\nTrial3,3,1\r\n");
    EXPECT_EQ(r->findChild<StringGrid*>("asgdRstData")->Cell(1, 0), QStringLiteral("SubjectID\r\nP2"))
        << "the grid keeps its headings";
    EXPECT_EQ(r->findChild<StringGrid*>("asgdRstData")->Cell(0, 0), date);
    // A successful export shows no message at all.
    EXPECT_TRUE(ui->messages.empty());

    // The stimulus page as a workbook, its sheet named for it.
    const QString xlsx = Choose("stimuli", 2) + ".xlsx";
    ASSERT_TRUE(r->findChild<QAction*>("actExportRstStm")->isEnabled());
    r->findChild<QAction*>("actExportRstStm")->trigger();
    EXPECT_EQ(xlsx_sheet::SheetNames(xlsx), QStringList({"Stimulus"}));
    const auto cells = xlsx_sheet::SheetCells(xlsx, 1);
    EXPECT_EQ(cells.at("B1"), QStringLiteral("Original files"));
    EXPECT_EQ(cells.at("A4"), QStringLiteral("Stimulus3"));

    // A name with another extension keeps it, written in the type chosen; the list of the
    // other view.
    const QString other = Choose("list.dat", 2);
    r->findChild<QAction*>("actExportRstList")->trigger();
    EXPECT_EQ(xlsx_sheet::SheetNames(other), QStringList({"Export Data"}));
    EXPECT_EQ(xlsx_sheet::SheetCells(other, 1).at("C2"), QStringLiteral("Alpha"));

    // Replacing a file asks first; No keeps it.
    Choose("data", 1);
    ui->answers.push_back(UiServices::Answer::No);
    r->findChild<QAction*>("actExportRstData")->trigger();
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].kind, UiServices::Kind::Confirmation);
    EXPECT_EQ(ReadAll(csv), bytes);

    // A cancelled dialog writes nothing.
    const int files = QDir(root->path()).entryList(QDir::Files).size();
    r->findChild<QAction*>("actExportRstData")->trigger();
    EXPECT_EQ(QDir(root->path()).entryList(QDir::Files).size(), files);
}

// The name's extension says the format where it names one of the two; another extension
// is the user's and stays, the file written in the type chosen in the dialog; a name
// without one gets the type's. Names as long as the file system takes are written.
TEST_F(ResultOutputTest, TheFileHoldsTheFormatItsNameSays) {
    OpenResults();
    // Each case gives the name typed, the type chosen, the name expected on disk, and whether a
    // workbook (zip data, starting with "PK") or UTF-16 text (starting with FF FE) is expected.
    struct Case {
        QString name;
        int type;
        QString written;
        bool workbook;
    };
    // 250 characters plus ".xlsx" gives 255, the longest file name most Linux file systems take,
    // so the longest case still fits.
    const QString longName = QString(250, u'r');
    // a.xlsx with type 1 and c.csv with type 2 show that the extension wins over the type,
    // case-insensitively (b.XLSX). d.txt, e.txt and v1.2 are kept as typed and written in the
    // chosen type. f gains ".xlsx".
    const Case cases[] = {
        {"a.xlsx", 1, "a.xlsx", true},
        {"b.XLSX", 1, "b.XLSX", true},
        {"c.csv", 2, "c.csv", false},
        {"d.txt", 1, "d.txt", false},
        {"e.txt", 2, "e.txt", true},
        {"v1.2", 2, "v1.2", true},
        {"f", 2, "f.xlsx", true},
        {longName, 1, longName + ".csv", false},
        {longName, 2, longName + ".xlsx", true},
    };
    for (const Case& c : cases) {
        // The trace is cut to 20 characters so the 250-character names do not flood the failure
        // output.
        SCOPED_TRACE(c.name.left(20).toStdString());
        Choose(c.name, c.type);
        r->findChild<QAction*>("actExportRstData")->trigger();
        const QByteArray bytes = ReadAll(root->file(c.written));
        EXPECT_TRUE(bytes.startsWith(c.workbook ? QByteArray("PK") : QByteArray("\xFF\xFE")))
            << bytes.left(8).toHex().toStdString();
        // When an extension was appended, the bare name must not also exist; only one file is
        // written.
        if (c.written != c.name) {
            EXPECT_FALSE(QFile::exists(root->file(c.name)));
        }
    }
    // gtest evaluates the streamed message only when the check fails, so front() is called only
    // when the message list is not empty.
    EXPECT_TRUE(ui->messages.empty()) << ui->messages.front().text.toStdString();
    // Dot files are hidden on Unix, so QDir::Hidden is needed to list them. The filter keeps only
    // names that start with a dot.
    const QStringList left =
        QDir(root->path()).entryList(QDir::Files | QDir::Hidden).filter(QRegularExpression("^\\."));
    EXPECT_EQ(left, QStringList{}) << "a temporary file was left";
}

TEST_F(ResultOutputTest, AFailedWriteIsShownAndLeavesNothing) {
    OpenResults();
    // A folder that cannot exist: its parent is a regular file (root ignores permissions).
    QFile plain(root->file("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    for (int type : {1, 2}) {
        ui->messages.clear();
        // The expected path adds the extension the export appends: ".csv" for type 1 and ".xlsx"
        // for type 2.
        const QString path = Choose("plain/out", type) + (type == 1 ? ".csv" : ".xlsx");
        r->findChild<QAction*>("actExportRstData")->trigger();
        ASSERT_EQ(ui->messages.size(), 1u) << type;
        EXPECT_EQ(ui->messages[0].kind, UiServices::Kind::Error);
        // The cause follows on a line of its own.
        const QStringList lines = ui->messages[0].text.split('\n');
        ASSERT_EQ(lines.size(), 2) << ui->messages[0].text.toStdString();
        EXPECT_EQ(lines[0], path + " could not be written.");
        // The text export's cause is the system text for ENOTDIR. The workbook writer's cause is
        // only required to be non-empty.
        if (type == 1)
            EXPECT_EQ(lines[1], "Not a directory");
        else
            EXPECT_FALSE(lines[1].isEmpty());
        // A failed write must not leave even a partial file at the path.
        EXPECT_FALSE(QFile::exists(path));
    }
    // The texts too.
    ui->messages.clear();
    // The parameter export appends ".txt", and its failure message has the same two-line form.
    Choose("plain/parameters");
    r->findChild<QAction*>("actExportRstPrm")->trigger();
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].text,
              root->file("plain/parameters.txt") + " could not be written.\nNot a directory");
}

TEST_F(ResultOutputTest, ParameterAndQuestionnaireTexts) {
    // Two questionnaire terms are set up, the second a selection with choices L and R. A
    // questionnaire results set is added so the questionnaire view can be switched to.
    OpenResults(3, [](CProject& project) {
        CQuestionnaire* questionnaire = project.GetQuestionnaire();
        questionnaire->SetTermCount(2);
        questionnaire->GetTerm(0)->itemName = "Age";
        questionnaire->GetTerm(1)->itemName = "Ear";
        questionnaire->GetTerm(1)->kind = QuestionnaireTermSelection;
        questionnaire->GetTerm(1)->choices = {"L", "R"};
        project.AddQuestionnaireResults()->GetQuestionnaire()->SetTermCount(1);
    });
    const QString parameters = Choose("parameters") + ".txt";
    r->findChild<QAction*>("actExportRstPrm")->trigger();
    // The text begins with the project's file name and the method heading, then a blank line and
    // the first section.
    const QString text = Utf16Text(ReadAll(parameters));
    EXPECT_TRUE(
        text.startsWith(w->Project().GetFileName() + " - Category Judgement\r\n\r\n[Instruction]\r\n"))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith("Layout of buttons:HorizontalFont size:12\r\n")) << text.toStdString();

    // The questionnaire export is enabled only in the questionnaire view, and the parameter export
    // only outside it. Clicking sbtnQuestion switches views.
    EXPECT_FALSE(r->findChild<QAction*>("actExportRstQst")->isEnabled()) << "only in the questionnaire view";
    QTest::mouseClick(Ctl<QToolButton>(*r, "sbtnQuestion"), Qt::LeftButton);
    ASSERT_TRUE(r->findChild<QAction*>("actExportRstQst")->isEnabled());
    EXPECT_FALSE(r->findChild<QAction*>("actExportRstPrm")->isEnabled());
    const QString items = Choose("items") + ".txt";
    r->findChild<QAction*>("actExportRstQst")->trigger();
    // Every line of the file ends with CR LF, also the choices of a last selection item.
    EXPECT_EQ(Utf16Text(ReadAll(items)).toStdString(),
              (w->Project().GetFileName() +
               " - Questionnaire Items\r\n\r\n[Item1]\r\nItem name:Age\r\nQuestion:\r\nType:String type\r\n"
               "[Item2]\r\nItem name:Ear\r\nQuestion:\r\nType:Selection type\r\nChoices:L, R\r\n")
                  .toStdString());
}

TEST_F(ResultOutputTest, TotalsGoIntoAWorkbookAsNumbersWithTheGridsDecimals) {
    OpenTrainingTotals();
    const QString xlsx = Choose("totals", 2) + ".xlsx";
    ASSERT_TRUE(r->findChild<QAction*>("actExportRstTotal")->isEnabled());
    r->findChild<QAction*>("actExportRstTotal")->trigger();
    const auto cells = xlsx_sheet::SheetCells(xlsx, 1);
    const auto formats = xlsx_sheet::CellFormats(xlsx, 1);
    // The raw sheet XML shows whether a cell is a number. A cell with a style index and a plain
    // <v> value, and no type attribute, holds a numeric value rather than a string.
    const QString xml = QString::fromUtf8(xlsx_sheet::Member(xlsx, "xl/worksheets/sheet1.xml"));
    StringGrid* grid = r->findChild<StringGrid*>("asgdTtlData");
    int numbers = 0;
    // Row 0 and column 0 hold headings and labels, so the loops start at 1, and empty cells are
    // skipped.
    for (int row = 1; row < grid->RowCount(); ++row) {
        for (int col = 1; col < grid->ColCount(); ++col) {
            const QString text = grid->Cell(col, row);
            if (text.isEmpty())
                continue;
            // The grid column becomes a letter and the row shifts by one, because sheet rows start
            // at 1. For example, column 1 and row 1 give "B2". Only the first 26 columns map to
            // single letters.
            const QString ref = QString(QChar(char16_t(u'A' + col))) + QString::number(row + 1);
            SCOPED_TRACE(ref.toStdString() + " " + text.toStdString());
            ASSERT_TRUE(xml.contains(QRegularExpression(QString("<c r=\"%1\" s=\"\\d+\"><v>").arg(ref))));
            // The value stored must equal the number shown in the grid.
            EXPECT_EQ(cells.at(ref).toDouble(), text.toDouble());
            // Each number also carries the "0.00" format, so the sheet shows the same two decimals
            // as the grid.
            EXPECT_EQ(formats.at(ref).toStdString(), "0.00");
            ++numbers;
        }
    }
    EXPECT_GE(numbers, 8) << "answers of both subjects and their averages, 100.00 and 0.00 among them";
}

TEST_F(ResultOutputTest, SdTotalsLeaveOutTheButtonColumnAndSpssDataIsWritten) {
    // Every response gets one SD scale pair, which adds a "warm <-> cold" row under each trial in
    // the totals.
    OpenResults(1, [](CProject& project) {
        for (int i = 0; i < project.GetResponseCount(); ++i)
            project.GetResponse(i)->experimentParameter.GetSD()->scales = {{"warm", "cold"}};
    });
    EXPECT_TRUE(r->findChild<QAction*>("popExportForSPSS")->isVisible());
    // Latest first: the first row is Charlie, whose place in the project is the third.
    ClickCell(r->findChild<StringGrid*>("asgdRstList"), 5, 0);
    ClickCell(r->findChild<StringGrid*>("asgdRstList"), 5, 0);
    r->findChild<StringGrid*>("asgdRstList")->setFocus();
    ClickCell(r->findChild<StringGrid*>("asgdRstList"), 1, 1);
    // Totals of the SD method, using the first SD totaling type.
    TotalWith([](TfrmRstDlg* dialog) {
        Ctl<QRadioButton>(*dialog, "rdbSDType1")->click();
        Ctl<QPushButton>(*dialog, "btnOK")->click();
    });
    ASSERT_TRUE(r->findChild<QAction*>("actExportRstTotal")->isEnabled());
    const QString csv = Choose("sd") + ".csv";
    r->findChild<QAction*>("actExportRstTotal")->trigger();
    const QStringList lines = Utf16Text(ReadAll(csv)).split("\r\n");
    // Here the top-left cell is empty. The date is put there only by the data export.
    EXPECT_EQ(lines.value(0), ",SubjectID P2,SubjectID Q2");
    EXPECT_EQ(lines.value(1), "Trial1,1,2");
    EXPECT_EQ(lines.value(2), "warm <-> cold,1,2");
    EXPECT_EQ(lines.value(5), "Trial3,3,1");
    // Column 0 of the totals grid stays shown on screen, yet the lines above start at the labels;
    // the export leaves that column out.
    EXPECT_FALSE(r->findChild<StringGrid*>("asgdTtlData")->IsHiddenColumn(0));

    const QString xlsx = Choose("sd", 2) + ".xlsx";
    r->findChild<QAction*>("actExportRstTotal")->trigger();
    const auto cells = xlsx_sheet::SheetCells(xlsx, 1);
    // In the workbook the labels start at column A, and the heading keeps its CR LF line break,
    // unlike in the comma-separated file.
    EXPECT_EQ(cells.at("A2"), QStringLiteral("Trial1")) << "the sheet starts at the labels";
    EXPECT_EQ(cells.at("B1"), QStringLiteral("SubjectID\r\nP2"));

    // The statistics data of the current row's result (two stimuli a trial).
    const QString spss = Choose("spss") + ".csv";
    r->findChild<QAction*>("popExportForSPSS")->trigger();
    const QStringList data = Utf16Text(ReadAll(spss)).split("\r\n");
    // The statistics file separates fields with comma and space and lists the stimuli, the subject
    // and the scale.
    EXPECT_EQ(data.value(0), "Stimulus1 [ID], Original file1, Comments1, Stimulus2 [ID], Original file2, "
                             "Comments2, SubjectID, warm <-> cold");
    EXPECT_EQ(data.value(1), "1, , , 2, , , P2, 1");
    EXPECT_EQ(data.value(6), "1, , , 1, , , Q2, 1") << "the third trial";
    // Header, 6 data rows and the empty piece after the last CR LF give 8 parts.
    EXPECT_EQ(data.size(), 8) << "three trials of two subjects and the final line end";
}

TEST_F(ResultOutputTest, PrintsTheResultDataToPdfOnSeveralPages) {
    OpenResults(3, [](CProject& project) {
        CResponse* response = project.GetResponse(2);
        // 120 extra trials of two stimuli, each answered t % 5 by every subject, make the data
        // grid long enough to fill more than one printed page.
        for (int t = 0; t < 120; ++t) {
            response->schedule.trials.push_back(Trial({1, 2}));
            for (CTerminalResponse& terminal : response->terminalResponses)
                terminal.answers.push_back(QString::number(t % 5));
        }
        // The user name is printed in the page header, which the regular expression below looks
        // for.
        project.GetGeneral()->user = "Tester";
    });
    QPrinter& printer = r->Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = root->file("data.pdf");
    ui->printAccepted = true;
    // The page settings go with the printer the prints use.
    ASSERT_TRUE(r->findChild<QToolButton*>("tbtnPrintSetting")->isEnabled());
    QTest::mouseClick(r->findChild<QToolButton*>("tbtnPrintSetting"), Qt::LeftButton);
    EXPECT_EQ(ui->printSetupsShown, 1);
    r->findChild<StringGrid*>("asgdRstData")->setFocus();
    // A single data cell is current, which is not a selection worth offering, so the print covers
    // the whole grid.
    ClickCell(r->findChild<StringGrid*>("asgdRstData"), 1, 2);
    ui->printFileNames = {pdf};
    r->findChild<QAction*>("actPrintRstData")->trigger();
    EXPECT_FALSE(ui->printOfferedSelection) << "one cell selected";
    ASSERT_GE(ui->printPageCount, 2);
    ASSERT_TRUE(QFile::exists(pdf));
    const QString first = PdfText(pdf, 1);
    EXPECT_TRUE(first.contains(w->Project().GetFileName() + " - Experiment result data"))
        << first.toStdString();
    EXPECT_TRUE(first.contains(QRegularExpression("\\bresults +Tester"))) << first.toStdString();
    // The footer gives the page number and the page count reported for the print.
    EXPECT_TRUE(first.contains(QString("Page 1/%1").arg(ui->printPageCount)));
    const QString second = PdfText(pdf, 2);
    EXPECT_TRUE(second.contains(QString("Page 2/%1").arg(ui->printPageCount)));
    EXPECT_TRUE(second.contains("SubjectID")) << "the heading row on every page";
    EXPECT_TRUE(ui->messages.empty());

    // A whole list row is a selection worth offering; chosen, it alone is printed under
    // the headings.
    ui->printChoosesSelection = true;
    r->findChild<StringGrid*>("asgdRstList")->setFocus();
    ClickCell(r->findChild<StringGrid*>("asgdRstList"), 1, 2);
    ui->printFileNames = {pdf};
    r->findChild<QAction*>("actPrintRstList")->trigger();
    EXPECT_TRUE(ui->printOfferedSelection);
    const QString list = PdfText(pdf);
    EXPECT_TRUE(list.contains(" - Experiment result list")) << list.toStdString();
    EXPECT_TRUE(list.contains("Schedule name"));
    EXPECT_TRUE(list.contains("Bravo"));
    EXPECT_FALSE(list.contains("Alpha"));

    // Cancelling prints nothing.
    ui->printAccepted = false;
    // The PDF is removed first, so its absence afterwards shows that a cancelled print wrote
    // nothing.
    QFile::remove(pdf);
    ui->printFileNames = {pdf};
    r->findChild<QAction*>("actPrintRstList")->trigger();
    EXPECT_FALSE(QFile::exists(pdf));
}

// Every print command of the window onto a full disk, over a PDF printed before: each says
// so with its cause, keeps the PDF as it was and leaves nothing beside it, and its next
// print is whole.
TEST_F(ResultOutputTest, EveryPrintOntoAFullDiskSaysWhyKeepsThePdfThereAndSpoilsNoLaterPrint) {
    // A 1 MiB file system to fill. The test is skipped where it cannot be mounted.
    FullFileSystem disk(1024 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.reason().toStdString();
    OpenTrainingTotals();
    const QString pdf = disk.file("kept.pdf");
    const QByteArray kept("%PDF-1.4\n% printed before\n");
    // The earlier PDF is written first, then no free space is left, so each print over it must
    // fail with ENOSPC.
    ASSERT_TRUE(disk.Write("kept.pdf", kept) && disk.LeaveFree(0));
    ui->printAccepted = true;
    const std::pair<const char*, const char*> jobs[] = {
        {"actPrintRstList", "Experiment result list"},
        {"actPrintRstData", "Experiment result data"},
        {"actPrintRstTotal", "Totaling result data"},
        {"actPrintRstStm", "Stimulus list"},
        {"actPrintRstSdl", "Schedule"},
    };
    for (const auto& [command, shows] : jobs) {
        SCOPED_TRACE(command);
        QAction* print = r->findChild<QAction*>(command);
        ASSERT_TRUE(print->isEnabled());
        // printFileNames is set again before each print.
        ui->printFileNames = {pdf}; // over the PDF there, as Yes to replacing it does
        print->trigger();
        // The messages are joined with '|', so a second message, or a different cause, shows up in
        // the comparison.
        EXPECT_EQ(ShownTexts().join('|').toStdString(),
                  QStringLiteral("Printing failed: %1\n%2")
                      .arg(pdf, QString::fromLocal8Bit(std::strerror(ENOSPC)))
                      .toStdString());
        ui->messages.clear();
        EXPECT_EQ(ReadAll(pdf).toStdString(), kept.toStdString()) << "the PDF there is kept";
        // Only "filler" and kept.pdf may remain, so no partial or temporary file is left beside
        // the PDF.
        EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString(),
                  "filler kept.pdf")
            << "nothing left beside it";

        // The retry goes to the test folder, which has room. It checks that the failed print left
        // nothing behind that spoils the next one.
        const QString again = root->file(QString::fromLatin1(command) + ".pdf");
        ui->printFileNames = {again};
        print->trigger();
        EXPECT_TRUE(ui->messages.empty()) << ShownTexts().join('|').toStdString();
        EXPECT_TRUE(PdfText(again).contains(QString::fromLatin1(shows))) << "the next print is whole";
    }
}

// A print keeps the window thread until it is written: the window shows "Printing..." and
// the hourglass before it begins and for its length, and neither once it is done.
TEST_F(ResultOutputTest, EveryPrintShowsPrintingAndTheHourglassForItsLength) {
    OpenTrainingTotals();
    ASSERT_TRUE(r->isVisible());
    r->Printer().setOutputFormat(QPrinter::PdfFormat);
    for (const char* command :
         {"actPrintRstList", "actPrintRstData", "actPrintRstTotal", "actPrintRstStm", "actPrintRstSdl"}) {
        SCOPED_TRACE(command);
        const QString pdf = root->file(QString::fromLatin1(command) + ".pdf");
        ui->printAccepted = true;
        ui->printFileNames = {pdf};
        // StatusPaints gets a condition that holds only until the PDF exists; Showed then tells
        // whether "Printing..." was shown during the print.
        StatusPaints status([&] { return !QFile::exists(pdf); });
        r->findChild<QAction*>(command)->trigger();
        ASSERT_TRUE(QFile::exists(pdf)) << ShownTexts().join('|').toStdString();
        EXPECT_TRUE(status.Showed(QStringLiteral("Printing..."))) << "the status while it prints";
        auto* bar = r->findChild<PanelStatusBar*>();
        // After printing, the status bar is either absent or hidden, and no override cursor is
        // left set.
        EXPECT_TRUE(bar == nullptr || bar->isHidden()) << "the status after it";
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the hourglass after it";
    }
}

// A print to a file offers the project's name and what is printed, in the project's
// folder at first and then in the folder of the last file; numbers print right-aligned,
// as the totals show them.
TEST_F(ResultOutputTest, APrintOffersTheProjectsNameAndAlignsNumbersAsShown) {
    OpenTrainingTotals();
    ui->printAccepted = true;
    ASSERT_TRUE(QDir().mkpath(root->file("prints")));
    const QString totals = root->file("prints/totals.pdf");
    ui->printFileNames = {totals};
    r->findChild<QAction*>("actPrintRstTotal")->trigger();
    // The first print offers the project's folder and a name made of the project's base name and
    // what is printed, even though the test answers with a file in "prints".
    EXPECT_EQ(ui->printOfferedFile.toStdString(),
              root->file("results - Totaling result data.pdf").toStdString());
    // Numbers of one column share their right edge, not their left one.
    std::set<int> lefts;
    std::set<int> rights;
    int numbers = 0;
    static const QRegularExpression number("^\\d+\\.\\d\\d$");
    for (const PdfWord& word : PdfWords(totals)) {
        if (!number.match(word.text).hasMatch())
            continue;
        ++numbers;
        lefts.insert(qRound(word.box.left()));
        rights.insert(qRound(word.box.right()));
    }
    ASSERT_GE(numbers, 8);
    EXPECT_LT(rights.size(), lefts.size()) << "numbers are not right-aligned";

    // No new name is queued, so the print goes to the name offered, now in the "prints" folder
    // used last.
    r->findChild<QAction*>("actPrintRstData")->trigger();
    const QString offered = root->file("prints/results - Experiment result data.pdf");
    EXPECT_EQ(ui->printOfferedFile.toStdString(), offered.toStdString());
    EXPECT_TRUE(QFile::exists(offered)) << "printed under the name offered";
}

// Every print to a file and every export of the window starts in the project's folder (not
// where the program runs); the folder chosen is offered again while the project stays where
// it is. Once the main window saves the project into another folder, each starts there, a
// print keeping the name it suggests.
TEST_F(ResultOutputTest, PrintsAndExportsStartInTheProjectsFolderAfterSaveAs) {
    OpenTrainingTotals();
    struct Command {
        const char* action;
        const char* printed; // a print: what its suggested name says; null: an export
    };
    const Command commands[] = {
        {"actPrintRstList", "Experiment result list"},
        {"actPrintRstData", "Experiment result data"},
        {"actPrintRstTotal", "Totaling result data"},
        {"actPrintRstStm", "Stimulus list"},
        {"actPrintRstSdl", "Schedule"},
        {"actExportRstList", nullptr},
        {"actExportRstData", nullptr},
        {"actExportRstTotal", nullptr},
        {"actExportRstStm", nullptr},
        {"actExportRstPrm", nullptr},
        {"actExportRstSdl", nullptr},
    };
    r->Printer().setOutputFormat(QPrinter::PdfFormat);
    // Runs the command, answering its dialog with a file in answer, or cancelling it when
    // there is none; gives the folder the dialog started in.
    auto run = [&](const Command& c, const QString& answer = QString()) -> QString {
        SCOPED_TRACE(c.action);
        // The path is the answer folder plus the action name. With no answer it is never used,
        // because printAccepted is false and the export's name queue is empty.
        const QString file = answer + QLatin1Char('/') + QString::fromLatin1(c.action);
        const bool answered = !answer.isEmpty();
        ui->printAccepted = answered;
        QAction* action = r->findChild<QAction*>(c.action);
        EXPECT_TRUE(action->isEnabled());
        if (c.printed) {
            ui->printFileNames = {file + QStringLiteral(".pdf")};
            action->trigger();
            const QFileInfo offered(ui->printOfferedFile);
            EXPECT_EQ(offered.fileName().toStdString(), "results - " + std::string(c.printed) + ".pdf");
            return offered.path();
        }
        // The starts are cleared so value(0) is this command's own dialog.
        ui->fileDialogStarts.clear();
        // An empty queue cancels the export's dialog, as for the prints when printAccepted is
        // false.
        ui->fileNames = answered ? std::deque<QString>{file} : std::deque<QString>{};
        ui->fileTypes = {1};
        action->trigger();
        return QFileInfo(ui->fileDialogStarts.value(0)).path();
    };
    const QString first = QFileInfo(w->Project().GetFileName()).absolutePath();
    const QString elsewhere = root->file(QStringLiteral("elsewhere"));
    const QString moved = root->file(QStringLiteral("moved"));
    for (const QString& folder : {elsewhere, moved})
        ASSERT_TRUE(QDir().mkpath(folder));

    // With every dialog cancelled, each command starts in the project's folder; a cancel does not
    // change the folder remembered.
    for (const Command& c : commands)
        EXPECT_EQ(run(c).toStdString(), first.toStdString()) << c.action << ": at first";
    // One answered run writes into "elsewhere"; the next, cancelled run must then start there.
    for (const Command& c : commands) {
        run(c, elsewhere);
        EXPECT_EQ(run(c).toStdString(), elsewhere.toStdString()) << c.action << ": the folder chosen";
    }

    // Save As into "moved" replaces the folder every command remembered, "elsewhere", with the
    // project's new folder.
    ui->fileNames = {moved + QStringLiteral("/results.tmv")};
    Find<QAction>("actFileSaveAsPrj")->trigger();
    ASSERT_TRUE(SaveEnded(*w));
    ASSERT_EQ(w->Project().GetFileName(), moved + QStringLiteral("/results.tmv"));
    ASSERT_TRUE(r->isVisible());
    for (const Command& c : commands)
        EXPECT_EQ(run(c).toStdString(), moved.toStdString()) << c.action << ": after Save As";
    EXPECT_TRUE(ui->messages.empty()) << ShownTexts().join('|').toStdString();
}

// The date a comma-separated export puts in the totals' top-left cell is wider than that
// column: the print shows it whole all the same.
TEST_F(ResultOutputTest, TheTotalsPrintShowsTheWholeDateInItsTopLeftCell) {
    OpenTrainingTotals();
    // The comma-separated export also heads the totals grid with the result's date in cell (0, 0),
    // which the print then shows.
    Choose("totals");
    r->findChild<QAction*>("actExportRstTotal")->trigger();
    StringGrid* totals = r->findChild<StringGrid*>("asgdTtlData");
    const QString date = totals->Cell(0, 0);
    ASSERT_FALSE(date.isEmpty()) << "the export heads the grid with the result's date";
    // The date must be wider than column 0 on screen; otherwise fitting it in the print would
    // prove nothing.
    ASSERT_LT(totals->ColWidth(0), totals->fontMetrics().horizontalAdvance(date))
        << "the column on screen is narrower than the date";

    r->Printer().setOutputFormat(QPrinter::PdfFormat);
    ui->printAccepted = true;
    const QString pdf = root->file("totals.pdf");
    ui->printFileNames = {pdf};
    r->findChild<QAction*>("actPrintRstTotal")->trigger();
    EXPECT_TRUE(ui->messages.empty()) << ShownTexts().join('|').toStdString();
    EXPECT_TRUE(PdfText(pdf).contains(date)) << date.toStdString();
    // A PDF keeps the characters its cell cuts off, so the words are measured: the date ends
    // before the next column's heading begins, inside its own cell.
    const std::vector<PdfWord> words = PdfWords(pdf);
    // The left of the first "SubjectID" heading bounds the date on the right. The top of "Trial1"
    // marks where the body starts, so only words above it count as the date.
    double headingLeft = 1e9;
    double bodyTop = 1e9;
    for (const PdfWord& word : words) {
        if (word.text == QLatin1String("SubjectID"))
            headingLeft = std::min(headingLeft, word.box.left());
        if (word.text == QLatin1String("Trial1"))
            bodyTop = std::min(bodyTop, word.box.top());
    }
    // The date's words must each be found in the header area, each ending before the next column's
    // heading. The count must equal the number of words.
    const QStringList parts = date.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    qsizetype shown = 0;
    for (const PdfWord& word : words) {
        if (!parts.contains(word.text) || word.box.bottom() > bodyTop)
            continue;
        ++shown;
        EXPECT_LT(word.box.right(), headingLeft) << word.text.toStdString() << " runs into the next column";
    }
    EXPECT_EQ(shown, parts.size()) << date.toStdString();
}

TEST_F(ResultOutputTest, DeletingTheCurrentResultAfterASort) {
    OpenResults();
    // Two heading clicks sort the list latest first, giving Charlie, Bravo and Alpha as the
    // assertion checks.
    ClickCell(r->findChild<StringGrid*>("asgdRstList"), 5, 0);
    ClickCell(r->findChild<StringGrid*>("asgdRstList"), 5, 0);
    ASSERT_EQ(Column(r->findChild<StringGrid*>("asgdRstList"), 2),
              QStringList({"Schedule name", "Charlie", "Bravo", "Alpha"}));
    r->findChild<StringGrid*>("asgdRstList")->setFocus();
    ClickCell(r->findChild<StringGrid*>("asgdRstList"), 1, 2);
    ASSERT_TRUE(r->findChild<QAction*>("actDelRstList")->isEnabled());

    // The first deletion is answered No: one Yes/No warning is shown and all three results stay.
    ui->answers.push_back(UiServices::Answer::No);
    QTest::mouseClick(r->findChild<QToolButton*>("tbtnDelRstList"), Qt::LeftButton);
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].kind, UiServices::Kind::Warning);
    EXPECT_EQ(ui->messages[0].buttons, UiServices::Buttons::YesNo);
    EXPECT_EQ(w->Project().GetResponseCount(), 3) << "only Yes deletes";

    ui->answers.push_back(UiServices::Answer::Yes);
    QTest::mouseClick(r->findChild<QToolButton*>("tbtnDelRstList"), Qt::LeftButton);
    ASSERT_EQ(w->Project().GetResponseCount(), 2);
    // Bravo is removed from the project, and the rest keep their project order, Alpha then
    // Charlie.
    EXPECT_EQ(w->Project().GetResponse(0)->schedule.name, QStringLiteral("Alpha"));
    EXPECT_EQ(w->Project().GetResponse(1)->schedule.name, QStringLiteral("Charlie"));
    // The index column keeps the old names, Result03 and Result01. Row 2, where Bravo was, is now
    // Alpha and stays current, so the pages show P0.
    EXPECT_EQ(Column(r->findChild<StringGrid*>("asgdRstList"), 0),
              QStringList({"Index", "Result03", "Result01"}))
        << "not renumbered";
    EXPECT_EQ(r->findChild<StringGrid*>("asgdRstList")->Row(), 2);
    EXPECT_EQ(r->findChild<StringGrid*>("asgdRstData")->Cell(1, 0), QStringLiteral("SubjectID\r\nP0"))
        << "the pages show Alpha";

    // Deleting by the first row now removes Charlie, and the last result is not offered.
    ClickCell(r->findChild<StringGrid*>("asgdRstList"), 1, 1);
    ui->answers.push_back(UiServices::Answer::Yes);
    QTest::mouseClick(r->findChild<QToolButton*>("tbtnDelRstList"), Qt::LeftButton);
    ASSERT_EQ(w->Project().GetResponseCount(), 1);
    EXPECT_EQ(w->Project().GetResponse(0)->schedule.name, QStringLiteral("Alpha"));
    EXPECT_FALSE(r->findChild<QAction*>("actDelRstList")->isEnabled());

    // The window is closed and events are pumped until the main window reports the project as
    // modified.
    r->close();
    EXPECT_TRUE(PumpUntil([&] { return w->IsModified(); }));
}

TEST_F(ResultOutputTest, DeletingTheLastOrTheMiddleRowShowsTheRowThatTakesItsPlace) {
    // Row 3 is the last row (Charlie) and row 2 the middle one (Bravo). Another row is clicked
    // first so the second click makes the target row current.
    for (int row : {3, 2}) {
        SCOPED_TRACE(row);
        OpenResults();
        r->findChild<StringGrid*>("asgdRstList")->setFocus();
        ClickCell(r->findChild<StringGrid*>("asgdRstList"), 1, row == 3 ? 1 : 3);
        ClickCell(r->findChild<StringGrid*>("asgdRstList"), 1, row);
        ui->answers.push_back(UiServices::Answer::Yes);
        QTest::mouseClick(r->findChild<QToolButton*>("tbtnDelRstList"), Qt::LeftButton);
        ASSERT_EQ(w->Project().GetResponseCount(), 2);
        // Deleting Charlie leaves Bravo shown (P1). Deleting Bravo moves Charlie up into its row
        // (P2).
        EXPECT_EQ(w->Project().GetResponse(1)->schedule.name, row == 3 ? "Bravo" : "Charlie");
        EXPECT_EQ(r->findChild<StringGrid*>("asgdRstData")->Cell(1, 0),
                  row == 3 ? "SubjectID\r\nP1" : "SubjectID\r\nP2");
        r->close();
        ASSERT_TRUE(PumpUntil([&] { return w->IsModified(); }));
    }
}

TEST_F(ResultOutputTest, DeletingASubjectOfTheShownResult) {
    // With correct answer 2 on every trial, the data grid adds a Correct % column and a
    // correct-button column after the two subjects.
    OpenResults(0, [](CProject& project) {
        for (int i = 0; i < project.GetResponseCount(); ++i)
            for (CTrial& trial : project.GetResponse(i)->schedule.trials)
                trial.correctAnswer = 2;
    });
    // Sorted latest first, then Alpha shown: its place in the list is Charlie's index.
    ClickCell(r->findChild<StringGrid*>("asgdRstList"), 5, 0);
    ClickCell(r->findChild<StringGrid*>("asgdRstList"), 5, 0);
    ClickCell(r->findChild<StringGrid*>("asgdRstList"), 1, 3);
    ASSERT_EQ(r->findChild<StringGrid*>("asgdRstData")->Cell(1, 0), QStringLiteral("SubjectID\r\nP0"));

    r->findChild<StringGrid*>("asgdRstData")->setFocus();
    // Columns 3 and 4 are the Correct % and correct-button columns; only a subject column such as
    // 1 offers deletion.
    ClickCell(r->findChild<StringGrid*>("asgdRstData"), 3, 1);
    EXPECT_FALSE(r->findChild<QAction*>("actDelRstSub")->isEnabled()) << "the Correct % column";
    ClickCell(r->findChild<StringGrid*>("asgdRstData"), 4, 1);
    EXPECT_FALSE(r->findChild<QAction*>("actDelRstSub")->isEnabled()) << "the correct-button column";
    ClickCell(r->findChild<StringGrid*>("asgdRstData"), 1, 2);
    ASSERT_TRUE(r->findChild<QAction*>("actDelRstSub")->isEnabled());

    ui->answers.push_back(UiServices::Answer::Yes);
    QTest::mouseClick(r->findChild<QToolButton*>("tbtnDelRstSub"), Qt::LeftButton);
    ASSERT_EQ(w->Project().GetResponse(0)->terminalResponses.size(), 1u);
    EXPECT_EQ(w->Project().GetResponse(2)->terminalResponses.size(), 2u) << "Charlie keeps its subjects";
    EXPECT_EQ(r->findChild<StringGrid*>("asgdRstData")->Cell(1, 0), QStringLiteral("SubjectID\r\nQ0"));
    // One subject, Correct % and the button column, plus the label column, give 4 columns.
    EXPECT_EQ(r->findChild<StringGrid*>("asgdRstData")->ColCount(), 4);
    r->close();
    EXPECT_TRUE(PumpUntil([&] { return w->IsModified(); }));
}

// Trial by trial S01, S02 and S03 answer right two times in three; without S02 the
// Correct % is 50, 100 and 50. The page, the list and the export show what remains.
TEST_F(ResultOutputTest, DeletingASubjectRecomputesThePageTheListAndTheExport) {
    OpenResults(0, [](CProject& project) {
        CResponse* shown = project.GetResponse(2);
        shown->terminalResponses.clear();
        // S01, S02 and S03 each answer right two times in three, so every subject and every trial
        // shows 66.67 before the deletion.
        Fill(*shown, 0, {CorrectTrial(2), CorrectTrial(2), CorrectTrial(2)},
             {{"S01", {"2", "2", "1"}}, {"S02", {"2", "1", "2"}}, {"S03", {"1", "2", "2"}}});
    });
    StringGrid* list = r->findChild<StringGrid*>("asgdRstList");
    StringGrid* data = r->findChild<StringGrid*>("asgdRstData");
    ASSERT_EQ(data->Cell(2, 0), QStringLiteral("SubjectID\r\nS02"));
    EXPECT_EQ(Column(data, 4).mid(1), (QStringList{"66.67", "66.67", "66.67", "66.67"}));
    ASSERT_EQ(list->Cell(4, 3), QStringLiteral("3"));

    data->setFocus();
    ClickCell(data, 2, 1);
    ASSERT_TRUE(r->findChild<QAction*>("actDelRstSub")->isEnabled());
    ui->answers.push_back(UiServices::Answer::Yes);
    QTest::mouseClick(r->findChild<QToolButton*>("tbtnDelRstSub"), Qt::LeftButton);
    ASSERT_EQ(w->Project().GetResponse(2)->terminalResponses.size(), 2u);

    EXPECT_EQ(Column(data, 1).mid(1), (QStringList{"2", "2", "1", "66.67"}));
    EXPECT_EQ(Column(data, 2).mid(1), (QStringList{"1", "2", "2", "66.67"}));
    // Without S02 the trials give 2 of 2 = 100 or 1 of 2 = 50, while each remaining subject keeps
    // 2 of 3 = 66.67, as does the average (50 + 100 + 50) / 3.
    EXPECT_EQ(Column(data, 3).mid(1), (QStringList{"50.00", "100.00", "50.00", "66.67"}));
    EXPECT_EQ(data->ColCount(), 5);
    // The current column stays 2, now holding S03, and the list's count in column 4 falls from 3
    // to 2.
    EXPECT_EQ(data->Col(), 2) << "S03 took S02's place";
    EXPECT_EQ(list->Cell(4, 3), QStringLiteral("2")) << "terminals";

    const QString date = list->Cell(5, 3);
    const QString csv = Choose("after") + ".csv";
    r->findChild<QAction*>("actExportRstData")->trigger();
    // The last CSV line ends with an empty cell for the button column, which has no total.
    EXPECT_EQ(Utf16Text(ReadAll(csv)), date + ",SubjectID S01,SubjectID S03,Correct %,Correct button\r\n"
                                              "Trial1,2,1,50.00,2\r\nTrial2,2,2,100.00,2\r\n"
                                              "Trial3,1,2,50.00,2\r\nCorrect %,66.67,66.67,66.67,\r\n");
    const QString listCsv = Choose("list") + ".csv";
    r->findChild<QAction*>("actExportRstList")->trigger();
    EXPECT_TRUE(Utf16Text(ReadAll(listCsv)).contains(QStringLiteral(",Charlie,3,2,"))) << "terminals";
}

TEST_F(ResultOutputTest, ASubjectOfAnotherMethodIsKeptWhenItIsTheLastOne) {
    // With one subject removed, the shown result has a single subject, and both the action and its
    // button are disabled.
    OpenResults(3, [](CProject& project) { project.GetResponse(2)->terminalResponses.pop_back(); });
    r->findChild<StringGrid*>("asgdRstData")->setFocus();
    ClickCell(r->findChild<StringGrid*>("asgdRstData"), 1, 2);
    EXPECT_FALSE(r->findChild<QAction*>("actDelRstSub")->isEnabled());
    EXPECT_FALSE(r->findChild<QToolButton*>("tbtnDelRstSub")->isEnabled());
}

TEST_F(ResultOutputTest, DeletingARespondentOfTheShownSet) {
    OpenResults(3, [](CProject& project) {
        for (int set = 0; set < 2; ++set) {
            // Each set is loaded from an ini with NRESULTS 3 and RESULT0 to RESULT2. For example,
            // set 1, i 2 gives "12,-1,a2,b2"; the ids set * 10 + i keep the two sets' rows
            // distinct.
            tamvik::IniFile ini;
            const QString section = CQuestionnaireResults::Section;
            ini.WriteInteger(section, "NRESULTS", 3);
            for (int i = 0; i < 3; ++i)
                ini.WriteString(section, QString("RESULT%1").arg(i),
                                QString("%1,-1,a%2,b%2").arg(set * 10 + i).arg(i));
            CQuestionnaireResults* results = project.AddQuestionnaireResults();
            results->Load(ini);
            ASSERT_EQ(results->GetResultCount(), 3);
            results->GetQuestionnaire()->SetTermCount(2);
        }
    });
    QTest::mouseClick(Ctl<QToolButton>(*r, "sbtnQuestion"), Qt::LeftButton);
    // The first set is shown; row 2 holds the respondent whose first answer is a1.
    ClickCell(r->findChild<StringGrid*>("asgdQstList"), 1, 1);
    ASSERT_EQ(r->findChild<StringGrid*>("asgdQstData")->Cell(2, 2), QStringLiteral("a1"));
    r->findChild<StringGrid*>("asgdQstData")->setFocus();
    ClickCell(r->findChild<StringGrid*>("asgdQstData"), 3, 2);
    ASSERT_TRUE(r->findChild<QAction*>("actDelRstSub")->isEnabled());
    ui->answers.push_back(UiServices::Answer::Yes);
    QTest::mouseClick(r->findChild<QToolButton*>("tbtnDelRstSub"), Qt::LeftButton);
    const CQuestionnaireResults* first = w->Project().GetQuestionnaireResults(0);
    ASSERT_EQ(first->GetResultCount(), 2);
    // The deleted respondent's row is gone, so the second result of the first set is now a2/b2,
    // and the second set keeps all three.
    EXPECT_EQ(first->GetResult(1)->answers, (std::vector<QString>{"a2", "b2"}));
    EXPECT_EQ(w->Project().GetQuestionnaireResults(1)->GetResultCount(), 3);
    EXPECT_EQ(r->findChild<StringGrid*>("asgdQstData")->Cell(2, 2), QStringLiteral("a2"))
        << "its row is gone";
}

TEST_F(ResultOutputTest, DeleteAllSwitchesToTheOtherKindOrClosesTheWindow) {
    OpenResults(3, [](CProject& project) {
        for (int i = 0; i < 3; ++i)
            project.AddQuestionnaireResults()->GetQuestionnaire()->SetTermCount(1);
    });
    // One questionnaire set of three, by its row.
    QTest::mouseClick(Ctl<QToolButton>(*r, "sbtnQuestion"), Qt::LeftButton);
    r->findChild<StringGrid*>("asgdQstList")->setFocus();
    // The click on row 1 and then row 2 leaves Result02 current; it is deleted, and Result01 and
    // Result03 keep their names.
    ClickCell(r->findChild<StringGrid*>("asgdQstList"), 1, 1);
    ClickCell(r->findChild<StringGrid*>("asgdQstList"), 1, 2);
    ASSERT_TRUE(r->findChild<QAction*>("actDelRstList")->isEnabled());
    ui->answers.push_back(UiServices::Answer::Yes);
    QTest::mouseClick(r->findChild<QToolButton*>("tbtnDelRstList"), Qt::LeftButton);
    EXPECT_EQ(w->Project().GetQuestionnaireResultsCount(), 2);
    EXPECT_EQ(Column(r->findChild<StringGrid*>("asgdQstList"), 0),
              QStringList({"Index", "Result01", "Result03"}));

    // Every experiment result at once; the questionnaire view stays the only one.
    QTest::mouseClick(Ctl<QToolButton>(*r, "sbtnExec"), Qt::LeftButton);
    ui->messages.clear();
    ui->answers.push_back(UiServices::Answer::Yes);
    // Deleting all experiment results leaves the questionnaire results, so the window stays open
    // in the questionnaire view with the experiment button disabled.
    QTest::mouseClick(r->findChild<QToolButton*>("tbtnDelRstAll"), Qt::LeftButton);
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_TRUE(
        ui->messages[0].text.startsWith("All experimental results are deleted, indication is changed"));
    EXPECT_EQ(w->Project().GetResponseCount(), 0);
    EXPECT_TRUE(r->findChild<QWidget*>("pnlQuestion")->isVisible());
    EXPECT_FALSE(Ctl<QToolButton>(*r, "sbtnExec")->isEnabled());

    // Then every questionnaire result: nothing is left to show, so the window closes and
    // the main window deletes them.
    ui->answers.push_back(UiServices::Answer::Yes);
    // With every questionnaire result deleted too, nothing is left to show. The window closes, and
    // the main window removes the results only after the posted events run.
    QTest::mouseClick(r->findChild<QToolButton*>("tbtnDelRstAll"), Qt::LeftButton);
    EXPECT_FALSE(r->isVisible());
    EXPECT_TRUE(PumpUntil([&] { return w->Project().GetQuestionnaireResultsCount() == 0; }));
    EXPECT_TRUE(w->IsModified());
    EXPECT_FALSE(Find<QAction>("actExecResult")->isEnabled());

    // Reported once: a later questionnaire run's set outlives the next close.
    w->Project().AddQuestionnaireResults()->GetQuestionnaire()->SetTermCount(1);
    ReopenProject();
    Find<QAction>("actExecResult")->trigger();
    ASSERT_TRUE(r->isVisible());
    r->close();
    ASSERT_TRUE(DrainPosted());
    EXPECT_EQ(w->Project().GetQuestionnaireResultsCount(), 1) << "reported once";
}

TEST_F(ResultOutputTest, DeleteAllWaitsForTheCloseWhenNothingElseIsLeft) {
    OpenResults();
    EXPECT_FALSE(Ctl<QToolButton>(*r, "sbtnQuestion")->isEnabled());
    // No keeps the window and the results. Yes shows a second message and closes the window, after
    // which the main window deletes the results.
    ui->answers.push_back(UiServices::Answer::No);
    QTest::mouseClick(r->findChild<QToolButton*>("tbtnDelRstAll"), Qt::LeftButton);
    EXPECT_TRUE(r->isVisible());
    ui->answers.push_back(UiServices::Answer::Yes);
    QTest::mouseClick(r->findChild<QToolButton*>("tbtnDelRstAll"), Qt::LeftButton);
    ASSERT_EQ(ui->messages.size(), 2u);
    EXPECT_TRUE(ui->messages[1].text.startsWith(
        "All experimental results are deleted, the result report is closed."));
    EXPECT_FALSE(r->isVisible());
    EXPECT_EQ(w->Project().GetResponseCount(), 0) << "the main window deletes them as the window closes";
    EXPECT_TRUE(w->IsModified());
}

TEST_F(ResultOutputTest, DeletionsInTheOpenWindowAreAskedAboutBeforeTheProjectGoes) {
    // The other project is method 3 with three results, and is used once the loop is done.
    const QString other = SaveOtherProject(3, true, 0);
    // With the window still open after a deletion: closing the program, opening another
    // project. Cancel keeps the project with its deletion.
    for (const bool openOther : {false, true}) {
        SCOPED_TRACE(openOther);
        OpenResults();
        ASSERT_FALSE(w->IsModified());
        DeleteFirstResult();
        ui->messages.clear();
        // Cancel, for both closing the program and opening another project, keeps the project
        // loaded with its deletion, still modified, and asks nothing further.
        ui->answers.push_back(UiServices::Answer::Cancel);
        if (openOther)
            Find<QAction>("actFileOpenPrj")->trigger();
        else
            EXPECT_FALSE(w->close());
        ASSERT_EQ(ui->messages.size(), 1u);
        EXPECT_TRUE(ui->messages[0].text.startsWith("Project is changed."))
            << ui->messages[0].text.toStdString();
        EXPECT_EQ(w->Project().GetFileName(), root->file("results.tmv"));
        EXPECT_EQ(w->Project().GetResponseCount(), 2);
        EXPECT_TRUE(w->IsModified());
        EXPECT_TRUE(ui->fileDialogCaptions.isEmpty()) << "nothing else asked after Cancel";
    }

    // No: the other project opens as it was stored, and nothing of the old window's
    // deletions reaches it later.
    OpenResults();
    DeleteFirstResult();
    // No discards the deletion and opens the other project as stored. Reopening and closing its
    // result window must leave it unmodified with its three results.
    ui->answers.push_back(UiServices::Answer::No);
    ui->fileNames.push_back(other);
    Find<QAction>("actFileOpenPrj")->trigger();
    ASSERT_EQ(w->Project().GetFileName(), other);
    ASSERT_TRUE(DrainPosted());
    EXPECT_FALSE(w->IsModified());
    Find<QAction>("actExecResult")->trigger();
    ASSERT_TRUE(r->isVisible());
    r->close();
    ASSERT_TRUE(DrainPosted());
    EXPECT_FALSE(w->IsModified()) << "the other project's results were not touched";
    EXPECT_EQ(w->Project().GetResponseCount(), 3);
}

TEST_F(ResultOutputTest, AnotherProjectShowsOnlyItsOwnResults) {
    OpenResults(1, [](CProject& project) {
        for (int i = 0; i < project.GetResponseCount(); ++i)
            project.GetResponse(i)->experimentParameter.GetSD()->scales = {{"warm", "cold"}};
    });
    r->close();
    ASSERT_TRUE(DrainPosted());
    // An SD project with questionnaire results only.
    ui->fileNames.push_back(SaveOtherProject(1, false, 1));
    Find<QAction>("actFileOpenPrj")->trigger();
    Find<QAction>("actExecResult")->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(r));
    EXPECT_FALSE(Ctl<QToolButton>(*r, "sbtnExec")->isEnabled());
    EXPECT_EQ(Column(r->findChild<StringGrid*>("asgdRstList"), 2).join(QLatin1Char('|')).toStdString(),
              "Schedule name|")
        << "no row of the previous project";
    EXPECT_EQ(r->findChild<StringGrid*>("asgdRstData")->RowCount() *
                  r->findChild<StringGrid*>("asgdRstData")->ColCount(),
              0)
        << "nor its answers";

    // The statistics export has no result to write, from the menu or otherwise.
    EXPECT_FALSE(r->findChild<QAction*>("popExportForSPSS")->isEnabled());
    ui->messages.clear();
    const QString spss = Choose("spss") + ".csv";
    // A disabled QAction ignores trigger(), so no file may appear and no message may be shown.
    r->findChild<QAction*>("popExportForSPSS")->trigger();
    EXPECT_TRUE(ui->messages.empty()) << ui->messages.front().text.toStdString();
    EXPECT_FALSE(QFile::exists(spss));
}

TEST_F(ResultOutputTest, SdTabulationFoldsByItsNodesAndLabelsAreNotSelectable) {
    OpenResults(1, [](CProject& project) {
        for (int i = 0; i < project.GetResponseCount(); ++i)
            project.GetResponse(i)->experimentParameter.GetSD()->scales = {{"warm", "cold"}, {"", "soft"}};
    });
    r->findChild<StringGrid*>("asgdRstList")->setFocus();
    ClickCell(r->findChild<StringGrid*>("asgdRstList"), 1, 2);
    ClickCell(r->findChild<StringGrid*>("asgdRstList"), 1, 3);
    TotalWith([](TfrmRstDlg* dialog) {
        Ctl<QRadioButton>(*dialog, "rdbSDType1")->click();
        Ctl<QPushButton>(*dialog, "btnOK")->click();
    });
    StringGrid* grid = r->findChild<StringGrid*>("asgdTtlData");
    // Row 1 is a node of the tabulation, and the current column starts at 2, past the label
    // column.
    ASSERT_TRUE(grid->IsNode(1));
    EXPECT_EQ(grid->Col(), 2);
    ClickCell(grid, 1, 2);
    EXPECT_FALSE(grid->selectionModel()->isSelected(grid->model()->index(2, 1)));
    // Clicking the trial's label folds rows 2 and 3, its two scale rows, while row 4 (the next
    // trial) stays shown. Clicking the button in column 0 unfolds them again.
    ClickCell(grid, 1, 1); // the label of trial 1
    EXPECT_TRUE(grid->isRowHidden(2));
    EXPECT_TRUE(grid->isRowHidden(3));
    EXPECT_FALSE(grid->isRowHidden(4));
    ClickCell(grid, 0, 1); // its button
    EXPECT_FALSE(grid->isRowHidden(2));
}

TEST_F(ResultOutputTest, SortedListsAndTheCurrentRowsLook) {
    OpenResults();
    StringGrid* list = r->findChild<StringGrid*>("asgdRstList");
    // Numbers sort as numbers: 1, 2, 3 stimuli; then the other way round.
    ClickCell(list, 1, 0);
    EXPECT_EQ(Column(list, 1).mid(1), QStringList({"1", "2", "3"}));
    EXPECT_EQ(list->SortColumn(), 1);
    ClickCell(list, 1, 0);
    EXPECT_EQ(Column(list, 1).mid(1), QStringList({"3", "2", "1"}));
    EXPECT_EQ(r->ResultIndexOfRow(1), 2);

    // The current row is framed and bold: the same row looks different once current.
    ClickCell(list, 0, 2);
    // The same row is grabbed while current and after the current row has moved away. The current
    // one has a frame in the palette's ToolTipBase colour along its top edge.
    const QRect row = list->visualRect(list->model()->index(2, 0));
    const QImage current = list->viewport()->grab(row).toImage();
    ClickCell(list, 0, 3);
    const QImage plain = list->viewport()->grab(row).toImage();
    EXPECT_NE(current, plain);
    const QColor frame = list->palette().color(QPalette::ToolTipBase);
    EXPECT_EQ(QColor(current.pixel(row.width() / 2, 0)), frame);
    EXPECT_NE(QColor(plain.pixel(row.width() / 2, 0)), frame);
}

// The result window's stimulus list, printed in either language, holds every character of a
// long Japanese comment without spaces: wrapped within the page, at the size of the rest,
// rather than the grid shrunk to a strip as wide as the comment.
TEST_F(ResultOutputTest, TheStimulusListPrintsALongCommentWholeAtTheSizeOfTheRest) {
    // The comment is repeated 300 times without spaces and includes a character outside the Basic
    // Multilingual Plane.
    const QString comment = Repeated(QString::fromUtf8("長い日本語のコメントは空白なしで続く𠮷。"), 300);
    OpenResults(3, [&](CProject& project) {
        for (int i = 0; i < project.GetResponseCount(); ++i)
            project.GetResponse(i)->stimuli[0].comment = comment;
    });
    r->Printer().setOutputFormat(QPrinter::PdfFormat);
    const struct {
        const char* language;
        const char* title;
    } languages[] = {{"mnuViewLanguageJapanese", "刺激リスト"}, {"mnuViewLanguageEnglish", "Stimulus list"}};
    for (const auto& [language, title] : languages) {
        SCOPED_TRACE(language);
        Find<QAction>(language)->trigger();
        const QString pdf = root->file(QString::fromLatin1(language) + ".pdf");
        ui->printAccepted = true;
        ui->printFileNames = {pdf};
        QAction* print = r->findChild<QAction*>("actPrintRstStm");
        ASSERT_TRUE(print->isEnabled());
        print->trigger();
        ASSERT_TRUE(ui->messages.empty()) << ShownTexts().join('|').toStdString();
        const QString printed = PdfDrawnText(pdf);
        // The title is compared with its spaces removed, so the check does not depend on how
        // spaces between words are drawn.
        EXPECT_TRUE(printed.contains(QString::fromUtf8(title).remove(' '))) << printed.toStdString();
        EXPECT_TRUE(printed.contains(comment)) << printed.toStdString();

        const std::vector<PdfWord> words = PdfWords(pdf);
        // The first word of today's short date is printed on the page, and its height is the
        // reference size for the check below.
        const QString date =
            QLocale().toString(QDate::currentDate(), QLocale::ShortFormat).split(' ').first();
        double dateHeight = 0;
        for (const PdfWord& word : words)
            if (word.text == date)
                dateHeight = word.box.height();
        ASSERT_GT(dateHeight, 0) << "the date is printed";
        int lines = 0;
        // Each comment fragment longer than two characters counts as one printed line. It must be
        // over half the date's height, and at least two lines must exist, so the comment wraps
        // instead of shrinking.
        for (const PdfWord& word : words)
            if (word.text.size() > 2 && comment.contains(word.text)) {
                ++lines;
                EXPECT_GT(word.box.height(), dateHeight / 2) << word.text.toStdString() << " is shrunk";
            }
        EXPECT_GE(lines, 2) << "the comment wraps";
    }
}
