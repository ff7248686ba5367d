// The category dialog as the File menu shows it: the list, the edits collected in the grid
// and the one update that sends them.
#include "FindControl.h"
#include "LibraryFixture.h"

#include "CategoryUnit.h"
#include "TextFits.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Three records, one per CRLF-ended line, each a comma-separated list of NAME=value pairs. Piano
// has TMV_NUM=3 and Drums has USER_NUM=2; the deletion cases below rely on those counts. The
// CATEGORY_SEQ values 12 to 14 come back in the update body.
const char* kThree = "CATEGORY_NAME=Piano,CTGR_LEVEL=2,TMV_NUM=3,USER_NUM=0,CATEGORY_SEQ=12\r\n"
                     "CATEGORY_NAME=Voice,CTGR_LEVEL=1,TMV_NUM=0,USER_NUM=0,CATEGORY_SEQ=13\r\n"
                     "CATEGORY_NAME=Drums,CTGR_LEVEL=4,TMV_NUM=0,USER_NUM=2,CATEGORY_SEQ=14\r\n";

} // namespace

class CategoryDialogTest : public LibraryTest {
protected:
    // Looked up anew through the main window on each call, so every helper below works on
    // whichever showing is current.
    TfrmCategory* dialog() const { return w->Online().CategoryDialog(); }
    // A control of the dialog by its name.
    template <class T> T* Control(const char* name) const {
        // The look-up goes by objectName among all descendants of the dialog, so the grid's menu
        // actions and editors are found too.
        T* control = dialog()->findChild<T*>(QLatin1String(name));
        // A missing control is a non-fatal failure that names the control; the null pointer is
        // still returned to the caller.
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    // The grid's menu items N4 (insert a row), N5 (mark for deletion) and N6 are QActions owned by
    // the dialog.
    QAction* Item(const char* name) const { return Control<QAction>(name); }
    StringGrid* grid() const { return Control<StringGrid>("categoryListGrid"); }
    // Runs the script while the dialog that the "categoryManage" command shows is up; every script
    // here ends by closing the dialog itself.
    void Show(std::function<void()> script) { Command("categoryManage", dialog(), std::move(script)); }
    // OK goes through ClickAndSettle, the helper these tests use for clicks that send requests;
    // Cancel is a bare click.
    void ClickOk() { ClickAndSettle(dialog(), Control<QPushButton>("okBtn")); }
    void Close() { QTest::mouseClick(Control<QPushButton>("cancelBtn"), Qt::LeftButton); }
};

TEST_F(CategoryDialogTest, EditsAreCollectedAndSentInOneUpdate) {
    service->SetReply("searchCategoryList", kThree);
    // The update reply holds only two rows, so the grid after OK shows exactly what the service
    // answered, not what was edited.
    service->SetReply("updateCategoryList", "CATEGORY_NAME=Grand piano,CTGR_LEVEL=2,TMV_NUM=3,USER_NUM=0,"
                                            "CATEGORY_SEQ=12\r\nCATEGORY_NAME=Strings,CTGR_LEVEL=3,TMV_NUM=0,"
                                            "USER_NUM=0,CATEGORY_SEQ=15\r\n");
    ShowWindow();
    // The command must be offered and usable in the menu before the test shows the dialog through
    // it.
    ASSERT_TRUE(Ctl<QAction>(*w, "categoryManage")->isVisible() &&
                Ctl<QAction>(*w, "categoryManage")->isEnabled());
    Show([&] {
        // Every category, listed with empty filters, numbered from 1.
        const auto search = service->Last("searchCategoryList");
        EXPECT_EQ(search.FieldNames(),
                  (std::vector<std::string>{"USER_ID", "USER_PWD", "CATEGORY_NAME", "CTGR_LEVEL"}));
        EXPECT_EQ(search.rawBody, "USER_ID=user&USER_PWD=secret&CATEGORY_NAME=&CTGR_LEVEL=");
        // The grid addresses cells as (column, row). Row 0 holds the headings and column 0 the row
        // numbers, so the categories start at row 1 of column 1.
        EXPECT_EQ(Column(grid(), 1), (QStringList{"Piano", "Voice", "Drums"}));
        EXPECT_EQ(Column(grid(), 0), (QStringList{"1", "2", "3"}));
        EXPECT_EQ(grid()->Cell(1, 0), QStringLiteral("Category Name"));
        EXPECT_EQ(grid()->Cell(4, 0), QStringLiteral("Users"));
        // Columns 5 and 6 are kept from the user; column 6 is where a row's deletion mark shows,
        // as checked further down.
        EXPECT_TRUE(grid()->IsHiddenColumn(5) && grid()->IsHiddenColumn(6));

        TypeInCell(grid(), 1, 1, QStringLiteral("Grand piano"));
        // Choosing Voice (row 2) and inserting puts the new row at row 2, which pushes Voice to
        // row 3 and Drums to row 4.
        ChooseRows(grid(), {2});
        Item("N4")->trigger(); // a new row before Voice
        TypeInCell(grid(), 1, 2, QStringLiteral("Strings"));
        // A double click on the level cell (column 2) of the new row opens the level drop-down.
        DoubleClick(grid(), 2, 2);
        QComboBox* level = Control<QComboBox>("ctgrLevelEditor");
        ASSERT_NE(level, nullptr) << "the level has a drop-down list";
        EXPECT_EQ(level->count(), 5);
        // The popup is closed so that the typed "3" goes to the box itself and selects that item.
        level->hidePopup();
        QTest::keyClicks(level, QStringLiteral("3"));
        EXPECT_EQ(grid()->Cell(2, 2), QStringLiteral("3"));
        ChooseRows(grid(), {3});
        // The answer is queued before the trigger, because the deletion asks its question
        // synchronously and takes the next queued answer.
        ui->answers.push_back(UiServices::Answer::Ok);
        Item("N5")->trigger();
        EXPECT_EQ(ui->messages.back().text, QStringLiteral("Is it ok to delete?"));
        // The deletion only marks the row (a "1" in hidden column 6); the row stays in the grid
        // until the update is sent.
        EXPECT_EQ(grid()->Cell(6, 3), QStringLiteral("1"));

        // Cleared so that the deletion question does not count among the messages OK shows.
        ui->messages.clear();
        ClickOk();
        // All four edits travel in one request. In LIST_CATEGORY the rows appear in grid order,
        // each ending with ';'. Kept rows carry OP_KBN=2, the new row OP_KBN=1 with an empty
        // CATEGORY_SEQ, and the deleted row OP_KBN=3.
        ASSERT_EQ(service->Count("updateCategoryList"), 1u);
        const auto update = service->Last("updateCategoryList");
        EXPECT_EQ(update.FieldNames(), (std::vector<std::string>{"USER_ID", "USER_PWD", "LIST_CATEGORY"}));
        EXPECT_EQ(update.Field("LIST_CATEGORY"),
                  "CATEGORY_SEQ=12,CATEGORY_NAME=Grand piano,CTGR_LEVEL=2,OP_KBN=2;"
                  "CATEGORY_SEQ=,CATEGORY_NAME=Strings,CTGR_LEVEL=3,OP_KBN=1;"
                  "CATEGORY_SEQ=13,CATEGORY_NAME=Voice,CTGR_LEVEL=1,OP_KBN=3;"
                  "CATEGORY_SEQ=14,CATEGORY_NAME=Drums,CTGR_LEVEL=4,OP_KBN=2;");
        // The reply replaces the grid; the dialog stays open.
        EXPECT_EQ(Column(grid(), 1), (QStringList{"Grand piano", "Strings"}));
        ASSERT_EQ(ui->messages.size(), 1u);
        EXPECT_EQ(ui->messages[0].text, QStringLiteral("Update  has been completed."));
        EXPECT_EQ(ui->messages[0].kind, UiServices::Kind::Information);
        EXPECT_TRUE(dialog()->isVisible());
        Close();
    });
}

TEST_F(CategoryDialogTest, InvalidRowsStopTheUpdateWithTheirWarning) {
    service->SetReply("searchCategoryList", kThree);
    ShowWindow();
    struct Case {
        const char* what;
        // Rows are counted as in the grid: with kThree, row 1 is Piano, row 2 Voice and row 3
        // Drums.
        int row;          // the row changed (3: a new row added below the list)
        QString name;     // written into the name cell
        bool markDeleted; // the row is marked for deletion
        QString message;  // empty: sent
    };
    // 200 characters is the largest length accepted; the next case adds one character to cross the
    // limit.
    const QString name200(200, QLatin1Char('n'));
    const Case cases[] = {
        {"blank name", 2, "   ", false, "Please input a category name."},
        {"200 characters", 2, name200, false, ""},
        {"201 characters", 2, name200 + "n", false, "Please input category name within 200 characters."},
        {"projects refer to it", 1, "Piano", true,
         "The category cannot be deleted as related project files exit. "},
        {"users refer to it", 3, "Drums", true,
         "The category cannot be deleted as there are related users. "},
        {"same name as a deleted row", 2, "Drums", false,
         "Category name overlaps, please double check the settings."},
        {"comma", 2, "a,b", false,
         "A category name cannot contain \",\", \";\", \"=\", \"&\" or a line break."},
        {"semicolon", 2, "a;b", false,
         "A category name cannot contain \",\", \";\", \"=\", \"&\" or a line break."},
        {"equals", 2, "a=b", false,
         "A category name cannot contain \",\", \";\", \"=\", \"&\" or a line break."},
        {"ampersand", 2, "a&b", false,
         "A category name cannot contain \",\", \";\", \"=\", \"&\" or a line break."},
        {"line break", 2, "a\nb", false,
         "A category name cannot contain \",\", \";\", \"=\", \"&\" or a line break."},
        {"carriage return", 2, "a\rb", false,
         "A category name cannot contain \",\", \";\", \"=\", \"&\" or a line break."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own showing, which lists kThree again, and starts with no recorded
        // requests, so the counts below cover that case only.
        service->ClearRequests();
        Show([&] {
            // SetCell writes the text directly, without an editor, so names containing separators
            // or line breaks reach the check unchanged.
            grid()->SetCell(1, c.row, c.name);
            if (c.markDeleted) {
                ChooseRows(grid(), {c.row});
                // The deletion question is answered with Ok, so the row really is marked before OK
                // is clicked.
                ui->answers.push_back(UiServices::Answer::Ok);
                Item("N5")->trigger();
            }
            ui->messages.clear();
            ClickOk();
            if (c.message.isEmpty()) {
                EXPECT_EQ(service->Count("updateCategoryList"), 1u);
            } else {
                // A refused row stops the whole update: nothing is sent, and exactly one warning
                // names the reason.
                EXPECT_EQ(service->Count("updateCategoryList"), 0u);
                ASSERT_EQ(ui->messages.size(), 1u);
                EXPECT_EQ(ui->messages[0].text, c.message);
                EXPECT_EQ(ui->messages[0].kind, UiServices::Kind::Warning);
                EXPECT_EQ(grid()->Cell(1, c.row), c.name) << "the grid stays for a correction";
            }
            Close();
        });
    }
}

TEST_F(CategoryDialogTest, NothingToSendSendsNothing) {
    ShowWindow();
    // An empty list: the update is complete at once.
    Show([&] {
        // No search reply is set for this test. OK on the list as shown still reports completion.
        ClickOk();
        ASSERT_EQ(ui->messages.size(), 1u);
        EXPECT_EQ(ui->messages[0].text, QStringLiteral("Update  has been completed."));
        // A row added and marked for deletion at once: no request, no message, grid emptied.
        Item("N4")->trigger();
        // The new row is row 1, the only row below the headings.
        ChooseRows(grid(), {1});
        ui->answers.push_back(UiServices::Answer::Ok);
        Item("N5")->trigger();
        ui->messages.clear();
        ClickOk();
        EXPECT_TRUE(ui->messages.empty());
        // A count of 1 means only the heading row is left.
        EXPECT_EQ(grid()->RowCount(), 1);
        Close();
    });
    // Checked after the showing, so it covers both clicks on OK.
    EXPECT_EQ(service->Count("updateCategoryList"), 0u);
}

TEST_F(CategoryDialogTest, SearchSendsTheNameAsTypedAndTheLevelTrimmed) {
    service->SetReply("searchCategoryList", kThree);
    ShowWindow();
    Show([&] {
        // The name filter keeps its spaces, inside and around the text, all the way into the
        // request.
        QTest::keyClicks(Control<QLineEdit>("searchCategoryEdit"), QStringLiteral(" Pia no "));
        // The level takes one character; a blank is sent as no level.
        QTest::keyClicks(Control<QComboBox>("ctgrLevelCob")->lineEdit(), QStringLiteral(" 2"));
        // Of " 2" only the first character stays in the level box; that blank is trimmed and sent
        // as an empty CTGR_LEVEL.
        EXPECT_EQ(Control<QComboBox>("ctgrLevelCob")->currentText(), QStringLiteral(" "));
        ClickAndSettle(dialog(), Control<QPushButton>("searchBtn"));
        const auto search = service->Last("searchCategoryList");
        EXPECT_EQ(search.Field("CATEGORY_NAME"), " Pia no ");
        EXPECT_EQ(search.Field("CTGR_LEVEL"), "");
        // A refused record ends the filling with the rows before it.
        service->SetReply("searchCategoryList",
                          "CATEGORY_NAME=A,CTGR_LEVEL=1,TMV_NUM=0,USER_NUM=0,CATEGORY_SEQ=1\r\n"
                          "API_RESULT=1,API_MESSAGE=E00031\r\n");
        ClickAndSettle(dialog(), Control<QPushButton>("searchBtn"));
        EXPECT_EQ(Column(grid(), 1), QStringList{"A"});
        EXPECT_EQ(ui->messages.back().kind, UiServices::Kind::Error);
        // No connection: the grid stays.
        service->Stop();
        ClickAndSettle(dialog(), Control<QPushButton>("searchBtn"));
        EXPECT_TRUE(ui->messages.back().text.startsWith(
            QStringLiteral("Unable to connect the server, please double check the URL.\n") +
            QString::fromStdString(service->OperationUrl("searchCategoryList")) + QStringLiteral(": ")))
            << ui->messages.back().text.toStdString();
        EXPECT_EQ(Column(grid(), 1), QStringList{"A"});
        Close();
    });
}

TEST_F(CategoryDialogTest, TextsFollowTheLanguage) {
    service->SetReply("searchCategoryList", kThree);
    ShowWindow();
    struct Case {
        TextTable::Language language;
        QString caption, header, ok, search;
    };
    const Case cases[] = {
        {TextTable::Language::Japanese, "カテゴリ管理", "プロジェクトファイル数", "OK", "検索"},
        {TextTable::Language::English, "Category Management", "Projects", "OK", "Search"},
    };
    for (const Case& c : cases) {
        // The language lives in one shared TextTable instance, so it is set before each showing;
        // after the loop it stays English.
        TextTable::Instance().setLanguage(c.language);
        Show([&] {
            EXPECT_EQ(dialog()->windowTitle(), c.caption);
            // Column 3 of the heading row is the count of projects referring to each category.
            EXPECT_EQ(grid()->Cell(3, 0), c.header);
            EXPECT_EQ(Control<QPushButton>("okBtn")->text(), c.ok);
            EXPECT_EQ(Control<QPushButton>("searchBtn")->text(), c.search);
            EXPECT_FALSE(Item("N6")->text().isEmpty());
            // Every heading and category shows whole.
            const QStringList cut = TextsThatDoNotFit(dialog());
            EXPECT_TRUE(cut.isEmpty()) << cut.join(" | ").toStdString();
            Close();
        });
    }
}

TEST_F(CategoryDialogTest, MissingLoginWarnsAndHoldsOk) {
    ShowWindow();
    // The stored settings keep the service URL but have an empty user and password.
    ASSERT_TRUE(SaveOptionSettings(library, QString::fromStdString(service->BaseUrl()), QString(), QString(),
                                   QStringLiteral("0"), QString(), QString()));
    // The login was stored before; the dialog reads the settings anew at every showing.
    Show([&] {
        ASSERT_FALSE(ui->messages.empty());
        EXPECT_EQ(ui->messages.back().text,
                  QStringLiteral(
                      "Could not be verified. Please double check \"Password\" and \"Administrator ID\"."));
        // Without a login, OK stays disabled while Search is still offered.
        EXPECT_FALSE(Control<QPushButton>("okBtn")->isEnabled());
        EXPECT_TRUE(Control<QPushButton>("searchBtn")->isEnabled());
        Close();
    });
    // The showing sends no search when the stored login is empty.
    EXPECT_EQ(service->Count("searchCategoryList"), 0u);
}

// The service takes its time over each request of the dialog: meanwhile the dialog serves
// its user (its event loop runs) and shows that it waits; a click on Cancel stops the
// request and closes the dialog without a message.
TEST_F(CategoryDialogTest, TheDialogServesItsUserWhileTheServiceTakesItsTime) {
    service->SetReply("searchCategoryList", kThree);
    ShowWindow();
    // The reply the probe hands over once it lets the held request go.
    const auto list = [](const fake::FakeRequest&) { return fake::FakeReply::Text(kThree); };
    struct Case {
        const char* what;
        const char* operation;
        const char* control; // clicked to send the request; null: the showing sends it
        bool cancel;
    };
    const Case cases[] = {
        {"the list of the showing", "searchCategoryList", nullptr, false},
        {"the list of the showing, cancelled", "searchCategoryList", nullptr, true},
        {"a search", "searchCategoryList", "searchBtn", false},
        {"the update", "updateCategoryList", "okBtn", false},
        {"the update, cancelled", "updateCategoryList", "okBtn", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui->messages.clear();
        bool waitShown = false;
        // For the showing's own list the probe must exist before Show, because the request goes
        // out as the dialog appears. For button cases it is made after the edit, so it catches
        // only the click's request.
        std::unique_ptr<ServiceStepProbe> probe;
        const auto makeProbe = [&] {
            probe = std::make_unique<ServiceStepProbe>(*service, c.operation, list, [&] {
                // Runs while the service holds the request: the dialog must report that it is
                // waiting and show the busy cursor at that moment.
                waitShown = dialog()->IsWaiting() && dialog()->cursor().shape() == Qt::BusyCursor;
                if (c.cancel)
                    Close();
            });
        };
        if (!c.control)
            makeProbe();
        Show([&] {
            if (c.control) {
                // Without an edit, OK would have nothing to send and no updateCategoryList request
                // would reach the probe.
                TypeInCell(grid(), 1, 1, QStringLiteral("Grand piano")); // something to update
                makeProbe();
                ClickAndSettle(dialog(), dialog()->findChild<QPushButton*>(c.control));
            }
            EXPECT_FALSE(dialog()->IsWaiting());
            EXPECT_NE(dialog()->cursor().shape(), Qt::BusyCursor);
            EXPECT_EQ(dialog()->isVisible(), !c.cancel);
            if (!c.cancel) {
                EXPECT_EQ(Column(grid(), 1), (QStringList{"Piano", "Voice", "Drums"}));
            }
            if (dialog()->isVisible())
                Close();
        });
        EXPECT_TRUE(probe->Served()) << "the dialog's thread waited on the network";
        EXPECT_TRUE(waitShown);
        // Only an update that is not cancelled shows a headline, the completion message; searches
        // and cancelled requests show none.
        EXPECT_EQ(ShownHeadlines(), c.cancel || std::string(c.operation) == "searchCategoryList"
                                        ? QStringList{}
                                        : QStringList{"Update  has been completed."});
        // The probe is dropped and the list reply set again, so the next case starts from the
        // plain reply to the showing.
        probe.reset();
        service->SetReply("searchCategoryList", kThree);
    }
}

// An update whose reply is no answer of the service (an error page sent with status 200) is
// a failure that says what came back: the grid keeps the edits, nothing is "completed".
TEST_F(CategoryDialogTest, AnUpdateAnsweredByAnErrorPageFailsAndKeepsTheEdits) {
    service->SetReply("searchCategoryList", kThree);
    // The body counts 35 characters, CR and LF included: 6 + 2 + 18 + 2 + 7. The message repeats
    // it with each CRLF shown as one space.
    service->QueueReply("updateCategoryList",
                        fake::FakeReply::Text("<html>\r\n<body>Saved</body>\r\n</html>"));
    ShowWindow();
    Show([&] {
        TypeInCell(grid(), 1, 1, QStringLiteral("Grand piano"));
        ui->messages.clear();
        ClickOk();
        EXPECT_EQ(ShownTexts().join(QStringLiteral(" | ")).toStdString(),
                  "Unable to connect the server, please double check the URL.\n" +
                      service->OperationUrl("updateCategoryList") +
                      ": the reply is no answer of the service (35 characters): \"<html> <body>Saved</body> "
                      "</html>\"");
        // A failed update leaves the grid as edited, so the user can send it again.
        EXPECT_EQ(Column(grid(), 1), (QStringList{"Grand piano", "Voice", "Drums"}));
        Close();
    });
}
