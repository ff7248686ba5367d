#pragma once

// The test-run window against the stand-in's simulated subjects: their answers, the passes
// that ask for them and what the service holds of them.
#include "ExecuteFixture.h"
#include "FindControl.h"

#include "PanelStatusBar.h"
#include "ReplyRecord.h"
#include "RunRecord.h"
#include "ServiceClient.h"
#include "ServiceForm.h"
#include "SimulatedSubjects.h"
#include "TextTable.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <map>
#include <mutex>

using fake::FakeReply;

inline const QString kWaiting = QStringLiteral("Waiting for the answers still on their way...");

// Answers by answerer ID and trial.
using AnswerMap = std::map<std::pair<QString, int>, QString>;

// The answer of an answerer and trial, empty when there is none.
inline std::string At(const AnswerMap& answers, const std::pair<QString, int>& cell) {
    const auto it = answers.find(cell);
    return it == answers.end() ? std::string() : it->second.toStdString();
}

class LateAnswersTest : public ExecuteTest {
protected:
    void SetUp() override {
        ExecuteTest::SetUp();
        // Short stimuli: a trial takes a fraction of the time its subjects take to answer.
        stimulusFrames[0] = stimulusFrames[1] = 2205;
    }

    void TearDown() override {
        if (w2) {
            CloseTestRunWindow(*w2);
            w2.reset();
        }
        // The service stops before the subjects whose handlers it runs go.
        ExecuteTest::TearDown();
        subjects.reset();
    }

    // Subjects of the stand-in who answer each trial `late` after its answer time is over,
    // the second twice as late: after the trial's own fetch of its answers, which follows
    // a second's pause. They answer the correct button but when (trial + subject) % 4 is 0.
    // `slow` false: `late` after the trial began. `repeatsDiffer`: a trial an earlier pass
    // played gets another answer.
    void Subjects(int count, std::chrono::milliseconds late, bool slow = true, bool repeatsDiffer = false) {
        Subjects(count,
                 fake::SimulatedSubjects::Timing{std::chrono::milliseconds(50), late, slow, repeatsDiffer});
    }
    void Subjects(int count, const fake::SimulatedSubjects::Timing& timing) {
        subjects = std::make_unique<fake::SimulatedSubjects>(
            *service, count,
            [](int) {
                return fake::AnswerStyle{0, 3, 1, 3};
            },
            [this](fake::SavedRun run) {
                std::lock_guard lock(keptMutex);
                kept.push_back(run.runSeq);
                saved.push_back(std::move(run));
            },
            timing);
    }

    // A started window of the main window with its `count` subjects joined (the latest in
    // front), the pass of every trial announced.
    TfrmExecute* ReadyToPlay(TfrmMain& main, int count = 2) {
        TfrmExecute* x = StartTestRun(main);
        EXPECT_NE(x, nullptr) << ShownTexts().join(" | ").toStdString();
        const auto joined = [&] {
            for (int col = 1; col <= count; ++col)
                if (Cell(x, col, 1) != QStringLiteral("S%1").arg(count + 1 - col, 2, 10, QLatin1Char('0')))
                    return false;
            return true;
        };
        if (!x || !PumpUntil(joined))
            return nullptr;
        AnswerDialog(x, nullptr);
        Ctl<QPushButton>(*x, "btnExecute")->click();
        EXPECT_TRUE(Answered(x));
        return x->WindowState() == ExecWindowReady ? x : nullptr;
    }

    // The pass is over and the window idle again.
    static bool PassOver(TfrmMain& main, TfrmExecute* x) {
        const int state = main.audition().Sequencer().state();
        return x->WindowState() == ExecWindowIdle && (state == ExecIdle || state == ExecScheduleEnded);
    }

    // Play, then until the pass is over.
    bool PlayThrough(TfrmMain& main, TfrmExecute* x) {
        x->findChild<QToolButton*>("sbtnPlay")->click();
        return PumpUntil([&] { return PassOver(main, x); });
    }

    // Every share the grid shows against what its cells give ("##0.00"): each trial row's
    // shown share, each answerer's over `played` trials, and the mean when it is shown.
    // Empty when all agree, else what differs.
    std::string FiguresAgainstCells(TfrmExecute* x, const std::vector<int>& played) const {
        StringGrid* g = Answers(x);
        const int percentCol = g->ColCount() - 2;
        const int correctCol = g->ColCount() - 1;
        const int percentRow = g->RowCount() - 1;
        const int answerers = g->ColCount() - 4;
        const auto share = [](int right, int of) { return QString::number(100.0 * right / of, 'f', 2); };
        std::string out;
        const auto expect = [&](int col, int row, const QString& want) {
            if (g->Cell(col, row) != want)
                out += "cell (" + std::to_string(col) + "," + std::to_string(row) + ") shows \"" +
                       g->Cell(col, row).toStdString() + "\" for \"" + want.toStdString() + "\"; ";
        };
        for (int row = 2; row < percentRow; ++row) {
            if (g->Cell(percentCol, row).isEmpty())
                continue;
            int right = 0;
            for (int col = 1; col <= answerers; ++col)
                right += g->Cell(col, row) == g->Cell(correctCol, row);
            expect(percentCol, row, share(right, answerers));
        }
        double sum = 0.0;
        for (int col = 1; col <= answerers && !played.empty(); ++col) {
            int right = 0;
            for (int trial : played)
                right += g->Cell(col, trial + 1) == g->Cell(correctCol, trial + 1);
            expect(col, percentRow, share(right, int(played.size())));
            sum += 100.0 * right / double(played.size());
        }
        if (!g->Cell(percentCol, percentRow).isEmpty())
            expect(percentCol, percentRow, QString::number(sum / answerers, 'f', 2));
        return out;
    }

    // The answers the stand-in gives now for run `seq` and trial `trial`.
    int AnswersGiven(const std::string& seq, int trial) const {
        tamvik::ServiceClient client;
        QString reply;
        if (!PostServiceForm(client, QString::fromStdString(service->OperationUrl("returnTestResult")),
                             {QStringLiteral("TEST_RUN_SEQ=") + QString::fromStdString(seq)}, reply)
                 .ok())
            return -1;
        ReplyRecordList records;
        ParseRecordListText(reply, records);
        int given = 0;
        for (const auto& [n, record] : records)
            given += ReplyValue(record, QStringLiteral("QUESTION_NUM")) == QString::number(trial);
        return given;
    }

    // The answers the stand-in gives now for run `seq`, by answerer ID and trial.
    AnswerMap ServiceAnswers(const std::string& seq) const {
        tamvik::ServiceClient client;
        QString reply;
        AnswerMap given;
        if (!PostServiceForm(client, QString::fromStdString(service->OperationUrl("returnTestResult")),
                             {QStringLiteral("TEST_RUN_SEQ=") + QString::fromStdString(seq)}, reply)
                 .ok())
            return given;
        ReplyRecordList records;
        ParseRecordListText(reply, records);
        for (const auto& [n, record] : records)
            given[{ReplyValue(record, QStringLiteral("ANSWERER_ID")),
                   ReplyValue(record, QStringLiteral("QUESTION_NUM")).toInt()}] =
                ReplyValue(record, QStringLiteral("ANSWER"));
        return given;
    }

    // The answers the grid shows, by answerer ID and trial.
    AnswerMap GridAnswers(TfrmExecute* x, int answerers, int trials) const {
        AnswerMap shown;
        for (int col = 1; col <= answerers; ++col)
            for (int trial = 1; trial <= trials; ++trial)
                shown[{Cell(x, col, 1), trial}] = Cell(x, col, trial + 1);
        return shown;
    }

    // The trials whose run reports since report `from` say they began.
    std::vector<int> TrialsBegun(size_t from) const {
        const std::vector<fake::FakeRequest> reports = service->Requests("enforcementTest");
        std::vector<int> begun;
        for (size_t i = from; i < reports.size(); ++i) {
            const int trial = std::stoi(reports[i].Field("QUESTION_NUM"));
            if (reports[i].Field("QUESTION_STATUS") == "2" &&
                std::find(begun.begin(), begun.end(), trial) == begun.end())
                begun.push_back(trial);
        }
        return begun;
    }

    // Execute with a range (empty: all trials) and the clear option as given.
    bool Prepare(TfrmExecute* x, const QString& range, bool clear) {
        AnswerDialog(x, [range, clear](TfrmExecDlg& d) {
            if (range.isEmpty()) {
                Ctl<QRadioButton>(d, "rdbAll")->click();
            } else {
                Ctl<QRadioButton>(d, "rdbRange")->click();
                Ctl<QLineEdit>(d, "edtRange")->setText(range);
            }
            Ctl<QCheckBox>(d, "chkClear")->setChecked(clear);
        });
        Ctl<QPushButton>(*x, "btnExecute")->click();
        return Answered(x) && x->WindowState() == ExecWindowReady;
    }

    // Play, and Stop once the pass's `stopIn`-th trial has begun (0: no Stop); until the
    // pass is over. The trials the pass began; `before` runs just before the Stop.
    std::vector<int> PlayPass(TfrmExecute* x, int stopIn, const std::function<void()>& before = nullptr) {
        const size_t reportsBefore = service->Requests("enforcementTest").size();
        statuses.clear();
        x->findChild<QToolButton*>("sbtnPlay")->click();
        if (stopIn > 0) {
            EXPECT_TRUE(PumpUntil([&] { return int(TrialsBegun(reportsBefore).size()) >= stopIn; }));
            if (before)
                before();
            x->findChild<QToolButton*>("sbtnStop")->click();
        }
        // The status that ends a pass shows until the window is idle.
        EXPECT_TRUE(PumpUntil([&] {
            if (statuses.isEmpty() || statuses.back() != x->StatusText(1))
                statuses << x->StatusText(1);
            return PassOver(*w, x);
        }));
        return TrialsBegun(reportsBefore);
    }

    std::vector<int> Kept() {
        std::lock_guard lock(keptMutex);
        return kept;
    }
    // The answers of the run the stand-in saved last, by answerer ID and trial.
    AnswerMap LastSaved() {
        std::lock_guard lock(keptMutex);
        AnswerMap answers;
        if (!saved.empty())
            for (const fake::SubjectAnswers& subject : saved.back().subjects)
                for (const auto& [trial, answer] : subject.byTrial)
                    answers[{QString::fromStdString(subject.subject), trial}] =
                        QString::fromStdString(answer);
        return answers;
    }

    std::unique_ptr<fake::SimulatedSubjects> subjects;
    QStringList statuses; // the status line through the last PlayPass, each text once in a row
    std::unique_ptr<TfrmMain> w2;
    std::mutex keptMutex;
    std::vector<int> kept;             // the runs the stand-in saved, in order
    std::vector<fake::SavedRun> saved; // the same, whole
};
