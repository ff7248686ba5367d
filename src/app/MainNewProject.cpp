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
    ConfirmSaveChanges([this, method] {
        NewProject(method);
        stimulusList->SetUndoAvailable(false);
        SetModified(false);
        EditorStateChanged();
    });
}

void TfrmMain::tbtnFileNewPrjClick() {
    tbtnFileNewPrj->showMenu();
}

// On failure the open project is left as is, and the undo and modified resets in NewCommand still
// follow. The method is set before ResetProjectUI because ResetProjectUI reads project.GetMethod()
// to choose the schedule columns.
void TfrmMain::NewProject(int method) {
    if (!project.New()) {
        // No work folder could be made: the open project stays as it is.
        ShowMessage("IDS_319", project.ErrorText(), UiServices::Kind::Error);
        return;
    }
    if (selfTraining)
        scheduleEditor->ShowLastColumn();
    project.SetMethod(method);
    project.SetFileName(QString());
    ResetProjectUI();
    scheduleEditor->ClearGrid();

    // The first schedule is named with the table text and the number 1 appended.
    scheduleEditor->NewProjectSchedule(Ids("IDS_131") + QStringLiteral("1"));

    stimulusList->Reset(10);

    parameterPanel->Reset();
    // The question count is zeroed before Load, so the grid is rebuilt empty.
    questionnaire->SetQuestionCount(0);
    questionnaire->Load();

    // The panel takes the method only after its Reset, and then the schedule tab being shown is
    // drawn again.
    parameterPanel->SetMethod(method);
    scheduleEditor->ShowSchedule(scheduleEditor->ShownTab());

    CProjectGeneral* general = project.GetGeneral();
    general->createDate = tamvik::NowDays();
    // The project records the device of the current output selection, so a saved project names it.
    general->soundDevice = outputOwner->Selection().soundDeviceId;
    setWindowTitle(QStringLiteral("Tamvik - ") + Ids("IDS_0"));
    SetMethodStatus(method);
    stbInformation->SetPanelText(1, Ids("IDS_19"));
    stbInformation->SetPanelText(2, Ids("IDS_20"));
    stbInformation->SetPanelText(3, Ids("IDS_21"));
    SetDeviceTextOfCard();
    // The project gets the terminal count read from the settings, as LoadSettings also does.
    project.GetTerminalInfo()->SetTerminalCount(terminalCount);
}

void TfrmMain::SetProjectOpen(bool open) {
    // The panels, their menus and the commands that need a project follow together.
    mnuStimulus->setEnabled(open);
    mnuSchedule->setEnabled(open);
    projectCommands.SetEnabled(open);
    results->UpdateCommand();
    launcher->actExecQstUpdate();
    auditionOwner->DisablePlayControls();
    for (QWidget* w :
         {static_cast<QWidget*>(pnlStimulus), static_cast<QWidget*>(pnlParameter),
          static_cast<QWidget*>(pnlSchedule), static_cast<QWidget*>(sptHor), static_cast<QWidget*>(sptVer)})
        w->setEnabled(open);
    // TitlesAndCounts holds the title buttons of all three panels and the counts. Only
    // PanelHold::All also holds the parameter editors, so they keep their state here.
    HoldPanels(!open, PanelHold::TitlesAndCounts);
}

void TfrmMain::ResetProjectUI() {
    SetProjectOpen(true);
    // Only method 0 gets true here.
    scheduleEditor->ResetColumns(project.GetMethod() == 0);
}
