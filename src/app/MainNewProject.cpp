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
    scheduleUndoAvailable = false;
    stimulusList->SetUndoAvailable(false);
    SetModified(false);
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
    asgdSchedule->ClearNormalCells();

    const QString scheduleName = Ids("IDS_131") + QStringLiteral("1");
    {
        const QSignalBlocker blockTabs(tabSchedule);
        while (tabSchedule->count() > 0)
            tabSchedule->removeTab(0);
        tabSchedule->setCurrentIndex(tabSchedule->addTab(scheduleName));
    }
    project.AddSchedule(nullptr)->name = scheduleName;

    const int presentations = method == 2 ? 2 : 1;
    SetPresentationRange(method);
    ResizeScheduleGrid(0, 0, presentations, 10);
    SetScheduleSize(project.GetScheduleCount() - 1, 10, presentations);
    stimulusList->Reset(10);
    SetCountEditor(updPrsNumber, edtPrsNumber, presentations);
    SetCountEditor(updTrlNumber, edtTrlNumber, 10);

    parameterPanel->Reset();
    questionnaire->SetQuestionCount(0);
    questionnaire->Load();

    SetMethodUI(method);
    ShowSchedule(tabSchedule->currentIndex());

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
    scheduleUndo.resize(1);
    scheduleUndo.front().resize(1);

    mnuStimulus->setEnabled(true);
    mnuSchedule->setEnabled(true);
    for (QAction* a : {actExecResult, actExecQst})
        a->setEnabled(false);
    auditionOwner->DisablePlayControls();
    projectCommands.SetEnabled(true);
    for (QWidget* w :
         {static_cast<QWidget*>(pnlStimulus), static_cast<QWidget*>(sbtnStimulus),
          static_cast<QWidget*>(sbtnStmClose), static_cast<QWidget*>(pnlParameter),
          static_cast<QWidget*>(sbtnParameter), static_cast<QWidget*>(sbtnPrmClose),
          static_cast<QWidget*>(pnlSchedule), static_cast<QWidget*>(sbtnSchedule),
          static_cast<QWidget*>(sbtnSdlClose), static_cast<QWidget*>(edtTrlNumber),
          static_cast<QWidget*>(updTrlNumber), static_cast<QWidget*>(edtPrsNumber),
          static_cast<QWidget*>(updPrsNumber), static_cast<QWidget*>(sptHor), static_cast<QWidget*>(sptVer)})
        w->setEnabled(true);
    stimulusList->SetCountEnabled(true);

    // The stimulus and interval columns come with ResizeScheduleGrid.
    asgdSchedule->UnHideColumnsAll();
    const int fixed = asgdSchedule->FixedCols();
    const bool training = project.GetMethod() == 0;
    asgdSchedule->SetColCount(fixed + (training ? 4 : 3));
    asgdSchedule->SetCell(0, 0, QString());
    asgdSchedule->SetCell(fixed, 0, Ids("IDS_7"));
    asgdSchedule->SetCell(fixed + 1, 0, Ids("IDS_8"));
    asgdSchedule->SetCell(fixed + 2, 0, Ids("IDS_9"));
    if (training)
        asgdSchedule->SetCell(fixed + 3, 0, Ids("IDS_10"));
}

void TfrmMain::SetMethodUI(int method) {
    parameterPanel->SetMethod(method);
}
