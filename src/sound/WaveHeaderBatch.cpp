#include "WaveHeaderBatch.h"

#include "StalledFiles.h"

#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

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

// One command's checks, as its threads share them with the caller's thread: a thread stuck
// in a read may outlive the command, and the caller's window, by far. Nothing here belongs
// to the caller's thread: the last of them to let go of it may be a thread whose read
// returned long after the window went.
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

    // Under lock: marks the batch over; true for the one caller that is to report.
    bool End() { return !std::exchange(over, true); }
};

// What the caller's thread alone has of one command: whether its request is still the one
// answered, and the caller's done. It is the object the report is posted to, and is
// deleted there.
class Reply : public QObject {
public:
    Reply(std::shared_ptr<Batch> batch, QStringList paths, std::function<bool()> current,
          WaveHeaderBatch::Done done)
        : m_batch(std::move(batch)), m_paths(std::move(paths)), m_current(std::move(current)),
          m_done(std::move(done)) {}

    // On the caller's thread, once the batch is over.
    void Deliver();

private:
    std::shared_ptr<Batch> m_batch;
    QStringList m_paths;
    std::function<bool()> m_current;
    WaveHeaderBatch::Done m_done;
};

// Posts the batch's one report to its receiver.
void Report(const std::shared_ptr<Batch>& batch) {
    // The report goes over after the batch's lock, which the sanitizer sees; Qt's queue,
    // which carries the call, it does not: the call's own writes stay unrecorded.
#ifdef TAMVIK_THREAD_SANITIZER
    AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
#endif
    auto* reply = static_cast<Reply*>(batch->receiver);
    QMetaObject::invokeMethod(
        reply, [reply] { reply->Deliver(); }, Qt::QueuedConnection);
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
        bool last = false;
        {
            std::lock_guard guard(batch->lock);
            batch->waits[i]->Returned();
            if (!batch->over) {
                batch->results[i].fit = fit;
                batch->results[i].facts = facts;
                batch->answered[i] = true;
                last = --batch->open == 0 && batch->End();
            }
        }
        if (last)
            Report(batch);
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

void Reply::Deliver() {
    std::vector<WaveHeaderBatch::Result> read;
    {
        // The results are final once the batch is over: no thread writes them afterwards.
        std::lock_guard guard(m_batch->lock);
        read = m_batch->results;
    }
    deleteLater();
    if (m_current())
        m_done(InOrder(m_paths, read));
}

} // namespace

struct WaveHeaderBatch::Requests::Latest {
    std::function<Subject()> now;
    uint64_t serial = 0; // of the latest request
};

WaveHeaderBatch::Requests::Requests(std::function<Subject()> now) : m_latest(std::make_shared<Latest>()) {
    m_latest->now = std::move(now);
}

WaveHeaderBatch::Requests::~Requests() = default;

void WaveHeaderBatch::Requests::Drop() {
    ++m_latest->serial;
}

void WaveHeaderBatch::Start(Requests& kind, const QStringList& paths, Done done) {
    // The request carries what it answers; its answer is believed only while that holds.
    const uint64_t serial = ++kind.m_latest->serial;
    auto current = [latest = std::weak_ptr<Requests::Latest>(kind.m_latest), serial,
                    subject = kind.m_latest->now()] {
        const std::shared_ptr<Requests::Latest> now = latest.lock();
        return now && now->serial == serial && now->now() == subject;
    };
    auto batch = std::make_shared<Batch>();
    batch->receiver = new Reply(batch, paths, std::move(current), std::move(done));
    ListFiles(*batch, paths);
    if (batch->open == 0) {
        {
            std::lock_guard guard(batch->lock);
            batch->End();
        }
        Report(batch);
        return;
    }

    StartThreads(batch);
    // The bound of the whole command: what has not answered by then is given up.
    QTimer::singleShot(StalledFiles::Bound, batch->receiver, [batch] {
        {
            std::lock_guard guard(batch->lock);
            if (!batch->End())
                return;
            GiveUp(*batch);
        }
        Report(batch);
    });
}
