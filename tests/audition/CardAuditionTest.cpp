// The stimulus card's audition on the low-latency path, through libvantrel.so and its
// null driver.
#include "AuditionFixture.h"
#include "FindControl.h"

#include "CardUnit.h"

#include <QAction>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

namespace {

constexpr uint32_t Rate = 192000;

} // namespace

class CardAuditionTest : public AuditionTest {
protected:
    TfrmCard* card() const { return w->findChild<TfrmCard*>(QStringLiteral("frmCard")); }

    // The card shown through the list's command on stimulus number.
    // Once the check of a playable stimulus's copy has shown its format: no read of the card's
    // own is still out when a test stops the drive.
    void ShowCard(int number, bool playable = true) {
        Ctl<StringGrid>(*w, "asgdStimulus")->SetCurrentCell(2, number);
        ASSERT_TRUE(PumpUntil([&] { return Ctl<QAction>(*w, "actStmListShowCard")->isEnabled(); }));
        Ctl<QAction>(*w, "actStmListShowCard")->trigger();
        ASSERT_TRUE(PumpUntil([&] { return card()->isVisible(); }));
        if (playable) {
            ASSERT_TRUE(PumpUntil([&] { return card()->Shown().rate > 0; }));
        }
    }

    void Listen() {
        ASSERT_TRUE(Ctl<QPushButton>(*card(), "btnListen")->isEnabled());
        Ctl<QPushButton>(*card(), "btnListen")->click();
        ASSERT_TRUE(PumpUntil([&] { return w->Run().cardPlaying; }))
            << ShownTexts().join(" | ").toStdString();
        // Its file is read before the play begins.
        ASSERT_TRUE(PumpUntil([&] { return !card()->Playback().IsStarting(); }));
    }

    // A report of the library, handled as the card's message loop would.
    void Report(uint32_t msg, int kind, int channel, intptr_t lParam) {
        PostedMessageEvent event(msg, (intptr_t(kind) << 16) | channel, lParam);
        QCoreApplication::sendEvent(card(), &event);
    }
};

// A mono stimulus goes to the first two channels of the stored order, sample for sample,
// and the card is idle again once the library reports the end.
TEST_F(CardAuditionTest, MonoStimulusPlaysOnTheOrderedOutputsAndEnds) {
    const std::vector<uint8_t> data = PatternBytes(40000 * 2, 9);
    StoreChannelOrder(QStringLiteral("Null Device"), {3, 2, 0, 1, 4, 5, 6, 7});
    ChooseOutputDevice(QStringLiteral("Null Device"));
    MakeProject({{WavLayout::pcm(1, Rate, 16), data}});
    ShowCard(1);
    Listen();
    EXPECT_TRUE(Ctl<QProgressBar>(*card(), "pgsCheck")->isVisible());
    EXPECT_TRUE(Ctl<QPushButton>(*card(), "btnStop")->isEnabled());
    ASSERT_TRUE(PumpUntil([&] { return !w->Run().cardPlaying; }));
    EXPECT_EQ(card()->Playback().ChannelMap(), (std::vector<int>{3, 2}));
    EXPECT_EQ(Played(3, 40000 * 2), data);
    EXPECT_EQ(Played(2, 40000 * 2), data);
    EXPECT_FALSE(Ctl<QProgressBar>(*card(), "pgsCheck")->isVisible());
    EXPECT_TRUE(Ctl<QPushButton>(*card(), "btnListen")->isEnabled());
    EXPECT_TRUE(ShownTexts().isEmpty()) << ShownTexts().join(" | ").toStdString();
}

TEST_F(CardAuditionTest, ProgressStopAndCloseOfTheCardsOwnPlayback) {
    MakeProject({{WavLayout::pcm(1, 44100, 16), PatternBytes(44100 * 2, 3)},
                 {WavLayout::pcm(2, Rate, 16), PatternBytes(size_t(Rate) * 3 * 4, 4)}});
    ShowCard(1);
    Listen();
    // Half a second played of a one-second file; reports of other outputs do not count.
    Report(WM_ASIO_OUTPUT_EVENT, VANTREL_OUTPUT_POSITION, 0, 500);
    EXPECT_EQ(Ctl<QProgressBar>(*card(), "pgsCheck")->value(), 50);
    Report(WM_ASIO_OUTPUT_EVENT, VANTREL_OUTPUT_POSITION, 1, 900);
    EXPECT_EQ(Ctl<QProgressBar>(*card(), "pgsCheck")->value(), 50);
    Ctl<QPushButton>(*card(), "btnStop")->click();
    EXPECT_EQ(VANTREL_IsWorking(), 0);
    ASSERT_TRUE(PumpUntil([&] { return !w->Run().cardPlaying; }));
    EXPECT_TRUE(Ctl<QPushButton>(*card(), "btnListen")->isEnabled());
    EXPECT_FALSE(Ctl<QPushButton>(*card(), "btnStop")->isEnabled());

    // Closing the card while it plays ends that playback.
    Ctl<QToolButton>(*card(), "sbtnNext")->click();
    ASSERT_TRUE(PumpUntil([&] { return card()->windowTitle().endsWith(QLatin1String("2/10")); }));
    Listen();
    card()->close();
    EXPECT_EQ(VANTREL_IsWorking(), 0);
    ASSERT_TRUE(PumpUntil([&] { return !w->Run().cardPlaying; }));
    EXPECT_FALSE(card()->isVisible());
    EXPECT_TRUE(ShownTexts().isEmpty()) << ShownTexts().join(" | ").toStdString();
}

// The card's playback of a stimulus whose reads stop (its network drive gone) holds up
// neither the card nor its Stop, which ends the play while the read is still out; the
// card is idle when it names the stimulus as the list shows it. Another stimulus plays
// whole on the card meanwhile: the stuck reader is set aside.
TEST_F(CardAuditionTest, AStimulusWhoseReadsStopHoldsUpNeitherTheCardNorItsStop) {
    // At 48 kHz a block of the library lasts two seconds: what it holds when the read
    // stops outlasts the Stop.
    MakeProject({{WavLayout::pcm(2, 48000, 16), PatternBytes(48000 * 16 * 4, 4)},
                 {WavLayout::pcm(2, 48000, 16), PatternBytes(4800 * 4, 5)}});
    tamvik_test::BlockedReads gate(w->Project().GetWorkFolder() + QStringLiteral("S1.wav"), false, HeldRead);
    std::vector<bool> playingAtMessage;
    ProbeMessages([&] {
        playingAtMessage.push_back(card()->Playing() || Ctl<QPushButton>(*card(), "btnStop")->isEnabled());
    });
    ShowCard(1);
    Listen();
    gate.Arm();
    const auto playing = [&] { return w->Run().cardPlaying; };
    EXPECT_TRUE(GoesOnWhileHeld(*card(), gate, playing)) << "the card waited for the read";
    ASSERT_TRUE(playing()) << "the library ran dry before the Stop";
    Ctl<QPushButton>(*card(), "btnStop")->click();
    ASSERT_TRUE(PumpUntil([&] { return !playing(); }));
    EXPECT_TRUE(GoesOnWhileHeld(*card(), gate, playing)) << "Stop waited for the read";
    EXPECT_EQ(ShownTexts(), QStringList{NoAnswerText(1, QStringLiteral("S1.wav"))});
    EXPECT_EQ(playingAtMessage, std::vector<bool>{false}) << "the message came before the card was idle";
    EXPECT_FALSE(Ctl<QPushButton>(*card(), "btnStop")->isEnabled());

    ASSERT_TRUE(PumpUntil([&] { return card()->findChild<QToolButton*>("sbtnNext")->isEnabled(); }));
    card()->findChild<QToolButton*>("sbtnNext")->click();
    ASSERT_TRUE(PumpUntil(
        [&] { return card()->Shown().number == 2 && Ctl<QPushButton>(*card(), "btnListen")->isEnabled(); }));
    Listen();
    ASSERT_TRUE(PumpUntil([&] { return !playing(); }));
    EXPECT_EQ(ShownTexts(), QStringList{NoAnswerText(1, QStringLiteral("S1.wav"))}) << "no new message";
    EXPECT_EQ(card()->Playback().SentFrames(), 4800u) << "stimulus 2 played whole";
    EXPECT_GT(gate.Held(), 0) << "the read of stimulus 1 was still out";
    EXPECT_FALSE(gate.Expired());
    gate.Release();
}

// The card shares the reader with the main window: closing it while the main window
// auditions must not take the reader from under that audition.
TEST_F(CardAuditionTest, ClosingTheCardLeavesTheMainWindowsAuditionAlone) {
    // Longer than the reader's ring, so that the reader is still at work at the close.
    const std::vector<uint8_t> data = PatternBytes(size_t(Rate) * 3 * 4, 5);
    MakeProject({{WavLayout::pcm(2, Rate, 16), data}});
    ShowCard(2, false);
    ListenToStimuli(1, 1);
    ASSERT_TRUE(PumpUntil([&] { return State() == ExecListStimulus && VANTREL_IsWorking() == 1; }));
    EXPECT_FALSE(Ctl<QLineEdit>(*card(), "edtComment")->isEnabled())
        << "no editing on the card while the window auditions";
    EXPECT_FALSE(Ctl<QToolButton>(*card(), "sbtnNext")->isEnabled());
    card()->close();
    ASSERT_TRUE(RunToIdle());
    EXPECT_EQ(Played(0, size_t(Rate) * 3 * 2), Channel16(data, 2, 0));
    // Afterwards the card offers what its stimulus allows.
    EXPECT_TRUE(Ctl<QToolButton>(*card(), "sbtnNext")->isEnabled());
    EXPECT_EQ(Ctl<QPushButton>(*card(), "btnListen")->isEnabled(),
              !Ctl<QLineEdit>(*card(), "edtDataFile")->text().isEmpty());
    EXPECT_TRUE(ShownTexts().isEmpty()) << ShownTexts().join(" | ").toStdString();
}

// A file without samples would play for no time: Listen refuses it and nothing plays.
TEST_F(CardAuditionTest, AFileWithoutSamplesIsNotPlayed) {
    MakeProject({{WavLayout::pcm(1, 44100, 16), {}}});
    ShowCard(1, false);
    ASSERT_TRUE(Ctl<QPushButton>(*card(), "btnListen")->isEnabled());
    Ctl<QPushButton>(*card(), "btnListen")->click();
    ASSERT_TRUE(PumpUntil([&] { return !ShownTexts().isEmpty() && !w->Run().cardPlaying; }));
    EXPECT_EQ(ShownTexts(), QStringList{"It cannot play back this file."});
    EXPECT_EQ(VANTREL_IsWorking(), 0);
    EXPECT_FALSE(Ctl<QProgressBar>(*card(), "pgsCheck")->isVisible());
}
