#pragma once

#include "Indicators.h"
#include "OperatorLogin.h"
#include "OwnerContext.h"
#include "Post.h"
#include "RunSchedules.h"
#include "ServiceClient.h"
#include "WaveHeaderBatch.h"

#include <QMetaObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class CExecTable;
class CProject;
class CSchedule;
class CSound;
class CWaveRead;
class QAction;
class QWidget;
class TfrmExecute;
struct MainSettings;
struct OutputSelection;

namespace tamvik {
class AsyncServiceClient;
}

// The test start of the main window: the commands that open a test-run window, the
// hand-over to it, the lists it registers, the rights of that window, and the window's
// notices back (its schedule choice and its close).
//
// The look-ups and the log-in of a start run on the window's service worker: while they
// wait the main window shows that it waits and holds its commands (a second start does
// nothing), and each step continues from its reply.
class TestRunLauncher {
public:
    struct Host {
        // The open edits of every editor committed into the project.
        virtual void CommitEdits() = 0;
        // The window plays on the output selection and its players, kept in step with
        // every later change of the output.
        virtual void SupplyOutput(TfrmExecute* window) = 0;
        // The stimulus card and the result window go out of the way of a test run.
        virtual void HideOtherWindows() = 0;
        virtual void HoldBusyCommands(bool busy) = 0;
        // The panel buttons, count editors and play controls a test run must not meet.
        virtual void LockPanels(bool locked) = 0;
        // A test-run window has been made (it shows once the service has answered).
        virtual void TestRunOpened() = 0;
        // The commands' own states back once the test-run window has gone.
        virtual void TestRunClosed() = 0;
        virtual void ShowWaiting(bool waiting, bool hold) = 0;
        // What a request of the window to the service carries (time-outs, proxy).
        virtual tamvik::ServiceRequestOptions RequestOptions() = 0;

    protected:
        ~Host() = default;
    };

    // A start runs on the audition's sequencer and plays on the output selection (as the
    // output device holds it); the log-in is asked again after each run.
    TestRunLauncher(OwnerContext& context, Host& host, OperatorLogin& login, CExecTable& sequencer,
                    const OutputSelection& output, tamvik::AsyncServiceClient& client);
    ~TestRunLauncher();
    TestRunLauncher(const TestRunLauncher&) = delete;
    TestRunLauncher& operator=(const TestRunLauncher&) = delete;

    // The schedule editor and the parameter panel a start reads (and shows its schedule
    // choice in), made after the test start, whose commands the window's menus place first.
    void Attach(RunSchedules& schedules, const IndicatorSource& indicators);

    // The commands, for the window's menu.
    QAction* ShowCommand() const { return actExecShow; }
    QAction* QuestionnaireCommand() const { return actExecQst; }
    void actExecShowExecute();
    void actExecQstExecute();
    // The questionnaire run is offered while the project has items and no test-run window
    // is open (its trigger would start nothing then).
    void actExecQstUpdate();
    // How a start ended: the test-run window shown, the start refused (the command says
    // why), or the service not reached (the user has been told so already).
    enum class StartEnd { Shown, Refused, Unreachable };
    // Mode 0 experiment, 1 questionnaire; `done` learns how the start ended.
    void StartExecution(int mode, std::function<void(StartEnd end)> done);
    // The rights of the test-run window from the service; `then` follows the decision.
    void AuthenticateExecUser(std::function<void()> then);
    void SetFullExecUser(bool full);
    // WM_EXECUTE_EVENT of the test-run window: 1 its schedule choice, -1 its close.
    void OnExecuteMessage(intptr_t wParam, intptr_t lParam);

    // The test-run window, from its making in a start until its close; null otherwise.
    TfrmExecute* ExecuteWindow() const;
    // An open test-run window's answers follow a new order of the schedule's trials.
    void WriteCorrectAnswers(const CSchedule& schedule);
    // A start waits for the service.
    bool Starting() const { return starting; }
    // Drops a start that waits (the main window closes): what it took is given back.
    void CancelStart();

private:
    struct Start;
    void BeginStart();
    void EndStart();
    // The stimuli's checks have answered: the lists are made and the window opens, or the
    // start is refused naming the stimuli that do not play.
    void StimuliChecked(Start start, const std::vector<WaveHeaderBatch::Result>& results);
    void ContinueStart(const Start& start);
    void FinishStart(const Start& start, const QString& archive);
    // A request of the start got no reply (no connection, a time-out, an HTTP error): the
    // connection message with what failed, once per start.
    void TellUnreachable(const QString& address, const QString& error);
    // The command's refusal, with its cause below when the start found one.
    void ShowRefusal(const char* key);
    // Holds (true) or releases the commands a test run must not meet.
    void LockForExecution(bool locked);
    // The window's sort choice kept, the window freed; the questionnaire run offered again.
    void TakeBackWindow();
    // Keeps `window` as the test-run window until it is taken back or destroyed.
    void HoldWindow(TfrmExecute* window);
    void ReleaseWindow();

    OwnerContext& context;
    Host& host;
    OperatorLogin& login;
    CExecTable& sequencer;
    const OutputSelection& output;
    RunSchedules* schedules = nullptr;
    const IndicatorSource* indicators = nullptr;
    tamvik::AsyncServiceClient& client;
    QAction* actExecShow;
    QAction* actExecQst;
    // Cleared by the window itself as its destruction begins (with the main window's
    // children, at exit): a focus change while its children go asks for it, and must not
    // find a window that is no longer a TfrmExecute.
    TfrmExecute* frmExecute = nullptr;
    QMetaObject::Connection windowGone;
    bool starting = false;
    bool unreachableTold = false; // this start has shown the connection message
    QString refusedBecause;       // why the last start was refused, where it says
    uint64_t generation = 0;      // replies of a start that was dropped are stale
    uint64_t ticket = 0;          // the worker's name of the start's latest request
    // The check of the stimuli, for the start under way in the project it was made in.
    WaveHeaderBatch::Requests stimulusChecks{[this] {
        return WaveHeaderBatch::Subject{ProjectIdentity(), starting ? generation + 1 : 0};
    }};
    uint64_t ProjectIdentity() const;
};
