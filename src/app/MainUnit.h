#pragma once

#include "ActionLink.h"
#include "Audition.h"
#include "Cproject.h"
#include "DeviceFormatMap.h"
#include "GridClipboard.h"
#include "HandOverReply.h"
#include "MainSettings.h"
#include "OnDemand.h"
#include "OnlineCommands.h"
#include "OutputDevice.h"
#include "OutputFolder.h"
#include "OutputSelection.h"
#include "ParameterPanel.h"
#include "Post.h"
#include "Questionnaire.h"
#include "ResultCommands.h"
#include "RunState.h"
#include "ScheduleEditor.h"
#include "StimulusList.h"
#include "StimulusPlayback.h"
#include "TestRunLauncher.h"
#include "UiServices.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

class EarlyResizeFilter;
class ProjectSaver;
class CountEdit;
class PanelStatusBar;
class QAction;
class QColor;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPrinter;
class QRadioButton;
class QScrollArea;
class QSplitter;
class QStackedWidget;
class QTabBar;
class QTabWidget;
class QToolButton;
class QtMessageReceiver;
class StringGrid;
class UpDown;

class TfrmCard;
class TfrmExecute;
class TfrmOption;
class TfrmPrjInfo;
class TfrmRefer;
class TfrmVersion;

namespace tamvik {
class AsyncServiceClient;
} // namespace tamvik

// The main window: the frame, menus, tool bars and panels, the project commands and the
// shell's dialogs, composed of the owners below (each makes its own controls and commands,
// takes the OwnerContext, gets the siblings it uses from the window once, and asks its Host
// only what the window itself answers), and the hub of the program's window messages
// (workers, libvantrel.so and the other windows post to handle()). It holds what the owners
// share: the open project, the settings and the modified state.
//
// Every control and action named below is a child with that objectName. Menu items and
// tool buttons that stand for an action show its enabled and visible state and trigger
// it; the state flows one way, from the action's owner.
class TfrmMain : public QMainWindow,
                 private OwnerContext,
                 private OutputDevice::Host,
                 private OnlineCommands::Host,
                 private TestRunLauncher::Host,
                 private ResultCommands::Host,
                 private StimulusList::Host,
                 private ParameterPanel::Host,
                 private Questionnaire::Host,
                 private ScheduleEditor::Host {
    Q_OBJECT
public:
    // The command line (program name first) names the project to open and "/mme".
    explicit TfrmMain(QWidget* owner = nullptr);
    TfrmMain(QWidget* owner, const QStringList& arguments);
    ~TfrmMain() override;

    // --- composing: messages, start-up, projects handed over ------------------------------
    // The window handle the workers, the library and the other windows post to.
    WindowHandle handle() const override;
    // Routes the program's window messages to their handlers; false for other messages.
    bool Dispatch(uint32_t msg, intptr_t wParam, intptr_t lParam);
    // The output path (drivers, devices, rates) and the card window; the shown window
    // does this after its first paint, since probing devices takes a while. Idempotent.
    void PrepareOutput();
    // After the first paint: PrepareOutput, the end when no driver is left, and the
    // project named on the command line. Idempotent.
    void FinishStartup();
    // True when the window shows the project at path, or when a restricted user's open
    // goes on from the service's reply; false when the load failed or was refused, with
    // the previous project, window and file name left as they were, or when another open
    // still waits for the service. reply hears whether the project opened, once that is
    // known (after the service's reply for a restricted user).
    bool LoadProject(const QString& path, const HandOverReply& reply);
    bool LoadProject(const QString& path) override { return LoadProject(path, {}); }
    // A project handed over by a later start of the program: opened now, or kept and opened
    // once the window is free (a save, an audition, a test run, a restricted open's look-up
    // or a dialog ends), in the order they came; reply hears whether it opened (one the
    // window closes before opening is said in the window too). Empty or not, the window
    // comes to the front.
    void OpenCopyDataPath(const QString& path, const HandOverReply& reply = {});
    // Whether a later start's project is taken now: not once the window's close is under
    // way, when it would never open (the later start then says so).
    bool TakesHandOvers() const;
    // The longest one of the window's short requests to the service may take.
    void SetRequestBound(int ms);
    int RequestBound() const { return requestBound; }

    // --- what the window shows and holds ---------------------------------------------------
    // The open project, shared by every part of the window.
    CProject& Project() override { return project; }
    const CProject& Project() const { return project; }
    // Whether the project has changes not yet saved (what the Save command follows).
    bool IsModified() const override { return projectModified; }
    // The project's archive is being written (on a worker).
    bool IsSaving() const;
    // The main settings as the Options dialog last left them.
    MainSettings& Settings() override { return settings; }
    // What plays: the card's audition and the cells the audition marks.
    const RunState& Run() const { return auditionOwner->Run(); }
    // The test-run window, from its making in a start until it has closed; null otherwise.
    TfrmExecute* TestRunWindow() const { return launcher->ExecuteWindow(); }
    // The output path has been found (PrepareOutput has run).
    bool OutputPrepared() const { return outputPrepared; }
    // The start is through: the log-in has answered and the command line's project is open.
    bool IsStarted() const { return startupDone; }
    // The window waits for a reply of the service (the log-in, a test start's look-ups).
    bool IsWaiting() const { return waits > 0; }
    // A text of the main window's table in the active language.
    static QString Ids(const char* key);
    // Holds or releases the commands that wait while an audition or a test run has the
    // window (idleCommands).
    void HoldBusyCommands(bool busy);
    // The printer of the lists (as Print Setup left it), made on first use.
    QPrinter& ListPrinter();

    // --- the owners the window is composed of ------------------------------------------------
    Audition& audition() { return *auditionOwner; }
    const Audition& audition() const { return *auditionOwner; }
    OutputDevice& outputDevice() { return *outputOwner; }
    StimulusList& Stimuli() { return *stimulusList; }
    ParameterPanel& Parameters() { return *parameterPanel; }
    ScheduleEditor& Schedule() { return *scheduleEditor; }
    ResultCommands& Results() { return *results; }
    OnlineCommands& Online() { return *online; }
    // The dialogs of the shell, for the scripts of tests that answer them (the version box
    // and the import dialog are made here when not yet made).
    TfrmOption* OptionsDialog() const { return frmOption; }
    TfrmPrjInfo* InfoDialog() const { return frmPrjInfo; }
    TfrmVersion* VersionDialog() { return frmVersion.Get(); }
    TfrmRefer* ReferDialog() { return frmRefer.Get(); }
    bool ShellDialogsBuilt() const { return frmVersion.Built() || frmRefer.Built(); }

private:
    void OnExecuteMessage(intptr_t wParam, intptr_t lParam);

    // --- shell: start-up, close, settings ------------------------------------------------
    void FormCreate();
    void MakeDialogsOnDemand();
    void FormShow();
    // Decides whether the window may close; saves the main settings and the language.
    void FormCloseQuery(bool& canClose);
    void FormDestroy();
    void mnuFileExitClick();
    // The main settings file (Tamvik.ini); defaults stay when it cannot be read.
    void LoadSettings();
    // False when it could not be written, with what failed ("<file>: <cause>") in detail.
    bool SaveSettings(QString* detail = nullptr);
    // Says, in one message, which settings files were found unreadable and set aside since
    // it last said so (every settings file is read for it).
    void TellUnreadableSettings();
    // Names, in one message, every settings file whose write failed since it last said so.
    void TellFailedSettingsWrites();
    // The interface language (tmvlang.ini): read when first shown, written at the close.
    void LoadLanguageSetting();
    void SaveLanguageSetting();
    // Closing after the close query allowed it: the project's work folder goes; the
    // program then ends in the ordinary way.
    void FormClose();
    void actOptSettingExecute();

    // --- project commands ---------------------------------------------------------------
    void actFileOpenPrjExecute();
    // done (when given) hears whether the project was written, once the save is over.
    using SaveDone = std::function<void(bool saved)>;
    void actFileSavePrjExecute(SaveDone done) override;
    void actFileSaveAsPrjExecute(SaveDone done);
    void actFileSavePrjUpdate();
    void actFilePrjInfoExecute();
    void tbtnFileNewPrjClick();
    void NewProject(int method);
    void ResetProjectUI();
    // The window with a project open (menus, project commands, panels) or without one.
    void SetProjectOpen(bool open);
    // File > Refer: one part of another project file into the open project.
    void actFileReferStmExecute();
    void actFileReferPrmExecute();
    void actFileReferSdlExecute();
    void actFileReferQstExecute();

    // True for an integer text, or a real one when it holds the locale's decimal separator.
    static bool IsNumeric(const QString& text);

    // --- printing and export of the lists ------------------------------------------------------
    void actFilePrintStmExecute();
    void mnuFilePrintSettingClick();
    void actFileExportStmExecute();

    // What each of the window's requests to the service carries: the proxy of Option.ini as
    // it stands, the time-outs and the bound.
    tamvik::ServiceRequestOptions RequestOptions() override;

    // The control that has the keyboard in this window, or had it last: the menu bar,
    // worked from the keys (Alt, F10), takes the keyboard and leaves this as it was.
    QWidget* ActiveControl() const override { return activeControl; }

    // Left-panel layouts: 0 both, 1 stimulus only, 2 parameters only, 3 neither (refused
    // with IDS_323 while the schedule is hidden). False when refused.
    bool SetPanelLayout(int code);
    void actViewStmExecute();
    void actViewExecExecute();
    void actViewSdlExecute();
    // Check marks of the view commands from what is shown.
    void UpdatePanelCommands();
    // The language is chosen while no test-run or result window is open.
    void mnuViewLanguageUpdate();
    void mnuVersionClick();
    // Gives the focus back to the control the title panel remembers; false when none.
    bool RestoreFocus(QWidget* title);
    // A maximised window keeps the left panel narrower than itself, and the left panel
    // the stimulus panel lower than itself.
    // Called before the layouts pass a resize on, while the window is maximised.
    void FormCanResize(int newWidth);
    void pnlLeftCanResize(int newHeight);
    // The grids' shared alignment: headings centred, data cells as the grid aligns them.
    static Qt::Alignment AllGridsGetAlignment(const StringGrid* grid, int col, int row);

    // --- layout and language ----------------------------------------------------------------
    // The language menu's items (data 1 Japanese, 2 English).
    void mnuViewLangMUIClick(QAction* item);
    // The relabel pass: every text the window shows, in the active language.
    void siLang1ChangeLanguage();
    // Sizes derived from the shown window's size: splitters, grid columns, status panels.
    void ArrangeShownLayout();

    UiServices::Answer ShowMessage(const char* key, UiServices::Kind kind,
                                   UiServices::Buttons buttons = UiServices::Buttons::Ok);
    // With what failed ("<file>: <cause>") on a line of its own.
    UiServices::Answer ShowMessage(const char* key, const QString& detail, UiServices::Kind kind);

    // Every change of the modified state goes through here, so the Save command follows.
    void SetModified(bool modified) override;

    // The window's parts below are its own: the owners reach the rest of the window through
    // the OwnerContext and their Host interfaces, tests through the controls' names and the
    // queries above.
    // ===== members =========================================================================
    bool outputPrepared = false;  // PrepareOutput has run
    bool startupFinished = false; // FinishStartup has run
    bool startupQueued = false;   // FinishStartup waits for the event loop
    // The bars the View menu shows and hides (the rights show and hide them too).
    bool toolBarShown = true;
    bool stimulusCountShown = true;
    bool scheduleCountsShown = true;
    bool projectModified = false;
    // Changed while a save wrote what the project was before: still modified afterwards.
    bool modifiedDuringSave = false;
    // A close that waits for the running save; a close that goes on, queued.
    bool closeAfterSave = false;
    bool closeQueued = false;
    // The close query is asking; a goOn of its question that comes now lets it close.
    bool closeQuerying = false;
    bool closeGoesOn = false;
    bool closeDecided = false;
    // Handed-over projects that wait for the window to be free, oldest first.
    struct HandOver {
        QString path;
        HandOverReply reply;
    };
    std::vector<HandOver> handOvers;
    bool handOversQueued = false;
    // Opens the first waiting hand-over when the window is free; called again from the
    // events that free it.
    void OpenHandOvers();
    void RetryHandOvers();
    // The main settings (Tamvik.ini); each also under its own name, as the editors use them.
    MainSettings settings;
    bool& rememberPanels = settings.rememberPanels;
    bool& rememberExecute = settings.rememberExecute;
    bool& useSubDB = settings.useSubDB;
    QString& subDBFile = settings.subDBFile;
    bool& showStimulusPanel = settings.showStimulusPanel;
    bool& showParameterPanel = settings.showParameterPanel;
    bool& showSchedulePanel = settings.showSchedulePanel;
    bool& checkRepetition = settings.checkRepetition;
    bool& waitResponses = settings.waitResponses;
    int32_t& feedbackTenths = settings.feedbackTenths;
    bool& autoAdjust = settings.autoAdjust;
    bool& pauseEachStimulus = settings.pauseEachStimulus;
    bool& mono2Stereo = settings.mono2Stereo;
    int32_t& terminalCount = settings.terminalCount;
    int32_t& udpInterval = settings.udpInterval;
    QString& broadcastAddress = settings.broadcastAddress;
    int32_t& ipPort = settings.ipPort;
    int32_t& sortMode = settings.sortMode;
    bool& selfTraining = settings.selfTraining;
    int32_t& delayTimes = settings.delayTimes;
    int16_t& maxStimuli = settings.maxStimuli;
    int16_t& maxTrials = settings.maxTrials;
    int16_t& maxPresentations = settings.maxPresentations;
    int16_t& maxSdWordPairs = settings.maxSdWordPairs;
    int16_t& maxQuestions = settings.maxQuestions;
    int32_t terminalLimit = 99;

    // Commands switched together. idleCommands wait while an audition or a test run has
    // the window; projectCommands need an open project.
    CommandGroup idleCommands;
    CommandGroup projectCommands;

    // Owned dialogs (children of the main window; FormDestroy frees them in order).
    TfrmPrjInfo* frmPrjInfo = nullptr;
    TfrmOption* frmOption = nullptr;
    // Made the first time they are used (see MakeDialogsOnDemand).
    OnDemand<TfrmVersion> frmVersion;
    OnDemand<TfrmRefer> frmRefer;

    CProject project;
    // The lists' printer, which keeps the print settings between prints; made on first use.
    std::shared_ptr<QPrinter> listPrinter;

    // ===== controls (objectName = member name) ================================================
    // Frame, menus, tool bar and status bar: CreateForm.
    QMenuBar* mnuMain = nullptr;
    QMenu* mnuFile = nullptr;
    QMenu* mnuFileNewPrj = nullptr;
    QAction* mnuFileOpenPrj = nullptr;
    QAction* mnuFileSavePrj = nullptr;
    QAction* mnuFileSaveAsPrj = nullptr;
    QAction* mnuFilePrjInfo = nullptr;
    QMenu* mnuFilePrint = nullptr;
    QAction* mnuFilePrintSetting = nullptr;
    QMenu* mnuFileExport = nullptr;
    QAction* mnuFileExportQst = nullptr;
    QMenu* mnuFileRefer = nullptr;
    QAction* mnuFileExit = nullptr;
    QMenu* mnuEdit = nullptr;
    QMenu* mnuStimulus = nullptr; // the stimulus list popup's items, in the Edit menu
    QMenu* mnuSchedule = nullptr; // the schedule popup's items, in the Edit menu
    QMenu* mnuView = nullptr;
    QAction* mnuViewSdl = nullptr;
    QAction* mnuViewPlayCtrl = nullptr;
    QMenu* mnuViewLanguage = nullptr;
    QMenu* mnuViewTlb = nullptr;
    QMenu* popEdtMenu = nullptr; // the edit popup of the edit boxes
    QMenu* mnuExec = nullptr;
    QAction* mnuExecResult = nullptr;
    QMenu* mnuOption = nullptr;
    QMenu* mnuHelp = nullptr;
    QAction* mnuVersion = nullptr;

    QWidget* tlbToolBar = nullptr; // the main tool bar
    QToolButton* tbtnFileNewPrj = nullptr;
    QToolButton* tbtnFileOpenPrj = nullptr;
    QToolButton* tbtnFileSavePrj = nullptr;
    QToolButton* tbtnFilePrint = nullptr;
    QToolButton* tbtnResult = nullptr;
    QToolButton* proDownloadTbn = nullptr;
    PanelStatusBar* stbInformation = nullptr; // panels: method, title, user, comment

    // The window's own actions (made by CreateForm; the owners make and connect theirs).
    QAction* actPrjAdj = nullptr; // invisible, no handler
    QAction* actPrjLmt = nullptr; // invisible, no handler
    QAction* actPrjPst = nullptr; // invisible, no handler
    QAction* actFileOpenPrj = nullptr;
    QAction* actFileSavePrj = nullptr;
    QAction* actFileSaveAsPrj = nullptr;
    QAction* actFilePrjInfo = nullptr;
    QAction* actFilePrintStm = nullptr;
    QAction* actFilePrintSdl = nullptr;
    QAction* actFileExportStm = nullptr;
    QAction* actFileExportPrm = nullptr;
    QAction* actFileExportSdl = nullptr;
    QAction* actFileExportQst = nullptr;
    QAction* actFileReferStm = nullptr;
    QAction* actFileReferPrm = nullptr;
    QAction* actFileReferSdl = nullptr;
    QAction* actFileReferQst = nullptr;
    QAction* actViewSdl = nullptr;
    QAction* actViewStm = nullptr;
    QAction* actViewExec = nullptr;
    QAction* actViewTlb = nullptr;
    QAction* actViewStmNum = nullptr;
    QAction* actViewSdlPrm = nullptr;
    QAction* actOptSetting = nullptr;

    // Panel containers (CreateForm). Each panel has a QVBoxLayout whose first item is its
    // title bar; the editor adds its controls below it.
    QSplitter* sptHor = nullptr; // between pnlLeft and pnlSchedule
    QSplitter* sptVer = nullptr; // between pnlStimulus and pnlParameter
    QWidget* pnlLeft = nullptr;
    QFrame* pnlStimulus = nullptr;
    QFrame* pnlParameter = nullptr;
    QFrame* pnlSchedule = nullptr;
    QWidget* pnlStmTitle = nullptr;
    QWidget* pnlPrmTitle = nullptr;
    QWidget* pnlSdlTitle = nullptr;
    QToolButton* sbtnStimulus = nullptr;
    QToolButton* sbtnStmClose = nullptr;
    QToolButton* sbtnParameter = nullptr;
    QToolButton* sbtnPrmClose = nullptr;
    QToolButton* sbtnSchedule = nullptr;
    QToolButton* sbtnSdlClose = nullptr;

signals:
    // The window accepted a close; the program ends its loop.
    void closed();
    // FinishStartup is done: the window is up and its devices are known.
    void started();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    // The left panels' owners (children of the window, made by CreateEditorControls).
    std::unique_ptr<StimulusList> stimulusList;
    std::unique_ptr<ParameterPanel> parameterPanel;
    std::unique_ptr<Questionnaire> questionnaire;
    // What the owners need of the window.
    PanelStatusBar* StatusBar() override { return stbInformation; }
    bool EditorIdle() const override;
    bool ControlActive(const QWidget* control) const override;
    QString ExportDialogStart() const override;
    void ExportFileChosen(const QString& path) override;
    // The left panels' commands follow the keyboard and the run state.
    void UpdateLeftPanelCommands();
    // How far a hold of the panels reaches: the stimulus and schedule panels' title
    // buttons and count editors; with the parameter panel's title buttons; and with the
    // parameter panel's editors too, which the rights switch gives back after a run.
    enum class PanelHold { StimulusAndSchedule, TitlesAndCounts, All };
    // The one list of the panel controls that wait while the window is held (a run, a
    // test-run window, no project open); each owner holds its own editors.
    void HoldPanels(bool held, PanelHold reach);

    // What every owner shares, handed to each as it is made.
    OwnerContext& Shared() { return *this; }

    // Build hooks, called by the constructor in this order.
    // The owners of the online commands, the test start and the result command.
    void MakeOwners();
    void CreateForm();
    void CreateEditorControls();
    void ConnectShellActions();
    void ConnectEditorActions();
    void ConnectReferActions();
    void ConnectLanguage();
    void CreatePanelCommands();
    void ConnectPanelCommands();
    void ClosePanel(QAction* view);
    void FocusChanged(QWidget* old, QWidget* now);

    // Asks IDS_253 when the project has unsaved changes; goOn runs when the command that
    // asks is to go on: at once after No or without changes, after Yes once the project is
    // saved; never after Cancel, a save that did not write, or while a save runs.
    void ConfirmSaveChanges(std::function<void()> goOn) override;
    // Commits the editors, stamps the save time and writes the archive on the saver's
    // worker; the time is taken back when the write fails or is cancelled.
    void WriteProject(SaveDone done);
    // While the archive is written the commands that would change the project or start
    // another save wait, and the editors hold.
    void HoldForSave(bool held);
    // Closes the window from the event loop (once, however often asked).
    void QueueClose();
    void NewCommand(int method);
    // The editors' ranges, headers and sizes at start-up, before any project exists.
    void SetUpEditors();
    void SetDeviceTextOfCard() override;
    // Waits for the end of the start-up, then readies the output (OutputDevice).
    void WarmUpOutput();
    // The audition's run entered phase: the other commands hold or come back.
    void AuditionPhaseChanged(RunPhase phase);
    // The window every owner's commands and dialogs belong to (OwnerContext).
    QWidget* Window() override { return this; }
    TfrmOption& Options() override { return *frmOption; }
    void SetMethodStatus(int method);
    // The import dialog for one kind of item; the project of the file chosen there, opened,
    // or null when the command ends (cancelled or failed, with its message shown).
    std::unique_ptr<CProject> ReferSource(int kind, const char* captionKey, const char* labelKey,
                                          std::initializer_list<const char*> headerKeys);
    // The open and save dialogs' filter from IDS_344.
    QString ProjectFileFilter() const;

    // ScheduleEditor::Host.
    bool DoubleClickEdits() const override;
    void PrintListGrid(StringGrid* grid, const char* titleKey, const char* jobName) override;
    void ExportListGrid(StringGrid* grid, const char* sheetName) override;
    // The schedule's and the clipboard's commands follow what they depend on at once.
    void EditorStateChanged();

    // The control that has the keyboard, or had it last (FocusChanged keeps it).
    QPointer<QWidget> activeControl;
    // Per panel title bar: the control that had the keyboard when the panel lost it, to
    // give the keyboard back to when the title is clicked.
    QHash<const QWidget*, QPointer<QWidget>> focusToRestore;
    void RememberFocus(const QWidget* title, QWidget* control);
    std::unique_ptr<ScheduleEditor> scheduleEditor;
    std::unique_ptr<GridClipboard> gridClipboard;
    QStringList commandLine;
    std::unique_ptr<Audition> auditionOwner;
    std::unique_ptr<OutputDevice> outputOwner;
    QtMessageReceiver* receiver = nullptr;
    EarlyResizeFilter* resizeForesight = nullptr;
    bool shownOnce = false;
    bool destroyed = false;
    QString saveDialogPath; // what the save dialog held last
    // Where the lists' prints and the exports (lists and reports) start.
    OutputFolder outputFolder;
    void ConnectListExport();

    // What the owners ask of the window (MainOwnerHosts.cpp).
    QList<QObject*> RightsWindows() override;
    void ShowStatusMessage(const QString& text, int timeoutMs) override;
    void ShowWaiting(bool waiting, bool hold) override;
    void ResultWindowClosed() override { mnuViewLanguageUpdate(); }
    void CommitEdits() override;
    void SupplyOutput(TfrmExecute* window) override;
    void HideOtherWindows() override;
    void LockPanels(bool locked) override;
    void TestRunOpened() override;
    void TestRunClosed() override;

    // The window's service worker: the log-in, a restricted open's look-up and the test
    // start's look-ups.
    std::unique_ptr<tamvik::AsyncServiceClient> webClient;
    // A restricted open waits for the service's word on the project; the reply of a dropped
    // one (Close) opens nothing.
    bool openPending = false;
    uint64_t openGeneration = 0;
    uint64_t openTicket = 0; // the worker's name of the pending open's request
    // The pending open, when a later start handed it over.
    std::optional<HandOver> openHandOver;
    void DropPendingOpen();
    bool OpenProjectFile(const QString& path);
    int requestBound = 0;
    std::unique_ptr<OnlineCommands> online;
    ProjectSaver* saver = nullptr; // child of the window
    std::unique_ptr<ResultCommands> results;
    std::unique_ptr<TestRunLauncher> launcher;
    int waits = 0; // replies the window waits for
    int holds = 0; // of which hold the commands
    bool startupDone = false;
};
