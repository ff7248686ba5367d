#pragma once

#include <QString>

// The lock that keeps a later start of the program out while a first one runs: an advisory
// lock (flock) on an open descriptor of a file in the runtime folder, held for the life of
// the process. The system drops it with the process however that ends, so nothing found at
// the path (the file of a run that crashed, an empty file, one written on another host, a
// folder) keeps a start out: only a running program holds the lock. A file of the user's
// own is never removed: a start that opened it just before could then lock a file that is
// no longer the one every other start opens. Only the user's own regular file (or folder)
// is locked, never through a link: what else lies at the path (a link, a socket, a pipe,
// another user's file) is replaced by a lock file, so that it can neither let a second
// program run nor let someone else hold the lock. The file is kept 0600, and one of the
// user's that a process of another user holds (opened while others could) is replaced too:
// only a program of the user's own keeps a start out.
class InstanceLock {
public:
    enum class State {
        Held,          // this process holds it
        HeldElsewhere, // another running process holds it
        Unavailable,   // it cannot be made here (Error() says why)
    };

    // Takes the lock at path, in a folder that exists; an empty path (no folder of the
    // user's own could be had) leaves it unavailable.
    explicit InstanceLock(const QString& path);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    State GetState() const { return m_state; }
    QString Path() const { return m_path; }
    // The system's own words for why the lock is unavailable; empty otherwise.
    QString Error() const { return m_error; }

    // How long a start waits for another to finish replacing what lies at the path before
    // it replaces it itself (anyone who may read the folder can hold it up).
    static constexpr int ReplaceWaitMs = 5000;

private:
    void Fail(int error);

    QString m_path;
    int m_fd = -1;
    State m_state = State::Unavailable;
    QString m_error;
};
