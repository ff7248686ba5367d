// The download dialog as the File menu shows it: search, marks, downloads into the local
// library, opening, the search history, synchronisation and deletion.
#include "LibraryFixture.h"

#include "IniFile.h"
#include "PrjDownloadUnit.h"

#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

namespace {

// One project of the fake service's library. seq is the PROJECT_SEQ a download asks for, category
// names the subfolder of the local library it lands in, name is its file name there, and bytes are
// what a request with OP_KBN=2 gets back.
struct LibraryProject {
    std::string seq;
    std::string title;
    std::string category;
    std::string name;
    QByteArray bytes;
    std::string size; // TMV_SIZE; empty: the size of bytes
};

// Builds one record of a list reply as comma-separated KEY=VALUE pairs, with DIFFICULTY and
// CONTENT fixed. For example, {"17", "One", "Piano", "one.TMV", 1234 bytes, ""} gives
// "PROJECT_TITLE=One,DIFFICULTY=2,CATEGORY_NAME=Piano,CONTENT=Tones,PROJECT_NAME=one.TMV,PROJECT_SEQ=17,TMV_SIZE=1234".
// The record has no line end; callers append "\r\n" between records.
std::string Record(const LibraryProject& p) {
    return "PROJECT_TITLE=" + p.title + ",DIFFICULTY=2,CATEGORY_NAME=" + p.category +
           ",CONTENT=Tones,PROJECT_NAME=" + p.name + ",PROJECT_SEQ=" + p.seq +
           ",TMV_SIZE=" + (p.size.empty() ? std::to_string(p.bytes.size()) : p.size);
}

// The mark that column 1 of the grid shows for a row whose local copy counts as current. The tests
// compare it through QString::fromStdString.
const std::string kDownloaded = "✓";

} // namespace

// Each test starts from the base fixture's service, root folder and local library. Projects reach
// the dialog only through Serve or a handler set on the service.
class PrjDownloadTest : public LibraryTest {
protected:
    // The base set-up must run first, because it provides the service that the fixed replies below
    // are set on.
    void SetUp() override {
        LibraryTest::SetUp();
        // One scenario with three sessions. The history test counts on this: cbTimes then holds
        // the empty item and 1 to 3.
        service->SetReply("searchScenarioList",
                          "SCENARIO_NAME=Basics,SCENARIO_ID=S1,EXPERIMENT_NUMBER=3\r\n");
        // Two categories with sequences 1 and 2. The synchronisation test's index 2 picks the
        // second of them.
        service->SetReply("searchCategoryList",
                          "CATEGORY_SEQ=1,CATEGORY_NAME=Piano\r\nCATEGORY_SEQ=2,CATEGORY_NAME=Voice\r\n");
        // A real project file made once per test. Its bytes are what most projects serve, and
        // local copies are compared against it.
        archive =
            MakeProjectFile(root->file(QStringLiteral("source.TMV")), QStringLiteral("Library project"));
    }

    // The service's library: lists for OP_KBN=1, the archive of a project for OP_KBN=2.
    void Serve(std::vector<LibraryProject> projects) {
        // Replaces any earlier getProjectInfo handler. The previous library is no longer served.
        service->SetHandler("getProjectInfo", Library(projects));
    }
    // Dispatches on OP_KBN. A request with 2 gets the bytes of the project whose seq matches
    // PROJECT_SEQ. Any other value gets the whole library, whatever filter fields came with it, so
    // a search never narrows the rows here.
    static fake::FakeHandler Library(std::vector<LibraryProject> projects) {
        // Captures the projects by value, so the handler stays valid after the caller's vector is
        // gone.
        return [projects](const fake::FakeRequest& r) {
            if (r.Field("OP_KBN") == "2") {
                for (const auto& p : projects)
                    if (p.seq == r.Field("PROJECT_SEQ"))
                        return fake::FakeReply::Text(p.bytes.toStdString());
                // An unknown PROJECT_SEQ gets a 404 reply, not an empty body.
                return fake::FakeReply::Status(404);
            }
            // An empty library yields an empty body, which the synchronisation test treats as
            // "nothing listed".
            std::string body;
            for (const auto& p : projects)
                body += Record(p) + "\r\n";
            return fake::FakeReply::Text(body);
        };
    }

    // The dialog belongs to the window's online part, so it outlives each showing. State such as
    // ProjectToOpen can be read after Show returns.
    TfrmPrjDownload* dialog() const { return w->Online().DownloadDialog(); }
    // Finds a child of the dialog by object name, through the base fixture's lookup.
    template <class T> T* Control(const char* name) const { return LibraryTest::Control<T>(dialog(), name); }
    StringGrid* grid() const { return Control<StringGrid>("ProjectListGrid"); }
    // Runs the projectDownload command with script while the dialog is modal. The script has to
    // end the showing, either with Close or with an action that closes the dialog, such as a
    // double click that opens a project.
    void Show(std::function<void()> script) { Command("projectDownload", dialog(), std::move(script)); }
    // Closes the dialog as its close box would, not through a button.
    void Close() { dialog()->close(); }
    // A command of the dialog as a user gives it; returns once its requests are answered.
    void Click(const char* button) { ClickAndSettle(dialog(), Control<QPushButton>(button)); }
    // Triggers the action and then waits for the dialog's requests to settle. A wait that never
    // ends is reported with the item's name but does not stop the test.
    void Trigger(const char* item) {
        Control<QAction>(item)->trigger();
        EXPECT_TRUE(Settled(dialog())) << item << ": the command's requests never ended";
    }
    // The base double click, followed by the same wait for settled requests.
    void DoubleClick(StringGrid* grid, int col, int row) {
        LibraryTest::DoubleClick(grid, col, row);
        EXPECT_TRUE(Settled(dialog())) << "the double click's requests never ended";
    }
    // Joins the two paths with no separator of its own, so library is taken to end with one.
    // Local("Piano/one.TMV") is then a file inside the category folder.
    QString Local(const QString& relative) const { return library + relative; }
    // Keeps only the archive requests (OP_KBN=2), in the order the service received them.
    std::vector<fake::FakeRequest> FileRequests() const {
        std::vector<fake::FakeRequest> files;
        for (const auto& r : service->Requests("getProjectInfo"))
            if (r.Field("OP_KBN") == "2")
                files.push_back(r);
        return files;
    }
    // Counts every getProjectInfo request that is not an archive request, which includes the
    // synchronisation lists. For example, five requests of which two are downloads give 3.
    size_t Searches() const { return service->Requests("getProjectInfo").size() - FileRequests().size(); }

    QByteArray archive;
};

TEST_F(PrjDownloadTest, SearchMarksCurrentCopiesAndDownloadsByteIdenticalOnes) {
    // A second archive with other bytes, so the byte-identical comparison has a real difference to
    // find.
    const QByteArray other =
        MakeProjectFile(root->file(QStringLiteral("other.TMV")), QStringLiteral("Other"));
    // One and Three serve the same bytes. Two serves other.
    Serve({{"17", "One", "Piano", "one.TMV", archive, ""},
           {"4", "Two", "Piano", "two.TMV", other, ""},
           {"33", "Three", "Voice", "three.TMV", archive, ""}});
    // Identical bytes, so row One should show the mark.
    WriteBytes(Local("Piano/one.TMV"), archive);                 // current: marked
    // A copy one byte longer than what the service holds, so row Two should stay unmarked.
    WriteBytes(Local("Piano/two.TMV"), other + QByteArray("x")); // one byte more: not marked
    ShowWindow();
    Show([&] {
        // The first search: every project, fields in the service's order, no history written.
        const auto search = service->Last("getProjectInfo");
        // The first search sends every field, in this order, with the filters empty.
        EXPECT_EQ(search.FieldNames(),
                  (std::vector<std::string>{"LANGUAGE_KBN", "USER_ID", "USER_PWD", "OP_KBN", "CATEGORY_SEQ",
                                            "DIFFICULTY", "PROJECT_TITLE", "CATEGORY_NAME"}));
        // The credentials user and secret come from the fixture's stored settings. LANGUAGE_KBN
        // follows the interface language.
        EXPECT_EQ(search.rawBody,
                  "LANGUAGE_KBN=en&USER_ID=user&USER_PWD=secret&OP_KBN=1&CATEGORY_SEQ=&DIFFICULTY="
                  "&PROJECT_TITLE=&CATEGORY_NAME=");
        // Only a search started by the button writes the history, so the showing's own search
        // leaves no file.
        EXPECT_FALSE(QFile::exists(SettingsFolderPath() + "history.ini"));
        // Column 2 holds the titles in the order the service listed them. Row 0 is the header row.
        EXPECT_EQ(Column(grid(), 2), (QStringList{"One", "Two", "Three"}));
        EXPECT_EQ(Column(grid(), 1), (QStringList{QString::fromStdString(kDownloaded), "", ""}));
        // Cell (6, 0) is the header of the file-name column. Column 7 is present but hidden.
        EXPECT_EQ(grid()->Cell(6, 0), QStringLiteral("File Name"));
        EXPECT_TRUE(grid()->IsHiddenColumn(7));
        // Each combo box holds one more item than the service listed.
        EXPECT_EQ(Control<QComboBox>("cbScenario")->count(), 2);
        EXPECT_EQ(Control<QComboBox>("CategoryComboBox")->count(), 3);

        // The progress bar and the cancel button appear only while a transfer runs.
        EXPECT_FALSE(Control<QProgressBar>("ProgressBar1")->isVisible());
        EXPECT_FALSE(Control<QPushButton>("btnCancelTransfer")->isVisible());
        EXPECT_GE(grid()->width(), 935);
        // Records every value the bar takes during the download, for the order checks below.
        std::vector<int> bar;
        QObject::connect(Control<QProgressBar>("ProgressBar1"), &QProgressBar::valueChanged,
                         [&](int value) { bar.push_back(value); });

        // Rows 2 and 3 are Two and Three. The marked row One is left out.
        ChooseRows(grid(), {2, 3});
        // Pops the menu up so the copy item's enabled state is the one it shows to a user. The
        // menu is hidden again before the action runs.
        Control<QMenu>("rightPopupMenu")->popup(grid()->mapToGlobal(QPoint(5, 5)));
        EXPECT_TRUE(Control<QAction>("popupCopy")->isEnabled());
        Control<QMenu>("rightPopupMenu")->hide();
        Control<QAction>("popupCopy")->trigger();
        // The header row comes first, then the chosen rows, with cells joined by tabs and rows by
        // CRLF and nothing after the last row. The empty first cell is the missing mark, and the
        // hidden column 7 is not copied.
        EXPECT_EQ(QGuiApplication::clipboard()->text(),
                  "Download\tTitle\tLevel of Difficulty\tCategory\tContent\tFile Name\r\n"
                  "\tTwo\t2\tPiano\tTones\ttwo.TMV\r\n"
                  "\tThree\t2\tVoice\tTones\tthree.TMV");

        // Fetches the two chosen projects one after the other, seq 4 before seq 33.
        Trigger("popupDownload");
        ASSERT_EQ(FileRequests().size(), 2u);
        // An archive request carries no LANGUAGE_KBN and no filter fields.
        EXPECT_EQ(FileRequests()[0].rawBody, "USER_ID=user&USER_PWD=secret&OP_KBN=2&PROJECT_SEQ=4");
        EXPECT_EQ(ReadBytes(Local("Piano/two.TMV")), other);
        // Voice did not exist locally, so the download has to create the folder before writing
        // into it.
        EXPECT_EQ(ReadBytes(Local("Voice/three.TMV")), archive) << "the category folder is made";
        // Exactly the three project files are present, with no temporary file left beside them.
        EXPECT_EQ(FilesBelow(library), (QStringList{"Piano/one.TMV", "Piano/two.TMV", "Voice/three.TMV"}));
        // After the downloads every row is current, so all three show the mark.
        EXPECT_EQ(Column(grid(), 1), QStringList(3, QString::fromStdString(kDownloaded)));
        ASSERT_FALSE(ui->messages.empty());
        EXPECT_EQ(ui->messages.back().text, QStringLiteral("The download of the project file is completed."));
        EXPECT_EQ(ui->messages.back().kind, UiServices::Kind::Information);
        EXPECT_FALSE(Control<QProgressBar>("ProgressBar1")->isVisible());
        // Every recorded value except the last must be in non-decreasing order. The last value is
        // not checked against the rest.
        EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end() - 1)) << "the bar only moves on";
        // With two files, the bar reaches 1 of 2, that is 50, after the first one.
        EXPECT_NE(std::find(bar.begin(), bar.end(), 50), bar.end()) << "half way after the first of two";
        EXPECT_NE(std::find(bar.begin(), bar.end(), 100), bar.end());

        // A search by the button remembers its fields.
        QTest::keyClicks(Control<QLineEdit>("TitleEdit"), QStringLiteral("On"));
        // Searches with TitleEdit set to "On". The sent PROJECT_TITLE and the history key Titile
        // must both carry it.
        Click("searchBtn");
        EXPECT_EQ(service->Last("getProjectInfo").Field("PROJECT_TITLE"), "On");
        tamvik::IniFile history(SettingsFolderPath() + "history.ini");
        // The key is spelled Titile, as the dialog stores it. The default "-" tells a missing key
        // apart from an empty value.
        EXPECT_EQ(history.ReadString("History", "Titile", "-"), QStringLiteral("On"));
        // Exactly six keys, in the order the dialog writes them.
        EXPECT_EQ(history.ReadSection("History"),
                  (QStringList{"Titile", "Difficult", "Category", "CategoryId", "Scenario", "Times"}));
        Close();
    });
    // The showing ended by Close, so there is no project for the window to open.
    EXPECT_TRUE(dialog()->ProjectToOpen().isEmpty()) << "closed without opening";
}

// A name as long as the file system takes is downloaded: the file received beside it has
// a short name of its own.
TEST_F(PrjDownloadTest, ANameAsLongAsTheFileSystemTakesIsDownloaded) {
    // 251 characters plus ".TMV" make a 255-character name, the longest single name that common
    // Linux file systems accept.
    const std::string name = std::string(251, 'n') + ".TMV";
    Serve({{"17", "One", "Piano", name, archive, ""}});
    ShowWindow();
    Show([&] {
        ChooseRows(grid(), {1});
        Trigger("popupDownload");
        const QString local = QStringLiteral("Piano/") + QString::fromStdString(name);
        EXPECT_EQ(ReadBytes(Local(local)), archive);
        // Only the project itself is in the library, so the short-named temporary file was renamed
        // or removed.
        EXPECT_EQ(FilesBelow(library), QStringList{local});
        ASSERT_FALSE(ui->messages.empty());
        EXPECT_EQ(ui->messages.back().text, QStringLiteral("The download of the project file is completed."));
        Close();
    });
}

// A double click on a row that is not yet marked downloads the project and opens it in the window.
TEST_F(PrjDownloadTest, DoubleClickDownloadsAndOpensTheProject) {
    Serve({{"17", "One", "Piano", "one.TMV", archive, ""}});
    ShowWindow();
    Show([&] {
        // Row 0 is the header row, so a double click there must send no request.
        DoubleClick(grid(), 2, 0);
        EXPECT_TRUE(FileRequests().empty()) << "the header row does nothing";
        // The download closes the dialog and hands the project to the window.
        DoubleClick(grid(), 2, 1);
        EXPECT_EQ(FileRequests().size(), 1u);
        EXPECT_FALSE(dialog()->isVisible());
    });
    // The window's title ends with the path of the opened local copy.
    EXPECT_TRUE(w->windowTitle().endsWith(Local("Piano/one.TMV"))) << w->windowTitle().toStdString();
    // A double click opens the project without the completion message that the menu's download
    // shows.
    EXPECT_TRUE(ui->messages.empty()) << "no completion message on a double click";

    // A marked row opens without a request.
    service->ClearRequests();
    // The local copy from the first showing is now current, so the row is marked.
    Show([&] {
        ASSERT_EQ(grid()->Cell(1, 1), QString::fromStdString(kDownloaded));
        // A double click on a marked row opens the local copy directly.
        DoubleClick(grid(), 2, 1);
    });
    // No archive request was needed, because the local copy was opened.
    EXPECT_TRUE(FileRequests().empty());

    // Open needs a downloaded copy.
    QFile::remove(Local("Piano/one.TMV"));
    // Once the copy is removed the row is no longer marked, and Open refuses with a message
    // instead of downloading.
    Show([&] {
        ASSERT_TRUE(grid()->Cell(1, 1).isEmpty());
        ChooseRows(grid(), {1});
        Control<QAction>("popupOpen")->trigger();
        EXPECT_EQ(ui->messages.back().text,
                  QStringLiteral("It failed in reading the project. Please download the project file."));
        Close();
    });
}

// Rows whose heading stands apart from them: a heading kept in view over scrolled rows (by
// a view laid over the grid's left edge) at another height than the row it heads.
QStringList HeadingsOutOfLine(StringGrid* grid) {
    // A strip is a child table view that is visible, at least as tall as the grid's viewport, and
    // narrower than it. Each scrollable row that lies in view below the strip's header is checked:
    // its cell in the strip and its cell in the grid must have the same top and the same height.
    QStringList apart;
    QWidget* cells = grid->viewport();
    for (QTableView* strip : grid->findChildren<QTableView*>()) {
        if (!strip->isVisible() || strip->height() < cells->height() || strip->width() >= cells->width())
            continue;
        // Only rows from FixedRows onward are checked, in the first scrollable column.
        for (int row = grid->FixedRows(); row < grid->RowCount(); ++row) {
            const QRect cell = grid->visualRect(grid->model()->index(row, grid->FixedCols()));
            // Rows outside the viewport are skipped. So are rows whose top lies within the strip
            // header's height of the viewport's top.
            if (!cell.intersects(cells->rect()) || cell.top() < strip->horizontalHeader()->height())
                continue;
            const QRect shown = strip->visualRect(strip->model()->index(row, 0));
            // Both tops are mapped into the grid's coordinates, so the differing offsets of the
            // two viewports do not count as a gap.
            const int top = strip->viewport()->mapTo(grid, shown.topLeft()).y();
            const int rowTop = cells->mapTo(grid, cell.topLeft()).y();
            // A difference in either top or height is recorded, together with both positions and
            // heights, for the failure text.
            if (top != rowTop || shown.height() != cell.height())
                apart << QStringLiteral("%1 at %2 (%3 high), its row at %4 (%5 high)")
                             .arg(grid->Cell(0, row))
                             .arg(top)
                             .arg(shown.height())
                             .arg(rowTop)
                             .arg(cell.height());
        }
    }
    // An empty list means every checked heading stands in line with its row.
    return apart;
}

// After a download opens its project, the schedule grid's trial headings stand in line
// with their rows, also where the grid had scrolled the earlier project's rows.
TEST_F(PrjDownloadTest, TheOpenedProjectsTrialHeadingsStandInLine) {
    {
        // A project with one schedule of 80 trials. Its saved bytes are what the service serves as
        // one.TMV.
        CProject long_;
        ASSERT_TRUE(long_.New());
        long_.SetMethod(0);
        long_.AddSchedule(nullptr)->SetTrialCount(80);
        long_.SetFileName(root->file(QStringLiteral("long.TMV")));
        ASSERT_TRUE(long_.Save());
    }
    Serve({{"17", "One", "Piano", "one.TMV", ReadBytes(root->file(QStringLiteral("long.TMV"))), ""}});
    ShowWindow();
    // The project open in the window before the download also has 80 trials, so its schedule grid
    // has rows to scroll.
    NewProjectByMenu(0);
    w->Project().GetSchedule(0)->SetTrialCount(80);
    ReopenProject();
    auto* schedule = Ctl<StringGrid>(*w, "asgdSchedule");
    // Scrolls to half way, so the earlier project's rows are out of their first position when the
    // new project replaces them.
    schedule->verticalScrollBar()->setValue(schedule->verticalScrollBar()->maximum() / 2);
    // Runs the posted events so the scroll has taken effect before the download starts.
    ASSERT_TRUE(DrainPosted());
    // The double click downloads the project, opens it and closes the dialog.
    Show([&] { DoubleClick(grid(), 2, 1); });
    ASSERT_TRUE(w->windowTitle().endsWith(Local("Piano/one.TMV"))) << w->windowTitle().toStdString();
    // Runs the events posted by the opening, so the headings are laid out before they are
    // measured.
    ASSERT_TRUE(DrainPosted());
    const QStringList apart = HeadingsOutOfLine(schedule);
    EXPECT_TRUE(apart.isEmpty()) << apart.join(" | ").toStdString();
}

// None of these cases may change the old local copy or leave any file behind.
TEST_F(PrjDownloadTest, UnsafeNamesAndBadBodiesNeverReplaceTheLocalCopy) {
    const QByteArray old = MakeProjectFile(root->file(QStringLiteral("old.TMV")), QStringLiteral("Old"));
    // One failing download: the category and name the list gives, the archive reply, and the cause
    // expected on the message's second line.
    struct Case {
        const char* what;
        std::string category, name;
        fake::FakeReply reply;
        // After the file below the message; null: libcurl's words. Where the service
        // answered with no archive, what came back, after the address.
        const char* cause;
        // True where the service answered with status 200 but the body is no archive. The first
        // line of the message then says that the server answered.
        bool answered = false;
    };
    // The whole archive is offered, but the connection ends after half of it. The cause is then
    // libcurl's own wording, so the case gives none.
    fake::FakeReply cut = fake::FakeReply::Text(archive.toStdString());
    cut.truncateAt = static_cast<size_t>(archive.size() / 2);
    const char* const refused = "a name that no library file may have";
    // 40 characters is the length of the page quoted at its end.
    const char* const errorPage = "the reply is not a sound project archive (40 characters): "
                                  "\"<html><body>Internal error</body></html>\"";
    const Case cases[] = {
        {"category ..", "..", "one.TMV", fake::FakeReply::Text(archive.toStdString()), refused},
        {"name climbing out", "Piano", "../../evil.TMV", fake::FakeReply::Text(archive.toStdString()),
         refused},
        {"backslash", "Piano", "a\\b.TMV", fake::FakeReply::Text(archive.toStdString()), refused},
        {"empty category", "", "one.TMV", fake::FakeReply::Text(archive.toStdString()), refused},
        {"dot", "Piano", ".", fake::FakeReply::Text(archive.toStdString()), refused},
        {"control character", "Pi\x07no", "one.TMV", fake::FakeReply::Text(archive.toStdString()), refused},
        {"error page", "Piano", "one.TMV", fake::FakeReply::Text("<html><body>Internal error</body></html>"),
         errorPage, true},
        {"truncated archive", "Piano", "one.TMV",
         fake::FakeReply::Text(archive.left(archive.size() / 2).toStdString()),
         "the reply is not a sound project archive (", true},
        {"connection cut", "Piano", "one.TMV", cut, nullptr},
        {"HTTP error with an archive", "Piano", "one.TMV",
         fake::FakeReply::Status(500, archive.toStdString()), "HTTP status 500"},
        {"service unavailable", "Piano", "one.TMV", fake::FakeReply::Status(503, "<html>busy</html>"),
         "HTTP status 503"},
        {"empty body", "Piano", "one.TMV", fake::FakeReply::Text(""), "the reply is empty", true},
    };
    // The copy that every case must leave byte for byte as it is.
    WriteBytes(Local("Piano/one.TMV"), old);
    // A snapshot of every file under root, taken before any case runs. It is compared after each
    // case.
    const QStringList before = FilesBelow(root->path());
    ShowWindow();
    // The cases share one window. Each one sets its own handler and opens the dialog again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui->messages.clear();
        // The list names the case's category and file under seq 17, while the archive reply comes
        // from the case.
        const std::string list = Record({"17", "One", c.category, c.name, archive, ""}) + "\r\n";
        // Captures c and list by reference. Both live until the end of the iteration, which
        // includes the whole showing.
        service->SetHandler("getProjectInfo", [&](const fake::FakeRequest& r) {
            return r.Field("OP_KBN") == "2" ? c.reply : fake::FakeReply::Text(list);
        });
        Show([&] {
            ChooseRows(grid(), {1});
            Trigger("popupDownload");
            // Exactly one message, even where the name is refused before any request.
            ASSERT_EQ(ui->messages.size(), 1u);
            // The table's text, then the file and the cause on a line of their own.
            const QStringList lines = ui->messages[0].text.split(QLatin1Char('\n'));
            ASSERT_EQ(lines.size(), 2) << ui->messages[0].text.toStdString();
            // A refused name is reported as the list gave it, category/name. Every other case
            // names the absolute local path of Piano/one.TMV.
            const QString file = c.cause == refused ? QString::fromStdString(c.category + "/" + c.name)
                                                    : Local(QStringLiteral("Piano/one.TMV"));
            if (c.answered) {
                // The server did answer: the message says so, and what came back.
                EXPECT_EQ(lines[0], QStringLiteral(
                                        "The server answered, but what came back is not the project file %1.")
                                        .arg(file));
                // An answered case names the operation's address, then the cause. The truncated
                // case checks only the cause up to "(", so its character count is not compared.
                const QString url = QString::fromStdString(service->OperationUrl("getProjectInfo"));
                EXPECT_TRUE(lines[1].startsWith(url + QStringLiteral(": ") + QString::fromUtf8(c.cause)))
                    << lines[1].toStdString();
            } else {
                // Without an answer the headline is the connection message. The second line is
                // either the exact cause or, for the cut connection, any non-empty text after the
                // file.
                EXPECT_EQ(lines[0],
                          QStringLiteral("Unable to connect the server, please double check the URL."));
                if (c.cause)
                    EXPECT_EQ(lines[1], file + QStringLiteral(": ") + QString::fromUtf8(c.cause));
                else
                    EXPECT_TRUE(lines[1].startsWith(file + QStringLiteral(": ")) &&
                                lines[1].size() > file.size() + 2)
                        << lines[1].toStdString();
            }
            EXPECT_EQ(ui->messages[0].kind, UiServices::Kind::Error);
            // The row stays unmarked, because no copy was taken over.
            EXPECT_TRUE(grid()->Cell(1, 1).isEmpty()) << "no mark";
            EXPECT_FALSE(Control<QProgressBar>("ProgressBar1")->isVisible());
            Close();
        });
        EXPECT_EQ(ReadBytes(Local("Piano/one.TMV")), old) << "the old copy stays";
        EXPECT_EQ(FilesBelow(root->path()), before) << "nothing written, nothing left behind";
    }
}

// The list arrives first. The service stops before the archive is asked for.
TEST_F(PrjDownloadTest, ARefusedConnectionNamesTheFileAndTheCause) {
    Serve({{"17", "One", "Piano", "one.TMV", archive, ""}});
    ShowWindow();
    Show([&] {
        // The list came; the service is gone before the download.
        service->Stop();
        ChooseRows(grid(), {1});
        Trigger("popupDownload");
        ASSERT_EQ(ui->messages.size(), 1u);
        const QString prefix =
            QStringLiteral("Unable to connect the server, please double check the URL.\n") +
            Local(QStringLiteral("Piano/one.TMV")) + QStringLiteral(": ");
        EXPECT_TRUE(ui->messages[0].text.startsWith(prefix)) << ui->messages[0].text.toStdString();
        // "onnect" matches libcurl's wording whatever the case of its first letter.
        EXPECT_TRUE(ui->messages[0].text.contains(QStringLiteral("onnect")))
            << ui->messages[0].text.toStdString();
        Close();
    });
    // A failed first download creates no file at all.
    EXPECT_FALSE(QFileInfo::exists(Local(QStringLiteral("Piano/one.TMV"))));
}

// A cancelled download leaves the library exactly as it was and shows no message.
TEST_F(PrjDownloadTest, CancelledDownloadLeavesNothingBehind) {
    // A slow reply: pieces of 64 KiB, 20 ms apart.
    fake::FakeReply slow = fake::FakeReply::Text(archive.toStdString() + std::string(4 << 20, 'x'));
    slow.chunkDelay = std::chrono::milliseconds(20);
    // The handler captures slow by reference. It lives until the end of the test.
    service->SetHandler("getProjectInfo", [&](const fake::FakeRequest& r) {
        return r.Field("OP_KBN") == "2"
                   ? slow
                   : fake::FakeReply::Text(Record({"17", "One", "Piano", "one.TMV", archive, ""}));
    });
    // An existing copy that must survive the cancel.
    WriteBytes(Local("Piano/keep.TMV"), archive);
    const QStringList before = FilesBelow(library);
    ShowWindow();
    Show([&] {
        bool sawProgress = false;
        // The timer fires inside the event processing of the download, which runs in the dialog's
        // own thread.
        QTimer watch;
        // Runs while the download is under way: the window keeps handling its events.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            // Cancels only once the bar has moved and the cancel button shows, so the cancel falls
            // in the middle of the transfer.
            if (Control<QProgressBar>("ProgressBar1")->value() > 0 &&
                Control<QPushButton>("btnCancelTransfer")->isVisible()) {
                sawProgress = true;
                watch.stop();
                // While the archive arrives, exactly one more file is present: the temporary file.
                EXPECT_EQ(FilesBelow(library).size(), before.size() + 1)
                    << "a temporary file is being written";
                // Stops the timer first, so the cancel is clicked only once.
                QTest::mouseClick(Control<QPushButton>("btnCancelTransfer"), Qt::LeftButton);
            }
        });
        watch.start(5);
        ChooseRows(grid(), {1});
        Trigger("popupDownload");
        // Fails if the transfer ended before the timer ever saw it under way.
        EXPECT_TRUE(sawProgress);
        EXPECT_TRUE(ui->messages.empty()) << "a cancel is no failure";
        EXPECT_FALSE(Control<QProgressBar>("ProgressBar1")->isVisible());
        EXPECT_TRUE(grid()->Cell(1, 1).isEmpty());
        Close();
    });
    // The temporary file was removed and keep.TMV is unchanged.
    EXPECT_EQ(FilesBelow(library), before);
}

// A damaged session count in the service's reply lists no more than the bound, at once.
TEST_F(PrjDownloadTest, ADamagedSessionCountCostsNoMoreThanALongList) {
    // 2147483647 is the largest 32-bit int.
    service->SetReply("searchScenarioList",
                      "SCENARIO_NAME=Basics,SCENARIO_ID=S1,EXPERIMENT_NUMBER=2147483647\r\n");
    // The scenario chosen at the last search comes back at the showing, with its sessions.
    ASSERT_TRUE(CreateSettingsFolder());
    {
        // The history holds only the scenario, written as UTF-8.
        tamvik::IniFile history(SettingsFolderPath() + "history.ini", tamvik::IniFile::Encoding::Utf8);
        history.WriteString("History", "Scenario", "Basics");
        ASSERT_TRUE(history.UpdateFile());
    }
    ShowWindow();
    Show([&] {
        EXPECT_EQ(Control<QComboBox>("cbScenario")->currentText(), QStringLiteral("Basics"));
        // The sessions are bounded at 9999, so the combo box holds 10000 items instead of one per
        // claimed session.
        EXPECT_EQ(Control<QComboBox>("cbTimes")->count(), 1 + 9999) << "the empty item and 1 to 9999";
        Close();
    });
}

// The remembered fields are chosen again at the showing, and the first search sends them.
TEST_F(PrjDownloadTest, HistoryChoosesTheRememberedFields) {
    ASSERT_TRUE(CreateSettingsFolder());
    {
        tamvik::IniFile history(SettingsFolderPath() + "history.ini", tamvik::IniFile::Encoding::Utf8);
        history.WriteString("History", "Titile", "Tone");
        history.WriteString("History", "Difficult", "3");
        // Stored in another case than the service lists them ("piano", "BASICS"). The combo boxes
        // then show the service's own spelling.
        history.WriteString("History", "Category", "piano");
        history.WriteString("History", "CategoryId", "1");
        history.WriteString("History", "Scenario", "BASICS");
        history.WriteString("History", "Times", "2");
        ASSERT_TRUE(history.UpdateFile());
    }
    ShowWindow();
    Show([&] {
        EXPECT_EQ(Control<QLineEdit>("TitleEdit")->text(), QStringLiteral("Tone"));
        EXPECT_EQ(Control<QComboBox>("CategoryComboBox")->currentText(), QStringLiteral("Piano"));
        EXPECT_EQ(Control<QComboBox>("cbScenario")->currentText(), QStringLiteral("Basics"));
        // The scenario has three sessions, so the combo box holds the empty item and 1 to 3, with
        // the remembered 2 chosen.
        EXPECT_EQ(Control<QComboBox>("cbTimes")->count(), 4) << "the empty item and 1 to 3";
        EXPECT_EQ(Control<QComboBox>("cbTimes")->currentText(), QStringLiteral("2"));
        // With a scenario chosen, the first search also sends its SCENARIO_ID, looked up by name,
        // and EXPT_NO.
        const auto search = service->Last("getProjectInfo");
        EXPECT_EQ(search.Field("CATEGORY_SEQ"), "1");
        EXPECT_EQ(search.Field("DIFFICULTY"), "3");
        EXPECT_EQ(search.Field("SCENARIO_ID"), "S1");
        EXPECT_EQ(search.Field("EXPT_NO"), "2");
        Close();
    });
    // A category the service no longer lists is not chosen.
    service->SetReply("searchCategoryList", "CATEGORY_SEQ=2,CATEGORY_NAME=Voice\r\n");
    Show([&] {
        // The remembered category is no longer listed, so nothing is chosen, and the search sends
        // empty category fields despite the history.
        EXPECT_EQ(Control<QComboBox>("CategoryComboBox")->currentIndex(), -1);
        const auto search = service->Last("getProjectInfo");
        EXPECT_EQ(search.Field("CATEGORY_SEQ"), "");
        EXPECT_EQ(search.Field("CATEGORY_NAME"), "");
        Close();
    });
}

// A search that finds the service down says so and leaves Search usable: the next click
// searches again, whether the first search of the showing failed or a later one.
TEST_F(PrjDownloadTest, AFailedSearchCanBeRepeated) {
    Serve({{"17", "One", "Piano", "one.TMV", archive, ""}});
    // The queued 500 answers only the showing's first search. Every later request goes to the
    // handler.
    service->QueueReply("getProjectInfo", fake::FakeReply::Status(500));
    ShowWindow();
    Show([&] {
        // Only the headline is compared here, not the address and cause after it.
        EXPECT_EQ(ShownHeadlines(),
                  QStringList{"Unable to connect the server, please double check the URL."});
        EXPECT_TRUE(Column(grid(), 2).isEmpty());
        // Search stays enabled after the first search of the showing has failed.
        ASSERT_TRUE(Control<QPushButton>("searchBtn")->isEnabled())
            << "after the first search of the showing";
        Click("searchBtn");
        EXPECT_EQ(Column(grid(), 2), QStringList{"One"});

        // The third search fails. Its message is the second one, and the rows of the second search
        // stay.
        service->QueueReply("getProjectInfo", fake::FakeReply::Status(500));
        Click("searchBtn");
        EXPECT_EQ(ui->messages.size(), 2u);
        EXPECT_EQ(Column(grid(), 2), QStringList{"One"}) << "the rows stay as they were";
        ASSERT_TRUE(Control<QPushButton>("searchBtn")->isEnabled()) << "after a search with the button";
        // The fourth search succeeds and adds no message.
        Click("searchBtn");
        EXPECT_EQ(ui->messages.size(), 2u);
        Close();
    });
    // Four searches in all: the showing's, then three by the button.
    EXPECT_EQ(Searches(), 4u);
}

// Escape during a search stops it and closes the dialog, as a close does during a download.
TEST_F(PrjDownloadTest, EscapeDuringASearchClosesTheDialog) {
    Serve({{"17", "One", "Piano", "one.TMV", archive, ""}});
    ShowWindow();
    Show([&] {
        // Only the next request is delayed by 30 s. Escape must end the wait long before that.
        service->QueueReply("getProjectInfo", fake::FakeReply::Delayed(std::chrono::seconds(30), ""));
        const size_t before = Searches();
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            // Presses Escape only once the search request has reached the service, so the press
            // lands while the search is under way.
            if (Searches() > before) {
                watch.stop();
                // The key goes where the keyboard focus is, as a user's would.
                QTest::keyClick(dialog()->focusWidget() ? dialog()->focusWidget() : dialog(), Qt::Key_Escape);
            }
        });
        watch.start(5);
        // Click returns once the requests have settled. By then Escape has closed the dialog.
        Click("searchBtn");
        EXPECT_FALSE(dialog()->isVisible());
    });
    EXPECT_TRUE(ui->messages.empty()) << "a cancel is no failure";
}

// The first search of a showing refused by the service closes the dialog, and the command
// returns (a close from inside the showing once left the modal loop running for ever).
TEST_F(PrjDownloadTest, ARefusedFirstSearchClosesTheDialog) {
    // Every getProjectInfo request, including the showing's first search, gets the refusal.
    service->SetReply("getProjectInfo", "API_RESULT=1,API_MESSAGE=E00031");
    ShowWindow();
    // The command must come back after the dialog closes itself from inside its showing.
    EXPECT_TRUE(CommandReturns("projectDownload"));
    EXPECT_EQ(ShownTexts(), QStringList{"Could not be verified. Please double check \"Password\" and "
                                        "\"Administrator ID\"."});
    EXPECT_FALSE(dialog()->isVisible());
}

TEST_F(PrjDownloadTest, MissingLoginStopsTheSetUp) {
    ShowWindow();
    // Stores the user id with an empty password: library folder, URL, id, password, proxy flag
    // "0", then an empty proxy address and port.
    ASSERT_TRUE(SaveOptionSettings(library, QString::fromStdString(service->BaseUrl()),
                                   QStringLiteral("user"), QString(), QStringLiteral("0"), QString(),
                                   QString()));
    Show([&] {
        ASSERT_EQ(ui->messages.size(), 1u);
        EXPECT_EQ(ui->messages[0].kind, UiServices::Kind::Error);
        EXPECT_FALSE(Control<QPushButton>("searchBtn")->isEnabled());
        EXPECT_FALSE(Control<QPushButton>("AllsyncBtn")->isEnabled());
        EXPECT_FALSE(Control<QPushButton>("CategorySyncBtn")->isEnabled());
        Close();
    });
    // The set-up stops before even the scenario list is asked for.
    EXPECT_EQ(service->Count("searchScenarioList"), 0u);
}

TEST_F(PrjDownloadTest, SynchronisationFetchesEveryListedProject) {
    const QByteArray second = MakeProjectFile(root->file(QStringLiteral("b.TMV")), QStringLiteral("B"));
    Serve({{"1", "A", "Piano", "a.TMV", archive, ""},
           {"2", "B", "Piano", "b.TMV", second, ""},
           {"3", "C", "Strings", "c.TMV", archive, ""},
           {"4", "D", "Strings", "d.TMV", second, ""}});
    // A stale copy that synchronisation must overwrite. The file listed nowhere must stay as it
    // is.
    WriteBytes(Local("Piano/a.TMV"), "stale");
    WriteBytes(Local("Piano/local-only.TMV"), "mine");
    ShowWindow();
    Show([&] {
        // So far every getProjectInfo request was a search, so the next index is the
        // synchronisation's list.
        const size_t searches = Searches();
        Click("AllsyncBtn");
        const auto list = service->Requests("getProjectInfo")[searches];
        // The synchronisation list sends only the credentials and OP_KBN=1, with no language and
        // no filter.
        EXPECT_EQ(list.rawBody, "USER_ID=user&USER_PWD=secret&OP_KBN=1") << "no language, no filter";
        // Every listed project is fetched, whether its local copy is current, stale or missing.
        EXPECT_EQ(FileRequests().size(), 4u);
        EXPECT_EQ(ReadBytes(Local("Piano/a.TMV")), archive) << "downloaded again";
        EXPECT_EQ(ReadBytes(Local("Strings/d.TMV")), second) << "the missing category folder is made";
        EXPECT_EQ(ReadBytes(Local("Piano/local-only.TMV")), QByteArray("mine"));
        ASSERT_EQ(ui->messages.size(), 1u);
        EXPECT_EQ(ui->messages[0].text, QStringLiteral("The download of the project file is completed."));
        // Two non-archive requests: the list, then the search that refills the grid.
        EXPECT_EQ(Searches(), searches + 2) << "the list, then the refreshing search";
        EXPECT_EQ(Column(grid(), 1), QStringList(4, QString::fromStdString(kDownloaded)));

        // One category needs a chosen category.
        ui->messages.clear();
        service->ClearRequests();
        // With no category chosen it asks for one and sends nothing.
        Click("CategorySyncBtn");
        EXPECT_EQ(ui->messages.back().text, QStringLiteral("Please select a category."));
        EXPECT_EQ(service->Count("getProjectInfo"), 0u);
        // Index 2 is the second listed category, so CATEGORY_SEQ 2 is sent.
        Control<QComboBox>("CategoryComboBox")->setCurrentIndex(2);
        Click("CategorySyncBtn");
        EXPECT_EQ(service->Requests("getProjectInfo")[0].Field("CATEGORY_SEQ"), "2");

        // A failing file: the ones before stay, the rest is not fetched.
        ui->messages.clear();
        service->ClearRequests();
        std::remove(Local("Piano/a.TMV").toLocal8Bit().constData());
        WriteBytes(Local("Piano/b.TMV"), "old b");
        // Three Piano projects, of which only seq 2 fails with status 500.
        service->SetHandler("getProjectInfo", [&](const fake::FakeRequest& r) {
            if (r.Field("OP_KBN") == "1")
                return fake::FakeReply::Text("PROJECT_SEQ=1,CATEGORY_NAME=Piano,PROJECT_NAME=a.TMV\r\n"
                                             "PROJECT_SEQ=2,CATEGORY_NAME=Piano,PROJECT_NAME=b.TMV\r\n"
                                             "PROJECT_SEQ=3,CATEGORY_NAME=Piano,PROJECT_NAME=c.TMV\r\n");
            return r.Field("PROJECT_SEQ") == "2" ? fake::FakeReply::Status(500)
                                                 : fake::FakeReply::Text(archive.toStdString());
        });
        Click("AllsyncBtn");
        // a.TMV and b.TMV are requested. The failure on b stops the run before c.
        EXPECT_EQ(FileRequests().size(), 2u);
        EXPECT_EQ(ReadBytes(Local("Piano/a.TMV")), archive);
        // The failed file keeps its old content.
        EXPECT_EQ(ReadBytes(Local("Piano/b.TMV")), QByteArray("old b"));
        EXPECT_FALSE(QFile::exists(Local("Piano/c.TMV")));
        // The message names the failed file's local path and the HTTP status.
        EXPECT_EQ(ui->messages.back().text,
                  QStringLiteral("Unable to connect the server, please double check the URL.\n") +
                      Local(QStringLiteral("Piano/b.TMV")) + QStringLiteral(": HTTP status 500"));

        // An empty library: no message, no refresh.
        ui->messages.clear();
        service->ClearRequests();
        // With the handler cleared, the empty reply that was set answers, so the list is empty.
        service->SetReply("getProjectInfo", "");
        service->SetHandler("getProjectInfo", nullptr);
        Click("AllsyncBtn");
        // Only the list was asked for. An empty library triggers no refresh search.
        EXPECT_EQ(service->Count("getProjectInfo"), 1u);
        EXPECT_TRUE(ui->messages.empty());

        // A missing library folder: nothing is asked.
        QDir(library).removeRecursively();
        service->ClearRequests();
        // The library folder was removed, so synchronisation refuses before asking the service
        // anything.
        Click("AllsyncBtn");
        EXPECT_EQ(
            ui->messages.back().text,
            QStringLiteral("Project file storage folder does not exist, please double check the settings."));
        EXPECT_EQ(service->Count("getProjectInfo"), 0u);
        Close();
    });
}

// The projects are listed out of title order. Sorting and the refill after the delete are then
// visible.
TEST_F(PrjDownloadTest, DeleteSendsTheChosenProjectsAndKeepsTheSortOrder) {
    Serve({{"17", "Charlie", "Piano", "c.TMV", archive, ""},
           {"4", "Alpha", "Piano", "a.TMV", archive, ""},
           {"33", "Bravo", "Piano", "b.TMV", archive, ""}});
    // The refill marks copies that can be read and written, whatever their size.
    WriteBytes(Local("Piano/a.TMV"), "other size");
    // The reply to the delete is the library that remains, listed Bravo before Alpha. The grid
    // refills from it and sorts it by title again.
    service->SetReply(
        "deleteProjectInfo",
        "PROJECT_TITLE=Bravo,DIFFICULTY=1,CATEGORY_NAME=Piano,CONTENT=x,PROJECT_NAME=b.TMV,PROJECT_SEQ=33\r\n"
        "PROJECT_TITLE=Alpha,DIFFICULTY=1,CATEGORY_NAME=Piano,CONTENT=x,PROJECT_NAME=a.TMV,PROJECT_SEQ="
        "4\r\n");
    ShowWindow();
    // Delete is offered in this window's menu.
    ASSERT_TRUE(Control<QAction>("popupDelete")->isVisible());
    Show([&] {
        ChooseRows(grid(), {1, 2, 3});
        // Answers the confirmation with Cancel, so no delete request goes out.
        ui->answers.push_back(UiServices::Answer::Cancel);
        Trigger("popupDelete");
        EXPECT_EQ(ui->messages.back().text, QStringLiteral("Is it ok to delete?"));
        EXPECT_EQ(service->Count("deleteProjectInfo"), 0u) << "Cancel sends nothing";

        // Sorted by title, then deleted: the refill is sorted by title again.
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, CellCentre(grid(), 2, 0));
        // After the sort by title the rows are Alpha (4), Bravo (33), Charlie (17). Their
        // sequences are sent in that row order.
        ChooseRows(grid(), {1, 2, 3});
        Trigger("popupDelete");
        ASSERT_EQ(service->Count("deleteProjectInfo"), 1u);
        const auto del = service->Last("deleteProjectInfo");
        // A delete sends its fields in this order, with PROJECT_SEQ last.
        EXPECT_EQ(del.FieldNames(),
                  (std::vector<std::string>{"USER_ID", "USER_PWD", "CATEGORY_SEQ", "DIFFICULTY",
                                            "PROJECT_TITLE", "CATEGORY_NAME", "PROJECT_SEQ"}));
        // Every sequence is followed by a comma, the last one included.
        EXPECT_EQ(del.Field("PROJECT_SEQ"), "4,33,17,");
        EXPECT_EQ(Column(grid(), 2), (QStringList{"Alpha", "Bravo"}));
        // Column 0 numbers the refilled rows from 1.
        EXPECT_EQ(Column(grid(), 0), (QStringList{"1", "2"}));
        // a.TMV differs in size from the archive but is marked. b.TMV has no local copy, so its
        // row is not.
        EXPECT_EQ(Column(grid(), 1), (QStringList{QString::fromStdString(kDownloaded), ""}))
            << "a copy of another size is marked, a missing one is not";
        EXPECT_TRUE(QFile::exists(Local("Piano/a.TMV"))) << "local copies stay";
        Close();
    });
}

TEST_F(PrjDownloadTest, DeleteSendsProjectSequencesInRowOrderWithATrailingComma) {
    Serve({{"17", "One", "Piano", "1.TMV", archive, ""},
           {"4", "Two", "Piano", "2.TMV", archive, ""},
           {"33", "Three", "Piano", "3.TMV", archive, ""}});
    ShowWindow();
    Show([&] {
        ChooseRows(grid(), {1, 2, 3});
        Trigger("popupDelete");
        // Without a sort the sequences follow the list's order: 17, 4, 33, each with a trailing
        // comma.
        EXPECT_EQ(service->Last("deleteProjectInfo").Field("PROJECT_SEQ"), "17,4,33,");
        // Without a chosen row there is nothing to delete.
        grid()->clearSelection();
        ui->messages.clear();
        Trigger("popupDelete");
        // Without a chosen row, delete asks for a line and sends nothing.
        EXPECT_EQ(ui->messages.back().text, QStringLiteral("Please select a line."));
        EXPECT_EQ(service->Count("deleteProjectInfo"), 1u);
        Close();
    });
}

// The service takes its time over each request of the dialog, the look-ups of its showing
// and the downloads: meanwhile the dialog serves its user (its event loop runs) and shows
// that it waits; a close of the dialog stops the request and closes it without a message.
TEST_F(PrjDownloadTest, TheDialogServesItsUserWhileTheServiceTakesItsTime) {
    // One project. The download cases fetch it, and the showing cases list it.
    const std::vector<LibraryProject> projects{{"17", "One", "Piano", "one.TMV", archive, ""}};
    const fake::FakeHandler library = Library(projects);
    // Builds the same list handlers that the fixture's set-up replies give, for the probe to
    // answer with.
    const auto lists = [](const char* operation) -> fake::FakeHandler {
        const std::string body =
            std::string(operation) == "searchScenarioList"
                ? "SCENARIO_NAME=Basics,SCENARIO_ID=S1,EXPERIMENT_NUMBER=3\r\n"
                : "CATEGORY_SEQ=1,CATEGORY_NAME=Piano\r\nCATEGORY_SEQ=2,CATEGORY_NAME=Voice\r\n";
        return [body](const fake::FakeRequest&) { return fake::FakeReply::Text(body); };
    };
    // Which operation the probe holds up, whether that happens at the showing or at a download of
    // the first row, and whether the dialog is closed while it waits.
    struct Case {
        const char* what;
        const char* operation;
        bool atShowing; // else the download of the first row
        bool close;
    };
    const Case cases[] = {
        {"the scenarios of the showing", "searchScenarioList", true, false},
        {"the categories of the showing", "searchCategoryList", true, false},
        {"the first search", "getProjectInfo", true, false},
        {"the categories of the showing, closed", "searchCategoryList", true, true},
        {"a download", "getProjectInfo", false, false},
        {"a download, closed", "getProjectInfo", false, true},
    };
    ShowWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The replies of the fixture again: each probe resets its operation.
        for (const char* operation : {"searchScenarioList", "searchCategoryList"})
            service->SetHandler(operation, lists(operation));
        // Each iteration serves the same library again, and the local copy is removed so a
        // download writes it anew.
        Serve(projects);
        QFile::remove(Local("Piano/one.TMV"));
        ui->messages.clear();
        bool waitShown = false;
        // The probe is held through a pointer so that a download case can make it only after the
        // showing's own requests.
        std::unique_ptr<ServiceStepProbe> probe;
        const auto makeProbe = [&] {
            const std::string operation = c.operation;
            // While the service holds the request back, the probe runs the callback. It answers
            // afterwards with the given handler.
            probe = std::make_unique<ServiceStepProbe>(
                *service, operation, operation == "getProjectInfo" ? library : lists(c.operation), [&] {
                    // Read while the request is pending: the dialog must report that it waits and
                    // show the busy cursor.
                    waitShown = dialog()->IsWaiting() && dialog()->cursor().shape() == Qt::BusyCursor;
                    // A close during the wait must stop the request and close the dialog.
                    if (c.close)
                        Close();
                });
        };
        if (c.atShowing)
            makeProbe();
        Show([&] {
            if (!c.atShowing) {
                ChooseRows(grid(), {1});
                // Made after the showing's first search, so the probe catches the download's
                // archive request and not that search.
                makeProbe();
                Trigger("popupDownload");
            }
            // Once the held request is over, the waiting state and the busy cursor are gone.
            EXPECT_FALSE(dialog()->IsWaiting());
            EXPECT_NE(dialog()->cursor().shape(), Qt::BusyCursor);
            EXPECT_EQ(dialog()->isVisible(), !c.close);
            if (!c.close) {
                // Where the dialog stayed open, the list arrived despite the wait.
                EXPECT_EQ(Column(grid(), 2), QStringList{"One"});
                Close();
            }
        });
        EXPECT_TRUE(probe->Served()) << "the dialog's thread waited on the network";
        EXPECT_TRUE(waitShown);
        // Only a finished download shows its completion message. A close and the showing's
        // look-ups show none.
        EXPECT_EQ(ShownTexts(), c.atShowing || c.close
                                    ? QStringList{}
                                    : QStringList{"The download of the project file is completed."});
        // A copy exists only after a download that was not closed.
        EXPECT_EQ(QFile::exists(Local("Piano/one.TMV")), !c.atShowing && !c.close);
        // Drops the probe before the next case sets its own handlers.
        probe.reset();
    }
}

// A reply that is no answer of the service (an error page sent with status 200, a listed
// project without its number) is a failure that says what came back, never an empty list; a
// list that trickles ends at the window's bound, a project file that crawls by the crawl
// rule, each with the connection message.
TEST_F(PrjDownloadTest, RepliesThatAreNoAnswerOrCrawlFailWithWhatCameBack) {
    using namespace std::chrono_literals;
    Serve({{"17", "One", "Piano", "one.TMV", archive, ""}});
    ShowWindow();
    // The bound is in milliseconds: 1000 appears as "1 s" in the messages.
    w->SetRequestBound(1000);
    const QString connect = QStringLiteral("Unable to connect the server, please double check the URL.\n");
    // The 37 characters of the messages below are this page's length.
    const QString page = QStringLiteral("<html><body>Maintenance</body></html>");
    const QString noAnswer =
        QStringLiteral("the reply is no answer of the service (37 characters): \"%1\"").arg(page);

    // The set-up's category list.
    service->QueueReply("searchCategoryList", fake::FakeReply::Text(page.toStdString()));
    // The set-up's category list is the page, so the showing reports it under that operation's
    // address and leaves Search disabled.
    Show([&] {
        EXPECT_EQ(ShownTexts(),
                  QStringList{connect + QString::fromStdString(service->OperationUrl("searchCategoryList")) +
                              QStringLiteral(": ") + noAnswer});
        EXPECT_FALSE(Control<QPushButton>("searchBtn")->isEnabled());
        Close();
    });

    ui->messages.clear();
    // The queued reply is used up, so this showing lists the project normally.
    Show([&] {
        ASSERT_EQ(Column(grid(), 2), QStringList{"One"});
        const QString search =
            connect + QString::fromStdString(service->OperationUrl("getProjectInfo")) + QStringLiteral(": ");
        service->QueueReply("getProjectInfo", fake::FakeReply::Text(page.toStdString()));
        Click("searchBtn");
        EXPECT_EQ(ShownTexts(), QStringList{search + noAnswer});
        EXPECT_EQ(Column(grid(), 2), QStringList{"One"}) << "the rows stay as they were";

        // A listed project without its number: its download or deletion would name none.
        ui->messages.clear();
        // A record with an empty PROJECT_SEQ fails the whole search, and the grid keeps its
        // earlier rows.
        service->QueueReply("getProjectInfo",
                            fake::FakeReply::Text(Record({"", "Two", "Piano", "two.TMV", archive, ""})));
        Click("searchBtn");
        ASSERT_EQ(ShownTexts().size(), 1);
        EXPECT_TRUE(
            ShownTexts()[0].startsWith(search + QStringLiteral("the reply's record 1 gives no PROJECT_SEQ")))
            << ShownTexts()[0].toStdString();
        EXPECT_EQ(Column(grid(), 2), QStringList{"One"}) << "the rows stay as they were";

        ui->messages.clear();
        // The list trickles in slower than the 1 s bound for a whole reply.
        service->QueueReply(
            "getProjectInfo",
            fake::FakeReply::Trickle(Record({"17", "One", "Piano", "one.TMV", archive, ""}), 100ms));
        Click("searchBtn");
        EXPECT_EQ(ShownTexts(), QStringList{search + QStringLiteral("no whole reply within 1 s")});

        ui->messages.clear();
        // The archive trickles in, failing the crawl rule: fewer than 16384 bytes within 1 s.
        service->QueueReply("getProjectInfo", fake::FakeReply::Trickle(archive.toStdString(), 100ms));
        ChooseRows(grid(), {1});
        Trigger("popupDownload");
        EXPECT_EQ(ShownTexts(), QStringList{connect + Local(QStringLiteral("Piano/one.TMV")) +
                                            QStringLiteral(": the transfer crawled: fewer than 16384 bytes "
                                                           "within 1 s")});
        Close();
    });
    // The crawled download leaves neither the project nor a temporary file behind.
    EXPECT_FALSE(QFileInfo::exists(Local(QStringLiteral("Piano/one.TMV"))));
    EXPECT_EQ(FilesBelow(library), QStringList{}) << "nothing left behind";
}
