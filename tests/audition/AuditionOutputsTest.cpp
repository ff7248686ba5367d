// Audition in the main window on the wave-out path (the test ALSA PCMs) and once through a
// JACK server with the dummy backend.
#include "AlsaTestHome.h"
#include "AuditionFixture.h"
#include "CardUnit.h"
#include "FindControl.h"
#include "JackRecorder.h"
#include "JackServer.h"
#include "LoopWatch.h"
#include "ModalScript.h"
#include "OnJackServer.h"
#include "OptionUnit.h"
#include "PlayStarter.h"
#include "SingleInstance.h"
#include "SlowDrives.h"
#include "StalledFiles.h"
#include "UnplayableStimulus.h"

#include <QAction>
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <cstring>
#include <future>

using namespace std::chrono_literals;

namespace {

// The first schedule's one trial plays stimulus 1 after a start wait of a second.
void ScheduleOfStimulus1(TfrmMain& w) {
    CTrial& trial = w.Project().GetSchedule(0)->trials[0];
    trial.stimuli[0] = 1;
    trial.startWait = 1.0;
    trial.responseWait = 0.0;
    trial.correctAnswer = 1;
    w.Schedule().ShowSchedule(0);
}

std::vector<uint8_t> FileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = file.readAll();
    return {all.begin(), all.end()};
}

// Without a low-latency driver the window plays through the wave-out player; the test
// PCMs live in a home folder of their own, made before the window touches ALSA.
class WaveOutAuditionTest : public AuditionTest {
protected:
    std::string Registry() override { return ""; }
    void SetUp() override {
        AuditionTest::SetUp();
        w.reset();
        home = std::make_unique<AlsaTestHome>();
        MakeWindow();
        w->installEventFilter(&recorder);
        ASSERT_TRUE(w->outputDevice().UsesWaveOut()) << "no driver: the wave-out path";
        ASSERT_GE(AlsaTestHome::deviceIndex(QStringLiteral("tvfile")), 0);
        ChooseOutputDevice(QStringLiteral("tvfile"));
        ASSERT_EQ(w->outputDevice().Selection().soundDeviceId,
                  AlsaTestHome::deviceIndex(QStringLiteral("tvfile")));
    }
    void TearDown() override {
        w.reset();
        home.reset();
        AuditionTest::TearDown();
    }
    std::unique_ptr<AlsaTestHome> home;

    void StopReadsMidFile(bool pressStop) {
        const std::vector<uint8_t> second = PatternBytes(4800 * 4, 27);
        MakeProject({{WavLayout::pcm(2, 48000, 16), PatternBytes(48000 * 8 * 4, 26)},
                     {WavLayout::pcm(2, 48000, 16), second}});
        // The header checks and the open pass, and the first few blocks of data.
        tamvik_test::BlockedReads gate(w->Project().GetWorkFolder() + QStringLiteral("S1.wav"), true,
                                       std::chrono::milliseconds(tamvik_test::kHangMs), 12);
        ListenToStimuli(1, 1);
        if (pressStop) {
            ASSERT_TRUE(PumpUntil([&] { return gate.Held() > 0; }));
            Trigger("actExecCtrlStop");
        }
        ASSERT_TRUE(PumpUntil([&] { return State() == ExecIdle && !ShownTexts().isEmpty(); }))
            << "the play waited for the read";
        ASSERT_TRUE(DrainPosted());
        EXPECT_EQ(ShownTexts(), QStringList{NoAnswerText(1, QStringLiteral("S1.wav"))});
        EXPECT_FALSE(Ctl<QAction>(*w, "actExecCtrlStop")->isEnabled()) << "the audition is over";

        ListenToStimuli(2, 2);
        ASSERT_TRUE(RunToIdle());
        EXPECT_EQ(ShownTexts().size(), 1) << ShownTexts().join(" | ").toStdString();
        EXPECT_EQ(FileBytes(home->file()), second) << "stimulus 2 played whole";
        EXPECT_GT(gate.Held(), 0) << "the read of stimulus 1 was still out";
        EXPECT_FALSE(gate.Expired());
        gate.Release();
    }
};

} // namespace

TEST_F(WaveOutAuditionTest, RatesAreProbedWithTwoChannels) {
    ASSERT_FALSE(w->outputDevice().Selection().deviceFormats.empty());
    EXPECT_EQ(w->outputDevice().Selection().deviceFormats.count(44100), 1u);
    EXPECT_EQ(w->outputDevice().Selection().deviceFormats.count(48000), 1u);
    for (auto [rate, channels] : w->outputDevice().Selection().deviceFormats)
        EXPECT_EQ(channels, 2) << rate;
}

// The options list the output PCMs by their ALSA names, as `aplay -L` does: a hint's
// description ("Tamvik test file" here, "Rate Converter Plugin Using ..." on a desktop)
// names no device, and a capture-only PCM is no output.
TEST_F(WaveOutAuditionTest, OptionsListTheOutputDevicesByName) {
    w->show();
    TfrmOption* options = w->OptionsDialog();
    QStringList items;
    WhileModal(options, [&] {
        Ctl<QTabWidget>(*options, "pgeOption")->setCurrentWidget(Ctl<QWidget>(*options, "shtSndPlay"));
        auto* devices = Ctl<QComboBox>(*options, "cboSndDevice");
        for (int i = 0; i < devices->count(); ++i)
            items << devices->itemText(i);
        Ctl<QPushButton>(*options, "btnCancel")->click();
    });
    Find<QAction>("actOptSetting")->trigger();
    ASSERT_FALSE(items.isEmpty());
    EXPECT_EQ(items.front(), QStringLiteral("default"));
    for (const char* name : {"tvfile", "tvlinear", "tvjack"})
        EXPECT_TRUE(items.contains(QLatin1String(name))) << name << " in " << items.join(" | ").toStdString();
    for (const char* shown : {"Tamvik test file", "Tamvik test integer only", "tvcapture"})
        EXPECT_FALSE(items.contains(QLatin1String(shown))) << shown;
}

TEST_F(WaveOutAuditionTest, ListPlayWritesTheStimulusToTheDevice) {
    const std::vector<uint8_t> data = PatternBytes(48000 * 4, 21);
    MakeProject(
        {{WavLayout::pcm(2, 48000, 16), PatternBytes(4800 * 4, 20)}, {WavLayout::pcm(2, 48000, 16), data}});
    ListenToStimuli(1, 2);
    ASSERT_TRUE(RunToIdle());
    EXPECT_TRUE(ShownTexts().isEmpty()) << ShownTexts().join(" | ").toStdString();
    EXPECT_EQ(FileBytes(home->file()), data) << "the device holds the last stimulus";
    EXPECT_FALSE(Ctl<QAction>(*w, "actExecCtrlStop")->isEnabled());
}

// A stimulus damaged during an audition on the wave-out path (here while the run is held
// before it) stops the audition, and the window names the file and its cause instead of
// ending in silence.
TEST_F(WaveOutAuditionTest, AStimulusDamagedDuringTheAuditionIsNamed) {
    MakeProject({{WavLayout::pcm(2, 48000, 16), PatternBytes(4800 * 4, 25)}});
    ScheduleOfStimulus1(*w);
    Ctl<StringGrid>(*w, "asgdSchedule")->SetSelection(QRect(QPoint(1, 1), QPoint(1, 1)));
    Trigger("actSdlListListen");
    ASSERT_TRUE(PumpUntil([&] { return State() == ExecTimedWait && w->Run().playColumn != -1; }));
    Trigger("actExecCtrlSuspend");
    ASSERT_TRUE(PumpUntil([&] { return Ctl<QAction>(*w, "actExecCtrlPlay")->isEnabled(); }));

    WavLayout misaligned = WavLayout::pcm(2, 48000, 16);
    misaligned.blockAlign = 0;
    ASSERT_TRUE(
        WriteWav(w->Project().GetWorkFolder() + QStringLiteral("S1.wav"), misaligned, PatternBytes(4000)));
    Trigger("actExecCtrlPlay");
    ASSERT_TRUE(RunToIdle());
    EXPECT_EQ(ShownTexts(), QStringList{QStringLiteral("This device cannot play stimulus 1 \"S1.wav\".\n"
                                                       "Its block align is 0 bytes, but 2 channels of 16 "
                                                       "bits take 4.")});
}

// On the wave-out path a stimulus whose header reads but whose data stops part way (a bad
// region of a dying disk) ends its play once the device has played what was read, with or
// without Stop: the window goes idle and names the stimulus. Another stimulus plays whole
// while that read is still out: the stuck player is set aside.
TEST_F(WaveOutAuditionTest, AStimulusWhoseReadsStopMidFileEndsThePlayAndIsNamed) {
    StopReadsMidFile(false);
}

TEST_F(WaveOutAuditionTest, StopOfAStimulusWhoseReadsStopMidFileNamesIt) {
    StopReadsMidFile(true);
}

// The card's Listen on the wave-out path checks its stimulus off the window thread, within
// the bound of a file whose reads do not return: the card answers throughout and names the
// stimulus.
TEST_F(WaveOutAuditionTest, TheCardChecksABlockedStimulusWithinTheBound) {
    MakeProject({{WavLayout::pcm(2, 48000, 16), PatternBytes(4800 * 4, 28)}});
    tamvik_test::BlockedReads gate(w->Project().GetWorkFolder() + QStringLiteral("S1.wav"), false,
                                   2 * StalledFiles::Bound + 1s);
    Ctl<StringGrid>(*w, "asgdStimulus")->SetCurrentCell(2, 1);
    ASSERT_TRUE(PumpUntil([&] { return Ctl<QAction>(*w, "actStmListShowCard")->isEnabled(); }));
    Trigger("actStmListShowCard");
    auto* card = w->findChild<TfrmCard*>(QStringLiteral("frmCard"));
    ASSERT_TRUE(PumpUntil([&] { return card->isVisible() && card->Shown().rate > 0; }));
    gate.Arm();
    tamvik_test::LoopWatch loop;
    Ctl<QPushButton>(*card, "btnListen")->click();
    ASSERT_TRUE(PumpUntil([&] { return !ShownTexts().isEmpty() && !w->Run().cardPlaying; }));
    EXPECT_LT(loop.LongestMs(), 1000) << "the card waited for the read";
    EXPECT_FALSE(gate.Expired());
    EXPECT_EQ(ShownTexts(), QStringList{NoAnswerText(1, QStringLiteral("S1.wav"))});
    gate.Release();
}

// The device chosen in the options reaches every player: the card (made at the start) and
// the audition both write the stimulus to it.
TEST_F(WaveOutAuditionTest, TheChosenDeviceReachesTheCardAndTheAudition) {
    const std::vector<uint8_t> first = PatternBytes(4800 * 4, 23);
    const std::vector<uint8_t> second = PatternBytes(4800 * 4, 24);
    MakeProject({{WavLayout::pcm(2, 48000, 16), first}, {WavLayout::pcm(2, 48000, 16), second}});
    EXPECT_EQ(w->findChild<TfrmCard*>(QStringLiteral("frmCard"))->Output(), w->outputDevice().Selection());

    ListenToStimuli(2, 2);
    ASSERT_TRUE(RunToIdle());
    EXPECT_EQ(FileBytes(home->file()), second);

    Ctl<StringGrid>(*w, "asgdStimulus")->SetCurrentCell(2, 1);
    ASSERT_TRUE(PumpUntil([&] { return Ctl<QAction>(*w, "actStmListShowCard")->isEnabled(); }));
    Trigger("actStmListShowCard");
    ASSERT_TRUE(PumpUntil([&] { return w->findChild<TfrmCard*>(QStringLiteral("frmCard"))->isVisible(); }));
    auto* listen = Ctl<QPushButton>(*w->findChild<TfrmCard*>(QStringLiteral("frmCard")), "btnListen");
    ASSERT_TRUE(listen->isEnabled());
    listen->click();
    ASSERT_TRUE(PumpUntil([&] { return FileBytes(home->file()) == first && !w->Run().cardPlaying; }))
        << ShownTexts().join(" | ").toStdString();
    EXPECT_TRUE(ShownTexts().isEmpty()) << ShownTexts().join(" | ").toStdString();
}

// A schedule run halted in its start wait: Abort pauses it, Play resumes the trial from its
// start, which plays its stimulus to the end.
TEST_F(WaveOutAuditionTest, ScheduleRunAbortAndResume) {
    const std::vector<uint8_t> data = PatternBytes(9600 * 4, 22);
    MakeProject({{WavLayout::pcm(2, 48000, 16), data}});
    ScheduleOfStimulus1(*w);
    Ctl<StringGrid>(*w, "asgdSchedule")->SetSelection(QRect(QPoint(1, 1), QPoint(1, 1)));
    Trigger("actSdlListListen");
    // The sequencer's state runs ahead of the window, which follows its posted messages.
    ASSERT_TRUE(PumpUntil([&] { return State() == ExecTimedWait && w->Run().playColumn != -1; }));
    EXPECT_EQ(w->Run().playColumn, Ctl<StringGrid>(*w, "asgdSchedule")->FixedCols() + 1)
        << "the start-time column";

    Trigger("actExecCtrlSuspend");
    ASSERT_TRUE(PumpUntil([&] { return State() == ExecTrialPaused; }));
    EXPECT_TRUE(PumpUntil([&] { return Ctl<QAction>(*w, "actExecCtrlPlay")->isEnabled(); }))
        << "the window follows the state";
    Trigger("actExecCtrlPlay");
    ASSERT_TRUE(RunToIdle());
    EXPECT_NE(std::find(recorder.states.begin(), recorder.states.end(), int(ExecTrialResumed)),
              recorder.states.end());
    EXPECT_EQ(FileBytes(home->file()), data);
    EXPECT_TRUE(ShownTexts().isEmpty()) << ShownTexts().join(" | ").toStdString();
}

namespace {

class JackAuditionTest : public OnJackServer<AuditionTest> {};

} // namespace

// A mono float stimulus reaches both recorder ports bit for bit.
TEST_F(JackAuditionTest, MonoStimulusReachesBothPorts) {
    ASSERT_FALSE(w->outputDevice().UsesWaveOut());
    ASSERT_EQ(w->outputDevice().Selection().deviceFormats.count(48000), 1u);
    std::vector<float> signal(24000);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = 0.5f * float(int(i % 601) + 1) / 601.0f;
    std::vector<uint8_t> data(signal.size() * 4);
    std::memcpy(data.data(), signal.data(), data.size());
    MakeProject({{WavLayout::floating(1, 48000, 32), data}});
    ListenToStimuli(1, 1);
    ASSERT_TRUE(RunToIdle());
    EXPECT_TRUE(ShownTexts().isEmpty()) << ShownTexts().join(" | ").toStdString();
    for (int port = 0; port < 2; ++port) {
        const std::vector<float> got = jack->Samples(port);
        const int64_t first = jack->FirstNonZero(port);
        ASSERT_GE(first, 0) << "port " << port << " recorded nothing";
        ASSERT_GE(got.size(), size_t(first) + signal.size());
        EXPECT_EQ(std::memcmp(got.data() + first, signal.data(), signal.size() * 4), 0) << "port " << port;
    }
}

// A stimulus at a rate the server does not run is refused with its file's name before the
// sequencer starts, from the stimulus list and from the schedule alike; nothing plays.
TEST_F(JackAuditionTest, AStimulusAtAnotherRateIsRefusedByName) {
    ASSERT_FALSE(w->outputDevice().UsesWaveOut());
    ASSERT_EQ(w->outputDevice().Selection().deviceFormats.count(44100), 0u)
        << "the server runs at 48 kHz only";
    MakeProject({{WavLayout::pcm(2, 44100, 16), PatternBytes(4410 * 4, 3)}});
    ScheduleOfStimulus1(*w);
    w->show();
    w->activateWindow();
    const QString refusal = QStringLiteral("This device cannot play stimulus 1 \"S1.wav\".");

    struct Case {
        const char* what;
        StringGrid* grid;
        QRect selection;
        QAction* command;
    };
    for (const Case& c : {Case{"the stimulus list", Ctl<StringGrid>(*w, "asgdStimulus"),
                               QRect(QPoint(1, 1), QPoint(2, 1)), Ctl<QAction>(*w, "actStmListListen")},
                          Case{"the schedule", Ctl<StringGrid>(*w, "asgdSchedule"),
                               QRect(QPoint(1, 1), QPoint(1, 1)), Ctl<QAction>(*w, "actSdlListListen")}}) {
        ui->messages.clear();
        c.grid->setFocus();
        ASSERT_TRUE(PumpUntil([&] { return c.grid->hasFocus(); })) << c.what;
        c.grid->SetSelection(c.selection);
        ASSERT_TRUE(PumpUntil([&] { return c.command->isEnabled(); })) << c.what;
        c.command->trigger();
        ASSERT_TRUE(PumpUntil([&] { return !w->audition().IsChecking(); }));
        EXPECT_EQ(ShownHeadlines(), QStringList{refusal}) << c.what;
    }
    EXPECT_EQ(State(), ExecIdle);
    EXPECT_TRUE(recorder.states.empty()) << "the sequencer never started";
}

// The card plays a long stimulus on JACK and the server goes away (ended, or killed as in
// a crash): the card names the device that went away, not the stimulus's drive, soon, and
// is idle.
TEST_F(JackAuditionTest, AServerThatGoesAwayMidPlayIsNamedAsTheDevice) {
    for (const JackServer::Ending& c : JackServer::Endings) {
        SCOPED_TRACE(c.how);
        if (!server->IsRunning()) {
            // The window lists the drivers again on the new server, as the next session would.
            std::string error;
            ASSERT_TRUE(server->Start(&error)) << error;
            jack = std::make_unique<JackRecorder>(server->Name(), "recorder", 2, 48000 * 20);
            ASSERT_TRUE(jack->Open(&error)) << error;
            w.reset();
            MakeWindow();
        }
        ASSERT_FALSE(w->outputDevice().UsesWaveOut());
        // Ten seconds of sound that never stops on its own meanwhile.
        const tamvik_test::DriveCase tenSeconds{"TenSeconds", 0ms, WavLayout::floating(2, 48000, 32), 10.0,
                                                tamvik_test::DriveCase::Outcome::Whole};
        MakeProject({{tenSeconds.layout, tenSeconds.Data(31)},
                     {WavLayout::pcm(2, 48000, 16), PatternBytes(4800 * 4, 30)}});
        ui->messages.clear();
        Ctl<StringGrid>(*w, "asgdStimulus")->SetCurrentCell(2, 1);
        ASSERT_TRUE(PumpUntil([&] { return Ctl<QAction>(*w, "actStmListShowCard")->isEnabled(); }));
        Trigger("actStmListShowCard");
        auto* card = w->findChild<TfrmCard*>(QStringLiteral("frmCard"));
        ASSERT_TRUE(PumpUntil([&] { return card->isVisible() && card->Shown().rate > 0; }));
        const int64_t from = jack->Frames();
        Ctl<QPushButton>(*card, "btnListen")->click();
        ASSERT_TRUE(PumpUntil([&] { return jack->FirstNonZeroFrom(0, from) >= 0; })) << "nothing was heard";
        jack.reset();
        const auto gone = std::chrono::steady_clock::now();
        (server.get()->*c.end)();
        ASSERT_TRUE(PumpUntil([&] { return !w->Run().cardPlaying && !ShownTexts().isEmpty(); }));
        // Sooner than the library's 5 s watchdog, which told it before; with room for a loaded
        // machine.
        EXPECT_LT(std::chrono::steady_clock::now() - gone, 4500ms) << "the loss was told late";
        ASSERT_TRUE(DrainPosted());
        EXPECT_EQ(ShownTexts().join(" | ").toStdString(),
                  DeviceGoneText(OutputDeviceName(w->outputDevice().Selection())).toStdString());
        card->close();
    }
}

namespace {

// The wave-out path on a device that plays at its own pace: ALSA's JACK plug-in on a
// server with the dummy backend.
class WaveOutPacedAuditionTest : public WaveOutAuditionTest {
protected:
    static void SetUpTestSuite() { server = std::make_unique<JackServer>(); }
    static void TearDownTestSuite() { server.reset(); }
    void SetUp() override {
        std::string error;
        if (!server->IsRunning()) {
            ASSERT_TRUE(server->Start(&error)) << error;
        }
        qputenv("JACK_DEFAULT_SERVER", QByteArray::fromStdString(server->Name()));
        WaveOutAuditionTest::SetUp();
        ChooseOutputDevice(QStringLiteral("tvjack"));
    }
    void TearDown() override {
        WaveOutAuditionTest::TearDown();
        qunsetenv("JACK_DEFAULT_SERVER");
    }
    static inline std::unique_ptr<JackServer> server;
};

// Without a sound card: ALSA's default device, the one the window plays on, cannot be
// opened.
class WaveOutNoSoundCardTest : public AuditionTest {
protected:
    std::string Registry() override { return ""; }
    void SetUp() override {
        AuditionTest::SetUp();
        w.reset();
        home = std::make_unique<AlsaTestHome>(AlsaTestHome::Default::NoSoundCard);
        MakeWindow();
        w->installEventFilter(&recorder);
        ASSERT_TRUE(w->outputDevice().UsesWaveOut()) << "no driver: the wave-out path";
    }
    void TearDown() override {
        w.reset();
        home.reset();
        AuditionTest::TearDown();
    }
    std::unique_ptr<AlsaTestHome> home;
};

// The card's Listen on stimulus 1, once the card shows it and offers Listen (a device that
// plays nothing shows no format).
TfrmCard* ListenOnTheCard(TfrmMain& w) {
    Ctl<StringGrid>(w, "asgdStimulus")->SetCurrentCell(2, 1);
    if (!tamvik_test::PumpUntil([&] { return Ctl<QAction>(w, "actStmListShowCard")->isEnabled(); }))
        return nullptr;
    Ctl<QAction>(w, "actStmListShowCard")->trigger();
    auto* card = w.findChild<TfrmCard*>(QStringLiteral("frmCard"));
    auto* listen = Ctl<QPushButton>(*card, "btnListen");
    if (!tamvik_test::PumpUntil(
            [&] { return card->isVisible() && card->Shown().number == 1 && listen->isEnabled(); }))
        return nullptr;
    listen->click();
    return card;
}

// The stimulus list's Listen on stimulus 1, as the user gives it.
void ListenOnTheList(TfrmMain& w) {
    auto* grid = Ctl<StringGrid>(w, "asgdStimulus");
    w.show();
    w.activateWindow();
    grid->setFocus();
    ASSERT_TRUE(tamvik_test::PumpUntil([&] { return grid->hasFocus(); }));
    grid->SetSelection(QRect(QPoint(1, 1), QPoint(2, 1)));
    auto* listen = Ctl<QAction>(w, "actStmListListen");
    ASSERT_TRUE(tamvik_test::PumpUntil([&] { return listen->isEnabled(); }));
    listen->trigger();
}

} // namespace

// A Play with no default device to play on names the device and where to choose another,
// from the card as from the stimulus list: the file is not blamed.
TEST_F(WaveOutNoSoundCardTest, PlayNamesTheDeviceThatDoesNotOpen) {
    MakeProject({{WavLayout::pcm(2, 48000, 16), PatternBytes(4800 * 4, 40)}});
    for (const bool fromCard : {true, false}) {
        SCOPED_TRACE(fromCard ? "the card" : "the stimulus list");
        ui->messages.clear();
        if (fromCard) {
            TfrmCard* card = ListenOnTheCard(*w);
            ASSERT_NE(card, nullptr);
            ASSERT_TRUE(PumpUntil([&] { return !w->Run().cardPlaying && !ShownTexts().isEmpty(); }));
            card->close();
        } else {
            ASSERT_NO_FATAL_FAILURE(ListenOnTheList(*w));
            ASSERT_TRUE(PumpUntil([&] { return State() == ExecIdle && !ShownTexts().isEmpty(); }));
        }
        ASSERT_TRUE(DrainPosted());
        EXPECT_EQ(ShownTexts().join(" | ").toStdString(),
                  UnopenedText(QStringLiteral("default")).toStdString());
    }
}

// The device chosen played when the window asked it which rates it plays; by the Play its
// server has stopped. The player's own open names the device as the check would, from the
// card, the stimulus list and the schedule.
TEST_F(WaveOutPacedAuditionTest, ADeviceGoneBeforeThePlayIsNamedAsTheDevice) {
    ASSERT_FALSE(w->outputDevice().Selection().deviceFormats.empty()) << "tvjack was probed";
    MakeProject({{WavLayout::pcm(2, 48000, 16), PatternBytes(4800 * 4, 41)}});
    ScheduleOfStimulus1(*w);
    server->Stop();
    struct Case {
        const char* what;
        std::function<void()> listen;
    };
    const Case cases[] = {
        {"the card", [&] { ASSERT_NE(ListenOnTheCard(*w), nullptr); }},
        {"the stimulus list", [&] { ListenOnTheList(*w); }},
        {"the schedule",
         [&] {
             Ctl<StringGrid>(*w, "asgdSchedule")->SetSelection(QRect(QPoint(1, 1), QPoint(1, 1)));
             Trigger("actSdlListListen");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui->messages.clear();
        ASSERT_NO_FATAL_FAILURE(c.listen());
        ASSERT_TRUE(PumpUntil(
            [&] { return State() == ExecIdle && !w->Run().cardPlaying && !ShownTexts().isEmpty(); }));
        ASSERT_TRUE(DrainPosted());
        EXPECT_EQ(ShownTexts().join(" | ").toStdString(),
                  UnopenedText(QStringLiteral("tvjack")).toStdString());
        if (auto* card = w->findChild<TfrmCard*>(QStringLiteral("frmCard")))
            card->close();
    }
}

// The card plays a long stimulus through ALSA's JACK plug-in and the server goes away
// (ended, or killed as in a crash): the card names the device that went away, not the
// stimulus's drive, and is idle.
TEST_F(WaveOutPacedAuditionTest, AServerThatGoesAwayMidPlayIsNamedAsTheDevice) {
    for (const JackServer::Ending& c : JackServer::Endings) {
        SCOPED_TRACE(c.how);
        if (!server->IsRunning()) {
            std::string error;
            ASSERT_TRUE(server->Start(&error)) << error;
        }
        // Ten seconds of sound that never ends on its own meanwhile.
        MakeProject({{WavLayout::pcm(2, 48000, 16), PatternBytes(48000 * 4 * 10, 42)}});
        ui->messages.clear();
        TfrmCard* card = ListenOnTheCard(*w);
        ASSERT_NE(card, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return Ctl<QProgressBar>(*card, "pgsCheck")->value() > 0; }))
            << "nothing was played";
        (server.get()->*c.end)();
        // How soon the player tells the loss is its own suite's measure; here, what the card says.
        ASSERT_TRUE(PumpUntil([&] { return !w->Run().cardPlaying && !ShownTexts().isEmpty(); }));
        ASSERT_TRUE(DrainPosted());
        EXPECT_EQ(ShownTexts().join(" | ").toStdString(),
                  DeviceGoneText(QStringLiteral("tvjack")).toStdString());
        card->close();
        // A killed server's slot in JACK's registry is freed for the next.
        server->Stop();
    }
}

namespace {

// Stimulus 1 of a case of the drive table, on that drive, played by the main window's
// list and by the card on the output of `Paced`. Whatever the drive, the window's event
// loop never waits a second: watched from the command until the play has ended and its
// messages are handled.
template <class Paced>
class SlowDriveTest : public Paced, public ::testing::WithParamInterface<tamvik_test::DriveCase> {
protected:
    using Outcome = tamvik_test::DriveCase::Outcome;

    // Stimulus 1 of the case (whose samples are returned) and a short stimulus 2 that the
    // drive does not hold.
    std::vector<uint8_t> MakeDriveProject() {
        std::vector<uint8_t> data = GetParam().Data(29);
        this->MakeProject(
            {{GetParam().layout, data}, {WavLayout::pcm(2, 48000, 16), PatternBytes(4800 * 4, 30)}});
        return data;
    }
    QString Stimulus1() const { return this->w->Project().GetWorkFolder() + QStringLiteral("S1.wav"); }

    // What the window said of the play of stimulus 1: nothing when it played whole, else
    // the file with its cause.
    void ExpectNamedByItsCause() {
        switch (GetParam().outcome) {
        case Outcome::Whole:
            EXPECT_TRUE(this->ShownTexts().isEmpty()) << this->ShownTexts().join(" | ").toStdString();
            break;
        case Outcome::TooSlow:
            EXPECT_TRUE(
                this->SaidTooSlow(this->ShownTexts(), 1, QStringLiteral("S1.wav"), GetParam().layout));
            break;
        case Outcome::NoAnswer:
            EXPECT_EQ(this->ShownTexts(), QStringList{this->NoAnswerText(1, QStringLiteral("S1.wav"))});
            break;
        }
    }

    // Listens to stimuli 1 and 2 from the list.
    void ListenOnTheDrive(tamvik_test::SlowDrive& drive) {
        tamvik_test::LoopWatch loop;
        drive.Arm();
        this->ListenToStimuli(1, 2);
        if (GetParam().outcome == Outcome::Whole) {
            ASSERT_TRUE(this->RunToIdle());
        } else {
            ASSERT_TRUE(
                this->PumpUntil([&] { return this->State() == ExecIdle && !this->ShownTexts().isEmpty(); }));
        }
        ASSERT_TRUE(this->DrainPosted());
        EXPECT_LT(loop.LongestMs(), 1000) << "the window's event loop waited";
        ExpectNamedByItsCause();
        const auto& states = this->recorder.states;
        if (GetParam().outcome != Outcome::Whole) {
            EXPECT_LE(std::count(states.begin(), states.end(), int(ExecListStimulus)), 1)
                << "stimulus 2 was played as if stimulus 1 had been heard";
        }
        EXPECT_EQ(drive.WindowThreadReads(), 0) << "the window read the stimulus itself";
        EXPECT_FALSE(drive.Expired());
        drive.Release();
    }

    // Listens to stimulus 1 on the card, once the card shows its format.
    void CardListenOnTheDrive(tamvik_test::SlowDrive& drive) {
        TfrmMain& w = *this->w;
        Ctl<StringGrid>(w, "asgdStimulus")->SetCurrentCell(2, 1);
        ASSERT_TRUE(this->PumpUntil([&] { return Ctl<QAction>(w, "actStmListShowCard")->isEnabled(); }));
        this->Trigger("actStmListShowCard");
        auto* card = w.findChild<TfrmCard*>(QStringLiteral("frmCard"));
        ASSERT_TRUE(this->PumpUntil([&] { return card->isVisible() && card->Shown().rate > 0; }));
        tamvik_test::LoopWatch loop;
        drive.Arm();
        bool played = false;
        Ctl<QPushButton>(*card, "btnListen")->click();
        ASSERT_TRUE(this->PumpUntil([&] {
            played = played || w.Run().cardPlaying;
            return !w.Run().cardPlaying &&
                   (GetParam().outcome == Outcome::Whole ? played : !this->ShownTexts().isEmpty());
        })) << this->ShownTexts().join(" | ").toStdString();
        ASSERT_TRUE(this->DrainPosted());
        EXPECT_LT(loop.LongestMs(), 1000) << "the window's event loop waited";
        ExpectNamedByItsCause();
        EXPECT_EQ(drive.WindowThreadReads(), 0) << "the window read the stimulus itself";
        EXPECT_FALSE(drive.Expired());
        drive.Release();
    }
};

// Plays' starts held by a drive that stopped answering (a case of StartStallCases), and what
// the user does meanwhile, on the output of `Paced`. On the card the user starts stimuli 1
// to 4, all on that drive, stopping each but the last: the start thread has a queue of
// starts to give up. The window's event loop never waits a second; the program ends
// within the bound of a start given up however many wait, or the other project opens;
// and nothing is said afterwards of a start given up.
template <class Paced>
class StartStallTest : public Paced, public ::testing::WithParamInterface<tamvik_test::StartStallCase> {
protected:
    using Action = tamvik_test::StartStallCase::Action;
    static constexpr int kStarts = 4;

    // The user has full rights, so the project commands open files without asking the
    // library service first.
    void BeforeWindow() override { this->LogInWithFullRights(); }
    struct Device {
        int id;
        QString name;
        // The device the card names once a project that records this one is open.
        QString shown;
    };
    // The output device the window plays on, and another one of this machine.
    virtual Device WindowDevice() const = 0;
    virtual Device OtherDevice() const = 0;

    void StallThenAct() {
        const tamvik_test::StartStallCase& c = GetParam();
        const QString other = this->root->file(QStringLiteral("other.tmv"));
        if (c.action == Action::Open || c.action == Action::HandOver) {
            ASSERT_NO_FATAL_FAILURE(MakeOtherProject(other, c.otherDevice));
        }
        std::vector<std::pair<WavLayout, std::vector<uint8_t>>> files;
        for (int i = 0; i < kStarts; ++i)
            files.push_back({WavLayout::pcm(2, 48000, 16), PatternBytes(48000 * 4 * 6, uint32_t(31 + i))});
        this->MakeProject(files);
        TfrmMain& w = *this->w;
        bool closed = false;
        QObject::connect(&w, &TfrmMain::closed, &w, [&closed] { closed = true; });
        const QString folder = w.Project().GetWorkFolder();
        // The card's first play passes its header and stalls at the player's open; the
        // list's Listen stalls in the check of its stimuli, before anything plays.
        tamvik_test::BlockedReads gate([folder](const QString& path) { return path.startsWith(folder); },
                                       false, std::chrono::milliseconds(tamvik_test::kHangMs),
                                       c.fromCard ? 1 : 0);
        TfrmCard* card = nullptr;
        if (c.fromCard) {
            Ctl<StringGrid>(w, "asgdStimulus")->SetCurrentCell(2, 1);
            ASSERT_TRUE(this->PumpUntil([&] { return Ctl<QAction>(w, "actStmListShowCard")->isEnabled(); }));
            this->Trigger("actStmListShowCard");
            card = w.findChild<TfrmCard*>(QStringLiteral("frmCard"));
            ASSERT_TRUE(this->PumpUntil([&] { return card->isVisible() && card->Shown().rate > 0; }));
            gate.Arm();
            for (int n = 1; n <= kStarts; ++n) {
                Ctl<StringGrid>(w, "asgdStimulus")->SetCurrentCell(2, n);
                ASSERT_TRUE(this->PumpUntil([&] { return card->Shown().number == n; }));
                auto* listen = Ctl<QPushButton>(*card, "btnListen");
                ASSERT_TRUE(this->PumpUntil([&] { return listen->isEnabled(); }))
                    << "Listen on stimulus " << n;
                listen->click();
                ASSERT_TRUE(this->PumpUntil([&] { return w.Run().cardPlaying; })) << "stimulus " << n;
                if (n < kStarts) {
                    Ctl<QPushButton>(*card, "btnStop")->click();
                    ASSERT_TRUE(this->PumpUntil([&] { return !w.Run().cardPlaying; })) << "stimulus " << n;
                }
            }
        } else {
            gate.Arm();
            Ctl<StringGrid>(w, "asgdStimulus")->SetSelection(QRect(QPoint(1, 1), QPoint(2, 1)));
            w.Stimuli().actStmListListenExecute();
        }
        ASSERT_TRUE(this->PumpUntil([&] { return gate.Held() > 0; }));
        const qsizetype saidBefore = this->ShownTexts().size();
        // Asked of ALSA here, before the window's event loop is watched.
        const QString shownDevice = (c.otherDevice ? OtherDevice() : WindowDevice()).shown;

        tamvik_test::LoopWatch loop;
        const auto acted = std::chrono::steady_clock::now();
        // The project's changes are let go, as a user answers No to saving them.
        if (c.action != Action::CloseCard && c.action != Action::OtherStimulus)
            this->ui->answers.push_front(UiServices::Answer::No);
        std::future<bool> handOver;
        switch (c.action) {
        case Action::Exit:
            this->template Find<QAction>("mnuFileExit")->trigger();
            ASSERT_TRUE(this->PumpUntil([&] { return closed; })) << "the close was lost";
            break;
        case Action::CloseWindow:
            w.close();
            ASSERT_TRUE(this->PumpUntil([&] { return closed; })) << "the close was lost";
            break;
        case Action::CloseCard:
            card->close();
            ASSERT_TRUE(this->PumpUntil([&] { return !card->isVisible() && !w.Run().cardPlaying; }));
            break;
        case Action::Open:
            this->ui->fileNames.push_back(other);
            this->Trigger("actFileOpenPrj");
            break;
        case Action::HandOver: {
            auto first = std::make_shared<SingleInstance>(SingleInstance::RuntimeFolder());
            ASSERT_TRUE(first->Listen());
            QObject::connect(first.get(), &SingleInstance::pathReceived, &w, &TfrmMain::OpenCopyDataPath);
            listening = first;
            handOver = std::async(std::launch::async, [other] {
                return SingleInstance::HandOver(SingleInstance::RuntimeFolder(), other);
            });
            break;
        }
        case Action::New:
            this->Trigger("actPrjTrn");
            break;
        case Action::OtherStimulus:
            Ctl<StringGrid>(w, "asgdStimulus")->SetCurrentCell(2, 1);
            ASSERT_TRUE(this->PumpUntil([&] { return card->Shown().number == 1; }));
            break;
        }
        if (c.action == Action::Open || c.action == Action::HandOver || c.action == Action::New) {
            // The project asked for is shown while the drive is still stopped, not the one
            // whose start it holds.
            const QString title = QStringLiteral("Tamvik - ") +
                                  (c.action == Action::New ? QStringLiteral("New Project 1") : other);
            const QString firstFile = c.action == Action::New ? QString() : QStringLiteral("N1.wav");
            auto* stimuli = Ctl<StringGrid>(w, "asgdStimulus");
            ASSERT_TRUE(this->PumpUntil([&] {
                return w.windowTitle() == title && stimuli->Cell(1, 1) == firstFile;
            })) << "the other project is not shown: "
                << w.windowTitle().toStdString();
            EXPECT_LT(std::chrono::steady_clock::now() - acted, StimulusPlayback::GiveUpBound)
                << "the other project was shown late";
            EXPECT_GT(gate.Held(), 0) << "the other project was shown once the drive answered";
            EXPECT_EQ(card->DeviceText(), QStringLiteral("Sound device: ") + shownDevice)
                << "the card names the project's device";
        }
        if (handOver.valid()) {
            ASSERT_TRUE(this->PumpUntil(
                [&] { return handOver.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
            EXPECT_TRUE(handOver.get());
        }
        ASSERT_TRUE(this->DrainPosted());
        EXPECT_LT(loop.LongestMs(), 1000) << "the window's event loop waited";
        EXPECT_GT(gate.Held(), 0) << "the drive answered before the command ended";
        if (c.action == Action::Exit || c.action == Action::CloseWindow || c.action == Action::CloseCard) {
            // The program's end: the window and its players go.
            this->w.reset();
            EXPECT_LT(std::chrono::steady_clock::now() - acted, StimulusPlayback::GiveUpBound)
                << "the program's end waited for each start in turn";
            EXPECT_FALSE(gate.Expired()) << "the program's end waited on the drive";
            gate.Release();
            return;
        }
        // The starts end by their bounds while the drive still holds the reads: nothing of
        // them reaches what the window shows now.
        ASSERT_TRUE(this->PumpUntil([] { return PlayStarter::Get().IsIdle(); }));
        ASSERT_TRUE(this->DrainPosted());
        EXPECT_FALSE(gate.Expired()) << "the command waited on the drive";
        EXPECT_EQ(this->ShownTexts().mid(saidBefore), QStringList())
            << "said of a start given up: " << this->ShownTexts().mid(saidBefore).join(" | ").toStdString();
        EXPECT_FALSE(w.Run().cardPlaying) << "the card plays a start given up";
        gate.Release();
    }

    // A saved project of its own stimulus file, N1.wav; on another output device when
    // otherDevice.
    void MakeOtherProject(const QString& path, bool otherDevice) {
        this->NewProjectByMenu(0);
        TfrmMain& w = *this->w;
        CStimuli* stimuli = w.Project().GetStimuli();
        ASSERT_TRUE(WriteWav(w.Project().GetWorkFolder() + QStringLiteral("N1.wav"),
                             WavLayout::pcm(2, 48000, 16), PatternBytes(4800 * 4, 33)));
        (*stimuli)[0].fileName = QStringLiteral("N1.wav");
        (*stimuli)[0].orgFileName = QStringLiteral("/sounds/N1.wav");
        if (otherDevice) {
            w.Project().GetGeneral()->soundDevice = OtherDevice().id;
            w.Project().GetGeneral()->soundDeviceName = OtherDevice().name;
        }
        w.Project().SetFileName(path);
        ASSERT_TRUE(w.Project().Save()) << w.Project().ErrorText().toStdString();
    }

    std::shared_ptr<SingleInstance> listening;
};

// A null driver beside the JACK server: the other device a project may record.
class JackStartStallTest : public StartStallTest<JackAuditionTest> {
protected:
    std::string Registry() override { return JackAuditionTest::Registry() + NullSection("Null Device"); }
    Device WindowDevice() const override { return {0, QStringLiteral("JACK"), QStringLiteral("JACK")}; }
    // A project on another driver opens on it, found by its name.
    Device OtherDevice() const override {
        return {1, QStringLiteral("Null Device"), QStringLiteral("Null Device")};
    }
};

class WaveOutStartStallTest : public StartStallTest<WaveOutPacedAuditionTest> {
protected:
    Device WindowDevice() const override {
        return {AlsaTestHome::deviceIndex(QStringLiteral("tvjack")), QStringLiteral("tvjack"),
                QStringLiteral("tvjack")};
    }
    // A project opens on the window's wave-out device, whichever it records.
    Device OtherDevice() const override {
        return {AlsaTestHome::deviceIndex(QStringLiteral("tvfile")), QStringLiteral("tvfile"),
                QStringLiteral("tvjack")};
    }
};

class JackSlowDriveTest : public SlowDriveTest<JackAuditionTest> {
protected:
    // The recorder holds stimulus 1 (`data`), begun after frame `from`, on both ports: a
    // float one sample for sample, else without a gap (no 64 silent frames before its
    // last).
    void ExpectRecordedWhole(const std::vector<uint8_t>& data, int64_t from) {
        const WavLayout& layout = GetParam().layout;
        const size_t frames = GetParam().Frames();
        std::vector<float> signal(frames * 2);
        if (layout.formatTag == 3)
            std::memcpy(signal.data(), data.data(), data.size());
        for (int port = 0; port < 2; ++port) {
            const std::vector<float> got = jack->Samples(port);
            const int64_t first = jack->FirstNonZeroFrom(port, from);
            ASSERT_GE(first, 0) << "nothing was heard on port " << port;
            ASSERT_GE(got.size(), size_t(first) + frames) << "the play was cut short";
            size_t silent = 0;
            for (size_t i = 0; i < frames; ++i) {
                const float heard = got[size_t(first) + i];
                if (layout.formatTag == 3) {
                    ASSERT_EQ(heard, signal[2 * i + size_t(port)])
                        << "a gap at frame " << i << " of port " << port;
                }
                silent = heard == 0 ? silent + 1 : 0;
                ASSERT_LT(silent, 64u) << "a gap at frame " << i << " of port " << port;
            }
        }
    }
};

class WaveOutSlowDriveTest : public SlowDriveTest<WaveOutPacedAuditionTest> {
protected:
    void SetUp() override {
        SlowDriveTest<WaveOutPacedAuditionTest>::SetUp();
        // The plug-in's outputs go to a recorder, which hears any gap of the play.
        std::string error;
        recorder = std::make_unique<JackRecorder>(server->Name(), "recorder", 2, int64_t(48000) * 30);
        ASSERT_TRUE(recorder->Open(&error)) << error;
        qputenv("TVJACK_OUT_1", "recorder:in_1");
        qputenv("TVJACK_OUT_2", "recorder:in_2");
    }
    void TearDown() override {
        SlowDriveTest<WaveOutPacedAuditionTest>::TearDown();
        qunsetenv("TVJACK_OUT_1");
        qunsetenv("TVJACK_OUT_2");
        recorder.reset();
    }
    // Stimulus 1 was heard without a gap: from its first sound on, neither port is silent
    // for 64 frames before its last frame has played.
    void ExpectHeardWithoutAGap() {
        const size_t frames = GetParam().Frames();
        for (int port = 0; port < 2; ++port) {
            const std::vector<float> got = recorder->Samples(port);
            const auto first = std::find_if(got.begin(), got.end(), [](float v) { return v != 0; });
            ASSERT_GE(size_t(got.end() - first), frames)
                << "port " << port << " heard less than the stimulus";
            size_t run = 0;
            for (auto it = first; it != first + ptrdiff_t(frames); ++it) {
                run = *it == 0 ? run + 1 : 0;
                ASSERT_LT(run, 64u) << "a gap at frame " << (it - first) << " of port " << port;
            }
        }
    }
    std::unique_ptr<JackRecorder> recorder;
};

} // namespace

// On the low-latency path a stimulus on a drive slow but fast enough for it plays whole,
// sample for sample; one on a drive that does not answer is named with that cause.
TEST_P(JackSlowDriveTest, TheListPlaysAStimulusWholeOrNamesItsDrive) {
    const std::vector<uint8_t> data = MakeDriveProject();
    tamvik_test::SlowDrive drive(Stimulus1(), GetParam());
    const int64_t from = jack->Frames();
    ListenOnTheDrive(drive);
    if (GetParam().outcome == Outcome::Whole)
        ExpectRecordedWhole(data, from);
}

TEST_P(JackSlowDriveTest, TheCardPlaysAStimulusWholeOrNamesItsDrive) {
    const std::vector<uint8_t> data = MakeDriveProject();
    tamvik_test::SlowDrive drive(Stimulus1(), GetParam());
    const int64_t from = jack->Frames();
    CardListenOnTheDrive(drive);
    if (GetParam().outcome == Outcome::Whole)
        ExpectRecordedWhole(data, from);
}

INSTANTIATE_TEST_SUITE_P(Drives, JackSlowDriveTest, ::testing::ValuesIn(tamvik_test::LowLatencyDrives()),
                         tamvik_test::DriveName);

// On the wave-out path a stimulus plays whole from a drive that keeps up with it; from one
// that does not, the device runs out part way: the play is not heard whole, the audition
// stops and names the stimulus with that cause, as it does for a drive that does not
// answer.
TEST_P(WaveOutSlowDriveTest, TheListPlaysAStimulusWholeOrNamesItsDrive) {
    MakeDriveProject();
    tamvik_test::SlowDrive drive(Stimulus1(), GetParam());
    ListenOnTheDrive(drive);
    if (GetParam().outcome == Outcome::Whole)
        ExpectHeardWithoutAGap();
}

// The card's Listen likewise, named once the card is idle.
TEST_P(WaveOutSlowDriveTest, TheCardPlaysAStimulusWholeOrNamesItsDrive) {
    MakeDriveProject();
    tamvik_test::SlowDrive drive(Stimulus1(), GetParam());
    CardListenOnTheDrive(drive);
    if (GetParam().outcome == Outcome::Whole)
        ExpectHeardWithoutAGap();
}

INSTANTIATE_TEST_SUITE_P(Drives, WaveOutSlowDriveTest, ::testing::ValuesIn(tamvik_test::AllWaveOutDrives()),
                         tamvik_test::DriveName);

TEST_P(JackStartStallTest, TheWindowAnswersAndTheProgramEndsOrOpensAnotherProject) {
    StallThenAct();
}

INSTANTIATE_TEST_SUITE_P(Drives, JackStartStallTest, ::testing::ValuesIn(tamvik_test::StartStallCases()),
                         tamvik_test::StartStallName);

TEST_P(WaveOutStartStallTest, TheWindowAnswersAndTheProgramEndsOrOpensAnotherProject) {
    StallThenAct();
}

INSTANTIATE_TEST_SUITE_P(Drives, WaveOutStartStallTest, ::testing::ValuesIn(tamvik_test::StartStallCases()),
                         tamvik_test::StartStallName);
