// The main window's login and the switch of its commands between full rights and the
// restricted mode.
#include "OnlineCommands.h"

#include "AsyncServiceClient.h"
#include "CategoryUnit.h"
#include "MainWindowTexts.h"
#include "Named.h"
#include "OptionIni.h"
#include "PrjDownloadUnit.h"
#include "PrjUploadUnit.h"
#include "ReplyRecord.h"
#include "ServiceForm.h"
#include "TextTable.h"
#include "UserRights.h"

#include <QAction>
#include <utility>

namespace {

// Long enough to be read; the panels come back afterwards.
constexpr int kLoginStatusMs = 10000;

bool NoCredential(const QString& value) {
    return value.isEmpty() || value == QLatin1String("0");
}

} // namespace

OnlineCommands::OnlineCommands(OwnerContext& context, Host& host, tamvik::AsyncServiceClient& client)
    : context(context), host(host), client(client),
      categoryManage(Named(new QAction(context.Window()), "categoryManage")),
      projectUpload(Named(new QAction(context.Window()), "projectUpload")),
      projectDownload(Named(new QAction(context.Window()), "projectDownload")) {
    QWidget* window = context.Window();
    frmCategory.SetMaker([window] { return new TfrmCategory(window); });
    frmPrjUpload.SetMaker([window] { return new TfrmPrjUpload(window); });
    frmPrjDownload.SetMaker([this, window] {
        auto* dialog = new TfrmPrjDownload(window);
        ApplyRights(RightsSet::Main, {dialog}, fullUser);
        return dialog;
    });
    QObject::connect(categoryManage, &QAction::triggered, window, [this] { categoryManageClick(); });
    QObject::connect(projectDownload, &QAction::triggered, window, [this] { projectDownloadClick(); });
    QObject::connect(projectUpload, &QAction::triggered, window, [this] { projectUploadClick(); });
}

void OnlineCommands::Attach(const UploadTextSource& panel) {
    uploadTexts = &panel;
}

OnlineCommands::~OnlineCommands() = default;

void OnlineCommands::AuthenticateUser() {
    QString folder, url, userId, password;
    LoadOptionSettings(folder, url, userId, password, false);
    // A later log-in decides; the reply of an earlier one has nothing to add, and its
    // request leaves the worker to this one (a corrected address is not kept waiting).
    const uint64_t sentIn = ++generation;
    CancelPendingLogin();
    if (NoCredential(userId) || NoCredential(password)) {
        loginAnnounced.clear();
        SetFullUser(false);
        EndLogin();
        return;
    }
    if (!loginPending) {
        loginPending = true;
        // Until the first decision the commands the rights switch are held: a restricted
        // user never gets them while the service takes its time.
        loginHolds = !rightsSet;
        host.ShowWaiting(true, loginHolds);
    }
    const QStringList lines{FormLine(QStringLiteral("USER_ID"), userId),
                            FormLine(QStringLiteral("USER_PWD"), password)};
    const QString address = url + QStringLiteral("userAuth");
    loginTicket =
        client.PostForm(address, EncodeFormBody(lines), host.RequestOptions(),
                        [this, sentIn, userId, url, address](const tamvik::ServiceResult& received) {
                            if (sentIn != generation)
                                return;
                            loginTicket = 0;
                            // A reply that is no answer (an error page, say) grants nothing.
                            tamvik::ServiceResult result = received;
                            RequireServiceReply(result, address);
                            LoginReplied(result.ok(), result.ok() ? ServiceReplyText(result.body) : QString(),
                                         address + QStringLiteral(": ") + result.error, userId, url);
                        });
}

void OnlineCommands::CancelPendingLogin() {
    client.Cancel(std::exchange(loginTicket, 0));
}

void OnlineCommands::LoginReplied(bool sent, const QString& reply, const QString& detail,
                                  const QString& userId, const QString& url) {
    // The waiting ends before anything is shown, so a message box finds the window usable.
    const bool held = loginHolds;
    loginPending = loginHolds = false;
    host.ShowWaiting(false, held);
    if (!sent) {
        loginAnnounced.clear();
        SetFullUser(false);
        MainWindowTexts::ShowMessage(context.Window(), "IDS_546", detail, UiServices::Kind::Error);
        EndLogin();
        return;
    }
    const ReplyRecord record = ParseKeyValueText(reply);
    SetFullUser(ReplyTestE(reply, record));
    // The service took the account (with full or restricted rights). Told once per
    // account: the login runs again after every audition and test run.
    const bool accepted =
        !reply.isEmpty() && ReplyValue(record, QStringLiteral("API_RESULT")) != QLatin1String("1");
    const QString account = userId + QLatin1Char('@') + url;
    if (!accepted) {
        loginAnnounced.clear();
    } else if (account != loginAnnounced) {
        loginAnnounced = account;
        const QString service = url.endsWith(QStringLiteral("W0001/")) ? url.chopped(6) : url;
        host.ShowStatusMessage(TextTable::Instance()
                                   .Text(QStringLiteral("TfrmMain"), QStringLiteral("(status: logged in)"))
                                   .arg(userId, service),
                               kLoginStatusMs);
    }
    EndLogin();
}

void OnlineCommands::EndLogin() {
    if (loginPending) {
        // A log-in without credentials replaces one still waiting.
        host.ShowWaiting(false, loginHolds);
        loginPending = loginHolds = false;
    }
    // A step may start another log-in; its steps wait for that one.
    while (!loginPending && !afterLogin.empty()) {
        const std::function<void()> step = std::move(afterLogin.front());
        afterLogin.erase(afterLogin.begin());
        step();
    }
}

void OnlineCommands::AfterLogin(std::function<void()> step) {
    afterLogin.push_back(std::move(step));
    if (!loginPending)
        EndLogin();
}

void OnlineCommands::Abandon() {
    ++generation;
    CancelPendingLogin();
    afterLogin.clear();
    if (loginPending) {
        host.ShowWaiting(false, loginHolds);
        loginPending = loginHolds = false;
    }
}

void OnlineCommands::SetFullUser(bool full) {
    // The hidden commands would leave a restricted user guessing: the status line says why
    // they are gone and where to log in, once as the window turns restricted (the log-in
    // runs again after every audition and test run).
    if (!full && !Restricted())
        host.ShowStatusMessage(MainWindowTexts::Ids("(status: restricted)"), kLoginStatusMs);
    // The rights table says what is switched, in which window, and how.
    fullUser = full;
    rightsSet = true;
    // A download window not made yet takes the rights when it is made.
    QList<QObject*> windows = host.RightsWindows();
    windows << frmPrjDownload.IfBuilt();
    ApplyRights(RightsSet::Main, windows, full);
}

void OnlineCommands::ApplyRightsTo(QObject* window) {
    if (rightsSet)
        ApplyRights(RightsSet::Main, {window}, fullUser);
}
