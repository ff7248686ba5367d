#pragma once

// The drives a stimulus may lie on, for the tables that play it from every window on
// every output: one that stopped answering, and ones that answer each request (of at most
// 128 KiB, as a FUSE mount's) in 60, 100 or 200 ms. Each output's table pairs a drive
// with a stimulus whose outcome on it is clear-cut on a loaded machine: at least 1.7 times
// what the stimulus needs where the drive keeps up, at most 0.6 times where it does not.

#include "BlockedReads.h"
#include "SlowReads.h"
#include "StallMidFile.h"
#include "WavWriter.h"

#include <QString>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace tamvik_test {

struct DriveCase {
    enum class Outcome {
        Whole,    // the drive keeps up: the stimulus plays whole
        TooSlow,  // its reads return, too slowly for the play
        NoAnswer, // its reads do not return until the test lets them go
    };
    const char* name;
    std::chrono::milliseconds perRequest; // 0: the drive does not answer
    WavLayout layout;                     // of the stimulus
    double seconds;
    Outcome outcome;
    // With perRequest 0: the drive answers at once but stops this long once, after 4 s of
    // the stimulus is read; 0 with perRequest 0: it stops for good.
    std::chrono::milliseconds stall{0};

    uint32_t Frames() const { return uint32_t(layout.sampleRate * seconds); }
    // The stimulus's samples: for float ones a ramp within +-0.5 (bit exact through every
    // conversion, so that a gap shows sample for sample), else a pattern.
    std::vector<uint8_t> Data(uint32_t seed) const {
        const size_t samples = size_t(Frames()) * layout.channels;
        if (layout.formatTag != 3)
            return PatternBytes(samples * (layout.bitsPerSample / 8), seed);
        std::vector<float> signal(samples);
        for (size_t i = 0; i < samples; ++i)
            signal[i] = 0.5f * float(int((i + seed) % 1201) + 1) / 1201.0f;
        std::vector<uint8_t> data(samples * 4);
        std::memcpy(data.data(), signal.data(), data.size());
        return data;
    }
};

inline void PrintTo(const DriveCase& c, std::ostream* os) {
    *os << c.name;
}

inline std::string DriveName(const ::testing::TestParamInfo<DriveCase>& info) {
    return info.param.name;
}

// The reader of the low-latency path reads at most 128 KiB a call, one request. A stereo
// float stimulus at 48 kHz needs 384 kB/s: the drive brings 2.2 MB/s at 60 ms a request,
// 1.3 MB/s at 100 and 655 kB/s (1.7 times) at 200. Slower drives, as on the wave-out path:
// 16-bit stereo (192 kB/s) keeps ahead of a drive of 300, 400 and 500 ms a request (437,
// 328 and 262 kB/s); 24-bit stereo (288 kB/s) does not of one of 600 ms (218 kB/s).
inline std::vector<DriveCase> LowLatencyDrives() {
    const WavLayout floats = WavLayout::floating(2, 48000, 32);
    const WavLayout narrow = WavLayout::pcm(2, 48000, 16);
    const WavLayout wide = WavLayout::pcm(2, 48000, 24);
    return {{"DriveStuck", std::chrono::milliseconds(0), floats, 4.0, DriveCase::Outcome::NoAnswer},
            {"Request60ms", std::chrono::milliseconds(60), floats, 4.0, DriveCase::Outcome::Whole},
            {"Request100ms", std::chrono::milliseconds(100), floats, 4.0, DriveCase::Outcome::Whole},
            {"Request200ms", std::chrono::milliseconds(200), floats, 4.0, DriveCase::Outcome::Whole},
            {"Request300ms", std::chrono::milliseconds(300), narrow, 5.0, DriveCase::Outcome::Whole},
            {"Request400ms", std::chrono::milliseconds(400), narrow, 5.0, DriveCase::Outcome::Whole},
            {"Request500ms", std::chrono::milliseconds(500), narrow, 5.0, DriveCase::Outcome::Whole},
            {"Request600ms", std::chrono::milliseconds(600), wide, 5.0, DriveCase::Outcome::TooSlow}};
}

// The wave-out player reads 128 KiB a call, one request: the drive brings 2.2 MB/s at
// 60 ms, 1.3 MB/s at 100 and 655 kB/s at 200. Stimuli of 5 s, longer than the player reads
// ahead: 24-bit stereo at 48 kHz needs 288 kB/s (2.3 times at 200 ms), 16-bit stereo
// 192 kB/s.
inline std::vector<DriveCase> WaveOutDrives() {
    const WavLayout wide = WavLayout::pcm(2, 48000, 24);
    const WavLayout narrow = WavLayout::pcm(2, 48000, 16);
    return {{"DriveStuck", std::chrono::milliseconds(0), narrow, 5.0, DriveCase::Outcome::NoAnswer},
            {"Request60ms", std::chrono::milliseconds(60), wide, 5.0, DriveCase::Outcome::Whole},
            {"Request100ms", std::chrono::milliseconds(100), narrow, 5.0, DriveCase::Outcome::Whole},
            {"Request200ms", std::chrono::milliseconds(200), wide, 5.0, DriveCase::Outcome::Whole}};
}

// Slower drives on the wave-out path, whose device (ALSA's JACK plug-in) pauses instead of
// reporting an underrun. 16-bit stereo (192 kB/s) keeps ahead of a drive of 300, 400 and
// 500 ms a request (437, 328 and 262 kB/s); 24-bit stereo (288 kB/s) does not of one of
// 600 ms (218 kB/s): its start gets less than its first half second within the bound. A
// stall of 1.5 s is less than the player reads ahead; a drive that stops for good is
// named.
inline std::vector<DriveCase> WaveOutSlowerDrives() {
    const WavLayout wide = WavLayout::pcm(2, 48000, 24);
    const WavLayout narrow = WavLayout::pcm(2, 48000, 16);
    const auto none = std::chrono::milliseconds(0);
    return {{"Request300ms", std::chrono::milliseconds(300), narrow, 5.0, DriveCase::Outcome::Whole},
            {"Request400ms", std::chrono::milliseconds(400), narrow, 5.0, DriveCase::Outcome::Whole},
            {"Request500ms", std::chrono::milliseconds(500), narrow, 5.0, DriveCase::Outcome::Whole},
            {"Request600ms", std::chrono::milliseconds(600), wide, 5.0, DriveCase::Outcome::TooSlow},
            {"StallMidFile", none, narrow, 8.0, DriveCase::Outcome::Whole, std::chrono::milliseconds(1500)},
            {"StopMidFile", none, narrow, 8.0, DriveCase::Outcome::NoAnswer, tamvik_test::kHang}};
}

inline std::vector<DriveCase> AllWaveOutDrives() {
    std::vector<DriveCase> all = WaveOutDrives();
    for (const DriveCase& drive : WaveOutSlowerDrives())
        all.push_back(drive);
    return all;
}

// The drive of one case under the files that `matches`: a slow one answers from the start;
// one that does not answer holds the reads only once armed (so that a window may read the
// stimulus's format before), until Release or the end of the test. Made on the window's
// thread, it counts the reads of the files made there, where a window would wait on them.
class SlowDrive {
public:
    SlowDrive(std::function<bool(const QString&)> matches, const DriveCase& drive) {
        auto watched = [matches = std::move(matches), window = std::this_thread::get_id(),
                        count = m_windowReads](const QString& path) {
            if (!matches(path))
                return false;
            if (std::this_thread::get_id() == window)
                ++*count;
            return true;
        };
        if (drive.stall.count() > 0)
            m_stall = std::make_unique<StallMidFile>(
                std::move(watched), 4 * qint64(drive.layout.sampleRate) * drive.layout.frameBytes(),
                drive.stall);
        else if (drive.perRequest.count() == 0)
            m_stuck = std::make_unique<BlockedReads>(std::move(watched), false);
        else
            m_slow = std::make_unique<SlowReads>(std::move(watched), drive.perRequest,
                                                 SlowReads::kFuseRequestBytes);
    }
    SlowDrive(const QString& path, const DriveCase& drive)
        : SlowDrive([path](const QString& read) { return read == path; }, drive) {}

    void Arm() {
        if (m_stuck)
            m_stuck->Arm();
    }
    void Release() {
        if (m_stuck)
            m_stuck->Release();
        if (m_stall)
            m_stall->Release();
    }
    // A held read was let go by the hang bound: whoever waited on it hung.
    bool Expired() const { return m_stuck && m_stuck->Expired(); }
    // Opens and reads of the files made on the window's thread (those of a stuck drive once
    // armed).
    int WindowThreadReads() const { return m_windowReads->load(); }

private:
    // Shared with the read hook, which a read let go after the test may still run.
    std::shared_ptr<std::atomic<int>> m_windowReads = std::make_shared<std::atomic<int>>(0);
    std::unique_ptr<BlockedReads> m_stuck;
    std::unique_ptr<SlowReads> m_slow;
    std::unique_ptr<StallMidFile> m_stall;
};

// What the user does while a play's start waits on a drive that stopped answering, from
// the card's Listen or the stimulus list's (a close of the window only: the list's check
// holds the commands, File > Exit too): the window answers, the program ends (or the
// other project opens) without waiting on that drive, and nothing said names a file of
// another project.
struct StartStallCase {
    enum class Action { Exit, CloseWindow, CloseCard, Open, HandOver, New, OtherStimulus };
    const char* name;
    bool fromCard; // else the stimulus list's Listen
    Action action;
    // The project opened records another output device than the one the window plays on.
    bool otherDevice = false;
};

inline void PrintTo(const StartStallCase& c, std::ostream* os) {
    *os << c.name;
}

inline std::string StartStallName(const ::testing::TestParamInfo<StartStallCase>& info) {
    return info.param.name;
}

inline std::vector<StartStallCase> StartStallCases() {
    using A = StartStallCase::Action;
    return {{"CardExit", true, A::Exit},
            {"CardCloseCard", true, A::CloseCard},
            {"CardOtherStimulus", true, A::OtherStimulus},
            {"ListCloseWindow", false, A::CloseWindow},
            {"CardNew", true, A::New},
            {"CardOpen", true, A::Open},
            {"CardHandOver", true, A::HandOver},
            {"CardOpenOtherDevice", true, A::Open, true}};
}

} // namespace tamvik_test
