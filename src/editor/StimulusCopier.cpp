#include "StimulusCopier.h"

#include "Cproject.h"

#include <utility>

StimulusCopier::~StimulusCopier() {
    Stop();
}

void StimulusCopier::Start(const QString& source, const QString& dest, Progress onProgress, Done onDone) {
    Stop();
    cancelled = false;
    progress = std::move(onProgress);
    done = std::move(onDone);
    const unsigned copy = generation;
    // The worker touches only its own copies of the paths and the atomic flag; what it
    // reports is queued to this object's thread, where the generation check runs.
    worker = std::thread([this, copy, source, dest] {
        const bool ok =
            CProject::CopyFileSafely(source, dest, true, false, [this, copy](qint64 n, qint64 total) {
                QMetaObject::invokeMethod(
                    this,
                    [this, copy, n, total] {
                        if (copy == generation && progress)
                            progress(n, total);
                    },
                    Qt::QueuedConnection);
                return !cancelled.load();
            });
        QMetaObject::invokeMethod(
            this,
            [this, copy, ok] {
                if (copy != generation)
                    return;
                worker.join(); // its last act was to queue this call
                ++generation;
                progress = nullptr;
                if (Done finished = std::exchange(done, nullptr))
                    finished(ok);
            },
            Qt::QueuedConnection);
    });
}

void StimulusCopier::Stop() {
    cancelled = true;
    if (worker.joinable())
        worker.join();
    ++generation;
    progress = nullptr;
    done = nullptr;
}
