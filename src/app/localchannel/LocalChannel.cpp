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
// may be part of a name); the first instance answers one byte once it has it.
constexpr char Ack = '1';
constexpr char End = '\0';
// Far above any path the system can open; a sender past it is not a later start.
constexpr qint64 MostBytes = 1 << 20;

int Remaining(const QDeadlineTimer& deadline) {
    return int(std::max<qint64>(1, deadline.remainingTime()));
}

bool IsAbstractName(const QString& address) {
    return !address.startsWith(QLatin1Char('/'));
}

// Whether the process at the other end of a connected socket runs as this user. A name in
// the abstract namespace has no file whose permissions keep other users out, and another
// user may have taken it first: neither end trusts the other before this.
bool SameUser(qintptr descriptor) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           peer.uid == ::getuid();
}

} // namespace

extern "C" void* tamvik_channel_listen(const char* address, LocalChannelReceived received, void* context,
                                       char* error, int errorSize) {
    const QString name = QString::fromUtf8(address);
    auto* server = new QLocalServer;
    if (IsAbstractName(name)) {
        server->setSocketOptions(QLocalServer::AbstractNamespaceOption);
    } else {
        // The caller holds the lock: a socket file left behind belongs to no one.
        QLocalServer::removeServer(name);
        server->setSocketOptions(QLocalServer::UserAccessOption);
    }
    QObject::connect(server, &QLocalServer::newConnection, server, [server, received, context] {
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            if (!SameUser(socket->socketDescriptor())) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer, received, context] {
                buffer->append(socket->readAll());
                const qsizetype end = buffer->indexOf(End);
                if (end < 0) {
                    if (buffer->size() > MostBytes)
                        socket->abort();
                    return;
                }
                buffer->truncate(end);
                socket->write(&Ack, 1);
                socket->flush();
                socket->disconnectFromServer();
                received(context, buffer->constData());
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

extern "C" int tamvik_channel_hand_over(const char* address, const char* utf8Path, int timeoutMs) {
    const QString name = QString::fromUtf8(address);
    QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    if (IsAbstractName(name))
        socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    // The first instance listens only once its window is up: try again for a while.
    for (;;) {
        socket.connectToServer(name);
        if (socket.waitForConnected(Remaining(deadline)))
            break;
        if (deadline.hasExpired())
            return 0;
        QThread::msleep(50);
    }
    // The project's path is for this user's program only.
    if (!SameUser(socket.socketDescriptor()))
        return 0;
    socket.write(QByteArray(utf8Path) + End);
    if (!socket.waitForBytesWritten(Remaining(deadline)))
        return 0;
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(Remaining(deadline)))
            return 0;
    }
    char answer = 0;
    return socket.read(&answer, 1) == 1 && answer == Ack ? 1 : 0;
}
