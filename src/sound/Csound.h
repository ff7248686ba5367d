#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Post.h"
#include "WaveOutPlayer.h"

// wParam of WM_SOUND_STATUS.
enum SoundStatus : int {
    SoundStarted = 1,        // the device started after priming
    SoundProgress = 2,       // one block played; lParam the whole percentage of the data played
    SoundFinished = 3,       // every block played (never after a stop)
    SoundStopped = 4,        // stopped by CSound::Stop
    SoundRefused = 5,        // bad format, or the device refused it
    SoundStalled = 6,        // a read of the file did not return before the device ran out: it
                             // counts as stalled until it does, and the play is over
    SoundRanDry = 7,         // the reads of the file returned too slowly: the device ran out of
                             // samples before its last frame, and the play is over (not heard
                             // whole); lParam the pace the reads kept, in bytes a second
    SoundDeviceGone = 8,     // the device failed, or stopped taking samples, part way (it or
                             // its sound server went away): the play is over, not heard whole
    SoundDeviceUnopened = 9, // the device could not be opened (it is missing, or its sound
                             // server is not running): nothing played
};

// Plays one WAV file at a time on an ALSA output from a thread of its own and reports to
// a window by WM_SOUND_STATUS (WaveOutPlayer does the work). The main window owns it on
// the wave-out path; its callers use it from the user-interface thread. A player held by
// a read that does not return (a drive that stopped answering) after a Stop gave up on
// it, or after its play ran out of what was read (SoundStalled), is set aside at the next
// SetDevice or Play and a new one serves that play: one stuck file never fails the others.
class CSound {
public:
    // Throws std::runtime_error "CSound : cannot allocate memory!!" when the blocks cannot
    // be allocated.
    CSound();
    ~CSound();
    CSound(const CSound&) = delete;
    CSound& operator=(const CSound&) = delete;

    // Throws std::runtime_error "device is busy!!" while playing.
    void SetDevice(int deviceId);
    int GetDevice() const { return m_deviceId; }
    void SetNotifyWindow(WindowHandle window);
    // Opens the file and starts its play. False while playing, when the file does not open,
    // or when its open does not return within StalledFiles::Bound (the file then counts as
    // stalled until it does).
    bool Play(const QString& path);
    // As WaveOutPlayer: the open, from any thread, and the play of what it opened.
    static std::shared_ptr<OpenedWave> OpenWithin(const QString& path) {
        return WaveOutPlayer::OpenWithin(path);
    }
    bool Play(std::shared_ptr<OpenedWave> opened);
    // False when the player has not ended the play within its bound, or sooner when it is
    // inside a file read that does not return: the file counts as stalled until the read
    // returns, and the next play takes a new player.
    bool Stop();
    bool IsPlaying() const { return m_player->IsPlaying(); }
    void Notify(int status) { m_player->Notify(status); }

    static constexpr int BlockCount = WaveOutPlayer::BlockCount;
    static constexpr uint32_t BlockSize = WaveOutPlayer::BlockSize;

private:
    // Sets a player given up on aside for a new one.
    void Renew();

    int m_deviceId = -1;
    WindowHandle m_notifyWindow = 0;
    std::unique_ptr<WaveOutPlayer> m_player;
};

// The output devices: -1 is "default", 0..count-1 the output PCMs ALSA's name hints list
// (those `aplay -L` lists), each known by its ALSA name.
int GetWaveOutDeviceCount();
QString GetWaveOutDeviceName(int deviceId);

struct WaveOutCaps {
    QString productName; // what the windows show: the ALSA name too
    QString pcmName;     // the ALSA name
};
bool GetWaveOutDeviceCaps(int deviceId, WaveOutCaps* caps);
// True when the file is a WAV file whose header holds together (CheckWaveHeader) and whose
// format the device accepts.
bool CanPlayWaveFile(int deviceId, const QString& path);
// What the device says to the format (see WaveOutFit).
WaveOutFit FitWaveFormatToDevice(int deviceId, const WAVEFORMATEXTENSIBLE& format);
// The device accepts the format (its hardware parameters, in one open).
bool CanPlayWaveFormat(int deviceId, const WAVEFORMATEXTENSIBLE& format);
// Every output device in one listing (device i is entry i), for lists shown to the user.
std::vector<WaveOutCaps> ListWaveOutDevices();
// The rates of the list that the device plays with these channels and bits, asked of its
// hardware parameters in one open; empty when it cannot be opened.
std::vector<int> PlayableRates(int deviceId, const std::vector<int>& rates, int channels, int bitsPerSample);
