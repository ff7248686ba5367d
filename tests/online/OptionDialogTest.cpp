// The options dialog as the Options command shows it: its checks, the login with the
// service, what OK stores, and the rights that follow.
#include "FindControl.h"
#include "MainWindowFixture.h"

#include "FakeService.h"
#include "ModalScript.h"
#include "OptionIni.h"
#include "OptionUnit.h"
#include "ServiceStepProbe.h"
#include "WithoutDacOverride.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

struct Stored {
    QString folder, url, id, password, useFlag, address, port;
};

Stored ReadStored() {
    Stored s;
    LoadOptionSettings(s.folder, s.url, s.id, s.password, true);
    LoadProxySettings(s.useFlag, s.address, s.port);
    return s;
}

// Replaces an edit's text as a user does: select all, type.
void Type(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// Clicks a check box on its box: a click beyond its text does nothing.
void ClickBox(QCheckBox* box) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

} // namespace

class OptionDialogTest : public MainWindowTest {
protected:
    TfrmOption* dialog() const { return w->OptionsDialog(); }
    // The dialog's control of that name, as a user finds it.
    template <typename T> T* Opt(const char* name) const { return Ctl<T>(*dialog(), name); }
    // Shows the dialog through the Options command and runs script in it.
    void Options(std::function<void()> script) {
        WhileModal(dialog(), std::move(script));
        Find<QAction>("actOptSetting")->trigger();
        // The command logs in again; its reply decides the rights.
        ASSERT_TRUE(PumpUntil([&] { return !w->IsWaiting(); }));
    }
    // Brings a page to the front and lets it lay out, so clicks land on its controls.
    void ShowPage(QWidget* page) {
        Opt<QTabWidget>("pgeOption")->setCurrentWidget(page);
        QCoreApplication::processEvents();
    }
    void Fill(const QString& folder, const QString& url, const QString& id, const QString& password) {
        ShowPage(Opt<QWidget>("shtTerminal"));
        Type(Opt<QLineEdit>("projectFloder"), folder);
        Type(Opt<QLineEdit>("serviceUrl"), url);
        Type(Opt<QLineEdit>("userId"), id);
        Type(Opt<QLineEdit>("userPassWord"), password);
    }
    // OK as a user clicks it; returns once its check with the service is over.
    void ClickOK() {
        QTest::mouseClick(Opt<QPushButton>("btnOK"), Qt::LeftButton);
        EXPECT_TRUE(PumpUntil([&] { return !dialog()->IsWaiting(); })) << "OK's check never ended";
    }
    void ClickCancel() { QTest::mouseClick(Opt<QPushButton>("btnCancel"), Qt::LeftButton); }
    bool FullRights() const {
        return !Ctl<QToolButton>(*w, "tbtnFileOpenPrj")->isHidden() &&
               Ctl<QToolButton>(*w, "tbtnFileOpenPrj")->isEnabled();
    }
};

// A first start has no Option.ini: restricted, but the Options command opens the dialog
// and a login there lifts the restriction.
TEST_F(OptionDialogTest, FirstStartIsNoDeadEnd) {
    fake::FakeService service;
    w->show();
    ASSERT_FALSE(FullRights());
    EXPECT_TRUE(Find<QAction>("actOptSetting")->isEnabled());
    Options([&] {
        EXPECT_TRUE(Opt<QLineEdit>("projectFloder")->text().isEmpty());
        Fill(root->path(), QString::fromStdString(service.BaseUrl()), "admin", "pw");
        ClickOK();
    });
    EXPECT_TRUE(ui->messages.empty());
    EXPECT_TRUE(FullRights()) << "the command logs in again with what OK stored";
    EXPECT_EQ(service.Count("userAuth"), 2u) << "once by OK, once by the command";
}

TEST_F(OptionDialogTest, InputChecksStopBeforeAnyRequest) {
    fake::FakeService service;
    const QString url = QString::fromStdString(service.BaseUrl());
    struct Case {
        const char* what;
        QString folder, url, id, password;
        bool proxy;
        QString address, port;
        QString message;
    };
    const QString folder = root->path();
    const Case cases[] = {
        {"no folder", "", url, "a", "b", false, "", "",
         "Please input the name of the project file storage folder."},
        {"no address", folder, "", "a", "b", false, "", "", "Please input the server URL."},
        {"password without id", folder, url, "", "b", false, "", "", "Please input the administrator ID."},
        {"id without password", folder, url, "a", "", false, "", "", "Please input password."},
        {"proxy without address", folder, url, "a", "b", true, "", "8080", "Please input address."},
        {"proxy without port", folder, url, "a", "b", true, "proxy", "", "Please input port."},
        {"missing folder", root->file("none"), url, "a", "b", false, "", "",
         "Project file storage folder does not exist, please double check the settings."},
        {"port not a number", folder, url, "a", "b", true, "proxy", "80x",
         "Unable to connect the server, please double check the URL.\n80x: not a port number"},
    };
    for (const Case& c : cases) {
        ui->messages.clear();
        Options([&] {
            Fill(c.folder, c.url, c.id, c.password);
            if (Opt<QCheckBox>("shiyoChkbox")->isChecked() != c.proxy)
                ClickBox(Opt<QCheckBox>("shiyoChkbox"));
            EXPECT_EQ(Opt<QLineEdit>("addressEdit")->isEnabled(), c.proxy) << c.what;
            if (c.proxy) {
                Type(Opt<QLineEdit>("addressEdit"), c.address);
                Type(Opt<QLineEdit>("portEdit"), c.port);
            }
            ClickOK();
            EXPECT_TRUE(dialog()->isVisible()) << c.what << ": the dialog stays open";
            EXPECT_EQ(Opt<QLineEdit>("userId")->text(), c.id) << c.what << ": with the input";
            ClickCancel();
        });
        EXPECT_EQ(ShownTexts(), QStringList{c.message}) << c.what;
        EXPECT_FALSE(dialog()->SettingsSaved()) << c.what;
    }
    EXPECT_EQ(service.Count("userAuth"), 0u);
    EXPECT_TRUE(ReadStored().url.isEmpty()) << "nothing was stored";
}

TEST_F(OptionDialogTest, WithoutLoginStoresAsTypedWithoutAProxy) {
    Options([&] {
        Fill(root->file("not-there"), "http://example.invalid", "", "");
        ClickBox(Opt<QCheckBox>("shiyoChkbox"));
        Type(Opt<QLineEdit>("addressEdit"), "proxy");
        Type(Opt<QLineEdit>("portEdit"), "3128");
        ClickOK();
        EXPECT_FALSE(dialog()->isVisible());
    });
    EXPECT_TRUE(ui->messages.empty());
    EXPECT_TRUE(dialog()->SettingsSaved());
    const Stored s = ReadStored();
    EXPECT_EQ(s.folder, root->file("not-there")) << "no check, no final slash";
    EXPECT_EQ(s.url, QStringLiteral("http://example.invalid"));
    EXPECT_EQ(s.useFlag, QStringLiteral("0"));
    EXPECT_EQ(s.address, QStringLiteral("proxy"));

    Options([&] {
        EXPECT_FALSE(dialog()->SettingsSaved());
        EXPECT_EQ(Opt<QLineEdit>("serviceUrl")->text(), QStringLiteral("http://example.invalid"));
        EXPECT_FALSE(Opt<QCheckBox>("shiyoChkbox")->isChecked());
        EXPECT_FALSE(Opt<QLineEdit>("addressEdit")->isEnabled());
        ClickCancel();
    });
    EXPECT_FALSE(dialog()->SettingsSaved());
}

// The service's answer to OK: what is shown, what is stored, and the rights the command's
// login then gives (the dialog accepts restricted users too).
TEST_F(OptionDialogTest, TheLoginResultTable) {
    fake::FakeService service;
    std::string base = service.BaseUrl();
    base.pop_back(); // without the final '/'
    const QString notVerified =
        QStringLiteral("Could not be verified. Please double check \"Password\" and \"Administrator ID\".");
    struct Case {
        const char* reply;
        bool stored;
        QString message;
        bool full;
    };
    // A reply that is no answer of the service fails like a connection, naming what came back.
    const QString noAnswer = QStringLiteral("Unable to connect the server, please double check the URL.\n") +
                             QString::fromStdString(service.OperationUrl("userAuth")) + QStringLiteral(": ");
    const Case cases[] = {
        {"", false, noAnswer + QStringLiteral("the reply is empty"), false},
        {"API_RESULT=1", false, notVerified, false},
        {"API_RESULT=0,API_MESSAGE=E00031,USER_AUTH=0", false, notVerified, false},
        {"SOMETHING=else", false,
         noAnswer +
             QStringLiteral("the reply is no answer of the service (14 characters): \"SOMETHING=else\""),
         false},
        {"<html><body>Proxy error</body></html>", false,
         noAnswer + QStringLiteral("the reply is no answer of the service (37 characters): "
                                   "\"<html><body>Proxy error</body></html>\""),
         false},
        {"API_RESULT=0,USER_AUTH=1", true, {}, false},
        // A code the service does not define is no answer: nothing is stored.
        {"API_RESULT=9,API_MESSAGE=E00099", false,
         noAnswer + QStringLiteral("the reply's API_RESULT \"9\" is no code of the service (31 characters): "
                                   "\"API_RESULT=9,API_MESSAGE=E00099\""),
         false},
        {"API_RESULT=0,USER_AUTH=0", true, {}, true},
    };
    for (const Case& c : cases) {
        ui->messages.clear();
        QFile::remove(OptionIniPath());
        service.SetReply("userAuth", std::string(c.reply));
        Options([&] {
            Fill(root->path(), QString::fromStdString(base), "admin", "p&w");
            ClickOK();
            if (dialog()->isVisible())
                ClickCancel();
        });
        EXPECT_EQ(dialog()->SettingsSaved(), c.stored) << c.reply;
        EXPECT_EQ(ShownTexts().join(QStringLiteral(" | ")).toStdString(), c.message.toStdString()) << c.reply;
        EXPECT_EQ(ReadStored().id.isEmpty(), !c.stored) << c.reply;
        EXPECT_EQ(FullRights(), c.full) << c.reply;
    }
    const Stored s = ReadStored();
    EXPECT_EQ(s.folder, root->path() + QLatin1Char('/'));
    EXPECT_EQ(s.url, QString::fromStdString(service.BaseUrl()));
    EXPECT_EQ(s.password, QStringLiteral("p&w"));
    EXPECT_EQ(s.useFlag, QStringLiteral("0"));
    const fake::FakeRequest request = service.Last("userAuth");
    EXPECT_EQ(request.path, "/W0001/userAuth");
    EXPECT_EQ(request.FieldNames(), (std::vector<std::string>{"USER_ID", "USER_PWD"}));
    EXPECT_EQ(request.Field("USER_PWD"), "p&w");
}

TEST_F(OptionDialogTest, ConnectionFailureKeepsTheInput) {
    const int port = fake::FakeService::RefusingPort();
    Options([&] {
        Fill(root->path(), QStringLiteral("http://127.0.0.1:%1/").arg(port), "admin", "pw");
        ClickOK();
        EXPECT_TRUE(dialog()->isVisible());
        ClickCancel();
    });
    // The address and libcurl's cause follow the table's text.
    const QString url = QStringLiteral("http://127.0.0.1:%1/W0001/userAuth").arg(port);
    ASSERT_EQ(ShownTexts().size(), 1);
    EXPECT_TRUE(ShownTexts()[0].startsWith("Unable to connect the server, please double check the URL.\n" +
                                           url + ": "))
        << ShownTexts()[0].toStdString();
    EXPECT_TRUE(ReadStored().url.isEmpty());
}

TEST_F(OptionDialogTest, SmallHandlers) {
    Find<QAction>("actPrjTrn")->trigger(); // the feedback time is a training setting
    Options([&] {
        EXPECT_TRUE(Opt<QSlider>("trbFeedback")->isEnabled());
        ShowPage(Opt<QWidget>("shtExecute"));
        Opt<QSlider>("trbFeedback")->setFocus();
        Opt<QSlider>("trbFeedback")->setValue(24);
        QTest::keyClick(Opt<QSlider>("trbFeedback"), Qt::Key_Right);
        EXPECT_EQ(Opt<QLabel>("pnlFeedback")->text(), QStringLiteral("2.5"));

        Opt<QLineEdit>("edtDelayTimes")->clear();
        QTest::keyClicks(Opt<QLineEdit>("edtDelayTimes"), "1a.-5");
        EXPECT_EQ(Opt<QLineEdit>("edtDelayTimes")->text(), QStringLiteral("1.5"));
        QTest::keyClick(Opt<QLineEdit>("edtDelayTimes"), Qt::Key_Backspace);
        EXPECT_EQ(Opt<QLineEdit>("edtDelayTimes")->text(), QStringLiteral("1."));

        ShowPage(Opt<QWidget>("shtTerminal"));
        ui->fileNames.push_back(root->file("chosen"));
        QTest::mouseClick(Opt<QPushButton>("projectBtn"), Qt::LeftButton);
        EXPECT_EQ(Opt<QLineEdit>("projectFloder")->text(), root->file("chosen"));
        ClickCancel();
    });
}

TEST_F(OptionDialogTest, EveryControlIsLabelledInBothLanguages) {
    for (auto language : {TextTable::Language::English, TextTable::Language::Japanese}) {
        TextTable::Instance().setLanguage(language);
        Options([&] {
            EXPECT_FALSE(dialog()->windowTitle().isEmpty());
            for (int i = 0; i < Opt<QTabWidget>("pgeOption")->count(); ++i)
                EXPECT_FALSE(Opt<QTabWidget>("pgeOption")->tabText(i).isEmpty()) << i;
            for (QCheckBox* box : dialog()->findChildren<QCheckBox*>())
                EXPECT_FALSE(box->text().isEmpty()) << box->objectName().toStdString();
            for (QLabel* label : dialog()->findChildren<QLabel*>()) {
                if (label->buddy()) {
                    EXPECT_FALSE(label->text().isEmpty()) << label->objectName().toStdString();
                }
            }
            EXPECT_FALSE(Opt<QGroupBox>("grpProxy")->title().isEmpty());
            EXPECT_EQ(Opt<QLineEdit>("userPassWord")->echoMode(), QLineEdit::Password);
            EXPECT_EQ(Opt<QLineEdit>("userId")->maxLength(), 20);
            EXPECT_EQ(Opt<QLineEdit>("portEdit")->maxLength(), 5);
            ClickCancel();
        });
    }
    EXPECT_EQ(Opt<QWidget>("shtTerminal")->findChild<QLabel*>("userIdLabel")->text(),
              QStringLiteral("管理者ID"));
}

// Option.ini cannot be written (the settings folder is read-only, and the user is not
// root): OK says so, naming the file and the cause, stores nothing and keeps the dialog
// open, so the other tabs are not applied either.
TEST_F(OptionDialogTest, SettingsThatCannotBeWrittenAreNeverReportedSaved) {
    fake::FakeService service;
    service.SetReply("userAuth", std::string("API_RESULT=0,USER_AUTH=0"));
    ASSERT_TRUE(CreateSettingsFolder());
    const QByteArray folder = QFile::encodeName(SettingsFolderPath());
    ASSERT_EQ(::chmod(folder.constData(), 0500), 0);
    const WithoutDacOverride ordinaryUser;
    const QString url = QString::fromStdString(service.BaseUrl());
    struct Case {
        const char* what;
        QString id, password;
    };
    for (const Case& c : {Case{"with a login", "admin", "pw"}, Case{"without a login", "", ""}}) {
        ui->messages.clear();
        bool checkBefore = false;
        Options([&] {
            checkBefore = Opt<QCheckBox>("chkCheck")->isChecked();
            ShowPage(Opt<QWidget>("shtExecute"));
            ClickBox(Opt<QCheckBox>("chkCheck"));
            Fill(root->path(), url, c.id, c.password);
            ClickOK();
            EXPECT_TRUE(dialog()->isVisible()) << c.what << ": the dialog stays open";
            EXPECT_EQ(Opt<QLineEdit>("userId")->text(), c.id) << c.what << ": with the input";
            ClickCancel();
        });
        ASSERT_EQ(ui->messages.size(), 1u) << c.what;
        EXPECT_EQ(ui->messages[0].kind, UiServices::Kind::Error) << c.what;
        EXPECT_TRUE(ui->messages[0].text.contains(OptionIniPath())) << ui->messages[0].text.toStdString();
        EXPECT_TRUE(ui->messages[0].text.contains(QString::fromLocal8Bit(std::strerror(EACCES))))
            << ui->messages[0].text.toStdString();
        EXPECT_FALSE(dialog()->SettingsSaved()) << c.what;
        Options([&] {
            EXPECT_EQ(Opt<QCheckBox>("chkCheck")->isChecked(), checkBefore)
                << c.what << ": the other tabs wait for OK";
            ClickCancel();
        });
    }
}

// The service takes its time over OK's check: meanwhile the dialog serves its user (its
// event loop runs) and shows that it waits. Cancel, Escape and a close stop the check and
// close the dialog at once, storing nothing and saying nothing.
TEST_F(OptionDialogTest, TheDialogServesItsUserWhileTheServiceTakesItsTime) {
    fake::FakeService service;
    const auto accepted = [](const fake::FakeRequest&) {
        return fake::FakeReply::Text("API_RESULT=0,USER_AUTH=0");
    };
    struct Case {
        const char* what;
        std::function<void()> meanwhile; // besides what every case checks
        bool stored;
    };
    const Case cases[] = {
        {"answered", [] {}, true},
        {"Cancel", [this] { ClickCancel(); }, false},
        {"Escape",
         [this] {
             QTest::keyClick(dialog()->focusWidget() ? dialog()->focusWidget() : dialog(), Qt::Key_Escape);
         },
         false},
        {"the close box", [this] { dialog()->close(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(OptionIniPath());
        ui->messages.clear();
        bool waitShown = false;
        bool heldOpen = false;
        ServiceStepProbe probe(service, "userAuth", accepted, [&] {
            waitShown = dialog()->IsWaiting() && dialog()->cursor().shape() == Qt::BusyCursor;
            c.meanwhile();
            heldOpen = dialog()->isVisible() == c.stored; // a stop closes at once
        });
        Options([&] {
            Fill(root->path(), QString::fromStdString(service.BaseUrl()), "admin", "pw");
            ClickOK();
            EXPECT_FALSE(dialog()->isVisible());
            EXPECT_FALSE(dialog()->IsWaiting());
            EXPECT_NE(dialog()->cursor().shape(), Qt::BusyCursor);
        });
        EXPECT_TRUE(probe.Served()) << "the dialog's thread waited on the network";
        EXPECT_TRUE(waitShown);
        EXPECT_TRUE(heldOpen);
        EXPECT_TRUE(ui->messages.empty()) << ShownTexts().join(" | ").toStdString();
        EXPECT_EQ(dialog()->SettingsSaved(), c.stored);
        EXPECT_EQ(ReadStored().id.isEmpty(), !c.stored);
    }
}

// A service that has moved answers the log-in with a redirect to its new path: the log-in
// follows it with the id and password, so a valid operator gets full rights and a wrong
// password is still refused there.
TEST_F(OptionDialogTest, ALogInMovedToAnotherPathKeepsItsForm) {
    fake::FakeService service;
    const QString url = QString::fromStdString(service.BaseUrl());
    for (const int status : {301, 302}) {
        SCOPED_TRACE(status);
        service.SetHandler("userAuth", [status](const fake::FakeRequest& request) {
            if (request.path == "/W0001/userAuth")
                return fake::FakeReply::Redirect("/moved/W0001/userAuth", status);
            const bool valid = request.Field("USER_ID") == "admin" && request.Field("USER_PWD") == "p&w";
            return fake::FakeReply::Text(valid ? "API_RESULT=0,USER_AUTH=0" : "API_RESULT=0,USER_AUTH=1");
        });
        for (const char* password : {"wrong", "p&w"}) {
            service.ClearRequests();
            Options([&] {
                Fill(root->path(), url, "admin", QString::fromLatin1(password));
                ClickOK();
                EXPECT_FALSE(dialog()->isVisible()) << ShownTexts().join(" | ").toStdString();
            });
            EXPECT_TRUE(ui->messages.empty()) << ShownTexts().join(" | ").toStdString();
            EXPECT_EQ(FullRights(), std::string(password) == "p&w") << password;
            // The dialog's check and the window's log-in, each posted again at the new path.
            const std::vector<fake::FakeRequest> requests = service.Requests("userAuth");
            ASSERT_EQ(requests.size(), 4u);
            for (const fake::FakeRequest& request : requests) {
                EXPECT_EQ(request.method, "POST") << request.path;
                EXPECT_EQ(request.FieldNames(), (std::vector<std::string>{"USER_ID", "USER_PWD"}))
                    << request.path;
                EXPECT_EQ(request.Field("USER_PWD"), password) << request.path;
            }
            EXPECT_EQ(requests.back().path, "/moved/W0001/userAuth");
        }
    }
}
