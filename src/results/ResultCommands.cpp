// The main window's result command.
#include "ResultCommands.h"

#include "Cproject.h"
#include "MainSettings.h"
#include "Named.h"
#include "QtMessageReceiver.h"
#include "ResultUnit.h"

#include <QAction>
#include <QCoreApplication>

ResultCommands::ResultCommands(Host& host)
    : host(host), actExecResult(Named(new QAction(host.Window()), "actExecResult")) {
    frmResult.SetMaker([&host] { return new TfrmResult(host.Window(), host.handle()); });
    QObject::connect(actExecResult, &QAction::triggered, host.Window(), [this] { actExecResultExecute(); });
}

ResultCommands::~ResultCommands() = default;

void ResultCommands::actExecResultExecute() {
    // Hidden in the restricted mode.
    if (host.RestrictedUser())
        return;
    const MainSettings& settings = host.Settings();
    TfrmResult::Opening opening;
    opening.project = &host.Project();
    opening.textSubjectIds = true;
    if (settings.useSubDB)
        opening.subjectDbPath = settings.subDBFile;
    frmResult->Open(opening);
}

void ResultCommands::OnResultsChanged(intptr_t wParam, intptr_t lParam) {
    CProject& project = host.Project();
    if (lParam & 0xFFFF) {
        while (project.GetResponseCount() > 0)
            project.DeleteResponse(0);
    }
    if ((lParam >> 16) & 0xFFFF) {
        while (project.GetQuestionnaireResultsCount() > 0)
            project.DeleteQuestionnaireResults(0);
    }
    UpdateCommand();
    if (!host.IsModified())
        host.SetModified(wParam != 0);
}

void ResultCommands::UpdateCommand() {
    const CProject& project = host.Project();
    actExecResult->setEnabled(project.GetResponseCount() + project.GetQuestionnaireResultsCount() > 0);
}

void ResultCommands::CloseResultWindow() {
    if (!IsShown())
        return;
    // The window reports its deletions by a posted message when it closes; handled now,
    // the report reaches the project it concerns and the save question knows of it.
    frmResult->close();
    QCoreApplication::sendPostedEvents(host.Window(), PostedMessageEvent::eventType());
}

void ResultCommands::Hide() {
    if (frmResult.Built())
        frmResult->hide();
}

bool ResultCommands::IsShown() {
    return frmResult.Built() && frmResult->isVisible();
}

void ResultCommands::Destroy() {
    frmResult.Reset();
}
