#pragma once

#include <QString>

#include <functional>

// A seam for tests: called on the writing thread before each write of a project archive,
// with the path of the archive the user chose. Unset in the program. Tests make the writes
// block, as a network drive that stops answering would.
using FileWriteHook = std::function<void(const QString& path)>;

// Installs (or, with an empty hook, removes) the hook for the whole process.
void SetFileWriteHook(FileWriteHook hook);
void CallFileWriteHook(const QString& path);
