// A project handed over by a later start of the program.
#include "MainUnit.h"

#include "Cexectable.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <array>
#include <functional>
#include <memory>

namespace {

// Runs step once the modal widget has closed (a dialog's finished) or gone. Queued, so the
// code that showed the dialog has gone on with its answer before step runs.
void AfterModalCloses(QWidget* modal, QObject* context, std::function<void()> step) {
    auto links = std::make_shared<std::array<QMetaObject::Connection, 2>>();
    auto once = [links, context, step = std::move(step)] {
        for (const QMetaObject::Connection& link : *links)
            QObject::disconnect(link);
        QMetaObject::invokeMethod(context, step, Qt::QueuedConnection);
    };
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        (*links)[0] = QObject::connect(dialog, &QDialog::finished, context, once);
    (*links)[1] = QObject::connect(modal, &QObject::destroyed, context, once);
}

// A later start wants the window: out of the task bar and in front. A test-run window
// belongs to it and stays above it.
void ComeForward(QWidget& window) {
    if (window.isMinimized())
        window.showNormal();
    window.raise();
    window.activateWindow();
}

} // namespace

void TfrmMain::OpenCopyDataPath(const QString& path) {
    // Whatever it names, even nothing, a later start was meant to show this window.
    ComeForward(*this);
    // Busy with an audition, a test run or a save: the hand-over is dropped.
    if (auditionOwner->IsBusy() || TestRunWindow() || IsSaving())
        return;
    const QFileInfo file(path);
    if (!file.isAbsolute() || !file.isFile() || file.suffix().toLower() != QLatin1String("tmv"))
        return;
    // A dialog is open: the project waits until it is closed (and asks again, for the next).
    if (QWidget* modal = QApplication::activeModalWidget()) {
        AfterModalCloses(modal, this, [this, path] { OpenCopyDataPath(path); });
        return;
    }
    const auto load = [this, path = file.absoluteFilePath()] {
        LoadProject(path);
        // The questions and messages of the load may have taken the front.
        ComeForward(*this);
    };
    // A restricted user cannot save: nothing is asked.
    if (online->Restricted())
        load();
    else
        ConfirmSaveChanges(load);
}
