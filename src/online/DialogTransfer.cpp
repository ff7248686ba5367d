#include "DialogTransfer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace {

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

struct DialogTransfer::Wait {
    tamvik::ServiceResult result;
    bool done = false;
    QList<QWidget*> cancelControls;
    QEventLoop loop;
};

DialogTransfer::DialogTransfer(QWidget* dialog)
    : QObject(dialog), m_dialog(dialog), m_client(new tamvik::AsyncServiceClient(this)) {}

DialogTransfer::~DialogTransfer() {
    for (const std::shared_ptr<Wait>& wait : m_waits) {
        wait->result.status = tamvik::ServiceResult::Status::Cancelled;
        wait->done = true;
        wait->loop.quit();
    }
}

tamvik::ServiceResult DialogTransfer::Run(const tamvik::ServiceRequestOptions& options, Request request,
                                          const QList<QWidget*>& cancelControls, Progress progress) {
    auto wait = std::make_shared<Wait>();
    wait->cancelControls = cancelControls;
    if (progress) {
        // Reports are handed to the dialog's thread as queued calls; those still on their
        // way when the command has moved on are dropped.
        auto shared = std::make_shared<Progress>(std::move(progress));
        std::weak_ptr<Wait> alive = wait;
        tamvik::AsyncServiceClient* client = m_client;
        request = [request = std::move(request), shared, alive, client](tamvik::ServiceClient& worker) {
            worker.SetProgress([shared, alive, client](const tamvik::ServiceProgress& p) {
                QMetaObject::invokeMethod(
                    client,
                    [shared, alive, p] {
                        const std::shared_ptr<Wait> running = alive.lock();
                        if (running && !running->done)
                            (*shared)(p);
                    },
                    Qt::QueuedConnection);
            });
            tamvik::ServiceResult result = request(worker);
            worker.SetProgress({});
            return result;
        };
    }
    m_client->Send(options, std::move(request), [wait](const tamvik::ServiceResult& result) {
        wait->result = result;
        wait->done = true;
        wait->loop.quit();
    });
    if (m_waits.empty()) {
        m_dialog->setCursor(Qt::BusyCursor);
        QCoreApplication::instance()->installEventFilter(this);
    }
    m_waits.push_back(wait);
    const QPointer<DialogTransfer> self(this);
    if (!wait->done)
        wait->loop.exec();
    if (!self) // gone with its dialog while the command waited
        return wait->result;
    std::erase(m_waits, wait);
    if (m_waits.empty()) {
        QCoreApplication::instance()->removeEventFilter(this);
        m_dialog->unsetCursor();
    }
    return wait->result;
}

void DialogTransfer::SetUpAfterShowing(std::function<void()> setUp) {
    m_settingUp = true;
    const int showing = ++m_showing;
    QMetaObject::invokeMethod(
        this,
        [this, showing, setUp = std::move(setUp)] {
            if (showing != m_showing || !m_settingUp)
                return;
            const QPointer<DialogTransfer> self(this);
            setUp();
            if (self)
                m_settingUp = false;
        },
        Qt::QueuedConnection);
}

bool DialogTransfer::Cancel() {
    if (m_waits.empty())
        return false;
    m_client->Cancel();
    return true;
}

bool DialogTransfer::eventFilter(QObject* watched, QEvent* event) {
    if (m_waits.empty() || !IsUserInput(event->type()) || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() != m_dialog->window())
        return false;
    // Escape is the keyboard's cancel: it reaches the dialog, whose reject stops the request.
    if (IsEscape(event))
        return false;
    for (QWidget* control : m_waits.back()->cancelControls) {
        if (control && (widget == control || control->isAncestorOf(widget)))
            return false;
    }
    return true; // the dialog's other controls wait for the request
}
