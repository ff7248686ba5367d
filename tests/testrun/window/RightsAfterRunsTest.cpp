// The rights of a restricted user hold while the log-in that follows an audition or a test
// run waits for the service: the editors the rights withhold stay off until a log-in with
// full rights gives them back.
#include "ExecuteFixture.h"
#include "FindControl.h"

#include "CardUnit.h"
#include "PrjInfoUnit.h"
#include "WaitUntil.h"

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <atomic>
#include <chrono>

namespace {

using namespace std::chrono_literals;

class RightsAfterRunsTest : public ExecuteTest {
protected:
    void SetUp() override {
        ExecuteTest::SetUp();
        // The service answers a log-in only once the test lets it, with the rights it names.
        service->SetHandler("userAuth", [this](const fake::FakeRequest&) {
            tamvik_test::WaitUntil([this] { return answerLogIns.load(); }, 60s);
            return fake::FakeReply::Text(fullRights ? "API_RESULT=0,USER_AUTH=0"
                                                    : "API_RESULT=0,USER_AUTH=1");
        });
    }

    void TearDown() override {
        answerLogIns = true;
        ExecuteTest::TearDown();
    }

    // Every control the rights hold off for a restricted user that is not a command: the
    // instruction and training buttons of the parameter panel, the card's comment and
    // export, the project information's edits.
    std::vector<QWidget*> Withheld() {
        auto* card = w->findChild<TfrmCard*>(QStringLiteral("frmCard"));
        TfrmPrjInfo* info = w->InfoDialog();
        return {Ctl<QWidget>(*w, "memExplain"),      Ctl<QWidget>(*w, "edtTrnBtnNum"),
                Ctl<QWidget>(*w, "updTrnBtnNum"),    Ctl<QWidget>(*w, "asgdTrnBtn"),
                Ctl<QWidget>(*card, "edtComment"),   Ctl<QWidget>(*card, "sbtnExportWav"),
                Ctl<QWidget>(*info, "edtPrjTitle"),  Ctl<QWidget>(*info, "edtPrjUser"),
                Ctl<QWidget>(*info, "edtPrjComment")};
    }

    // The names of the withheld controls that a user could use now.
    std::string Usable() {
        QStringList usable;
        for (QWidget* control : Withheld())
            if (control->isEnabled() && !control->isHidden())
                usable << control->objectName();
        return usable.join(QLatin1Char(' ')).toStdString();
    }

    std::string All() {
        QStringList all;
        for (QWidget* control : Withheld())
            all << control->objectName();
        return all.join(QLatin1Char(' ')).toStdString();
    }

    // A log-in as the user asks for one: the Options dialog's OK, answered at once.
    void LogInByOptions(bool full) {
        fullRights = full;
        answerLogIns = true;
        ChangeOptions([](TfrmOption*) { return true; });
    }

    // The log-in sent after a run: the service has it and holds its reply.
    bool LogInHeld(size_t before) {
        return PumpUntil([&] { return service->Count("userAuth") > before && w->IsWaiting(); });
    }

    std::atomic<bool> answerLogIns{true};
    std::atomic<bool> fullRights{true};
};

TEST_F(RightsAfterRunsTest, RestrictedEditorsStayOffWhileTheLogInAfterARunWaits) {
    MakeProject(1);
    ShowWindow();
    w->activateWindow();
    auto* grid = Ctl<StringGrid>(*w, "asgdStimulus");
    grid->setFocus();
    grid->SetSelection(QRect(QPoint(1, 3), QPoint(2, 3)));
    Ctl<QAction>(*w, "actStmListShowCard")->trigger();
    ASSERT_TRUE(PumpUntil([&] { return w->findChild<TfrmCard*>(QStringLiteral("frmCard"))->isVisible(); }));
    ASSERT_EQ(Usable(), All()) << "a user with full rights";

    LogInByOptions(false);
    ASSERT_EQ(Usable(), "") << "restricted";

    // An audition of the list's stimulus 3; the log-in at its end waits for the service.
    answerLogIns = false;
    w->activateWindow();
    grid->setFocus();
    grid->SetSelection(QRect(QPoint(1, 3), QPoint(2, 3)));
    ASSERT_TRUE(PumpUntil([&] { return Ctl<QAction>(*w, "actStmListListen")->isEnabled(); }));
    size_t logIns = service->Count("userAuth");
    Ctl<QAction>(*w, "actStmListListen")->trigger();
    ASSERT_TRUE(LogInHeld(logIns)) << "the audition ended and logged in";
    EXPECT_EQ(Usable(), "") << "while the log-in after the audition waits";
    answerLogIns = true;
    ASSERT_TRUE(PumpUntil([&] { return !w->IsWaiting(); }));
    EXPECT_EQ(Usable(), "") << "after the log-in";

    // A test-run window opened and closed; the log-in at its close waits for the service.
    TfrmExecute* x = Start();
    ASSERT_NE(x, nullptr) << ShownTexts().join(" | ").toStdString();
    EXPECT_EQ(Usable(), "") << "while the test-run window is open";
    answerLogIns = false;
    logIns = service->Count("userAuth");
    ASSERT_TRUE(PumpUntil([&] { return x->findChild<QPushButton*>("btnEnd")->isEnabled(); }));
    x->findChild<QPushButton*>("btnEnd")->click();
    ASSERT_TRUE(PumpUntil([&] { return w->TestRunWindow() == nullptr; }));
    ASSERT_TRUE(LogInHeld(logIns)) << "the close logged in";
    EXPECT_EQ(Usable(), "") << "while the log-in after the test run waits";
    answerLogIns = true;
    ASSERT_TRUE(PumpUntil([&] { return !w->IsWaiting(); }));
    EXPECT_EQ(Usable(), "") << "after the log-in";

    // Full rights give every one of them back.
    LogInByOptions(true);
    EXPECT_EQ(Usable(), All()) << "full rights again";
    EXPECT_TRUE(ShownTexts().isEmpty()) << ShownTexts().join(" | ").toStdString();
}

} // namespace
