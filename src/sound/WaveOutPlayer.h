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

// One player of CSound: plays one WAV file at a time on an ALSA output and reports to a
// window by WM_SOUND_STATUS. Two threads serve a play: the reader brings the file into a
// ring in requests of a network drive's size, and the player hands the ring to the device,
// so that a slow read never keeps samples already read from a device that wants them. The
// player, not the device, tells a gap: the device has played all it was handed while the
// ring is empty (a device that pauses instead of reporting an underrun included). Its
// owner calls it from the user-interface thread. A player held by a read that does not
// return (a drive that stopped answering) is set aside by its owner (Abandon) and ends
// itself once the read returns.
class WaveOutPlayer {
public:
    // Throws std::runtime_error "CSound : cannot allocate memory!!" when the ring cannot
    // be allocated.
    WaveOutPlayer();
    ~WaveOutPlayer();
    WaveOutPlayer(const WaveOutPlayer&) = delete;
    WaveOutPlayer& operator=(const WaveOutPlayer&) = delete;
    // Leaves a player held by a read that does not return to its threads, which end the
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
    // False when the player has not ended the play within its bound, or sooner when its
    // reader is inside a file read that does not return: the file then counts as stalled
    // until the read returns, and the player ends the play once it does.
    bool Stop();
    // A read of the play's file did not return in time (a Stop gave up on it, or the play
    // ran out of what was read before it): the player serves no other play until the read
    // returns.
    bool GivenUp() const { return m_stalled.load() && IsPlaying(); }
    bool IsPlaying() const { return m_playEvent.IsSet(); }
    void Notify(int status);

    // The ring: BlockCount blocks of BlockSize (a SoundProgress each); the reader fills it
    // ReadBytes a call, a network drive's request.
    static constexpr int BlockCount = 16;
    static constexpr uint32_t BlockSize = 0x8000;
    static constexpr uint32_t RingBytes = BlockCount * BlockSize;
    static constexpr uint32_t ReadBytes = uint32_t(ReadWatch::RequestBytes);

private:
    void Execute();
    // The reader thread: reads the file of each play into the ring.
    void ReadPlays();
    void ReadFile();
    // Asks the reader to read the current play's file, and waits until it has left it.
    void StartReader();
    void EndReader();
    // Marks the file of a read that has not returned as stalled, once per read.
    void MarkStalled();
    // Plays the open file on the device; returns the status that ended it (3 to 9).
    int PlayFile();
    // Opens and sets up the device for the format: 0, or the status that ends the play
    // (SoundDeviceUnopened, SoundRefused).
    int OpenDevice(const WAVEFORMATEXTENSIBLE& format);
    // Hands the device whole frames of the ring, as many as its buffer takes.
    bool Feed();
    // Updates the bytes the device has played; false on a device error.
    bool Poll();
    bool StartDevice();
    // The device reported that it ran out of samples: re-primes it; a run-out with the ring
    // empty is a gap the reads made (m_gap).
    bool RanDry();
    // The device has played everything it was handed.
    bool DeviceEmpty();
    // A gap the reads made ends the play, named by ReadWatch's rule: the read under way
    // returns (too slow), or it counts as stuck (does not answer); 0 while undecided.
    int GapStatus();
    bool StopRequested();
    // Reports each block of the data that the device has played by `played` bytes.
    void TellProgress(uint64_t played, uint32_t dataSize);
    // Sleeps until the device can take more (or changes state), the reader brings more, or
    // Stop wakes the player; at most 50 ms.
    void WaitForDevice();
    void Wake();

    ManualResetEvent m_playEvent;
    // Guards m_stopRequest, m_bytesPlayed and the end of a play.
    std::mutex m_lock;
    std::atomic<int> m_deviceId{-1};
    // The file of the current play: set by Play while idle, then the threads'; shared with
    // the open that made it (see Play).
    std::shared_ptr<CWaveFileIF> m_file;
    // Marks the reader's reads of the file: the one rule of both output paths for a read
    // that does not return.
    ReadWatch m_readWatch;
    std::atomic<WindowHandle> m_notifyWindow{0};
    snd_pcm_t* m_device = nullptr;
    WAVEFORMATEXTENSIBLE m_format{};
    std::vector<uint8_t> m_ring;
    uint32_t m_bytesPlayed = 0;
    bool m_stopRequest = false;
    std::atomic<bool> m_terminate{false};
    int m_wakeFd = -1; // eventfd: Stop and the reader wake the player's device wait

    // The ring's hand-over: data bytes the reader has put in it (release: the bytes are
    // there), and those the player has handed to the device (release: their room is free).
    std::atomic<uint64_t> m_queued{0};
    std::atomic<uint64_t> m_handed{0};
    std::atomic<bool> m_readEnded{false}; // the reader reached the end of the data, or failed
    // The reader's state, with m_readLock: a play to read, an end of it asked, the reader
    // inside a play's reads.
    std::mutex m_readLock;
    std::condition_variable m_readWake;
    bool m_readAsked = false;
    bool m_readStop = false;
    bool m_reading = false;
    bool m_readerEnd = false;
    std::atomic<bool> m_inRead{false};

    // Player-thread state of the current play.
    uint32_t m_frameBytes = 0;
    uint64_t m_consumed = 0;          // data bytes the device has played
    uint64_t m_playable = 0;          // whole-frame bytes of the data chunk
    unsigned long m_deviceFrames = 0; // the device's buffer (snd_pcm_uframes_t)
    std::vector<uint8_t> m_carry;     // one frame that straddles the ring's end
    bool m_gap = false;               // the device ran out while the ring was empty

    // The path of the current play, for the stall of its reads (set by Play while idle).
    QString m_path;
    // The stall a give-up made (with m_stallLock).
    std::atomic<bool> m_stalled{false};
    std::mutex m_stallLock;
    std::unique_ptr<StalledFiles::Wait> m_stallWait;
    // Who ends the player: the owner, or, once Abandon has left it, the thread as it ends.
    WorkerEnding m_ending;

    std::thread m_reader;
    std::thread m_thread;
};

// The ALSA side shared by the player and the device queries: the output PCM of a device
// opened non-blocking (null when it cannot be), and hw restricted to a WAV format's
// access, sample format, channels and exact rate (false when the device cannot play it).
snd_pcm_t* OpenWaveOutPcm(int deviceId);
bool RestrictToWaveFormat(snd_pcm_t* pcm, snd_pcm_hw_params_t* hw, const WAVEFORMATEXTENSIBLE& format);
// What a device says to a format, the one answer for a play's check and the player's own
// open: it plays it, it refuses it (the file's format is the cause), or it cannot be
// opened at all (the device is the cause, whatever the file).
enum class WaveOutFit { Plays, Refused, Unopened };
// Both, as the player and a play's check take a device for a format: the open PCM with hw
// restricted, or null with *fit telling why not.
snd_pcm_t* OpenWaveOutPcmFor(int deviceId, const WAVEFORMATEXTENSIBLE& format, snd_pcm_hw_params_t* hw,
                             WaveOutFit* fit);
