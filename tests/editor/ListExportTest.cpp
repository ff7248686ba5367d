// The lists leave the program: printed (to PDF here), exported as comma-separated text or
// as a spreadsheet, and the stimuli's WAV copies written to a folder.
#include "EditorFixture.h"
#include "FileSizeLimit.h"
#include "FindControl.h"

#include "CardUnit.h"
#include "FullFileSystem.h"
#include "PdfWords.h"
#include "StatusPaints.h"
#include "WavWriter.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QToolButton>
#include <cerrno>
#include <cstring>
#include <set>

namespace {

QByteArray Unzipped(const QString& path, const QString& member) {
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, member});
    EXPECT_TRUE(unzip.waitForFinished(30000));
    return unzip.readAllStandardOutput();
}

QString PdfText(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(30000));
    return QString::fromUtf8(p.readAllStandardOutput());
}

QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class ListExportTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        NewProject(0);
        // Stimuli 1, 2 and 4 of five hold a file; 2 has a comment.
        TypeCount(Ctl<CountEdit>(*w, "edtStmNumber"), QStringLiteral("5"));
        for (int n : {1, 2, 4}) {
            const QString source = files.file(QStringLiteral("tone%1.wav").arg(n));
            ASSERT_TRUE(WriteWav(source, WavLayout::pcm(1, 8000, 16), PatternBytes(300 + n, n)));
            ASSERT_FALSE(w->Project().SetStimulusFile(n - 1, source, false).isEmpty());
        }
        (*w->Project().GetStimuli())[1].comment = QStringLiteral("loud, short");
        ReopenProject();
        out = files.file(QStringLiteral("out"));
        ASSERT_TRUE(QDir().mkpath(out));
    }

    QString Copy(int n) const {
        return w->Project().GetWorkFolder() + (*w->Project().GetStimuli())[n - 1].fileName;
    }

    void Select(StringGrid* grid, int col1, int row1, int col2, int row2) {
        ClickCell(grid, col1, row1);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          grid->visualRect(grid->model()->index(row2, col2)).center());
        ASSERT_EQ(grid->Selection(), QRect(QPoint(col1, row1), QPoint(col2, row2)));
    }

    // The list's WAV export, as the user starts it, through to its end: the copies run on
    // the worker while the window answers.
    void ExportWav() {
        Trigger(Ctl<QAction>(*w, "actStmListExportWav"));
        ASSERT_TRUE(PumpUntil([&] { return !w->Stimuli().Copying(); }));
    }

    TestDir files;
    QString out;
};

TEST_F(ListExportTest, StimulusListAsCommaSeparatedUtf16Text) {
    ui->fileNames = {out + QStringLiteral("/list")};
    Trigger(Ctl<QAction>(*w, "actFileExportStm"));
    EXPECT_TRUE(ui->messages.empty());
    const QByteArray bytes = Bytes(out + QStringLiteral("/list.csv"));
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE")) << "no extension: .csv appended, UTF-16LE with BOM";
    const QString text = QStringDecoder(QStringDecoder::Utf16LE)(bytes.mid(2));
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.value(0), QStringLiteral(",Original files,Comments"));
    EXPECT_EQ(lines.value(2), QStringLiteral("Stimulus2,tone2.wav,\"loud, short\""));
    EXPECT_EQ(lines.value(3), QStringLiteral("Stimulus3,,"));
    EXPECT_EQ(lines.size(), 7) << "header, five rows, and the last line's end";

    // The dialog offers the name again, without its extension; an existing file is replaced
    // only after the question.
    (*w->Project().GetStimuli())[1].comment = QStringLiteral("changed");
    ReopenProject();
    ui->fileNames = {out + QStringLiteral("/list.csv")};
    ui->answers = {UiServices::Answer::No};
    Trigger(Ctl<QAction>(*w, "actFileExportStm"));
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].kind, UiServices::Kind::Confirmation);
    EXPECT_EQ(Bytes(out + QStringLiteral("/list.csv")), bytes) << "No keeps the file";
}

TEST_F(ListExportTest, ScheduleCsvQuotesTwoLineHeadersAndXlsxNamesItsSheet) {
    ui->fileNames = {out + QStringLiteral("/plan.txt")};
    Trigger(Ctl<QAction>(*w, "actFileExportSdl"));
    const QString text =
        QStringDecoder(QStringDecoder::Utf16LE)(Bytes(out + QStringLiteral("/plan.txt")).mid(2));
    EXPECT_TRUE(text.startsWith(QStringLiteral(",\"No. of repeat\r\n[times]\",\"Start time\r\n[sec]\",")))
        << "another extension stays, the type chosen written: " << text.left(60).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nTrial1,1,1.0,,1.0,-1\r\n"))) << text.toStdString();

    // The spreadsheet type chosen in the dialog: a name without extension gets ".xlsx".
    ui->fileNames = {out + QStringLiteral("/book")};
    ui->fileTypes = {2};
    Trigger(Ctl<QAction>(*w, "actFileExportStm"));
    EXPECT_TRUE(Bytes(out + QStringLiteral("/book.xlsx")).startsWith("PK")) << "a zipped workbook";
    // A name that ends in .xlsx is a workbook whatever type the dialog shows.
    ui->fileNames = {out + QStringLiteral("/typed.xlsx")};
    ui->fileTypes = {1};
    Trigger(Ctl<QAction>(*w, "actFileExportStm"));
    EXPECT_TRUE(Bytes(out + QStringLiteral("/typed.xlsx")).startsWith("PK")) << "the name says workbook";

    // A header cell of the only sheet (the workbook writes texts inline, CR as an escape).
    for (auto [action, sheet, cell, header] :
         {std::tuple{Ctl<QAction>(*w, "actFileExportStm"), "Stimulus", "B1", "Original files"},
          std::tuple{Ctl<QAction>(*w, "actFileExportSdl"), "Schedule", "C1", "Start time_x000D_\n[sec]"}}) {
        SCOPED_TRACE(sheet);
        const QString path = out + QStringLiteral("/%1.xlsx").arg(QString::fromLatin1(sheet));
        ui->fileNames = {path};
        Trigger(action);
        EXPECT_TRUE(Unzipped(path, QStringLiteral("xl/workbook.xml"))
                        .contains(QByteArray("<sheet name=\"") + sheet + "\""));
        const QString xml = QString::fromUtf8(Unzipped(path, QStringLiteral("xl/worksheets/sheet1.xml")));
        const QString b1 =
            QStringLiteral("<c r=\"%1\"[^>]*><is><t[^>]*>%2</t>")
                .arg(QLatin1String(cell), QRegularExpression::escape(QString::fromLatin1(header)));
        EXPECT_TRUE(xml.contains(QRegularExpression(b1))) << xml.left(600).toStdString();
    }
    EXPECT_TRUE(ui->messages.empty());
}

// The user's extension stays whatever it is; .csv and .xlsx say the format; a name
// without an extension gets the type's. Names as long as the file system takes are
// written, and nothing is left beside them.
TEST_F(ListExportTest, ExportNamesKeepTheUsersExtension) {
    struct Case {
        QString name;
        int type;
        QString written;
        bool workbook;
    };
    const QString longName = QString(250, u'l');
    const Case cases[] = {
        {"list.txt", 1, "list.txt", false},      {"v1.2", 2, "v1.2", true},
        {"plain", 1, "plain.csv", false},        {"typed.CSV", 2, "typed.CSV", false},
        {longName, 1, longName + ".csv", false}, {longName, 2, longName + ".xlsx", true},
    };
    QStringList written;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.left(20).toStdString());
        ui->fileNames = {out + QLatin1Char('/') + c.name};
        ui->fileTypes = {c.type};
        Trigger(Ctl<QAction>(*w, "actFileExportStm"));
        EXPECT_TRUE(ui->messages.empty()) << ShownTexts().join('|').toStdString();
        EXPECT_TRUE(Bytes(out + QLatin1Char('/') + c.written).startsWith(c.workbook ? "PK" : "\xFF\xFE"));
        written << c.written;
    }
    written.sort();
    EXPECT_EQ(Entries(out), written);

    // No to replacing a file brings the dialog back with its name; the next name is written.
    const QByteArray kept = Bytes(out + QStringLiteral("/list.txt"));
    ui->fileNames = {out + QStringLiteral("/list.txt"), out + QStringLiteral("/second")};
    ui->fileTypes = {1};
    ui->fileDialogStarts.clear();
    ui->answers = {UiServices::Answer::No};
    Trigger(Ctl<QAction>(*w, "actFileExportStm"));
    EXPECT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->fileDialogStarts.value(1), out + QStringLiteral("/list.txt"));
    EXPECT_EQ(Bytes(out + QStringLiteral("/list.txt")), kept);
    EXPECT_TRUE(Bytes(out + QStringLiteral("/second.csv")).startsWith("\xFF\xFE"));
}

// A stimulus whose file has a name as long as the file system takes is copied out.
TEST_F(ListExportTest, AWavWithANameAsLongAsTheFileSystemTakesIsCopiedOut) {
    const QString name = QString(251, u'w') + QStringLiteral(".wav");
    const QString source = files.file(name);
    ASSERT_TRUE(WriteWav(source, WavLayout::pcm(1, 8000, 16), PatternBytes(300, 3)));
    ASSERT_FALSE(w->Project().SetStimulusFile(2, source, false).isEmpty());
    ReopenProject();
    Select(Ctl<StringGrid>(*w, "asgdStimulus"), 1, 3, 1, 3);
    ui->fileNames = {out};
    ExportWav();
    EXPECT_TRUE(ui->messages.empty()) << ShownTexts().join('|').toStdString();
    EXPECT_EQ(Entries(out), QStringList{name});
    EXPECT_EQ(Bytes(out + QLatin1Char('/') + name), Bytes(Copy(3)));
}

TEST_F(ListExportTest, AFailedWriteNamesTheFileAndLeavesNothing) {
    // A regular file where the folder should be: no write can succeed, not even as root.
    const QString blocker = files.file(QStringLiteral("blocker"));
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    for (const QString& name : {QStringLiteral("list.csv"), QStringLiteral("list.xlsx")}) {
        SCOPED_TRACE(name.toStdString());
        ui->messages.clear();
        ui->fileNames = {blocker + QLatin1Char('/') + name};
        Trigger(Ctl<QAction>(*w, "actFileExportStm"));
        ASSERT_EQ(ui->messages.size(), 1u);
        EXPECT_EQ(ui->messages[0].kind, UiServices::Kind::Error);
        EXPECT_EQ(
            ui->messages[0].text,
            QStringLiteral("The file \"%1\" could not be written.").arg(blocker + QLatin1Char('/') + name));
    }
    EXPECT_EQ(Entries(files.path()), (QStringList{"blocker", "out", "tone1.wav", "tone2.wav", "tone4.wav"}));
}

TEST_F(ListExportTest, PrintedListCarriesItsTitleLinesAndPageNumber) {
    w->Project().GetGeneral()->title = QStringLiteral("Pitch study");
    w->Project().GetGeneral()->user = QStringLiteral("Operator");
    QPrinter& printer = w->ListPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = out + QStringLiteral("/list.pdf");

    ui->printAccepted = false;
    ui->printFileNames = {pdf};
    Trigger(Ctl<QAction>(*w, "actFilePrintStm"));
    EXPECT_FALSE(QFileInfo::exists(pdf)) << "cancelled";
    // A print to a file offers the project's name and what is printed, beside the project.
    const QFileInfo project(w->Project().GetFileName());
    EXPECT_EQ(
        ui->printOfferedFile.toStdString(),
        (project.absolutePath() + "/" + project.completeBaseName() + " - Stimulus list.pdf").toStdString());

    ClickCell(Ctl<StringGrid>(*w, "asgdStimulus"), 1, 2);
    ui->printAccepted = true;
    Trigger(Ctl<QAction>(*w, "actFilePrintStm"));
    EXPECT_FALSE(ui->printOfferedSelection) << "one cell";
    EXPECT_EQ(ui->printPageCount, 1);
    const QString text = PdfText(pdf);
    // An untitled project's first title line is the suffix alone.
    EXPECT_TRUE(text.contains(QStringLiteral("- Stimulus list"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Pitch study +Operator"))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Page 1/1"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("tone4.wav")));

    // The selection, when chosen, is all that is printed.
    Select(Ctl<StringGrid>(*w, "asgdStimulus"), 1, 1, 1, 2);
    ui->printChoosesSelection = true;
    ui->printFileNames = {pdf};
    Trigger(Ctl<QAction>(*w, "actFilePrintStm"));
    EXPECT_EQ(ui->printOfferedFile.toStdString(),
              (out + "/" + project.completeBaseName() + " - Stimulus list.pdf").toStdString())
        << "in the folder of the last print to a file";
    EXPECT_TRUE(ui->printOfferedSelection);
    const QString part = PdfText(pdf);
    EXPECT_TRUE(part.contains(QStringLiteral("tone2.wav")));
    EXPECT_FALSE(part.contains(QStringLiteral("tone4.wav"))) << part.toStdString();

    // A print that cannot be written says so, naming where it went.
    const QString blocked = out + QStringLiteral("/list.pdf/inside.pdf");
    ui->printFileNames = {blocked};
    Trigger(Ctl<QAction>(*w, "actFilePrintStm"));
    EXPECT_EQ(ShownTexts().join('|').toStdString(),
              QStringLiteral("Printing failed: %1\n%2").arg(blocked, std::strerror(ENOTDIR)).toStdString());
    ui->messages.clear();

    // The page settings go through the same printer.
    Trigger(Ctl<QAction>(*w, "mnuFilePrintSetting"));
    EXPECT_EQ(ui->printSetupsShown, 1);
    EXPECT_TRUE(ui->messages.empty());

    // The schedule prints as shown: the answers a self-training subject must not see stay
    // out, as they stay hidden on screen.
    ChooseSelfTraining(true);
    ui->printChoosesSelection = false;
    ui->printFileNames = {pdf};
    Trigger(Ctl<QAction>(*w, "actFilePrintSdl"));
    EXPECT_EQ(ui->printOfferedFile.toStdString(),
              (out + "/list.pdf/" + project.completeBaseName() + " - Schedule.pdf").toStdString())
        << "in the folder of the last file named";
    const QString schedule = PdfText(pdf);
    EXPECT_TRUE(schedule.contains(QStringLiteral("- Schedule"))) << schedule.toStdString();
    EXPECT_TRUE(schedule.contains(QStringLiteral("Trial10")));
    EXPECT_FALSE(schedule.contains(QStringLiteral("Correct"))) << schedule.toStdString();
}

// A comment wider than its column prints whole: broken into lines within the column (it
// keeps its width on screen, like its neighbour's), its row grown to them.
// Both prints of the main window, read back from their PDFs, hold every character of each
// kind of text (the project's title on both, the comments on the stimulus list) and every
// body row of the list printed. The headings of these lists are the program's own.
TEST_F(ListExportTest, EveryPrintHoldsEveryCharacterAndEveryBodyRow) {
    const struct {
        const char* name;
        QString text;
        const char* family = nullptr; // the desktop's font, when not the default
    } cases[] = {
        {"English", "Pitch study of the second session"},
        {"Japanese", QString::fromUtf8("音程の研究の第二回、長い日本語のコメント")},
        {"a right-to-left row", QString::fromUtf8("שלום 2024 עולם office waffle 😀 end")},
        {"characters beyond 16 bits from two fonts", QString::fromUtf8("tone 𝑓 = 440 Hz, Mr 𠮷 said ok")},
        {"joined letters", "Original files, fluffy office waffle"},
        {"a Devanagari syllable, then its consonant", QString::fromUtf8("कि क")},
        {"Devanagari words", QString::fromUtf8("हिन्दी किताब")},
        {"Thai letters with and without marks", QString::fromUtf8("น้ำ นี่ น")},
        {"Hebrew with points, then without", QString::fromUtf8("שָׁלוֹם שלום")},
        {"marks on a letter, then the letter bare", QString::fromUtf8("x\u0323\u0301y Text")},
        {"an emoji with a skin tone, then without", QString::fromUtf8("👍🏽 👍 end")},
        {"decomposed Latin", QString::fromUtf8("Mu\u0308ller cafe\u0301")},
        {"decomposed Latin in Nimbus Sans", QString::fromUtf8("Mu\u0308ller cafe\u0301"), "Nimbus Sans"},
    };
    static const QRegularExpression space(QStringLiteral("\\s+"));
    static const QRegularExpression rightToLeft(QStringLiteral("\\p{Hebrew}|\\p{Arabic}"));
    // The desktop's font, for the lists too (which a desktop may give a font of their own).
    const QFont desktop = QApplication::font();
    const QFont lists = QApplication::font("QAbstractItemView");
    const auto restore = qScopeGuard([&] {
        QApplication::setFont(desktop);
        QApplication::setFont(lists, "QAbstractItemView");
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QApplication::setFont(c.family ? QFont(QString::fromLatin1(c.family), desktop.pointSize()) : desktop);
        QApplication::setFont(c.family ? QFont(QString::fromLatin1(c.family), lists.pointSize()) : lists,
                              "QAbstractItemView");
        w->Project().GetGeneral()->title = c.text;
        for (int n = 0; n < 5; ++n)
            (*w->Project().GetStimuli())[n].comment = c.text;
        ReopenProject();
        w->ListPrinter().setOutputFormat(QPrinter::PdfFormat);
        for (const auto& [command, gridName] :
             {std::pair("actFilePrintStm", "asgdStimulus"), std::pair("actFilePrintSdl", "asgdSchedule")}) {
            SCOPED_TRACE(command);
            const QString pdf = out + "/" + command + ".pdf";
            ui->printAccepted = true;
            ui->printFileNames = {pdf};
            Trigger(Ctl<QAction>(*w, command));
            ASSERT_TRUE(ui->messages.empty()) << ShownTexts().join('|').toStdString();
            const StringGrid* grid = Ctl<StringGrid>(*w, gridName);
            if (c.family) {
                ASSERT_EQ(grid->font().family().toStdString(), c.family);
            }
            const QString printed = PdfDrawnText(pdf);
            EXPECT_TRUE(HoldsText(printed, c.text)) << printed.toStdString();
            // Each letter as printed, in order: nothing a glyph stood for elsewhere.
            EXPECT_TRUE(c.text.contains(rightToLeft) || ReadableText(printed).contains(ReadableText(c.text)))
                << ReadableText(printed).toStdString();
            for (int row = grid->FixedRows(); row < grid->RowCount(); ++row) {
                const QString first = grid->Cell(0, row).remove(space);
                EXPECT_TRUE(first.isEmpty() || printed.contains(first)) << "row " << row;
            }
        }
    }
}

// A print keeps the window thread until it is written: "Printing..." and the hourglass are
// on the screen before it begins and stay there for its length, then go.
TEST_F(ListExportTest, APrintShowsPrintingAndTheHourglassForItsLength) {
    ASSERT_TRUE(w->isVisible());
    w->ListPrinter().setOutputFormat(QPrinter::PdfFormat);
    for (const char* command : {"actFilePrintStm", "actFilePrintSdl"}) {
        SCOPED_TRACE(command);
        const QString pdf = out + "/" + command + ".pdf";
        ui->printAccepted = true;
        ui->printFileNames = {pdf};
        StatusPaints status([&] { return !QFileInfo::exists(pdf); });
        Trigger(Ctl<QAction>(*w, command));
        ASSERT_TRUE(QFileInfo::exists(pdf));
        EXPECT_TRUE(status.Showed(QStringLiteral("Printing..."))) << "the status while it prints";
        EXPECT_FALSE(Ctl<PanelStatusBar>(*w, "stbInformation")->SimplePanel()) << "the status after it";
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the hourglass after it";
    }
}

TEST_F(ListExportTest, ALongCommentPrintsWholeWithinItsColumn) {
    const QString comment =
        QStringLiteral("Long comment ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 end-of-comment");
    (*w->Project().GetStimuli())[2].comment = comment;
    ReopenProject();
    auto* grid = Ctl<StringGrid>(*w, "asgdStimulus");
    ASSERT_EQ(grid->Cell(2, 3), comment);
    ASSERT_LT(grid->ColWidth(2), grid->fontMetrics().horizontalAdvance(comment)) << "wider than its column";
    ASSERT_EQ(grid->ColWidth(1), grid->ColWidth(2)) << "the two columns share the width";

    w->ListPrinter().setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = out + QStringLiteral("/list.pdf");
    ui->printAccepted = true;
    ui->printFileNames = {pdf};
    Trigger(Ctl<QAction>(*w, "actFilePrintStm"));
    ASSERT_TRUE(ui->messages.empty()) << ShownTexts().join('|').toStdString();

    // The headings stand centred over their columns, which are alike in width: the span of
    // the comments' column follows from where they stand.
    const std::vector<PdfWord> words = PdfWords(pdf);
    QRectF files;
    QRectF comments;
    for (const PdfWord& word : words) {
        if (word.text == QLatin1String("Original") || word.text == QLatin1String("files"))
            files = files.isNull() ? word.box : files.united(word.box);
        if (word.text == QLatin1String("Comments"))
            comments = word.box;
    }
    ASSERT_FALSE(files.isNull() || comments.isNull()) << "the headings are printed";
    const double width = comments.center().x() - files.center().x();
    const double left = comments.center().x() - width / 2;
    const double right = comments.center().x() + width / 2;
    QString printed;
    std::set<int> lines;
    for (const PdfWord& piece : PrintedPieces(words, comment, comments.bottom())) {
        printed += piece.text;
        lines.insert(qRound(piece.box.top()));
        EXPECT_GT(piece.box.left(), left) << piece.text.toStdString();
        EXPECT_LT(piece.box.right(), right) << piece.text.toStdString() << " runs out of its column";
    }
    EXPECT_EQ(printed.toStdString(), QString(comment).remove(' ').toStdString()) << "every word of it";
    EXPECT_GE(lines.size(), 2u) << "on lines of their own";
}

// Every print to a file, every export and the WAV copies start in the project's folder; the
// folder chosen is offered again while the project stays where it is. Once the project is
// saved into another folder, each starts there, a print keeping the name it suggests.
TEST_F(ListExportTest, PrintsAndExportsStartInTheProjectsFolderAfterSaveAs) {
    enum class Dialog { Print, Save, Folder };
    struct Command {
        const char* action;
        Dialog dialog;
        const char* printed; // what a print's suggested name says
    };
    const Command commands[] = {
        {"actFilePrintStm", Dialog::Print, "Stimulus list"}, {"actFilePrintSdl", Dialog::Print, "Schedule"},
        {"actFileExportStm", Dialog::Save, nullptr},         {"actFileExportSdl", Dialog::Save, nullptr},
        {"actFileExportPrm", Dialog::Save, nullptr},         {"actFileExportQst", Dialog::Save, nullptr},
        {"actStmListExportWav", Dialog::Folder, nullptr},
    };
    w->ListPrinter().setOutputFormat(QPrinter::PdfFormat);
    // Runs the command, answering its dialog with a file (or the folder) in answer, or
    // cancelling it when there is none; gives the folder the dialog started in.
    auto run = [&](const Command& c, const QString& answer = QString()) -> QString {
        SCOPED_TRACE(c.action);
        const QString file = answer + QLatin1Char('/') + QString::fromLatin1(c.action);
        const bool answered = !answer.isEmpty();
        ui->fileDialogStarts.clear();
        ui->printAccepted = answered;
        switch (c.dialog) {
        case Dialog::Print: {
            ui->printFileNames = {file + QStringLiteral(".pdf")};
            Trigger(Ctl<QAction>(*w, c.action));
            const QFileInfo offered(ui->printOfferedFile);
            EXPECT_EQ(offered.fileName().toStdString(), "project - " + std::string(c.printed) + ".pdf");
            return offered.path();
        }
        case Dialog::Save:
            ui->fileNames = answered ? std::deque<QString>{file} : std::deque<QString>{};
            ui->fileTypes = {1};
            Trigger(Ctl<QAction>(*w, c.action));
            return QFileInfo(ui->fileDialogStarts.value(0)).path();
        case Dialog::Folder:
            Select(Ctl<StringGrid>(*w, "asgdStimulus"), 1, 1, 1, 2);
            ui->fileNames = answered ? std::deque<QString>{answer} : std::deque<QString>{};
            ExportWav();
            return QDir::cleanPath(ui->fileDialogStarts.value(0));
        }
        return QString();
    };
    const QString first = QFileInfo(w->Project().GetFileName()).absolutePath();
    const QString elsewhere = files.file(QStringLiteral("elsewhere"));
    const QString moved = files.file(QStringLiteral("moved"));
    for (const QString& folder : {elsewhere, moved})
        ASSERT_TRUE(QDir().mkpath(folder));

    for (const Command& c : commands)
        EXPECT_EQ(run(c).toStdString(), first.toStdString()) << c.action << ": at first";
    for (const Command& c : commands) {
        run(c, elsewhere);
        EXPECT_EQ(run(c).toStdString(), elsewhere.toStdString()) << c.action << ": the folder chosen";
    }

    ui->fileNames = {moved + QStringLiteral("/project.tmv")};
    Trigger(Ctl<QAction>(*w, "actFileSaveAsPrj"));
    ASSERT_TRUE(SaveEnded(*w));
    ASSERT_EQ(w->Project().GetFileName(), moved + QStringLiteral("/project.tmv"));
    for (const Command& c : commands)
        EXPECT_EQ(run(c).toStdString(), moved.toStdString()) << c.action << ": after Save As";
    EXPECT_TRUE(ui->messages.empty()) << ShownTexts().join('|').toStdString();
}

// Both list prints onto a full disk, over a PDF printed before: the failure says so with
// its cause, the PDF is kept as it was and nothing is left beside it, and the next print
// is whole.
TEST_F(ListExportTest, APrintOntoAFullDiskSaysWhyKeepsThePdfThereAndSpoilsNoLaterPrint) {
    FullFileSystem disk(1024 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.reason().toStdString();
    const QString pdf = disk.file(QStringLiteral("list.pdf"));
    const QByteArray kept("%PDF-1.4\n% printed before\n");
    ASSERT_TRUE(disk.Write("list.pdf", kept) && disk.LeaveFree(0));
    ui->printAccepted = true;
    for (const char* command : {"actFilePrintStm", "actFilePrintSdl"}) {
        SCOPED_TRACE(command);
        ui->printFileNames = {pdf}; // over the PDF there, as Yes to replacing it does
        Trigger(Ctl<QAction>(*w, command));
        EXPECT_EQ(ShownTexts().join('|').toStdString(),
                  QStringLiteral("Printing failed: %1\n%2")
                      .arg(pdf, QString::fromLocal8Bit(std::strerror(ENOSPC)))
                      .toStdString());
        ui->messages.clear();
        EXPECT_EQ(Bytes(pdf).toStdString(), kept.toStdString()) << "the PDF there is kept";
        EXPECT_EQ(Entries(disk.path()).join(' ').toStdString(), "filler list.pdf")
            << "nothing left beside it";

        const QString again = out + QStringLiteral("/%1.pdf").arg(QString::fromLatin1(command));
        ui->printFileNames = {again};
        Trigger(Ctl<QAction>(*w, command));
        EXPECT_TRUE(ui->messages.empty()) << ShownTexts().join('|').toStdString();
        EXPECT_TRUE(PdfText(again).contains(QStringLiteral("Page 1/"))) << "the next print is whole";
    }
}

TEST_F(ListExportTest, WavCopiesNeverOverwrite) {
    // Only a selection of registered file names offers the command.
    Select(Ctl<StringGrid>(*w, "asgdStimulus"), 1, 2, 2, 4);
    EXPECT_FALSE(Ctl<QAction>(*w, "actStmListExportWav")->isEnabled()) << "comments selected too";
    Select(Ctl<StringGrid>(*w, "asgdStimulus"), 1, 2, 1, 4);
    EXPECT_FALSE(Ctl<QAction>(*w, "actStmListExportWav")->isEnabled()) << "stimulus 3 has no file";

    // Stimuli 1 and 2 through the list's command.
    Select(Ctl<StringGrid>(*w, "asgdStimulus"), 1, 1, 1, 2);
    ui->fileNames = {out};
    ExportWav();
    EXPECT_TRUE(ui->messages.empty()) << ShownTexts().join('|').toStdString();
    EXPECT_EQ(Entries(out), (QStringList{"tone1.wav", "tone2.wav"}));
    EXPECT_EQ(Bytes(out + QStringLiteral("/tone2.wav")), Bytes(Copy(2)));

    // Again, into a folder holding tone2.wav already: one message, tone4.wav still written.
    const QString second = files.file(QStringLiteral("second"));
    ASSERT_TRUE(QDir().mkpath(second));
    QFile keep(second + QStringLiteral("/tone2.wav"));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("mine");
    keep.close();
    Select(Ctl<StringGrid>(*w, "asgdStimulus"), 1, 1, 1, 2);
    ui->fileNames = {second};
    EXPECT_TRUE(Find<QAction>("popStmListExportWav")->isVisible());
    ExportWav();
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].kind, UiServices::Kind::Error);
    EXPECT_EQ(ui->messages[0].text,
              QStringLiteral("It failed in the removal of the WAV file.\n%1/tone2.wav: %2")
                  .arg(second, QString::fromLocal8Bit(std::strerror(EEXIST))));
    EXPECT_EQ(Bytes(second + QStringLiteral("/tone2.wav")), QByteArray("mine"));
    EXPECT_EQ(Entries(second), (QStringList{"tone1.wav", "tone2.wav"})) << "nothing half-written beside";

    // Cancelling the folder dialog writes nothing.
    ui->messages.clear();
    ui->fileNames.clear();
    Trigger(Ctl<QAction>(*w, "actStmListExportWav"));
    EXPECT_FALSE(w->Stimuli().Copying());
    EXPECT_TRUE(ui->messages.empty());
    EXPECT_EQ(Entries(second), (QStringList{"tone1.wav", "tone2.wav"}));
}

TEST_F(ListExportTest, TheCardsExportButtonWritesItsStimulus) {
    ClickCell(Ctl<StringGrid>(*w, "asgdStimulus"), 2, 4);
    Trigger(Ctl<QAction>(*w, "actStmListShowCard"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w->findChild<TfrmCard*>(QStringLiteral("frmCard"))));
    QToolButton* button = w->findChild<TfrmCard*>(QStringLiteral("frmCard"))
                              ->findChild<QToolButton*>(QStringLiteral("sbtnExportWav"));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible() && button->isEnabled());
    ui->fileNames = {out};
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(PumpUntil([&] { return QFileInfo::exists(out + QStringLiteral("/tone4.wav")); }));
    EXPECT_EQ(Entries(out), QStringList{"tone4.wav"});
    EXPECT_EQ(ui->fileDialogCaptions, QStringList{"Select the folder to save to"});
    EXPECT_TRUE(ui->messages.empty());
}

// The export onto a disk that takes no more: the message names the file and why, nothing
// half-written is left, the file the user had stays, and the next stimulus still goes out.
TEST_F(ListExportTest, AnExportThatRunsOutOfSpaceSaysWhyAndLeavesNothingHalfWritten) {
    const QString big = files.file(QStringLiteral("big.wav"));
    ASSERT_TRUE(WriteWav(big, WavLayout::pcm(1, 8000, 16), PatternBytes(256 * 1024, 7)));
    ASSERT_FALSE(w->Project().SetStimulusFile(0, big, false).isEmpty());
    ReopenProject();
    Select(Ctl<StringGrid>(*w, "asgdStimulus"), 1, 1, 1, 2);
    ui->fileNames = {out};

    {
        // A file size limit stops the copy part of the way, as a full disk does.
        const FileSizeLimit full(64 * 1024);
        ASSERT_TRUE(full.Set());
        ExportWav();
    }

    ASSERT_EQ(ui->messages.size(), 1u) << ShownTexts().join('|').toStdString();
    EXPECT_EQ(ui->messages[0].kind, UiServices::Kind::Error);
    EXPECT_EQ(ui->messages[0].text,
              QStringLiteral("It failed in the removal of the WAV file.\n%1/big.wav: %2")
                  .arg(out, QString::fromLocal8Bit(std::strerror(EFBIG))));
    EXPECT_EQ(Entries(out), QStringList{"tone2.wav"}) << "nothing half-written; the next one still goes out";
    EXPECT_EQ(Bytes(out + QStringLiteral("/tone2.wav")), Bytes(Copy(2)));
}

// A long export shows the copy's progress box; its Cancel ends the export and leaves
// nothing of it behind, and the window's commands come back.
TEST_F(ListExportTest, ALongExportShowsItsProgressAndCanBeCancelled) {
    w->Stimuli().SetCopyProgressDelay(0); // every copy counts as long here
    const QString big = files.file(QStringLiteral("big.wav"));
    ASSERT_TRUE(WriteWav(big, WavLayout::pcm(2, 44100, 16), PatternBytes(3 * 1024 * 1024, 7)));
    ASSERT_FALSE(w->Project().SetStimulusFile(0, big, false).isEmpty());
    ReopenProject();
    Select(Ctl<StringGrid>(*w, "asgdStimulus"), 1, 1, 1, 2);
    ui->fileNames = {out};
    CancelCopyBox answer;
    Trigger(Ctl<QAction>(*w, "actStmListExportWav"));
    EXPECT_TRUE(w->Stimuli().Copying()) << "the copy runs on the worker";
    EXPECT_FALSE(Ctl<QAction>(*w, "actFileOpenPrj")->isEnabled()) << "the window waits for the export";
    ASSERT_TRUE(PumpUntil([&] { return !w->Stimuli().Copying(); }));
    EXPECT_EQ(answer.title, QStringLiteral("Update stimulus file..."));
    EXPECT_TRUE(ui->messages.empty()) << ShownTexts().join('|').toStdString();
    EXPECT_EQ(Entries(out), QStringList{}) << "a cancelled export leaves nothing, and ends";
    EXPECT_TRUE(Ctl<QAction>(*w, "actFileOpenPrj")->isEnabled()) << "the window's commands come back";
}

// The stimulus list, printed in either language, holds every character of its comments: a
// long Japanese one without spaces, its lines as tall as the font that draws them, and one
// of words taller than a page, which goes on over the next pages clear of the footer's date.
TEST_F(ListExportTest, EveryCharacterOfTheCommentsIsPrintedInEitherLanguage) {
    const QString japanese = Repeated(QString::fromUtf8("長い日本語のコメントは空白なしで続く𠮷。"), 300);
    QStringList words;
    for (int i = 0; i < 1600; ++i)
        words << QStringLiteral("word%1").arg(i);
    (*w->Project().GetStimuli())[2].comment = japanese;
    (*w->Project().GetStimuli())[3].comment = words.join(' ');
    ReopenProject();
    w->ListPrinter().setOutputFormat(QPrinter::PdfFormat);
    const struct {
        const char* language;
        const char* title;
    } languages[] = {{"mnuViewLanguageJapanese", "- 刺激リスト"},
                     {"mnuViewLanguageEnglish", "- Stimulus list"}};
    for (const auto& [language, title] : languages) {
        SCOPED_TRACE(language);
        Trigger(Ctl<QAction>(*w, language));
        const QString pdf = out + QLatin1Char('/') + QString::fromLatin1(language) + QStringLiteral(".pdf");
        ui->printAccepted = true;
        ui->printFileNames = {pdf};
        Trigger(Ctl<QAction>(*w, "actFilePrintStm"));
        ASSERT_TRUE(ui->messages.empty()) << ShownTexts().join('|').toStdString();

        const QString printed = PdfDrawnText(pdf);
        EXPECT_TRUE(printed.contains(QString::fromUtf8(title).remove(' '))) << printed.toStdString();
        EXPECT_TRUE(printed.contains(japanese)) << printed.toStdString();
        qsizetype at = 0; // the words in their order, across the pages
        for (const QString& word : words) {
            at = printed.indexOf(word, at);
            ASSERT_GE(at, 0) << word.toStdString() << " is not printed";
        }
        const double footer =
            w->ListPrinter().pageLayout().fullRect(QPageLayout::Point).height() - 100 * 72.0 / 96;
        int pages = 0;
        for (std::vector<PdfWord> page; !(page = PdfWords(pdf, pages + 1)).empty(); ++pages)
            for (const PdfWord& word : page)
                if (word.text.startsWith(QStringLiteral("word"))) {
                    EXPECT_LT(word.box.bottom(), footer)
                        << word.text.toStdString() << " runs over the footer";
                }
        EXPECT_GE(pages, 3) << "the comment of words goes on over the pages";
    }
}
