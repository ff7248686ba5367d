#include "QtMessageReceiver.h"

#include <QCoreApplication>

// Qt comes without the thread sanitizer: its post-event queue hands an event to the receiving
// thread under a lock the sanitizer cannot see, so every read of the event there (the
// target's, or any event filter's) would look raced against the writes that made it. The
// event is the posting thread's alone until it is posted; the thread build leaves those writes
// unrecorded rather than suppressing races wherever posted messages are read.
#if defined(__SANITIZE_THREAD__)
#define TAMVIK_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TAMVIK_THREAD_SANITIZER 1
#endif
#endif
#ifdef TAMVIK_THREAD_SANITIZER
extern "C" void AnnotateIgnoreWritesBegin(const char* file, int line);
extern "C" void AnnotateIgnoreWritesEnd(const char* file, int line);
#endif

QEvent::Type PostedMessageEvent::eventType() {
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

QtMessageReceiver::QtMessageReceiver(QObject* target, QObject* parent)
    : QObject(parent), m_target(target ? target : this) {
    m_handle = RegisterMessageReceiver(&QtMessageReceiver::receive, this);
}

QtMessageReceiver::~QtMessageReceiver() {
    // After this no poster can reach the target any more.
    UnregisterMessageReceiver(m_handle);
}

void QtMessageReceiver::receive(void* context, uint32_t msg, intptr_t wParam, intptr_t lParam) {
    auto* self = static_cast<QtMessageReceiver*>(context);
    // postEvent only queues: the posting thread never waits for the window.
#ifdef TAMVIK_THREAD_SANITIZER
    AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
#endif
    auto* event = new PostedMessageEvent(msg, wParam, lParam);
#ifdef TAMVIK_THREAD_SANITIZER
    AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
#endif
    QCoreApplication::postEvent(self->m_target, event);
}

bool QtMessageReceiver::event(QEvent* e) {
    if (e->type() == PostedMessageEvent::eventType()) {
        auto* posted = static_cast<PostedMessageEvent*>(e);
        emit messageReceived(posted->msg(), posted->wParam(), posted->lParam());
        return true;
    }
    return QObject::event(e);
}
