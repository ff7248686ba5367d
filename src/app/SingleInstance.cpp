#include "SingleInstance.h"

#include "LocalChannel.h"
#include "OptionIni.h"
#include "SharedLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <cstdio>

namespace {

QString SocketPath(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral("tamvik.socket"));
}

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

const Channel* LoadChannel() {
    QString error;
    const Channel* channel = tamvik::LoadOnce<Channel, LoadChannelModule>(&error);
    if (!channel)
        qWarning("%s", qPrintable(error));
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
    if (m_lock->GetState() != InstanceLock::State::Held)
        return false;
    if (m_server)
        return true;
    const Channel* channel = LoadChannel();
    if (!channel)
        return false;
    m_server = channel->listen(
        SocketPath(FolderOf(*m_lock)).toUtf8().constData(),
        [](void* self, const char* path) {
            emit static_cast<SingleInstance*>(self)->pathReceived(QString::fromUtf8(path));
        },
        this);
    return m_server != nullptr;
}

bool SingleInstance::HandOver(const QString& folder, const QString& path, int timeoutMs) {
    const Channel* channel = LoadChannel();
    return channel && channel->hand_over(SocketPath(folder).toUtf8().constData(), path.toUtf8().constData(),
                                         timeoutMs) == 1;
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
