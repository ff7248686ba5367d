#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QtMessageReceiver;

// Copies one stimulus file at a time on a worker thread, so that the window keeps
// answering while a long copy runs: into the work folder, or out to a folder the user keeps. Progress and the
// end come back as calls on the window's thread as posted messages, in the order the worker made them; a
// cancel is heard at the copy's next chunk. The stimulus list owns it; Stop (and the destructor) waits for
// the worker within StopBound. A worker whose read or write does not return by then (a drive that stopped
// answering) is given up: it puts nothing in place once it goes on, removes its partial file and ends on
// its own, so a close never waits on a drive.
class StimulusCopier : public QObject {
public:
    using Progress = std::function<void(qint64 copied, qint64 total)>;
    // copied: every byte is at dest; false after a failure or a cancel. error: the failure's
    // errno (ECANCELED after a cancel), 0 when copied.
    using Done = std::function<void(bool copied, int error)>;
    // A copy into the work folder replaces a stale file of the name and needs no fsync (the
    // folder is scratch); one out to the user's folder never replaces a file and is on the
    // disk before it appears.
    enum class Target { WorkFolder, UserFolder };

    explicit StimulusCopier(QObject* parent) : QObject(parent) {}
    ~StimulusCopier() override;
    StimulusCopier(const StimulusCopier&) = delete;
    StimulusCopier& operator=(const StimulusCopier&) = delete;

    // Copies source to dest through a temporary file beside it (nothing is left behind
    // when the copy fails). One copy at a time: a running one is stopped first.
    void Start(const QString& source, const QString& dest, Target target, Progress progress, Done done);
    // Asks the running copy to stop; its Done still comes.
    void Cancel() {
        if (job)
            job->cancelled = true;
    }
    // Stops the running copy, waiting for the worker at most StopBound; no Done or progress
    // comes for it.
    void Stop();

    static const std::chrono::milliseconds StopBound;

private:
    void OnReport(uint32_t msg, intptr_t wParam, intptr_t lParam);
    // Lets go of this copy's receiver: nothing it still holds is delivered.
    void Release();

    // Shared with the worker, which may outlive a Stop that gave it up.
    struct Job {
        std::atomic<bool> cancelled{false};
        std::mutex lock;
        std::condition_variable changed;
        bool ended = false;
    };

    std::thread worker;
    std::shared_ptr<Job> job;
    QtMessageReceiver* reports = nullptr; // the running copy's
    Progress progress;
    Done done;
};
