#include "WaveReadWorker.h"

#include "Messages.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

using namespace std::chrono_literals;

namespace {
// How long a Read waits for the reader to bring a lagging file's first frames before it
// gives up and plays that file as silence for this block.
constexpr auto LaggingFileWait = 1000ms;
// A read call returns within this even from a slow drive: a reader that ends none in this
// long is stuck in a read, and a Read waiting for it gives up.
constexpr auto StuckFillWait = ReadWatch::StuckBound;
} // namespace

WaveReadWorker::WaveReadWorker(FillHook beforeFill)
    : m_beforeFill(std::move(beforeFill)), m_thread([this] {
          Execute();
          if (m_ending.ThreadEnds())
              delete this;
      }) {}

WaveReadWorker::~WaveReadWorker() {
    m_terminate = true;
    m_workEvent.Set(); // wakes the thread wherever it waits
    if (m_thread.joinable())
        m_thread.join();
}

void WaveReadWorker::Abandon(std::unique_ptr<WaveReadWorker> worker) {
    WaveReadWorker* w = worker.release();
    if (w == nullptr)
        return;
    w->notifyWindow = 0;
    w->m_terminate = true;
    w->m_stopEvent.Set();
    w->m_workEvent.Set();
    w->m_thread.detach();
    if (w->m_ending.OwnerGivesUp())
        delete w;
}

bool WaveReadWorker::Open(const QStringList& paths, uint32_t ringFrames) {
    m_openOverran = false;
    if (m_workEvent.IsSet() || paths.isEmpty())
        return false;
    // A file whose read is still out elsewhere is not waited for again.
    for (const QString& path : paths)
        if (StalledFiles::IsStalled(path)) {
            m_stuckFile = path;
            m_openOverran = true;
            return false;
        }
    m_laggingGivenUpAt.reset();
    std::unique_lock guard(m_lock);
    // Nothing may look opened to a Read until the thread has opened the files.
    m_reading = false;
    m_longestFrames = 0;
    m_totalChannels = 0;
    m_fileCount = 0;
    m_paths = paths;
    m_ringFrames = ringFrames;
    m_openDone = false;
    m_openGivenUp = false;
    m_stallWait.reset();
    m_stuckFile.clear();
    m_stopEvent.Reset();
    m_openAsked = true;
    m_workEvent.Set();
    // An open of a file whose reads do not return (a network drive whose server has gone)
    // is left to the thread: the caller names the file and goes on. Only the reads are
    // bounded; making the rings of a large play takes what it takes.
    for (;;) {
        auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(StalledFiles::Bound);
        if (m_fillingFile.load() >= 0) {
            const auto reading = std::chrono::steady_clock::now().time_since_epoch() -
                                 std::chrono::nanoseconds(m_readSince.load());
            if (reading >= wait)
                break;
            wait -= reading;
        }
        if (m_progress.wait_for(guard, wait, [this] { return m_openDone; }))
            return HasOpenFiles();
    }
    const int file = std::clamp(m_fillingFile.load(), 0, int(paths.size()) - 1);
    m_stuckFile = paths[file];
    // Until the open returns, a check of the file answers at once.
    m_stallWait = std::make_unique<StalledFiles::Wait>(m_stuckFile);
    m_stallWait->Overrun();
    m_openGivenUp = true;
    m_openOverran = true;
    return false;
}

void WaveReadWorker::OpenFiles() {
    // The file array does not change meanwhile: Open waits, or refuses while busy.
    const QStringList paths = m_paths;
    const uint32_t ringFrames = m_ringFrames;
    m_files.resize(size_t(paths.size()));
    uint32_t longest = 0;
    uint32_t channels = 0;
    uint64_t needed = 0;
    bool usable = true;
    // New files: their drive's pace is learnt anew.
    m_readWatch.ForgetPace();
    // The file buffers of the play before serve again (their rings are reused).
    for (qsizetype i = 0; i < paths.size(); ++i) {
        std::unique_ptr<CWaveFileBuffer>& file = m_files[size_t(i)];
        if (!file)
            file = std::make_unique<CWaveFileBuffer>();
        m_readSince = std::chrono::steady_clock::now().time_since_epoch().count();
        m_fillingFile = int(i);
        m_readWatch.Begin();
        const auto headerRead = [this] {
            m_fillingFile = -1;
            m_readWatch.End();
        };
        if (!usable || !file->Open(paths[i], ringFrames, headerRead)) {
            usable = false;
            continue;
        }
        const CWaveFileBuffer& first = *m_files.front();
        if (file->GetSampleRate() == first.GetSampleRate() &&
            file->GetSampleFormat() == first.GetSampleFormat()) {
            longest = std::max(longest, file->GetTotalFrames());
            channels += file->GetChannelCount();
            needed += file->GetFileBytesPerSecond();
        } else {
            usable = false;
        }
    }
    m_fillingFile = -1;
    m_readWatch.End();
    if (!usable)
        for (auto& file : m_files)
            file->Clear();
    std::unique_lock guard(m_lock);
    m_openDone = true;
    if (m_stallWait)
        m_stallWait->Returned();
    if (!m_openGivenUp) {
        if (usable) {
            m_longestFrames = longest;
            m_totalChannels = channels;
            m_fileCount = int32_t(paths.size());
            m_neededBytesPerSecond = needed;
        }
        // Idle again before the caller learns that the open is done, so that its Start is
        // not undone here.
        m_workEvent.Reset();
        guard.unlock();
        m_progress.notify_all();
        return;
    }
    // The caller has given up on this open and moved on: nothing of it is kept.
    guard.unlock();
    for (auto& file : m_files)
        file->Clear();
    m_workEvent.Reset();
}

bool WaveReadWorker::WarmUp(uint32_t channels, uint32_t ringFrames, uint32_t bytesPerSample) {
    if (m_workEvent.IsSet())
        return false;
    if (IsWarm(channels, ringFrames, bytesPerSample))
        return true;
    std::lock_guard guard(m_lock);
    if (m_files.empty())
        m_files.push_back(std::make_unique<CWaveFileBuffer>());
    // Reserving forgets the file it held: nothing may look opened to a Read now.
    m_longestFrames = 0;
    m_totalChannels = 0;
    m_fileCount = 0;
    m_reading = false;
    for (size_t i = 1; i < m_files.size(); ++i)
        m_files[i]->CloseFile();
    return m_files.front()->Reserve(channels, ringFrames, bytesPerSample);
}

bool WaveReadWorker::IsWarm(uint32_t channels, uint32_t ringFrames, uint32_t bytesPerSample) const {
    // While the thread works, the buffers' memory is its own to change.
    if (m_workEvent.IsSet())
        return false;
    std::lock_guard guard(m_lock);
    return !m_files.empty() && m_files.front()->HasReserved(channels, ringFrames, bytesPerSample);
}

bool WaveReadWorker::Start() {
    if (!m_workEvent.IsSet()) {
        m_stopEvent.Reset();
        m_workEvent.Set();
    }
    return true;
}

bool WaveReadWorker::Stop(std::chrono::milliseconds bound) {
    m_stopEvent.Set();
    // The thread acknowledges by resetting workEvent at the end of its cycle. A fill or an
    // open that does not return leaves the files to the thread, and is not waited for
    // longer than it takes to tell it from a busy one.
    if (!m_readWatch.WaitForReset(m_workEvent, bound)) {
        std::lock_guard guard(m_lock);
        const int file = m_fillingFile.load();
        if (file >= 0 && file < m_paths.size()) {
            m_stuckFile = m_paths[file];
            // Until the fill returns, a check of the file answers at once.
            if (!m_stallWait || m_stallWait->HasReturned()) {
                m_stallWait = std::make_unique<StalledFiles::Wait>(m_stuckFile);
                m_stallWait->Overrun();
            }
        }
        const QString path = m_stuckFile.isEmpty() ? QStringLiteral("its files") : m_stuckFile;
        std::fprintf(stderr, "tamvik: the WAV reader did not stop: still reading %s\n", qPrintable(path));
        return false;
    }
    std::lock_guard guard(m_lock);
    for (auto& file : m_files)
        file->CloseFile();
    return true;
}

int32_t WaveReadWorker::GetSampleFormat() const {
    // Without open files the buffers may be the thread's (an open under way).
    std::lock_guard guard(m_lock);
    return m_files.empty() || !HasOpenFiles() ? -1 : m_files.front()->GetSampleFormat();
}

uint32_t WaveReadWorker::GetBytesPerSample() const {
    std::lock_guard guard(m_lock);
    return m_files.empty() || !HasOpenFiles() ? 0 : m_files.front()->GetBytesPerSample();
}

void WaveReadWorker::Execute() {
    while (!m_terminate) {
        m_workEvent.Wait();
        if (m_terminate)
            break;
        if (m_openAsked.exchange(false)) {
            OpenFiles();
            continue;
        }
        if (!FillCycle())
            break;
    }
    m_reading = false;
}

bool WaveReadWorker::FillCycle() {
    for (;;) {
        if (m_terminate)
            return false;
        // Rings were full at the end of the last pass: wait for a Read to ask for more, or
        // for the open of the next play (the files are closed as it opens its own).
        m_workEvent.Wait();
        if (m_terminate)
            return false;
        if (m_openAsked.load())
            return true;
        if (m_stopEvent.IsSet()) {
            m_reading = false;
            break;
        }
        uint32_t sum = 0;
        size_t loaded = 0;
        const size_t count = m_files.size();
        for (size_t i = 0; i < count; ++i) {
            CWaveFileBuffer& file = *m_files[i];
            if (!file.IsOpened() || file.GetWrittenFrames() == file.GetTotalFrames()) {
                ++loaded;
                continue;
            }
            {
                // Under the lock, so that a WaitFirstFill cannot miss it.
                std::lock_guard guard(m_lock);
                m_reading = true;
                m_fillingFile = int(i);
            }
            m_progress.notify_all();
            if (m_beforeFill) {
                m_readWatch.Begin();
                m_beforeFill(int(i));
                m_readWatch.End();
            }
            // Bounded in bytes, and ended early by a stop between its read calls, so that
            // Stop is answered at once rather than after the whole ring is read. The file
            // is read outside the lock: the caller's Read takes the rings' other side.
            // Each call's frames are told at once: a Read waiting for them goes on.
            const uint32_t frameBytes = std::max(1u, file.GetBytesPerSample() * file.GetChannelCount());
            WaveFillCalls calls;
            calls.interrupted = [this] { return m_terminate || m_stopEvent.IsSet(); };
            calls.watch = &m_readWatch;
            calls.moved = [this] {
                {
                    std::lock_guard guard(m_lock);
                    ++m_fillsDone;
                    if (m_stallWait)
                        m_stallWait->Returned();
                }
                m_progress.notify_all();
            };
            const int32_t filled = file.Fill(std::max(1u, FillStepBytes / frameBytes), calls);
            {
                std::lock_guard guard(m_lock);
                m_fillingFile = -1;
                ++m_fillsDone;
                if (m_stallWait)
                    m_stallWait->Returned();
            }
            m_progress.notify_all();
            if (filled > 0) {
                PostMessage(notifyWindow.load(), WM_WAVEREAD_FILLED, filled, 0);
                sum += uint32_t(filled);
            }
        }
        if (sum != 0)
            continue;
        if (loaded == count) {
            m_stopEvent.Reset();
            break;
        }
        m_workEvent.Reset();
        NotifyProgress();
    }
    if (m_stopEvent.IsSet())
        m_reading = false;
    // Everything is in the rings, or a stop ended the work (a Stop that gave up on a fill
    // does not close the files itself): the files are no longer needed. Closed outside
    // the lock, as a close on a network drive may wait for its server.
    for (auto& file : m_files)
        file->CloseFile();
    m_workEvent.Reset();
    m_stopEvent.Reset();
    NotifyProgress();
    return true;
}

void WaveReadWorker::NotifyProgress() {
    // Taking the lock orders this wake after a waiter's check of the condition.
    { std::lock_guard guard(m_lock); }
    m_progress.notify_all();
}

bool WaveReadWorker::WaitFirstFill(std::chrono::milliseconds timeout) {
    std::unique_lock guard(m_lock);
    return m_progress.wait_for(
        guard, timeout, [this] { return m_reading.load() || !m_workEvent.IsSet() || m_longestFrames == 0; });
}

bool WaveReadWorker::WaitFilled(uint32_t frames, std::chrono::milliseconds bound) {
    const auto deadline = ReadWatch::Clock::now() + bound;
    std::unique_lock guard(m_lock);
    for (;;) {
        if (!m_workEvent.IsSet() || m_longestFrames == 0 || FilledLocked(frames))
            return true;
        if (ReadWatch::Clock::now() >= deadline || m_readWatch.Stuck())
            return false;
        // Woken by each read call that returns, else when the call under way counts as
        // stuck.
        m_progress.wait_until(guard, std::min(deadline, m_readWatch.StuckAt()));
    }
}

bool WaveReadWorker::FilledLocked(uint32_t frames) const {
    for (const auto& file : m_files)
        if (file->IsOpened() && file->GetWrittenFrames() - file->GetReadFrames() <
                                    std::min(frames, file->GetTotalFrames() - file->GetReadFrames()))
            return false;
    return true;
}

std::vector<WaveReadWorker::FileState> WaveReadWorker::Snapshot() {
    std::lock_guard guard(m_lock);
    return SnapshotLocked();
}

std::vector<WaveReadWorker::FileState> WaveReadWorker::SnapshotLocked() const {
    std::vector<FileState> states(m_files.size());
    for (size_t i = 0; i < m_files.size(); ++i) {
        const CWaveFileBuffer& file = *m_files[i];
        const uint32_t read = file.GetReadFrames();
        const uint32_t written = file.GetWrittenFrames();
        const uint32_t left = file.GetTotalFrames() - written;
        states[i] = {written - read, left, file.GetTotalFrames() - read, left > 0 && file.IsFileOpen()};
    }
    return states;
}

uint32_t WaveReadWorker::Read(void* destination, uint32_t bytes, bool mayWait) {
    if (!HasOpenFiles() || destination == nullptr)
        return 0xFFFFFFFFu;
    const uint32_t bytesPerSample = GetBytesPerSample();
    const uint32_t totalChannels = m_totalChannels;
    if (bytesPerSample == 0 || totalChannels == 0)
        return 0xFFFFFFFFu;

    // Every file that still has frames to deliver must deliver the same number, or its
    // channels would slip against the others'. A file whose rings are empty while the
    // thread is still loading it (the first fill of a later file) is waited for briefly.
    std::vector<FileState> states = Snapshot();
    const auto lagging = [](const std::vector<FileState>& s) {
        return std::any_of(s.begin(), s.end(),
                           [](const FileState& f) { return f.loading && f.pending > 0 && f.available == 0; });
    };
    // A file whose reads have stopped would cost every later Read the whole wait: a reader
    // that ends no fill step for a while is given up on, and the next Read waits only
    // once it has moved on. One file has no other to keep in step with: a caller that
    // comes back for more takes what has come and never waits on the drive.
    if ((mayWait || states.size() > 1) && lagging(states) && m_laggingGivenUpAt != m_fillsDone.load()) {
        std::unique_lock guard(m_lock);
        const auto deadline = std::chrono::steady_clock::now() + LaggingFileWait;
        bool caughtUp = false;
        for (;;) {
            const uint64_t fills = m_fillsDone.load();
            caughtUp = m_progress.wait_until(
                guard, std::min(deadline, std::chrono::steady_clock::now() + StuckFillWait), [&] {
                    states = SnapshotLocked();
                    if (!lagging(states) || m_stopEvent.IsSet())
                        return true;
                    // The reader may have gone idle with full rings of the other files: wake it.
                    if (!m_workEvent.IsSet())
                        m_workEvent.Set();
                    return false;
                });
            if (caughtUp || std::chrono::steady_clock::now() >= deadline || m_fillsDone.load() == fills)
                break;
        }
        if (!caughtUp)
            m_laggingGivenUpAt = m_fillsDone.load();
    }

    uint32_t maxAvailable = 0;
    uint32_t maxLeft = 0;
    uint32_t commonAvailable = UINT32_MAX;
    for (const FileState& f : states) {
        maxAvailable = std::max(maxAvailable, f.available);
        maxLeft = std::max(maxLeft, f.left);
        // A file that ran dry anyway (stopped, or a stalled disk) plays silence instead of
        // holding the others back.
        if (f.pending > 0 && f.available > 0)
            commonAvailable = std::min(commonAvailable, f.available);
    }
    uint32_t frames = bytes / (bytesPerSample * totalChannels);
    frames = std::min({frames, m_ringFrames, maxAvailable, commonAvailable});

    if (maxAvailable == 0 && maxLeft == 0)
        return 0;

    auto* out = static_cast<uint8_t*>(destination);
    const size_t channelBlock = size_t(frames) * bytesPerSample;
    // Only the block handed back is zeroed (a file that ran dry leaves silence in it): a
    // caller's buffer sized for a long block is not touched beyond, which on a first play
    // would fault in pages for nothing.
    std::memset(destination, 0, channelBlock * totalChannels);
    if (frames > 0) {
        std::vector<uint8_t> block;
        size_t channel = 0;
        std::lock_guard guard(m_lock);
        for (auto& file : m_files) {
            const uint32_t channels = file->GetChannelCount();
            if (file->GetReadFrames() < file->GetTotalFrames()) {
                block.resize(channelBlock * channels);
                const int32_t n = file->Read(block.data(), uint32_t(block.size()));
                const size_t delivered = n > 0 ? size_t(n) / channels : 0;
                for (uint32_t k = 0; k < channels; ++k)
                    std::memcpy(out + (channel + k) * channelBlock, block.data() + k * delivered, delivered);
            }
            channel += channels;
        }
    }

    {
        std::lock_guard guard(m_lock);
        for (auto& file : m_files) {
            const uint32_t available = file->GetWrittenFrames() - file->GetReadFrames();
            if (available < m_ringFrames / 4 && maxLeft != 0 && !m_workEvent.IsSet()) {
                m_workEvent.Set();
                break;
            }
        }
    }
    return uint32_t(size_t(frames) * bytesPerSample * totalChannels);
}
