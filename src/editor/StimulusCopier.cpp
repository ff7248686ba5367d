#include "StimulusCopier.h"

#include "Cproject.h"
#include "Post.h"
#include "QtMessageReceiver.h"

#include <utility>

namespace {

// Only a copy's own receiver gets these: wParam and lParam are the bytes copied and the
// file's size, or, at the end, whether every byte is there and the failure's errno.
constexpr uint32_t CopyProgressed = 1;
constexpr uint32_t CopyEnded = 2;

} // namespace

// A chunk of a copy on a drive that answers takes milliseconds; a worker not done by then
// is held by its drive.
const std::chrono::milliseconds StimulusCopier::StopBound{250};

StimulusCopier::~StimulusCopier() {
    Stop();
}

void StimulusCopier::Start(const QString& source, const QString& dest, Target target, Progress onProgress,
                           Done onDone) {
    Stop();
    job = std::make_shared<Job>();
    progress = std::move(onProgress);
    done = std::move(onDone);
    // A receiver per copy: what an earlier copy posted reaches nobody. The worker reports
    // through the program's message facility, as the players do.
    reports = new QtMessageReceiver(nullptr, this);
    connect(reports, &QtMessageReceiver::messageReceived, this,
            [this](uint32_t msg, intptr_t wParam, intptr_t lParam) { OnReport(msg, wParam, lParam); });
    const WindowHandle to = reports->handle();
    const bool out = target == Target::UserFolder;
    worker = std::thread([job = job, to, source, dest, out] {
        int error = 0;
        const bool ok = CProject::CopyFileSafely(
            source, dest, !out, out,
            [&job, to](qint64 n, qint64 total) {
                PostMessage(to, CopyProgressed, static_cast<intptr_t>(n), static_cast<intptr_t>(total));
                return !job->cancelled.load();
            },
            &error);
        PostMessage(to, CopyEnded, ok ? 1 : 0, ok ? 0 : error);
        {
            std::lock_guard guard(job->lock);
            job->ended = true;
        }
        job->changed.notify_all();
    });
}

void StimulusCopier::OnReport(uint32_t msg, intptr_t wParam, intptr_t lParam) {
    if (msg == CopyProgressed) {
        if (progress)
            progress(wParam, lParam);
        return;
    }
    if (msg != CopyEnded)
        return;
    worker.join(); // its last act was to post this
    job.reset();
    Release();
    progress = nullptr;
    if (Done finished = std::exchange(done, nullptr))
        finished(wParam != 0, static_cast<int>(lParam));
}

void StimulusCopier::Stop() {
    if (job) {
        job->cancelled = true;
        std::unique_lock guard(job->lock);
        const bool ended = job->changed.wait_for(guard, StopBound, [&] { return job->ended; });
        guard.unlock();
        // A cancelled copy puts nothing in place, so the given-up worker may go on alone.
        if (worker.joinable()) {
            if (ended)
                worker.join();
            else
                worker.detach();
        }
        job.reset();
    }
    Release();
    progress = nullptr;
    done = nullptr;
}

void StimulusCopier::Release() {
    if (!reports)
        return;
    // It may be the one reporting now; it goes once its event is done.
    reports->disconnect(this);
    reports->deleteLater();
    reports = nullptr;
}
