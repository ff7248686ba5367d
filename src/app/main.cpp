#include "FileSizeSignal.h"
#include "MainUnit.h"
#include "SingleInstance.h"
#include "StartupHeap.h"
#include "TamvikApplication.h"

#include <QCoreApplication>
#include <exception>

namespace {

// Every later start brings the running window forward: the project its arguments name
// goes with it, or an empty path when they name none. True when the first took it and
// nothing is left to say; a start without arguments still says that the program runs.
bool HandOver(SingleInstance& instance, const QStringList& arguments) {
    const bool taken = instance.HandOver(SingleInstance::FirstProjectArgument(arguments));
    return taken && arguments.size() > 1;
}

enum class LaterStart { No, HandedOver, Refused };

// A later start hands its project over before the window system starts: a plain
// application object and the local socket are all that takes.
LaterStart HandOverEarly(int& argc, char** argv, const QString& folder) {
    if (!SingleInstance::OtherIsRunning(folder))
        return LaterStart::No;
    QCoreApplication core(argc, argv);
    SingleInstance instance(folder);
    if (instance.IsFirst())
        return LaterStart::No; // the other one ended meanwhile
    return HandOver(instance, core.arguments()) ? LaterStart::HandedOver : LaterStart::Refused;
}

} // namespace

int main(int argc, char** argv) {
    IgnoreFileSizeSignal();
    ReserveStartupHeap();
    const QString folder = SingleInstance::RuntimeFolder();
    const LaterStart later = HandOverEarly(argc, argv, folder);
    if (later == LaterStart::HandedOver)
        return 0;
    int result = 0;
    {
        TamvikApplication app(argc, argv);
        if (later == LaterStart::Refused) {
            TamvikApplication::ShowAlreadyRunning();
        } else if (SingleInstance instance(folder); !instance.IsFirst()) {
            if (!HandOver(instance, app.arguments()))
                TamvikApplication::ShowAlreadyRunning();
        } else {
            try {
                TfrmMain frmMain;
                QObject::connect(&instance, &SingleInstance::pathReceived, &frmMain,
                                 &TfrmMain::OpenCopyDataPath);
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
    }
    return result;
}
