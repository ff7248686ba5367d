/*
 * Tests drive a CZELAsioRT session over the null driver plug-in, which a DriverRegistry registers
 * for the session to load, and they record the window messages the session posts in a
 * MessageRecorder. Each test builds a fresh registry and session with Open, sets up outputs and
 * storage with Prepare, writes float samples, routes notifications to the log with Watch, then
 * starts the stream. It then checks the order and content of the messages, the running and
 * timed-out flags, and what the plug-in played. Timing checks use WaitUntil and StaysFalse
 * windows. Stream stops are awaited through the stopped message rather than by sleeping.
 */
#include "CZELAsioRT.h"
#include "MessageRecorder.h"
#include "NullDriver.h"
#include "VantrelTestKit.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace vantrel;
using namespace std::chrono_literals;
using tamvik_test::StaysFalse;
using tamvik_test::WaitUntil;
using vantrel_test::DriverRegistry;
using Message = MessageRecorder::Message;
using MessageLog = MessageRecorder;
using vantrel_test::NullSection;

namespace {

// Output-event wParams carry a kind in the high 16 bits and a channel in the low 16 bits, as the
// loop in the first test decodes them. These two constants are kinds for channel 0.
constexpr intptr_t kStarted = 0x10000, kStopped = 0x40000;

// What the null plug-in (loaded by the session) played on an output.
std::vector<float> PlayedFloats(int channel, size_t count) {
    // RTLD_NOLOAD returns a handle only if the session already loaded the plug-in, so an empty
    // result means nothing was loaded. The dlclose below only balances this extra reference.
    void* plugin = ::dlopen(VANTREL_NULL_PLUGIN, RTLD_NOW | RTLD_NOLOAD);
    if (plugin == nullptr)
        return {};
    // The pointer type comes from the header's own declaration, so the call's signature cannot
    // drift from it.
    auto played = reinterpret_cast<decltype(&vantrel_null_played)>(::dlsym(plugin, "vantrel_null_played"));
    std::vector<float> out(count);
    // The plug-in returns a byte count, which is turned back into samples. For example, with count
    // 2048 the buffer holds 8192 bytes; a return of 4096 bytes leaves 1024 floats in out.
    out.resize(played(channel, out.data(), count * sizeof(float)) / sizeof(float));
    ::dlclose(plugin);
    return out;
}

std::vector<float> Ramp(int n, float start) {
    std::vector<float> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[size_t(i)] = start + float(i) / 65536.0f;
    return v;
}

class SessionTest : public ::testing::Test {
protected:
    void Open(const std::string& options) {
        // The old session goes first: a second CZELAsioRT cannot exist while one is alive (see
        // OneSessionPerProcessAndDriverMessages), and it must release its driver before the
        // registry is torn down.
        session.reset();
        registry.reset(); // its destructor clears VANTREL_DRIVERS
        registry = std::make_unique<DriverRegistry>(NullSection("Null", options));
        session = std::make_unique<CZELAsioRT>();
        ASSERT_TRUE(session->SelectDriver(0));
    }

    // As the Prepare export does: a stop released the driver, so load it again.
    int32_t Prepare(std::vector<int> outputs, int store, int loop = 0, int rate = 48000) {
        if (!session->IsDriverLoaded())
            session->SelectDriver(session->GetDriverIndex());
        // A rate of -1 keeps the current rate. Zero storage with outputs, or negative storage, is
        // refused, as PrepareAndStartArguments checks.
        return session->Prepare(0, nullptr, int(outputs.size()), outputs.data(), 0, store, loop, rate, 0.125);
    }

    // Tests call this after writing samples and before Start, so that the started message is the
    // first one in the log.
    void Watch(int flags = 0x103) {
        session->SetWindow(log.Handle());
        session->SetNotifyFlags(flags);
    }

    MessageLog log;
    std::unique_ptr<DriverRegistry> registry;
    std::unique_ptr<CZELAsioRT> session;
};

} // namespace

TEST_F(SessionTest, MessagesOfATwoOutputStream) {
    Open("paced=1");
    ASSERT_EQ(Prepare({0, 1}, 48000), kSessionOk);
    const std::vector<float> a = Ramp(2048, 0.1f), b = Ramp(4096, -0.5f);
    ASSERT_EQ(session->Output(0).WriteFloat32(a.data(), 2048), 2048);
    ASSERT_EQ(session->Output(1).WriteFloat32(b.data(), 4096), 4096);
    Watch();
    ASSERT_EQ(session->Start(), kSessionOk);
    // With the paced driver, the watchdog stops the stream once both outputs have run dry.
    ASSERT_TRUE(log.WaitForMessage(WM_ASIO_OUTPUT_EVENT, kStopped, tamvik_test::kHang))
        << "the watchdog never stopped";
    const size_t atStop = log.Snapshot().size();
    // Several progress ticks long: a message posted after the stop would show.
    EXPECT_TRUE(StaysFalse([&] { return log.Snapshot().size() != atStop; }, 100ms));
    const std::vector<Message> all = log.Snapshot();

    ASSERT_GE(all.size(), 4u);
    EXPECT_EQ(all.front().msg, WM_ASIO_OUTPUT_EVENT);
    EXPECT_EQ(all.front().wParam, kStarted);
    // The second-to-last message, checked below, is an input-time message with wParam 0.
    EXPECT_EQ(all.back().wParam, kStopped) << "nothing is posted after the stop";
    EXPECT_EQ(all[all.size() - 2].msg, WM_ASIO_INPUT_TIME);
    EXPECT_EQ(all[all.size() - 2].wParam, 0);
    EXPECT_EQ(log.Count(WM_ASIO_OUTPUT_EVENT, 0x30000), 1u);
    EXPECT_EQ(log.Count(WM_ASIO_OUTPUT_EVENT, 0x30001), 1u);

    // Each progress tick: positions of outputs 0 and 1, then their remaining samples.
    int ticks = 0;
    // Remaining counts start at the amounts written, so the first remain message may not exceed
    // what was written.
    intptr_t lastPosition[2] = {0, 0}, lastRemain[2] = {2048, 4096};
    size_t dry0 = 0, dry1 = 0;
    for (size_t k = 0; k < all.size(); ++k) {
        const Message& m = all[k];
        if (m.msg == WM_ASIO_OUTPUT_EVENT && m.wParam == 0x30000)
            dry0 = k;
        if (m.msg == WM_ASIO_OUTPUT_EVENT && m.wParam == 0x30001)
            dry1 = k;
        // Kind 2 is a position message with the output in the low bits. Positions never go back.
        if (m.msg == WM_ASIO_OUTPUT_EVENT && (m.wParam >> 16) == 2) {
            const int c = int(m.wParam & 0xFFFF);
            ASSERT_LT(c, 2);
            EXPECT_GE(m.lParam, lastPosition[c]);
            lastPosition[c] = m.lParam;
        }
        if (m.msg == WM_ASIO_REMAIN) {
            // For remain messages, the high bits hold 1, which marks an output rather than an
            // input.
            ASSERT_EQ(m.wParam >> 16, 1) << "outputs only";
            const int c = int(m.wParam & 0xFFFF);
            EXPECT_LE(m.lParam, lastRemain[c]);
            lastRemain[c] = m.lParam;
            if (c == 0) {
                ++ticks;
                // This guard keeps the k - 2 index in range.
                ASSERT_GE(k, 2u);
                EXPECT_EQ(all[k - 2].wParam, 0x20000);
                EXPECT_EQ(all[k - 1].wParam, 0x20001);
                ASSERT_LT(k + 1, all.size());
                // The remain message for output 1 directly follows the one for output 0 in each
                // tick.
                EXPECT_EQ(all[k + 1].wParam, 0x10001);
            }
        }
    }
    EXPECT_GE(ticks, 1);
    EXPECT_LT(dry0, dry1) << "the shorter output runs dry first";
    // Positions count milliseconds: 2048 samples at 48000 Hz is 2048*1000/48000 = 42 in integer
    // arithmetic, and 4096 samples is 85.
    EXPECT_LE(lastPosition[0], 2048 * 1000 / 48000);
    EXPECT_LE(lastPosition[1], 4096 * 1000 / 48000);
    EXPECT_FALSE(session->IsRunning());
    // The stream stopped because it ran dry, not through the 5 s timeout.
    EXPECT_FALSE(session->IsTimedOut());

    const std::vector<float> played = PlayedFloats(0, 2048);
    ASSERT_EQ(played.size(), 2048u);
    EXPECT_EQ(played, a) << "output 0 played exactly what was written";
}

TEST_F(SessionTest, RanDryIsLatchedPerSpell) {
    // The driver never switches; the test plays the audio thread.
    Open("switchLimit=0");
    ASSERT_EQ(Prepare({0, 1}, 4096), kSessionOk);
    const std::vector<float> a = Ramp(256, 0.25f), b = Ramp(4096, 0.5f);
    session->Output(1).WriteFloat32(b.data(), 4096);
    session->Output(0).WriteFloat32(a.data(), 256);
    Watch();
    ASSERT_EQ(session->Start(), kSessionOk);
    // Dry, refilled and dry again well inside one 20 ms watchdog tick.
    session->OnBufferSwitch(0);
    // Output 0's 256 samples are gone after these two switches, while output 1 still holds most of
    // its 4096.
    session->OnBufferSwitch(1);
    session->Output(0).WriteFloat32(a.data(), 256);
    // Refilled output 0 runs dry a second time, which is a new dry spell and so a second message.
    session->OnBufferSwitch(0);
    session->OnBufferSwitch(1);
    EXPECT_TRUE(
        log.WaitFor([](auto& all) { return MessageLog::CountIn(all, WM_ASIO_OUTPUT_EVENT, 0x30000) >= 2; },
                    tamvik_test::kHang));
    // Several watchdog ticks long: a third message would show.
    EXPECT_TRUE(StaysFalse([&] { return log.Count(WM_ASIO_OUTPUT_EVENT, 0x30000) > 2; }, 100ms))
        << "two dry spells, two messages";
    EXPECT_EQ(log.Count(WM_ASIO_OUTPUT_EVENT, 0x30001), 0u);
    // The stream keeps running because output 1 still holds samples.
    EXPECT_TRUE(session->IsRunning());
    EXPECT_EQ(session->Stop(), kSessionOk);
    EXPECT_EQ(log.Count(WM_ASIO_OUTPUT_EVENT, kStopped), 1u);
}

// A stream that never switches, and one that stops switching after it started (the
// server went away), are both stopped after 5 s with the timed-out flag.
TEST_F(SessionTest, SilentStreamTimesOut) {
    // The log is a fixture member that Open does not clear, so stopped messages accumulate across
    // iterations; the wait counts up to the iteration number.
    size_t stops = 0;
    for (const char* options : {"switchLimit=0", "switchLimit=20"}) {
        SCOPED_TRACE(options);
        ++stops;
        Open(options);
        // Loop mode keeps the outputs from running dry, so only the timeout can stop the stream.
        ASSERT_EQ(Prepare({0}, 1000, 1), kSessionOk) << "loop mode never runs dry";
        Watch();
        const auto begin = std::chrono::steady_clock::now();
        ASSERT_EQ(session->Start(), kSessionOk);
        ASSERT_TRUE(log.WaitFor(
            [&](auto& all) { return MessageLog::CountIn(all, WM_ASIO_OUTPUT_EVENT, kStopped) == stops; },
            tamvik_test::kHang));
        // The flag is set right after the watchdog's stop returns.
        EXPECT_TRUE(WaitUntil([&] { return session->IsTimedOut(); }));
        EXPECT_GE(std::chrono::steady_clock::now() - begin, 5s);
        EXPECT_FALSE(session->IsRunning());
        // This resets the timed-out session before the next Open; its result is not checked.
        session->Stop();
    }
}

TEST_F(SessionTest, RateChangeAndRateRefusal) {
    Open("rates=44100,48000");
    EXPECT_EQ(Prepare({0}, 4410, 0, 12345), kSessionBadArgument) << "a rate the driver refuses";
    ASSERT_EQ(Prepare({0}, 4410, 0, 44100), kSessionOk);
    EXPECT_EQ(session->GetSampleRate(), 44100);
    // A rate change waits for the driver to settle; rate -1 keeps the rate and does not.
    // Both timed in this run: the one without settling takes far less than half.
    auto timed = [&](int rate) {
        const auto begin = std::chrono::steady_clock::now();
        EXPECT_EQ(Prepare({0}, 4410, 0, rate), kSessionOk);
        return std::chrono::steady_clock::now() - begin;
    };
    const auto settled = timed(48000);
    const auto kept = timed(-1);
    EXPECT_EQ(session->GetSampleRate(), 48000) << "rate -1 keeps the rate";
    // The settling delay of a real rate change is what makes settled more than twice as long as
    // kept.
    EXPECT_LT(kept * 2, settled) << "rate -1 keeps the rate without settling";
    ASSERT_EQ(Prepare({0}, 4410, 0, 44100), kSessionOk);
    EXPECT_EQ(session->GetSampleRate(), 44100);
    const std::vector<float> a = Ramp(4410, 0.1f);
    session->Output(0).WriteFloat32(a.data(), 4410);
    Watch();
    ASSERT_EQ(session->Start(), kSessionOk);
    ASSERT_TRUE(log.WaitForMessage(WM_ASIO_OUTPUT_EVENT, kStopped, tamvik_test::kHang));
    intptr_t last = -1;
    for (const Message& m : log.Snapshot())
        if (m.msg == WM_ASIO_OUTPUT_EVENT && m.wParam == 0x20000)
            last = m.lParam;
    EXPECT_GE(last, 0);
    // At 44100 Hz, 4410 samples last 100 ms, so output 0's last position (kind 2, channel 0) is at
    // most 100.
    EXPECT_LE(last, 100) << "positions count at 44100 Hz: 4410 samples are 100 ms";
}

TEST_F(SessionTest, PrepareAndStartArguments) {
    Open("outputs=128\ninputs=2");
    std::vector<int> many(129);
    // Channel numbers wrap at 128, so each one is valid and only the count of 129 exceeds the
    // driver's 128 outputs.
    for (int i = 0; i < 129; ++i)
        many[size_t(i)] = i % 128;
    EXPECT_EQ(session->Prepare(0, nullptr, 129, many.data(), 0, 100, 0, -1, 0), kSessionBadArgument);
    EXPECT_EQ(session->Prepare(0, nullptr, 128, many.data(), 0, 100, 0, -1, 0), kSessionOk);
    int negative[2] = {0, -1};
    struct Row {
        const char* what;
        int inCount, outCount;
        int* outs;
        int inStore, outStore;
    };
    const Row rows[] = {
        {"negative output count", 0, -1, negative, 0, 100},
        {"negative input count", -1, 0, nullptr, 100, 0},
        {"negative channel number", 0, 2, negative, 0, 100},
        {"outputs without a list", 0, 1, nullptr, 0, 100},
        {"outputs without storage", 0, 1, negative, 0, 0},
        {"negative storage", 0, 1, negative, 0, -5},
    };
    for (const Row& r : rows)
        EXPECT_EQ(session->Prepare(r.inCount, nullptr, r.outCount, r.outs, r.inStore, r.outStore, 0, -1, 0),
                  kSessionBadArgument)
            << r.what;

    // Loop mode keeps the stream running through the checks that follow.
    ASSERT_EQ(Prepare({0}, 1000, 1), kSessionOk);
    ASSERT_EQ(session->Start(), kSessionOk);
    EXPECT_EQ(Prepare({0}, 1000, 1), kSessionBadArgument) << "no prepare under a running stream";
    EXPECT_EQ(session->Start(), kSessionBadArgument) << "no second start";
    EXPECT_FALSE(session->SelectDriver(0)) << "no driver change under a running stream";
    EXPECT_EQ(session->Stop(), kSessionOk);
    EXPECT_EQ(session->Stop(), kSessionOk) << "stopping a stopped stream is not an error";
}

TEST_F(SessionTest, FailedDriverStopLeavesTheSessionRunningToStopAgain) {
    Open("failStop=1");
    ASSERT_EQ(Prepare({0}, 1000, 1), kSessionOk);
    Watch();
    ASSERT_EQ(session->Start(), kSessionOk);
    // The null driver's failed stop is passed back unchanged.
    EXPECT_EQ(session->Stop(), kDriverHardwareFault) << "the driver's error is reported";
    EXPECT_TRUE(session->IsRunning()) << "the driver may still be switching buffers";
    EXPECT_EQ(Prepare({0}, 1000, 1), kSessionBadArgument) << "no prepare under a running stream";
    // Here the second stop succeeds, and only then does the session count as stopped.
    EXPECT_EQ(session->Stop(), kSessionOk) << "the host tries again";
    EXPECT_FALSE(session->IsRunning());
    EXPECT_EQ(Prepare({0}, 1000, 1), kSessionOk) << "the session is usable again";
}

TEST_F(SessionTest, DriverFailureModes) {
    Open("failCreateBuffers=1");
    EXPECT_EQ(Prepare({0}, 1000), kDriverInvalidMode);
    session.reset();
    registry.reset();
    // Open cannot be used here because it asserts that SelectDriver succeeds, and failInit makes
    // it fail.
    registry = std::make_unique<DriverRegistry>(NullSection("Null", "failInit=1"));
    session = std::make_unique<CZELAsioRT>();
    EXPECT_FALSE(session->SelectDriver(0));
    // A failed selection leaves no driver index (-1), so Start and Stop report that no driver is
    // loaded.
    EXPECT_EQ(session->GetDriverIndex(), -1);
    EXPECT_EQ(session->Start(), kSessionNoDriver);
    EXPECT_EQ(session->Stop(), kSessionNoDriver);
}

TEST_F(SessionTest, OneSessionPerProcessAndDriverMessages) {
    Open("");
    EXPECT_THROW(CZELAsioRT(), std::runtime_error);
    // Each row is a selector, a value and the expected return of OnAsioMessage.
    const int rows[][3] = {{1, 3, 1}, {1, 4, 0}, {1, 10, 1}, {2, 0, 2}, {3, 0, 1}, {4, 0, 0},
                           {5, 0, 1}, {6, 0, 1}, {7, 0, 1},  {8, 0, 0}, {99, 0, 0}};
    for (const auto& r : rows)
        EXPECT_EQ(session->OnAsioMessage(r[0], r[1]), r[2]) << r[0] << "," << r[1];
}

TEST_F(SessionTest, LoopbackRecordsWhatWasPlayed) {
    Open("loopback=1\ninputs=1\noutputs=1");
    int out = 0, in = 0;
    // This sets up one input and one output on channel 0, with 48000 samples of storage each, at
    // 48000 Hz.
    ASSERT_EQ(session->Prepare(1, &in, 1, &out, 48000, 48000, 0, 48000, 0), kSessionOk);
    const std::vector<float> a = Ramp(1024, 0.125f);
    session->Output(0).WriteFloat32(a.data(), 1024);
    ASSERT_EQ(session->Start(), kSessionOk);
    // Well past what was played: the silence after it still records.
    ASSERT_TRUE(WaitUntil([&] { return session->Input(0).GetAvailable() >= 8192; }));
    EXPECT_TRUE(session->IsRunning()) << "recording inputs keep the stream alive";
    session->Stop();
    std::vector<double> got(48000);
    const int n = session->Input(0).Take(got.data(), 48000);
    size_t first = 0;
    // Leading zeros come before the played samples arrive. Ramp starts at 0.125, so skipping zeros
    // never eats the first played sample.
    while (first < size_t(n) && got[first] == 0.0)
        ++first;
    ASSERT_GE(size_t(n) - first, 1024u);
    for (size_t i = 0; i < 1024; ++i)
        ASSERT_EQ(got[first + i], double(a[i])) << i;
}

// The caller stops while the watchdog stops a stream that ran dry: every cycle ends
// with exactly one stopped message and a session that prepares again.
TEST_F(SessionTest, CallerStopRacesWatchdogStop) {
    Open("paced=1");
    Watch();
    // A fixed seed makes the lengths and sleeps the same on every run.
    std::mt19937 random(12345);
    const int cycles = 25;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        SCOPED_TRACE(cycle);
        ASSERT_EQ(Prepare({0, 1}, 4096), kSessionOk);
        // Lengths of 256 to 2303 samples last about 5 to 48 ms at 48000 Hz. Output 1 gets half of
        // them, so it runs dry first.
        const std::vector<float> a = Ramp(256 + int(random() % 2048), 0.1f);
        session->Output(0).WriteFloat32(a.data(), int(a.size()));
        session->Output(1).WriteFloat32(a.data(), int(a.size()) / 2);
        ASSERT_EQ(session->Start(), kSessionOk);
        // Sleeping 0 to 59 ms lands the caller's Stop before, during or after the watchdog's own
        // stop.
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 60));
        const int32_t result = session->Stop();
        EXPECT_EQ(result, kSessionOk);
        EXPECT_FALSE(session->IsRunning());
        ASSERT_TRUE(log.WaitFor(
            [&](auto& all) {
                return MessageLog::CountIn(all, WM_ASIO_OUTPUT_EVENT, kStopped) >= size_t(cycle + 1);
            },
            tamvik_test::kHang));
    }
    // The 100 ms window would reveal a late duplicate stopped message from any of the 25 cycles.
    EXPECT_TRUE(
        StaysFalse([&] { return log.Count(WM_ASIO_OUTPUT_EVENT, kStopped) > size_t(cycles); }, 100ms));
    EXPECT_EQ(log.Count(WM_ASIO_OUTPUT_EVENT, kStarted), size_t(cycles));
}
