/*
 * Runs one service request at a time for a dialog on an AsyncServiceClient. Send cancels any
 * earlier request, sets a busy cursor and installs an application event filter. The filter holds
 * back user input to the dialog's window, except Escape and the request's cancel controls. Each
 * request's Pending is its identity. A reply or progress report is delivered only while its
 * Pending is still m_pending, and EndWait clears it. Progress reports from the worker are queued
 * under m_reportLock and delivered in batches on the dialog's thread. SetUpAfterShowing queues a
 * set-up that an ended or newer showing drops.
 */
#include "DialogTransfer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace {

// The input kinds the filter may hold back while a request waits.
bool IsUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
        return true;
    default:
        return false;
    }
}

// Key and shortcut-override events carrying Escape pass through, so the dialog can reject.
bool IsEscape(const QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        return static_cast<const QKeyEvent*>(event)->key() == Qt::Key_Escape;
    default:
        return false;
    }
}

} // namespace

// Callbacks hold it weakly and compare it with m_pending, so one that has been stopped or replaced
// finds itself stale.
struct DialogTransfer::Pending {
    tamvik::AsyncServiceClient::Ticket ticket = 0;
    QList<QWidget*> cancelControls;
    bool cancelled = false;
};

DialogTransfer::DialogTransfer(QWidget* dialog)
    : QObject(dialog), m_dialog(dialog), m_client(new tamvik::AsyncServiceClient(this)) {}

// The client goes first, and with it the worker that queues reports here; it drops the
// replies still on their way.
DialogTransfer::~DialogTransfer() {
    delete m_client;
}

void DialogTransfer::Send(const tamvik::ServiceRequestOptions& options, Request request, Reply reply,
                          const QList<QWidget*>& cancelControls, Progress progress) {
    if (m_pending) // taken over: nobody waits for the earlier reply any more
        m_client->Cancel(m_pending->ticket);
    auto pending = std::make_shared<Pending>();
    pending->cancelControls = cancelControls;
    // Once m_pending lets go, the callbacks can no longer lock it.
    const std::weak_ptr<Pending> alive = pending;
    if (progress) {
        // Reports are queued for the dialog's thread, which is woken once for all that
        // came meanwhile.
        auto shared = std::make_shared<Progress>(std::move(progress));
        // Progress goes to this request's worker only while its request runs.
        request = [this, request = std::move(request), shared, alive](tamvik::ServiceClient& worker) {
            worker.SetProgress([this, shared, alive](const tamvik::ServiceProgress& p) {
                bool wake = false;
                {
                    const std::lock_guard lock(m_reportLock);
                    // Only a report reaching an empty queue asks for a delivery; later ones ride
                    // along with it.
                    wake = m_reports.empty();
                    m_reports.push_back({alive, shared, p});
                }
                if (wake)
                    QMetaObject::invokeMethod(this, "DeliverProgress", Qt::QueuedConnection);
            });
            tamvik::ServiceResult result = request(worker);
            worker.SetProgress({});
            return result;
        };
    }
    // Cursor and filter are set once per wait; a send that takes over keeps those of the earlier
    // one.
    if (!m_pending) {
        m_dialog->setCursor(Qt::BusyCursor);
        QCoreApplication::instance()->installEventFilter(this);
    }
    m_pending = pending;
    pending->ticket = m_client->Send(
        options, std::move(request),
        [this, alive, reply = std::move(reply)](const tamvik::ServiceResult& result) {
            const std::shared_ptr<Pending> running = alive.lock();
            if (!running || running != m_pending)
                return; // stopped or taken over
            tamvik::ServiceResult outcome = result;
            // A reply that raced the cancel counts as cancelled: the user stopped the command.
            if (running->cancelled && outcome.status != tamvik::ServiceResult::Status::Cancelled) {
                outcome = {};
                outcome.status = tamvik::ServiceResult::Status::Cancelled;
            }
            // The wait ends before the reply runs, so a reply handler that sends again keeps its
            // new request as m_pending.
            EndWait();
            reply(outcome);
        });
}

void DialogTransfer::DeliverProgress() {
    std::deque<Report> reports;
    {
        const std::lock_guard lock(m_reportLock);
        // Swapped out under the lock and delivered outside it, so reports arriving meanwhile start
        // a new batch.
        reports.swap(m_reports);
    }
    for (const Report& report : reports) {
        const std::shared_ptr<Pending> running = report.request.lock();
        // Reports of a stopped, replaced or cancelled request are dropped.
        if (running && running == m_pending && !running->cancelled)
            (*report.progress)(report.progressed);
    }
}

void DialogTransfer::EndWait() {
    m_pending.reset();
    QCoreApplication::instance()->removeEventFilter(this);
    m_dialog->unsetCursor();
}

void DialogTransfer::SetUpAfterShowing(std::function<void()> setUp) {
    m_settingUp = true;
    // Numbers the showing, so a set-up queued for an earlier one does nothing.
    const int showing = ++m_showing;
    QMetaObject::invokeMethod(
        this,
        [this, showing, setUp = std::move(setUp)] {
            if (showing != m_showing || !m_settingUp)
                return;
            // setUp may destroy this object, so the flag is cleared only while it still exists.
            const QPointer<DialogTransfer> self(this);
            setUp();
            if (self)
                m_settingUp = false;
        },
        Qt::QueuedConnection);
}

void DialogTransfer::EndShowing() {
    m_settingUp = false;
    Stop();
}

// Keeps the wait until the reply comes, which then arrives as Cancelled.
bool DialogTransfer::Cancel() {
    if (!m_pending)
        return false;
    m_pending->cancelled = true;
    m_client->Cancel(m_pending->ticket);
    return true;
}

// Ends the wait at once, and the reply is dropped because m_pending no longer matches.
bool DialogTransfer::Stop() {
    if (!m_pending)
        return false;
    m_client->Cancel(m_pending->ticket);
    EndWait();
    return true;
}

bool DialogTransfer::eventFilter(QObject* watched, QEvent* event) {
    if (!m_pending || !IsUserInput(event->type()) || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() != m_dialog->window())
        return false;
    // Escape is the keyboard's cancel: it reaches the dialog, whose reject stops the request.
    if (IsEscape(event))
        return false;
    for (QWidget* control : m_pending->cancelControls) {
        if (control && (widget == control || control->isAncestorOf(widget)))
            return false;
    }
    // Swallowed: the other controls of the dialog's window get no input until the request ends.
    return true; // the dialog's other controls wait for the request
}
