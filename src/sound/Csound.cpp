#include "Csound.h"

#include "Messages.h"
#include "StalledFiles.h"
#include "WaveHeaderCheck.h"
#include "WaveHeaderWithin.h"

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

// The output PCMs of ALSA's name hints, by name, in hint order: those for output only
// and those without a direction (both ways), as `aplay -L` lists them. A device is shown
// by its name: a hint's description often describes a plug-in ("Rate Converter Plugin
// Using ..."), or repeats the card's name for each of its PCMs, and picks out no device.
std::vector<QString> outputPcms() {
    std::vector<QString> result;
    void** hints = nullptr;
    if (snd_device_name_hint(-1, "pcm", &hints) < 0 || hints == nullptr)
        return result;
    for (void** h = hints; *h != nullptr; ++h) {
        char* name = snd_device_name_get_hint(*h, "NAME");
        char* ioid = snd_device_name_get_hint(*h, "IOID");
        if (name != nullptr && (ioid == nullptr || std::strcmp(ioid, "Output") == 0))
            result.push_back(QString::fromUtf8(name));
        free(name);
        free(ioid);
    }
    snd_device_name_free_hint(hints);
    return result;
}

// The ALSA sample format of a WAV format, after checking it can be divided by; UNKNOWN
// for anything unusable.
snd_pcm_format_t alsaFormatOf(const WAVEFORMATEXTENSIBLE& format) {
    const WAVEFORMATEX& f = format.Format;
    if (f.nChannels < 1 || f.nSamplesPerSec == 0 || f.wBitsPerSample == 0 || f.wBitsPerSample % 8 != 0 ||
        f.nBlockAlign != f.nChannels * (f.wBitsPerSample / 8))
        return SND_PCM_FORMAT_UNKNOWN;
    const WaveSampleKind kind = SampleKindOf(format);
    if (kind == WaveSampleKind::Unknown)
        return SND_PCM_FORMAT_UNKNOWN;
    const bool isFloat = kind == WaveSampleKind::Float;
    if (isFloat)
        return f.wBitsPerSample == 32   ? SND_PCM_FORMAT_FLOAT_LE
               : f.wBitsPerSample == 64 ? SND_PCM_FORMAT_FLOAT64_LE
                                        : SND_PCM_FORMAT_UNKNOWN;
    switch (f.wBitsPerSample) {
    case 8:
        return SND_PCM_FORMAT_U8;
    case 16:
        return SND_PCM_FORMAT_S16_LE;
    case 24:
        return SND_PCM_FORMAT_S24_3LE;
    case 32:
        return SND_PCM_FORMAT_S32_LE;
    default:
        return SND_PCM_FORMAT_UNKNOWN;
    }
}

} // namespace

bool RestrictToWaveFormat(snd_pcm_t* pcm, snd_pcm_hw_params_t* hw, const WAVEFORMATEXTENSIBLE& format) {
    const snd_pcm_format_t alsaFormat = alsaFormatOf(format);
    return alsaFormat != SND_PCM_FORMAT_UNKNOWN && snd_pcm_hw_params_any(pcm, hw) >= 0 &&
           snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0 &&
           snd_pcm_hw_params_set_format(pcm, hw, alsaFormat) >= 0 &&
           snd_pcm_hw_params_set_channels(pcm, hw, format.Format.nChannels) >= 0 &&
           snd_pcm_hw_params_set_rate(pcm, hw, format.Format.nSamplesPerSec, 0) >= 0;
}

snd_pcm_t* OpenWaveOutPcm(int deviceId) {
    const QString name = GetWaveOutDeviceName(deviceId);
    snd_pcm_t* pcm = nullptr;
    // Non-blocking: a busy device is refused at once, and no write ever waits.
    if (name.isEmpty() ||
        snd_pcm_open(&pcm, name.toUtf8().constData(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
        return nullptr;
    return pcm;
}

int GetWaveOutDeviceCount() {
    return int(outputPcms().size());
}

QString GetWaveOutDeviceName(int deviceId) {
    if (deviceId == -1)
        return QStringLiteral("default");
    if (deviceId < 0)
        return {};
    const std::vector<QString> pcms = outputPcms();
    return size_t(deviceId) < pcms.size() ? pcms[size_t(deviceId)] : QString();
}

bool GetWaveOutDeviceCaps(int deviceId, WaveOutCaps* caps) {
    if (caps == nullptr)
        return false;
    const QString name = GetWaveOutDeviceName(deviceId);
    if (name.isEmpty())
        return false;
    caps->pcmName = name;
    caps->productName = name;
    return true;
}

std::vector<WaveOutCaps> ListWaveOutDevices() {
    std::vector<WaveOutCaps> devices;
    for (const QString& name : outputPcms())
        devices.push_back({name, name});
    return devices;
}

std::vector<int> PlayableRates(int deviceId, const std::vector<int>& rates, int channels, int bitsPerSample) {
    std::vector<int> playable;
    WAVEFORMATEXTENSIBLE format{};
    format.Format.wFormatTag = WAVE_FORMAT_PCM;
    format.Format.nChannels = static_cast<uint16_t>(channels);
    format.Format.wBitsPerSample = static_cast<uint16_t>(bitsPerSample);
    format.Format.nBlockAlign = static_cast<uint16_t>(channels * (bitsPerSample / 8));
    format.Format.nSamplesPerSec = 44100; // any: the rates are tried one by one below
    const snd_pcm_format_t alsaFormat = alsaFormatOf(format);
    snd_pcm_t* pcm = OpenWaveOutPcm(deviceId);
    if (pcm == nullptr || alsaFormat == SND_PCM_FORMAT_UNKNOWN) {
        if (pcm)
            snd_pcm_close(pcm);
        return playable;
    }
    // One open and one set of hardware parameters for every rate.
    snd_pcm_hw_params_t* hw;
    snd_pcm_hw_params_alloca(&hw);
    if (snd_pcm_hw_params_any(pcm, hw) >= 0 &&
        snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0 &&
        snd_pcm_hw_params_set_format(pcm, hw, alsaFormat) >= 0 &&
        snd_pcm_hw_params_set_channels(pcm, hw, static_cast<unsigned>(channels)) >= 0) {
        for (int rate : rates)
            if (snd_pcm_hw_params_test_rate(pcm, hw, static_cast<unsigned>(rate), 0) == 0)
                playable.push_back(rate);
    }
    snd_pcm_close(pcm);
    return playable;
}

bool CanPlayWaveFile(int deviceId, const QString& path) {
    // The header is checked as for every play (a file that passes here plays), within the
    // bound of a file whose reads may not return.
    WaveFileFacts facts;
    return CheckWaveHeaderWithin(path, &facts) == WaveFileFit::Playable &&
           CanPlayWaveFormat(deviceId, facts.format);
}

snd_pcm_t* OpenWaveOutPcmFor(int deviceId, const WAVEFORMATEXTENSIBLE& format, snd_pcm_hw_params_t* hw,
                             WaveOutFit* fit) {
    snd_pcm_t* pcm = OpenWaveOutPcm(deviceId);
    if (pcm == nullptr) {
        *fit = WaveOutFit::Unopened;
        return nullptr;
    }
    if (!RestrictToWaveFormat(pcm, hw, format)) {
        snd_pcm_close(pcm);
        *fit = WaveOutFit::Refused;
        return nullptr;
    }
    *fit = WaveOutFit::Plays;
    return pcm;
}

WaveOutFit FitWaveFormatToDevice(int deviceId, const WAVEFORMATEXTENSIBLE& format) {
    snd_pcm_hw_params_t* hw;
    snd_pcm_hw_params_alloca(&hw);
    WaveOutFit fit = WaveOutFit::Unopened;
    if (snd_pcm_t* pcm = OpenWaveOutPcmFor(deviceId, format, hw, &fit))
        snd_pcm_close(pcm);
    return fit;
}

bool CanPlayWaveFormat(int deviceId, const WAVEFORMATEXTENSIBLE& format) {
    return FitWaveFormatToDevice(deviceId, format) == WaveOutFit::Plays;
}

CSound::CSound() : m_player(std::make_unique<WaveOutPlayer>()) {}

CSound::~CSound() {
    // A player inside a read that does not return would hold the caller up for as long:
    // it is left to end itself.
    if (m_player->IsPlaying() && !m_player->Stop() && m_player->IsPlaying())
        WaveOutPlayer::Abandon(std::move(m_player));
}

void CSound::Renew() {
    if (!m_player->GivenUp())
        return;
    WaveOutPlayer::Abandon(std::move(m_player));
    m_player = std::make_unique<WaveOutPlayer>();
    m_player->SetDevice(m_deviceId);
    m_player->SetNotifyWindow(m_notifyWindow);
}

void CSound::SetDevice(int deviceId) {
    Renew();
    m_player->SetDevice(deviceId);
    m_deviceId = deviceId;
}

void CSound::SetNotifyWindow(WindowHandle window) {
    m_notifyWindow = window;
    m_player->SetNotifyWindow(window);
}

bool CSound::Play(const QString& path) {
    Renew();
    // Refused at once while playing, before any read of the file.
    if (m_player->IsPlaying())
        return false;
    return m_player->Play(OpenWithin(path));
}

bool CSound::Play(std::shared_ptr<OpenedWave> opened) {
    Renew();
    return m_player->Play(std::move(opened));
}

bool CSound::Stop() {
    return m_player->Stop();
}
