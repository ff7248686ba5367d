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

#if defined(__SANITIZE_THREAD__)
#define TAMVIK_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TAMVIK_THREAD_SANITIZER 1
#endif
#endif
#ifdef TAMVIK_THREAD_SANITIZER
extern "C" void AnnotateIgnoreWritesBegin(const char* file, int line);
extern "C" void AnnotateIgnoreWritesEnd(const char* file, int line);
#endif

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
    // The report goes over under the batch's lock, which the sanitizer sees; Qt's queue,
    // which carries the call, it does not: the call's own writes stay unrecorded.
    {
        std::lock_guard guard(batch->lock);
        batch->done = std::move(done);
    }
#ifdef TAMVIK_THREAD_SANITIZER
    AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
#endif
    QMetaObject::invokeMethod(
        batch->receiver,
        [batch] {
            WaveHeaderBatch::Done report;
            {
                // The results are final once the batch is over: no thread writes them afterwards.
                std::lock_guard guard(batch->lock);
                report = std::move(batch->done);
            }
            batch->receiver->deleteLater();
            if (batch->context && report)
                report(batch->results);
        },
        Qt::QueuedConnection);
#ifdef TAMVIK_THREAD_SANITIZER
    AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
#endif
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

void StartThreads(const std::shared_ptr<Batch>& batch) {
    const size_t threads = std::min<size_t>(batch->open, WaveHeaderBatch::MaxThreads);
    for (size_t t = 0; t < threads; ++t) {
        try {
            std::thread([batch] { Work(batch); }).detach();
        } catch (const std::system_error&) {
            break; // the threads there are take the files; the bound ends the rest
        }
    }
}

// Lists the files to read, each once and none stalled already: their answer is known.
void ListFiles(Batch& batch, const QStringList& paths) {
    for (const QString& path : paths) {
        const bool listed = std::any_of(batch.results.begin(), batch.results.end(),
                                        [&](const WaveHeaderBatch::Result& r) { return r.path == path; });
        if (!listed && !StalledFiles::IsStalled(path))
            batch.results.push_back({path, WaveFileFit::NoAnswer, {}});
    }
    batch.waits.resize(batch.results.size());
    batch.answered.assign(batch.results.size(), false);
    batch.open = batch.results.size();
}

// Under the batch's lock, once the bound is over: a file being read counts as stalled
// until its read returns; one never taken was not read at all and stays free.
void GiveUp(Batch& batch) {
    batch.over = true;
    for (size_t i = 0; i < batch.waits.size(); ++i)
        if (batch.waits[i] && !batch.answered[i])
            batch.waits[i]->Overrun();
}

// A result for each path in the order given, from what was read.
std::vector<WaveHeaderBatch::Result> InOrder(const QStringList& paths,
                                             const std::vector<WaveHeaderBatch::Result>& read) {
    std::vector<WaveHeaderBatch::Result> all;
    for (const QString& path : paths) {
        const auto it = std::find_if(read.begin(), read.end(), [&](const auto& r) { return r.path == path; });
        all.push_back(it == read.end() ? WaveHeaderBatch::Result{path, WaveFileFit::NoAnswer, {}} : *it);
    }
    return all;
}

} // namespace

void WaveHeaderBatch::Start(const QStringList& paths, QObject* context, Done done) {
    auto batch = std::make_shared<Batch>();
    batch->context = context;
    batch->receiver = new QObject;
    batch->done = [paths, done = std::move(done)](const std::vector<Result>& read) {
        done(InOrder(paths, read));
    };
    ListFiles(*batch, paths);
    if (batch->open == 0) {
        Done all;
        {
            std::lock_guard guard(batch->lock);
            all = batch->TakeDone();
        }
        Report(batch, std::move(all));
        return;
    }

    StartThreads(batch);
    // The bound of the whole command: what has not answered by then is given up.
    QTimer::singleShot(StalledFiles::Bound, batch->receiver, [batch] {
        Done done;
        {
            std::lock_guard guard(batch->lock);
            done = batch->TakeDone();
            if (!done)
                return;
            GiveUp(*batch);
        }
        Report(batch, std::move(done));
    });
}
