#pragma once

#include "WaveFormat.h"

#include <QString>

#include <cstdint>

struct OutputSelection;

// The check of a WAV file's header before the file is taken or played: every value a
// player relies on is looked at, so that a file no output can play is refused with its
// cause instead of failing, or playing silence, later. Shared by the readers, the players
// and the windows' file checks.

// What the samples of a format are, by its tag or, for the extensible format, its
// sub-format.
enum class WaveSampleKind { Unknown, Integer, Float };
WaveSampleKind SampleKindOf(const WAVEFORMATEXTENSIBLE& format);

// The bytes a format chunk of this format's tag holds at the least: the extensible
// record whole, else the basic fields before the extension size.
uint32_t FormatChunkBytesNeeded(const WAVEFORMATEXTENSIBLE& format);

// Whether a WAV file plays on the output device, and if not, why: the file itself, or
// the device.
enum class WaveFileFit {
    Playable,
    Unreadable,       // missing, or no RIFF WAVE file with format and data chunks
    FormatShort,      // the format chunk is shorter than its format tag needs
    Encoding,         // samples neither integer PCM nor IEEE float
    ChannelsRate,     // no channel, or no usable sample rate
    SampleBits,       // integer samples of fewer than 8 bits
    SampleSize,       // integer samples not of 8, 16, 24 or 32 bits, float not of 32 or 64
    BlockAlign,       // the block align is not channels x bytes per sample
    ByteRate,         // the byte rate is not sample rate x block align
    DataPastEnd,      // the data chunk claims more bytes than the file holds
    NoFrames,         // the data chunk holds not one whole frame: it would play for 0 s
    DeviceSilent,     // the device plays no rate at all (it cannot be opened)
    DeviceSampleBits, // the output takes no samples of this size (the low-latency path: no 8-bit)
    DeviceRate,       // the device does not play the file's rate
    DeviceChannels,   // the device plays fewer outputs at that rate than the file has channels
    NoAnswer,         // its reads did not return in time (a disk or network drive that does not answer)
};

// What a file check found out about the file; zero where it got no further.
struct WaveFileFacts {
    int channels = 0;
    int bits = 0;
    int rate = 0;
    uint32_t frames = 0; // the data size in whole frames
    // The header as read, for telling the cause of a refusal.
    WAVEFORMATEXTENSIBLE format{};
    uint32_t formatBytes = 0;  // the format chunk's size
    uint32_t dataDeclared = 0; // the data chunk's size field
    uint32_t dataHeld = 0;     // what of it the file holds
};

// The file opens as WAV and its header holds together: Playable, or the first fault.
// The device is not looked at. facts may be null.
WaveFileFit CheckWaveHeader(const QString& path, WaveFileFacts* facts = nullptr);

// Whether a file whose header holds together (its facts as CheckWaveHeader found them)
// plays on the output: the path takes its samples (8-bit ones only on wave-out) and the
// device plays its rate with at least its channel count.
WaveFileFit FitWaveFactsToDevice(const OutputSelection& output, const WaveFileFacts& facts);
