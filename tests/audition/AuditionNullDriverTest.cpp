// Audition in the main window on the low-latency path, through libvantrel.so and its
// null driver.
#include "AuditionFixture.h"
#include "BeforeState.h"
#include "FindControl.h"

#include "ExecuteUnit.h"
#include "Messages.h"
#include "StalledFiles.h"

#include <QAction>
#include <QTest>
#include <QToolButton>

using namespace std::chrono_literals;

namespace {

constexpr uint32_t Rate = 192000;

std::pair<WavLayout, std::vector<uint8_t>> Stereo(uint32_t frames, uint32_t seed) {
    return {WavLayout::pcm(2, Rate, 16), PatternBytes(size_t(frames) * 4, seed)};
}

// The first trial plays stimulus 1 and then waits for the operator; the schedule's
// audition command starts it.
class OperatorWaitTest : public AuditionTest {
protected:
    void ListenToOperatorWaitTrial() {
        CTrial& trial = w->Project().GetSchedule(0)->trials[0];
        trial.stimuli[0] = 1;
        trial.startWait = 0.0;
        trial.responseWait = -1.0;
        trial.correctAnswer = 1;
        w->Schedule().ShowSchedule(0);
        Ctl<StringGrid>(*w, "asgdSchedule")->SetSelection(QRect(QPoint(1, 1), QPoint(1, 1)));
        Trigger("actSdlListListen");
    }
};

} // namespace

// Stimuli 2 to 4: each is highlighted and played in turn, the commands are locked while
// it runs, and the selection and the idle commands come back at the end.
TEST_F(AuditionTest, ListPlayHighlightsEachStimulusAndRestoresTheWindow) {
    MakeProject({Stereo(20000, 1), Stereo(20000, 2), Stereo(20000, 3), Stereo(30000, 4), Stereo(20000, 5)});
    ListenToStimuli(2, 4);

    std::vector<int> highlighted;
    bool lockedWhilePlaying = false;
    ASSERT_TRUE(RunToIdle(tamvik_test::kHangMs, [&] {
        if (w->Run().playStimulusRow > 0 &&
            (highlighted.empty() || highlighted.back() != w->Run().playStimulusRow))
            highlighted.push_back(w->Run().playStimulusRow);
        if (State() == ExecListStimulus)
            lockedWhilePlaying = lockedWhilePlaying || (Ctl<QAction>(*w, "actExecCtrlSuspend")->isEnabled() &&
                                                        Ctl<QAction>(*w, "actExecCtrlStop")->isEnabled() &&
                                                        !Ctl<QAction>(*w, "actExecCtrlPlay")->isEnabled() &&
                                                        !Ctl<QAction>(*w, "actFileOpenPrj")->isEnabled());
    }));
    ASSERT_TRUE(DrainPosted());

    EXPECT_EQ(highlighted, (std::vector<int>{2, 3, 4}));
    EXPECT_TRUE(lockedWhilePlaying) << "the commands were not locked while a stimulus played";
    EXPECT_EQ(Ctl<StringGrid>(*w, "asgdStimulus")->Selection(), QRect(QPoint(1, 2), QPoint(2, 4)));
    EXPECT_TRUE(Ctl<StringGrid>(*w, "asgdStimulus")->ShowFocus());
    for (QAction* a : {Ctl<QAction>(*w, "actExecCtrlPlay"), Ctl<QAction>(*w, "actExecCtrlSuspend"),
                       Ctl<QAction>(*w, "actExecCtrlStop"), Ctl<QAction>(*w, "actExecCtrlCancelRepeat")})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_FALSE(IsCommandHeld(Ctl<QAction>(*w, "actFileOpenPrj"), CommandHold::Busy))
        << "the lock is lifted";
    EXPECT_TRUE(ShownTexts().isEmpty()) << ShownTexts().join(" | ").toStdString();

    // The last stream is stimulus 4, sample for sample.
    const std::vector<uint8_t> data = PatternBytes(30000 * 4, 4);
    EXPECT_EQ(Played(0, 30000 * 2), Channel16(data, 2, 0));
    EXPECT_EQ(Played(1, 30000 * 2), Channel16(data, 2, 1));
}

// A mono stimulus goes to the first two channels of the stored order.
TEST_F(AuditionTest, MonoStimulusPlaysTwiceOnTheOrderedOutputs) {
    const std::vector<uint8_t> data = PatternBytes(40000 * 2, 7);
    StoreChannelOrder(QStringLiteral("Null Device"), {3, 2, 0, 1, 4, 5, 6, 7});
    ChooseOutputDevice(QStringLiteral("Null Device"));
    MakeProject({{WavLayout::pcm(1, Rate, 16), data}});
    ListenToStimuli(1, 1);
    ASSERT_TRUE(RunToIdle());
    EXPECT_EQ(w->audition().Playback().ChannelMap(), (std::vector<int>{3, 2}));
    EXPECT_EQ(Played(3, 40000 * 2), data);
    EXPECT_EQ(Played(2, 40000 * 2), data);
}

// Abort stops the sound at once and pauses the run; Play plays the trial again from its
// start; Stop ends the run. The stop that Abort caused does not move the run on.
TEST_F(AuditionTest, ScheduleRunAbortResumeAndStop) {
    MakeProject({Stereo(Rate * 3, 11)});
    CSchedule* schedule = w->Project().GetSchedule(0);
    CTrial& trial = schedule->trials[0];
    trial.stimuli[0] = 1;
    trial.startWait = 0.0;
    trial.responseWait = 0.0;
    trial.repeatCount = 1;
    trial.correctAnswer = 1;
    w->Schedule().ShowSchedule(0);
    Ctl<StringGrid>(*w, "asgdSchedule")->SetSelection(QRect(QPoint(1, 1), QPoint(1, 1)));
    Trigger("actSdlListListen");
    ASSERT_TRUE(ShownTexts().isEmpty()) << ShownTexts().join(" | ").toStdString();

    const auto sounding = [&] { return State() == ExecTrialStimulus && VANTREL_IsWorking() == 1; };
    ASSERT_TRUE(PumpUntil(sounding)) << "the trial's stimulus did not start";
    EXPECT_EQ(w->Run().playColumn, Ctl<StringGrid>(*w, "asgdSchedule")->FixedCols() + 2);
    EXPECT_EQ(w->Run().playRow, 1);
    EXPECT_EQ(w->Run().playStimulusRow, 1);
    EXPECT_TRUE(Ctl<QAction>(*w, "actExecCtrlCancelRepeat")->isEnabled())
        << "cancel repeat belongs to a schedule run";

    Trigger("actExecCtrlSuspend");
    EXPECT_EQ(VANTREL_IsWorking(), 0) << "Abort must silence the stimulus at once";
    EXPECT_FALSE(w->Run().suspending);
    ASSERT_TRUE(PumpUntil([&] { return State() == ExecTrialPaused; }));
    // The stop that Abort caused arrives within a few of the library's 20 ms watchdog ticks.
    EXPECT_TRUE(StaysFalse([&] { return State() != ExecTrialPaused; }, 300))
        << "the stop caused by Abort moved the run on";
    EXPECT_TRUE(Ctl<QAction>(*w, "actExecCtrlPlay")->isEnabled());
    EXPECT_FALSE(Ctl<QAction>(*w, "actExecCtrlSuspend")->isEnabled());
    EXPECT_TRUE(Ctl<QAction>(*w, "actExecCtrlStop")->isEnabled());

    Trigger("actExecCtrlPlay");
    ASSERT_TRUE(PumpUntil(sounding)) << "the trial did not play again";
    EXPECT_LE(w->audition().Playback().SentFrames(), uint64_t(96000 + 48000))
        << "the trial plays again from its start";

    Trigger("actExecCtrlStop");
    EXPECT_EQ(VANTREL_IsWorking(), 0);
    ASSERT_TRUE(RunToIdle());
    EXPECT_NE(std::find(recorder.states.begin(), recorder.states.end(), int(ExecScheduleEnded)),
              recorder.states.end());
    EXPECT_EQ(w->Run().playColumn, -1);
    EXPECT_EQ(w->Run().playRow, -1);
    EXPECT_TRUE(Ctl<StringGrid>(*w, "asgdSchedule")->ShowFocus());
    EXPECT_TRUE(ShownTexts().isEmpty()) << ShownTexts().join(" | ").toStdString();
}

// Continue outside a halt, and Abort or Stop while idle, do nothing and show nothing.
TEST_F(AuditionTest, PlayControlsDoNothingWhenThereIsNothingToControl) {
    Trigger("actExecCtrlPlay");
    Trigger("actExecCtrlSuspend");
    Trigger("actExecCtrlStop");
    EXPECT_FALSE(w->Run().suspending);
    EXPECT_EQ(State(), ExecIdle);
    EXPECT_TRUE(ShownTexts().isEmpty());
}

// A stimulus with 8-bit samples, which the low-latency library does not take, is refused
// before the audition starts, and the window names the device; nothing reaches the library.
TEST_F(AuditionTest, EightBitStimulusIsRefusedBeforeTheAuditionStarts) {
    MakeProject({{WavLayout::pcm(2, 48000, 8), PatternBytes(48000 * 2, 3)}, Stereo(20000, 2)});
    ListenToStimuli(1, 2);
    EXPECT_EQ(ShownTexts(),
              QStringList{QStringLiteral("This device cannot play stimulus 1 \"S1.wav\".\n"
                                         "The output device \"Null Device\" takes no samples of 8 bits.\n"
                                         "Choose another output device in Tools > Option Settings > Play.")});
    EXPECT_EQ(State(), ExecIdle) << "the audition did not start";
    EXPECT_EQ(VANTREL_IsWorking(), 0);
    EXPECT_EQ(w->audition().Playback().SentFrames(), 0u);
    EXPECT_TRUE(StartFails(1)) << "the play refuses it too";
}

// A project holding a file whose header no output plays (made elsewhere) is refused
// before the audition starts; one damaged while the audition plays stops it. Either way
// the window names the file and its cause.
TEST_F(AuditionTest, AStimulusThatCannotBeReadIsNamedWithItsCause) {
    WavLayout misaligned = WavLayout::pcm(2, Rate, 16);
    misaligned.blockAlign = 0;
    MakeProject({{misaligned, PatternBytes(4000, 3)}, Stereo(Rate * 2, 4), Stereo(20000, 5)});
    ListenToStimuli(1, 3);
    EXPECT_EQ(ShownTexts(), QStringList{QStringLiteral("This device cannot play stimulus 1 \"S1.wav\".\n"
                                                       "Its block align is 0 bytes, but 2 channels of 16 "
                                                       "bits take 4.")});
    EXPECT_EQ(State(), ExecIdle) << "the audition did not start";

    ui->messages.clear();
    ListenToStimuli(2, 3);
    ASSERT_TRUE(PumpUntil([&] { return State() == ExecListStimulus && w->Run().playStimulusRow == 2; }));
    ASSERT_TRUE(WriteWav(w->Project().GetWorkFolder() + QStringLiteral("S3.wav"),
                         WavLayout::extensible(2, Rate, 16, WavLayout::SubFormat::Other),
                         PatternBytes(4000, 5)));
    ASSERT_TRUE(RunToIdle());
    EXPECT_EQ(ShownTexts(), QStringList{QStringLiteral("This device cannot play stimulus 3 \"S3.wav\".\n"
                                                       "Its sample format, 0xFFFE "
                                                       "{12345678-0000-0010-8000-00AA00389B71}, is neither "
                                                       "PCM nor IEEE float.")});
    EXPECT_FALSE(Ctl<QAction>(*w, "actExecCtrlStop")->isEnabled()) << "the audition is over";
}

// A stimulus whose reads stop while it plays (its network drive gone) holds up neither
// the window nor Stop: the window goes on handling events, Stop ends the play while the
// read is still out, the window leaves the playing state and then names the stimulus as
// the list shows it. Another stimulus plays whole meanwhile: the stuck reader is set aside.
TEST_F(AuditionTest, AStimulusWhoseReadsStopWhilePlayingHoldsUpNeitherTheWindowNorStop) {
    // At 48 kHz a block of the library lasts two seconds: what it holds when the read
    // stops outlasts the Stop.
    MakeProject({{WavLayout::pcm(2, 48000, 16), PatternBytes(48000 * 16 * 4, 1)},
                 {WavLayout::pcm(2, 48000, 16), PatternBytes(4800 * 4, 2)}});
    tamvik_test::BlockedReads gate(w->Project().GetWorkFolder() + QStringLiteral("S1.wav"), false, HeldRead);
    std::vector<bool> playingAtMessage;
    // The sequencer's thread posts the list's end before it is idle again: either is a
    // window that has left the playing state.
    ProbeMessages([&] {
        playingAtMessage.push_back(Ctl<QAction>(*w, "actExecCtrlStop")->isEnabled() ||
                                   (State() != ExecIdle && State() != ExecListEnded));
    });
    ListenToStimuli(1, 1);
    ASSERT_TRUE(PumpUntil([&] { return State() == ExecListStimulus && VANTREL_IsWorking() == 1; }));
    gate.Arm();
    const auto playing = [&] { return State() == ExecListStimulus; };
    EXPECT_TRUE(GoesOnWhileHeld(*w, gate, playing)) << "the window waited for the read";
    ASSERT_TRUE(playing()) << "the library ran dry before the Stop";
    Trigger("actExecCtrlStop");
    ASSERT_TRUE(PumpUntil([&] { return State() == ExecIdle && !ShownTexts().isEmpty(); }));
    EXPECT_TRUE(GoesOnWhileHeld(*w, gate, playing)) << "Stop waited for the read";
    ASSERT_TRUE(DrainPosted());
    EXPECT_EQ(ShownTexts(), QStringList{NoAnswerText(1, QStringLiteral("S1.wav"))});
    EXPECT_EQ(playingAtMessage, std::vector<bool>{false}) << "the message came before the window was idle";
    EXPECT_FALSE(Ctl<QAction>(*w, "actExecCtrlStop")->isEnabled()) << "the audition is over";

    // Stimulus 2 plays whole while the read of stimulus 1 is still out.
    ListenToStimuli(2, 2);
    ASSERT_TRUE(RunToIdle());
    EXPECT_EQ(ShownTexts(), QStringList{NoAnswerText(1, QStringLiteral("S1.wav"))}) << "no new message";
    EXPECT_EQ(w->audition().Playback().SentFrames(), 4800u) << "stimulus 2 played whole";
    EXPECT_GT(gate.Held(), 0) << "the read of stimulus 1 was still out";
    EXPECT_FALSE(gate.Expired());
    gate.Release();
}

// A play whose reads came back, but too late to keep it going (a drive too slow for
// it), ran dry before its last frame: it is not counted as heard. The list audition stops
// there and names the stimulus with that cause, distinct from reads that do not return.
TEST_F(AuditionTest, APlayThatRunsDryIsNotCountedAsHeard) {
    MakeProject({{WavLayout::pcm(2, 48000, 16), PatternBytes(48000 * 16 * 4, 1)},
                 {WavLayout::pcm(2, 48000, 16), PatternBytes(4800 * 4, 2)}});
    tamvik_test::BlockedReads gate(w->Project().GetWorkFolder() + QStringLiteral("S1.wav"), false);
    ReleaseWhenDry dry(gate);
    w->installEventFilter(&dry);
    ListenToStimuli(1, 2);
    ASSERT_TRUE(PumpUntil([&] { return State() == ExecListStimulus && VANTREL_IsWorking() == 1; }));
    gate.Arm();
    ASSERT_TRUE(PumpUntil([&] { return State() == ExecIdle && !ShownTexts().isEmpty(); }))
        << "the play was counted as heard";
    w->removeEventFilter(&dry);
    EXPECT_TRUE(dry.released);
    EXPECT_TRUE(SaidTooSlow(ShownTexts(), 1, QStringLiteral("S1.wav"), WavLayout::pcm(2, 48000, 16)));
    EXPECT_LT(w->audition().Playback().SentFrames(), 48000u * 16) << "stimulus 2 was not played";
    EXPECT_FALSE(gate.Expired());
}

// A drive that takes 200 ms for every read call, whatever its size (a network drive far
// away), still plays a stereo 48 kHz stimulus whole: the reader asks for enough at once.
TEST_F(AuditionTest, AStimulusOnASlowDrivePlaysWhole) {
    constexpr uint32_t frames = 48000 * 3;
    MakeProject({{WavLayout::pcm(2, 48000, 16), PatternBytes(size_t(frames) * 4, 1)}});
    tamvik_test::SlowReads slow(w->Project().GetWorkFolder() + QStringLiteral("S1.wav"), 200ms);
    ListenToStimuli(1, 1);
    ASSERT_TRUE(RunToIdle());
    EXPECT_TRUE(ShownTexts().isEmpty()) << ShownTexts().join(" | ").toStdString();
    EXPECT_EQ(w->audition().Playback().SentFrames(), frames) << "the play ran dry";
}

// A stimulus whose reads do not return before the audition starts costs the window a
// few seconds: the audition does not start, and the window names the file.
TEST_F(AuditionTest, AStimulusWhoseReadsDoNotReturnIsNamedBeforeTheAuditionStarts) {
    MakeProject({Stereo(20000, 1), Stereo(20000, 2)});
    tamvik_test::BlockedReads gate(w->Project().GetWorkFolder() + QStringLiteral("S1.wav"));
    ListenToStimuli(1, 2);
    EXPECT_FALSE(gate.Expired()) << "the window waited for the read";
    EXPECT_EQ(ShownTexts(), QStringList{NoAnswerText(1, QStringLiteral("S1.wav"))});
    EXPECT_EQ(State(), ExecIdle) << "the audition did not start";
    tamvik_test::LoopWatch loop;
    EXPECT_TRUE(StartFails(1)) << "the play refuses it while its read is out";
    EXPECT_LT(loop.LongestMs(), 1000) << "the play's start waited for the read";
    EXPECT_EQ(w->audition().Playback().SilentFile(), w->Project().GetWorkFolder() + QStringLiteral("S1.wav"));
    gate.Release();
}

// Opening a project reads its first stimulus's rate for the output (the device's rate, the
// warm-up of the first play) off the window thread: a drive that stopped answering holds
// the window up no part of the check's bound.
TEST_F(AuditionTest, AProjectWhoseFirstStimulusDoesNotAnswerOpensWhileTheWindowAnswers) {
    MakeProject({Stereo(20000, 1)});
    CProject& project = w->Project();
    project.SetFileName(root->file(QStringLiteral("project.tmv")));
    ASSERT_TRUE(project.Save()) << project.ErrorText().toStdString();
    // Armed once the archive holds the stimulus: the drive of the work folder stops.
    tamvik_test::BlockedReads gate(
        [](const QString& read) { return read.endsWith(QLatin1String("/S1.wav")); });
    tamvik_test::LoopWatch loop;
    ASSERT_TRUE(w->LoadProject(project.GetFileName()));
    ASSERT_TRUE(PumpUntil([&] {
        return StalledFiles::IsStalled(w->Project().GetWorkFolder() + QStringLiteral("S1.wav"));
    })) << "the check gave the read up";
    EXPECT_LT(loop.LongestMs(), 1000) << "the window waited for the read";
    EXPECT_GT(gate.Held(), 0);
    gate.Release();
}

// A Stop while a stimulus is still being read for its start ends the audition at once, with
// nothing to tell: nothing played. The start's read, still out, ends on its own, and the
// next Listen plays whole.
TEST_F(AuditionTest, AStopWhileAStimulusStartsEndsTheAuditionAndTheNextPlaysWhole) {
    constexpr uint32_t frames = 20000;
    MakeProject({Stereo(frames, 1), Stereo(frames, 2)});
    // The check before the audition reads the header (an open and a read); the drive stops
    // after it.
    tamvik_test::BlockedReads gate(w->Project().GetWorkFolder() + QStringLiteral("S1.wav"), true,
                                   std::chrono::milliseconds(tamvik_test::kHangMs), 2);
    tamvik_test::LoopWatch loop;
    w->show();
    w->activateWindow();
    auto* list = Ctl<StringGrid>(*w, "asgdStimulus");
    list->setFocus();
    ASSERT_TRUE(PumpUntil([&] { return list->hasFocus(); }));
    list->SetSelection(QRect(QPoint(1, 1), QPoint(2, 1)));
    ASSERT_TRUE(PumpUntil([&] { return Ctl<QAction>(*w, "actStmListListen")->isEnabled(); }));
    Trigger("actStmListListen");
    ASSERT_TRUE(PumpUntil([&] { return w->audition().Playback().IsStarting() && gate.Held() > 0; }));
    Trigger("actExecCtrlStop");
    ASSERT_TRUE(PumpUntil([&] { return State() == ExecIdle && !w->audition().IsBusy(); }));
    EXPECT_FALSE(w->audition().Playback().IsStarting());
    ASSERT_TRUE(DrainPosted());
    EXPECT_TRUE(ShownTexts().isEmpty()) << ShownTexts().join(" | ").toStdString();

    ListenToStimuli(2, 2);
    ASSERT_TRUE(RunToIdle());
    EXPECT_TRUE(ShownTexts().isEmpty()) << ShownTexts().join(" | ").toStdString();
    EXPECT_EQ(w->audition().Playback().SentFrames(), frames) << "stimulus 2 played whole";
    EXPECT_LT(loop.LongestMs(), 1000) << "the window waited for the read";
    gate.Release();
}

TEST_F(AuditionTest, StimulusNumberOutsideTheListFails) {
    MakeProject({Stereo(2000, 1)});
    EXPECT_FALSE(w->audition().PlayStimulus(0));
    EXPECT_FALSE(w->audition().PlayStimulus(w->Project().GetStimuli()->GetCount() + 1));
}

// Cancel repeat (F8 during a schedule run) toggles the tool button and the sequencer's flag
// together; the button does the same by itself.
TEST_F(OperatorWaitTest, CancelRepeatFollowsTheToolButton) {
    MakeProject({Stereo(20000, 14)});
    ListenToOperatorWaitTrial();
    ASSERT_TRUE(PumpUntil([&] { return Ctl<QAction>(*w, "actExecCtrlCancelRepeat")->isEnabled(); }));
    Trigger("actExecCtrlCancelRepeat");
    EXPECT_TRUE(Ctl<QToolButton>(*w, "tbtnRepeat")->isChecked());
    EXPECT_TRUE(w->audition().Sequencer().cancelRepeat());
    Ctl<QToolButton>(*w, "tbtnRepeat")->click();
    EXPECT_FALSE(Ctl<QToolButton>(*w, "tbtnRepeat")->isChecked());
    EXPECT_FALSE(w->audition().Sequencer().cancelRepeat());
    Trigger("actExecCtrlStop");
    ASSERT_TRUE(RunToIdle());
}

// The play commands answer their keys: F8 cancels the repetition, F7 stops the run.
TEST_F(OperatorWaitTest, TheKeysWorkThePlayControls) {
    MakeProject({Stereo(20000, 15)});
    w->show();
    w->activateWindow();
    ASSERT_TRUE(PumpUntil([&] { return w->isActiveWindow(); }));
    ListenToOperatorWaitTrial();
    ASSERT_TRUE(PumpUntil([&] { return Ctl<QAction>(*w, "actExecCtrlCancelRepeat")->isEnabled(); }));
    QTest::keyClick(w.get(), Qt::Key_F8);
    EXPECT_TRUE(Ctl<QToolButton>(*w, "tbtnRepeat")->isChecked());
    EXPECT_TRUE(w->audition().Sequencer().cancelRepeat());
    QTest::keyClick(w.get(), Qt::Key_F7);
    ASSERT_TRUE(RunToIdle());
    EXPECT_TRUE(ShownTexts().isEmpty()) << ShownTexts().join(" | ").toStdString();
}

namespace {

// A Stop or Abort given while the sequencer's request for a stimulus is still on its way to
// the window: of a stimulus list and of a schedule's trial.
struct LateRequestCase {
    const char* name;
    bool schedule;
    bool pause;
};

class LateStimulusRequestTest : public OperatorWaitTest,
                                public ::testing::WithParamInterface<LateRequestCase> {};

} // namespace

// The request the run has left is not played, nothing is said, and the run ends, or pauses
// and plays the stimulus once, whole, when it goes on.
TEST_P(LateStimulusRequestTest, TheRunHasLeftItAndItIsNotPlayed) {
    const LateRequestCase c = GetParam();
    constexpr uint32_t frames = Rate / 2;
    MakeProject({Stereo(frames, 16)});
    bool offered = false;
    BeforeState command(*w, c.schedule ? ExecTrialStimulus : ExecListStimulus, [&] {
        const char* action = c.pause ? "actExecCtrlSuspend" : "actExecCtrlStop";
        offered = Ctl<QAction>(*w, action)->isEnabled();
        Trigger(action);
    });
    if (c.schedule)
        ListenToOperatorWaitTrial();
    else
        ListenToStimuli(1, 1);
    ASSERT_TRUE(PumpUntil([&] { return command.Ran(); }));
    EXPECT_TRUE(offered) << "the command was not offered while the run went on";
    ASSERT_TRUE(DrainPosted());
    EXPECT_FALSE(w->audition().Playback().IsStarting()) << "a stimulus the run has left is starting";
    EXPECT_FALSE(w->audition().Playback().IsActive());
    if (c.pause) {
        const int paused = c.schedule ? ExecTrialPaused : ExecListPaused;
        ASSERT_TRUE(PumpUntil([&] { return State() == paused; }));
        EXPECT_EQ(w->audition().Playback().SentFrames(), 0u);
        ASSERT_TRUE(PumpUntil([&] { return Ctl<QAction>(*w, "actExecCtrlPlay")->isEnabled(); }));
        Trigger("actExecCtrlPlay");
        if (c.schedule) {
            ASSERT_TRUE(PumpUntil([&] {
                return State() == ExecOperatorWait && !w->audition().Playback().IsActive();
            }));
            Trigger("actExecCtrlStop");
        }
        ASSERT_TRUE(RunToIdle());
        EXPECT_EQ(w->audition().Playback().SentFrames(), frames) << "played once, whole";
    } else {
        // The run may have ended before the requests were handled.
        ASSERT_TRUE(PumpUntil([&] { return State() == ExecIdle; }));
        ASSERT_TRUE(DrainPosted());
        EXPECT_FALSE(w->audition().Playback().IsStarting());
        EXPECT_FALSE(w->audition().Playback().IsActive());
        EXPECT_EQ(w->audition().Playback().SentFrames(), 0u);
    }
    EXPECT_TRUE(ShownTexts().isEmpty()) << ShownTexts().join(" | ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Requests, LateStimulusRequestTest,
                         ::testing::Values(LateRequestCase{"ListStop", false, false},
                                           LateRequestCase{"ListPause", false, true},
                                           LateRequestCase{"TrialStop", true, false},
                                           LateRequestCase{"TrialPause", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AuditionTest, ViewPlayControlShowsAndHidesTheBar) {
    ASSERT_FALSE(Ctl<QWidget>(*w, "tlbPlayCtrl")->isHidden());
    Trigger("actViewPlayCtrl");
    EXPECT_TRUE(Ctl<QWidget>(*w, "tlbPlayCtrl")->isHidden());
    EXPECT_FALSE(Ctl<QAction>(*w, "actViewPlayCtrl")->isChecked());
    Trigger("actViewPlayCtrl");
    EXPECT_FALSE(Ctl<QWidget>(*w, "tlbPlayCtrl")->isHidden());
    EXPECT_TRUE(Ctl<QAction>(*w, "actViewPlayCtrl")->isChecked());
}

// Stop while the trial waits for the operator ends the run.
TEST_F(OperatorWaitTest, StopWhileWaitingForTheOperatorEndsTheRun) {
    MakeProject({Stereo(20000, 12)});
    ListenToOperatorWaitTrial();
    ASSERT_TRUE(PumpUntil([&] { return State() == ExecOperatorWait; }));
    EXPECT_TRUE(PumpUntil([&] { return Ctl<QAction>(*w, "actExecCtrlPlay")->isEnabled(); }))
        << "the window follows the state";
    Trigger("actExecCtrlStop");
    ASSERT_TRUE(RunToIdle());
    EXPECT_NE(std::find(recorder.states.begin(), recorder.states.end(), int(ExecScheduleEnded)),
              recorder.states.end());
    EXPECT_TRUE(ShownTexts().isEmpty()) << ShownTexts().join(" | ").toStdString();
}
