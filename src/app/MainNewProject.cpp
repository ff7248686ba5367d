// New project by method, and the window set-up shared with the project load.
#include "MainUnit.h"

#include "CardUnit.h"
#include "CountEditor.h"
#include "DateTime.h"
#include "PanelStatusBar.h"
#include "StringGrid.h"

#include <QAction>
#include <QGroupBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

void TfrmMain::NewCommand(int method) {
    if (!ConfirmSaveChanges())
        return;
    NewProject(method);
    stimulusUndoAvailable = false;
    SetModified(false);
    EditorStateChanged();
}

void TfrmMain::actPrjTrnExecute() {
    NewCommand(0);
}

void TfrmMain::actPrjSdmExecute() {
    NewCommand(1);
}

void TfrmMain::actPrjParExecute() {
    NewCommand(2);
}

void TfrmMain::actPrjCatExecute() {
    NewCommand(3);
}

void TfrmMain::actPrjMemExecute() {
    NewCommand(4);
}

void TfrmMain::actPrjTrnUpdate() {
    actPrjTrn->setChecked(project.GetMethod() == 0);
}

void TfrmMain::actPrjSdmUpdate() {
    actPrjSdm->setChecked(project.GetMethod() == 1);
}

void TfrmMain::actPrjParUpdate() {
    actPrjPar->setChecked(project.GetMethod() == 2);
}

void TfrmMain::actPrjCatUpdate() {
    actPrjCat->setChecked(project.GetMethod() == 3);
}

void TfrmMain::actPrjMemUpdate() {
    actPrjMem->setChecked(project.GetMethod() == 4);
}

void TfrmMain::tbtnFileNewPrjClick() {
    tbtnFileNewPrj->showMenu();
}

void TfrmMain::NewProject(int method) {
    if (!project.New()) {
        // No work folder could be made: the open project stays as it is.
        ShowMessage("IDS_319", UiServices::Kind::Error);
        return;
    }
    if (selfTraining)
        asgdSchedule->UnHideColumn(asgdSchedule->ColCount() - 1);
    project.SetMethod(method);
    project.SetFileName(QString());
    ResetProjectUI();
    asgdStimulus->ClearNormalCells();
    asgdSchedule->ClearNormalCells();

    scheduleEditor->NewProjectSchedule(Ids("IDS_131") + QStringLiteral("1"));

    ResizeStimulusGrid(0, 10);
    project.SetStimulusCount(10);

    SetCountEditor(updStmNumber, edtStmNumber, 10);
    ShowCard(asgdStimulus->Row(), 10); // the card shows the new, empty list

    memExplain->clear();
    SetCountEditor(updTrnBtnNum, edtTrnBtnNum, 2);
    asgdTrnBtn->ClearNormalCells();
    ResizeParameterGrid(asgdTrnBtn, 0, 2);
    SetCountEditor(updSdmScale, edtSdmScale, 5);
    SetCountEditor(updSdmExpressNum, edtSdmExpressNum, 5);
    asgdSdmExpress->ClearNormalCells();
    ResizeParameterGrid(asgdSdmExpress, 0, 5);
    asgdParBtn->SetCell(0, 1, QString());
    asgdParBtn->SetCell(1, 1, QString());
    SetCountEditor(updCatCategoryNum, edtCatCategoryNum, 3);
    asgdCatCategory->ClearNormalCells();
    ResizeParameterGrid(asgdCatCategory, 0, 3);

    SetCountEditor(updQstNum, edtQstNum, 0);
    asgdQuestion->ClearNormalCells();
    SetQuestionRows(0, 0);
    SetQuestionCount(0);
    LoadQuestionGrid();

    SetMethodUI(method);
    scheduleEditor->ShowSchedule(tabSchedule->currentIndex());

    CProjectGeneral* general = project.GetGeneral();
    general->createDate = tamvik::NowDays();
    general->soundDevice = outputOwner->Selection().soundDeviceId;
    setWindowTitle(QStringLiteral("Tamvik - ") + Ids("IDS_0"));
    SetMethodStatus(method);
    stbInformation->SetPanelText(1, Ids("IDS_19"));
    stbInformation->SetPanelText(2, Ids("IDS_20"));
    stbInformation->SetPanelText(3, Ids("IDS_21"));
    SetDeviceTextOfCard();
    project.GetTerminalInfo()->SetTerminalCount(terminalCount);
}

void TfrmMain::ResetProjectUI() {
    stimulusUndo.resize(1);

    mnuStimulus->setEnabled(true);
    mnuSchedule->setEnabled(true);
    for (QAction* a : {actExecResult, actExecQst})
        a->setEnabled(false);
    auditionOwner->DisablePlayControls();
    projectCommands.SetEnabled(true);
    for (QWidget* w :
         {static_cast<QWidget*>(pnlStimulus), static_cast<QWidget*>(sbtnStimulus),
          static_cast<QWidget*>(sbtnStmClose), static_cast<QWidget*>(edtStmNumber),
          static_cast<QWidget*>(updStmNumber), static_cast<QWidget*>(pnlParameter),
          static_cast<QWidget*>(sbtnParameter), static_cast<QWidget*>(sbtnPrmClose),
          static_cast<QWidget*>(pnlSchedule), static_cast<QWidget*>(sbtnSchedule),
          static_cast<QWidget*>(sbtnSdlClose), static_cast<QWidget*>(edtTrlNumber),
          static_cast<QWidget*>(updTrlNumber), static_cast<QWidget*>(edtPrsNumber),
          static_cast<QWidget*>(updPrsNumber), static_cast<QWidget*>(sptHor), static_cast<QWidget*>(sptVer)})
        w->setEnabled(true);

    scheduleEditor->ResetColumns(project.GetMethod() == 0);
}

void TfrmMain::SetMethodUI(int method) {
    for (QRadioButton* r : {rdbPlayON, rdbJudgeON, rdbBtnHr, rdbCorrectOFF, rdbYellowOFF})
        r->setChecked(true);
    if (method >= 0 && method <= 4) {
        QWidget* const pages[] = {shtTraining, shtSD, shtPair, shtCategory, shtME};
        pgeParameter->setTabVisible(pgeParameter->indexOf(shtPrmButton), method != 4);
        pgeParameter->setTabVisible(pgeParameter->indexOf(shtPrmOption), true);
        grpBtnDirection->setVisible(method == 3);
        for (QGroupBox* g : {grpJudgeIndicator, grpCorrectIndicator, grpYellowIndicator})
            g->setVisible(method == 0);
        pgePrmButton->setCurrentWidget(pages[method]);
    }
    pgeParameter->setCurrentWidget(shtPrmExplain);
}
