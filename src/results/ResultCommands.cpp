// The main window's result command.
#include "ResultCommands.h"

#include "Cproject.h"
#include "MainSettings.h"
#include "Named.h"
#include "OwnedWindow.h"
#include "ResultUnit.h"

#include <QAction>

ResultCommands::ResultCommands(OwnerContext& context, Host& host, const OperatorLogin& login)
    : context(context), host(host), login(login),
      actExecResult(Named(new QAction(context.Window()), "actExecResult")) {
    // The window is made on first use. Each made window gets its own resultsReported connection,
    // so a window made after Destroy also reports.
    frmResult.SetMaker([this] {
        auto* window = OwnedWindow(new TfrmResult(this->context.Window()));
        // Taken in as the window closes, so the project it concerns has it before anything
        // goes on.
        QObject::connect(window, &TfrmResult::resultsReported, this->context.Window(),
                         [this](bool changed, bool allResponses, bool allQuestionnaireResults) {
                             TakeReport(changed, allResponses, allQuestionnaireResults);
                             // IsShown reads this flag rather than the window, so it must be
                             // cleared here as the window reports its close.
                             shown = false;
                             this->host.ResultWindowClosed();
                         });
        return window;
    });
    QObject::connect(actExecResult, &QAction::triggered, context.Window(),
                     [this] { actExecResultExecute(); });
}

ResultCommands::~ResultCommands() = default;

void ResultCommands::actExecResultExecute() {
    // Hidden in the restricted mode.
    if (login.Restricted())
        return;
    const MainSettings& settings = context.Settings();
    // Opening carries everything the window needs; Open takes it in one call instead of having its
    // fields set one by one.
    TfrmResult::Opening opening;
    opening.project = &context.Project();
    opening.textSubjectIds = true;
    if (settings.useSubDB)
        opening.subjectDbPath = settings.subDBFile;
    frmResult->Open(opening);
    // Set only after Open, so it stays false if this returns early for a restricted log-in.
    shown = true;
}

// The window raises allResponses or allQuestionnaireResults when it leaves the deletion of every
// result of a kind to this side. It does so when no result of the other kind would remain to show.
void ResultCommands::TakeReport(bool changed, bool allResponses, bool allQuestionnaireResults) {
    CProject& project = context.Project();
    // Deleting index 0 repeatedly empties the list whatever its length; an empty list skips the
    // loop.
    if (allResponses) {
        while (project.GetResponseCount() > 0)
            project.DeleteResponse(0);
    }
    if (allQuestionnaireResults) {
        while (project.GetQuestionnaireResultsCount() > 0)
            project.DeleteQuestionnaireResults(0);
    }
    UpdateCommand();
    // The modified state is raised by changed but never cleared, so an unchanged report leaves an
    // already modified project modified.
    if (!context.IsModified())
        context.SetModified(changed);
}

void ResultCommands::UpdateCommand() {
    const CProject& project = context.Project();
    actExecResult->setEnabled(project.GetResponseCount() + project.GetQuestionnaireResultsCount() > 0);
}

void ResultCommands::CloseResultWindow() {
    // The window's report is taken in before close returns (resultsReported).
    if (IsShown())
        frmResult->close();
}

void ResultCommands::Hide() {
    if (frmResult.Built())
        frmResult->hide();
    // Cleared even when no window was built, so IsShown is false after any Hide.
    shown = false;
}

bool ResultCommands::IsShown() const {
    return shown;
}

void ResultCommands::Destroy() {
    // After Reset the next use makes a new window through the maker, and the flag is cleared
    // because nothing is open.
    frmResult.Reset();
    shown = false;
}
