#pragma once

// Reads of one stimulus file from a slow drive (a network drive far away): every open and
// read call of the path takes `perCall` before it goes on, whatever its size.

#include "FileReadHook.h"

#include <QString>

#include <chrono>
#include <thread>

namespace tamvik_test {

class SlowReads {
public:
    SlowReads(const QString& path, std::chrono::milliseconds perCall) {
        SetFileReadHook([path, perCall](const QString& read) {
            if (read == path)
                std::this_thread::sleep_for(perCall);
        });
    }
    ~SlowReads() { SetFileReadHook({}); }
    SlowReads(const SlowReads&) = delete;
    SlowReads& operator=(const SlowReads&) = delete;
};

} // namespace tamvik_test
