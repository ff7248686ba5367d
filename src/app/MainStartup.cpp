// Start-up of the main window: the output path, the owned dialogs and the "no project"
// state (FormCreate), then the user check and the project of the command line (FormShow).
#include "MainUnit.h"

#include "ProjectSaver.h"

#include "CardUnit.h"
#include "Cexectable.h"
#include "CountEditor.h"
#include "OptionIni.h"
#include "OptionUnit.h"
#include "PanelStatusBar.h"
#include "PrjInfoUnit.h"
#include "ReferUnit.h"
#include "SettingsFile.h"
#include "ShuffleUnit.h"
#include "StringGrid.h"
#include "TextTable.h"
#include "UnreadableSettingsTexts.h"
#include "VersionUnit.h"
#include "vantrel.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace {

// "<path>: <cause>" for a command-line project that is no file, in the system's words.
QString NotAProjectFile(const QFileInfo& file) {
    const int cause = file.isDir() ? EISDIR : file.exists() ? EINVAL : ENOENT;
    return file.absoluteFilePath() + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(cause));
}

} // namespace

void TfrmMain::ConnectShellActions() {
    connect(tbtnFileNewPrj, &QToolButton::clicked, this, &TfrmMain::tbtnFileNewPrjClick);
    connect(actFileOpenPrj, &QAction::triggered, this, &TfrmMain::actFileOpenPrjExecute);
    saver = new ProjectSaver(this, stbInformation);
    connect(actFileSavePrj, &QAction::triggered, this, [this] { actFileSavePrjExecute({}); });
    connect(actFileSaveAsPrj, &QAction::triggered, this, [this] { actFileSaveAsPrjExecute({}); });
    connect(actFilePrjInfo, &QAction::triggered, this, &TfrmMain::actFilePrjInfoExecute);
    connect(mnuFileExit, &QAction::triggered, this, &TfrmMain::mnuFileExitClick);
    connect(actOptSetting, &QAction::triggered, this, &TfrmMain::actOptSettingExecute);
}

void TfrmMain::FormCreate() {
    // Output path.
    bool waveOut = false;
    const QStringList& args = commandLine;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args.at(i).toLower() == QLatin1String("/mme")) {
            waveOut = true;
            break;
        }
    }
    outputOwner->ChoosePath(waveOut);

    stimulusList->SetUndoAvailable(false);
    SetModified(false);
    auditionOwner->ResetRun();

    terminalLimit = 99;
    for (QAction* a : mnuFileNewPrj->actions())
        a->setEnabled(true);

    // What a write killed half-way left in the settings folder (a copy of the password
    // among it) goes before anything is written there again.
    RemoveLeftoverSettingsWrites();
    LoadSettings();
    outputOwner->SetMono2Stereo(mono2Stereo);
    project.RemoveStaleWorkFolders();

    frmPrjInfo = new TfrmPrjInfo(this);

    frmOption = new TfrmOption(this);

    // The Options dialog's slider bounds the feedback time; one outside it starts at a
    // second, in the settings too, which the sequencer gets back after an audition.
    CExecTable& sequencer = auditionOwner->Sequencer();
    const int tenths = static_cast<int>(sequencer.feedbackSeconds() * 10);
    if (tenths < 1 || tenths > 100) {
        sequencer.setFeedbackSeconds(1.0);
        feedbackTenths = 10;
    }

    CTerminalInfo* terminals = project.GetTerminalInfo();
    if (terminals->GetTerminalCount() > terminalLimit || terminals->GetTerminalCount() <= 0)
        terminals->SetTerminalCount(terminalLimit);

    MakeDialogsOnDemand();

    // Sizes derived from the window's size follow when it is shown (ArrangeShownLayout).
    SetUpEditors();

    stbInformation->SetPanelText(0, Ids("IDS_18"));
    stbInformation->SetPanelText(1, Ids("IDS_19"));
    stbInformation->SetPanelText(2, Ids("IDS_20"));
    stbInformation->SetPanelText(3, Ids("IDS_21"));

    SetProjectOpen(false);

    stimulusList->SetUndoAvailable(false);
    SetModified(false);
    actFileSavePrjUpdate();
    EditorStateChanged();
}

void TfrmMain::PrepareOutput() {
    if (outputPrepared)
        return;
    outputPrepared = true;
    outputOwner->Prepare();

    TfrmCard* frmCard = stimulusList->CreateCard();
    // Sound() is null on the low-latency path, WaveRead() on the wave-out path.
    frmCard->Attach(handle(), outputOwner->Sound(), outputOwner->WaveRead());
    outputOwner->Supply(frmCard,
                        [card = frmCard](const OutputSelection& output) { card->SetOutput(output); });
    online->ApplyRightsTo(frmCard);
}

void TfrmMain::FinishStartup() {
    if (startupFinished)
        return;
    startupFinished = true;
    TellUnreadableSettings();
    PrepareOutput();
    if (!outputOwner->HasOutput()) {
        ShowMessage("IDS_545", UiServices::Kind::Error);
        QTimer::singleShot(0, this, &QWidget::close);
        startupDone = true;
        emit started();
        return;
    }
    // The project opens with the rights the log-in decides (a restricted user's open asks
    // the service), so it waits for the log-in's reply; the window serves the user meanwhile.
    online->AfterLogin([this] {
        const QStringList& args = commandLine;
        for (qsizetype i = 1; i < args.size(); ++i) {
            const QFileInfo file(args.at(i));
            if (file.suffix().toLower() != QLatin1String("tmv"))
                continue;
            if (!file.isFile()) {
                // A project named but not there (mistyped, moved, a folder of that name)
                // is said, as an open from the menu says it; the next one named still opens.
                ShowMessage("IDS_213", NotAProjectFile(file), UiServices::Kind::Warning);
                continue;
            }
            ConfirmSaveChanges([this, path = file.absoluteFilePath()] { LoadProject(path); });
            break;
        }
        startupDone = true;
        emit started();
    });
}

void TfrmMain::TellUnreadableSettings() {
    const QString text = UnreadableSettingsTexts::StartMessage(UnreadableSettingsToTell());
    if (!text.isEmpty())
        UiServices::Get().MessageText(this, text, QStringLiteral("Tamvik"), UiServices::Kind::Warning,
                                      UiServices::Buttons::Ok);
}

void TfrmMain::MakeDialogsOnDemand() {
    frmRefer.SetMaker([this] { return new TfrmRefer(this); });
    frmVersion.SetMaker([this] { return new TfrmVersion(this); });
}

void TfrmMain::FormShow() {
    // The window has its size only now. Each widget's layout was activated as the widget
    // became visible, outermost first, so the widgets inside already have their sizes.
    ArrangeShownLayout();
    online->AuthenticateUser();
    if (rememberPanels) {
        // The settings say what was shown last; until here every panel is shown.
        const bool stimulus = std::exchange(showStimulusPanel, true);
        const bool parameter = std::exchange(showParameterPanel, true);
        if (!std::exchange(showSchedulePanel, true))
            actViewSdlExecute();
        SetPanelLayout(stimulus ? (parameter ? 0 : 1) : (parameter ? 2 : 3));
    }
    LoadLanguageSetting();

    const int activeLanguage = TextTable::Instance().language() == TextTable::Language::Japanese ? 1 : 2;
    const QList<QAction*> languages = mnuViewLanguage->actions();
    for (qsizetype i = 0; i < languages.size(); ++i)
        languages.at(i)->setChecked(i == activeLanguage - 1);
    // The rest of the start waits for the first paint (see event()); a window shown
    // minimised gets none.
    if (isMinimized() && !startupQueued) {
        startupQueued = true;
        QTimer::singleShot(0, this, &TfrmMain::FinishStartup);
    }
    QTimer::singleShot(0, this, &TfrmMain::WarmUpOutput);
}

void TfrmMain::SetUpEditors() {
    auto raise = [](int16_t& member, int min) {
        if (member < min)
            member = static_cast<int16_t>(min);
        return static_cast<int>(member);
    };
    const int rowHeight = scheduleEditor->Grid()->fontMetrics().height() + 5;

    stimulusList->SetUp(raise(maxStimuli, 1));

    scheduleEditor->SetUp(rowHeight);

    sptHor->setChildrenCollapsible(true);
    sptVer->setChildrenCollapsible(true);
    mnuStimulus->addActions(stimulusList->Menu()->actions());
    mnuSchedule->addActions(scheduleEditor->AllMenu()->actions());

    parameterPanel->SetUp(raise(maxSdWordPairs, 1));
    questionnaire->SetUp(raise(maxQuestions, 0));
}

void TfrmMain::WarmUpOutput() {
    // The output is chosen once the window is up: warm it up right after that.
    if (!outputPrepared) {
        connect(this, &TfrmMain::started, this, &TfrmMain::WarmUpOutput,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection | Qt::UniqueConnection));
        return;
    }
    outputOwner->WarmUpOutput();
}
