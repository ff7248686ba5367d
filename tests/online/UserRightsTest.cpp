// The main window's login against a real HTTP service on 127.0.0.1 and the switch of its
// commands between full rights and the restricted mode.
#include "FindControl.h"
#include "MainWindowFixture.h"

#include "ActionLink.h"
#include "CardUnit.h"
#include "ExecuteUnit.h"
#include "FakeService.h"
#include "ModalScript.h"
#include "OptionIni.h"
#include "PanelStatusBar.h"
#include "PrjDownloadUnit.h"
#include "PrjInfoUnit.h"
#include "StringGrid.h"
#include "UserRights.h"
#include "WaitUntil.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <chrono>

namespace {

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

const QString kRestricted = QStringLiteral(
    "Restricted mode: to edit projects, log in under Tools > Option Settings, Environment tab.");

} // namespace

class UserRightsTest : public MainWindowTest {
protected:
    void StoreLogin(const QString& url, const QString& id, const QString& password) {
        ASSERT_TRUE(
            SaveOptionSettings(root->path(), url, id, password, QStringLiteral("0"), QString(), QString()));
    }
    // The log-in as the window runs it (after an audition, a test run or the options):
    // its reply is in when the window no longer waits.
    void LogIn() {
        w->Online().AuthenticateUser();
        ASSERT_TRUE(PumpUntil([&] { return !w->IsWaiting(); }));
    }
    // A log-in whose reply decides the rights.
    void LogInAs(bool full) {
        if (!service) {
            service = std::make_unique<fake::FakeService>();
            StoreLogin(Q(service->BaseUrl()), QStringLiteral("admin"), QStringLiteral("pw"));
        }
        service->SetReply("userAuth", full ? "API_RESULT=0,USER_AUTH=0" : "API_RESULT=0,USER_AUTH=1");
        LogIn();
    }
    bool FullRights() const {
        const bool open = Ctl<QToolButton>(*w, "tbtnFileOpenPrj")->isEnabled() &&
                          !Ctl<QToolButton>(*w, "tbtnFileOpenPrj")->isHidden();
        const bool save = Ctl<QAction>(*w, "mnuFileSavePrj")->isVisible() &&
                          Ctl<QAction>(*w, "mnuFileSaveAsPrj")->isVisible();
        EXPECT_EQ(open, save) << "the switched controls disagree";
        return open;
    }
};

TEST_F(UserRightsTest, TheServiceDecides) {
    fake::FakeService service;
    StoreLogin(Q(service.BaseUrl()), QStringLiteral("admin"), QStringLiteral("s&cret"));
    struct Case {
        const char* reply;
        bool full;
    };
    const Case cases[] = {
        {"API_RESULT=0,USER_AUTH=0", true},
        {"API_RESULT=0,USER_AUTH=1", false},
        {"API_RESULT=1,USER_AUTH=0", false},
        {"API_RESULT=0,API_MESSAGE=E00031,USER_AUTH=0", true},
    };
    for (const Case& c : cases) {
        // From the other rights.
        service.SetReply("userAuth", c.full ? "API_RESULT=1" : "API_RESULT=0,USER_AUTH=0");
        LogIn();
        ASSERT_EQ(FullRights(), !c.full) << c.reply;
        service.SetReply("userAuth", std::string(c.reply));
        LogIn();
        EXPECT_EQ(FullRights(), c.full) << c.reply;
    }
    EXPECT_TRUE(ui->messages.empty());
    const fake::FakeRequest request = service.Last("userAuth");
    EXPECT_EQ(request.FieldNames(), (std::vector<std::string>{"USER_ID", "USER_PWD"}));
    EXPECT_EQ(request.Field("USER_ID"), "admin");
    EXPECT_EQ(request.Field("USER_PWD"), "s&cret");
    EXPECT_EQ(request.path, "/W0001/userAuth");
}

// A reply that is no answer of the service (an error page sent with status 200, junk, an
// empty or oversized body) grants nothing: the log-in failed, and the message says what came
// back, as for a connection that failed.
TEST_F(UserRightsTest, AReplyThatIsNoAnswerRestrictsAndSaysWhatCameBack) {
    fake::FakeService service;
    StoreLogin(Q(service.BaseUrl()), QStringLiteral("admin"), QStringLiteral("wrong"));
    service.SetReply("userAuth", "API_RESULT=0,USER_AUTH=0");
    const struct {
        std::string reply;
        const char* cause;
    } cases[] = {
        {"", "the reply is empty"},
        {"SOMETHING=else", "the reply is no answer of the service (14 characters): \"SOMETHING=else\""},
        {"<!DOCTYPE html>\n<html><body><h1>Sign in</h1></body></html>",
         "\"<!DOCTYPE html> <html><body><h1>Sign in"},
        {std::string(10 << 20, 'x'), "the reply is larger than 2097152 bytes"},
        {"API_RESULT=0,USER_AUTH=0,NOTE=" + std::string(100000, 'y'), "field NOTE holds 100000 characters"},
        // A code the service does not define, and records that disagree: no word on the rights.
        {"API_RESULT=9,API_MESSAGE=E00099", "the reply's API_RESULT \"9\" is no code of the service"},
        {"API_RESULT=2,USER_AUTH=0", "the reply's API_RESULT \"2\" is no code of the service"},
        {"API_RESULT=0,USER_AUTH=0\r\nAPI_RESULT=1", "the reply holds 2 records that disagree"},
    };
    for (const auto& c : cases) {
        LogIn();
        ASSERT_TRUE(FullRights());
        ui->messages.clear();
        service.QueueReply("userAuth", fake::FakeReply::Text(c.reply));
        LogIn();
        EXPECT_FALSE(FullRights()) << c.cause;
        ASSERT_EQ(ShownTexts().size(), 1) << c.cause;
        EXPECT_TRUE(
            ShownTexts()[0].startsWith("Unable to connect the server, please double check the URL.\n" +
                                       Q(service.OperationUrl("userAuth")) + ": "))
            << ShownTexts()[0].left(300).toStdString();
        EXPECT_TRUE(ShownTexts()[0].contains(QString::fromUtf8(c.cause)))
            << ShownTexts()[0].left(300).toStdString();
        EXPECT_EQ(ui->messages[0].kind, UiServices::Kind::Error);
    }
}

TEST_F(UserRightsTest, ConnectionFailureRestrictsAndSaysWhy) {
    const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(fake::FakeService::RefusingPort());
    StoreLogin(url, "admin", "pw");
    LogIn();
    EXPECT_FALSE(FullRights());
    ASSERT_EQ(ui->messages.size(), 1u);
    // The table's text, then the address and libcurl's cause on a line of their own.
    const QStringList lines = ui->messages[0].text.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << ui->messages[0].text.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Unable to connect the server, please double check the URL."));
    EXPECT_TRUE(lines[1].startsWith(url + QStringLiteral("W0001/userAuth: "))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("onnect"))) << lines[1].toStdString();
    EXPECT_EQ(ui->messages[0].kind, UiServices::Kind::Error);
    EXPECT_EQ(Ctl<PanelStatusBar>(*w, "stbInformation")->currentMessage().toStdString(),
              kRestricted.toStdString())
        << "no login to tell of, but the restricted mode";
}

// A service that redirects the log-in to another origin never gets the password: the log-in
// fails as a connection does, naming where it pointed, and the rights are restricted.
TEST_F(UserRightsTest, ALogInRedirectedElsewhereIsNotFollowed) {
    fake::FakeService service;
    fake::FakeService elsewhere;
    StoreLogin(Q(service.BaseUrl()), QStringLiteral("admin"), QStringLiteral("s3cret"));
    LogIn();
    ASSERT_TRUE(FullRights());
    ui->messages.clear();
    service.SetReply("userAuth", fake::FakeReply::Redirect(elsewhere.OperationUrl("userAuth"), 307));
    LogIn();
    EXPECT_FALSE(FullRights());
    EXPECT_TRUE(elsewhere.Requests().empty()) << "the password was posted to another host";
    ASSERT_EQ(ShownTexts().size(), 1);
    EXPECT_TRUE(ShownTexts()[0].startsWith("Unable to connect the server, please double check the URL.\n" +
                                           Q(service.OperationUrl("userAuth")) + ": "))
        << ShownTexts()[0].toStdString();
    EXPECT_TRUE(ShownTexts()[0].contains(Q(elsewhere.OperationUrl("userAuth")))) << "where it pointed";
}

TEST_F(UserRightsTest, AnHttpErrorCountsAsAFailedConnectionAndNamesTheStatus) {
    fake::FakeService service;
    service.SetReply("userAuth", fake::FakeReply::Status(503, "API_RESULT=0,USER_AUTH=0"));
    StoreLogin(Q(service.BaseUrl()), "admin", "pw");
    LogIn();
    EXPECT_FALSE(FullRights());
    EXPECT_EQ(ShownTexts(), QStringList{"Unable to connect the server, please double check the URL.\n" +
                                        Q(service.OperationUrl("userAuth")) + ": HTTP status 503"});
}

// The login runs as the window is shown; the status bar tells the user it worked, once per
// account (it runs again after every audition).
TEST_F(UserRightsTest, ASuccessfulLoginSaysSoInTheStatusBar) {
    fake::FakeService service;
    service.SetReply("userAuth", std::string("API_RESULT=0,USER_AUTH=0"));
    StoreLogin(Q(service.BaseUrl()), QStringLiteral("admin"), QStringLiteral("pw"));
    w->show();
    ASSERT_TRUE(PumpUntil([&] { return service.Count("userAuth") == 1 && !w->IsWaiting(); }));
    EXPECT_TRUE(FullRights());
    const QString told = QStringLiteral("Logged in to %1 as admin.").arg(Q(service.BaseUrl()));
    EXPECT_EQ(Ctl<PanelStatusBar>(*w, "stbInformation")->currentMessage(), told);
    Ctl<PanelStatusBar>(*w, "stbInformation")->clearMessage();
    LogIn();
    EXPECT_TRUE(Ctl<PanelStatusBar>(*w, "stbInformation")->currentMessage().isEmpty())
        << "told again for the same account";

    // Refused credentials are no login, and restrict; the next accepted one is told again.
    service.SetReply("userAuth", std::string("API_RESULT=1"));
    LogIn();
    EXPECT_EQ(Ctl<PanelStatusBar>(*w, "stbInformation")->currentMessage().toStdString(),
              kRestricted.toStdString());
    service.SetReply("userAuth", std::string("API_RESULT=0,USER_AUTH=1"));
    LogIn();
    EXPECT_FALSE(FullRights());
    EXPECT_EQ(Ctl<PanelStatusBar>(*w, "stbInformation")->currentMessage(), told)
        << "a restricted account has logged in too";
    EXPECT_TRUE(ui->messages.empty());
}

// A log-in that the service holds back gives up the window's worker once the user has
// corrected the address and logs in again: the held request is abandoned, its connection
// closed, before the corrected log-in is served, instead of holding the worker until its
// bound. The held reply trickles, so no read time-out ends it, and the bound lies beyond
// the test's own wait.
TEST_F(UserRightsTest, ACorrectedAddressDoesNotWaitForTheHeldLogIn) {
    using namespace std::chrono_literals;
    fake::FakeService held;
    StoreLogin(Q(held.BaseUrl()), QStringLiteral("admin"), QStringLiteral("pw"));
    w->SetRequestBound(3600 * 1000);
    LogIn(); // the rights are decided: the options stay usable while a later log-in waits
    held.SetReply("userAuth", fake::FakeReply::Trickle(std::string(100000, ' '), 20ms));
    w->Online().AuthenticateUser(); // as after an audition
    ASSERT_TRUE(PumpUntil([&] { return held.Count("userAuth") == 2; }, 60000));
    ASSERT_TRUE(w->IsWaiting());

    // The corrected address: the options dialog checks it on its own, then the window logs
    // in there; that log-in is answered only once the held one has been let go.
    fake::FakeService corrected;
    std::atomic<bool> heldLetGoFirst{false};
    corrected.SetHandler("userAuth", [&](const fake::FakeRequest&) {
        if (corrected.Count("userAuth") >= 2)
            heldLetGoFirst = tamvik_test::WaitUntil([&] { return held.AbandonedReplies() == 1; }, 60s);
        return fake::FakeReply::Text("API_RESULT=0,USER_AUTH=0");
    });
    TfrmOption* options = w->OptionsDialog();
    WhileModal(options, [&] {
        Ctl<QLineEdit>(*options, "serviceUrl")->setText(Q(corrected.BaseUrl()));
        Ctl<QPushButton>(*options, "btnOK")->click();
        EXPECT_TRUE(PumpUntil([&] { return !options->IsWaiting(); })) << "OK's check";
    });
    Find<QAction>("actOptSetting")->trigger();
    ASSERT_TRUE(PumpUntil([&] { return corrected.Count("userAuth") == 2 && !w->IsWaiting(); }, 60000))
        << "the corrected log-in waits behind the held one";
    EXPECT_TRUE(heldLetGoFirst) << "the corrected log-in was served while the held one still ran";
    EXPECT_TRUE(FullRights());
    EXPECT_TRUE(ui->messages.empty()) << ShownTexts().join(" | ").toStdString();
    EXPECT_EQ(held.Count("userAuth"), 2u);
}

TEST_F(UserRightsTest, WithoutCredentialsRestrictedWithoutARequest) {
    fake::FakeService service;
    service.SetReply("userAuth", std::string("API_RESULT=0,USER_AUTH=0"));
    const QString url = Q(service.BaseUrl());
    for (auto [id, password] :
         {std::pair{"", "pw"}, std::pair{"admin", ""}, std::pair{"0", "pw"}, std::pair{"admin", "0"}}) {
        StoreLogin(url, "admin", "pw");
        LogIn();
        ASSERT_TRUE(FullRights());
        StoreLogin(url, QString::fromLatin1(id), QString::fromLatin1(password));
        w->Online().AuthenticateUser();
        EXPECT_FALSE(w->IsWaiting()) << "decided at once";
        EXPECT_FALSE(FullRights()) << id << "/" << password;
    }
    EXPECT_EQ(service.Count("userAuth"), 4u) << "only the logins that had credentials";
    EXPECT_TRUE(ui->messages.empty());
}

TEST_F(UserRightsTest, TheSwitchCoversTheWindowAndItsDialogs) {
    NewProjectByMenu(0);
    const char* const switched[] = {"tbtnFileNewPrj", "tbtnFileOpenPrj", "tbtnFileSavePrj", "tbtnFilePrint",
                                    "tbtnResult",     "pnlStmNumber",    "pnlSdlPrm"};
    const char* const items[] = {"mnuFileOpenPrj", "mnuFileSavePrj", "mnuFileSaveAsPrj", "categoryManage",
                                 "projectUpload",  "mnuExecResult",  "popStmListClear",  "popStmListInsRow",
                                 "popSdlAllNew",   "popSdlDelete_a"};
    for (bool full : {false, true}) {
        LogInAs(full);
        for (const char* name : switched)
            EXPECT_EQ(!Find<QWidget>(name)->isHidden(), full) << name;
        for (const char* name : items) {
            auto* item = Find<QAction>(name);
            EXPECT_EQ(item->isVisible(), full) << name;
            // The rights hold the command; its own state (something to save, results to
            // show) is the command's business.
            EXPECT_EQ(IsCommandHeld(CommandOf(item), CommandHold::Rights), !full) << name;
            if (!full) {
                EXPECT_FALSE(item->isEnabled()) << name;
            }
        }
        for (const char* menu :
             {"mnuFileNewPrj", "mnuFileRefer", "mnuFileExport", "mnuSchedule", "popSdlList"})
            EXPECT_EQ(Find<QMenu>(menu)->menuAction()->isVisible(), full) << menu;
        EXPECT_EQ(Ctl<QLineEdit>(*w->InfoDialog(), "edtPrjTitle")->isEnabled(), full);
        EXPECT_EQ(Ctl<QAction>(*w->Online().DownloadDialog(), "popupDelete")->isVisible(), full);
        auto* card = w->findChild<TfrmCard*>(QStringLiteral("frmCard"));
        EXPECT_EQ(card->ChangeAllowed(), full);
        // Change is offered for a stimulus with a file only, and the new project's have none.
        EXPECT_TRUE(Ctl<QPushButton>(*card, "btnChange")->isHidden());
        EXPECT_FALSE(Ctl<QPushButton>(*card, "btnRegist")->isHidden());
        EXPECT_EQ(Ctl<QLineEdit>(*card, "edtDataFile")->isHidden(), !full);
        EXPECT_EQ(Ctl<QLineEdit>(*card, "edtComment")->isEnabled(), full);
        EXPECT_EQ(Ctl<QPlainTextEdit>(*w, "memExplain")->isEnabled(), full);
        EXPECT_EQ(Ctl<StringGrid>(*w, "asgdTrnBtn")->isEnabled(), full);
        EXPECT_EQ(Ctl<StringGrid>(*w, "asgdStimulus")->Editing(), full);
        // Rearranging by dialog stays hidden either way.
        EXPECT_FALSE(Find<QAction>("popSdlListSortTrl")->isVisible());
        EXPECT_FALSE(Find<QAction>("popSdlListSortPrs")->isVisible());
        EXPECT_TRUE(Find<QAction>("popSdlListSortTrlRdm")->isVisible());
    }
}

// Every row of the rights table names a control of its window: a row that matches nothing
// leaves that control as it was, open to a restricted user.
TEST_F(UserRightsTest, EveryNameOfTheRightsTableResolves) {
    QList<QObject*> windows{w.get()};
    windows << w->InfoDialog() << w->Online().DownloadDialog()
            << w->findChild<TfrmCard*>(QStringLiteral("frmCard"));
    for (const RightsRow& row : RightsTable()) {
        QObject* window = nullptr;
        for (QObject* candidate : windows)
            if (candidate && qstrcmp(candidate->metaObject()->className(), row.window) == 0)
                window = candidate;
        if (!window)
            ADD_FAILURE() << "no window " << row.window << " for " << row.control;
        else if (!FindRightsControl(window, row))
            ADD_FAILURE() << row.window << " has no control " << row.control;
    }
    for (bool full : {false, true})
        EXPECT_EQ(ApplyRights(RightsSet::Main, windows, full), QStringList{}) << "full " << full;
}

// A restricted user's right click on the schedule offers neither Insert nor Delete; with full
// rights both are there.
TEST_F(UserRightsTest, TheSchedulePopupFollowsTheRights) {
    fake::FakeService service;
    StoreLogin(Q(service.BaseUrl()), QStringLiteral("admin"), QStringLiteral("pw"));
    service.SetReply("userAuth", std::string("API_RESULT=0,USER_AUTH=0"));
    w->show();
    Find<QAction>("actPrjTrn")->trigger();
    auto* popup = Find<QMenu>("popSdlListMenu");
    const auto rightClick = [&] {
        StringGrid* grid = Ctl<StringGrid>(*w, "asgdSchedule");
        const QPoint at =
            grid->visualRect(grid->model()->index(grid->FixedRows(), grid->FixedCols())).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(grid->viewport(), &event);
        EXPECT_TRUE(PumpUntil([&] { return popup->isVisible(); })) << "the popup opens";
    };
    for (const char* auth : {"1", "0"}) {
        const bool full = std::string(auth) == "0";
        service.SetReply("userAuth", "API_RESULT=0,USER_AUTH=" + std::string(auth));
        w->Online().AuthenticateUser();
        ASSERT_TRUE(PumpUntil([&] { return !w->IsWaiting(); }));
        ASSERT_EQ(FullRights(), full);
        rightClick();
        for (const char* name : {"popSdlListIns", "popSdlListDel"}) {
            QAction* item = Find<QMenu>(name)->menuAction();
            EXPECT_TRUE(popup->actions().contains(item)) << name;
            EXPECT_EQ(item->isVisible(), full) << name << " full " << full;
            EXPECT_EQ(item->isEnabled(), full) << name << " full " << full;
        }
        popup->close();
    }
}

// The rights never set a menu item or tool button apart from its command.
TEST_F(UserRightsTest, ViewsFollowTheirCommands) {
    NewProjectByMenu(0);
    for (bool full : {false, true, false}) {
        LogInAs(full);
        for (QObject* view : w->findChildren<QObject*>()) {
            QAction* command = CommandOf(view);
            if (!command || command == view || qobject_cast<QMenu*>(view))
                continue;
            // A menu item hidden on its own (the grid popup's rearranging items) is disabled
            // with it, as Qt does with hidden actions; its command stays offered elsewhere.
            if (auto* item = qobject_cast<QAction*>(view); item && !item->isVisible() && command->isVisible())
                continue;
            const bool enabled = qobject_cast<QAction*>(view) ? static_cast<QAction*>(view)->isEnabled()
                                                              : static_cast<QWidget*>(view)->isEnabled();
            EXPECT_EQ(enabled, command->isEnabled()) << view->objectName().toStdString() << " full " << full;
        }
    }
}

// Started with no service settings, the window is restricted and says so in the status
// line, with where to log in; Download says that no server URL is set instead of opening
// an empty dialog, in either language.
TEST_F(UserRightsTest, WithoutSettingsTheWindowSaysItIsRestrictedAndDownloadNamesWhatIsMissing) {
    ShowWindow();
    EXPECT_FALSE(FullRights());
    EXPECT_EQ(Ctl<PanelStatusBar>(*w, "stbInformation")->currentMessage().toStdString(),
              kRestricted.toStdString());
    LogIn();
    Ctl<PanelStatusBar>(*w, "stbInformation")->clearMessage();
    LogIn();
    EXPECT_TRUE(Ctl<PanelStatusBar>(*w, "stbInformation")->currentMessage().isEmpty())
        << "told again at every log-in (after each audition)";

    const struct {
        const char* language;
        QString said;
    } cases[] = {
        {"mnuViewLanguageEnglish",
         QStringLiteral("Please input the server URL under Tools > Option Settings, Environment tab.")},
        {"mnuViewLanguageJapanese",
         QStringLiteral("[ツール] > [オプション設定] の [環境] タブでサーバURLを入力してください。")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        Find<QAction>(c.language)->trigger();
        ui->messages.clear();
        bool opened = false;
        QTimer::singleShot(0, w.get(), [&opened] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                opened = true;
                dialog->close();
            }
        });
        Find<QAction>("projectDownload")->trigger();
        ASSERT_TRUE(DrainPosted());
        EXPECT_FALSE(opened) << "an empty download dialog";
        EXPECT_EQ(ShownTexts().join(" | ").toStdString(), c.said.toStdString());
    }
}
