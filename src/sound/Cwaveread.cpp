#include "Cwaveread.h"

CWaveRead::CWaveRead(FillHook beforeFill)
    : m_beforeFill(beforeFill), m_worker(std::make_unique<WaveReadWorker>(std::move(beforeFill))) {}

CWaveRead::~CWaveRead() {
    // A worker inside a read that does not return would hold the caller up for as long:
    // it is left to end itself.
    if (m_worker->IsBusy() && !m_worker->Stop())
        WaveReadWorker::Abandon(std::move(m_worker));
}

void CWaveRead::Renew() {
    if (!m_worker->GivenUp())
        return;
    const WindowHandle window = m_worker->notifyWindow.load();
    WaveReadWorker::Abandon(std::move(m_worker));
    m_worker = std::make_unique<WaveReadWorker>(m_beforeFill);
    m_worker->notifyWindow = window;
}

bool CWaveRead::Open(const QStringList& paths, uint32_t ringFrames) {
    Renew();
    return m_worker->Open(paths, ringFrames);
}

bool CWaveRead::WarmUp(uint32_t channels, uint32_t ringFrames, uint32_t bytesPerSample) {
    Renew();
    return m_worker->WarmUp(channels, ringFrames, bytesPerSample);
}
