#pragma once

#include "OnDemand.h"
#include "OperatorLogin.h"
#include "OwnerContext.h"

class CProject;
class QAction;
class QWidget;
class TfrmResult;
struct MainSettings;

// The main window's result command: the result window it opens for the open project, and
// the report (its resultsReported signal, the one way it reports) of the results that
// window deleted, taken in as it closes.
class ResultCommands {
public:
    struct Host {
        // The result window has closed (its report taken in).
        virtual void ResultWindowClosed() = 0;

    protected:
        ~Host() = default;
    };

    // The command is hidden in the restricted mode of the log-in.
    ResultCommands(OwnerContext& context, Host& host, const OperatorLogin& login);
    ~ResultCommands();
    ResultCommands(const ResultCommands&) = delete;
    ResultCommands& operator=(const ResultCommands&) = delete;

    // The command, for the window's menu and tool bar.
    QAction* Command() const { return actExecResult; }
    void actExecResultExecute();
    // Closes an open result window; its report is taken in before this returns, so the
    // project is asked about or replaced with it.
    void CloseResultWindow();
    // The command is offered while the project holds results.
    void UpdateCommand();
    // A test run hides the window; it is not made for that.
    void Hide();
    // The window is open: from its opening until it closes or a test run hides it.
    bool IsShown() const;
    // The window, made on first use.
    TfrmResult* ResultWindow() { return frmResult.Get(); }
    bool Built() const { return frmResult.Built(); }
    // The window goes with the main window's dialogs.
    void Destroy();

private:
    // What the result window reports at its close (TfrmResult::resultsReported).
    void TakeReport(bool changed, bool allResponses, bool allQuestionnaireResults);

    OwnerContext& context;
    Host& host;
    const OperatorLogin& login;
    QAction* actExecResult;
    OnDemand<TfrmResult> frmResult;
    bool shown = false;
};
