#pragma once

#include "OnDemand.h"
#include "OperatorLogin.h"
#include "OwnerContext.h"
#include "Post.h"
#include "ServiceClient.h"
#include "UploadTexts.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

class CProject;
class QAction;
class QObject;
class QWidget;
class TfrmCategory;
class TfrmPrjDownload;
class TfrmPrjUpload;

namespace tamvik {
class AsyncServiceClient;
}

// The main window's online commands: the log-in that decides between full rights and the
// restricted mode (and the rights table applied to the window and its dialogs), and the
// library commands category management, download and upload with their dialogs.
//
// The log-in runs on the window's service worker: the window keeps serving the user while
// the service answers, and steps that need the decision wait for it (AfterLogin).
class OnlineCommands final : public OperatorLogin {
public:
    // What the online commands need of the window they are part of.
    struct Host {
        // Saves the project; done hears whether it was written, once the save is over.
        virtual void actFileSavePrjExecute(std::function<void(bool saved)> done) = 0;
        // Asks about the open project's unsaved changes; goOn runs once the command that
        // asks is to go on (never when it is not).
        virtual void ConfirmSaveChanges(std::function<void()> goOn) = 0;
        virtual bool LoadProject(const QString& path) = 0;
        // The window, the dialogs it has made and the owners that take the main rights (the
        // download dialog is this owner's own).
        virtual QList<QObject*> RightsWindows() = 0;
        virtual void ShowStatusMessage(const QString& text, int timeoutMs) = 0;
        // The window waits for a reply of its own (busy cursor; held commands when `hold`).
        virtual void ShowWaiting(bool waiting, bool hold) = 0;
        // What a request of the window to the service carries (time-outs, proxy).
        virtual tamvik::ServiceRequestOptions RequestOptions() = 0;

    protected:
        ~Host() = default;
    };

    // The client is the window's service worker.
    OnlineCommands(OwnerContext& context, Host& host, tamvik::AsyncServiceClient& client);
    ~OnlineCommands();
    OnlineCommands(const OnlineCommands&) = delete;
    OnlineCommands& operator=(const OnlineCommands&) = delete;

    // The parameter panel, whose texts the upload sends; made after the online commands,
    // whose commands the window's menus place first.
    void Attach(const UploadTextSource& panel);

    // The commands, for the window's menu and tool bar.
    QAction* CategoryCommand() const { return categoryManage; }
    QAction* UploadCommand() const { return projectUpload; }
    QAction* DownloadCommand() const { return projectDownload; }

    // Asks the service for the rights of the user of Option.ini; without a user id or
    // password the restricted mode follows at once. A log-in sent while another waits
    // replaces it.
    void AuthenticateUser() override;
    void SetFullUser(bool full);
    // The rights last set apply to a window made after them (the stimulus card).
    void ApplyRightsTo(QObject* window);
    // step runs once no log-in waits for its reply (at once when none does).
    void AfterLogin(std::function<void()> step) override;
    // A log-in reply that comes after this is dropped (the window closes).
    void Abandon();

    bool FullUser() const override { return fullUser; }
    // The rights are decided and restricted: the editing commands are hidden.
    bool Restricted() const override { return rightsSet && !fullUser; }
    bool LoggingIn() const { return loginPending; }

    void categoryManageClick();
    void projectDownloadClick();
    void projectUploadClick();
    // The upload dialog for the saved project, its texts from the parameter panel.
    void ShowUpload(const UploadTexts& panel);

    // The library dialogs, made on first use (the upload command makes a fresh one).
    TfrmCategory* CategoryDialog() { return frmCategory.Get(); }
    TfrmPrjDownload* DownloadDialog() { return frmPrjDownload.Get(); }
    TfrmPrjUpload* UploadDialog() { return frmPrjUpload.Get(); }
    bool DialogsBuilt() const {
        return frmCategory.Built() || frmPrjUpload.Built() || frmPrjDownload.Built();
    }

private:
    // The pending log-in's request, which nobody waits for any more, gives up the worker.
    void CancelPendingLogin();
    void LoginReplied(bool sent, const QString& reply, const QString& detail, const QString& userId,
                      const QString& url);
    void EndLogin();

    OwnerContext& context;
    Host& host;
    const UploadTextSource* uploadTexts = nullptr;
    tamvik::AsyncServiceClient& client;
    QAction* categoryManage;
    QAction* projectUpload;
    QAction* projectDownload;
    bool fullUser = false;  // the rights last set, for windows made later
    bool rightsSet = false; // fullUser holds a decision
    QString loginAnnounced; // the account whose login the status bar told of last
    bool loginPending = false;
    bool loginHolds = false;  // the pending log-in holds the commands (no rights decided yet)
    uint64_t generation = 0;  // a reply of an earlier log-in is stale
    uint64_t loginTicket = 0; // the worker's name of the pending log-in's request
    std::vector<std::function<void()>> afterLogin;
    OnDemand<TfrmCategory> frmCategory;
    OnDemand<TfrmPrjUpload> frmPrjUpload;
    OnDemand<TfrmPrjDownload> frmPrjDownload;
};
