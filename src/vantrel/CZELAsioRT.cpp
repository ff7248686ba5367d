/*
 * Runs the process's single audio session over the driver API: driver selection and queries,
 * stream preparation, start and stop, the buffer switch, and two timer threads. Prepare builds the
 * driver buffers and configures one storage per channel, and Start sets running before starting
 * the driver. OnBufferSwitch then moves samples between the driver halves and the storages,
 * reporting dry outputs and completion only through atomics. The watchdog tick turns those reports
 * into messages. It stops the stream when nothing moved, when the driver asks for a reset, or when
 * switches stop arriving. Prepare and SelectDriver are refused while a stream runs.
 */
#include "CZELAsioRT.h"

#include "Messages.h"

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace vantrel {

// The public header names what this library posts and takes; both must agree.
static_assert(WM_ASIO_INPUT_TIME == VANTREL_WM_INPUT_TIME &&
              WM_ASIO_OUTPUT_EVENT == VANTREL_WM_OUTPUT_EVENT && WM_ASIO_REMAIN == VANTREL_WM_REMAIN);
// Sample types pass unchanged between the driver, the storages and the public interface, so each
// constant must equal its public value.
static_assert(kInt16MSB == VANTREL_SAMPLE_INT16_MSB && kInt24MSB == VANTREL_SAMPLE_INT24_MSB &&
              kInt32MSB == VANTREL_SAMPLE_INT32_MSB && kFloat32MSB == VANTREL_SAMPLE_FLOAT32_MSB &&
              kFloat64MSB == VANTREL_SAMPLE_FLOAT64_MSB && kInt32MSB16 == VANTREL_SAMPLE_INT32_MSB16 &&
              kInt32MSB18 == VANTREL_SAMPLE_INT32_MSB18 && kInt32MSB20 == VANTREL_SAMPLE_INT32_MSB20 &&
              kInt32MSB24 == VANTREL_SAMPLE_INT32_MSB24 && kInt16LSB == VANTREL_SAMPLE_INT16_LSB &&
              kInt24LSB == VANTREL_SAMPLE_INT24_LSB && kInt32LSB == VANTREL_SAMPLE_INT32_LSB &&
              kFloat32LSB == VANTREL_SAMPLE_FLOAT32_LSB && kFloat64LSB == VANTREL_SAMPLE_FLOAT64_LSB &&
              kInt32LSB16 == VANTREL_SAMPLE_INT32_LSB16 && kInt32LSB18 == VANTREL_SAMPLE_INT32_LSB18 &&
              kInt32LSB20 == VANTREL_SAMPLE_INT32_LSB20 && kInt32LSB24 == VANTREL_SAMPLE_INT32_LSB24);

namespace {

// Set by the constructor with a compare-exchange and cleared last in the destructor, so only one
// session exists at a time.
std::atomic<CZELAsioRT*> g_session{nullptr};

int64_t NowMs() {
    using namespace std::chrono;
    // +1 keeps a real time stamp away from 0, which means "not started".
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() + 1;
}

void SleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Driver calls may throw from a plug-in; none of that crosses into the caller.
template <typename F> int32_t Guarded(F call) {
    // Any exception becomes kSessionBadArgument, which differs from kDriverOk, so callers treat it
    // as a failed driver call.
    try {
        return call();
    } catch (...) {
        return kSessionBadArgument;
    }
}

// Watchdog tick period in milliseconds.
constexpr int kWatchdogPeriodMs = 20;
// Interval between progress messages in milliseconds.
constexpr int kNotifyPeriodMs = 30;
// Milliseconds without a new buffer switch after which a running stream is stopped as timed out.
constexpr int64_t kStartTimeoutMs = 5001;
// Wait after a rate change before the buffers are built.
constexpr int kRateSettleMs = 500;
// Wait before ASIOStop and again before the buffers are disposed.
constexpr int kStopSettleMs = 100;

// context is the session handed over in the Callbacks of Prepare; the third argument is unused.
void SwitchThunk(void* context, int index, int) {
    if (context != nullptr)
        static_cast<CZELAsioRT*>(context)->OnBufferSwitch(index);
}

// Rate changes reported by the driver are ignored; Start reads the rate again.
void RateThunk(void*, double) {}

// Without a context, every message is answered 0.
int MessageThunk(void* context, int selector, int value) {
    return context != nullptr ? static_cast<CZELAsioRT*>(context)->OnAsioMessage(selector, value) : 0;
}

} // namespace

// The compare-exchange fails when another session is registered, and throwing at once leaves that
// session's registration in place.
CZELAsioRT::CZELAsioRT() {
    CZELAsioRT* expected = nullptr;
    if (!g_session.compare_exchange_strong(expected, this))
        throw std::runtime_error("ASIO object has already created!!");
    RefreshDriverNames();
}

// The timers are switched off by flag under the mutex and joined only after it is released.
// g_session is cleared after the joins, so no new session can be made while this one's timer
// threads still run.
CZELAsioRT::~CZELAsioRT() {
    {
        std::lock_guard lock(sessionMutex);
        if (running.load())
            StopLocked();
        watchdogActive = false;
        notifyActive = false;
        ASIOExit();
        DestroyAsioDriverList();
    }
    watchdogTimer.Stop();
    notifyTimer.Stop();
    g_session.store(nullptr);
}

// Names are read into fixed 32-byte buffers without the mutex; only the swap into driverNames is
// locked.
void CZELAsioRT::RefreshDriverNames() {
    AsioDriverList list;
    char buffers[kMaxDriverNames][32];
    char* pointers[kMaxDriverNames];
    for (int i = 0; i < kMaxDriverNames; ++i)
        pointers[i] = buffers[i];
    const int n = list.GetDriverNames(pointers, kMaxDriverNames);
    // Each buffer is read as a C string up to its terminator, at most kMaxDriverNames entries.
    std::vector<std::string> names(buffers, buffers + n);
    std::lock_guard lock(sessionMutex);
    driverNames = std::move(names);
}

void CZELAsioRT::CopyDriverNames(std::vector<std::string>& names) const {
    std::lock_guard lock(sessionMutex);
    names = driverNames;
}

// Read without the mutex, so callers never wait behind a watchdog stop.
int32_t CZELAsioRT::GetDriverIndex() const {
    return driverIndex.load();
}

bool CZELAsioRT::IsDriverLoaded() const {
    std::lock_guard lock(sessionMutex);
    return IsAsioDriverLoaded();
}

// The previous driver is exited first. driverIndex changes only when load, init and the channel
// query all succeed, and an exception in any step returns false.
bool CZELAsioRT::SelectDriver(int index) {
    std::lock_guard lock(sessionMutex);
    if (index < 0 || size_t(index) >= driverNames.size())
        return false;
    // Unloading the driver under a running stream would pull its buffers away.
    if (running.load())
        return false;
    return Guarded([&] {
               ASIOExit();
               if (!LoadAsioDriver(driverNames[size_t(index)].c_str()))
                   return -1;
               AsioDriverInfo info;
               if (ASIOInit(&info) != kDriverOk)
                   return -1;
               int in = 0, out = 0;
               if (ASIOGetChannels(&in, &out) != kDriverOk)
                   return -1;
               driverIndex = index;
               return 0;
           }) == 0;
}

int32_t CZELAsioRT::GetChannelCounts(int* in, int* out) {
    std::lock_guard lock(sessionMutex);
    if (driverIndex == -1)
        return kSessionNoDriver;
    return Guarded([&] { return ASIOGetChannels(in, out); });
}

// The channel is range-checked against the driver's counts. The struct is zeroed and given its
// channel and direction before the driver fills in the rest.
int32_t CZELAsioRT::GetChannelInfo(int channel, bool isInput, ChannelInfo* out) {
    std::lock_guard lock(sessionMutex);
    if (driverIndex == -1)
        return kSessionNoDriver;
    return Guarded([&] {
        int in = 0, outs = 0;
        ASIOGetChannels(&in, &outs);
        if (out == nullptr || channel < 0 || channel >= (isInput ? in : outs))
            return int32_t(kSessionBadArgument);
        std::memset(out, 0, sizeof *out);
        out->channel = channel;
        out->isInput = isInput ? 1 : 0;
        return ASIOGetChannelInfo(out);
    });
}

bool CZELAsioRT::CanSampleRate(int rate) {
    std::lock_guard lock(sessionMutex);
    return driverIndex != -1 && Guarded([&] { return ASIOCanSampleRate(rate); }) == kDriverOk;
}

// The rate is truncated, so 44100.0 gives 44100; 0 means no driver or a failed query.
int32_t CZELAsioRT::GetSampleRate() {
    std::lock_guard lock(sessionMutex);
    if (driverIndex == -1)
        return 0;
    double rate = 0;
    if (Guarded([&] { return ASIOGetSampleRate(&rate); }) != kDriverOk)
        return 0;
    return static_cast<int32_t>(rate);
}

// The driver's result is discarded; CanSampleRate tells whether a rate is accepted.
void CZELAsioRT::SetSampleRate(int rate) {
    std::lock_guard lock(sessionMutex);
    if (driverIndex != -1)
        Guarded([&] { return ASIOSetSampleRate(rate); });
}

// Both outputs are -1 until a selected driver answers. Only kDriverNotPresent counts as failure;
// any other result copies a and b, which stay 0 unless the driver wrote them.
bool CZELAsioRT::GetLatencies(int* in, int* out) {
    std::lock_guard lock(sessionMutex);
    *in = *out = -1;
    if (driverIndex == -1)
        return false;
    int a = 0, b = 0;
    if (Guarded([&] { return ASIOGetLatencies(&a, &b); }) == kDriverNotPresent)
        return false;
    *in = a;
    *out = b;
    return true;
}

// Returns -1 without a driver and 0 when the driver is not present. count goes in as the array's
// 256 entries and comes back as the driver's number.
int32_t CZELAsioRT::GetClockSourceCount() {
    std::lock_guard lock(sessionMutex);
    if (driverIndex == -1)
        return -1;
    ClockSource sources[256];
    int count = 256;
    if (Guarded([&] { return ASIOGetClockSources(sources, &count); }) == kDriverNotPresent)
        return 0;
    return count;
}

// Takes the mutex through GetClockSourceCount, so it must not be called with the mutex held.
bool CZELAsioRT::IsClockSourceIndex(int index) {
    const int32_t count = GetClockSourceCount();
    return count > 0 && index >= 0 && index <= count;
}

// Any result other than kDriverOk refuses. The index must lie below both the reported count and
// the array size.
bool CZELAsioRT::GetClockSourceInfo(int index, ClockSource* out) {
    std::lock_guard lock(sessionMutex);
    if (driverIndex == -1 || out == nullptr || index < 0)
        return false;
    std::vector<ClockSource> sources(256);
    int count = 256;
    if (Guarded([&] { return ASIOGetClockSources(sources.data(), &count); }) != kDriverOk)
        return false;
    if (index >= count || index >= 256)
        return false;
    *out = sources[size_t(index)];
    return true;
}

// Takes no lock of its own; Prepare calls it with the mutex held.
void CZELAsioRT::SetInputMonitorOff() {
    if (driverIndex == -1)
        return;
    InputMonitor monitor{-1, 0, 0, 0, 0};
    Guarded([&] { return ASIOFuture(kFutureSetInputMonitor, &monitor); });
}

// Every argument check runs before anything changes. The timer threads are created next, and the
// driver work below runs inside Guarded, so an exception returns kSessionBadArgument.
int32_t CZELAsioRT::Prepare(int inCount, const int* inChannels, int outCount, const int* outChannels,
                            int inStore, int outStore, int loop, int rate, double tau) {
    std::lock_guard lock(sessionMutex);
    if (driverIndex == -1)
        return kSessionNoDriver;
    // Reconfiguring the storages under a running buffer switch would free its memory.
    if (running.load())
        return kSessionBadArgument;
    if (inCount < 0 || outCount < 0 || inCount > kMaxChannels || outCount > kMaxChannels)
        return kSessionBadArgument;
    if ((inCount > 0 && inChannels == nullptr) || (outCount > 0 && outChannels == nullptr))
        return kSessionBadArgument;
    // Each used direction needs a positive store size; an unused one may be 0 but never negative.
    if ((inCount > 0 && inStore <= 0) || (outCount > 0 && outStore <= 0) || inStore < 0 || outStore < 0)
        return kSessionBadArgument;
    for (int i = 0; i < inCount; ++i)
        if (inChannels[i] < 0)
            return kSessionBadArgument;
    for (int i = 0; i < outCount; ++i)
        if (outChannels[i] < 0)
            return kSessionBadArgument;
    // A prepare announces a start: the timers' threads are made here, off the start's
    // path, and wait parked for every start after it.
    watchdogTimer.CreateThread();
    notifyTimer.CreateThread();

    return Guarded([&]() -> int32_t {
        double current = 0;
        ASIOGetSampleRate(&current);
        int32_t effectiveRate = static_cast<int32_t>(current);
        // A rate of -1 keeps the driver's current rate. Any other rate must be accepted, and the
        // wait lets the device settle before the buffers are built.
        if (rate != -1 && rate != effectiveRate) {
            if (ASIOCanSampleRate(rate) != kDriverOk)
                return kSessionBadArgument;
            ASIOSetSampleRate(rate);
            SleepMs(kRateSettleMs);
            effectiveRate = rate;
        }
        SetInputMonitorOff();
        ASIODisposeBuffers();
        streamDriver = nullptr;
        // Cleared along with the old buffers, so a failure before ASIOCreateBuffers leaves no
        // channels prepared.
        inputCount = outputCount = 0;
        // A driver without use for the early notice says so here, and the buffer switch
        // then spares the call into it.
        const bool wantsOutputReady = outCount > 0 && ASIOOutputReady() == kDriverOk;

        // Inputs take the first inCount entries and outputs follow. With 2 inputs and 3 outputs,
        // output 1 sits at entry 3, which is where OnBufferSwitch finds it at inputCount + i.
        std::memset(bufferInfos, 0, sizeof bufferInfos);
        for (int i = 0; i < inCount; ++i)
            bufferInfos[i] = {1, inChannels[i], {nullptr, nullptr}};
        for (int i = 0; i < outCount; ++i)
            bufferInfos[inCount + i] = {0, outChannels[i], {nullptr, nullptr}};

        int minSize = 0, maxSize = 0, preferred = 0, granularity = 0;
        int32_t result = ASIOGetBufferSize(&minSize, &maxSize, &preferred, &granularity);
        if (result != kDriverOk)
            return result;
        const Callbacks callbacks{this, &SwitchThunk, &RateThunk, &MessageThunk};
        // Buffers are built at the driver's preferred size, which bufferSize records for the
        // buffer switch.
        result = ASIOCreateBuffers(bufferInfos, inCount + outCount, preferred, &callbacks);
        if (result != kDriverOk)
            return result;
        bufferSize = preferred;
        inputCount = inCount;
        outputCount = outCount;
        streamRate = effectiveRate;
        streamDriver = wantsOutputReady ? LoadedAsioDriver() : nullptr;

        for (int i = 0; i < inCount; ++i) {
            ChannelInfo& info = inputChannelInfos[i];
            std::memset(&info, 0, sizeof info);
            info.channel = inChannels[i];
            info.isInput = 1;
            ASIOGetChannelInfo(&info);
        }
        for (int i = 0; i < outCount; ++i) {
            ChannelInfo& info = outputChannelInfos[i];
            std::memset(&info, 0, sizeof info);
            info.channel = outChannels[i];
            ASIOGetChannelInfo(&info);
        }
        for (int i = 0; i < outCount; ++i) {
            // Each output storage takes its channel's driver type, so the buffer switch only
            // copies bytes. Rewind(false) puts the play position back at the start.
            if (outputs[i].Configure(outputChannelInfos[i].type, outStore, loop != 0) != outStore)
                return kSessionBadArgument;
            outputs[i].Rewind(false);
        }
        for (int i = 0; i < inCount; ++i) {
            // A non-positive tau falls back to 0.05.
            if (inputs[i].Configure(inStore, preferred, effectiveRate, tau > 0 ? tau : 0.05) != inStore ||
                !inputs[i].IsReady())
                return kSessionBadArgument;
        }
        return kSessionOk;
    });
}

// True when any bit of mask is set.
bool CZELAsioRT::Wants(int32_t mask) const {
    return (notifyFlags.load(std::memory_order_relaxed) & mask) != 0;
}

// With no window set, the message is dropped.
void CZELAsioRT::Post(uint32_t msg, intptr_t wParam, intptr_t lParam) {
    const WindowHandle target = window.load(std::memory_order_relaxed);
    if (target != 0)
        PostMessage(target, msg, wParam, lParam);
}

// The progress stamp and the timed-out flag are reset first, even on the refusal paths below.
int32_t CZELAsioRT::Start() {
    int32_t result;
    {
        std::lock_guard lock(sessionMutex);
        lastProgressMs = 0;
        timedOut = false;
        if (driverIndex == -1)
            return kSessionNoDriver;
        if (running.load())
            return kSessionBadArgument;
        // Every latch is cleared, not only those of the prepared outputs, so a later prepare with
        // more channels starts clean.
        for (int i = 0; i < kMaxChannels; ++i) {
            dryNow[i] = false;
            dryCount[i].store(0, std::memory_order_relaxed);
            dryForwarded[i] = 0;
        }
        allDone = false;
        resetRequested = false;
        {
            // Refresh the rate the progress messages count with.
            double rate = 0;
            if (Guarded([&] { return ASIOGetSampleRate(&rate); }) == kDriverOk && rate >= 1)
                streamRate = static_cast<int32_t>(rate);
        }
        watchdogActive = true;
        if (!watchdogTimer.IsRunning())
            watchdogTimer.Start(kWatchdogPeriodMs, [this] { OnWatchdogTimer(); });
        // The notify timer starts only when a window and some flags are set at this moment;
        // setting them later takes effect at the next Start.
        if (window.load() != 0 && notifyFlags.load() != 0) {
            notifyActive = true;
            if (!notifyTimer.IsRunning())
                notifyTimer.Start(kNotifyPeriodMs, [this] { OnNotifyTimer(); });
        }
        // Running before the driver starts, so its first buffer switch is not skipped;
        // the release store publishes the prepared stream to the audio thread.
        seenSwitches = switchCount.load(std::memory_order_relaxed);
        // The stamp is taken before the driver starts, so a driver that never switches is timed
        // out 5001 ms from here.
        lastProgressMs = NowMs();
        running.store(true, std::memory_order_release);
        result = Guarded([] { return ASIOStart(); });
        // On failure, running, the stamp and both timer flags are rolled back, and the timers are
        // joined once the lock is released.
        if (result != kDriverOk) {
            running.store(false);
            lastProgressMs = 0;
            watchdogActive = false;
            notifyActive = false;
        }
        if (Wants(kNotifyTimesAndEvents | kNotifyOutputOnly))
            Post(WM_ASIO_OUTPUT_EVENT, MessageParameter(VANTREL_OUTPUT_STARTED), 0);
    }
    if (result != kDriverOk)
        JoinStoppedTimers();
    return result;
}

int32_t CZELAsioRT::Stop() {
    int32_t result;
    {
        std::lock_guard lock(sessionMutex);
        result = StopLocked();
    }
    // Joined outside the mutex, and only timers whose flags StopLocked cleared.
    JoinStoppedTimers();
    return result;
}

// A timer whose active flag is still set keeps running. Both flags are cleared by StopLocked when
// it finds the stream running, whether or not the driver stops, and by a failed Start.
void CZELAsioRT::JoinStoppedTimers() {
    if (!watchdogActive.load())
        watchdogTimer.Stop();
    if (!notifyActive.load())
        notifyTimer.Stop();
}

// Takes one of three paths: no driver, not running, or a real stop. A real stop waits, stops the
// driver, posts the stop messages, waits again and disposes the buffers.
int32_t CZELAsioRT::StopLocked(bool timingOut) {
    if (driverIndex == -1) {
        lastProgressMs = 0;
        timedOut = timingOut;
        return kSessionNoDriver;
    }
    // Already stopped (by the watchdog, or never started): nothing to stop, and no
    // second "stopped" message.
    if (!running.load()) {
        lastProgressMs = 0;
        return kSessionOk;
    }
    SleepMs(kStopSettleMs);
    // The timers wind down on their own flag; whoever does not run on them joins them.
    watchdogActive = false;
    notifyActive = false;
    const int32_t stopResult = Guarded([] { return ASIOStop(); });
    // A driver whose stop failed may still be switching buffers: the session stays
    // running, so the host sees a working stream and can stop it again. After a stop
    // that succeeded no buffer switch runs any more.
    if (stopResult == kDriverOk)
        running.store(false, std::memory_order_release);
    // Told before the stop messages: a window that handles them asks why.
    timedOut = timingOut;
    if (window.load() != 0) {
        if (Wants(kNotifyTimesAndEvents))
            Post(WM_ASIO_INPUT_TIME, MessageParameter(VANTREL_INPUT_STOPPED), 0);
        if (Wants(kNotifyTimesAndEvents | kNotifyOutputOnly))
            Post(WM_ASIO_OUTPUT_EVENT, MessageParameter(VANTREL_OUTPUT_STOPPED), 0);
    }
    lastProgressMs = 0;
    // After a failed stop the buffers are not disposed, since the driver may still switch them.
    if (stopResult != kDriverOk) {
        timedOut = timingOut;
        return stopResult;
    }
    SleepMs(kStopSettleMs);
    const int32_t disposeResult = Guarded([] { return ASIODisposeBuffers(); });
    streamDriver = nullptr;
    if (disposeResult != kDriverOk) {
        timedOut = timingOut;
        return disposeResult;
    }
    // The driver stays loaded with what it built: the next prepare of the same format
    // reuses it instead of connecting anew (a driver whose device went away reports no
    // rate, and the next prepare loads it again).
    timedOut = timingOut;
    return kSessionOk;
}

// Runs on the driver's audio thread. The low bit of index picks the half, inputs are converted
// before outputs are filled, and total adds up the samples every channel handled.
void CZELAsioRT::OnBufferSwitch(int index) {
    // Acquire pairs with Start's release: the stream members below are complete.
    if (!running.load(std::memory_order_acquire))
        return;
    // Only this thread writes the count: a plain increment, and no clock read here (the
    // watchdog times the progress).
    switchCount.store(switchCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    const int half = index & 1;
    int64_t total = 0;
    for (int i = 0; i < inputCount; ++i) {
        const int32_t n =
            inputs[i].Convert(bufferInfos[i].buffers[half], bufferSize, inputChannelInfos[i].type);
        if (n > 0)
            total += n;
    }
    for (int i = 0; i < outputCount; ++i) {
        const int32_t n = outputs[i].FillDriverBuffer(bufferInfos[inputCount + i].buffers[half], bufferSize);
        if (n > 0) {
            // The dry count rises once when an output goes from delivering to empty, so three
            // empty switches in a row count as one spell.
            if (dryNow[i])
                dryNow[i] = false;
            total += n;
        } else if (!dryNow[i]) {
            dryNow[i] = true;
            dryCount[i].fetch_add(1, std::memory_order_release);
        }
    }
    // Called after every output is filled, so the driver is told only about complete halves.
    if (outputCount > 0 && streamDriver != nullptr)
        streamDriver->outputReady();
    // While any input converts or any output delivers, total stays above 0. Only a switch in which
    // nothing moved marks the stream done for the watchdog.
    if (total == 0)
        allDone.store(true, std::memory_order_release);
}

// Forwards every dry spell counted since the last call: a count of 3 with 1 forwarded posts two
// messages. Without a window or flags the counters still catch up, so old spells are never posted
// later. The != test also holds when the 32-bit counter wraps.
void CZELAsioRT::ForwardDryMessages() {
    const bool post = window.load() != 0 && Wants(kNotifyTimesAndEvents | kNotifyOutputOnly);
    for (int i = 0; i < outputCount; ++i) {
        const uint32_t count = dryCount[i].load(std::memory_order_acquire);
        for (; dryForwarded[i] != count; ++dryForwarded[i])
            if (post)
                Post(WM_ASIO_OUTPUT_EVENT, MessageParameter(VANTREL_OUTPUT_RAN_DRY, i), 0);
    }
}

// Checks a reset request first, then completion, then progress. Every stop path clears allDone, so
// a stale flag cannot stop the next stream.
void CZELAsioRT::OnWatchdogTimer() {
    // Never wait for the mutex: the caller's Stop may hold it while it joins this timer.
    std::unique_lock lock(sessionMutex, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    if (!watchdogActive.load()) {
        watchdogTimer.Stop();
        return;
    }
    ForwardDryMessages();
    // The exchange clears the request even when nothing runs, so a request left from a stopped
    // stream does not stop the next one.
    if (resetRequested.exchange(false, std::memory_order_acq_rel) && running.load()) {
        // A driver whose device or server went away has no rate any more: the stream is
        // timed out at once, as one that stopped advancing is after the bound.
        double rate = 0;
        StopLocked(Guarded([&] { return ASIOGetSampleRate(&rate); }) == kDriverNotPresent);
        allDone = false;
    } else if (allDone.load(std::memory_order_acquire)) {
        StopLocked();
        allDone = false;
    } else if (running.load()) {
        const uint64_t switches = switchCount.load(std::memory_order_relaxed);
        const int64_t now = NowMs();
        if (switches != seenSwitches) {
            seenSwitches = switches;
            lastProgressMs = now;
        } else if (lastProgressMs != 0 && now - lastProgressMs >= kStartTimeoutMs) {
            StopLocked(true);
            allDone = false;
        }
    }
    if (!watchdogActive.load())
        watchdogTimer.Stop();
}

// 48000 samples at 48000 Hz give 1000 ms; a rate of 0 gives 0.
int32_t CZELAsioRT::MillisecondsOf(int64_t samples) const {
    if (streamRate <= 0)
        return 0;
    return static_cast<int32_t>(double(samples) / streamRate * 1000.0);
}

// Skips a tick when the mutex is busy, and posts nothing without a window or a running stream.
void CZELAsioRT::OnNotifyTimer() {
    std::unique_lock lock(sessionMutex, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    if (!notifyActive.load()) {
        notifyTimer.Stop();
        return;
    }
    if (window.load() == 0 || !running.load())
        return;
    if (Wants(kNotifyTimesAndEvents))
        for (int i = 0; i < inputCount; ++i)
            Post(WM_ASIO_INPUT_TIME, MessageParameter(VANTREL_INPUT_TIME, i),
                 MillisecondsOf(inputs[i].GetWrittenTotal()));
    if (Wants(kNotifySampleCounts))
        for (int i = 0; i < inputCount; ++i)
            Post(WM_ASIO_REMAIN, MessageParameter(VANTREL_REMAIN_INPUT, i),
                 static_cast<intptr_t>(inputs[i].GetAvailable()));
    if (Wants(kNotifyTimesAndEvents | kNotifyOutputOnly))
        for (int i = 0; i < outputCount; ++i)
            Post(WM_ASIO_OUTPUT_EVENT, MessageParameter(VANTREL_OUTPUT_POSITION, i),
                 MillisecondsOf(outputs[i].GetPlayed()));
    if (Wants(kNotifySampleCounts | kNotifyOutputOnly))
        for (int i = 0; i < outputCount; ++i)
            Post(WM_ASIO_REMAIN, MessageParameter(VANTREL_REMAIN_OUTPUT, i),
                 static_cast<intptr_t>(outputs[i].GetWritten() - outputs[i].GetPlayed()));
}

// Selectors queried through kMessageSelectorSupported are answered 1 or 0 from the list below, and
// the engine version is answered 2.
int32_t CZELAsioRT::OnAsioMessage(int selector, int value) {
    switch (selector) {
    case kMessageSelectorSupported:
        switch (value) {
        case kMessageEngineVersion:
        case kMessageResetRequest:
        case kMessageResyncRequest:
        case kMessageLatenciesChanged:
        case kMessageSupportsTimeInfo:
        case kMessageSupportsTimeCode:
        case kMessageSupportsInputMonitor:
            return 1;
        default:
            return 0;
        }
    case kMessageEngineVersion:
        return 2;
    case kMessageResetRequest:
        // The driver's format changed under the stream (its buffers no longer fit): the
        // watchdog stops the stream, and the next prepare builds it for the new format.
        // Any thread, the audio thread included: only a flag is set.
        resetRequested.store(true, std::memory_order_release);
        return 1;
    case kMessageResyncRequest:
    case kMessageLatenciesChanged:
    case kMessageSupportsTimeInfo:
        return 1;
    default:
        return 0;
    }
}

// A zero handle is refused and the previous window stays.
bool CZELAsioRT::SetWindow(WindowHandle handle) {
    if (handle == 0)
        return false;
    window.store(handle);
    return true;
}

// Flags are read on each tick, so a change takes effect without a restart; the notify timer
// itself, though, starts only in Start.
bool CZELAsioRT::SetNotifyFlags(int32_t flags) {
    notifyFlags.store(flags);
    return true;
}

// Checked against kMaxChannels, not the prepared count. inputLock is separate from the session
// mutex, so this never waits behind the timers.
void CZELAsioRT::InitializeInput(int channel) {
    if (channel < 0 || channel >= kMaxChannels)
        return;
    std::lock_guard lock(inputLock);
    inputs[channel].Initialize();
}

// Only the prepared inputs are reset.
void CZELAsioRT::InitializeAllInputs() {
    std::lock_guard lock(inputLock);
    for (int i = 0; i < inputCount; ++i)
        inputs[i].Initialize();
}

} // namespace vantrel
