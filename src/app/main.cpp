#include "FileSizeSignal.h"
#include "InstanceLock.h"
#include "MainUnit.h"
#include "OptionIni.h"
#include "SingleInstance.h"
#include "StartupHeap.h"
#include "TamvikApplication.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <exception>
#include <memory>

namespace {

enum class LaterStart { HandedOver, TellRunning, NoAnswer };

// Every later start brings the running window forward: the project its arguments name
// goes with it, or an empty path when they name none. A start without arguments still
// says that the program runs. It is done before the window system starts: a plain
// application object and the local socket are all that takes.
LaterStart HandOverEarly(int& argc, char** argv, const QString& folder, QString& project) {
    QCoreApplication core(argc, argv);
    const QStringList arguments = core.arguments();
    project = SingleInstance::FirstProjectArgument(arguments);
    if (!SingleInstance::HandOver(folder, project))
        return LaterStart::NoAnswer;
    return arguments.size() > 1 ? LaterStart::HandedOver : LaterStart::TellRunning;
}

} // namespace

int main(int argc, char** argv) {
    IgnoreFileSizeSignal();
    ReserveStartupHeap();
    QString note;
    // A settings folder another user could read or change is passed over: said once here.
    if (const QString settings = SettingsFolderPath(&note); !note.isEmpty() && !settings.isEmpty())
        std::fprintf(stderr, "tamvik: %s; the settings are kept in %s instead\n", qPrintable(note),
                     QFile::encodeName(settings).constData());
    else if (!note.isEmpty())
        std::fprintf(stderr, "tamvik: %s; no settings are kept\n", qPrintable(note));
    note.clear();
    const QString folder = SingleInstance::RuntimeFolder(&note);
    if (!note.isEmpty() && !folder.isEmpty())
        std::fprintf(stderr, "tamvik: %s; the single-instance lock is kept in %s instead\n", qPrintable(note),
                     QFile::encodeName(folder).constData());
    else if (!note.isEmpty())
        std::fprintf(stderr, "tamvik: %s\n", qPrintable(note));
    const QString lockPath = folder.isEmpty() ? QString() : SingleInstance::LockPath(folder);
    // Taken once, before anything else, and kept: of two starts at once exactly one holds it.
    auto lock = std::make_unique<InstanceLock>(lockPath);
    if (lock->GetState() == InstanceLock::State::HeldElsewhere) {
        QString project;
        const LaterStart later = HandOverEarly(argc, argv, folder, project);
        if (later == LaterStart::HandedOver)
            return 0;
        // Unanswered, the first may have ended meanwhile: then this start is the first.
        if (later == LaterStart::NoAnswer)
            lock = std::make_unique<InstanceLock>(lockPath);
        if (later == LaterStart::TellRunning || lock->GetState() == InstanceLock::State::HeldElsewhere) {
            TamvikApplication app(argc, argv);
            // The project is not dropped without a word: the user opens it in the running
            // program, and a caller learns that it did not open.
            if (!project.isEmpty()) {
                TamvikApplication::ShowNotHandedOver(project);
                return 1;
            }
            TamvikApplication::ShowAlreadyRunning();
            return 0;
        }
    }
    int result = 0;
    {
        TamvikApplication app(argc, argv);
        SingleInstance instance(std::move(lock));
        try {
            TfrmMain frmMain;
            QObject::connect(&instance, &SingleInstance::pathReceived, &frmMain, &TfrmMain::OpenCopyDataPath);
            instance.SetTaking([&frmMain] { return frmMain.TakesHandOvers(); });
            // Hand-overs are taken once the window is up.
            QObject::connect(&frmMain, &TfrmMain::started, &instance, &SingleInstance::Listen);
            QObject::connect(&frmMain, &TfrmMain::closed, &app, &QCoreApplication::quit,
                             Qt::QueuedConnection);
            frmMain.show();
            result = app.exec();
        } catch (const std::exception& e) {
            // The main window could not be built (no temporary folder, no audio memory).
            TamvikApplication::ShowException(QString::fromLocal8Bit(e.what()));
            result = 1;
        }
    }
    return result;
}
