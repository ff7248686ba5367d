#pragma once

#include "TestDir.h"

#include <QString>

// A small file system of its own (tmpfs) for one test, so that a write can run out of
// space for real (ENOSPC), as on a full disk. Mounting needs root (CI runs as root); where
// it is refused, isMounted() is false and reason() says why, for GTEST_SKIP. Unmounted
// (lazily, so an open file never keeps it) and removed afterwards.
class FullFileSystem {
public:
    explicit FullFileSystem(qint64 bytes);
    ~FullFileSystem();
    FullFileSystem(const FullFileSystem&) = delete;
    FullFileSystem& operator=(const FullFileSystem&) = delete;

    bool isMounted() const { return m_mounted; }
    QString reason() const { return m_reason; }
    QString path() const { return m_folder; }
    QString file(const QString& name) const { return m_folder + QLatin1Char('/') + name; }

    // Writes a file of the file system (a file there before a test fills it up).
    bool Write(const QString& name, const QByteArray& bytes) const;
    // Fills the file system with a filler file until at most bytes are left (whole
    // blocks); false when that could not be done.
    bool LeaveFree(qint64 bytes);
    // Space left, in bytes.
    qint64 Free() const;
    // Mounts it again read-only, so that every write fails with EROFS.
    bool MakeReadOnly();

private:
    TestDir m_dir;
    QString m_folder;
    bool m_mounted = false;
    QString m_reason;
};
