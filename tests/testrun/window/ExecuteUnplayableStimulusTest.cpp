// A stimulus whose file cannot play: a project that holds one does not start, and one
// damaged after the start stops the run; either way the operator is told which file and
// why.
#include "BlockedReads.h"
#include "ExecuteFixture.h"
#include "FindControl.h"

#include <QFileInfo>
#include <QToolButton>

namespace {

class ExecuteUnplayableStimulusTest : public ExecuteTest {
protected:
    // Overwrites the work copy of stimulus number with a file whose block align is 0.
    void Damage(int number) {
        WavLayout misaligned = WavLayout::pcm(2, 44100, 16);
        misaligned.blockAlign = 0;
        ASSERT_TRUE(WriteWav(WorkFile(number), misaligned, PatternBytes(4000)));
    }
    QString WorkFile(int number) const {
        return w->Project().GetWorkFolder() + (*w->Project().GetStimuli())[number - 1].fileName;
    }
    // The test start names the file it checked; a run names the stimulus as the list
    // shows it, by its number and the file it was taken from.
    QString Refusal(int number) const {
        return QStringLiteral("This device cannot play \"%1\".\n"
                              "Its block align is 0 bytes, but 2 channels of 16 bits take 4.")
            .arg((*w->Project().GetStimuli())[number - 1].fileName);
    }
    QString ListedRefusal(int number) const {
        return QStringLiteral("This device cannot play stimulus %1 \"%2\".\n"
                              "Its block align is 0 bytes, but 2 channels of 16 bits take 4.")
            .arg(number)
            .arg(QFileInfo((*w->Project().GetStimuli())[number - 1].orgFileName).fileName());
    }
};

} // namespace

TEST_F(ExecuteUnplayableStimulusTest, AProjectHoldingOneDoesNotStartAndSaysWhy) {
    MakeProject(1);
    Damage(3);
    ui->messages.clear();
    EXPECT_EQ(Start(), nullptr);
    EXPECT_EQ(ShownTexts(), QStringList{"There is no project which it can execute.\n" +
                                        QStringLiteral("This device cannot play stimulus 3 \"three.wav\".\n"
                                                       "Its block align is 0 bytes, but 2 channels of 16 "
                                                       "bits take 4.")});
    EXPECT_EQ(w->TestRunWindow(), nullptr);
}

// A start whose stimuli lie on a drive that stopped answering: their checks wait side by
// side while the window answers, so the start costs one bound, not one per stimulus; it is
// refused naming each stimulus its trials present as the list shows it. A second start
// while the reads are still out is refused at once, with no further read waiting.
TEST_F(ExecuteUnplayableStimulusTest, StimuliOnADriveThatDoesNotAnswerCostTheStartOneBound) {
    MakeProject(2);
    CProject& p = w->Project();
    for (int number : {1, 2, 4})
        ASSERT_FALSE(
            p.SetStimulusFile(number - 1, Wav(QStringLiteral("s%1.wav").arg(number), 4410), false).isEmpty());
    p.GetSchedule(0)->trials[1].stimuli = {1, 4};
    ReopenProject();
    tamvik_test::BlockedReads blocked(tamvik_test::InFolder(w->Project().GetWorkFolder()));
    ui->messages.clear();
    Ctl<QAction>(*w, "actExecShow")->trigger();
    EXPECT_TRUE(PumpUntil([&] { return blocked.Held() == 5 && w->IsWaiting(); }))
        << "the window was held while the stimuli were checked one after another";
    ASSERT_TRUE(PumpUntil([&] { return !w->IsWaiting(); }));
    EXPECT_EQ(w->TestRunWindow(), nullptr);
    const QString told =
        QStringLiteral("There is no project which it can execute.\n"
                       "This device cannot play stimulus 1 \"s1.wav\", stimulus 3 \"three.wav\", stimulus 4 "
                       "\"s4.wav\", stimulus 5 \"five.wav\".\n"
                       "Its reads do not return: the disk or network drive that holds it does "
                       "not answer.");
    EXPECT_EQ(ShownTexts(), QStringList{told});

    ui->messages.clear();
    EXPECT_EQ(Start(), nullptr);
    EXPECT_EQ(ShownTexts(), QStringList{told});
    EXPECT_EQ(blocked.Held(), 5) << "a stimulus whose read is still out was read again";
}

TEST_F(ExecuteUnplayableStimulusTest, OneDamagedAfterTheStartStopsTheRunAndIsNamed) {
    MakeProject(2, {2, 3});
    SetWaits(0.1, 0.1, 0.1);
    service->SetReply("returnTestResult", "ANSWERER_ID=S1,QUESTION_NUM=1,ANSWER=2");
    TfrmExecute* x = Start();
    ASSERT_NE(x, nullptr) << ShownTexts().join(" | ").toStdString();
    ASSERT_TRUE(PumpUntil([&] { return Ctl<QPushButton>(*x, "btnExecute")->isEnabled(); }));
    AnswerDialog(x, nullptr);
    Ctl<QPushButton>(*x, "btnExecute")->click();
    ASSERT_TRUE(Answered(x));
    ASSERT_EQ(x->WindowState(), ExecWindowReady) << ShownTexts().join(" | ").toStdString();

    // Trial 1 plays stimulus 3, then 5, whose file is damaged meanwhile.
    Damage(5);
    ui->messages.clear();
    x->findChild<QToolButton*>("sbtnPlay")->click();
    ASSERT_TRUE(PumpUntil([&] { return x->WindowState() == ExecWindowIdle; }));
    EXPECT_EQ(ShownTexts(), QStringList{ListedRefusal(5)});
    EXPECT_NE(x->StatusText(1), QStringLiteral("Internal error occurred.")) << "the cause is known";
    for (const auto& r : service->Requests())
        EXPECT_FALSE(r.operation == "enforcementTest" && r.Field("QUESTION_NUM") == "2") << "trial 2 ran";
}
