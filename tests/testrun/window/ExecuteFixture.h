#pragma once

#include "AlsaTestHome.h"
#include "FindControl.h"
#include "MainWindowFixture.h"
#include "TestRunClose.h"

#include "Cexectable.h"
#include "CountEditor.h"
#include "Cproject.h"
#include "Csch.h"
#include "ExecDlgUnit.h"
#include "ExecuteUnit.h"
#include "FakeService.h"
#include "OptionIni.h"
#include "StringGrid.h"
#include "WavWriter.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

// The fake answer service, known to Option.ini as the service of admin / secret, whose
// library folder is there.
inline std::unique_ptr<fake::FakeService> StartAnswerService(const TestDir& root) {
    auto service = std::make_unique<fake::FakeService>();
    EXPECT_TRUE(QDir().mkpath(root.file("library")));
    EXPECT_TRUE(SaveOptionSettings(root.file("library"), QString::fromStdString(service->BaseUrl()),
                                   QStringLiteral("admin"), QStringLiteral("secret"), QStringLiteral("0"),
                                   QString(), QString()));
    return service;
}

// The window's answer grid, as the operator sees it.
inline StringGrid* Answers(TfrmExecute* x) {
    return Ctl<StringGrid>(*x, "asgdResponse");
}

// Until the window no longer waits for the service: every step it chained is done. The
// window may be freed meanwhile (its close ends in deleteLater): then nothing waits.
inline bool Answered(TfrmExecute* x, int timeoutMs = tamvik_test::kHangMs) {
    const QPointer<TfrmExecute> window(x);
    return tamvik_test::PumpUntil([&] { return !window || !window->IsWaiting(); }, timeoutMs);
}

// The test command as the user gives it; the test-run window once the start has had its
// replies (null when it started nothing).
inline TfrmExecute* StartTestRun(TfrmMain& w, int timeoutMs = tamvik_test::kHangMs) {
    Ctl<QAction>(w, "actExecShow")->trigger();
    EXPECT_TRUE(tamvik_test::PumpUntil([&w] { return !w.IsWaiting(); }, timeoutMs))
        << "the start still waits";
    return w.TestRunWindow();
}

// Saves the main window's project through its Save command, as a user does; the project
// has its file name. False when the project stays modified.
inline bool SaveAsAUser(TfrmMain& w, const std::function<bool(const std::function<bool()>&)>& pumpUntil) {
    if (!w.IsModified())
        return true; // saved already: nothing is offered to save
    if (!pumpUntil([&w] { return Ctl<QAction>(w, "actFileSavePrj")->isEnabled(); }))
        return false;
    Ctl<QAction>(w, "actFileSavePrj")->trigger();
    // The archive is written on a worker.
    return pumpUntil([&w] { return !w.IsSaving(); }) && !w.IsModified();
}

// A main window with a training project that the fake answer service knows: stimuli 3
// and 5 last 1.50 s and 2.25 s; schedule "A" plays them in each of its trials.
class ExecuteTest : public MainWindowTest {
protected:
    // Stimuli play to ALSA's "default", which this configuration makes a silent file.
    void BeforeWindow() override { alsa = std::make_unique<AlsaTestHome>(); }
    std::unique_ptr<AlsaTestHome> alsa;

    void SetUp() override {
        MainWindowTest::SetUp();
        service = StartAnswerService(*root);
    }

    void TearDown() override {
        if (w)
            CloseTestRunWindow(*w);
        MainWindowTest::TearDown();
        service.reset();
    }

    QString Wav(const QString& name, uint32_t frames) {
        const QString path = root->file(name);
        std::vector<uint8_t> data(size_t(frames) * 2, 0);
        for (size_t i = 0; i < data.size(); i += 2)
            data[i] = 0x40; // not silent
        EXPECT_TRUE(WriteWav(path, WavLayout::pcm(1, 44100, 16), data));
        return path;
    }

    // A training project of `trials` trials (stimuli 3 then 5, interval 1.0, start wait 1.0,
    // limit 3.0, correct answers from `correct`), saved under `fileName`.
    void MakeProject(int trials, std::vector<int> correct = {2}, int method = 0) {
        NewProjectByMenu(method);
        CProject& p = w->Project();
        p.GetGeneral()->title = QStringLiteral("Listening");
        if (CExpTraining* training = p.GetExperimentParameter()->GetTraining())
            training->buttonLabels = {"a", "b", "c"};
        ASSERT_TRUE(p.SetStimulusCount(5));
        ASSERT_FALSE(p.SetStimulusFile(2, Wav("three.wav", stimulusFrames[0]), false).isEmpty());
        ASSERT_FALSE(p.SetStimulusFile(4, Wav("five.wav", stimulusFrames[1]), false).isEmpty());
        CSchedule* s = p.GetSchedule(0);
        s->SetTrialCount(trials);
        s->SetStimulusCount(2);
        for (int i = 0; i < trials; ++i) {
            CTrial& t = s->trials[size_t(i)];
            t.repeatCount = 1;
            t.startWait = 1.0;
            t.stimuli = {3, 5};
            t.intervals = {1.0};
            t.responseWait = 3.0;
            t.correctAnswer = correct[size_t(i) % correct.size()];
        }
        QDir().mkpath(root->file("tests"));
        p.SetFileName(root->file("tests/a+b.tmv"));
        ReopenProject();
        Ctl<QRadioButton>(*w, "rdbPlayON")->setChecked(true);
        Ctl<QRadioButton>(*w, "rdbJudgeOFF")->setChecked(true);
        Ctl<QRadioButton>(*w, "rdbCorrectON")->setChecked(true);
        Ctl<QRadioButton>(*w, "rdbYellowOFF")->setChecked(true);
        // The shortest feedback the options offer.
        SetSequencerOptionsByDialog(
            {.checkRepetition = false, .pauseEachStimulus = std::nullopt, .feedbackTenths = 1});
    }

    // Short runs: every wait of the schedule in seconds.
    void SetWaits(double start, double interval, double limit) {
        for (CTrial& t : w->Project().GetSchedule(0)->trials) {
            t.startWait = start;
            t.intervals = {interval};
            t.responseWait = limit;
        }
        // Before the start the project is shown again (the start takes the schedule from
        // the editor); a run under way reads its trials from the project.
        if (!w->TestRunWindow())
            ReopenProject();
    }

    // One stored result of the first schedule, so that the result window opens; shown once
    // the project is opened again.
    void AddStoredResult() {
        CResponse* result = w->Project().AddResponse();
        result->schedule = *w->Project().GetSchedule(0);
        CTerminalResponse subject;
        subject.id = 1;
        subject.answers = {QStringLiteral("1"), QStringLiteral("2")};
        result->terminalResponses.push_back(subject);
    }

    // The test command as the user gives it; the test-run window once the start has had
    // its replies (null when it started nothing).
    TfrmExecute* Start() { return StartTestRun(*w); }

    // Run > Questionnaire as the user gives it, with the item count typed first; returns once
    // the main window no longer waits on the start.
    void StartQuestionnaireRun(Qt::Key items) {
        auto* count = Ctl<CountEdit>(*w, "edtQstNum");
        count->selectAll();
        QTest::keyClick(count, items);
        QTest::keyClick(count, Qt::Key_Return);
        QAction* questionnaire = Ctl<QAction>(*w, "actExecQst");
        ASSERT_TRUE(PumpUntil([&] { return questionnaire->isEnabled(); }));
        questionnaire->trigger();
        ASSERT_TRUE(PumpUntil([&] { return !w->IsWaiting(); }));
    }

    std::vector<std::string> Operations() const {
        std::vector<std::string> ops;
        for (const auto& r : service->Requests())
            ops.push_back(r.operation);
        return ops;
    }

    // Answers the next Execute dialog with a choice made by `choose`, then OK or Cancel.
    void AnswerDialog(TfrmExecute* x, std::function<void(TfrmExecDlg&)> choose, bool ok = true) {
        QTimer::singleShot(0, x, [x, choose, ok] {
            TfrmExecDlg& d = *x->findChild<TfrmExecDlg*>();
            if (choose)
                choose(d);
            Ctl<QPushButton>(d, ok ? "btnOK" : "btnCancel")->click();
        });
    }

    QString Cell(TfrmExecute* x, int col, int row) const { return Answers(x)->Cell(col, row); }

    std::unique_ptr<fake::FakeService> service;
    // The lengths of stimuli 3 and 5 that MakeProject writes, in frames at 44.1 kHz.
    uint32_t stimulusFrames[2] = {66150, 99225};
};
