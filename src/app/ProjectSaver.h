#pragma once

#include "ProjectSnapshot.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class PanelStatusBar;
class QProgressBar;
class QProgressDialog;
class QTimer;
class QWidget;
class QtMessageReceiver;

// Writes the project's archive on a worker, so that the main window keeps answering while
// a disk or a network drive is slow or has stopped answering. While it runs, the status bar
// says so and, once it takes a while, a box shows its progress with a Cancel that leaves
// the previous archive whole; a file call that has not returned within the stalled-file
// bound is named there. One save at a time. The main window owns it.
class ProjectSaver : public QObject {
public:
    enum class Outcome { Saved, Failed, Cancelled };
    // On the window's thread once the save is over; detail says what failed ("<file>: <cause>").
    using Done = std::function<void(Outcome outcome, const QString& detail)>;

    ProjectSaver(QWidget* window, PanelStatusBar* statusBar);
    ~ProjectSaver() override;
    ProjectSaver(const ProjectSaver&) = delete;
    ProjectSaver& operator=(const ProjectSaver&) = delete;

    // Starts the save; done follows unless the saver goes first.
    void Start(ProjectSnapshot snapshot, Done done);
    bool Busy() const { return job != nullptr; }
    // The box's Cancel: the save ends at once, its worker lets go of the files as soon as
    // its call returns. Refused once the new archive is being put in place.
    void Cancel();
    // The window closes once the save has ended: the box shows it at once and says so.
    void SetClosing();
    // How long a save runs before its box shows (400 ms unless set).
    void SetProgressDelay(int ms) { delayMs = ms; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Job;
    void OnReport(uint32_t msg, intptr_t wParam, intptr_t lParam);
    void CheckStall();
    void ShowBox();
    void UpdateBox();
    void Finish(Outcome outcome, const QString& detail);

    QWidget* window;
    PanelStatusBar* statusBar;
    std::shared_ptr<Job> job;
    Done done;
    QtMessageReceiver* reports = nullptr; // the running save's
    QTimer* stallTimer = nullptr;
    QTimer* boxTimer = nullptr;
    QProgressDialog* box = nullptr;
    QProgressBar* bar = nullptr;
    QPointer<QWidget> keyboardHome; // the window whose keyboard the box leaves alone
    QString stuck;                  // the file shown as not answering, "" while none
    bool closing = false;
    int perMille = 0;
    int delayMs = 400;
};
