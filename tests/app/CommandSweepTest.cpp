// Every command of the main window's menus and tool bars, and its shortcuts, in each state a
// user reaches: each one offered there must do something the user sees, unless it is known
// to have nothing to do; none may hold the window's thread, and none may leave the window
// waiting once the service has answered (or failed to).
#include "CommandSweep.h"
#include "AlsaTestHome.h"
#include "FindControl.h"
#include "MainWindowFixture.h"
#include "TestRunClose.h"
#include "WaitingTrainingProject.h"

#include "Cexectable.h"
#include "CountEditor.h"
#include "Cproject.h"
#include "Csch.h"
#include "ExecuteUnit.h"
#include "OptionIni.h"
#include "StringGrid.h"
#include "WavWriter.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <iostream>

using command_sweep::Command;

namespace {

enum class Project {
    None,
    New,   // File > New Project > Technical Listening Training
    Saved, // a saved project with stimuli and a schedule, opened by File > Open
};

// What has the window's output.
enum class Busy {
    Idle,
    Audition, // a schedule audition plays
    Paused,   // the audition paused (Suspend)
    TestRun,  // a test-run window is open, waiting for its answerers
};

enum class Service {
    Up,
    Slow,   // every reply comes after 2.5 s
    Errors, // every request is answered with an HTTP error
    Down,   // the stand-in is stopped: connections are refused
};

// What the user did to get there, and which offered commands rightly do nothing he sees.
struct MainState {
    const char* name;
    bool account = false; // logged in through the Options dialog (full rights)
    Project project = Project::None;
    bool modified = false; // an edit after the open
    Busy busy = Busy::Idle;
    Service service = Service::Up;
    QStringList silent;
};

void PrintTo(const MainState& s, std::ostream* os) {
    *os << s.name;
}

// The operations the window and its dialogs send.
const char* const kOperations[] = {
    "userAuth",         "getTmvInfo",        "startTest",          "prepareTest",        "endTest",
    "returnTestResult", "saveTestResult",    "searchCategoryList", "updateCategoryList", "searchScenarioList",
    "getProjectInfo",   "deleteProjectInfo", "getMasterInfo",      "getTmvTitleInfo",    "setProjectInfo",
    "enforcementTest"};

// Leaves each modal dialog that a swept command shows as a user leaves it, with Escape, once
// it is up, and notes the dialogs that Escape closed and those it did not.
class EscapeProbe : public QObject {
public:
    EscapeProbe() { qApp->installEventFilter(this); }
    ~EscapeProbe() override { qApp->removeEventFilter(this); }
    QStringList closed;
    QStringList ignored;
    bool armed = false; // only the dialogs of the commands swept

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (!armed || event->type() != QEvent::Show || !dialog || !dialog->isModal())
            return false;
        QPointer<QDialog> shown(dialog);
        QMetaObject::invokeMethod(
            this,
            [this, shown] {
                // The sweep's own canceller may have closed it first.
                if (!shown || !shown->isVisible() || QApplication::activeModalWidget() != shown)
                    return;
                QWidget* focus = shown->focusWidget();
                QTest::keyClick(focus && focus->window() == shown ? focus : shown.data(), Qt::Key_Escape);
                if (shown && shown->isVisible())
                    ignored << shown->objectName();
                else
                    closed << shown->objectName();
            },
            Qt::QueuedConnection);
        return false;
    }
};

} // namespace

class MainCommandSweepTest : public MainWindowTest, public ::testing::WithParamInterface<MainState> {
protected:
    // Stimuli play to ALSA's "default", which this configuration makes a silent file.
    void BeforeWindow() override { alsa = std::make_unique<AlsaTestHome>(); }

    void SetUp() override {
        MainWindowTest::SetUp();
        ui.reset();
        sweepUi = new command_sweep::SweepUi;
        ui.reset(sweepUi);
        QDir().mkpath(root->file(QStringLiteral("library")));
        stimuli = {Wav(QStringLiteral("one.wav")), Wav(QStringLiteral("two.wav"))};
    }

    void TearDown() override {
        if (w)
            CloseTestRunWindow(*w);
        MainWindowTest::TearDown();
    }

    QString Wav(const QString& name) const {
        const QString path = root->file(name);
        std::vector<uint8_t> data(4410, 0); // 50 ms
        for (size_t i = 0; i < data.size(); i += 2)
            data[i] = 0x40;
        EXPECT_TRUE(WriteWav(path, WavLayout::pcm(1, 44100, 16), data));
        return path;
    }

    // A training project of two stimuli and a schedule of two trials, each waiting a minute
    // before its stimuli (an audition stays under way meanwhile); written anew for every
    // window, so that what a command saved does not change the next window's state.
    QString WriteProject() const {
        const QString path = root->file(QStringLiteral("library/sweep.tmv"));
        WriteWaitingTrainingProject(path, QStringLiteral("Sweep"), stimuli);
        return path;
    }

    // A new main window brought into state `s` as a user brings it there; null when it
    // cannot get there.
    TfrmMain* Build(const MainState& s) {
        if (w)
            CloseTestRunWindow(*w);
        w.reset();
        // The service comes back as the lab has it, on the port Option.ini names.
        service.reset();
        service = std::make_unique<fake::FakeService>(port);
        port = service->Port();
        // What an earlier window left in the settings (the language, the panels) goes.
        TextTable::Instance().setLanguage(TextTable::Language::English);
        for (const char* file : {"Tamvik.ini", "tmvlang.ini"})
            QFile::remove(SettingsFolderPath() + QString::fromLatin1(file));
        QGuiApplication::clipboard()->clear();
        sweepUi->answers.clear();
        sweepUi->fileNames.clear();
        sweepUi->inputs.clear();
        MakeWindow();
        w->show();
        if (!PumpUntil([&] { return w->IsStarted() && !w->IsWaiting(); }))
            return nullptr;
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w.get()))
            return nullptr;
        if (s.account && !accountSaved) {
            ChangeOptions([&](TfrmOption* options) {
                Ctl<QLineEdit>(*options, "projectFloder")->setText(root->file(QStringLiteral("library")));
                Ctl<QLineEdit>(*options, "serviceUrl")->setText(QString::fromStdString(service->BaseUrl()));
                Ctl<QLineEdit>(*options, "userId")->setText(QStringLiteral("operator"));
                Ctl<QLineEdit>(*options, "userPassWord")->setText(QStringLiteral("secret"));
                return true;
            });
            accountSaved = true;
        }
        if (s.account == w->Online().Restricted())
            return nullptr;
        if (s.project == Project::New) {
            Ctl<QAction>(*w, "actPrjTrn")->trigger();
            if (w->Project().GetMethod() != 0)
                return nullptr;
        } else if (s.project == Project::Saved) {
            sweepUi->fileNames.push_back(WriteProject());
            Ctl<QAction>(*w, "actFileOpenPrj")->trigger();
            if (!PumpUntil([&] { return !w->IsWaiting(); }) ||
                !w->windowTitle().endsWith(QStringLiteral("sweep.tmv")))
                return nullptr;
        }
        if (s.modified) {
            auto* trials = Ctl<CountEdit>(*w, "edtTrlNumber");
            trials->setFocus();
            trials->selectAll();
            QTest::keyClicks(trials, QStringLiteral("3"));
            QTest::keyClick(trials, Qt::Key_Return);
            if (!w->IsModified())
                return nullptr;
        }
        if (s.busy == Busy::TestRun) {
            Ctl<QAction>(*w, "actExecShow")->trigger();
            if (!PumpUntil([&] { return !w->IsWaiting() && w->TestRunWindow(); }))
                return nullptr;
            // The main window has the keyboard again, as after a click on it.
            w->activateWindow();
            if (!QTest::qWaitForWindowActive(w.get()))
                return nullptr;
        }
        if (s.busy == Busy::Audition || s.busy == Busy::Paused) {
            auto* schedule = Ctl<StringGrid>(*w, "asgdSchedule");
            schedule->setFocus();
            QTest::mouseClick(schedule->viewport(), Qt::LeftButton, {},
                              schedule->visualRect(schedule->model()->index(1, 1)).center());
            QTest::keyClick(schedule, Qt::Key_H, Qt::ControlModifier);
            if (!PumpUntil([&] { return w->audition().SequencerState() == ExecTimedWait; }))
                return nullptr;
            if (s.busy == Busy::Paused) {
                auto* suspend = Ctl<QToolButton>(*w, "sbtnSuspend");
                if (!PumpUntil([&] { return suspend->isEnabled(); }))
                    return nullptr;
                QTest::mouseClick(suspend, Qt::LeftButton);
                if (!PumpUntil([&] { return Ctl<QToolButton>(*w, "sbtnPlay")->isEnabled(); }))
                    return nullptr;
            }
        }
        switch (s.service) {
        case Service::Up:
            break;
        case Service::Slow:
            for (const char* operation : kOperations) {
                bool known = false;
                fake::FakeReply reply = fake::FakeService::DefaultReply(operation, known);
                reply.delay = std::chrono::milliseconds(2500);
                service->SetReply(operation, reply);
            }
            break;
        case Service::Errors:
            for (const char* operation : kOperations)
                service->SetReply(operation, fake::FakeReply::Status(500, "internal error"));
            break;
        case Service::Down:
            service->Stop();
            break;
        }
        // The log-in's notice has been read.
        Ctl<QStatusBar>(*w, "stbInformation")->clearMessage();
        sweepUi->messages.clear();
        return DrainPosted() ? w.get() : nullptr;
    }

    // The commands of the main window: the items of its menus (each menu opened from the
    // menu bar, as a user opens it), its tool buttons (main tool bar, play controls, panel
    // titles) and the keys of its commands.
    std::vector<Command> Commands(QWidget& window) {
        std::vector<Command> commands;
        auto* bar = Ctl<QMenuBar>(window, "mnuMain");
        for (QAction* top : bar->actions()) {
            QMenu* menu = top->menu();
            if (!menu)
                continue;
            command_sweep::AddMenuItems(commands, menu, [bar, top, menu, &window] {
                if (!top->isVisible() || !top->isEnabled())
                    return false;
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
                // Its submenus open as the pointer passes over them.
                for (QMenu* sub : menu->findChildren<QMenu*>())
                    if (sub->menuAction()->isVisible() && sub->menuAction()->isEnabled()) {
                        sub->popup(QPoint());
                        sub->close();
                    }
                command_sweep::CloseMenus();
                // The window system's word that the menus had the keyboard comes later than
                // it would while a user moves to the item: it is handled before the item
                // runs, or it would take the keyboard from what the command gives it; the
                // window then has it back, as once a menu closes.
                DrainPosted();
                if (QApplication::activeWindow() != &window)
                    window.activateWindow();
                return QTest::qWaitForWindowActive(&window);
            });
        }
        for (const char* name :
             {"tbtnFileNewPrj", "tbtnFileOpenPrj", "tbtnFileSavePrj", "tbtnFilePrint", "tbtnResult",
              "proDownloadTbn", "sbtnPlay", "sbtnSuspend", "sbtnStop", "tbtnRepeat", "sbtnStimulus",
              "sbtnStmClose", "sbtnParameter", "sbtnPrmClose", "sbtnSchedule", "sbtnSdlClose"}) {
            QToolButton* b = Ctl<QToolButton>(window, name);
            commands.push_back({QString::fromLatin1(name), [b] { return b->isVisible() && b->isEnabled(); },
                                [b] { QTest::mouseClick(b, Qt::LeftButton); }, QString::fromLatin1(name)});
        }
        for (QAction* a : window.findChildren<QAction*>()) {
            if (a->shortcut().isEmpty() || a->objectName().isEmpty() || a->parent() == nullptr)
                continue;
            // Where the user presses the key: on the control of a widget shortcut, on the list
            // whose command it is (clicked first, which gives it the keyboard and a cell), or
            // anywhere in the window.
            QWidget* target = &window;
            if (a->shortcutContext() == Qt::WidgetShortcut ||
                a->shortcutContext() == Qt::WidgetWithChildrenShortcut) {
                target = nullptr;
                for (QObject* o : a->associatedObjects())
                    if (auto* widget = qobject_cast<QWidget*>(o); widget && !qobject_cast<QMenu*>(widget))
                        target = widget;
                if (!target)
                    continue;
            } else if (a->objectName().startsWith(QLatin1String("actStmList"))) {
                target = Ctl<StringGrid>(window, "asgdStimulus");
            } else if (a->objectName().startsWith(QLatin1String("actSdlList"))) {
                target = Ctl<StringGrid>(window, "asgdSchedule");
            }
            const QKeySequence key = a->shortcut();
            const QString name = QStringLiteral("key %1 (%2)").arg(key.toString(), a->objectName());
            commands.push_back(
                {name,
                 [a, target, &window] {
                     if (!target->isVisible() || QApplication::activeWindow() != &window)
                         return false;
                     if (auto* grid = qobject_cast<StringGrid*>(target);
                         grid && grid->RowCount() > 1 && grid->ColCount() > 1) {
                         // The last column: the comments of the stimulus list.
                         const QModelIndex cell = grid->model()->index(1, grid->ColCount() - 1);
                         grid->scrollTo(cell);
                         QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                                           grid->visualRect(cell).center());
                     } else if (target != &window) {
                         target->setFocus();
                     }
                     DrainPosted();
                     return a->isVisible() && a->isEnabled();
                 },
                 [target, key, &window] {
                     QWidget* to = target == &window && window.focusWidget() ? window.focusWidget() : target;
                     QTest::keySequence(to, key);
                 },
                 a->objectName()});
        }
        for (Command& c : commands)
            c.trigger = [this, name = c.name, trigger = c.trigger] {
                // The sweep runs a command again at once to give its change back.
                again = name == current;
                current = name;
                commandTime.start();
                escapes.armed = true;
                trigger();
            };
        return commands;
    }

    // What the user sees outside the main window: the dialogs answered (and closed by
    // Escape), the other windows, the window title, the status bar's notice, what plays,
    // the project's file and state, and the clipboard.
    QString Outside() const {
        QStringList windows;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != w.get() && top->isVisible() && !qobject_cast<QMenu*>(top))
                windows << top->objectName();
        windows.sort();
        const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
        QString clipboard = QGuiApplication::clipboard()->text();
        if (clip)
            clipboard += clip->formats().join(QLatin1Char(','));
        const QString said = sweepUi->messages.empty() ? QString() : sweepUi->messages.back().text;
        return QStringLiteral("\n") + sweepUi->Shown() +
               QStringLiteral(" said=%1 escaped=%2 windows=%3")
                   .arg(said.section(QLatin1Char('\n'), 0, 0))
                   .arg(escapes.closed.size())
                   .arg(windows.join(',')) +
               (w ? QStringLiteral(" title=%1 notice=%2 sequencer=%3 modified=%4 file=%5")
                        .arg(w->windowTitle(), Ctl<QStatusBar>(*w, "stbInformation")->currentMessage())
                        .arg(w->audition().SequencerState())
                        .arg(w->IsModified())
                        .arg(w->Project().GetFileName())
                  : QString()) +
               QStringLiteral(" clipboard=%1").arg(qHash(clipboard));
    }

    // After a command: the replies it waits for come (the window's loop turning all the
    // while), then what they set off.
    void Settle() {
        QElapsedTimer waited;
        waited.start();
        qint64 longestTurn = 0;
        // What a reply (or the end of an audition) sets off may wait for the service again.
        for (;;) {
            DrainPosted();
            // A save runs on a worker; what it sets off (a question, a dialog) comes after.
            if (!w || (!w->IsWaiting() && !w->IsSaving()) || waited.elapsed() > tamvik_test::kHangMs)
                break;
            // The thread's own time: a loaded machine does not make a turn look frozen.
            tamvik_test::OwnTimer turn;
            PumpUntil(
                [&] {
                    longestTurn = std::max<qint64>(longestTurn, turn.Restart());
                    return !w->IsWaiting() && !w->IsSaving();
                },
                static_cast<int>(std::max<qint64>(0, tamvik_test::kHangMs - waited.elapsed())));
        }
        if (w && (w->IsWaiting() || w->IsSaving()))
            leftWaiting << current;
        if (longestTurn > 2000)
            frozen << QStringLiteral("%1 (%2 ms)").arg(current).arg(longestTurn);
        escapes.armed = false;
        timings << QStringLiteral("%1 %2 ms").arg(current).arg(commandTime.elapsed());
    }

    std::vector<command_sweep::Finding> SweepState(const MainState& s) {
        return command_sweep::Sweep(
            [&]() -> QWidget* { return Build(s); }, [this](QWidget& window) { return Commands(window); },
            [this] { return Outside(); },
            // The window's commands answer at once; a reply of the slow
            // service within 2.5 s (the busy cursor shows before).
            [&](const std::function<bool()>& seen) {
                return PumpUntilOwn(seen, s.service == Service::Slow && !again ? 4000 : 1500);
            },
            [this] { Settle(); });
    }

    std::unique_ptr<AlsaTestHome> alsa;
    command_sweep::SweepUi* sweepUi = nullptr;
    std::vector<QString> stimuli;
    int port = 0;
    bool accountSaved = false;
    EscapeProbe escapes;
    QString current;    // the command that runs
    bool again = false; // run again to give back what it changed
    QElapsedTimer commandTime;
    QStringList timings;     // each command's run, its replies and what they set off
    QStringList leftWaiting; // commands after which the window still waited
    QStringList frozen;      // commands during whose requests the window's loop stood still
};

TEST_P(MainCommandSweepTest, EveryOfferedCommandDoesSomethingTheUserSees) {
    const MainState& s = GetParam();
    QElapsedTimer took;
    took.start();
    const auto findings = SweepState(s);
    command_sweep::ExpectEveryCommandActs(findings, s.name, s.silent, 2000);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(frozen.join(", ").toStdString(), "");
    EXPECT_EQ(leftWaiting.join(", ").toStdString(), "");
    EXPECT_EQ(escapes.ignored.join(", ").toStdString(), "") << "dialogs that Escape did not close";
    // Nothing is left waiting once the state's commands ran.
    ASSERT_TRUE(w);
    Settle();
    EXPECT_FALSE(w->IsWaiting());
    if (qEnvironmentVariableIsSet("SWEEP_PRINT"))
        std::cout << s.name << " (" << took.elapsed() << " ms):\n"
                  << timings.join(QLatin1Char('\n')).toStdString() << "\n";
}

std::string StateName(const ::testing::TestParamInfo<MainState>& info) {
    return info.param.name;
}

// Commands that rightly show the user nothing:
// - the language already chosen, chosen again;
const QString kLanguageChosen = QStringLiteral("mnuView/mnuViewLanguage/mnuViewLanguageEnglish");
// - a new training project in place of the untouched new one: the window shows the same.
const QString kSameNewProject = QStringLiteral("mnuFile/mnuFileNewPrj/actPrjTrn");

INSTANTIATE_TEST_SUITE_P(
    States, MainCommandSweepTest,
    ::testing::Values(
        MainState{"Restricted", false, Project::None, false, Busy::Idle, Service::Up, {kLanguageChosen}},
        MainState{"NoProject", true, Project::None, false, Busy::Idle, Service::Up, {kLanguageChosen}},
        MainState{"NewProject",
                  true,
                  Project::New,
                  false,
                  Busy::Idle,
                  Service::Up,
                  {kLanguageChosen, kSameNewProject}},
        MainState{"SavedProject", true, Project::Saved, false, Busy::Idle, Service::Up, {kLanguageChosen}},
        MainState{"ModifiedProject", true, Project::Saved, true, Busy::Idle, Service::Up, {kLanguageChosen}},
        MainState{"Audition", true, Project::Saved, false, Busy::Audition, Service::Up, {kLanguageChosen}},
        // The language waits while a test runs.
        MainState{
            "AuditionPaused", true, Project::Saved, false, Busy::Paused, Service::Up, {kLanguageChosen}},
        MainState{"TestRunOpen", true, Project::Saved, false, Busy::TestRun, Service::Up, {}},
        MainState{"SlowService", true, Project::Saved, false, Busy::Idle, Service::Slow, {kLanguageChosen}},
        MainState{
            "ServiceErrors", true, Project::Saved, false, Busy::Idle, Service::Errors, {kLanguageChosen}},
        MainState{"ServiceDown", true, Project::Saved, false, Busy::Idle, Service::Down, {kLanguageChosen}}),
    StateName);
