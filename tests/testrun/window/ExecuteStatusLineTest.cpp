// The test-run window's status line follows its facts: the rule by itself over the states
// and events that decide it, and the window through whole passes against the stand-in
// service, from the announced pass to the requests that follow the pass's end.
#include "ExecuteFixture.h"
#include "FindControl.h"

#include "RunWindowCommands.h"
#include "SimulatedSubjects.h"

#include <QToolButton>
#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using fake::FakeReply;

namespace {

// The status as the rule gives it, in one readable line: "IDS_17 cause", or "" for none.
std::string Shown(const RunWindowStatus& status) {
    std::string out = status.key ? status.key : "";
    if (!status.detail.isEmpty())
        out += " " + status.detail.toStdString();
    return out;
}

struct FactsCase {
    const char* what;
    RunWindowFacts facts;
    const char* shown;
};

RunWindowFacts Facts(ExecuteWindowState state, PassPhase phase = PassPhase::None) {
    RunWindowFacts f;
    f.windowState = state;
    f.phase = phase;
    f.answerers = true;
    return f;
}

RunWindowFacts With(RunWindowFacts f, const std::function<void(RunWindowFacts&)>& change) {
    change(f);
    return f;
}

void Outage(RunWindowFacts& f) {
    f.serviceOutage = true;
    f.outageCause = QStringLiteral("down");
}

} // namespace

TEST(RunWindowStatusTest, TheStatusFollowsTheFacts) {
    const FactsCase cases[] = {
        // The window states.
        {"waiting for answerers", With(Facts(ExecWaitingAnswerers), [](auto& f) { f.answerers = false; }),
         "IDS_48"},
        {"an answerer joined", Facts(ExecWaitingAnswerers), ""},
        {"idle", Facts(ExecWindowIdle), ""},
        {"ready", Facts(ExecWindowReady), "IDS_52"},
        {"running", Facts(ExecWindowRunning), "IDS_54"},
        {"the sequencer begins the pass", Facts(ExecWindowRunning, PassPhase::Starting), "IDS_54"},
        {"preparing the experiment (terminals)", Facts(ExecPreparingExperiment), "IDS_49"},
        {"preparing IDs (terminals)", Facts(ExecPreparingIds), "IDS_49"},
        {"registering IDs (terminals)", Facts(ExecRegisteringIds), "IDS_50"},
        {"ending (terminals)", Facts(ExecWindowEnding), "IDS_53"},
        {"the questionnaire (terminals)", Facts(ExecReceivingQuestionnaire), ""},
        // The pass.
        {"announcing", Facts(ExecWindowIdle, PassPhase::Announcing), "PreparingExperiment"},
        {"Stop waits for the service", Facts(ExecWindowRunning, PassPhase::Stopping), "IDS_53"},
        {"Stop before Play waits", Facts(ExecWindowReady, PassPhase::Stopping), "IDS_53"},
        {"the sequencer ends the stopped pass",
         With(Facts(ExecWindowRunning), [](auto& f) { f.stopOrdered = true; }), "IDS_53"},
        {"late answers awaited", Facts(ExecWindowRunning, PassPhase::AwaitingAnswers),
         "WaitingForLateAnswers"},
        {"the stopped pass's answers awaited",
         With(Facts(ExecWindowRunning, PassPhase::AwaitingAnswers), [](auto& f) { f.stopOrdered = true; }),
         "WaitingForLateAnswers"},
        {"the pass is complete",
         With(Facts(ExecWindowRunning), [](auto& f) { f.passEnd = PassEnd::Complete; }), ""},
        {"trials lack answers",
         With(Facts(ExecWindowRunning), [](auto& f) { f.passEnd = PassEnd::Incomplete; }), "IDS_25"},
        {"Stop ended the pass", With(Facts(ExecWindowRunning), [](auto& f) { f.passEnd = PassEnd::Stopped; }),
         "IDS_26"},
        {"Stop ended the pass, whose trials lack answers",
         With(Facts(ExecWindowRunning), [](auto& f) { f.passEnd = PassEnd::StoppedIncomplete; }),
         "(message: stopped with answers missing)"},
        {"a trial's stimulus did not play",
         With(Facts(ExecWindowRunning), [](auto& f) { f.passEnd = PassEnd::NotPresented; }),
         "(message: stopped with a trial not presented)"},
        {"no list of the pass confirmed a trial's answers",
         With(Facts(ExecWindowIdle), [](auto& f) { f.passEnd = PassEnd::Unconfirmed; }),
         "(message: answers not confirmed)"},
        {"Stop ended the pass, and no list confirmed a trial's answers",
         With(Facts(ExecWindowIdle), [](auto& f) { f.passEnd = PassEnd::StoppedUnconfirmed; }),
         "(message: stopped with answers not confirmed)"},
        // An outage of the answer requests.
        {"outage while waiting for answerers",
         With(Facts(ExecWaitingAnswerers),
              [](auto& f) {
                  f.answerers = false;
                  Outage(f);
              }),
         "IDS_17 down"},
        {"outage while running", With(Facts(ExecWindowRunning), Outage), "IDS_17 down"},
        {"outage while late answers are awaited",
         With(Facts(ExecWindowRunning, PassPhase::AwaitingAnswers), Outage), "IDS_17 down"},
        {"outage while the stopped pass's answers are awaited",
         With(Facts(ExecWindowRunning, PassPhase::AwaitingAnswers),
              [](auto& f) {
                  Outage(f);
                  f.stopOrdered = true;
              }),
         "IDS_17 down"},
        {"outage once idle", With(Facts(ExecWindowIdle), Outage), "IDS_17 down"},
        {"outage under a Stop", With(Facts(ExecWindowRunning, PassPhase::Stopping), Outage), "IDS_53"},
        {"outage as the pass ends incomplete",
         With(Facts(ExecWindowRunning),
              [](auto& f) {
                  Outage(f);
                  f.passEnd = PassEnd::Incomplete;
              }),
         "IDS_25"},
        {"outage as the stopped pass ends",
         With(Facts(ExecWindowRunning),
              [](auto& f) {
                  Outage(f);
                  f.passEnd = PassEnd::Stopped;
              }),
         "IDS_26"},
        // Refused steps and a missing registration.
        {"a refused step while running", With(Facts(ExecWindowRunning), [](auto& f) { f.runFailure = true; }),
         "IDS_17"},
        {"a refused step in an outage",
         With(Facts(ExecWindowRunning),
              [](auto& f) {
                  Outage(f);
                  f.runFailure = true;
              }),
         "IDS_17"},
        {"a refused Play when ready", With(Facts(ExecWindowReady), [](auto& f) { f.runFailure = true; }),
         "IDS_17"},
        {"no run registered",
         With(Facts(ExecWindowIdle),
              [](auto& f) {
                  f.answerers = false;
                  f.unregistered = {"IDS_55", QStringLiteral("http://host/W0001/startTest: E00031")};
              }),
         "IDS_55 http://host/W0001/startTest: E00031"},
    };
    for (const FactsCase& c : cases)
        EXPECT_EQ(Shown(DeriveRunWindowStatus(c.facts)), c.shown) << c.what;
}

namespace {

// How the subjects of a case answer.
enum class Answering {
    AtOnce, // every answer is there from the first fetch
    Late,   // after the trial's end, in time for the wait after the pass
    Never,
};

struct StatusCase {
    const char* name;
    Answering answering;
    bool outage; // the service fails every answer request from Play on, until after the pass
    bool stop;   // Stop while the run waits for the operator after trial 1; else Play on
    // The texts the status line shows from the announced pass on, in order; kOutage stands
    // for the outage with its cause.
    std::vector<const char*> trail;
};

void PrintTo(const StatusCase& c, std::ostream* os) {
    *os << c.name;
}

const char* const kOutage = "<outage: Internal error occurred. ...500...>";
const char* const kReady = "Completion of experiment preparation. It starts with \"Play\".";
const char* const kRunning = "Experiment in progress...";
const char* const kEnding = "Waiting for end...";
const char* const kStopped = "It discontinued.";
const char* const kWaiting = "Waiting for the answers still on their way...";
// The same text where the wait is as short as one fetch: a loaded machine may show it, an idle
// one may end the wait before the event loop turns.
const char* const kBriefWaiting = "?Waiting for the answers still on their way...";
const char* const kIncomplete = "There is a place where response has not been even.";
const char* const kStoppedIncomplete = "It discontinued. There is a place where response has not been even.";

const std::string kAnswers =
    "ANSWERER_ID=S01,QUESTION_NUM=1,ANSWER=2\nANSWERER_ID=S02,QUESTION_NUM=1,ANSWER=2\n"
    "ANSWERER_ID=S01,QUESTION_NUM=2,ANSWER=2\nANSWERER_ID=S02,QUESTION_NUM=2,ANSWER=2";

const StatusCase kStatusCases[] = {
    {"OutageDuringAPass", Answering::AtOnce, true, false, {kReady, kRunning, kOutage, kIncomplete, ""}},
    {"OutageDuringAPassEndedByStop",
     Answering::AtOnce,
     true,
     true,
     {kReady, kRunning, kOutage, kEnding, kOutage, kStoppedIncomplete, kOutage, ""}},
    {"LateAnswers", Answering::Late, false, false, {kReady, kRunning, kWaiting, ""}},
    {"IncompleteTrials", Answering::Never, false, false, {kReady, kRunning, kWaiting, kIncomplete, ""}},
    {"Stop", Answering::AtOnce, false, true, {kReady, kRunning, kEnding, kBriefWaiting, kStopped, ""}},
};

// The texts the status line has shown, each once in a row, as the event loop turns.
class StatusTrail {
public:
    explicit StatusTrail(TfrmExecute* window) : x(window) { Sample(); }

    void Sample() {
        QString text = x->StatusText(1);
        if (text.startsWith(QStringLiteral("Internal error occurred. ")) &&
            text.contains(QStringLiteral("500")))
            text = QString::fromLatin1(kOutage);
        if (texts.isEmpty() || texts.back() != text)
            texts << text;
    }
    // Until `done` holds, looking at the status line all along.
    bool PumpUntil(const std::function<bool()>& done) {
        return tamvik_test::PumpUntil([&] {
            Sample();
            return done();
        });
    }
    QString Last() const { return texts.back(); }
    QStringList texts;

private:
    TfrmExecute* x;
};

} // namespace

class StatusLineTest : public ExecuteTest, public ::testing::WithParamInterface<StatusCase> {
protected:
    void SetUp() override {
        ExecuteTest::SetUp();
        // Short stimuli: a trial takes a fraction of the time its subjects take to answer.
        stimulusFrames[0] = stimulusFrames[1] = 2205;
    }
    void TearDown() override {
        ExecuteTest::TearDown();
        subjects.reset();
    }
    void Subjects(std::chrono::milliseconds late) {
        subjects = std::make_unique<fake::SimulatedSubjects>(
            *service, 2,
            [](int) {
                return fake::AnswerStyle{0, 3, 1, 3};
            },
            [](fake::SavedRun) {},
            fake::SimulatedSubjects::Timing{std::chrono::milliseconds(50), late, true});
    }
    int State() const { return w->audition().Sequencer().state(); }
    std::unique_ptr<fake::SimulatedSubjects> subjects;
};

// The status line at each step of a pass: outage, late answers, incomplete trials and Stop,
// each followed by what the window asks the service after the pass.
TEST_P(StatusLineTest, TheStatusLineFollowsThePass) {
    const StatusCase& c = GetParam();
    MakeProject(2);
    SetWaits(0.0, 0.0, 0.1);
    // The run waits for the operator before trial 2.
    w->Project().GetSchedule(0)->trials[1].startWait = -1;
    ReopenProject();
    if (c.answering == Answering::AtOnce)
        service->SetReply("returnTestResult", kAnswers);
    else
        Subjects(c.answering == Answering::Late ? std::chrono::milliseconds(1500) : std::chrono::minutes(10));
    TfrmExecute* x = Start();
    ASSERT_NE(x, nullptr) << ShownTexts().join(" | ").toStdString();
    ASSERT_TRUE(PumpUntil([&] { return Cell(x, 1, 1) == "S02" && Cell(x, 2, 1) == "S01"; }));
    AnswerDialog(x, nullptr);
    Ctl<QPushButton>(*x, "btnExecute")->click();
    ASSERT_TRUE(Answered(x));
    ASSERT_EQ(x->WindowState(), ExecWindowReady);

    StatusTrail trail(x);
    if (c.outage)
        service->SetReply("returnTestResult", FakeReply::Status(500, "down"));
    QToolButton* play = x->findChild<QToolButton*>("sbtnPlay");
    play->click();
    ASSERT_TRUE(trail.PumpUntil([&] { return State() == ExecOperatorWait && play->isEnabled(); }));
    const auto passOver = [&] {
        return x->WindowState() == ExecWindowIdle && (State() == ExecIdle || State() == ExecScheduleEnded);
    };
    if (c.stop) {
        // Held until the trail has seen the window wait for the service's end of the run.
        service->SetReply("endTest",
                          FakeReply::Delayed(std::chrono::minutes(10), "API_RESULT=0,API_MESSAGE="));
        x->findChild<QToolButton*>("sbtnStop")->click();
        ASSERT_TRUE(trail.PumpUntil([&] { return service->Count("endTest") == 1; }));
        service->ReleaseHeld();
        ASSERT_TRUE(trail.PumpUntil(passOver));
        ASSERT_TRUE(x->PollsAnswerers()) << "Stop resumes the answerer poll";
    } else {
        play->click();
        ASSERT_TRUE(trail.PumpUntil(passOver));
    }
    // The requests after the pass: the answerer poll that Stop resumed, through the outage
    // and once the service answers again.
    const auto polls = [&](size_t more) {
        const size_t until = service->Count("returnTestResult") + more;
        return trail.PumpUntil(
            [&] { return !x->PollsAnswerers() || service->Count("returnTestResult") >= until; });
    };
    ASSERT_TRUE(polls(2));
    if (c.outage)
        service->SetReply("returnTestResult", kAnswers);
    ASSERT_TRUE(polls(2));
    ASSERT_TRUE(DrainPosted());
    trail.Sample();
    QStringList expected;
    for (const char* text : c.trail) {
        if (text == kBriefWaiting) {
            if (trail.texts.contains(QString::fromUtf8(kWaiting)))
                expected << QString::fromUtf8(kWaiting);
        } else {
            expected << QString::fromUtf8(text);
        }
    }
    EXPECT_EQ(trail.texts, expected) << "shown: " << trail.texts.join(" | ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Passes, StatusLineTest, ::testing::ValuesIn(kStatusCases),
                         [](const ::testing::TestParamInfo<StatusCase>& info) {
                             return std::string(info.param.name);
                         });
