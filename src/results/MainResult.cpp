// The main window's result command.
#include "ResultCommands.h"

#include "Cproject.h"
#include "MainSettings.h"
#include "QtMessageReceiver.h"
#include "ResultUnit.h"

#include <QAction>
#include <QCoreApplication>
#include <QToolButton>

// The maker runs only when the window is first needed. It parents the window to the main window
// and gives it the main window's handle as notifyWindow, the target it posts its report of
// deletions to.
ResultCommands::ResultCommands(Host& host, QAction* actExecResult)
    : host(host), actExecResult(actExecResult) {
    frmResult.SetMaker([&host] {
        auto* dialog = new TfrmResult(host.Window());
        dialog->notifyWindow = host.handle();
        return dialog;
    });
    QObject::connect(actExecResult, &QAction::triggered, host.Window(), [this] { actExecResultExecute(); });
}

ResultCommands::~ResultCommands() = default;

void ResultCommands::actExecResultExecute() {
    // Hidden in the restricted mode.
    if (host.RestrictedUser())
        return;
    CProject& project = host.Project();
    const MainSettings& settings = host.Settings();
    // Get builds the window on the first call. Later calls reuse it, so the settings below are
    // written again on each opening.
    TfrmResult* result = frmResult.Get();
    result->project = &project;
    result->textSubjectIds = true;
    if (settings.useSubDB)
        result->subjectDbPath = settings.subDBFile;
    // A view button is enabled only while its kind of result exists. With 0 responses and 3
    // questionnaire results, the execution button is disabled and the questionnaire view is
    // opened.
    result->sbtnExec->setEnabled(project.GetResponseCount() > 0);
    result->sbtnQuestion->setEnabled(project.GetQuestionnaireResultsCount() > 0);
    if (result->sbtnExec->isEnabled()) {
        result->sbtnExec->setChecked(true);
        result->sbtnExecClick();
    } else {
        result->sbtnQuestion->setChecked(true);
        result->sbtnQuestionClick();
    }
    result->sbtnCloseClick();
    result->show();
    result->raise();
    result->activateWindow();
}

void ResultCommands::OnResultsChanged(intptr_t wParam, intptr_t lParam) {
    CProject& project = host.Project();
    // lParam packs two flags: the low 16 bits ask for all responses to be deleted, the high 16
    // bits for all questionnaire results. For example, 0x00010000 deletes only the questionnaire
    // results.
    if (lParam & 0xFFFF) {
        // Deleting index 0 until the count reaches 0 empties the list, however the remaining
        // entries shift down.
        while (project.GetResponseCount() > 0)
            project.DeleteResponse(0);
    }
    if ((lParam >> 16) & 0xFFFF) {
        while (project.GetQuestionnaireResultsCount() > 0)
            project.DeleteQuestionnaireResults(0);
    }
    UpdateCommand();
    // The modified state is only ever raised here. A project that is already modified stays
    // modified even when wParam is 0.
    if (!host.IsModified())
        host.SetModified(wParam != 0);
}

void ResultCommands::UpdateCommand() {
    const CProject& project = host.Project();
    // Enabled while either kind of result exists; 0 responses plus 2 questionnaire results gives 2
    // > 0, which enables it.
    actExecResult->setEnabled(project.GetResponseCount() + project.GetQuestionnaireResultsCount() > 0);
}

void ResultCommands::CloseResultWindow() {
    if (!IsShown())
        return;
    // The window reports its deletions by a posted message when it closes; handled now,
    // the report reaches the project it concerns and the save question knows of it.
    frmResult->close();
    // This delivers the report the window posted while closing before this method returns, instead
    // of on a later turn of the event loop.
    QCoreApplication::sendPostedEvents(host.Window(), PostedMessageEvent::eventType());
}

void ResultCommands::Hide() {
    if (frmResult.Built())
        frmResult->hide();
}

bool ResultCommands::IsShown() {
    // Built is checked first, so a window that was never made counts as not shown.
    return frmResult.Built() && frmResult->isVisible();
}

void ResultCommands::Destroy() {
    frmResult.Reset();
}
