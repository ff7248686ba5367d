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

// A running device whose play position does not move for this long is taken for stalled
// (a server gone, a device unplugged without an error).
constexpr auto StallTimeout = 3000ms;
// Stop gives a player that is not inside a read that does not return this long to end
// the play (one inside such a read is given up on after ReadWatch::StuckBound).
constexpr auto StopTimeout = 5000ms;

} // namespace

WaveOutPlayer::WaveOutPlayer() {
    try {
        m_blocks.assign(BlockCount, std::vector<uint8_t>(BlockSize, 0));
        m_carry.resize(64);
    } catch (const std::bad_alloc&) {
        m_blocks.clear();
        throw std::runtime_error("CSound : cannot allocate memory!!");
    }
    m_blockSize = BlockSize;
    m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    try {
        m_watch = std::thread(&WaveOutPlayer::WatchReads, this);
        m_thread = std::thread([this] {
            Execute();
            if (m_ending.ThreadEnds())
                delete this;
        });
    } catch (const std::system_error&) {
        if (m_watch.joinable()) {
            {
                std::lock_guard guard(m_watchLock);
                m_watchEnd = true;
            }
            m_watchWake.notify_all();
            m_watch.join();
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
    {
        std::lock_guard guard(m_watchLock);
        m_watchEnd = true;
    }
    m_watchWake.notify_all();
    m_watch.join();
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
    if (p->m_wakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(p->m_wakeFd, &one, sizeof one);
    }
    p->m_thread.detach();
    if (p->m_ending.OwnerGivesUp())
        delete p;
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
    if (m_wakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
    }
    // The player sees the request at its next wake-up, which the write above brings at
    // once; a player stuck in the device is given up on after the bound, one inside a
    // file read that does not return at once.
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
        if (status == SoundRefused || status == SoundFinished || status == SoundRanDry) {
            const WindowHandle window = m_notifyWindow.load();
            if (window != 0)
                PostMessage(window, WM_SOUND_STATUS, status, 0);
        }
    }
}

bool WaveOutPlayer::OpenDevice(const WAVEFORMATEXTENSIBLE& format) {
    m_device = OpenWaveOutPcm(m_deviceId.load());
    if (m_device == nullptr)
        return false;
    snd_pcm_hw_params_t* hw;
    snd_pcm_hw_params_alloca(&hw);
    if (!RestrictToWaveFormat(m_device, hw, format))
        return false;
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
        return false;
    snd_pcm_sw_params_t* sw;
    snd_pcm_sw_params_alloca(&sw);
    snd_pcm_uframes_t boundary = 0;
    // We start the device ourselves once the queue is primed; an automatic start
    // threshold above what the buffer holds would never be reached.
    return snd_pcm_sw_params_current(m_device, sw) >= 0 &&
           snd_pcm_sw_params_get_boundary(sw, &boundary) >= 0 &&
           snd_pcm_sw_params_set_start_threshold(m_device, sw, boundary) >= 0 &&
           snd_pcm_sw_params(m_device, sw) >= 0;
}

int WaveOutPlayer::PlayFile() {
    const WAVEFORMATEXTENSIBLE format = m_format;
    if (!OpenDevice(format))
        return SoundRefused;
    m_frameBytes = format.Format.nBlockAlign;
    if (m_carry.size() < m_frameBytes)
        m_carry.resize(m_frameBytes);
    const uint32_t dataSize = m_file->GetDataSize();
    m_playable = dataSize - dataSize % m_frameBytes;
    m_queued = m_handed = m_consumed = 0;
    m_readerBehind = m_ranDry = false;

    uint32_t i = 0;
    for (;; ++i) {
        if (StopRequested()) {
            snd_pcm_drop(m_device);
            Notify(SoundStopped);
            return SoundStopped;
        }
        const uint32_t s = i % BlockCount;
        if (i >= BlockCount) {
            if (int status = AwaitBlock(i - BlockCount))
                return status;
        }
        BeginRead();
        const int32_t got = m_file->ReadAt(m_blocks[s].data(), i * m_blockSize, m_blockSize);
        EndRead();
        if (got <= 0) {
            if (i < BlockCount) {
                if (!StartDevice())
                    return FailedStatus();
                Notify(SoundStarted);
            }
            break;
        }
        m_blockLength[s] = uint32_t(got);
        m_queued = uint64_t(i) * m_blockSize + uint32_t(got);
        if (!Feed())
            return FailedStatus();
        if (i == BlockCount - 1) {
            if (!StartDevice())
                return FailedStatus();
            Notify(SoundStarted);
        }
    }
    // Drain: the blocks still queued, oldest first.
    const uint32_t n = i;
    const uint32_t first = n >= BlockCount ? n - BlockCount + 1 : 0;
    for (uint32_t b = first; b < n; ++b) {
        if (StopRequested()) {
            snd_pcm_drop(m_device);
            Notify(SoundStopped);
            return SoundStopped;
        }
        if (int status = AwaitBlock(b))
            return status;
    }
    return SoundFinished;
}

int WaveOutPlayer::AwaitBlock(uint32_t index) {
    const uint32_t s = index % BlockCount;
    // A trailing partial frame is never played, so the last block ends at the last frame.
    const uint64_t end = std::min<uint64_t>(uint64_t(index) * m_blockSize + m_blockLength[s], m_playable);
    uint64_t lastConsumed = m_consumed;
    auto lastProgress = std::chrono::steady_clock::now();
    for (;;) {
        if (!Feed() || !Poll())
            return FailedStatus();
        if (m_consumed >= end)
            break;
        if (StopRequested()) {
            snd_pcm_drop(m_device);
            Notify(SoundStopped);
            return SoundStopped;
        }
        const auto now = std::chrono::steady_clock::now();
        if (m_consumed != lastConsumed) {
            lastConsumed = m_consumed;
            lastProgress = now;
        } else if (now - lastProgress > StallTimeout) {
            return SoundRefused;
        }
        WaitForDevice(end);
    }
    {
        std::lock_guard guard(m_lock);
        m_bytesPlayed += m_blockLength[s];
    }
    Notify(SoundProgress);
    return 0;
}

void WaveOutPlayer::WaitForDevice(uint64_t untilEnd) {
    pollfd fds[9];
    int count = 0;
    int timeoutMs = 50; // also how soon a stall is noticed
    if (std::min(m_queued, m_playable) - m_handed >= m_frameBytes) {
        // Data waits for room: the device's descriptors wake us when a period has played.
        count = snd_pcm_poll_descriptors(m_device, fds, 8);
        if (count < 0)
            count = 0;
    } else {
        // All handed over: sleep about as long as the rest of the block takes to play.
        const uint64_t bytesPerSecond = uint64_t(m_format.Format.nAvgBytesPerSec);
        if (bytesPerSecond > 0 && untilEnd > m_consumed)
            timeoutMs = int(std::clamp<uint64_t>((untilEnd - m_consumed) * 1000 / bytesPerSecond, 1, 50));
    }
    if (m_wakeFd >= 0)
        fds[count++] = pollfd{m_wakeFd, POLLIN, 0};
    ::poll(fds, nfds_t(count), timeoutMs);
    uint64_t drained = 0;
    if (m_wakeFd >= 0) [[maybe_unused]]
        const ssize_t n = ::read(m_wakeFd, &drained, sizeof drained);
}

bool WaveOutPlayer::Feed() {
    for (;;) {
        const uint64_t pending = std::min(m_queued, m_playable) - m_handed;
        if (pending < m_frameBytes)
            return true;
        snd_pcm_sframes_t room = snd_pcm_avail_update(m_device);
        if (room == -EPIPE) {
            // Ran dry between our polls: what was written has played; go on from here.
            if (!RanDry())
                return false;
            room = snd_pcm_avail_update(m_device);
        }
        if (room < 0)
            return false;
        if (room == 0)
            return true;
        const uint32_t at = uint32_t(m_handed % m_blockSize);
        const uint32_t s = uint32_t(m_handed / m_blockSize) % BlockCount;
        const uint64_t inBlock = std::min<uint64_t>(m_blockLength[s] - at, pending);
        const uint8_t* data;
        snd_pcm_uframes_t frames;
        if (inBlock >= m_frameBytes) {
            data = m_blocks[s].data() + at;
            frames = std::min<uint64_t>(inBlock / m_frameBytes, uint64_t(room));
        } else {
            // The frame runs on into the next block: hand it over from a copy.
            std::memcpy(m_carry.data(), m_blocks[s].data() + at, inBlock);
            std::memcpy(m_carry.data() + inBlock, m_blocks[(s + 1) % BlockCount].data(),
                        m_frameBytes - inBlock);
            data = m_carry.data();
            frames = 1;
        }
        const snd_pcm_sframes_t written = snd_pcm_writei(m_device, data, frames);
        if (written == -EAGAIN)
            return true;
        if (written == -EPIPE) {
            if (!RanDry())
                return false;
            continue;
        }
        if (written < 0)
            return false;
        m_handed += uint64_t(written) * m_frameBytes;
    }
}

bool WaveOutPlayer::StartDevice() {
    if (!Feed())
        return false;
    if (snd_pcm_state(m_device) == SND_PCM_STATE_PREPARED && m_handed > m_consumed)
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
    const uint64_t consumed = m_handed - std::min(queuedInDevice, m_handed);
    m_consumed = std::max(m_consumed, consumed);
    return true;
}

int WaveOutPlayer::FailedStatus() const {
    return m_ranDry ? SoundRanDry : SoundRefused;
}

bool WaveOutPlayer::RanDry() {
    // What was written has played. A device that ran out while a read of the file was due
    // and nothing read waited for it has a gap the reads made: the stimulus is not heard
    // whole. A run-out with samples at hand (the player itself was late) plays on.
    m_consumed = m_handed;
    if (m_handed < m_playable && m_readerBehind) {
        m_ranDry = true;
        return false;
    }
    return snd_pcm_prepare(m_device) >= 0;
}

void WaveOutPlayer::BeginRead() {
    m_readerBehind = std::min(m_queued, m_playable) - m_handed < m_frameBytes;
    // Due once the device has played what was read before (nothing while it is primed) and
    // a read taken for stuck more.
    const uint64_t bytesPerSecond = std::max<uint64_t>(1, m_format.Format.nAvgBytesPerSec);
    const uint64_t ahead = m_queued > m_consumed ? m_queued - m_consumed : 0;
    const auto due = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(ahead * 1000 / bytesPerSecond) + ReadWatch::StuckBound;
    m_readWatch.Begin(m_blockSize);
    {
        std::lock_guard guard(m_watchLock);
        m_readDue = std::max<int64_t>(1, due.time_since_epoch().count());
    }
    m_watchWake.notify_all();
}

void WaveOutPlayer::EndRead() {
    m_readDue = 0;
    m_readWatch.End();
    std::lock_guard guard(m_stallLock);
    if (m_stallWait) {
        m_stallWait->Returned();
        m_stallWait.reset();
    }
}

void WaveOutPlayer::MarkStalled() {
    std::lock_guard guard(m_stallLock);
    if (m_readDue.load() == 0 || m_stallWait)
        return;
    m_stallWait = std::make_unique<StalledFiles::Wait>(m_path);
    m_stallWait->Overrun();
    m_stalled = true;
}

void WaveOutPlayer::WatchReads() {
    std::unique_lock guard(m_watchLock);
    while (!m_watchEnd) {
        const int64_t due = m_readDue.load();
        if (due == 0) {
            m_watchWake.wait(guard);
            continue;
        }
        const std::chrono::steady_clock::time_point at{std::chrono::nanoseconds(due)};
        if (m_watchWake.wait_until(guard, at, [&] { return m_watchEnd || m_readDue.load() != due; }))
            continue;
        // The device has played everything read before this read: the play is over. The
        // read is waited for no longer, and the play ends once it returns.
        MarkStalled();
        {
            std::lock_guard playGuard(m_lock);
            m_stopRequest = true;
        }
        const WindowHandle window = m_notifyWindow.exchange(0);
        if (window != 0)
            PostMessage(window, WM_SOUND_STATUS, SoundStalled, 0);
        // This read is not watched again.
        m_watchWake.wait(guard, [&] { return m_watchEnd || m_readDue.load() != due; });
    }
}
