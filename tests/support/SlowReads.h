#pragma once

// Reads of one stimulus file, or of every file of a folder, from a slow drive (a network drive far away):
// every open and read call of the path takes `perRequest` before it goes on. With requestBytes, the drive
// serves a call in requests of at most that many bytes (a FUSE mount: 128 KiB), each
// taking that time; else a call is one request whatever its size.

#include "FileReadHook.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

namespace tamvik_test {

class SlowReads {
public:
    // The size of a FUSE mount's read requests.
    static constexpr qint64 kFuseRequestBytes = 128 << 10;

    SlowReads(const QString& path, std::chrono::milliseconds perRequest, qint64 requestBytes = 0)
        : SlowReads([path](const QString& read) { return read == path; }, perRequest, requestBytes) {}
    // The reads of every file that `matches` (InFolder: a whole drive).
    SlowReads(std::function<bool(const QString&)> matches, std::chrono::milliseconds perRequest,
              qint64 requestBytes = 0) {
        SetFileReadHook(
            [matches = std::move(matches), perRequest, requestBytes](const QString& read, qint64 bytes) {
                if (!matches(read))
                    return;
                const qint64 requests =
                    requestBytes > 0 ? std::max<qint64>(1, (bytes + requestBytes - 1) / requestBytes) : 1;
                std::this_thread::sleep_for(perRequest * requests);
            });
    }
    ~SlowReads() { SetFileReadHook({}); }
    SlowReads(const SlowReads&) = delete;
    SlowReads& operator=(const SlowReads&) = delete;
};

} // namespace tamvik_test
