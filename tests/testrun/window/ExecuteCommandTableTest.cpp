// The test-run window's commands in every state a run goes through, reached as the operator
// reaches them: a command is offered exactly when it can do something there.
#include "ExecuteFixture.h"
#include "FindControl.h"
#include "WaitUntil.h"

#include <QAbstractButton>
#include <QAction>
#include <QToolButton>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace {

// The commands, in the order of a row below.
constexpr size_t kCommands = 11;
constexpr size_t kOption = 10;

const char* const kCommandNames[kCommands] = {"Play",       "Suspend", "Stop",  "Cancel Repeat",
                                              "Sound stop", "Save",    "Delay", "Execute",
                                              "Schedule",   "Close",   "Option"};

// What the operator sees of each command: its control, and the action its key (F5 to F8)
// triggers, which has to agree with the button.
struct CommandControls {
    const char* control; // null: the command has no control of its own
    const char* action;  // null: the control is the command
};
const CommandControls kControls[kCommands] = {
    {"sbtnPlay", "actExecCtrlPlay"},
    {"sbtnSuspend", "actExecCtrlSuspend"},
    {"sbtnStop", "actExecCtrlStop"},
    {"tbtnRepeat", "actExecCtrlCancelRepeat"},
    {nullptr, "actExecCtrlSoundStop"},
    {"btnSave", nullptr},
    {"edtDelay", nullptr},
    {"btnExecute", nullptr},
    {"cboSchedule", nullptr},
    {"btnEnd", nullptr},
    {"sbtnOption", nullptr},
};

// 1 offered, 0 not, kAny not looked at; the five play commands first, then the
// window's others.
using Row = std::array<int, kCommands>;
constexpr int kAny = -1;

// Every command that differs from the row, in one readable line: "Play expected 1 got 0".
std::string Differences(const TfrmExecute& x, const Row& expected) {
    std::string out;
    const auto add = [&out](const std::string& text) { out += (out.empty() ? "" : ", ") + text; };
    for (size_t c = 0; c < kCommands; ++c) {
        const std::string name = kCommandNames[c];
        const QWidget* control =
            kControls[c].control ? x.findChild<QWidget*>(QString::fromLatin1(kControls[c].control)) : nullptr;
        const QAction* action =
            kControls[c].action ? x.findChild<QAction*>(QString::fromLatin1(kControls[c].action)) : nullptr;
        if ((kControls[c].control && !control) || (kControls[c].action && !action)) {
            add(name + " has no control");
            continue;
        }
        const bool shown = control ? control->isEnabled() : action->isEnabled();
        if (control && action && action->isEnabled() != shown)
            add(name + "'s button shows " + std::to_string(shown) + " but its key gives " +
                std::to_string(action->isEnabled()));
        if (expected[c] != kAny && expected[c] != int(shown))
            add(name + " expected " + std::to_string(expected[c]) + " got " + std::to_string(shown));
    }
    return out;
}

// Holds the service's replies to one operation back until the test lets them go.
class HeldReply {
public:
    HeldReply(fake::FakeService& service, const std::string& operation) {
        service.SetHandler(operation, [operation, open = open](const fake::FakeRequest&) {
            tamvik_test::WaitUntil([&] { return open->load(); });
            bool known = false;
            return fake::FakeService::DefaultReply(operation, known);
        });
    }
    ~HeldReply() { Release(); }
    HeldReply(const HeldReply&) = delete;
    HeldReply& operator=(const HeldReply&) = delete;
    void Release() { *open = true; }

private:
    // Shared with the service's threads, which may still read it once the test is gone.
    std::shared_ptr<std::atomic<bool>> open = std::make_shared<std::atomic<bool>>(false);
};

} // namespace

class ExecuteCommandTableTest : public ExecuteTest {
protected:
    // A state of the window, how the operator and the service bring it about from the one
    // before, and the commands it offers.
    struct Step {
        const char* state;
        std::function<testing::AssertionResult()> reach;
        Row row;
    };

    int SequencerState() const { return w->audition().Sequencer().state(); }

    // The sequencer has reached `state` and the window has handled everything up to it.
    testing::AssertionResult Handled(TfrmExecute* x, std::function<bool()> state) {
        if (!PumpUntil([&] { return state() && !x->IsWaiting(); }) || !DrainPosted())
            return testing::AssertionFailure() << "the sequencer stays in state " << SequencerState()
                                               << ", the window in " << x->WindowState();
        return testing::AssertionSuccess();
    }

    // A whole run of two trials, from the registration to the saved results, walked with the
    // user's controls while the service holds each reply back for a look at the window.
    void WalkTheRun(bool fullRights) {
        MakeProject(2);
        // The run waits at its first trial's start for longer than the walk takes; Stop
        // ends it there.
        SetWaits(600.0, 0.1, 0.1);
        ui->messages.clear();
        if (!fullRights)
            service->SetReply("userAuth", "API_RESULT=0,USER_AUTH=1");
        const auto joined = std::make_shared<std::atomic<bool>>(false);
        service->SetHandler("returnTestResult", [joined](const fake::FakeRequest&) {
            return fake::FakeReply::Text(joined->load() ? "ANSWERER_ID=S1,QUESTION_NUM=0,ANSWER=" : "");
        });
        HeldReply registration(*service, "startTest");
        HeldReply announcement(*service, "prepareTest");
        HeldReply end(*service, "endTest");
        HeldReply save(*service, "saveTestResult");
        using testing::AssertionFailure;
        using testing::AssertionSuccess;
        TfrmExecute* x = nullptr;
        const auto click = [&x](const char* name) { Ctl<QAbstractButton>(*x, name)->click(); };
        const auto sentAndWaiting = [&](const char* operation) {
            if (!PumpUntil([&] { return service->Count(operation) == 1; }))
                return AssertionFailure() << operation << " did not reach the service";
            if (!x->IsWaiting())
                return AssertionFailure() << "the window does not wait for " << operation;
            return AssertionSuccess();
        };
        // The held reply let go and taken by the window.
        const auto answered = [&](HeldReply& reply, const char* what) {
            reply.Release();
            if (!Answered(x) || !DrainPosted())
                return AssertionFailure() << "the " << what << "'s reply was not taken";
            return AssertionSuccess();
        };
        const auto playing = [this] { return SequencerState() == ExecTimedWait; };
        const Row play = {0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0};

        const Step steps[] = {
            {"registration held back",
             [&] {
                 x = Start();
                 if (!x)
                     return AssertionFailure() << "no test-run window";
                 return sentAndWaiting("startTest");
             },
             {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1}},
            {"registered, nobody joined",
             [&] {
                 if (const auto taken = answered(registration, "registration"); !taken)
                     return taken;
                 // The poll asks again only once its last reply is handled: the window has
                 // seen that nobody joined.
                 if (!PumpUntil([&] { return service->Count("returnTestResult") >= 2; }) || !DrainPosted())
                     return AssertionFailure() << "the answerer poll does not ask";
                 return AssertionSuccess();
             },
             {0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1}},
            {"an answerer joined",
             [&] {
                 *joined = true;
                 if (!PumpUntil([&] { return Answers(x)->Cell(1, 1) == "S1"; }) || !DrainPosted())
                     return AssertionFailure() << "S1 is not shown";
                 return AssertionSuccess();
             },
             {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1}},
            {"pass announced, reply held back",
             [&] {
                 AnswerDialog(x, nullptr);
                 click("btnExecute");
                 return sentAndWaiting("prepareTest");
             },
             {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
            {"pass ready",
             [&] {
                 if (const auto taken = answered(announcement, "announcement"); !taken)
                     return taken;
                 if (x->WindowState() != ExecWindowReady)
                     return AssertionFailure() << "the window is in state " << x->WindowState();
                 return AssertionSuccess();
             },
             {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
            // Before the sequencer's first message a second Play would start the pass again.
            {"Play clicked, the sequencer not heard from yet",
             [&] {
                 click("sbtnPlay");
                 return AssertionSuccess();
             },
             {0, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny, kAny}},
            {"playing", [&] { return Handled(x, playing); }, play},
            {"Cancel Repeat pressed and released",
             [&] {
                 auto* button = Ctl<QToolButton>(*x, "tbtnRepeat");
                 QAction* key = Ctl<QAction>(*x, "actExecCtrlCancelRepeat");
                 const struct {
                     const char* how;
                     QObject* control;
                     bool on;
                 } presses[] = {{"button", button, true}, {"button", button, false}, {"F8", key, true},
                                {"F8", key, false},       {"button", button, true},  {"F8", key, false},
                                {"F8", key, true},        {"button", button, false}};
                 int n = 0;
                 for (const auto& p : presses) {
                     ++n;
                     if (p.control == button)
                         button->click();
                     else
                         key->trigger();
                     const bool flag = w->audition().Sequencer().cancelRepeat();
                     if (flag != p.on || button->isChecked() != p.on)
                         return AssertionFailure()
                                << "press " << n << " (" << p.how << "): the sequencer's flag " << flag
                                << ", the button checked " << button->isChecked() << ", expected " << p.on;
                 }
                 return Handled(x, playing);
             },
             play},
            {"paused",
             [&] {
                 click("sbtnSuspend");
                 return Handled(x, [this] { return SequencerState() == ExecTrialPaused; });
             },
             {1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0}},
            {"playing again",
             [&] {
                 click("sbtnPlay");
                 return Handled(x, playing);
             },
             play},
            {"stopping, the end held back",
             [&] {
                 click("sbtnStop");
                 const testing::AssertionResult waiting = sentAndWaiting("endTest");
                 if (!waiting)
                     return waiting;
                 if (!DrainPosted())
                     return AssertionFailure() << "the window does not handle its events";
                 // Stop ends the run only once the service has ended it.
                 if (!playing())
                     return AssertionFailure() << "the sequencer left its wait: state " << SequencerState();
                 return AssertionSuccess();
             },
             {0, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0}},
            // The run's answers are not kept yet: Save is offered.
            {"run ended",
             [&] {
                 end.Release();
                 return Handled(x, [&] {
                     return (SequencerState() == ExecIdle || SequencerState() == ExecScheduleEnded) &&
                            x->WindowState() == ExecWindowIdle;
                 });
             },
             {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1}},
            {"saving, reply held back",
             [&] {
                 ui->answers = {UiServices::Answer::Yes};
                 click("btnSave");
                 // The question is the first message of the walk.
                 if (ShownTexts() != QStringList{"Is the experimental result kept?"})
                     return AssertionFailure() << "shown: " << ShownTexts().join(" | ").toStdString();
                 return sentAndWaiting("saveTestResult");
             },
             {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1}},
            {"saved",
             [&] {
                 if (const auto taken = answered(save, "save"); !taken)
                     return taken;
                 if (x->ResultsUnsaved())
                     return AssertionFailure() << "the results are still to be saved";
                 return AssertionSuccess();
             },
             {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1}},
        };
        for (const Step& step : steps) {
            const testing::AssertionResult reached = step.reach();
            ASSERT_TRUE(reached) << "row '" << step.state << "' was not reached";
            Row expected = step.row;
            // The options are offered to a user with full rights only.
            if (!fullRights && expected[kOption] != kAny)
                expected[kOption] = 0;
            const std::string differences = Differences(*x, expected);
            EXPECT_TRUE(differences.empty()) << "row '" << step.state << "': " << differences;
        }
        EXPECT_EQ(ShownTexts(), QStringList{"Is the experimental result kept?"}) << "and no other message";
    }
};

TEST_F(ExecuteCommandTableTest, EveryCommandFollowsTheWindowsState) {
    WalkTheRun(true);
}

TEST_F(ExecuteCommandTableTest, ARestrictedUserIsNeverOfferedTheOptions) {
    WalkTheRun(false);
}
