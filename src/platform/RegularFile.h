#pragma once

#include <QByteArray>
#include <QString>

namespace tamvik {

// The most a text file the program reads whole (a settings file, a project entry) may hold:
// a file beyond it is refused instead of filling the memory.
constexpr qint64 MostTextFileBytes = qint64(256) << 20;

// Reads the whole file at path (a symbolic link is followed) when it is a regular file of
// at most maxBytes bytes: bytes := its content and true. Anything else gives false, with why
// in error: a missing file (errno ENOENT then), a named pipe, a device, a socket or a
// folder, or a file larger than maxBytes. Opening never waits for a writer of a named pipe,
// and reading never runs on without end (a link to an endless device).
bool ReadRegularFile(const QString& path, qint64 maxBytes, QByteArray& bytes, QString* error = nullptr);

} // namespace tamvik
