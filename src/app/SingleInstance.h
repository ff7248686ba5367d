#pragma once

#include "HandOverReply.h"
#include "InstanceLock.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class SocketReach;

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
    // Whether the first takes a later start's project now (it always does unless set); one
    // it would not take is refused, and the later start says so.
    void SetTaking(std::function<bool()> taking) { m_taking = std::move(taking); }

    // A later start: sends the path (empty when it names no project) to the first in
    // folder. It looks for a first that listens within connectMs (it may still be
    // starting); once the path is sent it waits answerMs for the first to take it, and a
    // first that answers later drops it; then openMs for the first to open it, and a first
    // that could open it only later does not. True when the project is open in the first;
    // false when it is not and never will be.
    static bool HandOver(const QString& folder, const QString& path, int connectMs = ConnectMs,
                         int answerMs = AnswerMs, int openMs = OpenMs);
    static constexpr int ConnectMs = 5000;
    // Long enough for a program busy with a large project.
    static constexpr int AnswerMs = 30000;
    // A save, an audition or a question the user answers ends well within this; a test run
    // may not: the later start then says that its project did not open.
    static constexpr int OpenMs = 600000;

    static QString LockPath(const QString& folder);
    // The socket file beside the lock, where the first in folder listens.
    static QString SocketPath(const QString& folder);
    // A folder of this user's own that no one else may enter, made when missing:
    // $XDG_RUNTIME_DIR where it is such a folder; otherwise one of this machine in the
    // settings folder (a home shared between machines must not share it: the lock of a
    // program on one machine would keep the others out, and their sockets would replace
    // each other); without a settings folder, one of the user's in the temporary folder.
    // Empty when none can be had. note, when given, says why XDG_RUNTIME_DIR was passed
    // over.
    static QString RuntimeFolder(QString* note = nullptr);
    // The absolute path of the first argument (after the program) that names an existing
    // file with the extension .tmv in any case; empty when none does.
    static QString FirstProjectArgument(const QStringList& arguments);

signals:
    // The first instance received a path from a later start; empty when it named none.
    // The later start waits on reply to hear whether its project opened.
    void pathReceived(const QString& path, const HandOverReply& reply);

private:
    std::unique_ptr<InstanceLock> m_lock;
    std::unique_ptr<SocketReach> m_reach; // held while the server listens through it
    void* m_server = nullptr;             // the socket module's server
    bool m_cannotListen = false;
    std::function<bool()> m_taking;
};
