/*
 * Runs CheckWaveHeader through StalledFiles::RunWithin, so the caller waits a bounded time and
 * gets NoAnswer when RunWithin returns false.
 */
#include "WaveHeaderWithin.h"

#include "StalledFiles.h"

#include <memory>

WaveFileFit CheckWaveHeaderWithin(const QString& path, WaveFileFacts* facts) {
    // The check may outlive this call: it owns its answer.
    struct Answer {
        WaveFileFit fit = WaveFileFit::NoAnswer;
        WaveFileFacts facts;
    };
    auto answer = std::make_shared<Answer>();
    // On this NoAnswer path, *facts stays as the caller passed it.
    if (!StalledFiles::RunWithin(path,
                                 [answer, path] { answer->fit = CheckWaveHeader(path, &answer->facts); }))
        return WaveFileFit::NoAnswer;
    if (facts)
        *facts = answer->facts;
    return answer->fit;
}
