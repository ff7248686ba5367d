/*
 * Builds and runs the options dialog: a general, an execution, a playback and an environment tab,
 * with OK and Cancel below them. The main window fills the first three tabs through SetDevices and
 * SetValues and reads them back with Values. FormShow reloads the environment tab (library folder,
 * service URL, login, proxy) from the stored option settings every time the dialog shows. OK
 * checks the environment tab, sends the login to the service on the dialog's DialogTransfer, and
 * stores the tab only after a good reply. closeAllowed keeps the dialog open while OK runs;
 * settingsSaved tells the caller whether anything was stored, because the dialog always ends with
 * the cancel result.
 */
#include "OptionUnit.h"
#include "DialogParts.h"
#include "DialogTransfer.h"
#include "FormParts.h"

#include "OptionIni.h"
#include "ReplyRecord.h"
#include "ServiceClient.h"
#include "ServiceForm.h"
#include "TextTable.h"
#include "UiServices.h"
#include "WindowTexts.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSlider>
#include <QStandardPaths>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Window key for every message and label lookup in this dialog, both in the text table and through
// RelabelChildren.
const QString kWindow = QStringLiteral("TfrmOption");

// Every edit made here gets a length cap: 255 for the folder, URL and proxy address, 20 for the
// login fields, 5 for the port.
QLineEdit* MakeEdit(QWidget* parent, const char* name, int maxLength) {
    auto* edit = Named(new QLineEdit(parent), name);
    edit->setMaxLength(maxLength);
    return edit;
}

QCheckBox* MakeCheck(QWidget* parent, const char* name) {
    return Named(new QCheckBox(parent), name);
}

} // namespace

// Tab titles, labels and button captions are left empty here; the KeepRelabelled call at the end
// fills them from the text table by object name, so each widget must keep the name given to Named.
TfrmOption::TfrmOption(QWidget* owner) : QDialog(owner), transfer(new DialogTransfer(this)) {
    setObjectName(QStringLiteral("frmOption"));
    auto* layout = new QVBoxLayout(this);
    pgeOption = Named(new QTabWidget(this), "pgeOption");
    layout->addWidget(pgeOption);

    shtGeneral = Named(new QWidget(pgeOption), "shtGeneral");
    auto* general = new QVBoxLayout(shtGeneral);
    chkVisible = MakeCheck(shtGeneral, "chkVisible");
    chkExecute = MakeCheck(shtGeneral, "chkExecute");
    general->addWidget(chkVisible);
    general->addWidget(chkExecute);
    general->addStretch();
    pgeOption->addTab(shtGeneral, QString());

    shtExecute = Named(new QWidget(pgeOption), "shtExecute");
    auto* execute = new QFormLayout(shtExecute);
    chkCheck = MakeCheck(shtExecute, "chkCheck");
    execute->addRow(chkCheck);
    auto* feedbackRow = new QHBoxLayout;
    trbFeedback = Named(new QSlider(Qt::Horizontal, shtExecute), "trbFeedback");
    // The slider counts tenths: 1 to 100 is shown by trbFeedbackChange as 0.1 to 10.0, and a page
    // step of 10 moves it by 1.0.
    trbFeedback->setRange(1, 100);
    trbFeedback->setPageStep(10);
    trbFeedback->setTickInterval(10);
    trbFeedback->setTickPosition(QSlider::TicksBelow);
    trbFeedback->setValue(1);
    pnlFeedback = Named(new QLabel(shtExecute), "pnlFeedback");
    pnlFeedback->setFrameShape(QFrame::Panel);
    feedbackRow->addWidget(trbFeedback);
    feedbackRow->addWidget(pnlFeedback);
    execute->addRow(LabelFor(trbFeedback), feedbackRow);
    chkAutoAdjust = MakeCheck(shtExecute, "chkAutoAdjust");
    chkSelfTraining = MakeCheck(shtExecute, "chkSelfTraining");
    execute->addRow(chkAutoAdjust);
    execute->addRow(chkSelfTraining);
    edtDelayTimes = Named(new QLineEdit(shtExecute), "edtDelayTimes");
    // The dialog's eventFilter lets only digits, the point and editing keys reach this edit.
    edtDelayTimes->installEventFilter(this);
    execute->addRow(LabelFor(edtDelayTimes), edtDelayTimes);
    pgeOption->addTab(shtExecute, QString());

    shtSndPlay = Named(new QWidget(pgeOption), "shtSndPlay");
    auto* play = new QFormLayout(shtSndPlay);
    chkPause = MakeCheck(shtSndPlay, "chkPause");
    chkMono2Stereo = MakeCheck(shtSndPlay, "chkMono2Stereo");
    play->addRow(chkPause);
    play->addRow(chkMono2Stereo);
    cboSndDevice = Named(new QComboBox(shtSndPlay), "cboSndDevice");
    cboSndDevice->setEditable(false);
    play->addRow(LabelFor(cboSndDevice), cboSndDevice);
    lblSndDriver = Named(new QLabel(shtSndPlay), "lblSndDriver");
    lblASIO = Named(new QLabel(shtSndPlay), "lblASIO");
    play->addRow(lblSndDriver, lblASIO);
    pgeOption->addTab(shtSndPlay, QString());

    shtTerminal = Named(new QWidget(pgeOption), "shtTerminal");
    auto* terminal = new QFormLayout(shtTerminal);
    auto* folderRow = new QHBoxLayout;
    projectFloder = MakeEdit(shtTerminal, "projectFloder", 255);
    projectBtn = Named(new QPushButton(shtTerminal), "projectBtn");
    folderRow->addWidget(projectFloder);
    folderRow->addWidget(projectBtn);
    terminal->addRow(LabelFor(projectFloder), folderRow);
    serviceUrl = MakeEdit(shtTerminal, "serviceUrl", 255);
    terminal->addRow(LabelFor(serviceUrl), serviceUrl);
    userId = MakeEdit(shtTerminal, "userId", 20);
    terminal->addRow(LabelFor(userId), userId);
    userPassWord = MakeEdit(shtTerminal, "userPassWord", 20);
    // The password is masked on screen only; Store writes the edit's text as typed.
    userPassWord->setEchoMode(QLineEdit::Password);
    terminal->addRow(LabelFor(userPassWord), userPassWord);
    // The proxy: its address and port take input only while the box is checked.
    grpProxy = Named(new QGroupBox(shtTerminal), "grpProxy");
    auto* proxy = new QFormLayout(grpProxy);
    shiyoChkbox = MakeCheck(grpProxy, "shiyoChkbox");
    proxy->addRow(shiyoChkbox);
    addressEdit = MakeEdit(grpProxy, "addressEdit", 255);
    // The proxy fields start disabled; shiyoChkboxClick enables both together whenever the box is
    // toggled, and FormShow calls it after loading the stored flag.
    addressEdit->setEnabled(false);
    proxy->addRow(LabelFor(addressEdit), addressEdit);
    portEdit = MakeEdit(grpProxy, "portEdit", 5);
    portEdit->setEnabled(false);
    proxy->addRow(LabelFor(portEdit), portEdit);
    terminal->addRow(grpProxy);
    pgeOption->addTab(shtTerminal, QString());

    auto* buttons = MakeOkCancelRow(this, QString(), QString(), btnOK, btnCancel);
    layout->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, &TfrmOption::btnOKClick);
    // Cancel goes through the overridden reject, so it also stops a login check that is still
    // running.
    connect(btnCancel, &QPushButton::clicked, this, &TfrmOption::reject);
    connect(projectBtn, &QPushButton::clicked, this, &TfrmOption::projectBtnClick);
    connect(shiyoChkbox, &QCheckBox::toggled, this, &TfrmOption::shiyoChkboxClick);
    connect(trbFeedback, &QSlider::valueChanged, this, &TfrmOption::trbFeedbackChange);

    // Runs RelabelChildren now and again whenever the texts change, so the empty captions above
    // get their words.
    KeepRelabelled(this, [this] { RelabelChildren(this, kWindow); });
}

TfrmOption::~TfrmOption() = default;

bool TfrmOption::IsWaiting() const {
    return transfer->Waiting();
}

// Used as the total time bound of OK's login request; the connect bound is set separately in
// btnOKClick.
int TfrmOption::RequestBoundMs() {
    return tamvik::kWindowRequestBoundMs;
}

// The two availability flags are kept only so that Values can hand them back unchanged. Call
// SetDevices first: soundDevice is applied only when it is a valid index into the list that is
// already there.
void TfrmOption::SetValues(const OptionValues& values) {
    feedbackAdjustable = values.feedbackAdjustable;
    mono2StereoAvailable = values.mono2StereoAvailable;
    chkVisible->setChecked(values.rememberPanels);
    chkExecute->setChecked(values.rememberExecute);
    chkCheck->setChecked(values.checkRepetition);
    chkPause->setChecked(values.pauseEachStimulus);
    chkMono2Stereo->setEnabled(values.mono2StereoAvailable);
    lblASIO->setEnabled(values.mono2StereoAvailable);
    chkMono2Stereo->setChecked(values.mono2Stereo);
    trbFeedback->setValue(values.feedbackTenths);
    // Called directly because setValue emits valueChanged only on a change; without it the label
    // keeps its old text when the value is the same.
    trbFeedbackChange();
    trbFeedback->setEnabled(values.feedbackAdjustable);
    chkAutoAdjust->setChecked(values.autoAdjust);
    chkSelfTraining->setChecked(values.selfTraining);
    edtDelayTimes->setText(values.delayTimes);
    pgeOption->setCurrentWidget(shtGeneral);
    // An out-of-range or -1 index leaves the selection that SetDevices made.
    if (values.soundDevice >= 0 && values.soundDevice < cboSndDevice->count())
        cboSndDevice->setCurrentIndex(values.soundDevice);
}

// Reads every control back, even disabled ones, so a disabled slider or mono-to-stereo box returns
// the value SetValues put in.
OptionValues TfrmOption::Values() const {
    OptionValues values;
    values.rememberPanels = chkVisible->isChecked();
    values.rememberExecute = chkExecute->isChecked();
    values.checkRepetition = chkCheck->isChecked();
    values.pauseEachStimulus = chkPause->isChecked();
    values.mono2Stereo = chkMono2Stereo->isChecked();
    values.autoAdjust = chkAutoAdjust->isChecked();
    values.selfTraining = chkSelfTraining->isChecked();
    values.feedbackTenths = trbFeedback->value();
    values.delayTimes = edtDelayTimes->text();
    values.soundDevice = cboSndDevice->currentIndex();
    values.feedbackAdjustable = feedbackAdjustable;
    values.mono2StereoAvailable = mono2StereoAvailable;
    return values;
}

// selected goes straight to setCurrentIndex, so -1 shows no entry; SetValues may move the
// selection afterwards.
void TfrmOption::SetDevices(const QStringList& names, int selected, const QString& driver) {
    cboSndDevice->clear();
    cboSndDevice->addItems(names);
    cboSndDevice->setCurrentIndex(selected);
    lblSndDriver->setText(driver);
}

void TfrmOption::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

// Runs at each showing. Anything typed in the environment tab and then cancelled is replaced here
// by the stored values.
void TfrmOption::FormShow() {
    QString folder, url, id, password;
    LoadOptionSettings(folder, url, id, password, true);
    projectFloder->setText(folder);
    serviceUrl->setText(url);
    userId->setText(id);
    userPassWord->setText(password);
    QString useFlag, address, port;
    LoadProxySettings(useFlag, address, port);
    // Only the exact text "1" checks the box; an empty or any other stored value leaves the proxy
    // off.
    shiyoChkbox->setChecked(useFlag == QLatin1String("1"));
    // setChecked emits toggled only on a change, so this call brings the proxy fields in line with
    // the loaded flag.
    shiyoChkboxClick();
    addressEdit->setText(address);
    portEdit->setText(port);
    // A showing starts as not saved; only a successful Store sets this again.
    settingsSaved = false;
}

// OK checks the fields in order and warns about the first problem it finds. A login is stored only
// after the service accepts it, and that reply arrives later through the transfer. closeAllowed
// stays false until EndOk, so a close during the checks is refused.
void TfrmOption::btnOKClick() {
    closeAllowed = false;
    bool close = false;
    const auto warn = [this](const char* key, const QString& detail = QString()) {
        UiServices::Get().Message(this, kWindow, QString::fromLatin1(key), detail, UiServices::Kind::Warning);
    };
    // Runs at once so that each "return warn(...)" ends the checks early, and the code after it
    // still runs for every path.
    [&] {
        if (projectFloder->text().isEmpty())
            return warn("IDS_6");
        if (serviceUrl->text().isEmpty())
            return warn("IDS_7");
        // With both login fields empty the folder is not checked, the URL gets no trailing slash
        // and the proxy flag is stored as "0"; the address and port edits are still written as
        // typed.
        if (userId->text().isEmpty() && userPassWord->text().isEmpty()) {
            // No login: stored as typed, without a proxy and without asking the service.
            settingsSaved = close = Store(QStringLiteral("0"));
            return;
        }
        if (userId->text().isEmpty())
            return warn("IDS_8");
        if (userPassWord->text().isEmpty())
            return warn("IDS_9");
        if (shiyoChkbox->isChecked() && addressEdit->text().isEmpty())
            return warn("IDS_14");
        if (shiyoChkbox->isChecked() && portEdit->text().isEmpty())
            return warn("IDS_15");
        const QString folder = projectFloder->text().trimmed();
        // Checked after the login fields, so an empty ID or password is reported before a bad
        // folder.
        if (!QFileInfo(folder).isDir())
            return warn("IDS_10");
        // Only the edit is changed: "Projects" becomes "Projects/". Store later reads the edit, so
        // the slash is part of what gets saved.
        if (!folder.endsWith(QLatin1Char('/')))
            projectFloder->setText(folder + QLatin1Char('/'));
        const QString url = serviceUrl->text().trimmed();
        // The service URL also gets a trailing "/", so the operation path below is appended
        // straight after it.
        if (!url.endsWith(QLatin1Char('/')))
            serviceUrl->setText(url + QLatin1Char('/'));

        QString proxyFlag = QStringLiteral("0");
        QString proxyHost;
        int proxyPort = 0;
        if (shiyoChkbox->isChecked()) {
            bool ok = false;
            // An empty or non-numeric port, such as "80a", sets ok to false and is reported with
            // the connection-failure text.
            proxyPort = portEdit->text().toInt(&ok);
            // A port that is not a number fails like a connection.
            if (!ok)
                return warn("IDS_11", portEdit->text() + QStringLiteral(": not a port number"));
            proxyHost = addressEdit->text();
            proxyFlag = QStringLiteral("1");
        }
        // The edited URL with its slash, followed by the authentication operation; the body
        // carries the ID and password as form lines.
        const QString authUrl = serviceUrl->text() + QStringLiteral("W0001/userAuth");
        const QByteArray body = EncodeFormBody({FormLine(QStringLiteral("USER_ID"), userId->text()),
                                                FormLine(QStringLiteral("USER_PWD"), userPassWord->text())});
        // The proxy as typed: the check comes before anything is stored.
        tamvik::ServiceRequestOptions options;
        options.connectMs = 60000;
        options.totalMs = RequestBoundMs();
        options.proxyHost = proxyHost;
        // proxyHost is empty unless the box is checked, and a checked box has already passed the
        // empty-address test, so the port is used only together with an address.
        options.proxyPort = proxyHost.isEmpty() ? 0 : proxyPort;
        // OK ends in the check's reply.
        transfer->Send(
            options,
            [authUrl, body](tamvik::ServiceClient& client) { return client.PostForm(authUrl, body); },
            [this, warn, authUrl, proxyFlag](const tamvik::ServiceResult& received) {
                // Runs on the dialog when the request ends. Every path ends in EndOk: it closes
                // only when Store succeeded, and it keeps the dialog open on a warning or a
                // cancel.
                bool stored = false;
                [&] {
                    if (received.status == tamvik::ServiceResult::Status::Cancelled)
                        return; // stopped by the user: nothing to say, nothing stored
                    // A reply that is no answer (an error page, say) fails like a connection.
                    tamvik::ServiceResult result = received;
                    if (!RequireServiceReply(result, authUrl))
                        return warn("IDS_11", authUrl + QStringLiteral(": ") + result.error);
                    const QString reply = ServiceReplyText(result.body);
                    // An empty reply text, or a parsed reply for which ReplyTestA holds, counts as
                    // a rejected login; nothing is stored.
                    if (reply.isEmpty() || ReplyTestA(ParseKeyValueText(reply)))
                        return warn("IDS_12");
                    settingsSaved = stored = Store(proxyFlag);
                }();
                EndOk(stored);
            },
            {btnCancel});
    }();
    // No request is running when a check warned, on the no-login path, or when Send did not leave
    // one waiting. In those cases OK ends here; otherwise EndOk comes with the reply.
    if (!transfer->Waiting())
        EndOk(close);
}

// closeAllowed must be restored before reject is called; otherwise FormCloseQuery would refuse
// every later close.
void TfrmOption::EndOk(bool close) {
    closeAllowed = true;
    if (close)
        QDialog::reject();
}

// Writes all seven values in one call. On failure the message names the settings file path and the
// cause that SaveOptionSettings reported.
bool TfrmOption::Store(const QString& proxyFlag) {
    QString cause;
    if (SaveOptionSettings(projectFloder->text(), serviceUrl->text(), userId->text(), userPassWord->text(),
                           proxyFlag, addressEdit->text(), portEdit->text(), &cause))
        return true;
    // Nothing is stored: the dialog stays open with the input, so the user can mend the
    // folder and press OK again, or cancel knowing that nothing changed.
    UiServices::Get().MessageText(this,
                                  TableText(kWindow, QStringLiteral("OptionWriteFailed"))
                                      .arg(QDir::toNativeSeparators(OptionIniPath()), cause),
                                  QStringLiteral("Tamvik"), UiServices::Kind::Error, UiServices::Buttons::Ok);
    return false;
}

// Refuses a close only while OK is being handled, that is, between its first line and EndOk.
void TfrmOption::FormCloseQuery(bool& canClose) {
    canClose = closeAllowed;
}

// Stop reports whether a check was under way. If it was, EndOk(true) closes at once and the late
// reply is dropped.
void TfrmOption::reject() {
    // Cancel, Escape and a close end OK's check: its reply is dropped, nothing is stored.
    if (transfer->Stop()) {
        EndOk(true);
        return;
    }
    bool canClose = true;
    // Outside a check this refuses only while OK is still running its own steps.
    FormCloseQuery(canClose);
    if (canClose)
        QDialog::reject();
}

// A refused close is turned into reject. That stops any running check and closes through EndOk,
// and the window-system close is then ignored.
void TfrmOption::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    FormCloseQuery(canClose);
    if (canClose) {
        QDialog::closeEvent(event);
        return;
    }
    reject(); // stops OK's check when one is under way
    event->ignore();
}

void TfrmOption::projectBtnClick() {
    QString start = projectFloder->text();
    // With no folder typed, the chooser starts at the user's documents path, with "Documents"
    // replaced by "Downloads" (any case).
    if (start.isEmpty()) {
        start = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        start.replace(QStringLiteral("Documents"), QStringLiteral("Downloads"), Qt::CaseInsensitive);
    }
    const QString chosen = UiServices::Get().FolderName(this, QString(), start);
    // An empty result, such as a cancelled chooser, leaves the typed folder as it was.
    if (!chosen.isEmpty())
        projectFloder->setText(chosen);
}

void TfrmOption::shiyoChkboxClick() {
    addressEdit->setEnabled(shiyoChkbox->isChecked());
    portEdit->setEnabled(shiyoChkbox->isChecked());
}

// Shows the slider's tenths as a number with one decimal in the current locale: 15 shows as 1.5,
// and 100 as 10.0.
void TfrmOption::trbFeedbackChange() {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    pnlFeedback->setText(locale.toString(trbFeedback->value() * 0.1, 'f', 1));
}

bool TfrmOption::eventFilter(QObject* watched, QEvent* event) {
    // Only digits, the point and backspace reach the delay edit; keys without a character
    // (arrows, Home) move as usual.
    if (watched == edtDelayTimes && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Backspace, and keys that give no printable character, always pass. Of the rest only '0'
        // to '9' and '.' pass; returning true swallows the key, so "a" never reaches the edit.
        if (key->key() != Qt::Key_Backspace && !text.isEmpty() && text.at(0).isPrint()) {
            const QChar c = text.at(0);
            if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.')))
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
