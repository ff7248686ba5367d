#pragma once

#include "WaveHeaderCheck.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QObject;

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

    // At most this many files are read at once; the others wait for a free thread within
    // the same bound.
    static constexpr int MaxThreads = 16;

    // Checks paths and calls done once, on context's thread, with a result for each path in
    // the order given: as soon as all have answered, else when the bound is over. Nothing is
    // called when context is gone by then. Returns at once.
    static void Start(const QStringList& paths, QObject* context, Done done);
};
