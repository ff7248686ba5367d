#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "CWaveFileIF.h"
#include "ManualResetEvent.h"
#include "Post.h"
#include "ReadWatch.h"
#include "StalledFiles.h"
#include "WorkerEnding.h"

typedef struct _snd_pcm snd_pcm_t;
typedef struct _snd_pcm_hw_params snd_pcm_hw_params_t;

// A WAV file opened for a play, with its format: its header is read where a read that
// does not return holds up no window (OpenWithin), and the play takes it ready.
struct OpenedWave {
    QString path;
    CWaveFileIF file;
    WAVEFORMATEXTENSIBLE format{};
};

// One player thread of CSound: plays one WAV file at a time on an ALSA output and reports
// to a window by WM_SOUND_STATUS. Its owner calls it from the user-interface thread. A
// player held by a read that does not return (a drive that stopped answering) is set
// aside by its owner (Abandon) and ends itself once the read returns.
class WaveOutPlayer {
public:
    // Throws std::runtime_error "CSound : cannot allocate memory!!" when the blocks cannot
    // be allocated.
    WaveOutPlayer();
    ~WaveOutPlayer();
    WaveOutPlayer(const WaveOutPlayer&) = delete;
    WaveOutPlayer& operator=(const WaveOutPlayer&) = delete;
    // Leaves a player held by a read that does not return to its thread, which ends the
    // play and the player once the read returns; nothing of it reaches a window any more.
    static void Abandon(std::unique_ptr<WaveOutPlayer> player);

    // Throws std::runtime_error "device is busy!!" while playing.
    void SetDevice(int deviceId);
    int GetDevice() const { return m_deviceId.load(); }
    void SetNotifyWindow(WindowHandle window) { m_notifyWindow = window; }
    // Opens the file for a play, from any thread; null when it does not open or its open
    // does not return within StalledFiles::Bound (the file then counts as stalled until it
    // does, and the open is left to end on its own).
    static std::shared_ptr<OpenedWave> OpenWithin(const QString& path);
    // Starts the play of an opened file; reads nothing itself. False while playing.
    bool Play(std::shared_ptr<OpenedWave> opened);
    // False when the player has not ended the play within its bound, or sooner when it is
    // inside a file read that does not return: the file then counts as stalled until the
    // read returns, and the player ends the play once it does.
    bool Stop();
    // A read of the play's file did not return in time (a Stop gave up on it, or the play
    // ran out of what was read before it): the player serves no other play until the read
    // returns.
    bool GivenUp() const { return m_stalled.load() && IsPlaying(); }
    bool IsPlaying() const { return m_playEvent.IsSet(); }
    void Notify(int status);

    static constexpr int BlockCount = 16;
    static constexpr uint32_t BlockSize = 0x8000;

private:
    void Execute();
    // Watches the player's reads of the file: one that has not returned by the time the
    // device has played what was read before it (and ReadWatch::StuckBound more) ends the
    // play as SoundStalled, as the device has nothing left to play.
    void WatchReads();
    // Marks the file of a read that has not returned as stalled, once per read.
    void MarkStalled();
    // Around each read of the file, on the player's thread.
    void BeginRead();
    void EndRead();
    // Plays the open file on the device; returns the status that ended it (3, 4, 5 or 7).
    int PlayFile();
    bool OpenDevice(const WAVEFORMATEXTENSIBLE& format);
    // Hands the device whole frames of the queued blocks, as many as its buffer takes.
    bool Feed();
    // Updates the bytes the device has played; false on a device error.
    bool Poll();
    bool StartDevice();
    // The device ran out of samples: re-primes it, or false when the gap is the reads'
    // (m_ranDry) or the device fails.
    bool RanDry();
    // What ends a play whose device step failed: a gap the reads made, or a refusal.
    int FailedStatus() const;
    bool StopRequested();
    // Waits until the device has played block `index`, feeding it meanwhile; returns 0
    // when done, else the status that ends the play.
    int AwaitBlock(uint32_t index);
    // Sleeps until the device can take more (or changes state), until about `untilEnd`
    // bytes have played when nothing is left to hand it, or until Stop wakes the player.
    void WaitForDevice(uint64_t untilEnd);

    ManualResetEvent m_playEvent;
    // Guards m_stopRequest, m_bytesPlayed and the end of a play.
    std::mutex m_lock;
    std::atomic<int> m_deviceId{-1};
    // The file of the current play: set by Play while idle, then the player's; shared with
    // the open that made it (see Play).
    std::shared_ptr<CWaveFileIF> m_file;
    // Marks the player's reads of the file, so that a Stop tells one that does not return.
    ReadWatch m_readWatch;
    std::atomic<WindowHandle> m_notifyWindow{0};
    snd_pcm_t* m_device = nullptr;
    WAVEFORMATEXTENSIBLE m_format{};
    std::vector<std::vector<uint8_t>> m_blocks;
    uint32_t m_blockLength[BlockCount] = {};
    uint32_t m_blockSize = 0;
    uint32_t m_bytesPlayed = 0;
    bool m_stopRequest = false;
    std::atomic<bool> m_terminate{false};
    int m_wakeFd = -1; // eventfd: Stop wakes the player's device wait

    // Player-thread state of the current play.
    uint32_t m_frameBytes = 0;
    uint64_t m_queued = 0;        // data bytes read into blocks
    uint64_t m_handed = 0;        // data bytes given to the device (whole frames)
    uint64_t m_consumed = 0;      // data bytes the device has played
    uint64_t m_playable = 0;      // whole-frame bytes of the data chunk
    std::vector<uint8_t> m_carry; // one frame that straddles two blocks
    bool m_readerBehind = false;  // the device had every sample read when the last read began
    bool m_ranDry = false;        // the device ran out while the reads were behind

    // The path of the current play, for the stall of its reads (set by Play while idle).
    QString m_path;
    // The read watch's hand-over: when the player's current read is due (steady clock, ns;
    // 0 while no read is out), and the stall a give-up made (with m_stallLock).
    std::atomic<int64_t> m_readDue{0};
    std::atomic<bool> m_stalled{false};
    std::mutex m_stallLock;
    std::unique_ptr<StalledFiles::Wait> m_stallWait;
    std::mutex m_watchLock;
    std::condition_variable m_watchWake;
    bool m_watchEnd = false; // with m_watchLock
    // Who ends the player: the owner, or, once Abandon has left it, the thread as it ends.
    WorkerEnding m_ending;

    std::thread m_watch;
    std::thread m_thread;
};

// The ALSA side shared by the player and the device queries: the output PCM of a device
// opened non-blocking (null when it cannot be), and hw restricted to a WAV format's
// access, sample format, channels and exact rate (false when the device cannot play it).
snd_pcm_t* OpenWaveOutPcm(int deviceId);
bool RestrictToWaveFormat(snd_pcm_t* pcm, snd_pcm_hw_params_t* hw, const WAVEFORMATEXTENSIBLE& format);
