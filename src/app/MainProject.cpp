// Project file commands of the main window: Open, Save, Save As, Project information and
// the one project load every open path goes through.
#include "MainUnit.h"

#include "ActionLink.h"
#include "AsyncServiceClient.h"
#include "BusyStatus.h"
#include "CardUnit.h"
#include "CountEditor.h"
#include "DateTime.h"
#include "DialogStartFolder.h"
#include "ExecuteUnit.h"
#include "FileFilter.h"
#include "OptionIni.h"
#include "PanelStatusBar.h"
#include "PrjInfoUnit.h"
#include "ProjectFileStep.h"
#include "ProjectSaver.h"
#include "ReplyRecord.h"
#include "ResultUnit.h"
#include "ServiceClient.h"
#include "ServiceForm.h"
#include "StringGrid.h"
#include "UnreadableSettingsTexts.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSignalBlocker>
#include <QTabBar>
#include <QToolButton>
#include <algorithm>
#include <utility>

namespace {

QString TrimControls(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

QString FolderOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

// Short date, then the time with seconds, in the user's locale.
QString DateText(double days) {
    const QDateTime when = tamvik::DaysToDateTime(days);
    const QLocale locale;
    return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           when.time().toString(QStringLiteral("H:mm:ss"));
}

// What a restricted user's open asks the library service: whether it knows the project by
// its title, size and file. False, with what failed in detail, when there is nothing to ask.
bool ServiceLookUp(const QString& path, const QString& title, QString& url, QStringList& lines,
                   QString& detail) {
    QString folder, storedUrl, userId, password;
    LoadOptionSettings(folder, storedUrl, userId, password, true);
    // Without an address there is no service to ask: the user is told where to set one,
    // not that a host named after the address's tail cannot be found.
    if (storedUrl.trimmed().isEmpty()) {
        detail = UnreadableSettingsTexts::MissingOption("(message: no server URL)");
        return false;
    }
    LoadOptionSettings(ExecProjectFolder, ExecServiceUrl, ExecUserId, ExecUserPassword, false);
    const qint64 size = QFileInfo(path).size();
    if (TrimControls(title).isEmpty()) {
        detail = path + QStringLiteral(": the project has no title, by which the library knows it");
        return false;
    }
    url = ExecServiceUrl + QStringLiteral("getTmvInfo");
    lines = {
        FormLine(QStringLiteral("USER_ID"), ExecUserId),
        FormLine(QStringLiteral("USER_PWD"), ExecUserPassword),
        FormLine(QStringLiteral("TMV_TITLE"), ReplacePlusForService(title)),
        FormLine(QStringLiteral("TMV_SIZE"), QString::number(size)),
        FormLine(QStringLiteral("TMV_NAME"), ReplacePlusForService(path)),
    };
    return true;
}

// Tells a save's caller, when there is one, whether the project was written.
void Tell(const std::function<void(bool)>& done, bool saved) {
    if (done)
        done(saved);
}

} // namespace

QString TfrmMain::ProjectFileFilter() const {
    return DialogFilter(Ids("IDS_344"));
}

void TfrmMain::SetMethodStatus(int method) {
    static const char* const keys[] = {"IDS_132", "IDS_133", "IDS_134", "IDS_135", "IDS_136"};
    stbInformation->SetPanelText(0, method >= 0 && method <= 4 ? Ids(keys[method]) : Ids("IDS_18"));
}

void TfrmMain::SetDeviceTextOfCard() {
    const QString name = outputOwner->DeviceName(project.GetGeneral()->soundDevice);
    if (!name.isEmpty())
        stimulusList->Card()->SetDeviceText(Ids("IDS_140") + name);
}

void TfrmMain::actFileOpenPrjExecute() {
    // The command is held while an open waits for the service; a trigger that slips
    // through does nothing.
    if (openPending)
        return;
    ConfirmSaveChanges([this] {
        const QString last = project.GetFileName().isEmpty() ? saveDialogPath : project.GetFileName();
        const QString path = UiServices::Get().OpenFileName(
            this, QString(), DialogStartFolder(FolderOf(last)), ProjectFileFilter());
        if (!path.isEmpty())
            LoadProject(path);
    });
}

bool TfrmMain::LoadProject(const QString& path, const HandOverReply& reply) {
    // One open at a time: what comes while one waits for the service (a hand-over, the
    // download dialog's open) does nothing.
    if (openPending)
        return false;
    PrepareOutput(); // a project handed over before the first paint needs the devices too
    if (!online->Restricted()) {
        const bool opened = OpenProjectFile(path);
        reply.Tell(opened);
        return opened;
    }

    // A user without full rights opens only projects the library service knows. The check
    // reads the file into a project of its own, so a refused project never replaces the
    // open one, and the open goes on from the service's reply.
    QString detail; // what failed, for the message
    QString url;
    QStringList lines;
    {
        BusyStatus busy(stbInformation, Ids("IDS_346"));
        results->CloseResultWindow();
        bool asked = false;
        CProject probe;
        probe.SetFileName(path);
        if (RunProjectFileStep(probe, &CProject::Open, detail))
            asked = ServiceLookUp(path, probe.GetGeneral()->title, url, lines, detail);
        busy.End();
        if (!asked) {
            // The later start hears it at once, not when the user has read the message.
            reply.Tell(false);
            ShowMessage("IDS_213", detail, UiServices::Kind::Warning);
            return false;
        }
    }
    openPending = true;
    if (reply)
        openHandOver = HandOver{path, reply};
    ShowWaiting(true, true);
    stbInformation->showMessage(Ids("IDS_346"));
    const uint64_t sentIn = openGeneration;
    openTicket = webClient->PostForm(
        url, EncodeFormBody(lines), RequestOptions(),
        [this, sentIn, url, path](const tamvik::ServiceResult& received) {
            if (sentIn != openGeneration)
                return;
            tamvik::ServiceResult result = received;
            RequireServiceReply(result, url);
            // Untold when the project does not open: the reply then says so as it goes.
            const HandOverReply handedOver = openHandOver ? openHandOver->reply : HandOverReply();
            openHandOver.reset();
            // The waiting ends before anything is shown, so a message box finds the window usable.
            DropPendingOpen();
            QString detail;
            if (!result.ok())
                detail = url + QStringLiteral(": ") + result.error;
            else if (!ReplyTestC(ParseKeyValueText(ServiceReplyText(result.body))))
                detail = path + QStringLiteral(": the library service does not know this project");
            else
                return handedOver.Tell(OpenProjectFile(path));
            handedOver.Tell(false);
            ShowMessage("IDS_213", detail, UiServices::Kind::Warning);
        });
    return true;
}

void TfrmMain::DropPendingOpen() {
    if (!openPending)
        return;
    openPending = false;
    ++openGeneration;
    // A later start waiting on this open hears that it did not open.
    openHandOver.reset();
    // Nobody waits for its reply: the worker is free for the next request at once.
    webClient->Cancel(std::exchange(openTicket, 0));
    stbInformation->clearMessage();
    ShowWaiting(false, true);
    RetryHandOvers();
}

bool TfrmMain::OpenProjectFile(const QString& path) {
    if (selfTraining)
        scheduleEditor->ShowLastColumn();

    BusyStatus busy(stbInformation, Ids("IDS_346"));
    const QString previousFileName = project.GetFileName();
    QString detail; // what failed, for the message
    results->CloseResultWindow();
    project.SetFileName(path);
    if (!RunProjectFileStep(project, &CProject::Open, detail)) {
        project.SetFileName(previousFileName);
        busy.End();
        ShowMessage("IDS_213", detail, UiServices::Kind::Warning);
        if (selfTraining)
            scheduleEditor->FollowSelfTraining();
        return false;
    }

    ResetProjectUI();
    scheduleEditor->ClearGrid();
    setWindowTitle(QStringLiteral("Tamvik - ") + path);

    CProjectGeneral* general = project.GetGeneral();
    general->soundDevice = outputOwner->Selection().soundDeviceId;
    stbInformation->SetPanelText(1, Ids("IDS_19") + general->title);
    stbInformation->SetPanelText(2, Ids("IDS_20") + general->user);
    stbInformation->SetPanelText(3, Ids("IDS_21") + general->comment);

    const bool deviceChanged = outputOwner->MatchProjectDevice(*general);

    const int method = project.GetMethod();
    SetMethodStatus(method);
    parameterPanel->SetMethod(method);
    SetDeviceTextOfCard();

    stimulusList->Load();
    parameterPanel->LoadParameterPanel();
    questionnaire->Load();
    scheduleEditor->ShowProjectSchedules();

    CTerminalInfo* terminals = project.GetTerminalInfo();
    if (terminals->GetTerminalCount() > terminalLimit || terminals->GetTerminalCount() < 1)
        terminals->SetTerminalCount(terminalLimit);
    results->UpdateCommand();

    SetModified(deviceChanged);
    stimulusList->SetUndoAvailable(false);
    busy.End();
    scheduleEditor->FollowSelfTraining();
    EditorStateChanged();
    return true;
}

void TfrmMain::WriteProject(SaveDone done) {
    const auto tell = [done](bool saved) { Tell(done, saved); };
    // One save at a time; a second one asked for meanwhile writes nothing.
    if (saver->Busy())
        return tell(false);
    // A schedule cell that does not read would leave the file with the old schedule.
    if (!scheduleEditor->StoreShownSchedule())
        return tell(false);
    stimulusList->StoreStimulusComments();
    parameterPanel->SaveParameterPanel();
    questionnaire->SaveQuestionGrid(true);

    CProjectGeneral* general = project.GetGeneral();
    const double stamp = tamvik::NowDays();
    general->updateDates.push_back(stamp);
    // The file work runs on the saver's worker; the window goes on answering meanwhile.
    ProjectSnapshot snapshot = project.TakeSnapshot();
    const QString archive = snapshot.archivePath;
    modifiedDuringSave = false;
    HoldForSave(true);
    saver->Start(std::move(snapshot),
                 [this, tell, stamp, archive](ProjectSaver::Outcome outcome, const QString& detail) {
                     HoldForSave(false);
                     const bool saved = outcome == ProjectSaver::Outcome::Saved;
                     const bool closing = std::exchange(closeAfterSave, false);
                     if (saved) {
                         project.Saved(archive);
                         setWindowTitle(QStringLiteral("Tamvik - ") + archive);
                         SetModified(modifiedDuringSave);
                     } else {
                         // Nothing was saved, so no save time is recorded.
                         std::vector<double>& dates = project.GetGeneral()->updateDates;
                         if (!dates.empty() && dates.back() == stamp)
                             dates.pop_back();
                         if (outcome == ProjectSaver::Outcome::Failed)
                             ShowMessage("IDS_396", detail, UiServices::Kind::Warning);
                         // The user may have pressed it without meaning to: it says what it did.
                         if (outcome == ProjectSaver::Outcome::Cancelled)
                             ShowMessage("(message: save cancelled)", QDir::toNativeSeparators(archive),
                                         UiServices::Kind::Information);
                     }
                     // A close asked for while the save ran goes on once the project is safe.
                     if (saved && closing)
                         QueueClose();
                     tell(saved);
                 });
}

bool TfrmMain::IsSaving() const {
    return saver->Busy();
}

void TfrmMain::HoldForSave(bool held) {
    // Exit stays: a close waits for the save (FormCloseQuery).
    for (QAction* command : idleCommands.Actions()) {
        if (command != mnuFileExit)
            HoldCommand(command, CommandHold::Saving, held);
    }
    if (TfrmCard* frmCard = stimulusList->Card())
        frmCard->SetOwnerBusy(CommandHold::Saving, held);
    stimulusList->HoldForSave(held);
    // The editors ask EditorIdle, which the save makes false.
    UpdateLeftPanelCommands();
    EditorStateChanged();
}

void TfrmMain::actFileSavePrjExecute(SaveDone done) {
    const auto tell = [&done](bool saved) { Tell(done, saved); };
    // No file is asked for while the schedule cannot be stored.
    if (saver->Busy() || !scheduleEditor->StoreShownSchedule())
        return tell(false);
    if (project.GetFileName().isEmpty()) {
        QString proposed = Ids("IDS_0");
        const QFileInfo proposedInfo(proposed);
        if (!proposedInfo.suffix().isEmpty())
            proposed = proposedInfo.completeBaseName();
        const QString path = UiServices::Get().SaveFileNameAsking(
            this, QString(), DialogStartFolder(FolderOf(saveDialogPath)) + proposed, ProjectFileFilter(),
            QStringLiteral("tmv"));
        if (path.isEmpty())
            return tell(false);
        saveDialogPath = path;
        project.SetFileName(saveDialogPath);
    }
    if (project.GetGeneral()->title.isEmpty()) {
        ShowMessage("IDS_547", UiServices::Kind::Warning);
        return tell(false);
    }
    WriteProject(std::move(done));
}

void TfrmMain::actFileSaveAsPrjExecute(SaveDone done) {
    const auto tell = [&done](bool saved) { Tell(done, saved); };
    // Checked before the project takes the new name that nothing would then be written to.
    if (saver->Busy() || !scheduleEditor->StoreShownSchedule())
        return tell(false);
    // An untitled project keeps the name the dialog had last.
    QString start = DialogStartFolder(FolderOf(saveDialogPath)) + QFileInfo(saveDialogPath).fileName();
    if (!project.GetFileName().isEmpty()) {
        QString folder;
        ReadOtherSetting(QStringLiteral("FileSaveAsPath"), folder);
        if (folder.isEmpty() || folder == QLatin1String("0"))
            folder = FolderOf(saveDialogPath.isEmpty() ? project.GetFileName() : saveDialogPath);
        start = DialogStartFolder(folder) + QFileInfo(project.GetFileName()).fileName();
    }
    const QString chosen = UiServices::Get().SaveFileNameAsking(this, QString(), start, ProjectFileFilter(),
                                                                QStringLiteral("tmv"));
    if (chosen.isEmpty())
        return tell(false);
    saveDialogPath = chosen;
    const QString previous = project.GetFileName();
    project.SetFileName(saveDialogPath);
    WriteProject([this, previous, chosen, done](bool saved) {
        if (saved) {
            WriteOtherSetting(QStringLiteral("FileSaveAsPath"), FolderOf(chosen));
        } else if (project.GetFileName() == chosen) {
            // Else every later Save would go to the path that failed, not to the file the
            // title still shows.
            project.SetFileName(previous);
        }
        Tell(done, saved);
    });
}

void TfrmMain::SetModified(bool modified) {
    // An edit made while a save writes what the project was keeps it modified.
    if (modified && saver && saver->Busy())
        modifiedDuringSave = true;
    projectModified = modified;
    actFileSavePrjUpdate();
}

void TfrmMain::actFileSavePrjUpdate() {
    // Hidden in the restricted mode and held while an audition or a test run is busy (its
    // window is open): the action knows both.
    actFileSavePrj->setEnabled(projectModified);
}

void TfrmMain::actFilePrjInfoExecute() {
    CProjectGeneral* general = project.GetGeneral();
    ProjectInformation information;
    information.title = general->title;
    information.user = general->user;
    information.comment = general->comment;
    information.created = DateText(general->createDate);
    information.saved = !general->updateDates.empty();
    if (information.saved)
        information.updated = DateText(general->updateDates.back());
    frmPrjInfo->SetValues(information);
    if (frmPrjInfo->exec() != QDialog::Accepted)
        return;
    const ProjectInformation edited = frmPrjInfo->Values();
    for (auto [text, value] :
         {std::pair{&edited.title, &general->title}, std::pair{&edited.user, &general->user},
          std::pair{&edited.comment, &general->comment}}) {
        if (*text != *value) {
            *value = *text;
            SetModified(true);
        }
    }
    stbInformation->SetPanelText(1, Ids("IDS_19") + edited.title);
    stbInformation->SetPanelText(2, Ids("IDS_20") + edited.user);
    stbInformation->SetPanelText(3, Ids("IDS_21") + edited.comment);
}
