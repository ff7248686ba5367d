#pragma once

#include "BlockedReads.h"
#include "Cexectable.h"
#include "ChannelOrderFile.h"
#include "Cwaveread.h"
#include "FindControl.h"
#include "LoopWatch.h"
#include "MainWindowFixture.h"
#include "Messages.h"
#include "NullDriver.h"
#include "QtMessageReceiver.h"
#include "ScriptedUiServices.h"
#include "SlowReads.h"
#include "StringGrid.h"
#include "WavWriter.h"
#include "vantrel.h"

#include <QAction>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

// Keeps the sequencer states the window is posted, before the window handles them.
class StateRecorder : public QObject {
public:
    std::vector<int> states;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == PostedMessageEvent::eventType()) {
            const auto* m = static_cast<PostedMessageEvent*>(e);
            if (m->msg() == WM_EXECTABLE)
                states.push_back(int(m->wParam()));
        }
        return false;
    }
};

// Counts the library's sample reports posted to a window, before the window handles them.
class ReportCounter : public QObject {
public:
    int remains = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == PostedMessageEvent::eventType() &&
            static_cast<PostedMessageEvent*>(e)->msg() == WM_ASIO_REMAIN)
            ++remains;
        return false;
    }
};

// Recorded messages, with a look at the windows as each is shown.
class ProbingUiServices : public ScriptedUiServices {
public:
    std::function<void()> probe;
    Answer MessageText(QWidget* parent, const QString& text, const QString& caption, Kind kind,
                       Buttons buttons) override {
        if (probe)
            probe();
        return ScriptedUiServices::MessageText(parent, text, caption, kind, buttons);
    }
};

// Lets a held read go on just as the window learns that the library ran dry: the read
// returns, but too late for the play (a drive too slow for it). Installed on the window
// the library reports to.
class ReleaseWhenDry : public QObject {
public:
    explicit ReleaseWhenDry(tamvik_test::BlockedReads& gate) : m_gate(gate) {}
    bool released = false;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != PostedMessageEvent::eventType() || released)
            return false;
        const auto* m = static_cast<PostedMessageEvent*>(e);
        if (m->msg() == WM_ASIO_OUTPUT_EVENT && VANTREL_MESSAGE_KIND(m->wParam()) == VANTREL_OUTPUT_STOPPED) {
            released = true;
            m_gate.Release();
            tamvik_test::WaitUntil([&] { return m_gate.Held() == 0; });
        }
        return false;
    }

private:
    tamvik_test::BlockedReads& m_gate;
};

// A main window whose low-latency path runs on the driver registry given by the test
// (empty: no driver, so the window takes the wave-out path).
class AuditionTest : public MainWindowTest {
protected:
    // A null driver of eight 16-bit outputs that also plays 192 kHz, so that a block of
    // 96000 frames lasts half a second.
    static std::string NullSection(const std::string& description, const std::string& extra = "") {
        return "[" + description +
               "]\nclsid=vantrel.null\npath=" VANTREL_NULL_PLUGIN "\ndescription=" + description +
               "\noutputs=8\noutputTypes=16\nrates=44100,48000,96000,192000\nperiod=512\n" +
               "captureFrames=800000\n" + extra;
    }

    virtual std::string Registry() { return NullSection("Null Device"); }

    void SetUp() override {
        ASSERT_TRUE(registryDir.isValid());
        const QString path = registryDir.file(QStringLiteral("drivers.ini"));
        std::ofstream(path.toStdString()) << Registry();
        ::setenv("VANTREL_DRIVERS", path.toLocal8Bit().constData(), 1);
        MainWindowTest::SetUp();
        w->installEventFilter(&recorder);
    }

    void TearDown() override {
        MainWindowTest::TearDown();
        ::unsetenv("VANTREL_DRIVERS");
    }

    // Starts stimulus number as the sequencer would, outside a run: true when the start is
    // refused at once or fails once its file is read.
    bool StartFails(int number) {
        if (!w->audition().PlayStimulus(number))
            return true;
        return PumpUntil([&] { return !w->audition().Playback().IsStarting(); }) &&
               !w->audition().Playback().IsActive();
    }

    // A new training project whose first stimuli are these WAV files.
    void MakeProject(const std::vector<std::pair<WavLayout, std::vector<uint8_t>>>& files) {
        NewProjectByMenu(0);
        CStimuli* stimuli = w->Project().GetStimuli();
        ASSERT_GE(stimuli->GetCount(), int(files.size()));
        for (size_t i = 0; i < files.size(); ++i) {
            const QString name = QStringLiteral("S%1.wav").arg(i + 1);
            ASSERT_TRUE(WriteWav(w->Project().GetWorkFolder() + name, files[i].first, files[i].second));
            (*stimuli)[int(i)].fileName = name;
            (*stimuli)[int(i)].orgFileName = QStringLiteral("/sounds/") + name;
        }
        w->Stimuli().ShowStimulusList();
    }

    // Auditions stimulus rows first..last with the stimulus list's command. The window of
    // these tests does not always have the keyboard (a dialog may), where the command is
    // not offered: it is run as its handler.
    void ListenToStimuli(int first, int last) {
        Ctl<StringGrid>(*w, "asgdStimulus")->SetSelection(QRect(QPoint(1, first), QPoint(2, last)));
        w->Stimuli().actStmListListenExecute();
        // The files are checked off the window thread before the audition starts.
        ASSERT_TRUE(PumpUntil([&] { return !w->audition().IsChecking(); }));
    }

    int State() const { return w->audition().SequencerState(); }

    // The output order stored for device, read when the window starts or the device is
    // chosen, as the output-order dialog would have stored it.
    static void StoreChannelOrder(const QString& device, const std::vector<int32_t>& order) {
        ASSERT_TRUE(WriteChannelOrder(device, order));
    }

    // Runs a command as the user does.
    void Trigger(const char* action) { Ctl<QAction>(*w, action)->trigger(); }

    // Runs the window until it has handled the sequencer's return to idle.
    bool RunToIdle(int timeoutMs = tamvik_test::kHangMs, const std::function<void()>& each = {}) {
        const size_t from = recorder.states.size();
        return PumpUntil(
            [&] {
                if (each)
                    each();
                for (size_t i = from; i + 1 < recorder.states.size(); ++i)
                    if (recorder.states[i] != ExecIdle && recorder.states.back() == ExecIdle)
                        return State() == ExecIdle;
                return false;
            },
            timeoutMs);
    }

    // How long the tests of a stimulus whose reads stop hold a read: less than a Stop
    // waits for a reader that is busy, so that a Stop that waits for the read itself
    // sees it let go (BlockedReads::Expired).
    static constexpr std::chrono::milliseconds HeldRead{3000};
    static_assert(HeldRead < CWaveRead::StopBound);

    // Once the reader is held in a read of the stimulus, the window goes on: a zero timer
    // fires and the library's reports are handled (each may ask the reader for samples),
    // or the play has ended meanwhile; all while that read is still out.
    static bool GoesOnWhileHeld(QObject& window, const tamvik_test::BlockedReads& gate,
                                const std::function<bool()>& playing) {
        if (!PumpUntil([&] { return gate.Held() > 0; }))
            return false;
        ReportCounter reports;
        window.installEventFilter(&reports);
        bool fired = false;
        QTimer::singleShot(0, [&fired] { fired = true; });
        // Reports of some ten periods: the window asks the reader for samples meanwhile.
        const bool wentOn = PumpUntil([&] { return fired && (reports.remains >= 20 || !playing()); });
        window.removeEventFilter(&reports);
        return wentOn && gate.Held() > 0 && !gate.Expired();
    }

    // What the windows say of stimulus `number`, taken from `file`, whose reads do not
    // return, or return too slowly for its play.
    static QString NoAnswerText(int number, const QString& file) {
        return QStringLiteral(
                   "This device cannot play stimulus %1 \"%2\".\nIts reads do not return: the disk "
                   "or network drive that holds it does not answer.")
            .arg(number)
            .arg(file);
    }
    static QString TooSlowText(int number, const QString& file) {
        return QStringLiteral("This device cannot play stimulus %1 \"%2\".\nIts reads are too slow: the disk "
                              "or network drive that holds it did not keep up with the play.")
            .arg(number)
            .arg(file);
    }
    // What the windows say of stimulus 1 on an output device that cannot be opened, or that
    // went away during its play.
    static QString UnopenedText(const QString& device) {
        return QStringLiteral(
                   "This device cannot play stimulus 1 \"S1.wav\".\nThe output device \"%1\" cannot "
                   "be opened or plays no sample rate (as on a machine without a sound card).\n"
                   "Choose another output device in Tools > Option Settings > Play. On a machine "
                   "without sound, choose \"null\": it plays in silence.")
            .arg(device);
    }
    static QString DeviceGoneText(const QString& device) {
        return QStringLiteral(
                   "This device cannot play stimulus 1 \"S1.wav\".\nThe output device \"%1\" went away "
                   "during the play: the device or its sound server stopped or was removed.\nChoose "
                   "another output device in Tools > Option Settings > Play.")
            .arg(device);
    }
    // The windows said only that: TooSlowText with the rates, the play's need exactly as its
    // format makes it (rate x channels x bytes a sample, in kB of 1000 bytes) and what the
    // reads reached, below it.
    static ::testing::AssertionResult SaidTooSlow(const QStringList& shown, int number, const QString& file,
                                                  const WavLayout& layout) {
        const uint64_t needed = uint64_t(layout.sampleRate) * layout.channels * (layout.bitsPerSample / 8u);
        static const QRegularExpression figures(
            QStringLiteral("^ \\(reached ([0-9]+(?:\\.[0-9])?) KB/s, needs ([0-9]+(?:\\.[0-9])?) KB/s\\)$"));
        const QString prefix = TooSlowText(number, file);
        const QRegularExpressionMatch m = shown.size() == 1 && shown[0].startsWith(prefix)
                                              ? figures.match(shown[0].mid(prefix.size()))
                                              : QRegularExpressionMatch();
        if (!m.hasMatch())
            return ::testing::AssertionFailure() << "not the one message of reads too slow with their rates: "
                                                 << shown.join(" | ").toStdString();
        const double reached = m.captured(1).toDouble() * 1000;
        if (m.captured(2).toDouble() * 1000 != double(needed))
            return ::testing::AssertionFailure() << "the need given is " << m.captured(2).toStdString()
                                                 << " KB/s, the format's " << needed << " bytes a second";
        if (reached <= 0 || reached >= double(needed))
            return ::testing::AssertionFailure()
                   << "the reads reached " << reached << " bytes a second of the " << needed << " needed";
        return ::testing::AssertionSuccess();
    }

    // Runs probe as each message is shown, while the user has not yet answered it.
    void ProbeMessages(std::function<void()> probe) {
        ui.reset();
        auto probing = std::make_unique<ProbingUiServices>();
        probing->probe = std::move(probe);
        ui = std::move(probing);
    }

    // Raw bytes the null driver's output channel played since the last stream began.
    static std::vector<uint8_t> Played(int channel, size_t bytes) {
        void* plugin = ::dlopen(VANTREL_NULL_PLUGIN, RTLD_NOW | RTLD_NOLOAD);
        if (plugin == nullptr)
            return {};
        auto played =
            reinterpret_cast<decltype(&vantrel_null_played)>(::dlsym(plugin, "vantrel_null_played"));
        std::vector<uint8_t> out(bytes);
        out.resize(played(channel, out.data(), bytes));
        ::dlclose(plugin);
        return out;
    }

    // Channel c of interleaved 16-bit samples.
    static std::vector<uint8_t> Channel16(const std::vector<uint8_t>& data, int channels, int c) {
        std::vector<uint8_t> out;
        for (size_t at = size_t(c) * 2; at + 1 < data.size(); at += size_t(channels) * 2)
            out.insert(out.end(), data.begin() + ptrdiff_t(at), data.begin() + ptrdiff_t(at) + 2);
        return out;
    }

    TestDir registryDir;
    StateRecorder recorder;
};
