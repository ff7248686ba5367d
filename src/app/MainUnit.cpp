// The main window's life: construction and destruction, the message hub (which hands the
// result window's and the test-run window's notices to their owners) and the close query.
#include "MainUnit.h"

#include "ExecuteUnit.h"
#include "ProjectSaver.h"

#include "MainWindowTexts.h"
#include "RunWindowMessages.h"

#include "AsyncServiceClient.h"
#include "CardUnit.h"
#include "Cexectable.h"
#include "ControlFilter.h"
#include "CountEditor.h"
#include "EarlyResizeFilter.h"
#include "Messages.h"
#include "OptionUnit.h"
#include "PrjInfoUnit.h"
#include "QtMessageReceiver.h"
#include "ReferUnit.h"
#include "ShuffleUnit.h"
#include "StringGrid.h"
#include "TextTable.h"
#include "VersionUnit.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <utility>

TfrmMain::TfrmMain(QWidget* owner) : TfrmMain(owner, QCoreApplication::arguments()) {}

TfrmMain::TfrmMain(QWidget* owner, const QStringList& arguments)
    : QMainWindow(owner), commandLine(arguments) {
    setObjectName(QStringLiteral("frmMain"));
    receiver = new QtMessageReceiver(this, this);
    auditionOwner = std::make_unique<Audition>(Shared());
    outputOwner =
        std::make_unique<OutputDevice>(Shared(), static_cast<OutputDevice::Host&>(*this), *auditionOwner);
    // Every play of the audition is on the output of the moment.
    outputOwner->Supply(auditionOwner.get(), [this](const OutputSelection& output) {
        auditionOwner->SetOutput(output, outputOwner->Sound(), outputOwner->WaveRead());
    });
    connect(auditionOwner.get(), &Audition::PhaseChanged, this, &TfrmMain::AuditionPhaseChanged);

    // The command owners come first: the frame places their commands in its menus.
    MakeOwners();
    CreateForm();
    CreateEditorControls();
    auditionOwner->CreateControls(pnlSchedule);
    ConnectShellActions();
    ConnectEditorActions();
    ConnectReferActions();

    CreatePanelCommands();
    ConnectPanelCommands();
    FormCreate();
    ConnectLanguage();
}

TfrmMain::~TfrmMain() {
    // The controls still get events while the base classes take them apart, after this
    // window's members are gone. Before that: edits still open are dropped (there is no
    // project left to take them), and nothing the controls do reaches this window any more.
    for (StringGrid* grid : findChildren<StringGrid*>())
        grid->CancelEdit();
    RemoveWindowFilters(this);
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
    // The dialogs go with the window's children; a focus they still hold must not reach
    // this half-destroyed window.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    if (!destroyed)
        FormDestroy();
    // No message reaches a window being taken apart.
    delete receiver;
    receiver = nullptr;
    auditionOwner.reset();
}

WindowHandle TfrmMain::handle() const {
    return receiver ? receiver->handle() : 0;
}

QString TfrmMain::Ids(const char* key) {
    return MainWindowTexts::Ids(key);
}

UiServices::Answer TfrmMain::ShowMessage(const char* key, UiServices::Kind kind,
                                         UiServices::Buttons buttons) {
    return MainWindowTexts::ShowMessage(this, key, kind, buttons);
}

UiServices::Answer TfrmMain::ShowMessage(const char* key, const QString& detail, UiServices::Kind kind) {
    return MainWindowTexts::ShowMessage(this, key, detail, kind);
}

bool TfrmMain::event(QEvent* e) {
    // The resize rules of a maximised window watch every resize before the layouts act.
    if (e->type() == QEvent::WindowStateChange && resizeForesight)
        resizeForesight->SetActive(isMaximized());
    // The window is being painted for the first time: the rest of the start follows once
    // it is on the screen, so the user sees the window without waiting for the devices.
    if (e->type() == QEvent::Paint && shownOnce && !startupQueued) {
        startupQueued = true;
        QTimer::singleShot(0, this, &TfrmMain::FinishStartup);
    }
    return HandlePostedMessage(*this, e) || QMainWindow::event(e);
}

bool TfrmMain::Dispatch(uint32_t msg, intptr_t wParam, intptr_t lParam) {
    if (DispatchRunMessage(*auditionOwner, msg, wParam, lParam))
        return true;
    switch (msg) {
    case WM_CARD_EVENT:
        stimulusList->OnCardMessage(wParam, lParam);
        return true;
    case WM_EXECUTE_EVENT:
        OnExecuteMessage(wParam, lParam);
        return true;
    case WM_AUDIO_DEVICE_CHANGED:
        outputOwner->OnDeviceChange(wParam, lParam);
        return true;
    default:
        // WM_WAVEREAD_FILLED, WM_ASIO_INPUT_TIME and the rest: nobody here wants them.
        return false;
    }
}

void TfrmMain::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    if (!shownOnce) {
        shownOnce = true;
        FormShow();
    }
}

void TfrmMain::closeEvent(QCloseEvent* e) {
    bool canClose = true;
    FormCloseQuery(canClose);
    if (!canClose) {
        e->ignore();
        return;
    }
    e->accept();
    closeDecided = true;
    // Taken before the user chose to close: not opened, but not without a word. The later
    // starts hear it first, so none waits on the user's answer to the box.
    QStringList notOpened;
    for (const HandOver& handOver : std::exchange(handOvers, {})) {
        handOver.reply.Tell(false);
        notOpened << QDir::toNativeSeparators(handOver.path);
    }
    if (!notOpened.isEmpty())
        ShowMessage("(message: hand-overs not opened)", notOpened.join(QLatin1Char('\n')),
                    UiServices::Kind::Warning);
    // A log-in still on its way has no window to tell.
    online->Abandon();
    FormClose();
    emit closed();
}

void TfrmMain::mnuFileExitClick() {
    close();
}

void TfrmMain::ConfirmSaveChanges(std::function<void()> goOn) {
    // Nothing replaces the project while it is being written.
    if (IsSaving())
        return;
    results->CloseResultWindow();
    if (!projectModified)
        return goOn();
    switch (ShowMessage("IDS_253", UiServices::Kind::Confirmation, UiServices::Buttons::YesNoCancel)) {
    case UiServices::Answer::Yes:
        // The user asked to keep the work: only a saved project lets the command go on.
        actFileSaveAsPrjExecute([goOn = std::move(goOn)](bool saved) {
            if (saved)
                goOn();
        });
        return;
    case UiServices::Answer::No:
        return goOn();
    default:
        return;
    }
}

void TfrmMain::QueueClose() {
    if (std::exchange(closeQueued, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            closeQueued = false;
            close();
        },
        Qt::QueuedConnection);
}

void TfrmMain::FormCloseQuery(bool& canClose) {
    // A start that still waits for the service is dropped: the close asks its question
    // with nothing starting behind it.
    launcher->CancelStart();
    // An audition still checking its files has played nothing: it is dropped likewise, so
    // that a drive that does not answer never holds the close.
    auditionOwner->DropCheck();
    // A handed-over project whose open waits for the service waits with the others again:
    // opened once the window is free, or named if the window closes first.
    if (openHandOver)
        handOvers.insert(handOvers.begin(), *std::exchange(openHandOver, std::nullopt));
    DropPendingOpen();
    if (auditionOwner->IsBusy() || TestRunWindow()) {
        canClose = false;
        // The window that holds the close is the one to deal with: it comes to the front.
        if (QWidget* execute = TestRunWindow()) {
            if (execute->isMinimized())
                execute->showNormal();
            execute->raise();
            execute->activateWindow();
        }
        return;
    }
    // A close while the project is being written waits for the save; the box says so, and
    // its Cancel keeps the window open with the changes unsaved.
    if (IsSaving()) {
        canClose = false;
        closeAfterSave = true;
        saver->SetClosing();
        return;
    }
    // The language is stored with the main settings, so that one message names every
    // settings file whose write failed, the earlier writes' (channel order, history,
    // Option.ini) too.
    SaveSettings();
    SaveLanguageSetting();
    TellFailedSettingsWrites();
    // A restricted user cannot save: nothing to ask.
    if (online->Restricted()) {
        canClose = true;
    } else {
        // No or no changes: the close goes on now; Yes: once the save has written the
        // project, through a close of its own.
        closeQuerying = true;
        ConfirmSaveChanges([this] {
            if (closeQuerying)
                closeGoesOn = true;
            else
                QueueClose();
        });
        closeQuerying = false;
        canClose = std::exchange(closeGoesOn, false);
        // Yes: the close goes on once the save it started has written the project, and a
        // project handed over meanwhile would never stay open.
        if (!canClose && IsSaving())
            closeAfterSave = true;
    }
    // A drop or an export still copying ends once the close is decided: a refused close
    // leaves it running.
    if (canClose)
        stimulusList->CancelCopy();
}

void TfrmMain::FormDestroy() {
    destroyed = true;
    stimulusList->DeleteCard();
    delete frmPrjInfo;
    frmPrjInfo = nullptr;
    delete frmOption;
    frmOption = nullptr;
    results->Destroy();
    frmRefer.Reset();
    frmVersion.Reset();
    // A test-run window still there (it goes with the children, later) lets go of the
    // players closed below, stopping what it plays on them: also one already closed whose
    // deferred deletion has not run yet.
    for (TfrmExecute* execute : findChildren<TfrmExecute*>())
        execute->SetPlayers(nullptr, nullptr);
    outputOwner->Close();
}
