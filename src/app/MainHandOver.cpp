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

void TfrmMain::OpenCopyDataPath(const QString& path, const HandOverReply& reply) {
    // Whatever it names, even nothing, a later start was meant to show this window.
    ComeForward(*this);
    if (path.isEmpty())
        return reply.Tell(true);
    const QFileInfo file(path);
    if (!file.isAbsolute() || !file.isFile() || file.suffix().toLower() != QLatin1String("tmv"))
        return reply.Tell(false);
    // Kept until the window can open it; the later start waits to hear whether it did.
    handOvers.push_back({file.absoluteFilePath(), reply});
    OpenHandOvers();
}

bool TfrmMain::TakesHandOvers() const {
    return !closeDecided && !closeQuerying && !closeAfterSave && !closeQueued && !destroyed;
}

void TfrmMain::RetryHandOvers() {
    if (handOvers.empty() || std::exchange(handOversQueued, true))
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
    // A close under way would end a project opened now: the close says that it did not open.
    if (handOvers.empty() || !TakesHandOvers())
        return;
    // Busy with an audition, a test run or its start, a save or an open waiting for the
    // service: the project waits for the end of it (RetryHandOvers). A start replaced under
    // it would wait for answers about a project no longer open.
    if (auditionOwner->IsBusy() || launcher->Starting() || IsSaving() || openPending)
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
    const HandOver next = handOvers.front();
    handOvers.erase(handOvers.begin());
    // A later start that stopped waiting has said that its project did not open.
    if (!next.reply.Waiting())
        return RetryHandOvers();
    // Cancel in the question about the changes leaves the project unopened: the reply,
    // dropped untold with the question's step, says so.
    const auto load = [this, next] {
        LoadProject(next.path, next.reply);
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
