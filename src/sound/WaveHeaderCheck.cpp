#include "WaveHeaderCheck.h"

#include "CWaveFileIF.h"
#include "OutputSelection.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdint>

namespace {

WaveFileFit CheckFormat(const WaveFileFacts& facts) {
    const WAVEFORMATEX& f = facts.format.Format;
    if (facts.formatBytes < FormatChunkBytesNeeded(facts.format))
        return WaveFileFit::FormatShort;
    const WaveSampleKind kind = SampleKindOf(facts.format);
    if (kind == WaveSampleKind::Unknown)
        return WaveFileFit::Encoding;
    // Rates beyond the int range would turn negative where rates are ints.
    if (f.nChannels == 0 || f.nSamplesPerSec == 0 || f.nSamplesPerSec > uint32_t(INT32_MAX))
        return WaveFileFit::ChannelsRate;
    const uint16_t bits = f.wBitsPerSample;
    if (kind == WaveSampleKind::Integer && bits < 8)
        return WaveFileFit::SampleBits;
    // 8-bit samples are unsigned; the wave-out player hands them on as they are, while the
    // low-latency path takes none (FitWaveFileToDevice says so for its device).
    const bool sizePlays = kind == WaveSampleKind::Integer
                               ? (bits == 8 || bits == 16 || bits == 24 || bits == 32)
                               : (bits == 32 || bits == 64);
    if (!sizePlays)
        return WaveFileFit::SampleSize;
    if (uint32_t(f.nBlockAlign) != uint32_t(f.nChannels) * (bits / 8u))
        return WaveFileFit::BlockAlign;
    if (uint64_t(f.nAvgBytesPerSec) != uint64_t(f.nSamplesPerSec) * f.nBlockAlign)
        return WaveFileFit::ByteRate;
    if (facts.dataDeclared > facts.dataHeld)
        return WaveFileFit::DataPastEnd;
    // A file without a frame would play for no time at all, and a trial with it would end
    // without a sound.
    if (facts.frames == 0)
        return WaveFileFit::NoFrames;
    return WaveFileFit::Playable;
}

} // namespace

uint32_t FormatChunkBytesNeeded(const WAVEFORMATEXTENSIBLE& format) {
    return format.Format.wFormatTag == WAVE_FORMAT_EXTENSIBLE ? uint32_t(sizeof(WAVEFORMATEXTENSIBLE)) : 16u;
}

WaveSampleKind SampleKindOf(const WAVEFORMATEXTENSIBLE& format) {
    switch (format.Format.wFormatTag) {
    case WAVE_FORMAT_PCM:
        return WaveSampleKind::Integer;
    case WAVE_FORMAT_IEEE_FLOAT:
        return WaveSampleKind::Float;
    case WAVE_FORMAT_EXTENSIBLE:
        if (format.SubFormat == KSDATAFORMAT_SUBTYPE_PCM)
            return WaveSampleKind::Integer;
        if (format.SubFormat == KSDATAFORMAT_SUBTYPE_IEEE_FLOAT)
            return WaveSampleKind::Float;
        return WaveSampleKind::Unknown;
    default:
        return WaveSampleKind::Unknown;
    }
}

WaveFileFit CheckWaveHeader(const QString& path, WaveFileFacts* facts) {
    WaveFileFacts found;
    if (facts)
        *facts = found;
    if (!QFileInfo(path).isFile())
        return WaveFileFit::Unreadable;
    CWaveFileIF file;
    // A format chunk shorter than the record leaves the rest zero: an extensible format
    // cut short has no sub-format.
    if (!file.OpenEx(path, 0, &found.format))
        return WaveFileFit::Unreadable;
    found.formatBytes = file.GetFormatChunkSize();
    found.dataDeclared = file.GetDataChunkSize();
    found.dataHeld = file.GetDataSize();
    file.Close();
    const WAVEFORMATEX& f = found.format.Format;
    found.channels = f.nChannels;
    found.bits = f.wBitsPerSample;
    found.rate = int(std::min<uint32_t>(f.nSamplesPerSec, INT32_MAX));
    if (found.channels >= 1 && found.bits >= 8)
        found.frames = found.dataHeld / (uint32_t(found.channels) * uint32_t(found.bits / 8));
    if (facts)
        *facts = found;
    return CheckFormat(found);
}

WaveFileFit FitWaveFactsToDevice(const OutputSelection& output, const WaveFileFacts& facts) {
    const DeviceFormatMap& deviceFormats = output.deviceFormats;
    if (deviceFormats.empty())
        return WaveFileFit::DeviceSilent;
    // The low-latency library converts no 8-bit samples; the wave-out player plays them.
    if (!output.useMME && facts.bits == 8)
        return WaveFileFit::DeviceSampleBits;
    const auto device = deviceFormats.find(facts.rate);
    if (device == deviceFormats.end())
        return WaveFileFit::DeviceRate;
    if (device->second < facts.channels)
        return WaveFileFit::DeviceChannels;
    return WaveFileFit::Playable;
}
