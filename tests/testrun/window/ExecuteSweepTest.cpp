// Every command of the test-run window in each state a user reaches: each one offered
// there must do something the user sees, unless it is known to have nothing to do.
#include "CommandSweep.h"
#include "CountEditor.h"
#include "ExecuteFixture.h"
#include "FindControl.h"

#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <iostream>

using command_sweep::Command;

namespace {

// The states of a window in a user's run.
enum class PassState {
    Refused, // the service refused the registration
    Registered,
    Joined,
    Ready,
    DuringPass,
    OperatorWait, // the trial waits for the operator before its stimuli
    Paused,
    AfterPass,
    AfterStop,
    Questionnaire // a questionnaire run, an answerer joined
};

} // namespace

class ExecuteSweepTest : public ExecuteTest {
protected:
    void SetUp() override {
        ExecuteTest::SetUp();
        ui.reset();
        sweepUi = new command_sweep::SweepUi;
        ui.reset(sweepUi);
    }

    static bool Pump(const std::function<bool()>& done) { return PumpUntil(done); }
    static bool PumpLong(const std::function<bool()>& done) { return PumpUntil(done, 60000); }

    int SequencerState() const { return w->audition().Sequencer().state(); }

    // A new main window with a two-trial training project and its test-run window brought
    // into state `s` as a user brings it there; a pass under way waits a minute before the
    // first stimuli (for the operator in OperatorWait). Null when it cannot get there.
    TfrmExecute* Build(PassState s) {
        if (w)
            CloseTestRunWindow(*w);
        w.reset();
        service.reset();
        service = StartAnswerService(*root);
        MakeWindow();
        // Short stimuli: a whole pass takes about a second.
        stimulusFrames[0] = stimulusFrames[1] = 2205;
        MakeProject(2, {2, 3});
        const bool longWait =
            s == PassState::DuringPass || s == PassState::Paused || s == PassState::AfterStop;
        SetWaits(s == PassState::OperatorWait ? -1.0 : longWait ? 60.0 : 0.1, 0.1, 0.1);
        if (s == PassState::Refused)
            service->SetReply("startTest", "API_RESULT=1,API_MESSAGE=E00031");
        SetSequencerOptionsByDialog(
            {.checkRepetition = std::nullopt, .pauseEachStimulus = std::nullopt, .feedbackTenths = 2});
        service->SetReply("returnTestResult", s == PassState::Registered || s == PassState::Refused
                                                  ? std::string("ANSWERER_ID=0,QUESTION_NUM=0,ANSWER=")
                                                  : std::string("ANSWERER_ID=S1,QUESTION_NUM=1,ANSWER=2"));
        sweepUi->messages.clear();
        TfrmExecute* x = nullptr;
        if (s == PassState::Questionnaire) {
            // One questionnaire item, as the user sets the count, and the questionnaire run.
            auto* count = Ctl<CountEdit>(*w, "edtQstNum");
            count->selectAll();
            QTest::keyClick(count, Qt::Key_1);
            QTest::keyClick(count, Qt::Key_Return);
            if (!Ctl<QAction>(*w, "actExecQst")->isEnabled())
                return nullptr;
            Ctl<QAction>(*w, "actExecQst")->trigger();
            Pump([&] { return !w->IsWaiting(); });
            x = w->TestRunWindow();
        } else {
            x = Start();
        }
        if (!x || !Answered(x) || !Reach(x, s) || !DrainPosted())
            return nullptr;
        for (const char* operation :
             {"getTmvInfo", "startTest", "prepareTest", "endTest", "saveTestResult"}) {
            bool known = false;
            fake::FakeReply reply = fake::FakeService::DefaultReply(operation, known);
            reply.delay = std::chrono::milliseconds(3000);
            service->SetReply(operation, reply);
        }
        return x;
    }

    // Drives a started window into state `s`, as a user does.
    bool Reach(TfrmExecute* x, PassState s) {
        if (s == PassState::Refused)
            return !x->PollsAnswerers() && sweepUi->messages.size() == 1;
        if (s == PassState::Registered)
            return Pump([&] { return x->PollsAnswerers() && service->Count("returnTestResult") > 0; });
        auto* execute = Ctl<QPushButton>(*x, "btnExecute");
        if (!Pump([&] { return execute->isEnabled(); }))
            return false;
        if (s == PassState::Joined || s == PassState::Questionnaire)
            return true;
        AnswerDialog(x, nullptr);
        execute->click();
        if (!Answered(x) || x->WindowState() != ExecWindowReady)
            return false;
        if (s == PassState::Ready)
            return true;
        QTest::mouseClick(Ctl<QToolButton>(*x, "sbtnPlay"), Qt::LeftButton);
        if (s == PassState::AfterPass)
            return PumpLong([&] { return x->WindowState() == ExecWindowIdle && x->ResultsUnsaved(); });
        // The window has handled the sequencer's states up to the wait.
        const int wait = s == PassState::OperatorWait ? ExecOperatorWait : ExecTimedWait;
        if (!Pump([&] { return SequencerState() == wait && x->WindowState() == ExecWindowRunning; }) ||
            !DrainPosted())
            return false;
        if (s == PassState::DuringPass || s == PassState::OperatorWait)
            return true;
        if (s == PassState::Paused) {
            // The pause is reported to the service (status 3) right after the window hears of
            // it: that request belongs to the state, not to the first command tried in it,
            // however late a loaded machine sends it.
            const auto pauseReported = [this] {
                for (const auto& r : service->Requests("enforcementTest"))
                    if (r.Field("QUESTION_STATUS") == "3")
                        return true;
                return false;
            };
            QTest::mouseClick(Ctl<QToolButton>(*x, "sbtnSuspend"), Qt::LeftButton);
            return Pump([&] {
                       return SequencerState() == ExecTrialPaused &&
                              Ctl<QToolButton>(*x, "sbtnPlay")->isEnabled() && pauseReported();
                   }) &&
                   DrainPosted();
        }
        QTest::mouseClick(Ctl<QToolButton>(*x, "sbtnStop"), Qt::LeftButton);
        return Pump([&] {
            return x->WindowState() == ExecWindowIdle && execute->isEnabled() &&
                   (SequencerState() == ExecIdle || SequencerState() == ExecScheduleEnded);
        });
    }

    // Everything a user can use in the window: its buttons, the schedule list, the F8
    // command (its button runs a handler of its own) and the option menu's items.
    static std::vector<Command> Commands(QWidget& window) {
        auto* x = static_cast<TfrmExecute*>(&window);
        std::vector<Command> commands;
        for (const char* name : {"btnExecute", "btnSave", "btnEnd", "sbtnPlay", "sbtnSuspend", "sbtnStop",
                                 "tbtnRepeat", "tbtnSoundPlayStop", "sbtnOption"}) {
            QAbstractButton* b = Ctl<QAbstractButton>(*x, name);
            commands.push_back({QString::fromLatin1(name), [b] { return b->isVisible() && b->isEnabled(); },
                                [b] { QTest::mouseClick(b, Qt::LeftButton); }, QString::fromLatin1(name)});
        }
        auto* schedule = Ctl<QComboBox>(*x, "cboSchedule");
        commands.push_back({QStringLiteral("cboSchedule"),
                            [schedule] { return schedule->isVisible() && schedule->isEnabled(); },
                            [schedule] {
                                // The schedule shown is chosen again from the list.
                                schedule->showPopup();
                                schedule->view()->setCurrentIndex(
                                    schedule->model()->index(schedule->currentIndex(), 0));
                                QTest::keyClick(schedule->view(), Qt::Key_Return);
                            },
                            {}});
        auto* repeat = Ctl<QAction>(*x, "actExecCtrlCancelRepeat");
        commands.push_back({QStringLiteral("F8"),
                            [repeat] { return repeat->isEnabled(); },
                            [repeat] { repeat->trigger(); },
                            {}});
        auto* option = Ctl<QToolButton>(*x, "sbtnOption");
        command_sweep::AddMenuItems(commands, Ctl<QMenu>(*x, "popOption"), [option] {
            if (!option->isVisible() || !option->isEnabled())
                return false;
            QTest::mouseClick(option, Qt::LeftButton);
            command_sweep::CloseMenus();
            return true;
        });
        return commands;
    }

    // What the user sees outside the window: the dialogs answered and the requests that
    // reached the service, less the answerer poll, which asks every second whatever the
    // user does.
    QString Outside() const {
        size_t requests = 0;
        for (const auto& r : service->Requests())
            requests += r.operation == "returnTestResult" ? 0 : 1;
        return sweepUi->Shown() + QStringLiteral(" requests=%1").arg(requests);
    }

    std::vector<command_sweep::Finding> SweepState(PassState s) {
        QPointer<TfrmExecute> shown;
        return command_sweep::Sweep(
            [&]() -> QWidget* {
                shown = Build(s);
                return shown.data();
            },
            Commands, [this] { return Outside(); },
            // Long enough for the sequencer to answer a command; a request to the service
            // shows the wait at once.
            [](const std::function<bool()>& seen) { return PumpUntilOwn(seen, 3000); },
            [&] {
                if (shown)
                    Answered(shown);
                DrainPosted();
            });
    }

    command_sweep::SweepUi* sweepUi = nullptr;
};

// A state with the commands offered there that rightly do nothing the user sees.
struct SweepCase {
    const char* name;
    PassState state;
    QStringList silent;
};

void PrintTo(const SweepCase& c, std::ostream* os) {
    *os << c.name;
}

class ExecuteSweepStateTest : public ExecuteSweepTest, public ::testing::WithParamInterface<SweepCase> {};

// The service takes three seconds over every reply of a run's steps meanwhile: a command
// that waited for it on the window's thread would freeze the window that long.
TEST_P(ExecuteSweepStateTest, EveryOfferedCommandDoesSomethingTheUserSees) {
    const SweepCase& c = GetParam();
    const auto findings = SweepState(c.state);
    command_sweep::ExpectEveryCommandActs(findings, c.name, c.silent, 2000);
}

// Commands that rightly show the user nothing but their own mark:
// - the sort item already marked: choosing it again changes nothing;
const QString kMarkedSort = QStringLiteral("popOption/popOptionSort/popOptionSortConnection");
// - the close method: a mark for answer terminals, which this system has none of;
const QString kCloseMethod = QStringLiteral("popOption/popOptionCloseMethod");

std::string CaseName(const ::testing::TestParamInfo<SweepCase>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(
    States, ExecuteSweepStateTest,
    ::testing::Values(SweepCase{"Refused", PassState::Refused, {kMarkedSort, kCloseMethod}},
                      SweepCase{"Registered", PassState::Registered, {kMarkedSort, kCloseMethod}},
                      SweepCase{"Joined", PassState::Joined, {kMarkedSort, kCloseMethod}},
                      SweepCase{"Ready", PassState::Ready, {}},
                      SweepCase{"DuringPass", PassState::DuringPass, {}},
                      SweepCase{"OperatorWait", PassState::OperatorWait, {}},
                      SweepCase{"Paused", PassState::Paused, {}},
                      SweepCase{"AfterPass", PassState::AfterPass, {kMarkedSort, kCloseMethod}},
                      SweepCase{"AfterStop", PassState::AfterStop, {kMarkedSort, kCloseMethod}},
                      SweepCase{"Questionnaire", PassState::Questionnaire, {kMarkedSort, kCloseMethod}}),
    CaseName);
