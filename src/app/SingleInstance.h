#pragma once

#include "InstanceLock.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

// One running program per user. The first start holds the lock (InstanceLock) and, once
// its window is up, listens on a local socket beside it; a later start finds the lock
// taken and hands the project file of its command line to the first, which opens it.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // Takes the lock in folder, where the socket lives too (RuntimeFolder()).
    explicit SingleInstance(const QString& folder, QObject* parent = nullptr);
    // With the lock (at LockPath()) taken before.
    explicit SingleInstance(std::unique_ptr<InstanceLock> lock, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the first: it holds the lock, or the lock cannot be made
    // (then standard error says why).
    bool IsFirst() const { return m_lock->GetState() != InstanceLock::State::HeldElsewhere; }
    // The first instance starts taking hand-overs. False when it cannot: without the lock
    // (a later start is a first one as well), or when the socket module or the socket is
    // missing; standard error then says, once, that later starts cannot hand over.
    bool Listen();

    // A later start: sends the path (empty when it names no project) to the first in
    // folder and waits until it has taken it. False when no running instance answered (it
    // may still be starting, or be gone).
    static bool HandOver(const QString& folder, const QString& path, int timeoutMs = 5000);

    static QString LockPath(const QString& folder);
    // Where the first in folder listens: the socket file beside the lock, or, where its
    // path is too long for a socket's address, a name in the abstract namespace (a path
    // starts with '/', a name never does).
    static QString SocketAddress(const QString& folder);
    // $XDG_RUNTIME_DIR; where that is not set, a folder of this machine in the settings
    // folder. A home shared between machines must not share it: the lock of a program on
    // one machine would keep the others out, and their sockets would replace each other.
    static QString RuntimeFolder();
    // The absolute path of the first argument (after the program) that names an existing
    // file with the extension .tmv in any case; empty when none does.
    static QString FirstProjectArgument(const QStringList& arguments);

signals:
    // The first instance received a path from a later start; empty when it named none.
    void pathReceived(const QString& path);

private:
    std::unique_ptr<InstanceLock> m_lock;
    void* m_server = nullptr; // the socket module's server
    bool m_cannotListen = false;
};
