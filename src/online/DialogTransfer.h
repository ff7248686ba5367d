#pragma once

#include "AsyncServiceClient.h"

#include <QList>
#include <QObject>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QWidget;

// The service requests of one library dialog. They run on a worker thread of the dialog's
// own, so the dialog's thread never waits on the network; a command that sends one goes on
// in the reply's callback. While a request is under way the dialog shows a busy cursor and
// only its cancel controls, Escape and a close take input, so none of its commands starts
// under another.
class DialogTransfer : public QObject {
    Q_OBJECT
public:
    using Request = tamvik::AsyncServiceClient::Request;
    using Reply = std::function<void(const tamvik::ServiceResult&)>;
    using Progress = std::function<void(const tamvik::ServiceProgress&)>;

    explicit DialogTransfer(QWidget* dialog);
    ~DialogTransfer() override;

    // Sends request with its options; reply runs on the dialog's thread once it has come,
    // with the status Cancelled when Cancel stopped it. It never runs after Stop, nor when a
    // later Send took the request's place. cancelControls stay usable meanwhile (their
    // handlers call Cancel or close the dialog); progress, when given, gets the client's
    // progress reports on the dialog's thread while the request runs.
    void Send(const tamvik::ServiceRequestOptions& options, Request request, Reply reply,
              const QList<QWidget*>& cancelControls = {}, Progress progress = {});
    // Stops the request under way: its command goes on with a Cancelled reply. False when
    // no request is under way.
    bool Cancel();
    // Ends the command under way: its request is abandoned and its reply dropped, as when
    // the dialog closes. False when no request is under way.
    bool Stop();
    // A request is under way.
    bool Waiting() const { return m_pending != nullptr; }

    // Runs setUp (the look-ups of a showing) once the dialog is up, from its event loop,
    // where Cancel, Escape and a close can stop its requests. A showing that ends before
    // it has started drops it, and its requests with it (EndShowing, from the dialog's done).
    void SetUpAfterShowing(std::function<void()> setUp);
    void EndShowing();
    // The look-ups of the showing or a command's request are under way.
    bool Busy() const { return m_settingUp || Waiting(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Pending;
    // A progress report on its way from the worker to the dialog's thread, for the request
    // it was made for.
    struct Report {
        std::weak_ptr<Pending> request;
        std::shared_ptr<Progress> progress;
        tamvik::ServiceProgress progressed;
    };
    // The request's wait is over: the dialog takes input again.
    void EndWait();
    // Hands the reports that have come to their request's progress, on the dialog's thread;
    // those of a request nobody waits for any more are dropped.
    Q_INVOKABLE void DeliverProgress();

    QWidget* m_dialog;
    tamvik::AsyncServiceClient* m_client;
    // The request whose reply a command waits for; its reply is dropped once it is not.
    std::shared_ptr<Pending> m_pending;
    bool m_settingUp = false;
    int m_showing = 0; // counts the showings, so a set-up queued for an earlier one is dropped
    // Reports come over through this queue under its lock rather than inside a posted
    // functor, so that the hand-over between the threads is one a race detector sees.
    std::mutex m_reportLock;
    std::deque<Report> m_reports;
};
