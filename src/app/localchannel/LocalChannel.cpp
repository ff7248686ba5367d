#include "LocalChannel.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The path goes as UTF-8 ended by a zero byte, the one byte no path holds (a line feed
// may be part of a name). The first answers Ready once it has it, and opens it only on the
// later start's Go, which goes only when Ready came within the later start's wait: a later
// start whose wait ran out closes instead and says that the project was not handed over,
// and the first, answering later, drops it. Either way what the later start says holds.
constexpr char End = '\0';
constexpr char Ready = '2';
constexpr char Go = 'g';
// The answer of an earlier program, which opens the path as it answers.
constexpr char Taken = '1';
// Far above any path the system can open; a sender past it is not a later start.
constexpr qint64 MostBytes = 1 << 20;
// Go is one byte into an empty socket: it goes at once unless the first has ended.
constexpr int GoMs = 5000;

int Remaining(const QDeadlineTimer& deadline) {
    return int(std::max<qint64>(1, deadline.remainingTime()));
}

// Whether the process at the other end of a connected socket runs as this user. The socket
// lies in a folder of the user's own, but a runtime folder others may read could still be
// reached: neither end trusts the other before this.
bool SameUser(qintptr descriptor) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           peer.uid == ::getuid();
}

// What a first has of one later start's hand-over.
struct Incoming {
    QByteArray bytes;
    qsizetype end = -1; // of the path, once it is whole
    bool answered = false;
};

} // namespace

extern "C" void* tamvik_channel_listen(const char* address, LocalChannelReceived received, void* context,
                                       char* error, int errorSize) {
    const QString name = QString::fromUtf8(address);
    auto* server = new QLocalServer;
    // The caller holds the lock: a socket file left behind belongs to no one.
    QLocalServer::removeServer(name);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(server, &QLocalServer::newConnection, server, [server, received, context] {
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            if (!SameUser(socket->socketDescriptor())) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            auto incoming = std::make_shared<Incoming>();
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, incoming, received, context] {
                if (incoming->answered)
                    return;
                incoming->bytes.append(socket->readAll());
                if (incoming->end < 0) {
                    incoming->end = incoming->bytes.indexOf(End);
                    if (incoming->end < 0) {
                        if (incoming->bytes.size() > MostBytes)
                            socket->abort();
                        return;
                    }
                    socket->write(&Ready, 1);
                    socket->flush();
                }
                // The later start's word; a later start that gave up sends none and closes.
                if (incoming->bytes.size() <= incoming->end + 1)
                    return;
                const bool go = incoming->bytes.at(incoming->end + 1) == Go;
                const QByteArray path = incoming->bytes.left(incoming->end);
                incoming->answered = true;
                socket->disconnectFromServer();
                if (go)
                    received(context, path.constData());
            });
        }
    });
    if (!server->listen(name)) {
        if (errorSize > 0)
            std::snprintf(error, size_t(errorSize), "%s", server->errorString().toUtf8().constData());
        delete server;
        return nullptr;
    }
    return server;
}

extern "C" void tamvik_channel_close(void* server) {
    auto* s = static_cast<QLocalServer*>(server);
    if (!s)
        return;
    s->close();
    delete s;
}

extern "C" int tamvik_channel_hand_over(const char* address, const char* utf8Path, int connectMs,
                                        int answerMs) {
    const QString name = QString::fromUtf8(address);
    QLocalSocket socket;
    // The first instance listens only once its window is up: try again for a while.
    const QDeadlineTimer connecting(connectMs);
    for (;;) {
        socket.connectToServer(name);
        if (socket.waitForConnected(Remaining(connecting)))
            break;
        if (connecting.hasExpired())
            return 0;
        QThread::msleep(50);
    }
    // The project's path is for this user's program only.
    if (!SameUser(socket.socketDescriptor()))
        return 0;
    // A first that is busy or stopped has the path once it reads, but opens it only on Go.
    const QDeadlineTimer answering(answerMs);
    socket.write(QByteArray(utf8Path) + End);
    if (!socket.waitForBytesWritten(Remaining(answering)))
        return 0;
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(Remaining(answering)))
            return 0;
    }
    char answer = 0;
    if (socket.read(&answer, 1) != 1)
        return 0;
    if (answer == Taken)
        return 1;
    if (answer != Ready)
        return 0;
    socket.write(&Go, 1);
    return socket.waitForBytesWritten(GoMs) ? 1 : 0;
}
