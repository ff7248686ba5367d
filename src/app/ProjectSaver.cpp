#include "ProjectSaver.h"

#include "EditorShared.h"
#include "FileCallWatch.h"
#include "MainWindowTexts.h"
#include "PanelStatusBar.h"
#include "Post.h"
#include "QtMessageReceiver.h"
#include "StalledFiles.h"
#include "TextTable.h"
#include "UnplayableStimulus.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <system_error>
#include <thread>
#include <utility>

namespace {

// Only a save's own receiver gets these: the per mille of its bytes; at the end whether
// the archive was written.
constexpr uint32_t SaveProgressed = 1;
constexpr uint32_t SaveEnded = 2;

QString Text(const char* key) {
    return TextTable::Instance().Text(QStringLiteral("TfrmMain"), QString::fromLatin1(key));
}

} // namespace

// What the worker and the window share: the worker owns it as long as it runs, also after
// the window has let go of a cancelled save.
struct ProjectSaver::Job {
    explicit Job(ProjectSnapshot s) : snapshot(std::move(s)) {}
    const ProjectSnapshot snapshot;
    FileCallWatch watch;
    QString error; // written by the worker before it posts the end
};

ProjectSaver::ProjectSaver(QWidget* window, PanelStatusBar* statusBar)
    : QObject(window), window(window), statusBar(statusBar) {
    stallTimer = new QTimer(this);
    stallTimer->setSingleShot(true);
    connect(stallTimer, &QTimer::timeout, this, [this] { CheckStall(); });
    boxTimer = new QTimer(this);
    boxTimer->setSingleShot(true);
    connect(boxTimer, &QTimer::timeout, this, [this] { ShowBox(); });
}

ProjectSaver::~ProjectSaver() {
    // A save still running is given up: the worker removes its temporary file once its call
    // returns, and the previous archive stays as it was.
    if (job)
        job->watch.Cancel();
    delete box;
}

void ProjectSaver::Start(ProjectSnapshot snapshot, Done onDone) {
    if (job)
        return;
    job = std::make_shared<Job>(std::move(snapshot));
    done = std::move(onDone);
    stuck.clear();
    closing = false;
    perMille = 0;
    // A receiver per save: what a given-up save still posts reaches nobody.
    reports = new QtMessageReceiver(nullptr, this);
    connect(reports, &QtMessageReceiver::messageReceived, this,
            [this](uint32_t msg, intptr_t wParam, intptr_t lParam) { OnReport(msg, wParam, lParam); });
    const WindowHandle to = reports->handle();
    job->watch.SetProgressNotice([to](int perMille) { PostMessage(to, SaveProgressed, perMille, 0); });
    statusBar->SetSimplePanel(true);
    statusBar->SetSimpleText(MainWindowTexts::Ids("IDS_395"));
    try {
        std::thread([running = job, to] {
            QString error;
            const bool written = running->snapshot.Write(running->watch, error);
            running->error = error;
            PostMessage(to, SaveEnded, written ? 1 : 0, 0);
        }).detach();
    } catch (const std::system_error& e) {
        Finish(Outcome::Failed, QDir::toNativeSeparators(job->snapshot.archivePath) + QStringLiteral(": ") +
                                    QString::fromLocal8Bit(e.what()));
        return;
    }
    stallTimer->start(StalledFiles::Bound);
    boxTimer->start(delayMs);
}

void ProjectSaver::OnReport(uint32_t msg, intptr_t wParam, intptr_t) {
    if (!job)
        return;
    if (msg == SaveProgressed) {
        perMille = static_cast<int>(wParam);
        // The call that did not answer has returned.
        if (!stuck.isEmpty())
            CheckStall();
        UpdateBox();
        return;
    }
    if (msg == SaveEnded) {
        const QString error = job->error; // posted after it was written
        Finish(wParam != 0 ? Outcome::Saved : Outcome::Failed, error);
    }
}

void ProjectSaver::CheckStall() {
    if (!job)
        return;
    std::chrono::milliseconds wait{};
    const QString path = job->watch.StuckFile(StalledFiles::Bound, wait);
    // A stimulus copy as the list showed it when the save began, any other file by its path.
    if (const ProjectSnapshot::Copy* copy = job->snapshot.CopyAt(path))
        stuck = ShownStimulusName({copy->number, copy->source});
    else
        stuck = QDir::toNativeSeparators(path);
    if (!stuck.isEmpty())
        ShowBox();
    UpdateBox();
    stallTimer->start(wait);
}

void ProjectSaver::ShowBox() {
    if (!job || box)
        return;
    box = new QProgressDialog(window);
    box->setObjectName(QStringLiteral("dlgSaveProgress"));
    box->setWindowTitle(QStringLiteral("Tamvik"));
    // The window goes on answering: its menus open, and a close waits for the save.
    box->setWindowModality(Qt::NonModal);
    // The user may be typing in an editor as the box comes up: the keys stay there. The
    // box never holds the keyboard (a platform that activates it anyway sees the keyboard
    // given back, see eventFilter) and has no button that a typed key presses: only a
    // click on Cancel ends the save.
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    box->installEventFilter(this);
    QWidget* active = QApplication::activeWindow();
    keyboardHome = active && active != box ? active : window;
    auto* cancel = new QPushButton(box);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setText(QProgressDialog::tr("Cancel"));
    cancel->setFocusPolicy(Qt::NoFocus);
    cancel->setAutoDefault(false);
    box->setCancelButton(cancel);
    // A stalled file's name and the close notice make a long text: it wraps within the
    // screen instead of running past its edge.
    auto* label = new QLabel(box);
    label->setWordWrap(true);
    box->setLabel(label);
    const int screenWidth = window->screen()->availableGeometry().width();
    const int margins = box->style()->pixelMetric(QStyle::PM_LayoutLeftMargin) +
                        box->style()->pixelMetric(QStyle::PM_LayoutRightMargin);
    box->setMaximumWidth(screenWidth);
    label->setMaximumWidth(std::max(0, screenWidth - margins));
    // The bar is set directly, as the copy's box does.
    bar = new QProgressBar(box);
    bar->setRange(0, 1000);
    box->setBar(bar);
    box->setAutoReset(false);
    box->setAutoClose(false);
    connect(box, &QProgressDialog::canceled, this, [this] { Cancel(); });
    UpdateBox();
    box->show();
}

bool ProjectSaver::eventFilter(QObject* watched, QEvent* event) {
    if (watched == box && event->type() == QEvent::WindowActivate && keyboardHome)
        keyboardHome->activateWindow();
    return QObject::eventFilter(watched, event);
}

void ProjectSaver::UpdateBox() {
    if (!box)
        return;
    bar->setValue(perMille);
    QString text = stuck.isEmpty() ? MainWindowTexts::Ids("IDS_395")
                                   : Text("(message: file does not answer)").arg(stuck);
    if (closing)
        text += QLatin1Char('\n') + Text("(message: closes after the save)");
    box->setLabelText(text);
}

void ProjectSaver::Cancel() {
    if (!job || !job->watch.Cancel())
        return;
    Finish(Outcome::Cancelled, QString());
}

void ProjectSaver::SetClosing() {
    if (!job)
        return;
    closing = true;
    ShowBox();
    UpdateBox();
}

void ProjectSaver::Finish(Outcome outcome, const QString& detail) {
    job.reset();
    stallTimer->stop();
    boxTimer->stop();
    if (reports) {
        // It may be the one reporting now; it goes once its event is done.
        reports->disconnect(this);
        reports->deleteLater();
        reports = nullptr;
    }
    if (box) {
        box->hide();
        box->deleteLater(); // its Cancel may be the caller
        box = nullptr;
        bar = nullptr;
    }
    stuck.clear();
    closing = false;
    statusBar->SetSimpleText(QString());
    statusBar->SetSimplePanel(false);
    if (Done finished = std::exchange(done, nullptr))
        finished(outcome, detail);
}
