// A project handed over by a later start of the program.
#include "MainUnit.h"

#include "Cexectable.h"
#include "ExecuteUnit.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <array>
#include <functional>
#include <memory>
#include <utility>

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
    const QFileInfo file(path);
    if (!file.isAbsolute() || !file.isFile() || file.suffix().toLower() != QLatin1String("tmv"))
        return;
    // The later start has said that the project is taken: it is kept until the window can
    // open it, never dropped.
    handOvers.append(file.absoluteFilePath());
    OpenHandOvers();
}

bool TfrmMain::TakesHandOvers() const {
    return !closeDecided && !closeQuerying && !closeAfterSave && !destroyed;
}

void TfrmMain::RetryHandOvers() {
    if (handOvers.isEmpty() || std::exchange(handOversQueued, true))
        return;
    // Queued: the event that freed the window has finished its own work first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            handOversQueued = false;
            OpenHandOvers();
        },
        Qt::QueuedConnection);
}

void TfrmMain::OpenHandOvers() {
    if (handOvers.isEmpty() || closeDecided)
        return;
    // Busy with an audition, a test run, a save or an open waiting for the service: the
    // project waits for the end of it (RetryHandOvers).
    if (auditionOwner->IsBusy() || IsSaving() || openPending)
        return;
    if (TfrmExecute* execute = TestRunWindow()) {
        connect(execute, &QObject::destroyed, this, &TfrmMain::RetryHandOvers,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
        return;
    }
    // A dialog is open: the project waits until it is closed (and asks again, for the next).
    if (QWidget* modal = QApplication::activeModalWidget()) {
        AfterModalCloses(modal, this, [this] { OpenHandOvers(); });
        return;
    }
    const QString path = handOvers.takeFirst();
    const auto load = [this, path] {
        LoadProject(path);
        // The questions and messages of the load may have taken the front.
        ComeForward(*this);
    };
    // A restricted user cannot save: nothing is asked.
    if (online->Restricted())
        load();
    else
        ConfirmSaveChanges(load);
    RetryHandOvers();
}
