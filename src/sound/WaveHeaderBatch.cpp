#include "WaveHeaderBatch.h"

#include "StalledFiles.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// One command's checks. Shared by its threads and the caller's timer: a thread stuck in a
// read may outlive the command by far.
struct Batch {
    std::mutex lock;
    std::vector<WaveHeaderBatch::Result> results;
    std::vector<std::unique_ptr<StalledFiles::Wait>> waits; // of the files being read
    std::vector<bool> answered;
    size_t next = 0; // the first file no thread has taken yet
    size_t open = 0; // files not yet answered
    bool over = false;
    // Lives on the caller's thread until the report has run there; the threads only post to
    // it, and only the one report.
    QObject* receiver = nullptr;
    QPointer<QObject> context; // read on the caller's thread only
    WaveHeaderBatch::Done done;

    // Under lock: marks the batch over and hands out its report, once.
    WaveHeaderBatch::Done TakeDone() {
        if (over)
            return {};
        over = true;
        return std::move(done);
    }
};

void Report(const std::shared_ptr<Batch>& batch, WaveHeaderBatch::Done done) {
    if (!done)
        return;
    // The results are final once the batch is over: no thread writes them afterwards.
    QMetaObject::invokeMethod(
        batch->receiver,
        [batch, done = std::move(done)] {
            batch->receiver->deleteLater();
            if (batch->context)
                done(batch->results);
        },
        Qt::QueuedConnection);
}

// Takes files off the batch until none is left, the batch is over, or a read never returns.
void Work(const std::shared_ptr<Batch>& batch) {
    for (;;) {
        size_t i = 0;
        QString path;
        {
            std::lock_guard guard(batch->lock);
            if (batch->over || batch->next >= batch->results.size())
                return;
            i = batch->next++;
            path = batch->results[i].path;
            batch->waits[i] = std::make_unique<StalledFiles::Wait>(path);
        }
        WaveFileFacts facts;
        const WaveFileFit fit = CheckWaveHeader(path, &facts);
        WaveHeaderBatch::Done done;
        {
            std::lock_guard guard(batch->lock);
            batch->waits[i]->Returned();
            if (!batch->over) {
                batch->results[i].fit = fit;
                batch->results[i].facts = facts;
                batch->answered[i] = true;
                if (--batch->open == 0)
                    done = batch->TakeDone();
            }
        }
        Report(batch, std::move(done));
    }
}

} // namespace

void WaveHeaderBatch::Start(const QStringList& paths, QObject* context, Done done) {
    // The report comes in the caller's order, whatever was read; a file named twice is
    // read once.
    auto batch = std::make_shared<Batch>();
    batch->context = context;
    batch->receiver = new QObject;
    batch->done = [paths, done = std::move(done)](const std::vector<Result>& read) {
        std::vector<Result> all;
        for (const QString& path : paths) {
            const auto it =
                std::find_if(read.begin(), read.end(), [&](const Result& r) { return r.path == path; });
            all.push_back(it == read.end() ? Result{path, WaveFileFit::NoAnswer, {}} : *it);
        }
        done(all);
    };
    // Files stalled already are not read again: their answer is known.
    for (const QString& path : paths) {
        const bool listed = std::any_of(batch->results.begin(), batch->results.end(),
                                        [&](const Result& r) { return r.path == path; });
        if (!listed && !StalledFiles::IsStalled(path))
            batch->results.push_back({path, WaveFileFit::NoAnswer, {}});
    }
    batch->waits.resize(batch->results.size());
    batch->answered.assign(batch->results.size(), false);
    batch->open = batch->results.size();
    if (batch->open == 0) {
        Done all;
        {
            std::lock_guard guard(batch->lock);
            all = batch->TakeDone();
        }
        Report(batch, std::move(all));
        return;
    }

    const size_t threads = std::min<size_t>(batch->open, MaxThreads);
    for (size_t t = 0; t < threads; ++t) {
        try {
            std::thread([batch] { Work(batch); }).detach();
        } catch (const std::system_error&) {
            break; // the threads there are take the files; the bound ends the rest
        }
    }
    // The bound of the whole command: what has not answered by then is given up.
    QTimer::singleShot(StalledFiles::Bound, batch->receiver, [batch] {
        Done done;
        {
            std::lock_guard guard(batch->lock);
            done = batch->TakeDone();
            if (!done)
                return;
            // A file being read counts as stalled until its read returns; one never taken
            // was not read at all and stays free.
            for (size_t i = 0; i < batch->waits.size(); ++i)
                if (batch->waits[i] && !batch->answered[i])
                    batch->waits[i]->Overrun();
        }
        Report(batch, std::move(done));
    });
}
