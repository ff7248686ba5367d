// The main window's side of the online commands, the test start and the result command:
// it makes them and answers what they ask of the window.
#include "MainUnit.h"

#include "AsyncServiceClient.h"
#include "CardUnit.h"
#include "CountEditor.h"
#include "ExecuteUnit.h"
#include "PanelStatusBar.h"
#include "PrjInfoUnit.h"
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

namespace {

void SetEnabled(std::initializer_list<QWidget*> widgets, bool on) {
    for (QWidget* w : widgets)
        if (w)
            w->setEnabled(on);
}

} // namespace

void TfrmMain::MakeOwners() {
    webClient = std::make_unique<tamvik::AsyncServiceClient>();
    SetRequestBound(tamvik::kWindowRequestBoundMs);
    online = std::make_unique<OnlineCommands>(static_cast<OnlineCommands::Host&>(*this), *webClient,
                                              categoryManage, projectDownload, projectUpload, proDownloadTbn);
    results = std::make_unique<ResultCommands>(static_cast<ResultCommands::Host&>(*this), actExecResult);
    launcher = std::make_unique<TestRunLauncher>(static_cast<TestRunLauncher::Host&>(*this), *webClient,
                                                 actExecShow, actExecQst);
}

void TfrmMain::SetRequestBound(int ms) {
    requestBound = ms;
    IdHTTP1->SetTotalTimeout(ms);
    webClient->Configure([ms](tamvik::ServiceClient& client) { client.SetTotalTimeout(ms); });
}

void TfrmMain::AuthenticateUser() {
    online->AuthenticateUser();
}

void TfrmMain::SetFullUser(bool full) {
    online->SetFullUser(full);
}

void TfrmMain::OnResultsChanged(intptr_t wParam, intptr_t lParam) {
    results->OnResultsChanged(wParam, lParam);
}

void TfrmMain::OnExecuteMessage(intptr_t wParam, intptr_t lParam) {
    launcher->OnExecuteMessage(wParam, lParam);
    // The test-run window is gone (or shows another schedule): the editors' commands follow.
    EditorStateChanged();
}

QList<QObject*> TfrmMain::RightsWindows() {
    return {static_cast<QObject*>(this), frmPrjInfo, frmCard};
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
}

OnlineCommands::Host::UploadTexts TfrmMain::PanelTextsForUpload(int method) {
    // The captions of the answer buttons that the project's method shows, in button order,
    // as the parameter panel holds them: the training buttons, the pair's two buttons or
    // the categories. The other methods have no captioned buttons.
    const auto column = [](const StringGrid* grid, int count) {
        QStringList captions;
        for (int i = 0; i < count; ++i)
            captions << grid->Cell(grid->FixedCols(), grid->FixedRows() + i);
        return captions;
    };
    UploadTexts texts;
    switch (method) {
    case 0:
        texts.methodCaptions = column(asgdTrnBtn, updTrnBtnNum->Position());
        break;
    case 2:
        texts.methodCaptions = {asgdParBtn->Cell(0, asgdParBtn->FixedRows()),
                                asgdParBtn->Cell(1, asgdParBtn->FixedRows())};
        break;
    case 3:
        texts.methodCaptions = column(asgdCatCategory, updCatCategoryNum->Position());
        break;
    default:
        break;
    }
    for (int row = 1; row < asgdTrnBtn->RowCount(); ++row)
        texts.trainingCaptions << asgdTrnBtn->Cell(1, row);
    texts.explanation = memExplain->toPlainText();
    texts.buttonCount = edtTrnBtnNum->text();
    return texts;
}

void TfrmMain::CommitEdits() {
    const int tab = tabSchedule->currentIndex();
    StoreStimulusComments();
    SaveParameterPanel();
    SaveQuestionGrid(true);
    scheduleEditor->StoreScheduleGrid(tab);
}

std::vector<std::pair<int, QString>> TfrmMain::RunnableSchedules() {
    std::vector<std::pair<int, QString>> runnable;
    for (int i = 0; i < tabSchedule->count() && i < project.GetScheduleCount(); ++i) {
        const int trials = project.GetSchedule(i)->GetTrialCount();
        if (trials > 0 && scheduleEditor->ValidateScheduleRange(i, 0, trials - 1))
            runnable.emplace_back(i, tabSchedule->tabText(i));
    }
    return runnable;
}

int TfrmMain::ShownSchedule() const {
    return tabSchedule->currentIndex();
}

void TfrmMain::ShowRunSchedule(int tab) {
    scheduleEditor->ShowChosenSchedule(tab);
}

std::vector<std::vector<QString>> TfrmMain::ShownScheduleRows() {
    std::vector<std::vector<QString>> rows;
    for (int row = 1; row < asgdSchedule->RowCount(); ++row) {
        std::vector<QString> cells;
        for (int col = 0; col < asgdSchedule->ColCount(); ++col)
            cells.push_back(asgdSchedule->Cell(col, row));
        rows.push_back(std::move(cells));
    }
    return rows;
}

TestRunLauncher::Host::Indicators TfrmMain::IndicatorChoices() {
    const auto on = [](const QRadioButton* button) { return button && button->isChecked(); };
    Indicators choices;
    choices.play = on(rdbPlayON);
    choices.correct = on(rdbCorrectON);
    choices.judge = on(rdbJudgeON);
    choices.yellow = on(rdbYellowON);
    return choices;
}

void TfrmMain::SupplyOutput(TfrmExecute* window) {
    window->sound = outputOwner->Sound();       // null on the low-latency path
    window->waveRead = outputOwner->WaveRead(); // null on the wave-out path
    outputOwner->Supply(window, [window](const OutputSelection& output) { window->output = output; });
}

void TfrmMain::HideOtherWindows() {
    if (frmCard)
        frmCard->hide();
    results->Hide();
}

void TfrmMain::LockPanels(bool locked) {
    if (locked)
        auditionOwner->DisablePlayControls();
    const bool on = !locked;
    SetEnabled({sbtnStimulus, sbtnStmClose, sbtnSchedule, sbtnSdlClose, sbtnParameter, sbtnPrmClose}, on);
    SetEnabled({static_cast<QWidget*>(edtStmNumber), static_cast<QWidget*>(updStmNumber),
                static_cast<QWidget*>(edtTrlNumber), static_cast<QWidget*>(updTrlNumber),
                static_cast<QWidget*>(edtPrsNumber), static_cast<QWidget*>(updPrsNumber),
                static_cast<QWidget*>(memExplain), static_cast<QWidget*>(updTrnBtnNum),
                static_cast<QWidget*>(edtTrnBtnNum), static_cast<QWidget*>(updSdmScale),
                static_cast<QWidget*>(edtSdmScale), static_cast<QWidget*>(updSdmExpressNum),
                static_cast<QWidget*>(edtSdmExpressNum), static_cast<QWidget*>(updCatCategoryNum),
                static_cast<QWidget*>(edtCatCategoryNum), static_cast<QWidget*>(sbxOption)},
               on);
}

void TfrmMain::TestRunClosed() {
    results->UpdateCommand();
    actFileSavePrj->setEnabled(projectModified);
    actExecQst->setEnabled(project.GetQuestionnaire()->GetTermCount() > 0);
    auditionOwner->DisablePlayControls();
    SetEnabled({static_cast<QWidget*>(edtQstNum), static_cast<QWidget*>(updQstNum),
                static_cast<QWidget*>(proDownloadTbn)},
               true);
    setEnabled(true);
    asgdStimulus->RepaintAll();
    asgdSchedule->RepaintAll();
}
