// The controls of the stimulus, parameter and schedule panels, their popup menus and the
// connections of the editor's commands.
#include "ActionLink.h"
#include "CardUnit.h"
#include "Cexectable.h"
#include "CountEditor.h"
#include "EditorControlParts.h"
#include "EditorShared.h"
#include "MainUnit.h"
#include "Named.h"
#include "ScheduleEditor.h"
#include "StringGrid.h"
#include "TextTable.h"

#include <QAction>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <initializer_list>
#include <utility>

namespace {

// The captions of the panels' own controls in the language now active.
void RelabelEditorControls(std::initializer_list<QWidget*> panels) {
    // Only the panels' own controls: the dialogs below the window have tables of their own.
    QList<QWidget*> controls;
    for (QWidget* panel : panels)
        controls += panel->findChildren<QWidget*>();
    for (QWidget* control : controls) {
        const QString name = control->objectName();
        if (auto* group = qobject_cast<QGroupBox*>(control); group && name.startsWith(QLatin1String("grp")))
            group->setTitle(EditorCaption(name));
        else if (auto* radio = qobject_cast<QRadioButton*>(control);
                 radio && name.startsWith(QLatin1String("rdb")))
            radio->setText(EditorCaption(name));
        else if (auto* label = qobject_cast<QLabel*>(control); label && name.endsWith(QLatin1String("Label")))
            label->setText(EditorCaption(name.chopped(5) + QStringLiteral(".Label")));
    }
}

} // namespace

void TfrmMain::CreateEditorControls() {
    // The stimulus list, the parameter panel and the questionnaire on its hidden page.
    stimulusList =
        std::make_unique<StimulusList>(Shared(), static_cast<StimulusList::Host&>(*this), *auditionOwner,
                                       outputOwner->Selection(), *online, pnlStimulus);
    parameterPanel = std::make_unique<ParameterPanel>(Shared(), static_cast<ParameterPanel::Host&>(*this),
                                                      *online, pnlParameter);
    questionnaire = std::make_unique<Questionnaire>(Shared(), static_cast<Questionnaire::Host&>(*this),
                                                    *auditionOwner, parameterPanel->QuestionnairePage());
    mnuFileNewPrj->insertActions(actPrjAdj, parameterPanel->NewProjectCommands());

    // Schedule panel.
    scheduleEditor->CreateControls(pnlSchedule, *stimulusList, *parameterPanel);

    // Cut, copy, paste, undo and batch change of both lists.
    gridClipboard = std::make_unique<GridClipboard>(Shared(), *stimulusList, *scheduleEditor);

    // The audition and the test start came first (the menus place their commands); they
    // get the editors they use now.
    auditionOwner->Attach(*stimulusList, *scheduleEditor, *launcher);
    launcher->Attach(*scheduleEditor, *parameterPanel);
    online->Attach(*parameterPanel);
}

void TfrmMain::ConnectEditorActions() {
    connect(&TextTable::Instance(), &TextTable::languageChanged, this, [this] {
        RelabelEditorControls({pnlStimulus, pnlParameter, pnlSchedule});
    });

    scheduleEditor->Connect();
    // The schedule's and the clipboard's commands follow what either of them changes.
    connect(scheduleEditor.get(), &ScheduleEditor::EditorStateChanged, scheduleEditor.get(),
            &ScheduleEditor::UpdateActions);
    connect(scheduleEditor.get(), &ScheduleEditor::EditorStateChanged, gridClipboard.get(),
            &GridClipboard::UpdateActions);
    connect(gridClipboard.get(), &GridClipboard::EditorStateChanged, scheduleEditor.get(),
            &ScheduleEditor::UpdateActions);
    connect(gridClipboard.get(), &GridClipboard::EditorStateChanged, gridClipboard.get(),
            &GridClipboard::UpdateActions);
    // An open test-run window shows the schedule's new correct answers; the questionnaire
    // run is offered while the questionnaire has items.
    connect(scheduleEditor.get(), &ScheduleEditor::CorrectAnswersChanged, this,
            [this](const CSchedule& schedule) { launcher->WriteCorrectAnswers(schedule); });
    connect(questionnaire.get(), &Questionnaire::QuestionnaireChanged, this,
            [this] { launcher->actExecQstUpdate(); });
    connect(actFilePrintSdl, &QAction::triggered, scheduleEditor.get(),
            &ScheduleEditor::actFilePrintSdlExecute);
    connect(actFileExportSdl, &QAction::triggered, scheduleEditor.get(),
            &ScheduleEditor::actFileExportSdlExecute);
    connect(actFileExportPrm, &QAction::triggered, parameterPanel.get(),
            &ParameterPanel::actFileExportPrmExecute);
    connect(actFileExportQst, &QAction::triggered, questionnaire.get(),
            &Questionnaire::actFileExportQstExecute);
    gridClipboard->Connect();
    ConnectListExport();
}
