#include "CardUnit.h"

#include "Csound.h"
#include "Cwaveread.h"
#include "DateTime.h"
#include "DialogStartFolder.h"
#include "FileFilter.h"
#include "MainWindowTexts.h"
#include "Messages.h"
#include "Named.h"
#include "PanelStatusBar.h"
#include "QtMessageReceiver.h"
#include "RunWindowMessages.h"
#include "TextTable.h"
#include "UiServices.h"
#include "UnplayableStimulus.h"
#include "WaveHeaderBatch.h"
#include "WindowTexts.h"
#include "vantrel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

namespace {

const QString kTable = QStringLiteral("TfrmCard");

QToolButton* IconButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon) {
    auto* button = Named(new QToolButton(parent), name);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setAutoRaise(true);
    return button;
}

// A caption label in front of an information line; its text comes from "<line>.Label".
QLabel* CaptionOf(QWidget* parent, QLabel* line) {
    auto* caption = new QLabel(parent);
    caption->setObjectName(line->objectName() + QStringLiteral("Label"));
    caption->setBuddy(line);
    return caption;
}

QString DateText(double days) {
    const QDateTime time = tamvik::DaysToDateTime(days);
    return days != 0 && time.isValid() ? QLocale().toString(time, QLocale::ShortFormat) : QString();
}

} // namespace

TfrmCard::TfrmCard(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmCard"));
    receiver = new QtMessageReceiver(this, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 0);
    layout->setSpacing(4);

    auto* fileRow = new QHBoxLayout;
    lblDataFile = Named(new QLabel(this), "lblDataFile");
    edtDataFile = Named(new QLineEdit(this), "edtDataFile");
    edtDataFile->setReadOnly(true);
    lblDataFile->setBuddy(edtDataFile);
    btnRegist = Named(new QPushButton(this), "btnRegist");
    btnChange = Named(new QPushButton(this), "btnChange");
    sbtnExportWav = IconButton(this, "sbtnExportWav", QStyle::SP_DialogSaveButton);
    fileRow->addWidget(lblDataFile);
    fileRow->addWidget(edtDataFile, 1);
    fileRow->addWidget(btnRegist);
    fileRow->addWidget(btnChange);
    fileRow->addWidget(sbtnExportWav);
    layout->addLayout(fileRow);

    auto* commentRow = new QHBoxLayout;
    lblComment = Named(new QLabel(this), "lblComment");
    edtComment = Named(new QLineEdit(this), "edtComment");
    lblComment->setBuddy(edtComment);
    commentRow->addWidget(lblComment);
    commentRow->addWidget(edtComment, 1);
    layout->addLayout(commentRow);

    GroupBox1 = Named(new QGroupBox(this), "GroupBox1");
    auto* info = new QGridLayout(GroupBox1);
    info->setContentsMargins(6, 2, 6, 2);
    info->setVerticalSpacing(1);
    QLabel** const lines[] = {&lblFs, &lblBit, &lblTime, &lblCh, &lblFileCreate, &lblFileUpdate};
    const char* const names[] = {"lblFs", "lblBit", "lblTime", "lblCh", "lblFileCreate", "lblFileUpdate"};
    for (int i = 0; i < 6; ++i) {
        *lines[i] = Named(new QLabel(GroupBox1), names[i]);
        // Three lines a column: rate, bits, length; channels, created, modified.
        info->addWidget(CaptionOf(GroupBox1, *lines[i]), i % 3, (i / 3) * 2);
        info->addWidget(*lines[i], i % 3, (i / 3) * 2 + 1);
    }
    info->setColumnStretch(1, 1);
    info->setColumnStretch(3, 2);
    layout->addWidget(GroupBox1);

    auto* playRow = new QHBoxLayout;
    btnListen = Named(new QPushButton(this), "btnListen");
    btnStop = Named(new QPushButton(this), "btnStop");
    playRow->addWidget(btnListen);
    playRow->addWidget(btnStop);
    playRow->addStretch();
    pnlButtons = Named(new QWidget(this), "pnlButtons");
    auto* nav = new QHBoxLayout(pnlButtons);
    nav->setContentsMargins(0, 0, 0, 0);
    nav->setSpacing(0);
    sbtnFirst = IconButton(pnlButtons, "sbtnFirst", QStyle::SP_MediaSkipBackward);
    sbtnPrevious = IconButton(pnlButtons, "sbtnPrevious", QStyle::SP_MediaSeekBackward);
    sbtnNext = IconButton(pnlButtons, "sbtnNext", QStyle::SP_MediaSeekForward);
    sbtnLast = IconButton(pnlButtons, "sbtnLast", QStyle::SP_MediaSkipForward);
    for (QToolButton* b : {sbtnFirst, sbtnPrevious, sbtnNext, sbtnLast})
        nav->addWidget(b);
    playRow->addWidget(pnlButtons);
    sbtnFixWin = IconButton(this, "sbtnFixWin", QStyle::SP_TitleBarUnshadeButton);
    sbtnUnFixWin = IconButton(this, "sbtnUnFixWin", QStyle::SP_TitleBarShadeButton);
    playRow->addWidget(sbtnFixWin);
    playRow->addWidget(sbtnUnFixWin);
    layout->addLayout(playRow);

    stbNowStatus = Named(new PanelStatusBar(1, this), "stbNowStatus");
    stbNowStatus->setSizeGripEnabled(false);
    layout->addWidget(stbNowStatus);
    // The progress bar lies over the status bar while a playback runs.
    pgsCheck = Named(new QProgressBar(this), "pgsCheck");
    pgsCheck->setRange(0, 100);
    pgsCheck->setTextVisible(false);

    resize(369, 237);

    connect(sbtnFirst, &QToolButton::clicked, this, &TfrmCard::sbtnFirstClick);
    connect(sbtnPrevious, &QToolButton::clicked, this, &TfrmCard::sbtnPreviousClick);
    connect(sbtnNext, &QToolButton::clicked, this, &TfrmCard::sbtnNextClick);
    connect(sbtnLast, &QToolButton::clicked, this, &TfrmCard::sbtnLastClick);
    connect(btnRegist, &QPushButton::clicked, this, &TfrmCard::RegistToProject);
    connect(btnChange, &QPushButton::clicked, this, &TfrmCard::RegistToProject);
    connect(btnListen, &QPushButton::clicked, this, &TfrmCard::btnListenClick);
    connect(btnStop, &QPushButton::clicked, this, &TfrmCard::btnStopClick);
    connect(sbtnFixWin, &QToolButton::clicked, this, &TfrmCard::sbtnFixWinClick);
    connect(sbtnUnFixWin, &QToolButton::clicked, this, &TfrmCard::sbtnUnFixWinClick);
    connect(sbtnExportWav, &QToolButton::clicked, this, &TfrmCard::sbtnExportWavClick);
    // Key preview: the card sees every key before the control that has the focus.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);

    UpdateControls();
    KeepRelabelled(this, [this] { Relabel(); });
}

TfrmCard::~TfrmCard() {
    // No report of a player reaches a card being taken apart.
    delete receiver;
    receiver = nullptr;
}

WindowHandle TfrmCard::handle() const {
    return receiver ? receiver->handle() : 0;
}

void TfrmCard::Relabel() {
    RelabelChildren(this, kTable);
    if (currentNumber > 0)
        setWindowTitle(TableText(QStringLiteral("TfrmMain"), QStringLiteral("IDS_405")) +
                       QString::number(currentNumber) + QLatin1Char('/') + QString::number(lastNumber));
}

void TfrmCard::Post(intptr_t wParam, intptr_t lParam) const {
    if (ownerWindow != 0)
        PostMessage(ownerWindow, WM_CARD_EVENT, wParam, lParam);
}

void TfrmCard::Attach(WindowHandle owner, CSound* wavePlayer, CWaveRead* reader) {
    ownerWindow = owner;
    sound = wavePlayer;
    waveRead = reader;
}

// ---- the stimulus shown ---------------------------------------------------------------------

void TfrmCard::ShowStimulus(const CardStimulus& stimulus) {
    // A start of another file (another stimulus, another project's) is no longer the
    // user's: it is given up, and its answer tells nothing.
    if (playback.IsStarting() && stimulus.workFile != shown.workFile)
        EndStopped(playback.Stop());
    shown = stimulus;
    if (stimulus.number == 0) {
        setWindowTitle(TableText(kTable, QStringLiteral("Caption")));
        edtDataFile->clear();
        edtComment->clear();
        ClearInformation();
        SetRowCount(0, 0);
        return;
    }
    setWindowTitle(MainWindowTexts::Ids("IDS_405") + QString::number(stimulus.number) + QLatin1Char('/') +
                   QString::number(stimulus.count));
    edtDataFile->setText(stimulus.dataFile);
    edtComment->setText(stimulus.comment);
    ShowInformation();
    SetRowCount(stimulus.number, stimulus.count);
}

void TfrmCard::ShowFormat(const CardStimulus& format) {
    shown.channels = format.channels;
    shown.bits = format.bits;
    shown.rate = format.rate;
    shown.frames = format.frames;
    ShowInformation();
}

void TfrmCard::ShowInformation() {
    // A copy the device cannot play shows nothing rather than the lines of another.
    if (!shown.registered || shown.rate <= 0) {
        ClearInformation();
        return;
    }
    const QLocale locale;
    // Kilohertz as the unit says: 44.1, 48, 22.05.
    lblFs->setText(locale.toString(shown.rate / 1000.0, 'f', QLocale::FloatingPointShortest) +
                   QStringLiteral(" [kHz]"));
    lblBit->setText(QString::number(shown.bits) + QStringLiteral(" [bit]"));
    const double seconds = std::floor(double(shown.frames) / shown.rate * 100 + 0.5) * 0.01;
    lblTime->setText(locale.toString(seconds, 'f', 2) + QStringLiteral(" [sec]"));
    lblCh->setText(QString::number(shown.channels) + QStringLiteral(" [ch]"));
    lblFileCreate->setText(DateText(shown.created));
    lblFileUpdate->setText(DateText(shown.updated));
}

CardStimulus TfrmCard::Shown() const {
    CardStimulus stimulus = shown;
    stimulus.dataFile = edtDataFile->text();
    stimulus.comment = edtComment->text();
    return stimulus;
}

void TfrmCard::ClearInformation() {
    for (QLabel* line : {lblFs, lblBit, lblTime, lblCh, lblFileCreate, lblFileUpdate})
        line->clear();
    shown.rate = 0;
}

void TfrmCard::ShowRegistering(bool now) {
    registering = now;
    if (registering) {
        stbNowStatus->SetSimplePanel(true);
        stbNowStatus->SetSimpleText(MainWindowTexts::Ids("IDS_403"));
    } else {
        stbNowStatus->SetSimpleText(QString());
        stbNowStatus->SetSimplePanel(false);
    }
    UpdateControls();
}

void TfrmCard::SetDeviceText(const QString& text) {
    deviceText = text;
    stbNowStatus->SetPanelText(0, text);
}

// ---- numbers and buttons -------------------------------------------------------------------

void TfrmCard::SetRowCount(int number, int count) {
    currentNumber = number;
    lastNumber = count;
    UpdateControls();
}

void TfrmCard::SetRights(const ControlRights& granted) {
    rights = granted;
    UpdateControls();
}

void TfrmCard::UpdateControls() {
    // While the card plays only Stop is offered; while the main window auditions, runs a
    // test or copies a file the card neither plays nor writes, whatever it shows.
    const bool idle = !Playing() && !OwnerBusy();
    const bool file = !edtDataFile->text().isEmpty();
    const bool earlier = currentNumber > 1;
    const bool later = currentNumber >= 1 && currentNumber < lastNumber;
    const auto enable = [this](QWidget* control, bool enabled) {
        control->setEnabled(enabled && rights.Enables(control));
    };
    const auto display = [this](QWidget* control, bool visible) {
        control->setVisible(visible && rights.Shows(control));
    };
    enable(sbtnFirst, idle && earlier);
    enable(sbtnPrevious, idle && earlier);
    enable(sbtnNext, idle && later);
    enable(sbtnLast, idle && later);
    enable(btnListen, idle && file && !registering);
    enable(btnStop, Playing());
    enable(sbtnExportWav, idle && file);
    display(sbtnExportWav, true);
    // Register for a stimulus without a file, Change for one with a file where the rights
    // allow it; a hidden one is held too, as a click on another row shows it meanwhile.
    enable(btnRegist, idle);
    enable(btnChange, idle && rights.ChangeAllowed());
    display(btnRegist, !shown.registered);
    display(btnChange, shown.registered && rights.ChangeAllowed());
    enable(edtComment, !OwnerBusy());
    display(edtDataFile, true);
    display(lblDataFile, true);
    enable(sbtnFixWin, !Playing());
    enable(sbtnUnFixWin, !Playing());
    display(sbtnFixWin, pinned);
    display(sbtnUnFixWin, !pinned);
    pgsCheck->setVisible(Playing());
    if (Playing())
        pgsCheck->raise();
}

void TfrmCard::SetOwnerBusy(CommandHold why, bool busy) {
    const auto bit = static_cast<unsigned>(why);
    ownerHolds = busy ? ownerHolds | bit : ownerHolds & ~bit;
    UpdateControls();
}

bool TfrmCard::Playing() const {
    return ownPlayback;
}

void TfrmCard::Navigate(int next) {
    // The number shown and the one to show next, 16 bits each.
    Post(1, (currentNumber & 0xFFFF) | ((next & 0xFFFF) << 16));
    currentNumber = next;
    UpdateControls();
}

void TfrmCard::sbtnFirstClick() {
    Navigate(1);
}

void TfrmCard::sbtnPreviousClick() {
    Navigate(currentNumber - 1);
}

void TfrmCard::sbtnNextClick() {
    Navigate(currentNumber + 1);
}

void TfrmCard::sbtnLastClick() {
    Navigate(lastNumber);
}

void TfrmCard::sbtnExportWavClick() {
    Post(2, currentNumber);
}

// ---- the stimulus's file ---------------------------------------------------------------------

void TfrmCard::RegistToProject() {
    // The stimulus's own file names the folder; a stimulus without one starts where the
    // last file was chosen.
    const QString shown = edtDataFile->text();
    const QString start = DialogStartFolder(shown.isEmpty() ? registerFolder : QFileInfo(shown).path());
    const QString file = UiServices::Get().OpenFileName(
        this, windowTitle(), start, DialogFilter(TableText(kTable, QStringLiteral("IDS_0"))));
    if (!file.isEmpty()) {
        registerFolder = QFileInfo(file).absolutePath();
        // Its header is read off the window thread.
        WaveHeaderBatch::Start(
            chosenFile, {file}, [this, file](const std::vector<WaveHeaderBatch::Result>& r) {
                if (r.front().fit == WaveFileFit::Playable &&
                    FitWaveFactsToDevice(output, r.front().facts) == WaveFileFit::Playable) {
                    edtDataFile->setText(QFileInfo(file).absoluteFilePath());
                    Navigate(currentNumber);
                } else {
                    UiServices::Get().Message(this, kTable, QStringLiteral("IDS_2"),
                                              UiServices::Kind::Warning);
                }
                UpdateControls();
            });
    }
    UpdateControls();
    raise();
    activateWindow();
}

void TfrmCard::OnDropFiles(const QStringList& paths) {
    raise();
    activateWindow();
    // A held card changes nothing: a new file now would be copied over the one a save
    // packs or an audition plays.
    if (paths.size() != 1 || OwnerBusy())
        return;
    // The main window opens the file when it registers it; the device rule is not asked.
    if (QFileInfo(paths.first()).suffix().toLower() == QLatin1String("wav"))
        edtDataFile->setText(paths.first());
    Navigate(currentNumber);
}

void TfrmCard::showEvent(QShowEvent* e) {
    setAcceptDrops(true);
    QWidget::showEvent(e);
    PlaceProgress();
}

void TfrmCard::hideEvent(QHideEvent* e) {
    setAcceptDrops(false);
    QWidget::hideEvent(e);
}

void TfrmCard::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasUrls() && !OwnerBusy())
        e->acceptProposedAction();
}

void TfrmCard::dropEvent(QDropEvent* e) {
    QStringList paths;
    for (const QUrl& url : e->mimeData()->urls())
        paths << (url.isLocalFile() ? url.toLocalFile() : url.toString());
    e->acceptProposedAction();
    OnDropFiles(paths);
}

// ---- keys ---------------------------------------------------------------------------------

bool TfrmCard::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, e);
    const int key = static_cast<QKeyEvent*>(e)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (enter && watched == edtComment) {
        Navigate(currentNumber);
        return true;
    }
    if (enter && watched == edtDataFile) {
        const QString path = edtDataFile->text();
        if (path.isEmpty() || QFileInfo(path).isFile())
            Navigate(currentNumber);
        else
            UiServices::Get().Message(this, kTable, QStringLiteral("IDS_1"), UiServices::Kind::Warning);
        UpdateControls();
        return true;
    }
    // The navigation keys act when their button does; the key still reaches the control.
    QToolButton* button = nullptr;
    switch (key) {
    case Qt::Key_PageUp:
    case Qt::Key_Up:
        button = sbtnPrevious;
        break;
    case Qt::Key_PageDown:
    case Qt::Key_Down:
        button = sbtnNext;
        break;
    case Qt::Key_Home:
        button = sbtnFirst;
        break;
    case Qt::Key_End:
        button = sbtnLast;
        break;
    default:
        break;
    }
    if (button && button->isEnabled())
        button->click();
    return false;
}

// ---- playback -------------------------------------------------------------------------------

void TfrmCard::btnListenClick() {
    if (output.useMME ? sound == nullptr : waveRead == nullptr)
        return;
    // The stimulus's copy in the work folder; none while no stimulus is shown.
    const QString file = shown.number == 0 ? QString() : shown.workFile;
    if (file.isEmpty()) {
        UiServices::Get().Message(this, kTable, QStringLiteral("IDS_2"), UiServices::Kind::Warning);
        return;
    }
    playback.output = output;
    playback.sound = sound;
    playback.waveRead = waveRead;
    playback.askDevice = true;
    // The file is read off this thread; the card plays once it is (OnPlayReady). A
    // playback of another window on the shared player refuses this one.
    if (!playback.Play(file, handle())) {
        UiServices::Get().Message(this, kTable, QStringLiteral("IDS_3"), UiServices::Kind::Warning);
        return;
    }
    Started();
}

void TfrmCard::OnPlayReady(intptr_t wParam, intptr_t) {
    if (playback.OnPlayReady(wParam) != StimulusPlayback::PlayStart::Failed)
        return;
    // Idle before the user is told why.
    Post(0, 0);
    EndPlayback();
    if (NamedSilentFile())
        return;
    UiServices::Get().Message(this, kTable,
                              playback.StartUnplayable() ? QStringLiteral("IDS_2") : QStringLiteral("IDS_3"),
                              UiServices::Kind::Warning);
}

void TfrmCard::Started() {
    Post(0, 1);
    ownPlayback = true;
    SetProgress(0);
    PlaceProgress();
    UpdateControls();
}

void TfrmCard::EndPlayback() {
    ownPlayback = false;
    UpdateControls();
}

void TfrmCard::SetProgress(double percent) {
    pgsCheck->setValue(percent >= 0 && percent <= 100 ? static_cast<int>(percent) : 0);
}

void TfrmCard::PlaceProgress() {
    QRect r = stbNowStatus->geometry();
    r.setTop(r.top() + 2);
    pgsCheck->setGeometry(r);
}

void TfrmCard::btnStopClick() {
    const bool stopped = playback.Stop();
    EndStopped(stopped);
}

void TfrmCard::EndStopped(bool stopped) {
    // Idle before the user is told why.
    Post(0, stopped || !playback.SilentFile().isEmpty() ? 0 : -1);
    EndPlayback();
    if (!stopped && !NamedSilentFile())
        UiServices::Get().Message(this, kTable, QStringLiteral("IDS_4"), UiServices::Kind::Warning);
}

bool TfrmCard::NamedSilentFile() {
    // The user learns the cause here: the main window has no failure of its own to tell.
    if (playback.SilentFile().isEmpty())
        return false;
    ShowReadFailure(this, output, ShownStimulusName({shown.number, shown.dataFile}), playback.SilentCause(),
                    playback.SilentRates());
    return true;
}

void TfrmCard::closeEvent(QCloseEvent* e) {
    // Only a playback the card started is stopped: the main window's stays untouched.
    if (Playing())
        EndStopped(playback.Stop());
    e->accept();
}

void TfrmCard::OnSoundMessage(intptr_t wParam, intptr_t lParam) {
    if (!Playing())
        return;
    if (playback.OnSoundStatus(wParam, lParam)) {
        // Its reads did not keep the device fed (stuck or too slow), or the device did not
        // open or went away: named once idle.
        Post(0, 0);
        EndPlayback();
        NamedSilentFile();
        return;
    }
    switch (wParam) {
    case SoundProgress:
        SetProgress(static_cast<double>(lParam));
        break;
    case SoundFinished:
        Post(0, 0);
        EndPlayback();
        break;
    case SoundStopped:
        SetProgress(0);
        break;
    case SoundRefused:
        // Stop ends the playing state.
        Post(0, -1);
        SetProgress(0);
        break;
    default:
        break;
    }
}

void TfrmCard::OnAsioStatus(intptr_t wParam, intptr_t lParam) {
    if (!Playing())
        return;
    switch (VANTREL_MESSAGE_KIND(wParam)) {
    case VANTREL_OUTPUT_POSITION: {
        if (VANTREL_MESSAGE_CHANNEL(wParam) != 0)
            break;
        // An empty file has no length to be part of.
        const double frames = waveRead ? static_cast<double>(waveRead->GetMaxFrames()) : 0.0;
        const double rate = shown.rate;
        SetProgress(frames > 0 ? static_cast<double>(lParam) / 1000.0 * rate / frames * 100.0 : 0.0);
        break;
    }
    case VANTREL_OUTPUT_STOPPED:
        if (playback.OnOutputEvent(wParam, lParam)) {
            // Ran dry before its last frame (its reads stopped or were too slow): named
            // once idle.
            Post(0, 0);
            EndPlayback();
            NamedSilentFile();
        }
        break;
    default:
        break;
    }
}

void TfrmCard::OnAsioBufferDone(intptr_t wParam, intptr_t lParam) {
    if (Playing() && !playback.OnBufferDone(wParam, lParam)) {
        // The library refused the samples: the playback is over.
        Post(0, -1);
        EndPlayback();
    }
}

bool TfrmCard::event(QEvent* e) {
    if (e->type() == PostedMessageEvent::eventType()) {
        const auto* m = static_cast<PostedMessageEvent*>(e);
        // The card wants no message but its players'.
        DispatchRunMessage(*this, m->msg(), m->wParam(), m->lParam());
        return true;
    }
    if (e->type() == QEvent::Resize || e->type() == QEvent::LayoutRequest) {
        const bool handled = QWidget::event(e);
        PlaceProgress();
        return handled;
    }
    return QWidget::event(e);
}

// ---- the pin ---------------------------------------------------------------------------------

void TfrmCard::sbtnUnFixWinClick() {
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (shown)
        show();
    pinned = true;
    UpdateControls();
}

void TfrmCard::sbtnFixWinClick() {
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    if (shown)
        show();
    pinned = false;
    UpdateControls();
}
