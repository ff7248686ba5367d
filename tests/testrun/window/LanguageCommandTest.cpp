// The language command of the main window against the windows that keep the language they
// were made in: it is offered exactly while no test-run window is open and the result
// window is not shown, whatever the order in which the user opens and closes them.
#include "ExecuteFixture.h"

#include "Crsp.h"
#include "ResultUnit.h"

#include <QMenu>
#include <QTest>

namespace {

enum class Step { Run, CloseRun, Results, CloseResults };

struct Sequence {
    const char* name;
    std::vector<std::pair<Step, bool>> steps; // each step, then whether the language is offered
};

} // namespace

TEST_F(ExecuteTest, TheLanguageIsOfferedOnceTheTestRunAndResultWindowsAreClosed) {
    MakeProject(1);
    {
        // A stored result, so that Run > Results has something to show.
        CResponse* response = w->Project().AddResponse();
        response->date = 45000.0;
        CTerminalResponse subject;
        subject.id = 1;
        subject.id2 = 0;
        subject.answers = {QStringLiteral("2")};
        response->terminalResponses.push_back(subject);
    }
    ReopenProject();
    ShowWindow();
    QAction* language = Ctl<QMenu>(*w, "mnuViewLanguage")->menuAction();
    QAction* results = Ctl<QAction>(*w, "mnuExecResult");
    ASSERT_TRUE(language->isEnabled());

    const auto act = [&](Step step) {
        switch (step) {
        case Step::Run: {
            TfrmExecute* x = Start();
            ASSERT_NE(x, nullptr) << ShownTexts().join(" | ").toStdString();
            ASSERT_TRUE(Answered(x));
            break;
        }
        case Step::CloseRun:
            // Close is held while the window's requests are under way.
            ASSERT_TRUE(
                PumpUntil([&] { return Ctl<QPushButton>(*w->TestRunWindow(), "btnEnd")->isEnabled(); }));
            QTest::mouseClick(Ctl<QPushButton>(*w->TestRunWindow(), "btnEnd"), Qt::LeftButton);
            ASSERT_TRUE(PumpUntil([&] { return w->TestRunWindow() == nullptr && !w->IsWaiting(); }));
            break;
        case Step::Results:
            ASSERT_TRUE(PumpUntil([&] { return results->isEnabled(); })) << "Run > Results is not offered";
            results->trigger();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(w->Results().ResultWindow()));
            break;
        case Step::CloseResults:
            // As its title bar's close button asks.
            ASSERT_TRUE(w->Results().ResultWindow()->close());
            break;
        }
    };
    const Sequence sequences[] = {
        {"the run closed, then the results",
         {{Step::Run, false}, {Step::CloseRun, true}, {Step::Results, false}, {Step::CloseResults, true}}},
        {"the results closed, then the run",
         {{Step::Results, false}, {Step::CloseResults, true}, {Step::Run, false}, {Step::CloseRun, true}}},
        // The run takes the result window out of its way; it is opened again afterwards.
        {"the results open as the run starts",
         {{Step::Results, false},
          {Step::Run, false},
          {Step::CloseRun, true},
          {Step::Results, false},
          {Step::CloseResults, true}}},
    };
    const char* const names[] = {"run", "close the run", "results", "close the results"};
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        for (const auto& [step, offered] : sequence.steps) {
            SCOPED_TRACE(names[int(step)]);
            ASSERT_NO_FATAL_FAILURE(act(step));
            EXPECT_EQ(language->isEnabled(), offered);
        }
    }
}
