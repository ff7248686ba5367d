#pragma once

#include "AsyncServiceClient.h"

#include <QList>
#include <QObject>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

// The service requests of one library dialog. They run on a worker thread of the dialog's
// own, one at a time in the order sent, so the dialog's thread never waits on the network.
// A command that sends one waits for its reply with the dialog's event loop running: the
// dialog repaints, moves its progress bar and shows a busy cursor; only its cancel controls,
// Escape and a close take input meanwhile, so none of its commands starts under another.
class DialogTransfer : public QObject {
    Q_OBJECT
public:
    using Request = tamvik::AsyncServiceClient::Request;
    using Progress = std::function<void(const tamvik::ServiceProgress&)>;

    explicit DialogTransfer(QWidget* dialog);
    // Ends every wait (its request counts as cancelled), so no command is left waiting on a
    // reply that can no longer come.
    ~DialogTransfer() override;

    // Sends request with its options and hands back its reply once it has come.
    // cancelControls stay usable (their handlers call Cancel); progress, when given, gets
    // the client's progress reports on the dialog's thread while the request runs.
    tamvik::ServiceResult Run(const tamvik::ServiceRequestOptions& options, Request request,
                              const QList<QWidget*>& cancelControls = {}, Progress progress = {});
    // Stops the request under way: its command goes on with a Cancelled reply. False when
    // no request is under way.
    bool Cancel();
    // A request is under way.
    bool Waiting() const { return !m_waits.empty(); }

    // Runs setUp (the look-ups of a showing) once the dialog is up, from its event loop,
    // where Cancel, Escape and a close can stop its requests. A showing that ends before
    // it has started drops it (EndShowing, from the dialog's done).
    void SetUpAfterShowing(std::function<void()> setUp);
    void EndShowing() { m_settingUp = false; }
    // The look-ups of the showing or a command's request are under way.
    bool Busy() const { return m_settingUp || Waiting(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Wait;
    QWidget* m_dialog;
    tamvik::AsyncServiceClient* m_client;
    std::vector<std::shared_ptr<Wait>> m_waits; // innermost last
    bool m_settingUp = false;
    int m_showing = 0; // counts the showings, so a set-up queued for an earlier one is dropped
};
