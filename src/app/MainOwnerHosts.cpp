// The main window's side of the online commands, the test start and the result command:
// it makes them and answers what they ask of the window.
#include "MainUnit.h"

#include "AsyncServiceClient.h"
#include "CardUnit.h"
#include "CountEditor.h"
#include "ExecuteUnit.h"
#include "PanelStatusBar.h"
#include "PrjInfoUnit.h"
#include "ServiceForm.h"
#include "StringGrid.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTabBar>
#include <QToolButton>
#include <initializer_list>
#include <utility>

void TfrmMain::MakeOwners() {
    webClient = std::make_unique<tamvik::AsyncServiceClient>();
    SetRequestBound(tamvik::kWindowRequestBoundMs);
    online =
        std::make_unique<OnlineCommands>(Shared(), static_cast<OnlineCommands::Host&>(*this), *webClient);
    results = std::make_unique<ResultCommands>(Shared(), static_cast<ResultCommands::Host&>(*this), *online);
    // After the result window has opened.
    connect(results->Command(), &QAction::triggered, this, &TfrmMain::mnuViewLanguageUpdate);
    launcher =
        std::make_unique<TestRunLauncher>(Shared(), static_cast<TestRunLauncher::Host&>(*this), *online,
                                          auditionOwner->Sequencer(), outputOwner->Selection(), *webClient);
}

void TfrmMain::SetRequestBound(int ms) {
    requestBound = ms;
}

tamvik::ServiceRequestOptions TfrmMain::RequestOptions() {
    return StoredRequestOptions(tamvik::kServiceTimeoutMs, requestBound);
}

void TfrmMain::OnExecuteMessage(intptr_t wParam, intptr_t lParam) {
    launcher->OnExecuteMessage(wParam, lParam);
    // The test-run window is gone (or shows another schedule): the editors' commands follow.
    EditorStateChanged();
}

QList<QObject*> TfrmMain::RightsWindows() {
    return {static_cast<QObject*>(this), frmPrjInfo, stimulusList->Card(), parameterPanel.get()};
}

void TfrmMain::ShowStatusMessage(const QString& text, int timeoutMs) {
    stbInformation->showMessage(text, timeoutMs);
}

void TfrmMain::ShowWaiting(bool waiting, bool hold) {
    const int step = waiting ? 1 : -1;
    if (hold) {
        holds += step;
        idleCommands.Hold(CommandHold::Waiting, holds > 0);
    }
    waits += step;
    if (waiting && waits == 1)
        setCursor(Qt::BusyCursor);
    else if (!waiting && waits == 0)
        unsetCursor();
    // What the window waited for (a test run's start, say) may have held a hand-over.
    if (!waiting)
        RetryHandOvers();
}

void TfrmMain::CommitEdits() {
    const int tab = scheduleEditor->ShownTab();
    stimulusList->StoreStimulusComments();
    parameterPanel->SaveParameterPanel();
    questionnaire->SaveQuestionGrid(true);
    scheduleEditor->StoreScheduleGrid(tab);
}

void TfrmMain::SupplyOutput(TfrmExecute* window) {
    // The sound player is null on the low-latency path, the wave reader on the wave-out path.
    window->SetPlayers(outputOwner->Sound(), outputOwner->WaveRead());
    outputOwner->Supply(window, [window](const OutputSelection& output) { window->SetOutput(output); });
}

void TfrmMain::HideOtherWindows() {
    if (TfrmCard* frmCard = stimulusList->Card())
        frmCard->hide();
    results->Hide();
}

void TfrmMain::LockPanels(bool locked) {
    if (locked)
        auditionOwner->DisablePlayControls();
    HoldPanels(locked, PanelHold::All);
    UpdateLeftPanelCommands();
}

void TfrmMain::TestRunOpened() {
    mnuViewLanguageUpdate();
}

void TfrmMain::TestRunClosed() {
    results->UpdateCommand();
    mnuViewLanguageUpdate();
    auditionOwner->DisablePlayControls();
    questionnaire->SetCountEnabled(true);
    setEnabled(true);
    stimulusList->Grid()->RepaintAll();
    scheduleEditor->Grid()->RepaintAll();
    UpdateLeftPanelCommands();
    RetryHandOvers();
}
