#include "Csound.h"
#include "WaitUntil.h"

#include "AlsaTestHome.h"
#include "BlockedReads.h"
#include "JackRecorder.h"
#include "JackServer.h"
#include "MessageRecorder.h"
#include "Messages.h"
#include "SlowReads.h"
#include "StallMidFile.h"
#include "StalledFiles.h"
#include "WavWriter.h"
#include "WaveHeaderCheck.h"

#include <gtest/gtest.h>

#include <QFile>

#include <chrono>
#include <stdexcept>
#include <thread>

using namespace std::chrono_literals;

namespace {

using Message = MessageRecorder::Message;

bool isFinal(const Message& m) {
    return m.msg == WM_SOUND_STATUS &&
           (m.wParam == SoundFinished || m.wParam == SoundStopped || m.wParam == SoundRefused ||
            m.wParam == SoundRanDry || m.wParam == SoundStalled || m.wParam == SoundDeviceGone ||
            m.wParam == SoundDeviceUnopened);
}

std::vector<intptr_t> statuses(MessageRecorder& inbox) {
    std::vector<intptr_t> out;
    for (const Message& m : inbox.Snapshot())
        if (m.msg == WM_SOUND_STATUS)
            out.push_back(m.wParam);
    return out;
}

std::vector<uint8_t> readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = f.readAll();
    return std::vector<uint8_t>(all.begin(), all.end());
}

class CSoundTest : public ::testing::Test {
protected:
    AlsaTestHome home;
    MessageRecorder inbox;

    // Plays the file to its end on the device; returns the statuses posted.
    std::vector<intptr_t> playToEnd(CSound& sound, const QString& path) {
        inbox.Clear();
        sound.SetNotifyWindow(inbox.Handle());
        if (!sound.Play(path))
            return {};
        EXPECT_TRUE(inbox.WaitForAny(isFinal)) << "no final status";
        return statuses(inbox);
    }
};

struct BytesCase {
    const char* name;
    WavLayout layout;
    uint32_t dataBytes;
};

void PrintTo(const BytesCase& c, std::ostream* os) {
    *os << c.name;
}

class CSoundBytes : public CSoundTest, public ::testing::WithParamInterface<BytesCase> {};

// What reaches the device is the data chunk, byte for byte: frames that straddle two
// 32768-byte blocks are handed whole, a trailing partial frame never.
TEST_P(CSoundBytes, DeviceReceivesExactlyTheDataChunk) {
    const BytesCase& c = GetParam();
    const std::vector<uint8_t> data = PatternBytes(c.dataBytes, 11);
    const QString wav = home.path() + "/f.wav";
    ASSERT_TRUE(WriteWav(wav, c.layout, data));
    CSound sound;
    const std::vector<intptr_t> got = playToEnd(sound, wav);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), SoundFinished);
    const uint32_t whole = c.dataBytes - c.dataBytes % c.layout.frameBytes();
    const std::vector<uint8_t> written = readFile(home.defaultFile());
    ASSERT_EQ(written.size(), whole);
    EXPECT_TRUE(std::equal(written.begin(), written.end(), data.begin())) << "bytes differ";
}

INSTANTIATE_TEST_SUITE_P(
    Formats, CSoundBytes,
    ::testing::Values(BytesCase{"u8Mono", WavLayout::pcm(1, 8000, 8), 40000},
                      BytesCase{"s16Stereo", WavLayout::pcm(2, 44100, 16), 3 * 32768 + 400},
                      BytesCase{"s24Stereo", WavLayout::pcm(2, 48000, 24), 6 * 20000},
                      BytesCase{"s24SixChannels", WavLayout::pcm(6, 48000, 24), 18 * 9000},
                      BytesCase{"extensibleS24SixChannels",
                                WavLayout::extensible(6, 48000, 24, WavLayout::SubFormat::Pcm), 18 * 2000},
                      BytesCase{"float32Quad", WavLayout::floating(4, 96000, 32), 16 * 5000},
                      BytesCase{"trailingPartialFrame", WavLayout::pcm(2, 48000, 24), 6 * 11000 + 4}),
    [](const ::testing::TestParamInfo<BytesCase>& info) { return std::string(info.param.name); });

TEST_F(CSoundTest, SixteenBlocksGiveStartSixteenProgressesAndFinish) {
    const uint32_t size = 16 * 32768 - 100;
    const QString wav = home.path() + "/f.wav";
    ASSERT_TRUE(WriteWav(wav, WavLayout::pcm(2, 44100, 16), PatternBytes(size)));
    CSound sound;
    playToEnd(sound, wav);
    std::vector<Message> expected{{WM_SOUND_STATUS, 1, 0}};
    for (uint32_t k = 1; k <= 16; ++k)
        expected.push_back({WM_SOUND_STATUS, 2, intptr_t(double(std::min(k * 32768, size)) / size * 100.0)});
    expected.push_back({WM_SOUND_STATUS, 3, 0});
    EXPECT_EQ(inbox.Snapshot(), expected);
    EXPECT_EQ(expected[16].lParam, 100);
    EXPECT_FALSE(sound.IsPlaying());
}

TEST_F(CSoundTest, ShortAndEmptyFilesAndTheNamedDevice) {
    const QString three = home.path() + "/three.wav";
    const QString empty = home.path() + "/empty.wav";
    ASSERT_TRUE(WriteWav(three, WavLayout::pcm(2, 44100, 16), PatternBytes(2 * 32768 + 8)));
    ASSERT_TRUE(WriteWav(empty, WavLayout::pcm(2, 44100, 16), {}));
    CSound sound;
    EXPECT_EQ(sound.GetDevice(), -1);
    const int file = AlsaTestHome::deviceIndex("tvfile");
    ASSERT_GE(file, 0);
    sound.SetDevice(file);
    EXPECT_EQ(playToEnd(sound, three), (std::vector<intptr_t>{1, 2, 2, 2, 3}));
    EXPECT_EQ(readFile(home.file()).size(), 2u * 32768 + 8);
    EXPECT_EQ(playToEnd(sound, empty), (std::vector<intptr_t>{1, 3}));
    EXPECT_FALSE(sound.Play(home.path() + "/missing.wav"));
}

// The open of a file whose reads do not return (its network drive gone) is given up after
// a bound: Play fails, the file counts as stalled until the open returns, and then it plays.
TEST_F(CSoundTest, AnOpenThatDoesNotReturnIsGivenUp) {
    const QString wav = home.path() + "/far.wav";
    ASSERT_TRUE(WriteWav(wav, WavLayout::pcm(2, 44100, 16), PatternBytes(2 * 32768)));
    CSound sound;
    {
        tamvik_test::BlockedReads gate(wav);
        EXPECT_FALSE(sound.Play(wav));
        EXPECT_FALSE(gate.Expired()) << "Play waited for the open itself";
        EXPECT_FALSE(sound.IsPlaying());
        EXPECT_TRUE(StalledFiles::IsStalled(wav));
        EXPECT_FALSE(sound.Play(wav)) << "refused at once while the open is out";
        EXPECT_FALSE(gate.Expired());
    }
    ASSERT_TRUE(tamvik_test::WaitUntil([&] { return !StalledFiles::IsStalled(wav); }));
    const std::vector<intptr_t> got = playToEnd(sound, wav);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), SoundFinished);
}

TEST_F(CSoundTest, RefusedFormatsGiveStatusFiveAndLeaveThePlayerReady) {
    const QString floating = home.path() + "/float.wav";
    const QString misaligned = home.path() + "/misaligned.wav";
    const QString fine = home.path() + "/fine.wav";
    ASSERT_TRUE(WriteWav(floating, WavLayout::floating(2, 48000, 32), PatternBytes(800)));
    WavLayout bad = WavLayout::pcm(2, 48000, 16);
    bad.blockAlign = 0; // would divide by zero
    ASSERT_TRUE(WriteWav(misaligned, bad, PatternBytes(800)));
    WavLayout noChannels = WavLayout::pcm(0, 48000, 16);
    ASSERT_TRUE(WriteWav(home.path() + "/none.wav", noChannels, PatternBytes(800)));
    ASSERT_TRUE(WriteWav(fine, WavLayout::pcm(2, 48000, 16), PatternBytes(800)));

    CSound sound;
    const int linear = AlsaTestHome::deviceIndex("tvlinear");
    ASSERT_GE(linear, 0);
    sound.SetDevice(linear);
    EXPECT_EQ(playToEnd(sound, floating), std::vector<intptr_t>{5}) << "the device refuses float";
    EXPECT_EQ(playToEnd(sound, misaligned), std::vector<intptr_t>{5});
    EXPECT_EQ(playToEnd(sound, home.path() + "/none.wav"), std::vector<intptr_t>{5});
    EXPECT_EQ(playToEnd(sound, fine), (std::vector<intptr_t>{1, 2, 3}));
}

// A device that cannot be opened at all is the cause, whatever the file: the player's
// open and a play's check of the device say so alike, and tell it from a device that
// opens and refuses the file's format.
TEST_F(CSoundTest, ADeviceThatDoesNotOpenIsToldFromAFormatItRefuses) {
    const QString fine = home.path() + "/fine.wav";
    const QString floating = home.path() + "/float.wav";
    ASSERT_TRUE(WriteWav(fine, WavLayout::pcm(2, 48000, 16), PatternBytes(800)));
    ASSERT_TRUE(WriteWav(floating, WavLayout::floating(2, 48000, 32), PatternBytes(800)));
    // No JACK server runs by this name, and none is started for the plug-in.
    qputenv("JACK_DEFAULT_SERVER", "tamvik-no-such-server");
    qputenv("JACK_NO_START_SERVER", "1");
    struct Case {
        const char* what;
        AlsaTestHome::Default playsTo;
        QString device; // empty: "default"
        QString file;
        WaveOutFit fit;
        intptr_t status;
    };
    const Case cases[] = {
        {"default without a sound card",
         AlsaTestHome::Default::NoSoundCard,
         {},
         fine,
         WaveOutFit::Unopened,
         SoundDeviceUnopened},
        {"JACK plug-in without its server", AlsaTestHome::Default::SilentFile, "tvjack", fine,
         WaveOutFit::Unopened, SoundDeviceUnopened},
        {"a device no longer listed", AlsaTestHome::Default::SilentFile, "gone", fine, WaveOutFit::Unopened,
         SoundDeviceUnopened},
        {"integer-only device, float file", AlsaTestHome::Default::SilentFile, "tvlinear", floating,
         WaveOutFit::Refused, SoundRefused},
        {"the file's device", AlsaTestHome::Default::SilentFile, "tvfile", fine, WaveOutFit::Plays,
         SoundFinished},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AlsaTestHome machine(c.playsTo);
        const int device = c.device.isEmpty()   ? -1
                           : c.device == "gone" ? 100000
                                                : AlsaTestHome::deviceIndex(c.device);
        ASSERT_NE(device, -2);
        WaveFileFacts facts;
        ASSERT_EQ(CheckWaveHeader(c.file, &facts), WaveFileFit::Playable);
        EXPECT_EQ(FitWaveFormatToDevice(device, facts.format), c.fit);
        CSound sound;
        sound.SetDevice(device);
        const std::vector<intptr_t> got = playToEnd(sound, c.file);
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.back(), c.status);
    }
    qunsetenv("JACK_DEFAULT_SERVER");
    qunsetenv("JACK_NO_START_SERVER");
}

TEST_F(CSoundTest, DeviceQueries) {
    const int file = AlsaTestHome::deviceIndex("tvfile");
    const int linear = AlsaTestHome::deviceIndex("tvlinear");
    ASSERT_GE(file, 0);
    ASSERT_GE(linear, 0);
    EXPECT_GT(GetWaveOutDeviceCount(), std::max(file, linear));

    WaveOutCaps caps;
    ASSERT_TRUE(GetWaveOutDeviceCaps(file, &caps));
    EXPECT_EQ(caps.productName, "tvfile") << "the name, not the hint's description";
    EXPECT_EQ(caps.pcmName, "tvfile");
    ASSERT_TRUE(GetWaveOutDeviceCaps(-1, &caps));
    EXPECT_EQ(caps.pcmName, "default");
    EXPECT_FALSE(GetWaveOutDeviceCaps(GetWaveOutDeviceCount(), &caps));
    EXPECT_FALSE(GetWaveOutDeviceCaps(-2, &caps));
    EXPECT_FALSE(GetWaveOutDeviceCaps(file, nullptr));

    const QString floating = home.path() + "/float.wav";
    const QString integer = home.path() + "/int.wav";
    ASSERT_TRUE(WriteWav(floating, WavLayout::floating(2, 48000, 32), PatternBytes(80)));
    ASSERT_TRUE(WriteWav(integer, WavLayout::pcm(2, 48000, 24), PatternBytes(60)));
    QFile text(home.path() + "/text.wav");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a wave file at all");
    text.close();
    EXPECT_TRUE(CanPlayWaveFile(linear, integer));
    EXPECT_FALSE(CanPlayWaveFile(linear, floating));
    EXPECT_TRUE(CanPlayWaveFile(file, floating));
    EXPECT_FALSE(CanPlayWaveFile(file, text.fileName()));
    EXPECT_FALSE(CanPlayWaveFile(100000, integer));
    // A header that does not hold together is refused before the device is asked.
    WavLayout wrongRate = WavLayout::pcm(2, 48000, 24);
    wrongRate.byteRate = 48000 * 3;
    const QString misrated = home.path() + "/misrated.wav";
    ASSERT_TRUE(WriteWav(misrated, wrongRate, PatternBytes(60)));
    EXPECT_FALSE(CanPlayWaveFile(file, misrated));
    EXPECT_TRUE(IsWaveFile(integer));
    EXPECT_FALSE(IsWaveFile(text.fileName()));
}

// Paced playback on a JACK server with the dummy backend.
class CSoundJackTest : public CSoundTest {
protected:
    JackServer jack;
    int device = -2;
    QString wav;

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(jack.Start(&error)) << error;
        // The ALSA jack PCM connects to the default server.
        qputenv("JACK_DEFAULT_SERVER", QByteArray::fromStdString(jack.Name()));
        device = AlsaTestHome::deviceIndex("tvjack");
        ASSERT_GE(device, 0);
        wav = home.path() + "/long.wav";
    }

    void TearDown() override { qunsetenv("JACK_DEFAULT_SERVER"); }

    // Starts a play (ten seconds: past the 16-block queue) and waits until the first
    // block has played.
    void startLongPlay(CSound& sound, double seconds = 10) {
        writeSeconds(seconds);
        sound.SetDevice(device);
        sound.SetNotifyWindow(inbox.Handle());
        ASSERT_TRUE(sound.Play(wav));
        EXPECT_FALSE(sound.Play(wav)) << "one play at a time";
        ASSERT_TRUE(inbox.WaitForAny(
            [](const Message& m) { return m.msg == WM_SOUND_STATUS && m.wParam == SoundProgress; }));
    }

    void writeSeconds(double seconds) {
        ASSERT_TRUE(WriteWav(wav, WavLayout::pcm(2, 48000, 16), PatternBytes(uint32_t(seconds * 48000) * 4)));
    }
};

TEST_F(CSoundJackTest, PlaysAtTheDevicesPace) {
    writeSeconds(1.5);
    CSound sound;
    sound.SetDevice(device);
    const auto start = std::chrono::steady_clock::now();
    const std::vector<intptr_t> got = playToEnd(sound, wav);
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), SoundStarted);
    EXPECT_EQ(got.back(), SoundFinished);
    EXPECT_EQ(std::count(got.begin(), got.end(), intptr_t(SoundProgress)), 9);
    EXPECT_GE(took, 1400ms) << "finished before the device could have played it";
    EXPECT_LT(took, tamvik_test::kHang) << "the play never came to its end";
}

TEST_F(CSoundJackTest, StopDuringPlaybackAndBusyDevice) {
    CSound sound;
    startLongPlay(sound);
    EXPECT_TRUE(sound.IsPlaying());
    try {
        sound.SetDevice(-1);
        ADD_FAILURE() << "SetDevice while playing must throw";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "device is busy!!");
    }
    ASSERT_TRUE(sound.Stop());
    EXPECT_FALSE(sound.IsPlaying());
    EXPECT_FALSE(sound.Stop()) << "nothing to stop";
    ASSERT_TRUE(inbox.WaitForAny(
        [](const Message& m) { return m.msg == WM_SOUND_STATUS && m.wParam == SoundStopped; }));
    const std::vector<intptr_t> got = statuses(inbox);
    EXPECT_EQ(got.back(), SoundStopped);
    EXPECT_EQ(std::count(got.begin(), got.end(), intptr_t(SoundFinished)), 0);
    sound.SetDevice(device);
    EXPECT_EQ(sound.GetDevice(), device);
}

// Two seconds are fewer than 16 blocks: the whole play is the drain.
TEST_F(CSoundJackTest, StopDuringTheDrain) {
    CSound sound;
    startLongPlay(sound, 2);
    ASSERT_TRUE(sound.Stop());
    EXPECT_FALSE(sound.IsPlaying());
    ASSERT_TRUE(inbox.WaitForAny(
        [](const Message& m) { return m.msg == WM_SOUND_STATUS && m.wParam == SoundStopped; }));
    const std::vector<intptr_t> got = statuses(inbox);
    EXPECT_EQ(got.back(), SoundStopped);
    EXPECT_EQ(std::count(got.begin(), got.end(), intptr_t(SoundFinished)), 0);
}

// A Stop while the player is inside a read of the file that does not return (its network
// drive gone) is given up on at once; the play ends as stopped once the read returns, and
// does not play on.
TEST_F(CSoundJackTest, AStopWhileAReadOfTheFileIsStuckIsGivenUpAtOnce) {
    // Held for less than a Stop waits for a busy player: one that waits for the read sees
    // it let go.
    tamvik_test::BlockedReads gate(wav, false, 3000ms);
    CSound sound;
    startLongPlay(sound);
    gate.Arm();
    ASSERT_TRUE(tamvik_test::WaitUntil([&] { return gate.Held() > 0; }));
    EXPECT_FALSE(sound.Stop());
    EXPECT_FALSE(gate.Expired()) << "Stop waited for the read";
    EXPECT_TRUE(sound.IsPlaying()) << "the player is still inside the read";
    gate.Release();
    ASSERT_TRUE(tamvik_test::WaitUntil([&] { return !sound.IsPlaying(); }));
    ASSERT_TRUE(inbox.WaitForAny(isFinal));
    const std::vector<intptr_t> got = statuses(inbox);
    EXPECT_EQ(got.back(), SoundStopped);
    EXPECT_EQ(std::count(got.begin(), got.end(), intptr_t(SoundFinished)), 0);
}

// A drive that answers every read request (of at most 128 KiB, a FUSE mount's) in a set
// time, or at once but stops once part way: the play is whole, with no gap in what the
// device played, while the reads keep ahead of it; one whose reads leave the device without
// samples ends as ran dry (the reads came back, too late) or stalled (they did not), never
// as finished. The device, ALSA's JACK plug-in, pauses instead of reporting an underrun:
// the recorder on its outputs hears every gap.
struct SlowDriveCase {
    const char* name;
    WavLayout layout;
    double seconds;
    std::chrono::milliseconds perRequest; // 0: at once
    std::chrono::milliseconds stall;      // once, after 4 s of the stimulus is read; 0: none
    intptr_t end;
};

void PrintTo(const SlowDriveCase& c, std::ostream* os) {
    *os << c.name;
}

// Frames of a square wave that never crosses zero: any zero frame recorded is a gap.
std::vector<uint8_t> SquareBytes(const WavLayout& layout, uint32_t frames) {
    const uint32_t width = layout.bitsPerSample / 8;
    std::vector<uint8_t> data(size_t(frames) * layout.channels * width);
    for (size_t i = 0; i < data.size() / width; ++i) {
        const int32_t value = ((i / layout.channels / 48) % 2 ? 1 : -1) * (1 << (layout.bitsPerSample - 3));
        for (uint32_t b = 0; b < width; ++b)
            data[i * width + b] = uint8_t(uint32_t(value) >> (8 * b));
    }
    return data;
}

class CSoundSlowDrive : public CSoundJackTest, public ::testing::WithParamInterface<SlowDriveCase> {
protected:
    void SetUp() override {
        CSoundJackTest::SetUp();
        std::string error;
        recorder = std::make_unique<JackRecorder>(jack.Name(), "recorder", 2, int64_t(48000) * 20);
        ASSERT_TRUE(recorder->Open(&error)) << error;
        qputenv("TVJACK_OUT_1", "recorder:in_1");
        qputenv("TVJACK_OUT_2", "recorder:in_2");
    }
    void TearDown() override {
        qunsetenv("TVJACK_OUT_1");
        qunsetenv("TVJACK_OUT_2");
        recorder.reset();
        CSoundJackTest::TearDown();
    }
    // The frames of the longest silence on either port between the first and the last sound.
    int64_t LongestGap() const {
        int64_t longest = 0;
        for (int port = 0; port < 2; ++port) {
            const std::vector<float> got = recorder->Samples(port);
            const auto first = std::find_if(got.begin(), got.end(), [](float v) { return v != 0; });
            const auto last = std::find_if(got.rbegin(), got.rend(), [](float v) { return v != 0; }).base();
            int64_t run = 0;
            for (auto it = first; it < last; ++it) {
                run = *it == 0 ? run + 1 : 0;
                longest = std::max(longest, run);
            }
        }
        return longest;
    }
    std::unique_ptr<JackRecorder> recorder;
};

TEST_P(CSoundSlowDrive, APlayTheReadsLeaveWithoutSamplesIsNotFinished) {
    const SlowDriveCase& c = GetParam();
    ASSERT_TRUE(WriteWav(wav, c.layout, SquareBytes(c.layout, uint32_t(48000 * c.seconds))));
    const auto isStimulus = [path = wav](const QString& read) { return read == path; };
    std::unique_ptr<tamvik_test::SlowReads> slow;
    std::unique_ptr<tamvik_test::StallMidFile> stall;
    if (c.perRequest.count() > 0)
        slow = std::make_unique<tamvik_test::SlowReads>(isStimulus, c.perRequest,
                                                        tamvik_test::SlowReads::kFuseRequestBytes);
    if (c.stall.count() > 0)
        stall = std::make_unique<tamvik_test::StallMidFile>(
            isStimulus, 4 * qint64(c.layout.sampleRate) * c.layout.frameBytes(), c.stall);
    CSound sound;
    sound.SetDevice(device);
    const std::vector<intptr_t> got = playToEnd(sound, wav);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), c.end);
    EXPECT_EQ(std::count(got.begin(), got.end(), intptr_t(SoundFinished)), c.end == SoundFinished ? 1 : 0);
    if (stall) {
        EXPECT_TRUE(stall->Stalled()) << "the drive never stopped";
        stall->Release();
    }
    if (c.end == SoundFinished) {
        EXPECT_LT(LongestGap(), 64) << "the device was left without samples part way";
    }
    if (c.end == SoundRanDry) {
        // The pace the reads kept: no more than a request in its time brings, and less than
        // the stimulus needs.
        const intptr_t pace = inbox.Snapshot().back().lParam;
        const double drive =
            double(tamvik_test::SlowReads::kFuseRequestBytes) * 1000.0 / double(c.perRequest.count());
        EXPECT_GT(pace, 0);
        EXPECT_LE(double(pace), drive * 1.01);
        EXPECT_LT(uint64_t(pace), uint64_t(c.layout.sampleRate) * c.layout.frameBytes());
    }
    // A play given up on a read ends once the read returns.
    ASSERT_TRUE(tamvik_test::WaitUntil([&] { return !sound.IsPlaying(); }));
}

// 24-bit stereo at 48 kHz takes 288 kB/s, 16-bit stereo 192 kB/s; a request brings
// 437 kB/s at 300 ms, 328 at 400, 262 at 500 and 218 at 600. The stalls begin once the
// play has started: 1.5 s is less than the player reads ahead; the other stall lasts
// until the test lets it go.
INSTANTIATE_TEST_SUITE_P(
    Drives, CSoundSlowDrive,
    ::testing::Values(
        SlowDriveCase{"KeepsUp60ms", WavLayout::pcm(2, 48000, 24), 5, 60ms, 0ms, SoundFinished},
        SlowDriveCase{"KeepsUp300ms", WavLayout::pcm(2, 48000, 16), 5, 300ms, 0ms, SoundFinished},
        SlowDriveCase{"KeepsUp400ms", WavLayout::pcm(2, 48000, 16), 5, 400ms, 0ms, SoundFinished},
        SlowDriveCase{"KeepsUp500ms", WavLayout::pcm(2, 48000, 16), 5, 500ms, 0ms, SoundFinished},
        SlowDriveCase{"FallsBehind600ms", WavLayout::pcm(2, 48000, 24), 5, 600ms, 0ms, SoundRanDry},
        SlowDriveCase{"StallShorterThanTheRing", WavLayout::pcm(2, 48000, 16), 8, 0ms, 1500ms, SoundFinished},
        SlowDriveCase{"StallLongerThanTheRing", WavLayout::pcm(2, 48000, 16), 8, 0ms, tamvik_test::kHang,
                      SoundStalled}),
    [](const auto& info) { return std::string(info.param.name); });

// A server that goes away while the plug-in plays (ended, or killed as in a crash) ends the
// play as the device gone, within about a second; nothing hangs.
TEST_F(CSoundJackTest, ServerGoneEndsPlaybackAsTheDeviceGone) {
    for (const JackServer::Ending& c : JackServer::Endings) {
        SCOPED_TRACE(c.how);
        if (!jack.IsRunning()) {
            std::string error;
            ASSERT_TRUE(jack.Start(&error)) << error;
        }
        inbox.Clear();
        CSound sound;
        startLongPlay(sound);
        const auto gone = std::chrono::steady_clock::now();
        (jack.*c.end)();
        ASSERT_TRUE(inbox.WaitForAny(isFinal, tamvik_test::kHang));
        const auto told = std::chrono::steady_clock::now() - gone;
        EXPECT_EQ(statuses(inbox).back(), SoundDeviceGone);
        EXPECT_LT(told, 2000ms) << "the loss was told late";
        EXPECT_FALSE(sound.IsPlaying());
        jack.Stop();
    }
}

} // namespace
