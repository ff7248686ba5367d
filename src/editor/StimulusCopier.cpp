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

StimulusCopier::~StimulusCopier() {
    Stop();
}

void StimulusCopier::Start(const QString& source, const QString& dest, Target target, Progress onProgress,
                           Done onDone) {
    Stop();
    cancelled = false;
    progress = std::move(onProgress);
    done = std::move(onDone);
    // A receiver per copy: what an earlier copy posted reaches nobody. The worker reports
    // through the program's message facility, as the players do.
    reports = new QtMessageReceiver(nullptr, this);
    connect(reports, &QtMessageReceiver::messageReceived, this,
            [this](uint32_t msg, intptr_t wParam, intptr_t lParam) { OnReport(msg, wParam, lParam); });
    const WindowHandle to = reports->handle();
    const bool out = target == Target::UserFolder;
    worker = std::thread([this, to, source, dest, out] {
        int error = 0;
        const bool ok = CProject::CopyFileSafely(
            source, dest, !out, out,
            [this, to](qint64 n, qint64 total) {
                PostMessage(to, CopyProgressed, static_cast<intptr_t>(n), static_cast<intptr_t>(total));
                return !cancelled.load();
            },
            &error);
        PostMessage(to, CopyEnded, ok ? 1 : 0, ok ? 0 : error);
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
    Release();
    progress = nullptr;
    if (Done finished = std::exchange(done, nullptr))
        finished(wParam != 0, static_cast<int>(lParam));
}

void StimulusCopier::Stop() {
    cancelled = true;
    if (worker.joinable())
        worker.join();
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
