#include "LocalChannel.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// The path goes as UTF-8 ended by a zero byte, the one byte no path holds (a line feed
// may be part of a name). The first answers Ready once it has it and will take it (else
// Refused), and takes it only on the later start's Go, which goes only when Ready came
// within the later start's wait: a later start whose wait ran out closes instead and says
// that the project was not handed over, and the first, answering later, drops it. Once
// the first has opened the project, or knows it will not, it says Opened or NotOpened; a
// later start that stopped waiting before has closed, and the first then does not open
// it. Either way what the later start says holds.
constexpr char End = '\0';
constexpr char Ready = '2';
constexpr char Go = 'g';
constexpr char Opened = 'o';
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

// Connections served at once: far more than starts that come together, far fewer than the
// descriptors a process may hold, so that no client can starve the program of them.
constexpr int MostConnections = 32;
// A later start sends its path and its word at once; one silent this long is not a later
// start that still wants to hand over.
constexpr int IdleMs = 10000;
// The first will not open the path (its window is closing): the later start says so.
constexpr char Refused = '0';

// The bytes waiting in the kernel for a descriptor, not yet read.
int Unread(qintptr descriptor) {
    int bytes = 0;
    return ::ioctl(int(descriptor), FIONREAD, &bytes) == 0 ? bytes : 0;
}

class Server {
public:
    Server(const QString& name, LocalChannelOffered offered, LocalChannelReceived received, void* context)
        : m_name(name), m_offered(offered), m_received(received), m_context(context) {
        m_server.setSocketOptions(QLocalServer::UserAccessOption);
        QObject::connect(&m_server, &QLocalServer::newConnection, &m_server, [this] { Accept(); });
    }

    void Tell(long long handOver, bool opened) {
        for (const Connection& c : m_open) {
            if (c.handOver != handOver)
                continue;
            c.socket->write(opened ? &Opened : &Refused, 1);
            c.socket->flush();
            c.socket->disconnectFromServer();
            return;
        }
    }

    bool Waits(long long handOver) const {
        return std::any_of(m_open.begin(), m_open.end(), [&](const Connection& c) {
            return c.handOver == handOver && c.socket->state() == QLocalSocket::ConnectedState;
        });
    }
    ~Server() {
        // Unanswered: a later start then says that it did not hand over.
        for (const Connection& c : m_open) {
            QObject::disconnect(c.socket, nullptr, nullptr, nullptr);
            delete c.socket;
        }
        m_open.clear();
        m_server.close();
    }

    bool Listen(QString& error) {
        // The caller holds the lock: a socket file left behind belongs to no one.
        QLocalServer::removeServer(m_name);
        if (m_server.listen(m_name))
            return true;
        error = m_server.errorString();
        return false;
    }

private:
    struct Connection {
        QLocalSocket* socket;
        std::shared_ptr<Incoming> incoming;
        long long handOver = 0; // once the later start said Go: it waits to be told
    };

    void Accept() {
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            if (!SameUser(socket->socketDescriptor())) {
                Drop(socket);
                continue;
            }
            if (m_open.size() >= MostConnections)
                Drop(Crowded());
            Serve(socket);
        }
        KeepListening();
    }

    // The connection to end for a new one: the oldest that has sent nothing, else the oldest.
    QLocalSocket* Crowded() const {
        for (const Connection& c : m_open)
            if (c.incoming->bytes.isEmpty() && Unread(c.socket->socketDescriptor()) == 0)
                return c.socket;
        return m_open.front().socket;
    }

    void Serve(QLocalSocket* socket) {
        auto incoming = std::make_shared<Incoming>();
        m_open.push_back({socket, incoming});
        QObject::connect(socket, &QLocalSocket::disconnected, socket, [this, socket] { Drop(socket); });
        auto* idle = new QTimer(socket);
        idle->setSingleShot(true);
        const auto step = [this, socket, incoming, idle] {
            if (incoming->answered)
                return;
            idle->start(IdleMs);
            incoming->bytes.append(socket->readAll());
            if (incoming->end < 0) {
                incoming->end = incoming->bytes.indexOf(End);
                if (incoming->end < 0) {
                    if (incoming->bytes.size() > MostBytes)
                        Drop(socket);
                    return;
                }
                const bool taken = m_offered(m_context) == 1;
                socket->write(taken ? &Ready : &Refused, 1);
                socket->flush();
                if (!taken) {
                    incoming->answered = true;
                    socket->disconnectFromServer();
                    return;
                }
            }
            // The later start's word; a later start that gave up sends none and closes.
            if (incoming->bytes.size() <= incoming->end + 1)
                return;
            const bool go = incoming->bytes.at(incoming->end + 1) == Go;
            const QByteArray path = incoming->bytes.left(incoming->end);
            incoming->answered = true;
            idle->stop();
            if (!go) {
                socket->disconnectFromServer();
                return;
            }
            const long long handOver = ++m_handOvers;
            for (Connection& c : m_open)
                if (c.socket == socket)
                    c.handOver = handOver;
            m_received(m_context, path.constData(), handOver);
        };
        QObject::connect(socket, &QLocalSocket::readyRead, socket, step);
        QObject::connect(idle, &QTimer::timeout, socket, [this, socket, incoming, step] {
            // A program stopped for a while finds what came meanwhile still unread.
            const qsizetype before = incoming->bytes.size();
            if (Unread(socket->socketDescriptor()) > 0)
                socket->waitForReadyRead(0);
            step();
            if (!incoming->answered && incoming->bytes.size() == before)
                Drop(socket);
        });
        idle->start(IdleMs);
        // Bytes that came with the connection.
        if (socket->bytesAvailable() > 0)
            step();
    }

    void Drop(QLocalSocket* socket) {
        if (!socket)
            return;
        m_open.erase(std::remove_if(m_open.begin(), m_open.end(),
                                    [socket](const Connection& c) { return c.socket == socket; }),
                     m_open.end());
        QObject::disconnect(socket, nullptr, nullptr, nullptr);
        socket->abort();
        socket->deleteLater();
        KeepListening();
    }

    // Qt closes a server whose accept fails (no descriptor left, say) and says nothing: it is
    // opened again as soon as that is seen, so hand-overs never end for good.
    void KeepListening() {
        if (m_server.isListening() && m_server.socketDescriptor() >= 0)
            return;
        m_server.close();
        QString error;
        if (!Listen(error))
            std::fprintf(stderr, "tamvik: cannot listen again for hand-overs at %s (%s)\n",
                         QFile::encodeName(m_name).constData(), error.toUtf8().constData());
    }

    QLocalServer m_server;
    QString m_name;
    LocalChannelOffered m_offered;
    LocalChannelReceived m_received;
    void* m_context;
    std::vector<Connection> m_open; // oldest first
    long long m_handOvers = 0;      // the hand-overs taken, the number of the last
};

} // namespace

extern "C" void* tamvik_channel_listen(const char* address, LocalChannelOffered offered,
                                       LocalChannelReceived received, void* context, char* error,
                                       int errorSize) {
    auto server = std::make_unique<Server>(QString::fromUtf8(address), offered, received, context);
    QString why;
    if (!server->Listen(why)) {
        if (errorSize > 0)
            std::snprintf(error, size_t(errorSize), "%s", why.toUtf8().constData());
        return nullptr;
    }
    return server.release();
}

extern "C" void tamvik_channel_close(void* server) {
    delete static_cast<Server*>(server);
}

extern "C" void tamvik_channel_tell(void* server, long long handOver, int opened) {
    static_cast<Server*>(server)->Tell(handOver, opened == 1);
}

extern "C" int tamvik_channel_waits(void* server, long long handOver) {
    return static_cast<Server*>(server)->Waits(handOver) ? 1 : 0;
}

extern "C" int tamvik_channel_hand_over(const char* address, const char* utf8Path, int connectMs,
                                        int answerMs, int openMs) {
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
    if (!socket.waitForBytesWritten(GoMs))
        return 0;
    // The project is the user's only once it is open: a first that ends, closes its window
    // or will not open it says so, or closes the connection.
    const QDeadlineTimer opening(openMs);
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(Remaining(opening)))
            return 0;
    }
    return socket.read(&answer, 1) == 1 && answer == Opened ? 1 : 0;
}
