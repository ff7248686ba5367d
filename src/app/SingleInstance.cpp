#include "SingleInstance.h"

#include "LocalChannel.h"
#include "OptionIni.h"
#include "SharedLibrary.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <cstdio>
#include <sys/un.h>
#include <unistd.h>

namespace {

QString FolderOf(const InstanceLock& lock) {
    return QFileInfo(lock.Path()).path();
}

struct Channel {
    decltype(&tamvik_channel_listen) listen = nullptr;
    decltype(&tamvik_channel_close) close = nullptr;
    decltype(&tamvik_channel_hand_over) hand_over = nullptr;
};

// The socket module: installed beside the program's other libraries, or where the build
// made it.
tamvik::LoadedApi<Channel> LoadChannelModule() {
    tamvik::LoadedApi<Channel> l;
    for (const char* name : {"libtamvik_localchannel.so", TAMVIK_LOCALCHANNEL_MODULE}) {
        tamvik::SharedLibrary library({name});
        if (!library.Loaded())
            continue;
        Channel& c = l.api;
        l.ok = library.Bind("tamvik_channel_listen", c.listen) &&
               library.Bind("tamvik_channel_close", c.close) &&
               library.Bind("tamvik_channel_hand_over", c.hand_over);
        if (!l.ok)
            l.error = library.Error();
        return l;
    }
    l.error = QStringLiteral("the local socket module libtamvik_localchannel.so cannot be loaded");
    return l;
}

const Channel* LoadChannel(QString* error = nullptr) {
    QString why;
    const Channel* channel = tamvik::LoadOnce<Channel, LoadChannelModule>(&why);
    if (!channel && error)
        *error = why;
    else if (!channel)
        qWarning("%s", qPrintable(why));
    return channel;
}

} // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent)
    : SingleInstance(std::make_unique<InstanceLock>(LockPath(folder)), parent) {}

SingleInstance::SingleInstance(std::unique_ptr<InstanceLock> lock, QObject* parent)
    : QObject(parent), m_lock(std::move(lock)) {
    // Only a lock that another process holds tells of a running program. One that cannot
    // be made at all must not keep the program from opening: this start goes on as the
    // first, without taking hand-overs.
    if (m_lock->GetState() == InstanceLock::State::Unavailable)
        std::fprintf(stderr, "tamvik: the single-instance lock %s cannot be made (%s); starting without it\n",
                     QFile::encodeName(m_lock->Path()).constData(), qPrintable(m_lock->Error()));
}

SingleInstance::~SingleInstance() {
    if (m_server)
        LoadChannel()->close(m_server);
}

bool SingleInstance::Listen() {
    // The socket belongs to the lock's holder: without the lock it may be another's.
    if (m_lock->GetState() != InstanceLock::State::Held || m_cannotListen)
        return false;
    if (m_server)
        return true;
    const QString address = SocketAddress(FolderOf(*m_lock));
    QString why;
    if (const Channel* channel = LoadChannel(&why)) {
        char error[512] = {};
        m_server = channel->listen(
            address.toUtf8().constData(),
            [](void* self, const char* path) {
                emit static_cast<SingleInstance*>(self)->pathReceived(QString::fromUtf8(path));
            },
            this, error, int(sizeof error));
        why = QString::fromUtf8(error);
    }
    if (m_server)
        return true;
    // Said once: a later start waits for an answer in vain and then says so itself, but
    // only here is the cause known.
    m_cannotListen = true;
    std::fprintf(stderr,
                 "tamvik: cannot take hand-overs at %s (%s); later starts cannot hand their projects over\n",
                 address.toUtf8().constData(), why.toUtf8().constData());
    return false;
}

bool SingleInstance::HandOver(const QString& folder, const QString& path, int timeoutMs) {
    const Channel* channel = LoadChannel();
    return channel && channel->hand_over(SocketAddress(folder).toUtf8().constData(),
                                         path.toUtf8().constData(), timeoutMs) == 1;
}

QString SingleInstance::SocketAddress(const QString& folder) {
    const QString path = QDir(folder).absoluteFilePath(QStringLiteral("tamvik.socket"));
    const QByteArray native = QFile::encodeName(path);
    // Room for Qt's ending zero and, on Linux, the abstract namespace's leading one.
    if (size_t(native.size()) + 2 <= sizeof(sockaddr_un::sun_path))
        return path;
    // Named after the path, so that every start finds the same name and other runtime
    // folders (another host's, a test's) have names of their own.
    const QByteArray hash = QCryptographicHash::hash(native, QCryptographicHash::Sha256).toHex().left(32);
    return QStringLiteral("tamvik-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash));
}

QString SingleInstance::LockPath(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral("tamvik.lock"));
}

QString SingleInstance::RuntimeFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime;
    const QString settings = SettingsFolderPath();
    if (settings.isEmpty())
        return QDir::tempPath();
    QString host = QSysInfo::machineHostName();
    host.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QDir(settings).filePath(QStringLiteral("run-") + host);
}

QString SingleInstance::FirstProjectArgument(const QStringList& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QFileInfo file(arguments.at(i));
        if (file.isFile() && file.suffix().toLower() == QLatin1String("tmv"))
            return file.absoluteFilePath();
    }
    return {};
}
