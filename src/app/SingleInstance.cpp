#include "SingleInstance.h"

#include "LocalChannel.h"
#include "OptionIni.h"
#include "SharedLibrary.h"
#include "SocketReach.h"
#include "WorkFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSysInfo>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString SocketName = QStringLiteral("tamvik.socket");

QString FolderOf(const InstanceLock& lock) {
    return QFileInfo(lock.Path()).path();
}

struct Channel {
    decltype(&tamvik_channel_listen) listen = nullptr;
    decltype(&tamvik_channel_close) close = nullptr;
    decltype(&tamvik_channel_hand_over) hand_over = nullptr;
    decltype(&tamvik_channel_tell) tell = nullptr;
    decltype(&tamvik_channel_waits) waits = nullptr;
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
               library.Bind("tamvik_channel_hand_over", c.hand_over) &&
               library.Bind("tamvik_channel_tell", c.tell) && library.Bind("tamvik_channel_waits", c.waits);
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

// Whether the folder at path (a link followed) is the user's own and no one else may enter
// it: then no one else can put a lock, a socket or a link in it, nor open the lock to hold it.
bool IsPrivateFolder(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::getuid() && (st.st_mode & 0077) == 0;
}

// Makes the folder at path 0700 (one level), or takes the one there when it is the user's own
// and no link, in a parent that keeps its entries: then only this user can change it.
bool MakeOwnFolder(const QString& path) {
    return workfolder::KeepsItsEntries(QFileInfo(path).path()) && workfolder::EnsureTempBase(path);
}

} // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent)
    : SingleInstance(std::make_unique<InstanceLock>(LockPath(folder)), parent) {}

SingleInstance::SingleInstance(std::unique_ptr<InstanceLock> lock, QObject* parent)
    : QObject(parent), m_lock(std::move(lock)) {
    // Only a lock that another process holds tells of a running program. One that cannot
    // be made at all must not keep the program from opening: this start goes on as the
    // first, without taking hand-overs.
    if (m_lock->GetState() == InstanceLock::State::Unavailable && m_lock->Path().isEmpty())
        std::fprintf(stderr, "tamvik: the single-instance lock cannot be made (%s); starting without it\n",
                     qPrintable(m_lock->Error()));
    else if (m_lock->GetState() == InstanceLock::State::Unavailable)
        std::fprintf(stderr, "tamvik: the single-instance lock %s cannot be made (%s); starting without it\n",
                     QFile::encodeName(m_lock->Path()).constData(), qPrintable(m_lock->Error()));
}

SingleInstance::~SingleInstance() {
    // Before the folder it is reached through closes: the socket file is removed through it.
    if (m_server)
        LoadChannel()->close(m_server);
}

bool SingleInstance::Listen() {
    // The socket belongs to the lock's holder: without the lock it may be another's.
    if (m_lock->GetState() != InstanceLock::State::Held || m_cannotListen)
        return false;
    if (m_server)
        return true;
    m_reach = std::make_unique<SocketReach>(FolderOf(*m_lock), SocketName);
    const QString address = m_reach->Address();
    QString why = m_reach->Error();
    const Channel* channel = address.isEmpty() ? nullptr : LoadChannel(&why);
    if (channel) {
        char error[512] = {};
        m_server = channel->listen(
            address.toUtf8().constData(),
            [](void* self) {
                const auto* instance = static_cast<SingleInstance*>(self);
                return !instance->m_taking || instance->m_taking() ? 1 : 0;
            },
            [](void* self, const char* path, long long handOver) {
                auto* instance = static_cast<SingleInstance*>(self);
                // The window may keep the reply past this object: it then tells no one.
                const QPointer<SingleInstance> alive(instance);
                const HandOverReply reply(
                    [alive, handOver](bool opened) {
                        if (alive && alive->m_server)
                            LoadChannel()->tell(alive->m_server, handOver, opened ? 1 : 0);
                    },
                    [alive, handOver] {
                        return alive && alive->m_server &&
                               LoadChannel()->waits(alive->m_server, handOver) == 1;
                    });
                emit instance->pathReceived(QString::fromUtf8(path), reply);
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
                 QFile::encodeName(SocketPath(FolderOf(*m_lock))).constData(), why.toUtf8().constData());
    m_reach.reset();
    return false;
}

bool SingleInstance::HandOver(const QString& folder, const QString& path, int connectMs, int answerMs,
                              int openMs) {
    const Channel* channel = LoadChannel();
    const SocketReach reach(folder, SocketName);
    return channel && !reach.Address().isEmpty() &&
           channel->hand_over(reach.Address().toUtf8().constData(), path.toUtf8().constData(), connectMs,
                              answerMs, openMs) == 1;
}

QString SingleInstance::SocketPath(const QString& folder) {
    return QDir(folder).filePath(SocketName);
}

QString SingleInstance::LockPath(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral("tamvik.lock"));
}

QString SingleInstance::RuntimeFolder(QString* note) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        if (QDir::isAbsolutePath(runtime) && IsPrivateFolder(runtime))
            return runtime;
        if (note)
            *note = QStringLiteral("XDG_RUNTIME_DIR (%1) is not a folder of this user's own that no one else "
                                   "may enter")
                        .arg(runtime);
    }
    if (const QString settings = SettingsFolderPath(); !settings.isEmpty() && CreateSettingsFolder()) {
        QString host = QSysInfo::machineHostName();
        host.replace(QLatin1Char('/'), QLatin1Char('_'));
        const QString folder = QDir(settings).filePath(QStringLiteral("run-") + host);
        if (MakeOwnFolder(folder))
            return folder;
    }
    // The temporary folder is everyone's: only the user's own folder in it will do, the one
    // that holds the project work folders too.
    const QString temporary = QDir::cleanPath(workfolder::TempBasePath());
    if (!temporary.isEmpty() && MakeOwnFolder(temporary))
        return temporary;
    return {};
}

QString SingleInstance::FirstProjectArgument(const QStringList& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QFileInfo file(arguments.at(i));
        if (file.isFile() && file.suffix().toLower() == QLatin1String("tmv"))
            return file.absoluteFilePath();
    }
    return {};
}
