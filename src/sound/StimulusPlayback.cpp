#include "StimulusPlayback.h"

#include "Csound.h"
#include "Cwaveread.h"
#include "Messages.h"
#include "PlayStarter.h"
#include "ReadWatch.h"
#include "StalledFiles.h"
#include "vantrel.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>

using namespace std::chrono_literals;

namespace {
constexpr uint32_t ReadFailed = 0xFFFFFFFFu;

// Hears the library's stop message while a play waits for the one before to wind down.
// One for the process, as the library has one session.
class StopListener {
public:
    static StopListener& Get() {
        static StopListener listener;
        return listener;
    }
    WindowHandle Handle() const { return m_handle; }
    // Waits until the library no longer works, woken by its stop message; the library's
    // messages go here meanwhile and to `window` afterwards.
    bool WaitIdle(std::chrono::milliseconds timeout, WindowHandle window) {
        if (VANTREL_IsWorking() != VANTREL_TRUE)
            return true;
        VANTREL_SetWindowHandle(m_handle);
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        bool idle = false;
        {
            std::unique_lock lock(m_lock);
            // The stop may fall between the first check and the handle change, so the
            // library is asked again after every wake; a stop message that raced the
            // handle change is caught by the short wait.
            while (!(idle = VANTREL_IsWorking() != VANTREL_TRUE)) {
                const auto now = std::chrono::steady_clock::now();
                if (now >= deadline)
                    break;
                m_changed.wait_for(lock, std::min<std::chrono::steady_clock::duration>(deadline - now, 50ms));
            }
        }
        if (window != 0)
            VANTREL_SetWindowHandle(window);
        return idle;
    }

private:
    StopListener() : m_handle(RegisterMessageReceiver(&Receive, this)) {}
    static void Receive(void* context, uint32_t msg, intptr_t wParam, intptr_t) {
        auto* self = static_cast<StopListener*>(context);
        if (msg != VANTREL_WM_OUTPUT_EVENT || VANTREL_MESSAGE_KIND(wParam) != VANTREL_OUTPUT_STOPPED)
            return;
        { std::lock_guard lock(self->m_lock); }
        self->m_changed.notify_all();
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    WindowHandle m_handle;
};
} // namespace

WaveFileFit FitWaveFileToDevice(const OutputSelection& output, const QString& path, WaveFileFacts* facts) {
    WaveFileFacts found;
    const WaveFileFit header = CheckWaveHeaderWithin(path, &found);
    if (facts)
        *facts = found;
    if (header != WaveFileFit::Playable)
        return header;
    return FitWaveFactsToDevice(output, found);
}

bool CheckWaveFileForDevice(const OutputSelection& output, const QString& path, int* channels, int* bits,
                            int* rate, uint32_t* frames) {
    WaveFileFacts facts;
    if (FitWaveFileToDevice(output, path, &facts) != WaveFileFit::Playable)
        return false;
    if (channels)
        *channels = facts.channels;
    if (bits)
        *bits = facts.bits;
    if (rate)
        *rate = facts.rate;
    if (frames)
        *frames = facts.frames;
    return true;
}

bool StimulusPlayback::CheckWaveFile(const QString& path, int* channels, int* bits, int* rate,
                                     uint32_t* frames) const {
    return CheckWaveFileForDevice(output, path, channels, bits, rate, frames);
}

// What a start asks of the start thread and what that finds. The window writes the request
// before the job runs; the job writes the answer before it ends. `ended` and `taken`, with
// `lock`, decide who undoes a start that will not play: the job when the window gave it up
// first, the window when the answer came first.
struct StimulusPlayback::StartJob {
    uint64_t count = 0;
    QString path;
    OutputSelection output;
    CWaveRead* waveRead = nullptr;
    WaveCheck check;
    bool askDevice = false;
    WindowHandle window = 0;

    bool ready = false;      // the play can begin
    bool unplayable = false; // the output does not play the file
    WaveFileFit fit = WaveFileFit::Playable;
    WaveFileFacts facts;
    int rate = 0;
    std::shared_ptr<OpenedWave> opened; // wave-out
    bool readerStarted = false;         // low-latency: the reader works on the file
    Silence silence;                    // a file that did not play, and why

    std::mutex lock;
    std::condition_variable changed;
    bool ended = false;    // the job is done with the players
    bool taken = false;    // the window took the answer, or gave the start up
    bool atPlayers = true; // the start thread has the players for it, or will (an undo queued)
    std::chrono::steady_clock::time_point letGoBy; // once given up: the start thread is done by then
};

const std::chrono::milliseconds StimulusPlayback::GiveUpBound = StalledFiles::Bound + CWaveRead::StopBound;

namespace {
// The object whose start is under way; only one at a time, as the players are shared.
// Window thread only.
StimulusPlayback* starting = nullptr;
// By when the start thread lets go of the players for every start given up so far. Window
// thread only.
std::chrono::steady_clock::time_point startsLetGoBy;
} // namespace

StimulusPlayback::~StimulusPlayback() {
    CancelStart();
    if (!m_givenUp)
        return;
    StartJob& job = *m_givenUp;
    std::unique_lock lock(job.lock);
    job.changed.wait_until(lock, job.letGoBy, [&job] { return !job.atPlayers; });
}

bool StimulusPlayback::GivenUp(StartJob& job) {
    std::lock_guard lock(job.lock);
    return job.taken;
}

bool StimulusPlayback::AtPlayers(StartJob& job) {
    std::lock_guard lock(job.lock);
    return job.atPlayers;
}

void StimulusPlayback::LetGo(StartJob& job) {
    {
        std::lock_guard lock(job.lock);
        job.atPlayers = false;
    }
    job.changed.notify_all();
}

bool StimulusPlayback::Play(const QString& path, WindowHandle window) {
    CancelStart();
    m_active = false;
    m_sentFrames = 0;
    m_silentFile.clear();
    m_silentCause = ReadFailure::NoAnswer;
    m_silentRates = {};
    m_startFit = WaveFileFit::Playable;
    m_startFacts = {};
    m_startUnplayable = false;
    m_path = path;
    // Another window's start has the players until its window takes its answer.
    if (starting != nullptr)
        return false;
    if (output.useMME ? !sound : (!waveRead || output.asioBlockFrames < 2))
        return false;
    if (!output.useMME) {
        if (!WaitLibraryIdle(std::chrono::milliseconds(10 * busyWaitTries), window))
            return false;
        // A reader still at a play whose end its window has yet to handle is that play's.
        // A start given up may still be at it, which its own job then ends.
        if (PlayStarter::Get().IsIdle() && waveRead->IsServing())
            return false;
    }
    auto job = std::make_shared<StartJob>();
    job->count = ++m_startCount;
    job->path = path;
    job->output = output;
    job->waveRead = waveRead;
    job->check = waveCheck;
    job->askDevice = askDevice;
    job->window = window;
    m_start = job;
    starting = this;
    PlayStarter::Get().Run([job] { RunStart(job); });
    return true;
}

void StimulusPlayback::RunStart(const std::shared_ptr<StartJob>& job) {
    // A start given up before its turn does no disk work at all.
    if (!GivenUp(*job)) {
        if (job->output.useMME)
            PrepareWaveOut(*job);
        else
            PrepareLowLatency(*job);
    }
    bool givenUp = false;
    {
        std::lock_guard lock(job->lock);
        job->ended = true;
        givenUp = job->taken;
        // The answer is the window's from here: an undo it asks for is queued anew.
        if (!givenUp)
            job->atPlayers = false;
    }
    job->changed.notify_all();
    if (!givenUp && PostMessage(job->window, WM_PLAY_READY, intptr_t(job->count), 0))
        return;
    // Given up, or its window is gone: nobody begins the play.
    if (!givenUp) {
        std::lock_guard lock(job->lock);
        givenUp = !std::exchange(job->taken, true);
        if (!givenUp)
            return; // the window took it meanwhile and undoes it itself
        job->atPlayers = true;
    }
    ReleaseStart(*job);
    LetGo(*job);
}

void StimulusPlayback::PrepareWaveOut(StartJob& job) {
    // A file damaged since its check fails here, where the window can tell why, and not
    // later on the player's thread.
    job.fit = CheckWaveHeaderWithin(job.path, &job.facts);
    if (job.fit == WaveFileFit::NoAnswer)
        job.silence.file = job.path;
    else if (job.fit != WaveFileFit::Playable)
        job.unplayable = true;
    if (job.fit != WaveFileFit::Playable)
        return;
    // As the player's own open of the device tells it: a device that does not open is the
    // cause, not the file.
    if (job.askDevice) {
        switch (FitWaveFormatToDevice(job.output.soundDeviceId, job.facts.format)) {
        case WaveOutFit::Plays:
            break;
        case WaveOutFit::Refused:
            job.unplayable = true;
            return;
        case WaveOutFit::Unopened:
            job.silence = {job.path, ReadFailure::DeviceUnopened, {}};
            return;
        }
    }
    if (GivenUp(job))
        return;
    job.opened = CSound::OpenWithin(job.path);
    if (!job.opened) {
        // Its open did not return in time: the window names the file.
        if (StalledFiles::IsStalled(job.path))
            job.silence.file = job.path;
        return;
    }
    job.ready = true;
}

void StimulusPlayback::PrepareLowLatency(StartJob& job) {
    int rate = 0;
    bool checked = false;
    if (job.check) {
        checked = job.check(job.path, nullptr, nullptr, &rate, nullptr);
    } else {
        job.fit = CheckWaveHeaderWithin(job.path, &job.facts);
        rate = job.facts.rate;
        checked = job.fit == WaveFileFit::Playable &&
                  FitWaveFactsToDevice(job.output, job.facts) == WaveFileFit::Playable;
    }
    if (!checked || rate <= 0) {
        if (StalledFiles::IsStalled(job.path))
            job.silence.file = job.path;
        else
            job.unplayable = true;
        return;
    }
    // From here each step waits on the drive within its bound; one given up meanwhile skips
    // the rest, so that it lets go of the players within GiveUpBound.
    if (GivenUp(job))
        return;
    CWaveRead& reader = *job.waveRead;
    // The reader opens the file on its thread, waited for at most StalledFiles::Bound.
    if (!reader.Open({job.path}, 2 * uint32_t(rate))) {
        if (reader.OpenOverran())
            job.silence.file = job.path;
        return;
    }
    // The library takes no 8-bit samples: such a play would be silence counted as heard.
    if (reader.GetSampleFormat() < 0 || reader.GetBytesPerSample() == 0 || reader.GetChannelCount() == 0)
        return;
    if (GivenUp(job))
        return;
    reader.Start();
    job.readerStarted = true;
    // The rings take the file's first half second before the library starts, so that a
    // drive fast enough for the stimulus stays ahead of it from the first block (each
    // report of the library takes what has come since); a reader that cannot bring it fails
    // the play, named by what held it up.
    if (!reader.WaitFilled(uint32_t(rate) / 2, ReadWatch::PrefillBound)) {
        job.readerStarted = false;
        job.silence = StopOnReadFailure(reader, job.path);
        return;
    }
    job.rate = rate;
    job.ready = true;
}

void StimulusPlayback::ReleaseStart(StartJob& job) {
    if (std::exchange(job.readerStarted, false))
        job.waveRead->Stop();
    job.opened.reset();
}

void StimulusPlayback::CancelStart() {
    if (!m_start)
        return;
    const std::shared_ptr<StartJob> job = std::exchange(m_start, nullptr);
    if (starting == this)
        starting = nullptr;
    bool ended = false;
    bool atPlayers = false;
    {
        std::lock_guard lock(job->lock);
        ended = job->ended && !job->taken;
        job->taken = true;
        if (ended)
            job->atPlayers = true;
        atPlayers = job->atPlayers;
        job->letGoBy = std::chrono::steady_clock::now() + GiveUpBound;
        startsLetGoBy = std::max(startsLetGoBy, job->letGoBy);
    }
    // The start thread has the players until its job lets go: this object keeps off them.
    m_givenUp = atPlayers ? job : nullptr;
    // A job still at work undoes its start itself when it ends; an answer not taken is
    // undone on the start thread too, which has the players until then.
    if (ended) {
        PlayStarter::Get().Run([job] {
            ReleaseStart(*job);
            LetGo(*job);
        });
    }
}

bool StimulusPlayback::GiveUpStarts() {
    if (starting != nullptr)
        starting->CancelStart();
    return PlayStarter::Get().Drain(std::max(startsLetGoBy, std::chrono::steady_clock::now()));
}

StimulusPlayback::PlayStart StimulusPlayback::OnPlayReady(intptr_t wParam) {
    if (!m_start || uint64_t(wParam) != m_start->count)
        return PlayStart::Stale;
    const std::shared_ptr<StartJob> job = std::exchange(m_start, nullptr);
    if (starting == this)
        starting = nullptr;
    {
        std::lock_guard lock(job->lock);
        if (!job->ended || std::exchange(job->taken, true))
            return PlayStart::Stale;
    }
    m_startFit = job->fit;
    m_startFacts = job->facts;
    m_startUnplayable = job->unplayable;
    m_silentFile = job->silence.file;
    m_silentCause = job->silence.cause;
    m_silentRates = job->silence.rates;
    if (job->ready)
        m_active = output.useMME ? BeginWaveOut(*job) : BeginLowLatency(*job);
    ReleaseStart(*job);
    return m_active ? PlayStart::Started : PlayStart::Failed;
}

bool StimulusPlayback::BeginWaveOut(StartJob& job) {
    try {
        sound->SetDevice(output.soundDeviceId);
    } catch (const std::exception&) {
        return false; // still playing
    }
    sound->SetNotifyWindow(job.window);
    return sound->Play(std::exchange(job.opened, nullptr));
}

bool StimulusPlayback::BeginLowLatency(StartJob& job) {
    // From here the play is the window's: a failure below stops the reader at once.
    job.readerStarted = false;
    m_sampleFormat = waveRead->GetSampleFormat();
    m_bytesPerSample = waveRead->GetBytesPerSample();
    m_fileChannels = waveRead->GetChannelCount();
    m_channelFlags.assign(m_fileChannels, 0);
    m_channelMap = ChannelMapFor(m_fileChannels);
    const int outputs = int(m_channelMap.size());
    // The backlogs keep their memory from the play before.
    m_backlog.resize(size_t(outputs));
    for (std::vector<uint8_t>& pending : m_backlog)
        pending.clear();

    m_warm.reset();
    if (VANTREL_Prepare(0, nullptr, outputs, m_channelMap.data(), 0, output.asioBlockFrames, 0, job.rate,
                        0.125) != VANTREL_TRUE) {
        waveRead->Stop();
        return false;
    }
    // The library now holds what this play built: a warm-up for the same is not needed.
    m_warm = WarmKey{output.soundDeviceId, job.rate, output.asioBlockFrames, m_channelMap};

    m_block.resize(size_t(m_bytesPerSample) * size_t(output.asioBlockFrames) * m_fileChannels);
    uint32_t bytes = waveRead->Read(m_block.data(), uint32_t(m_block.size()));
    if (bytes == ReadFailed)
        bytes = 0;
    if (!Send(m_block.data(), bytes / (m_bytesPerSample * m_fileChannels))) {
        waveRead->Stop();
        return false;
    }

    VANTREL_SetWindowHandle(job.window);
    waveRead->SetNotifyWindow(job.window);
    if (VANTREL_StartEx() != VANTREL_TRUE) {
        waveRead->Stop();
        return false;
    }
    return true;
}

std::vector<int> StimulusPlayback::ChannelMapFor(uint32_t fileChannels) const {
    const int outputs = (fileChannels == 1 && output.mono2Stereo) ? 2 : int(fileChannels);
    std::vector<int> map(static_cast<size_t>(outputs));
    // An order that covers every output used is followed, also when it lists exactly as
    // many channels as the stimulus has (a swapped stereo pair on a two-output device).
    for (int i = 0; i < outputs; ++i)
        map[size_t(i)] =
            output.asioChannelOrder.size() >= size_t(outputs) ? output.asioChannelOrder[size_t(i)] : i;
    return map;
}

bool StimulusPlayback::WarmUp(int rate) {
    if (output.useMME || !waveRead || output.asioBlockFrames < 2 || rate <= 0 || m_active)
        return false;
    // A start has the players to itself until its window takes its answer.
    if (starting != nullptr || !PlayStarter::Get().IsIdle())
        return false;
    const auto device = output.deviceFormats.find(rate);
    if (device == output.deviceFormats.end() || device->second < 1)
        return false;
    // A stereo file (or a mono one on two outputs); one output where the device has one.
    WarmKey key{output.soundDeviceId, rate, output.asioBlockFrames, ChannelMapFor(WarmFileChannels)};
    if (device->second < 2)
        key.channels.resize(1);
    const uint32_t ringFrames = 2 * uint32_t(rate);
    const bool readerWarm = waveRead->IsWarm(WarmFileChannels, ringFrames, WarmBytesPerSample);
    if (readerWarm && m_warm == key)
        return true;
    if (VANTREL_IsWorking() == VANTREL_TRUE || waveRead->IsBusy())
        return false;
    if (!readerWarm && !waveRead->WarmUp(WarmFileChannels, ringFrames, WarmBytesPerSample))
        return false;
    // The block of a play's first read, touched now (a resize later within it is free).
    const size_t blockBytes = size_t(WarmBytesPerSample) * size_t(output.asioBlockFrames) * WarmFileChannels;
    if (m_block.capacity() < blockBytes)
        m_block.assign(blockBytes, 0);
    if (m_warm == key)
        return true;
    // Preparing the stream a play would prepare makes the storages (their memory is kept
    // for a prepare of the same size), the library's timer threads and the driver's
    // buffers and connections; nothing plays until a start.
    std::vector<int> channels = key.channels;
    if (VANTREL_Prepare(0, nullptr, int(channels.size()), channels.data(), 0, output.asioBlockFrames, 0, rate,
                        0.125) != VANTREL_TRUE)
        return false;
    m_warm = key;
    return true;
}

bool StimulusPlayback::IsWarm() const {
    return m_warm.has_value() && waveRead &&
           waveRead->IsWarm(WarmFileChannels, 2 * uint32_t(m_warm->rate), WarmBytesPerSample);
}

bool StimulusPlayback::WaitLibraryIdle(std::chrono::milliseconds timeout, WindowHandle window) {
    return StopListener::Get().WaitIdle(timeout, window);
}

bool StimulusPlayback::Send(const uint8_t* block, uint32_t frames) {
    const size_t channelBytes = size_t(frames) * m_bytesPerSample;
    for (size_t j = 0; j < m_backlog.size(); ++j) {
        // A mono file feeds every output (mono to stereo); else output j plays channel j.
        const size_t source = m_fileChannels == 1 ? 0 : j;
        const uint8_t* fresh = block + source * channelBytes;
        std::vector<uint8_t>& pending = m_backlog[j];
        if (pending.empty()) {
            if (frames == 0)
                continue;
            // Nothing waits before the fresh samples: they go to the library straight from
            // the block, and only what it has no room for is kept.
            const int accepted =
                VANTREL_SetOutputWaveData(int(j), const_cast<uint8_t*>(fresh), int(frames), m_sampleFormat);
            if (accepted < 0)
                return false;
            pending.assign(fresh + size_t(accepted) * m_bytesPerSample, fresh + channelBytes);
            if (j == 0)
                m_sentFrames += uint64_t(accepted);
            continue;
        }
        if (frames > 0)
            pending.insert(pending.end(), fresh, fresh + channelBytes);
        const int accepted = VANTREL_SetOutputWaveData(
            int(j), pending.data(), int(pending.size() / m_bytesPerSample), m_sampleFormat);
        if (accepted < 0)
            return false;
        // What the storage had no room for goes first next time.
        pending.erase(pending.begin(), pending.begin() + ptrdiff_t(size_t(accepted) * m_bytesPerSample));
        if (j == 0)
            m_sentFrames += uint64_t(accepted);
    }
    return true;
}

bool StimulusPlayback::OnBufferDone(intptr_t wParam, intptr_t lParam) {
    if (!m_active || output.useMME || !waveRead)
        return true;
    const int kind = VANTREL_MESSAGE_KIND(wParam);
    const uint32_t channel = uint32_t(VANTREL_MESSAGE_CHANNEL(wParam));
    if (kind != VANTREL_REMAIN_OUTPUT || channel >= m_fileChannels)
        return true;
    if (lParam < output.asioBlockFrames / 2)
        m_channelFlags[channel] = 1;
    if (std::find(m_channelFlags.begin(), m_channelFlags.end(), 0) != m_channelFlags.end())
        return true;
    std::fill(m_channelFlags.begin(), m_channelFlags.end(), 0);

    const uint32_t half = uint32_t(output.asioBlockFrames - output.asioBlockFrames / 2);
    m_block.resize(size_t(m_bytesPerSample) * half * m_fileChannels);
    // The window thread never waits on the drive here: the library holds what was sent, and
    // its next report asks again.
    uint32_t bytes = waveRead->Read(m_block.data(), uint32_t(m_block.size()), false);
    if (bytes == ReadFailed)
        bytes = 0;
    if (Send(m_block.data(), bytes / (m_bytesPerSample * m_fileChannels)))
        return true;
    Abandon();
    return false;
}

bool StimulusPlayback::OnOutputEvent(intptr_t wParam, intptr_t) {
    if (VANTREL_MESSAGE_KIND(wParam) != VANTREL_OUTPUT_STOPPED || !m_active || output.useMME)
        return false;
    m_active = false;
    m_silentFile.clear();
    if (waveRead) {
        // The library stops by itself once it runs dry. Before the file's last frame it ran
        // dry because the reader did not keep up: the stimulus was not heard whole. A reader
        // stuck in a read is not waited for, and the window names its file; one whose reads
        // returned too slowly is named with that cause. A play whose device went away (the
        // library timed it out) was not heard whole either, whatever the reads did.
        if (VANTREL_IsTimeouted() == VANTREL_TRUE) {
            waveRead->Stop();
            m_silentFile = m_path;
            m_silentCause = ReadFailure::DeviceGone;
            m_silentRates = {};
        } else if (m_sentFrames < waveRead->GetMaxFrames()) {
            StopOnReadFailure();
        } else {
            waveRead->Stop();
        }
    }
    return true;
}

void StimulusPlayback::StopOnReadFailure() {
    const Silence silence = StopOnReadFailure(*waveRead, m_path);
    m_silentFile = silence.file;
    m_silentCause = silence.cause;
    m_silentRates = silence.rates;
}

StimulusPlayback::Silence StimulusPlayback::StopOnReadFailure(CWaveRead& reader, const QString& path) {
    // A read call that does not return is given up on as soon as it counts as stuck; one
    // that returns, however slowly, ends the reader's work.
    if (!reader.Stop())
        return {reader.StuckFile().isEmpty() ? path : reader.StuckFile(), ReadFailure::NoAnswer, {}};
    return {path, ReadFailure::TooSlow, reader.Rates()};
}

bool StimulusPlayback::OnSoundStatus(intptr_t status, intptr_t lParam) {
    ReadFailure cause = ReadFailure::None;
    switch (status) {
    case SoundStalled:
        cause = ReadFailure::NoAnswer;
        break;
    case SoundRanDry:
        cause = ReadFailure::TooSlow;
        break;
    case SoundDeviceGone:
        cause = ReadFailure::DeviceGone;
        break;
    case SoundDeviceUnopened:
        cause = ReadFailure::DeviceUnopened;
        break;
    default:
        return false;
    }
    if (!m_active || !output.useMME)
        return false;
    m_active = false;
    m_silentFile = m_path;
    m_silentCause = cause;
    // The player tells the pace its reads kept; the play took what its format says.
    if (cause == ReadFailure::TooSlow) {
        const WAVEFORMATEX& f = m_startFacts.format.Format;
        m_silentRates = {uint64_t(std::max<intptr_t>(lParam, 0)), uint64_t(f.nSamplesPerSec) * f.nBlockAlign};
    }
    return true;
}

bool StimulusPlayback::Stop() {
    m_silentFile.clear();
    m_silentCause = ReadFailure::NoAnswer;
    m_silentRates = {};
    if (m_start) {
        // Nothing plays yet: the start is given up, and its job undoes what it did.
        CancelStart();
        m_active = false;
        return true;
    }
    // A start given up still has the players on the start thread: nothing of this object
    // plays, and the job undoes the start itself.
    if (m_givenUp && !m_active) {
        if (AtPlayers(*m_givenUp))
            return true;
        m_givenUp.reset();
    }
    m_active = false;
    if (output.useMME) {
        if (!sound || !sound->IsPlaying() || sound->Stop())
            return true;
        // A player still at work after its bound is stuck: its device never blocks it
        // (non-blocking writes, polls with a time-out), a read of the file does.
        if (sound->IsPlaying())
            m_silentFile = m_path;
        return false;
    }
    bool stopped = true;
    if (VANTREL_IsWorking() == VANTREL_TRUE)
        stopped = VANTREL_Stop() == VANTREL_TRUE;
    // A reader stuck in a file read fails the stop too: the window names the file.
    if (waveRead && !waveRead->Stop()) {
        stopped = false;
        m_silentFile = waveRead->StuckFile();
    }
    return stopped;
}

void StimulusPlayback::Abandon() {
    CancelStart();
    m_active = false;
    if (VANTREL_IsWorking() == VANTREL_TRUE)
        VANTREL_Stop();
    if (waveRead)
        waveRead->Stop();
}
