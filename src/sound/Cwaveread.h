#pragma once

#include "Post.h"
#include "WaveReadWorker.h"

#include <QStringList>

#include <chrono>
#include <cstdint>
#include <memory>

// Streams the WAV files of one stimulus into per-channel rings on a thread of its own,
// and hands the caller planar blocks of all channels in file order (WaveReadWorker does
// the work). Owned by the main window on the low-latency path; its users call it from the
// user-interface thread. A worker left inside a read that does not return (a drive that
// stopped answering) after an Open or a Stop gave up on it is set aside at the next Open
// or WarmUp and a new one serves that play: one stuck file never fails the others.
class CWaveRead {
public:
    using FillHook = WaveReadWorker::FillHook;
    static constexpr std::chrono::milliseconds StopBound = WaveReadWorker::StopBound;
    static constexpr uint32_t FillStepBytes = WaveReadWorker::FillStepBytes;

    explicit CWaveRead(FillHook beforeFill = {});
    ~CWaveRead();
    CWaveRead(const CWaveRead&) = delete;
    CWaveRead& operator=(const CWaveRead&) = delete;

    // As WaveReadWorker::Open; a worker given up on is set aside first.
    bool Open(const QStringList& paths, uint32_t ringFrames);
    bool OpenOverran() const { return m_worker->OpenOverran(); }
    // As WaveReadWorker::WarmUp; a worker given up on is set aside first.
    bool WarmUp(uint32_t channels, uint32_t ringFrames, uint32_t bytesPerSample);
    bool IsWarm(uint32_t channels, uint32_t ringFrames, uint32_t bytesPerSample) const {
        return m_worker->IsWarm(channels, ringFrames, bytesPerSample);
    }
    bool Start() { return m_worker->Start(); }
    // False when the reader has not ended its work within `bound`, or sooner when it is
    // inside a read call that does not return: StuckFile names the file, which counts as
    // stalled until its read returns, and the next Open takes a new reader.
    bool Stop(std::chrono::milliseconds bound = StopBound) { return m_worker->Stop(bound); }
    // The reader works on a play, or is held by a read given up on.
    bool IsBusy() const { return m_worker->IsBusy(); }
    // The reader works on a play, not held by a read given up on (which the next Open sets
    // aside).
    bool IsServing() const { return m_worker->IsBusy() && !m_worker->GivenUp(); }
    const QString& StuckFile() const { return m_worker->StuckFile(); }
    uint32_t Read(void* destination, uint32_t bytes, bool mayWait = true) {
        return m_worker->Read(destination, bytes, mayWait);
    }
    int32_t GetSampleFormat() const { return m_worker->GetSampleFormat(); }
    uint32_t GetMaxFrames() const { return m_worker->GetMaxFrames(); }
    uint32_t GetChannelCount() const { return m_worker->GetChannelCount(); }
    bool IsReading() const { return m_worker->IsReading(); }
    bool WaitFirstFill(std::chrono::milliseconds timeout) { return m_worker->WaitFirstFill(timeout); }
    bool WaitFilled(uint32_t frames, std::chrono::milliseconds bound) {
        return m_worker->WaitFilled(frames, bound);
    }
    uint32_t GetBytesPerSample() const { return m_worker->GetBytesPerSample(); }
    ReadRates Rates() const { return m_worker->Rates(); }
    // Receives WM_WAVEREAD_FILLED (wParam the frames filled) after each fill of one file.
    void SetNotifyWindow(WindowHandle window) { m_worker->notifyWindow = window; }

private:
    // Sets a worker given up on aside for a new one.
    void Renew();

    FillHook m_beforeFill;
    std::unique_ptr<WaveReadWorker> m_worker;
};
