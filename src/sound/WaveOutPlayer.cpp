#include "WaveOutPlayer.h"

#include "Csound.h"
#include "Messages.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <stdexcept>
#include <system_error>

using namespace std::chrono_literals;

namespace {

// A running device whose play position does not move for this long while it holds
// samples, and for twice its buffer, is taken for gone (a server gone, a device unplugged
// without an error): a device that plays moves at least once a buffer.
constexpr auto StallTimeout = 1000ms;
// Stop gives a player that is not inside a read that does not return this long to end
// the play (one whose reader is inside such a read is given up on once it counts as stuck).
constexpr auto StopTimeout = 5000ms;
// How far a device's play may run ahead of the clock before it is taken for one that plays
// nowhere, faster than real time.
constexpr auto ClockSlack = 100ms;

} // namespace

WaveOutPlayer::WaveOutPlayer() {
    try {
        m_ring.assign(RingBytes, 0);
        m_carry.resize(64);
    } catch (const std::bad_alloc&) {
        m_ring.clear();
        throw std::runtime_error("CSound : cannot allocate memory!!");
    }
    m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    try {
        m_reader = std::thread(&WaveOutPlayer::ReadPlays, this);
        m_thread = std::thread([this] {
            Execute();
            if (m_ending.ThreadEnds())
                delete this;
        });
    } catch (const std::system_error&) {
        if (m_reader.joinable()) {
            {
                std::lock_guard guard(m_readLock);
                m_readerEnd = true;
            }
            m_readWake.notify_all();
            m_reader.join();
        }
        throw std::runtime_error("CSound : cannot create sync. object!!");
    }
}

WaveOutPlayer::~WaveOutPlayer() {
    if (m_thread.joinable()) {
        Stop();
        m_terminate = true;
        m_playEvent.Set(); // wakes the thread to see the request
        m_thread.join();
    }
    // The player has left every play, and its reader with it.
    {
        std::lock_guard guard(m_readLock);
        m_readerEnd = true;
    }
    m_readWake.notify_all();
    m_reader.join();
    m_file.reset();
    if (m_device)
        snd_pcm_close(m_device);
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void WaveOutPlayer::Abandon(std::unique_ptr<WaveOutPlayer> player) {
    WaveOutPlayer* p = player.release();
    if (p == nullptr)
        return;
    p->m_notifyWindow = 0;
    {
        std::lock_guard guard(p->m_lock);
        p->m_stopRequest = true;
    }
    p->m_terminate = true;
    p->m_playEvent.Set();
    p->Wake();
    p->m_thread.detach();
    if (p->m_ending.OwnerGivesUp())
        delete p;
}

void WaveOutPlayer::Wake() {
    if (m_wakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
    }
}

void WaveOutPlayer::SetDevice(int deviceId) {
    if (m_playEvent.IsSet())
        throw std::runtime_error("device is busy!!");
    m_deviceId = deviceId;
}

std::shared_ptr<OpenedWave> WaveOutPlayer::OpenWithin(const QString& path) {
    // A file whose reads do not return (a network drive whose server has gone) is waited for
    // at most StalledFiles::Bound and left to return on its own, so the open owns what it
    // fills.
    auto opening = std::make_shared<OpenedWave>();
    opening->path = path;
    auto opened = std::make_shared<bool>(false);
    const bool returned = StalledFiles::RunWithin(
        path, [opening, opened] { *opened = opening->file.OpenEx(opening->path, 0, &opening->format); });
    return returned && *opened ? opening : nullptr;
}

bool WaveOutPlayer::Play(std::shared_ptr<OpenedWave> opened) {
    if (!opened)
        return false;
    std::lock_guard guard(m_lock);
    if (m_playEvent.IsSet())
        return false;
    m_path = opened->path;
    m_stalled = false;
    m_format = opened->format;
    CWaveFileIF* file = &opened->file;
    m_file = std::shared_ptr<CWaveFileIF>(std::move(opened), file);
    m_playEvent.Set();
    return true;
}

bool WaveOutPlayer::Stop() {
    if (!m_playEvent.IsSet())
        return false;
    {
        std::lock_guard guard(m_lock);
        m_stopRequest = true;
    }
    Wake();
    // The player sees the request at its next wake-up, which Wake brings at once, and ends
    // the play once its reader has left the file: a player stuck in the device is given up
    // on after the bound, one whose reader is inside a read that does not return as soon
    // as the read counts as stuck.
    const bool ended = m_readWatch.WaitForReset(m_playEvent, StopTimeout);
    if (!ended)
        MarkStalled();
    std::lock_guard guard(m_lock);
    // A player given up on keeps the request, and ends the play once its read returns
    // rather than play on.
    if (!ended && m_playEvent.IsSet())
        return false;
    m_stopRequest = false;
    return true;
}

void WaveOutPlayer::Notify(int status) {
    const WindowHandle window = m_notifyWindow.load();
    if (window == 0)
        return;
    intptr_t lParam = 0;
    if (status == SoundProgress) {
        std::lock_guard guard(m_lock);
        const uint32_t size = m_file ? m_file->GetDataSize() : 0;
        if (size != 0 && size != 0xFFFFFFFFu)
            lParam = intptr_t(double(m_bytesPlayed) / double(size) * 100.0);
    }
    PostMessage(window, WM_SOUND_STATUS, status, lParam);
}

bool WaveOutPlayer::StopRequested() {
    std::lock_guard guard(m_lock);
    return m_stopRequest;
}

void WaveOutPlayer::Execute() {
    for (;;) {
        {
            std::lock_guard guard(m_lock);
            m_bytesPlayed = 0;
        }
        // Also after a play that an Abandon ended: its set event was reset since.
        if (m_terminate)
            return;
        m_playEvent.Wait();
        if (m_terminate)
            return;
        const int status = PlayFile();
        if (m_device) {
            snd_pcm_drop(m_device);
            snd_pcm_close(m_device);
            m_device = nullptr;
        }
        if (status == SoundStalled) {
            // Told now: the read may never return. Nothing of this play reaches the window
            // after it.
            const WindowHandle window = m_notifyWindow.exchange(0);
            if (window != 0)
                PostMessage(window, WM_SOUND_STATUS, SoundStalled, 0);
        }
        EndReader();
        // Closed outside the lock, as a close on a network drive may wait for its server:
        // no play begins until the event is reset below.
        m_file.reset();
        // The window may call Play again on the final message: the play must be over
        // (file closed, event reset) before it is posted, and no new play may begin
        // between the reset and the message.
        std::lock_guard guard(m_lock);
        m_format = {};
        m_stopRequest = false;
        m_playEvent.Reset();
        if (status != SoundStopped && status != SoundStalled) {
            const WindowHandle window = m_notifyWindow.load();
            // A play that ran dry tells the pace its reads kept, for the user to compare.
            const intptr_t lParam = status == SoundRanDry ? intptr_t(m_readWatch.Pace()) : 0;
            if (window != 0)
                PostMessage(window, WM_SOUND_STATUS, status, lParam);
        }
    }
}

void WaveOutPlayer::StartReader() {
    {
        std::lock_guard guard(m_readLock);
        m_readAsked = true;
        m_readStop = false;
    }
    m_readWake.notify_all();
}

void WaveOutPlayer::EndReader() {
    std::unique_lock guard(m_readLock);
    m_readStop = true;
    m_readWake.notify_all();
    m_readWake.wait(guard, [this] { return !m_reading && !m_readAsked; });
}

void WaveOutPlayer::ReadPlays() {
    std::unique_lock guard(m_readLock);
    for (;;) {
        m_readWake.wait(guard, [this] { return m_readerEnd || m_readAsked; });
        if (m_readerEnd)
            return;
        m_readAsked = false;
        m_reading = true;
        guard.unlock();
        ReadFile();
        guard.lock();
        m_reading = false;
        m_readWake.notify_all();
    }
}

void WaveOutPlayer::ReadFile() {
    // A new file: its drive's pace is learnt anew.
    m_readWatch.ForgetPace();
    const uint64_t size = m_file->GetDataSize();
    uint64_t queued = 0;
    while (queued < size) {
        const uint32_t at = uint32_t(queued % RingBytes);
        const uint32_t length = uint32_t(std::min<uint64_t>({ReadBytes, RingBytes - at, size - queued}));
        {
            // Waits for room for the whole call: the player frees it as it hands the device.
            std::unique_lock guard(m_readLock);
            m_readWake.wait(guard, [&] {
                return m_readStop || queued + length <= m_handed.load(std::memory_order_acquire) + RingBytes;
            });
            if (m_readStop)
                break;
        }
        m_readWatch.Begin(length);
        m_inRead = true;
        const int32_t got = m_file->ReadAt(m_ring.data() + at, uint32_t(queued), length);
        m_inRead = false;
        m_readWatch.End();
        {
            std::lock_guard guard(m_stallLock);
            if (m_stallWait) {
                m_stallWait->Returned();
                m_stallWait.reset();
            }
        }
        if (got <= 0)
            break;
        queued += uint32_t(got);
        m_queued.store(queued, std::memory_order_release);
        Wake();
    }
    m_readEnded.store(true, std::memory_order_release);
    Wake();
}

int WaveOutPlayer::OpenDevice(const WAVEFORMATEXTENSIBLE& format) {
    snd_pcm_hw_params_t* hw;
    snd_pcm_hw_params_alloca(&hw);
    WaveOutFit fit = WaveOutFit::Unopened;
    m_device = OpenWaveOutPcmFor(m_deviceId.load(), format, hw, &fit);
    if (m_device == nullptr)
        return fit == WaveOutFit::Unopened ? SoundDeviceUnopened : SoundRefused;
    // About half a second of device buffer in four periods; the rest of the 16-block
    // queue stays with us. Some plug-in chains refuse the sizes once combined: then take
    // the device's own.
    unsigned periodTime = 125000;
    unsigned bufferTime = 500000;
    int dir = 0;
    snd_pcm_hw_params_set_period_time_near(m_device, hw, &periodTime, &dir);
    snd_pcm_hw_params_set_buffer_time_near(m_device, hw, &bufferTime, &dir);
    if (snd_pcm_hw_params(m_device, hw) < 0 &&
        (!RestrictToWaveFormat(m_device, hw, format) || snd_pcm_hw_params(m_device, hw) < 0))
        return SoundRefused;
    if (snd_pcm_hw_params_get_buffer_size(hw, &m_deviceFrames) < 0)
        return SoundRefused;
    snd_pcm_sw_params_t* sw;
    snd_pcm_sw_params_alloca(&sw);
    snd_pcm_uframes_t boundary = 0;
    // We start the device ourselves once the queue is primed; an automatic start
    // threshold above what the buffer holds would never be reached.
    const bool ok = snd_pcm_sw_params_current(m_device, sw) >= 0 &&
                    snd_pcm_sw_params_get_boundary(sw, &boundary) >= 0 &&
                    snd_pcm_sw_params_set_start_threshold(m_device, sw, boundary) >= 0 &&
                    snd_pcm_sw_params(m_device, sw) >= 0;
    return ok ? 0 : SoundRefused;
}

int WaveOutPlayer::PlayFile() {
    const WAVEFORMATEXTENSIBLE format = m_format;
    m_frameBytes = std::max<uint32_t>(1, format.Format.nBlockAlign);
    if (m_carry.size() < m_frameBytes)
        m_carry.resize(m_frameBytes);
    const uint32_t dataSize = m_file->GetDataSize();
    m_playable = dataSize - dataSize % m_frameBytes;
    m_consumed = 0;
    m_gap = false;
    m_queued.store(0);
    m_handed.store(0);
    m_readEnded.store(false);
    if (const int refused = OpenDevice(format))
        return refused;
    StartReader();
    // The device took the format: a failure from here is the device's, gone part way.
    const auto stallBound = std::max<std::chrono::steady_clock::duration>(
        StallTimeout, std::chrono::microseconds(2 * uint64_t(m_deviceFrames) * 1000000u /
                                                std::max<uint32_t>(1, format.Format.nSamplesPerSec)));

    // The device starts once the ring holds the first half second (the whole of a shorter
    // file; half the ring at most): a drive that keeps up stays ahead of it from there. One
    // that does not bring it within the start's bound cannot keep up, as on the other path.
    const uint64_t halfSecond = std::max<uint64_t>(m_frameBytes, format.Format.nAvgBytesPerSec / 2);
    const uint64_t prime = std::min<uint64_t>({m_playable, halfSecond, RingBytes / 2});
    const auto primeBy = std::chrono::steady_clock::now() + ReadWatch::PrefillBound;
    bool started = false;
    auto startedAt = std::chrono::steady_clock::now();
    uint64_t lastConsumed = 0;
    auto lastProgress = std::chrono::steady_clock::now();
    for (;;) {
        if (StopRequested()) {
            snd_pcm_drop(m_device);
            Notify(SoundStopped);
            return SoundStopped;
        }
        if (!Feed())
            return SoundDeviceGone;
        const auto now = std::chrono::steady_clock::now();
        if (!started && !m_gap) {
            if (m_queued.load(std::memory_order_acquire) >= prime ||
                m_readEnded.load(std::memory_order_acquire)) {
                if (!StartDevice())
                    return SoundDeviceGone;
                Notify(SoundStarted);
                started = true;
                startedAt = lastProgress = now;
            } else if (now >= primeBy) {
                m_gap = true;
            }
        }
        if (m_gap) {
            if (const int status = GapStatus()) {
                snd_pcm_drop(m_device);
                return status;
            }
            WaitForDevice();
            continue;
        }
        if (started) {
            if (!Poll())
                return SoundDeviceGone;
            if (m_gap)
                continue;
            TellProgress(m_consumed >= m_playable ? dataSize : m_consumed, dataSize);

            const bool readEnded = m_readEnded.load(std::memory_order_acquire);
            const uint64_t queued = std::min(m_queued.load(std::memory_order_acquire), m_playable);
            // A read that failed ends the play with what was read, as the end of the file.
            if (m_consumed >= (readEnded ? queued : m_playable))
                break;
            // The device has played all it was handed, by its clock, and the ring has nothing
            // more: the reads left a gap, whether or not the device reports one. A device that
            // takes samples faster than it plays them (one that plays nowhere) is not kept
            // waiting while it is ahead of the clock.
            const auto playedFor = std::chrono::milliseconds(
                m_consumed * 1000 / std::max<uint64_t>(1, format.Format.nAvgBytesPerSec));
            if (!readEnded && queued - m_handed.load(std::memory_order_relaxed) < m_frameBytes &&
                playedFor <= now - startedAt + ClockSlack && DeviceEmpty()) {
                m_gap = true;
                continue;
            }
            // A device that has played all it was handed waits for us, and is not stalled.
            if (m_consumed != lastConsumed || m_consumed >= m_handed.load(std::memory_order_relaxed)) {
                lastConsumed = m_consumed;
                lastProgress = now;
            } else if (now - lastProgress > stallBound) {
                return SoundDeviceGone;
            }
        }
        WaitForDevice();
    }
    TellProgress(dataSize, dataSize);
    return SoundFinished;
}

void WaveOutPlayer::TellProgress(uint64_t played, uint32_t dataSize) {
    // One report a block of the data played, the last one however short.
    for (;;) {
        {
            std::lock_guard guard(m_lock);
            if (m_bytesPlayed >= dataSize || std::min<uint64_t>(m_bytesPlayed + BlockSize, dataSize) > played)
                return;
            m_bytesPlayed = std::min<uint32_t>(m_bytesPlayed + BlockSize, dataSize);
        }
        Notify(SoundProgress);
    }
}

int WaveOutPlayer::GapStatus() {
    // The reads came back (or the reader is between reads): too late, so too slow.
    if (m_queued.load(std::memory_order_acquire) - m_handed.load(std::memory_order_relaxed) >= m_frameBytes ||
        m_readEnded.load(std::memory_order_acquire) || !m_inRead.load())
        return SoundRanDry;
    // The read under way has outlasted what ReadWatch gives it: the drive stopped.
    if (m_readWatch.Stuck()) {
        MarkStalled();
        return SoundStalled;
    }
    return 0;
}

bool WaveOutPlayer::DeviceEmpty() {
    if (m_consumed >= m_handed.load(std::memory_order_relaxed))
        return true;
    const snd_pcm_sframes_t room = snd_pcm_avail_update(m_device);
    return room >= 0 && snd_pcm_uframes_t(room) >= m_deviceFrames;
}

void WaveOutPlayer::WaitForDevice() {
    pollfd fds[9];
    int count = 0;
    const uint64_t handed = m_handed.load(std::memory_order_relaxed);
    if (std::min(m_queued.load(std::memory_order_acquire), m_playable) - handed >= m_frameBytes) {
        // Data waits for room: the device's descriptors wake us when a period has played.
        count = snd_pcm_poll_descriptors(m_device, fds, 8);
        if (count < 0)
            count = 0;
    }
    // Else the reader's next block or a Stop wakes us; meanwhile the device's position is
    // looked at often enough to tell its end, a gap or a stall.
    if (m_wakeFd >= 0)
        fds[count++] = pollfd{m_wakeFd, POLLIN, 0};
    ::poll(fds, nfds_t(count), 20);
    uint64_t drained = 0;
    if (m_wakeFd >= 0) [[maybe_unused]]
        const ssize_t n = ::read(m_wakeFd, &drained, sizeof drained);
}

bool WaveOutPlayer::Feed() {
    bool handedAny = false;
    bool ok = true;
    for (;;) {
        const uint64_t handed = m_handed.load(std::memory_order_relaxed);
        const uint64_t pending = std::min(m_queued.load(std::memory_order_acquire), m_playable) - handed;
        if (pending < m_frameBytes)
            break;
        snd_pcm_sframes_t room = snd_pcm_avail_update(m_device);
        if (room == -EPIPE) {
            // Ran dry between our polls: what was written has played; go on from here.
            if (!RanDry()) {
                ok = false;
                break;
            }
            room = snd_pcm_avail_update(m_device);
        }
        if (room <= 0) {
            ok = room == 0;
            break;
        }
        const uint32_t at = uint32_t(handed % RingBytes);
        const uint64_t inRing = std::min<uint64_t>(RingBytes - at, pending);
        const uint8_t* data;
        snd_pcm_uframes_t frames;
        if (inRing >= m_frameBytes) {
            data = m_ring.data() + at;
            frames = std::min<uint64_t>(inRing / m_frameBytes, uint64_t(room));
        } else {
            // The frame runs on past the ring's end: hand it over from a copy.
            std::memcpy(m_carry.data(), m_ring.data() + at, inRing);
            std::memcpy(m_carry.data() + inRing, m_ring.data(), m_frameBytes - inRing);
            data = m_carry.data();
            frames = 1;
        }
        const snd_pcm_sframes_t written = snd_pcm_writei(m_device, data, frames);
        if (written == -EAGAIN)
            break;
        if (written == -EPIPE) {
            if (!RanDry()) {
                ok = false;
                break;
            }
            continue;
        }
        if (written < 0) {
            ok = false;
            break;
        }
        m_handed.store(handed + uint64_t(written) * m_frameBytes, std::memory_order_release);
        handedAny = true;
    }
    if (handedAny) {
        // Room in the ring for the reader.
        { std::lock_guard guard(m_readLock); }
        m_readWake.notify_all();
    }
    return ok;
}

bool WaveOutPlayer::StartDevice() {
    if (!Feed())
        return false;
    if (snd_pcm_state(m_device) == SND_PCM_STATE_PREPARED &&
        m_handed.load(std::memory_order_relaxed) > m_consumed)
        return snd_pcm_start(m_device) >= 0;
    return true;
}

bool WaveOutPlayer::Poll() {
    const snd_pcm_state_t state = snd_pcm_state(m_device);
    if (state == SND_PCM_STATE_DISCONNECTED || state == SND_PCM_STATE_SUSPENDED)
        return false;
    if (state == SND_PCM_STATE_XRUN)
        return RanDry() && StartDevice();
    if (state == SND_PCM_STATE_PREPARED) {
        // Re-primed after an underrun, or nothing handed yet.
        return StartDevice();
    }
    snd_pcm_sframes_t delay = 0;
    const int err = snd_pcm_delay(m_device, &delay);
    if (err == -EPIPE)
        return RanDry() && StartDevice();
    if (err < 0)
        return false;
    const uint64_t queuedInDevice = uint64_t(std::max<snd_pcm_sframes_t>(delay, 0)) * m_frameBytes;
    const uint64_t handed = m_handed.load(std::memory_order_relaxed);
    const uint64_t consumed = handed - std::min(queuedInDevice, handed);
    m_consumed = std::max(m_consumed, consumed);
    return true;
}

bool WaveOutPlayer::RanDry() {
    // What was written has played. A device that ran out while the ring was empty has a gap
    // the reads made: the stimulus is not heard whole. A run-out with samples at hand (the
    // player itself was late) plays on.
    m_consumed = m_handed.load(std::memory_order_relaxed);
    if (m_consumed < m_playable && !m_readEnded.load(std::memory_order_acquire) &&
        std::min(m_queued.load(std::memory_order_acquire), m_playable) - m_consumed < m_frameBytes)
        m_gap = true;
    return snd_pcm_prepare(m_device) >= 0;
}

void WaveOutPlayer::MarkStalled() {
    std::lock_guard guard(m_stallLock);
    if (!m_inRead.load() || m_stallWait)
        return;
    m_stallWait = std::make_unique<StalledFiles::Wait>(m_path);
    m_stallWait->Overrun();
    m_stalled = true;
}
