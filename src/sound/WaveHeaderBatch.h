#pragma once

#include "WaveHeaderCheck.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The header checks of one command that takes many files (a test start, a drop of files,
// an audition of several stimuli): the files are checked side by side on threads of their
// own, and the command waits for them all together at most StalledFiles::Bound, so a drive
// that stops answering costs the command one bound, not one per file, and never holds the
// caller's thread. A file whose check overran counts as stalled until its read returns
// (StalledFiles): a later command skips it at once, so each stalled file keeps at most one
// thread.
class WaveHeaderBatch {
public:
    // What the check of one file found; fit is NoAnswer for a file whose check did not end
    // within the bound (or was stalled already).
    struct Result {
        QString path;
        WaveFileFit fit = WaveFileFit::NoAnswer;
        WaveFileFacts facts;
    };
    using Done = std::function<void(const std::vector<Result>& results)>;

    // What a request is made for: the open project (CProject::Identity) and what of it the
    // owner has in hand (the stimulus shown, the copy under way; 0 for the project as a
    // whole).
    struct Subject {
        uint64_t project = 0;
        uint64_t item = 0;
        bool operator==(const Subject&) const = default;
    };

    // One kind of request of one owner (the card's new file, the list's drop, the first
    // stimulus's rate, ...), held by the owner as a member on the thread that starts the
    // checks. An answer reaches its caller only when its request is the latest one started
    // through it, what the owner has in hand (now) is still what the request was made for,
    // and the owner still holds it; any other answer is dropped here, so no caller ever
    // sees one.
    class Requests {
    public:
        explicit Requests(std::function<Subject()> now);
        ~Requests();
        Requests(const Requests&) = delete;
        Requests& operator=(const Requests&) = delete;
        // The owner answered a request of this kind without a check: no earlier answer is
        // wanted.
        void Drop();

    private:
        friend class WaveHeaderBatch;
        struct Latest;
        std::shared_ptr<Latest> m_latest;
    };

    // At most this many files are read at once; the others wait for a free thread within
    // the same bound.
    static constexpr int MaxThreads = 16;

    // Checks paths as the latest request of kind and calls done once, on the caller's
    // thread, with a result for each path in the order given: as soon as all have answered,
    // else when the bound is over; not at all when the answer is stale by then (see
    // Requests). Returns at once.
    static void Start(Requests& kind, const QStringList& paths, Done done);
};
