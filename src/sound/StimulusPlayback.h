#pragma once

#include "DeviceFormatMap.h"
#include "OutputSelection.h"
#include "Post.h"
#include "ReadWatch.h"
#include "WaveHeaderCheck.h"
#include "WaveHeaderWithin.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class CSound;
class CWaveRead;
struct OpenedWave;

// The check of every window that plays stimuli: the file's header holds together
// (CheckWaveHeader), the output path takes its samples (8-bit ones only on wave-out), and
// the device plays its rate with at least its channel count. facts may be null. The
// header is read within a bound (CheckWaveHeaderWithin).
WaveFileFit FitWaveFileToDevice(const OutputSelection& output, const QString& path,
                                WaveFileFacts* facts = nullptr);

// FitWaveFileToDevice as a yes or no. Out pointers may be null and are set only for a
// playable file.
bool CheckWaveFileForDevice(const OutputSelection& output, const QString& path, int* channels, int* bits,
                            int* rate, uint32_t* frames);

// Plays one stimulus file on the selected output: through the wave-out player (CSound),
// or streamed by the reader thread (CWaveRead) into libvantrel.so and refilled from its
// WM_ASIO_REMAIN reports. Every window that plays stimuli holds one and hands it the
// objects and settings the main window made; it owns none of them. It is called on the
// window's user-interface thread; a play's disk work before it starts runs on the start
// thread (PlayStarter), which has the players to itself meanwhile.
class StimulusPlayback {
public:
    StimulusPlayback() = default;
    // Gives up a start still under way and waits, within the bound of a start given up
    // (GiveUpBound), until the start thread has undone it: the players may go with this
    // object's window.
    ~StimulusPlayback();
    StimulusPlayback(const StimulusPlayback&) = delete;
    StimulusPlayback& operator=(const StimulusPlayback&) = delete;

    // The main window's output selection and its players.
    OutputSelection output;
    CSound* sound = nullptr;       // wave-out path
    CWaveRead* waveRead = nullptr; // low-latency path

    // How long (in 10 ms) a play waits for the library to finish the one before; 0 fails
    // at once while it still works.
    int busyWaitTries = 0;
    // The wait of a run's plays (the audition's, the test run's): the library may still
    // wind down the play before, which takes about a second.
    static constexpr int kRunBusyWaitTries = 101;

    // The wave-out device is asked at the start whether it takes the file's format, so that
    // a refusal is told as the file's (the card's way); else the player finds out.
    bool askDevice = false;

    // The WAV check of a play; CheckWaveFile when not set. Out pointers may be null.
    using WaveCheck =
        std::function<bool(const QString& path, int* channels, int* bits, int* rate, uint32_t* frames)>;
    WaveCheck waveCheck;

    // True when the file opens as WAV, has channels, and its rate and channel count are
    // ones the output's device plays.
    bool CheckWaveFile(const QString& path, int* channels, int* bits, int* rate, uint32_t* frames) const;

    // Starts the file on the selected output. The check of its header, its open and the
    // first half second of its samples are read on the start thread; the window gets
    // WM_PLAY_READY (wParam as OnPlayReady takes it), and the play starts in its handler.
    // False at once while another window's play starts, or the low-latency library still
    // works after the wait (busyWaitTries).
    bool Play(const QString& path, WindowHandle window);
    enum class PlayStart {
        Stale,   // a start given up on (Stop) or of another object: nothing to do
        Started, // plays: its progress and end are posted to the window
        Failed,  // did not start: SilentFile, or else StartFit, tells why when the file does
    };
    // WM_PLAY_READY: begins the play whose disk work is done.
    PlayStart OnPlayReady(intptr_t wParam);
    // Gives up the start under way in any window and waits until the start thread has
    // undone every start given up: before the players are deleted. One bound for the whole
    // wait: each start given up is undone within GiveUpBound of its giving up, its disk work
    // skipped from there. False when the start thread still had the players at the end.
    static bool GiveUpStarts();
    // How long the start thread may still use the players after a start is given up: the
    // step it is in (an open waits for at most StalledFiles::Bound) and the reader's stop.
    static const std::chrono::milliseconds GiveUpBound;
    // A Play whose WM_PLAY_READY has not been handled yet.
    bool IsStarting() const { return m_start != nullptr; }
    // After a failed start: the header's answer and what it found (Playable when it was not
    // read or held together), so that a window names the cause without reading the file.
    WaveFileFit StartFit() const { return m_startFit; }
    const WaveFileFacts& StartFacts() const { return m_startFacts; }
    // After a failed start: the output does not play the file (its header, or the device).
    bool StartUnplayable() const { return m_startUnplayable; }
    // Why a play of a file that holds together was not heard: its reads, or its device.
    enum class ReadFailure {
        None,
        NoAnswer,       // a read did not return within its bound (a drive that stopped answering)
        TooSlow,        // the reads returned, but too slowly: the play ran dry before its last frame
        DeviceGone,     // the output device or its server went away during the play
        DeviceUnopened, // the output device cannot be opened (missing, or its server not running)
    };
    // After a Play, a Stop or an end that failed on the file's reads or its device: the
    // file (the window names it with SilentCause), else empty.
    const QString& SilentFile() const { return m_silentFile; }
    ReadFailure SilentCause() const { return m_silentFile.isEmpty() ? ReadFailure::None : m_silentCause; }
    // With TooSlow: what the reads brought and what the play needed.
    ReadRates SilentRates() const { return m_silentRates; }

    // Does ahead on the low-latency output what its first play would otherwise pay: the
    // reader's rings and work blocks, this object's blocks, the library's channel
    // storages, its timer threads and the driver's connections, sized for a stereo file of
    // 32-bit samples at `rate` (the rate the device is set to). Plays
    // nothing and leaves the library prepared but stopped. A no-op when done already for
    // this output (or a play on it did it); false on the wave-out path, while a play runs
    // (here or in another window), or when the library refuses.
    bool WarmUp(int rate);
    bool IsWarm() const;
    // The driver was loaded anew (its connections and buffers are gone): the next WarmUp
    // does its work again.
    void ForgetWarmUp() { m_warm.reset(); }
    // The library's WM_ASIO_REMAIN: refills the outputs once every file channel runs
    // below half a block. False when the library refused the data (the play is stopped).
    bool OnBufferDone(intptr_t wParam, intptr_t lParam);
    // The library's WM_ASIO_OUTPUT_EVENT: true when it is the stop that ends the play
    // started here (the reader is stopped then); a stale stop of an abandoned play is not.
    // A play that ran dry before its last frame failed, and names its file (SilentFile):
    // its reads did not return, or were too slow (SilentCause); one whose device or server
    // went away (the library timed it out) names the device.
    bool OnOutputEvent(intptr_t wParam, intptr_t lParam);
    // The wave-out player's WM_SOUND_STATUS: true when it ends the play started here as
    // failed on its file's reads (SoundStalled: a read did not return before the device
    // ran out; SoundRanDry: the reads returned too slowly to keep the device fed) or on its
    // device (SoundDeviceGone, SoundDeviceUnopened), which names the file (SilentFile) with
    // that cause.
    bool OnSoundStatus(intptr_t status, intptr_t lParam);
    // Ends a play early, or gives up its start; false when the player or the library
    // refused.
    bool Stop();

    // Frames handed to the library per output since the play began.
    uint64_t SentFrames() const { return m_sentFrames; }
    // The output channels of the current (or last) low-latency play, in output order.
    const std::vector<int>& ChannelMap() const { return m_channelMap; }
    bool IsActive() const { return m_active; }

private:
    // What the library was last prepared for on this object's behalf.
    struct WarmKey {
        int32_t device = 0;
        int rate = 0;
        int32_t blockFrames = 0;
        std::vector<int> channels;
        bool operator==(const WarmKey&) const = default;
    };
    // A stereo file of 32-bit samples (float, or 24- and 32-bit integers as they lie in
    // memory): the widest common case, and the JACK driver's own format.
    static constexpr uint32_t WarmFileChannels = 2;
    static constexpr uint32_t WarmBytesPerSample = 4;

    // A play's disk work and its answer, shared by the window and the start thread.
    struct StartJob;
    static void PrepareWaveOut(StartJob& job);
    static void PrepareLowLatency(StartJob& job);
    static void RunStart(const std::shared_ptr<StartJob>& job);
    // Undoes what a start that will not play did: the reader it started, the file it opened.
    static void ReleaseStart(StartJob& job);
    // Gives up the start under way, if any.
    void CancelStart();
    // A start given up whose job has the players still.
    static bool AtPlayers(StartJob& job);
    // Ends the start thread's hold of the players for job.
    static void LetGo(StartJob& job);
    static bool GivenUp(StartJob& job);
    // The output channels a file of fileChannels plays on.
    std::vector<int> ChannelMapFor(uint32_t fileChannels) const;
    bool BeginWaveOut(StartJob& job);
    bool BeginLowLatency(StartJob& job);
    // Appends a planar block of `frames` to every output's backlog and offers each
    // backlog to the library; what it refuses stays for the next call. False when the
    // library refused the format.
    bool Send(const uint8_t* block, uint32_t frames);
    // Waits for the library to end the play before (woken by its stop message); false
    // when it still works after the time.
    static bool WaitLibraryIdle(std::chrono::milliseconds timeout, WindowHandle window);
    // Stops the reader of a play whose samples did not come in time and names the file
    // with the cause: a read that does not return, or reads that returned too slowly.
    void StopOnReadFailure();
    struct Silence {
        QString file;
        ReadFailure cause = ReadFailure::NoAnswer;
        ReadRates rates;
    };
    static Silence StopOnReadFailure(CWaveRead& reader, const QString& path);
    void Abandon();

    bool m_active = false;
    std::shared_ptr<StartJob> m_start;   // the start under way
    std::shared_ptr<StartJob> m_givenUp; // the last start given up, until its job lets go
    uint64_t m_startCount = 0;           // tells a start's answer from an earlier one's
    WaveFileFit m_startFit = WaveFileFit::Playable;
    WaveFileFacts m_startFacts;
    bool m_startUnplayable = false;
    int32_t m_sampleFormat = -1;
    uint32_t m_bytesPerSample = 0;
    uint32_t m_fileChannels = 0;
    std::vector<int> m_channelMap;
    std::vector<uint8_t> m_channelFlags;         // a channel asked for a refill since the last one
    std::vector<std::vector<uint8_t>> m_backlog; // per output: bytes not yet accepted
    std::vector<uint8_t> m_block;
    uint64_t m_sentFrames = 0;
    std::optional<WarmKey> m_warm;
    QString m_path; // of the last play
    QString m_silentFile;
    ReadFailure m_silentCause = ReadFailure::NoAnswer;
    ReadRates m_silentRates;
};
