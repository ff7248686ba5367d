/*
 * Checks that messages posted to a QtMessageReceiver's handle are only queued by the poster and
 * are then delivered in posting order on the thread that pumps the Qt event loop. A receiver built
 * with a target object hands each message to that object's event() as a PostedMessageEvent. One
 * built without a target emits messageReceived instead. The suite fixture creates the one
 * QCoreApplication every test shares before the first test runs. The second test also checks that
 * a handle refuses posts once its receiver is destroyed, and that a message still queued then is
 * never delivered.
 */
#include "QtMessageReceiver.h"
#include "Messages.h"
#include "PumpUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <functional>

#include <thread>
#include <vector>

namespace {

// One delivered message as the fake window saw it, plus the id of the thread that ran event(), so
// a test can tell on which thread delivery happened.
struct Received {
    uint32_t msg;
    intptr_t wParam;
    intptr_t lParam;
    Qt::HANDLE thread;
};

// Stands for a window: dispatches posted messages in its own event().
class FakeWindow : public QObject {
public:
    FakeWindow() : receiver(this) {}
    std::vector<Received> received;
    // Built with this as its target, so posted messages reach FakeWindow::event rather than the
    // messageReceived signal.
    QtMessageReceiver receiver;

protected:
    bool event(QEvent* e) override {
        // Only posted-message events are recorded and accepted; every other event goes to QObject
        // so normal Qt handling is kept.
        if (e->type() == PostedMessageEvent::eventType()) {
            auto* m = static_cast<PostedMessageEvent*>(e);
            received.push_back({m->msg(), m->wParam(), m->lParam(), QThread::currentThreadId()});
            return true;
        }
        return QObject::event(e);
    }
};

class QtMessageReceiverTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Static storage because QCoreApplication keeps references to argc and argv for its whole
        // life, beyond the end of this function.
        static int argc = 1;
        static char name[] = "test";
        static char* argv[] = {name, nullptr};
        app = new QCoreApplication(argc, argv);
    }
    static inline QCoreApplication* app = nullptr;
};

TEST_F(QtMessageReceiverTest, PostsFromAWorkerArriveInOrderOnTheTargetsThread) {
    FakeWindow window;
    WindowHandle handle = window.receiver.handle();
    ASSERT_NE(handle, 0);
    std::thread worker([handle] {
        for (int i = 0; i < 100; ++i)
            PostMessage(handle, WM_SOUND_STATUS, 2, i);
        PostMessage(handle, WM_SOUND_STATUS, 3, 0);
    });
    // Joining first means all 101 posts are queued before the check below, which must still find
    // nothing delivered.
    worker.join();
    EXPECT_TRUE(window.received.empty()) << "posting must only queue, never deliver on the poster's thread";
    // The 100 numbered posts plus the final one with wParam 3 make 101.
    EXPECT_TRUE(tamvik_test::PumpUntil([&] { return window.received.size() == 101; }));
    ASSERT_EQ(window.received.size(), 101u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(window.received[i].msg, WM_SOUND_STATUS);
        EXPECT_EQ(window.received[i].lParam, i);
        EXPECT_EQ(window.received[i].thread, QThread::currentThreadId());
    }
    EXPECT_EQ(window.received[100].wParam, 3);
}

TEST_F(QtMessageReceiverTest, WithoutTargetEmitsSignalAndClosesHandleOnDestruction) {
    WindowHandle handle;
    std::vector<intptr_t> values;
    {
        QtMessageReceiver receiver;
        handle = receiver.handle();
        QObject::connect(&receiver, &QtMessageReceiver::messageReceived,
                         [&](uint32_t msg, intptr_t wParam, intptr_t) {
                             EXPECT_EQ(msg, WM_AUDIO_DEVICE_CHANGED);
                             values.push_back(wParam);
                         });
        PostMessage(handle, WM_AUDIO_DEVICE_CHANGED, 0, 0);
        EXPECT_TRUE(tamvik_test::PumpUntil([&] { return !values.empty(); }));
        // Queued but not delivered when the receiver goes: Qt drops it with the object.
        PostMessage(handle, WM_AUDIO_DEVICE_CHANGED, 1, 0);
    }
    // A post to the handle of a destroyed receiver returns 0.
    EXPECT_EQ(PostMessage(handle, WM_AUDIO_DEVICE_CHANGED, 2, 0), 0);
    QCoreApplication::processEvents();
    // Only the first post, pumped before the receiver went, arrives; neither the one queued at
    // destruction nor the refused one does.
    EXPECT_EQ(values, std::vector<intptr_t>{0});
}

} // namespace
