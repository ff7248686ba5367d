// Every command of the result window in each state a user reaches: each one offered there
// must do something the user sees, unless it is known to have nothing to do.
#include "CommandSweep.h"
#include "ResultWindowFixture.h"

#include "CountEditor.h"
#include "IniFile.h"

#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <iostream>

using command_sweep::Command;

namespace {

// Where the user clicked last.
enum class Place {
    List,          // a row of the experiment's result list
    Subject,       // a subject's column of the result data
    Questionnaire, // a respondent of the questionnaire's data
    Schedule       // the schedule page of the detail pages
};

// What the project holds, what the user did with its results and where he clicked last.
struct ResultState {
    const char* name;
    int method = 3;
    bool results = true; // experiment results
    bool sets = false;   // questionnaire results
    Place place = Place::List;
    bool totaled = false; // the totals of the selected results shown (training: by subject)
    int deleted = 0;      // 1: the first result deleted before; 2: all experiment results
    QStringList silent;   // offered commands that rightly do nothing the user sees
};

void PrintTo(const ResultState& s, std::ostream* os) {
    *os << s.name;
}

// Two sets of three respondents who answered two items.
void AddQuestionnaireSets(CProject& project) {
    for (int set = 0; set < 2; ++set) {
        tamvik::IniFile ini;
        const QString section = CQuestionnaireResults::Section;
        ini.WriteInteger(section, "NRESULTS", 3);
        for (int i = 0; i < 3; ++i)
            ini.WriteString(section, QString("RESULT%1").arg(i),
                            QString("%1,-1,a%2,b%2").arg(set * 10 + i).arg(i));
        CQuestionnaireResults* results = project.AddQuestionnaireResults();
        results->Load(ini);
        results->GetQuestionnaire()->SetTermCount(2);
    }
}

} // namespace

class ResultSweepTest : public ResultViewerTest, public ::testing::WithParamInterface<ResultState> {
protected:
    void SetUp() override {
        ResultViewerTest::SetUp();
        ui.reset();
        sweepUi = new command_sweep::SweepUi;
        ui.reset(sweepUi);
    }

    // A new main window with a saved project as the state says, its results opened by the
    // result command and brought into the state as a user brings them there.
    TfrmResult* Build(const ResultState& s) {
        r = nullptr;
        w.reset();
        MakeWindow();
        {
            CProject project;
            EXPECT_TRUE(project.New());
            project.SetMethod(s.method);
            project.GetGeneral()->title = QStringLiteral("results");
            if (s.results)
                AddThreeResults(project, s.method);
            if (s.sets)
                AddQuestionnaireSets(project);
            project.SetFileName(root->file(QStringLiteral("sweep.tmv")));
            EXPECT_TRUE(project.Save());
        }
        if (!w->LoadProject(root->file(QStringLiteral("sweep.tmv"))))
            return nullptr;
        Find<QAction>("actExecResult")->trigger();
        r = w->Results().ResultWindow();
        if (!r || !QTest::qWaitForWindowExposed(r))
            return nullptr;
        auto* list = Ctl<StringGrid>(*r, "asgdRstList");
        if (s.deleted == 1) {
            list->setFocus();
            ClickCell(list, 1, 1);
            ui->answers.push_back(UiServices::Answer::Yes);
            Ctl<QAction>(*r, "actDelRstList")->trigger();
        } else if (s.deleted == 2) {
            ui->answers.push_back(UiServices::Answer::Yes);
            Ctl<QAction>(*r, "actDelRstAll")->trigger();
        }
        if (s.totaled) {
            list->setFocus();
            ClickCell(list, 1, 1, Qt::ControlModifier);
            TotalWith([](TfrmRstDlg* dialog) {
                Ctl<QRadioButton>(*dialog, "rdbTrnType2")->click();
                Ctl<QPushButton>(*dialog, "btnOK")->click();
            });
        }
        switch (s.place) {
        case Place::List:
            list->setFocus();
            ClickCell(list, 1, list->RowCount() - 1);
            break;
        case Place::Subject:
            Ctl<StringGrid>(*r, "asgdRstData")->setFocus();
            ClickCell(Ctl<StringGrid>(*r, "asgdRstData"), 1, 2);
            break;
        case Place::Questionnaire:
            if (!Ctl<QToolButton>(*r, "sbtnQuestion")->isChecked())
                QTest::mouseClick(Ctl<QToolButton>(*r, "sbtnQuestion"), Qt::LeftButton);
            Ctl<StringGrid>(*r, "asgdQstData")->setFocus();
            ClickCell(Ctl<StringGrid>(*r, "asgdQstData"), 2, 2);
            break;
        case Place::Schedule: {
            auto* pages = Ctl<QTabWidget>(*r, "pgeOtherList");
            QTest::mouseClick(
                pages->tabBar(), Qt::LeftButton, Qt::NoModifier,
                pages->tabBar()->tabRect(pages->indexOf(Ctl<QWidget>(*r, "shtSchedule"))).center());
            break;
        }
        }
        sweepUi->messages.clear();
        return DrainPosted() ? r : nullptr;
    }

    // Everything a user can use in the window: its buttons, the number arrows of the totals
    // and the items of the export and print menus. The pop-up menu of the grids holds the
    // tool bar's commands again.
    static std::vector<Command> Commands(QWidget& window) {
        std::vector<Command> commands;
        for (QToolButton* b : window.findChildren<QToolButton*>()) {
            if (b->objectName().isEmpty() || b->window() != &window || b->menu() ||
                (b->defaultAction() && b->defaultAction()->menu()))
                continue;
            commands.push_back({b->objectName(), [b] { return b->isVisible() && b->isEnabled(); },
                                [b] { QTest::mouseClick(b, Qt::LeftButton); }, b->objectName()});
        }
        for (UpDown* arrows : window.findChildren<UpDown*>()) {
            const QList<QToolButton*> buttons = arrows->findChildren<QToolButton*>();
            for (int i = 0; i < buttons.size(); ++i) {
                QToolButton* b = buttons[i];
                commands.push_back(
                    {arrows->objectName() + (i == 0 ? QStringLiteral("/up") : QStringLiteral("/down")),
                     [b] { return b->isVisible() && b->isEnabled(); },
                     [b] { QTest::mouseClick(b, Qt::LeftButton); },
                     {}});
            }
        }
        for (const char* menu : {"popExport", "popPrint"})
            command_sweep::AddMenuItems(commands, Ctl<QMenu>(window, menu), [] { return true; });
        return commands;
    }

    // What the user sees outside the window: the dialogs answered and the project's results.
    QString Outside() const {
        CProject& p = w->Project();
        int subjects = 0;
        for (int i = 0; i < p.GetResponseCount(); ++i)
            subjects += int(p.GetResponse(i)->terminalResponses.size());
        return sweepUi->Shown() + QStringLiteral(" results=%1 sets=%2 subjects=%3 modified=%4")
                                      .arg(p.GetResponseCount())
                                      .arg(p.GetQuestionnaireResultsCount())
                                      .arg(subjects)
                                      .arg(w->IsModified());
    }

    command_sweep::SweepUi* sweepUi = nullptr;
};

TEST_P(ResultSweepTest, EveryOfferedCommandDoesSomethingTheUserSees) {
    const ResultState& s = GetParam();
    const auto findings = command_sweep::Sweep(
        [&]() -> QWidget* { return Build(s); }, Commands, [this] { return Outside(); },
        // Every command of the window answers at once; the bound only waits for a fault.
        [](const std::function<bool()>& seen) { return PumpUntilOwn(seen, 1000); }, [] { DrainPosted(); });
    command_sweep::ExpectEveryCommandActs(findings, s.name, s.silent);
}

std::string StateName(const ::testing::TestParamInfo<ResultState>& info) {
    return info.param.name;
}

// The view button of the view shown: pressing it again keeps the view.
const QString kExecShown = QStringLiteral("sbtnExec");
const QString kQuestionShown = QStringLiteral("sbtnQuestion");
// The down arrow of the number control at its first number.
const QString kFirstNumber = QStringLiteral("updNumber/down");

INSTANTIATE_TEST_SUITE_P(
    States, ResultSweepTest,
    ::testing::Values(
        ResultState{"ExperimentOnly", 3, true, false, Place::List, false, 0, {kExecShown}},
        ResultState{"ExperimentSubject", 3, true, false, Place::Subject, false, 0, {kExecShown}},
        ResultState{"SdExperiment", 1, true, false, Place::List, false, 0, {kExecShown}},
        ResultState{"QuestionnaireOnly", 3, false, true, Place::Questionnaire, false, 0, {kQuestionShown}},
        ResultState{"BothOnExperiment", 3, true, true, Place::List, false, 0, {kExecShown}},
        ResultState{"BothOnQuestionnaire", 3, true, true, Place::Questionnaire, false, 0, {kQuestionShown}},
        ResultState{"Totaled", 3, true, false, Place::List, true, 0, {kExecShown}},
        // The number control stands at its first number.
        ResultState{"TrainingTotaled", 0, true, false, Place::List, true, 0, {kExecShown, kFirstNumber}},
        ResultState{"SdTotaled", 1, true, false, Place::List, true, 0, {kExecShown}},
        ResultState{"SchedulePage", 3, true, false, Place::Schedule, false, 0, {kExecShown}},
        ResultState{"AfterDeletingAResult", 3, true, false, Place::List, false, 1, {kExecShown}},
        ResultState{"AfterDeletingAllExperimentResults",
                    3,
                    true,
                    true,
                    Place::Questionnaire,
                    false,
                    2,
                    {kQuestionShown}}),
    StateName);
