#pragma once

#include <QString>

#include <functional>

// A seam for tests: called on the reading thread before each open and each read of a WAV
// file, with its path and the bytes asked (for an open, those of its header read). Unset
// in the program. Tests make the reads of one file block, or take a time per request, as
// a disk or a network drive that does not answer, or answers slowly, would.
using FileReadHook = std::function<void(const QString& path, qint64 bytes)>;

// Installs (or, with an empty hook, removes) the hook for the whole process.
void SetFileReadHook(FileReadHook hook);
void CallFileReadHook(const QString& path, qint64 bytes = 0);
