// Every command of the online library dialogs in the states a user meets them in, the
// service fine, slow, trickling, failing, unreachable or refusing the login: each command
// offered there must do something the user sees, unless it is known to have nothing to do,
// and none may keep the dialog's thread from serving its user. A close while a request is
// in flight closes the dialog at once, and the reply that comes late changes nothing.
#include "CommandSweep.h"
#include "FindControl.h"
#include "LibraryFixture.h"
#include "OnScreen.h"

#include "CategoryUnit.h"
#include "DialogParts.h"
#include "OptionIni.h"
#include "OptionUnit.h"
#include "PrjDownloadUnit.h"
#include "PrjUploadUnit.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <atomic>
#include <iostream>
#include <map>

// The tables of cases below name only the fields that differ from their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using SweepCommand = command_sweep::Command;
using command_sweep::Finding;

namespace {

enum class Dialog { Option, Category, Download, Upload };

// How the service behaves once the state is reached (from the showing on with `atShowing`).
enum class Service {
    Fine,
    Slow,        // every reply 2.5 s late
    Trickle,     // every reply a byte at a time
    Failing,     // every request answered 503
    WrongLogin,  // every reply refuses the login
    Unreachable, // Option.ini names a port where nothing listens
    NoLogin      // Option.ini holds no login
};

struct DialogState {
    const char* name;
    Dialog dialog;
    Service service = Service::Fine;
    bool atShowing = false; // the service behaves so from the showing on
    bool filled = true;     // the library holds categories, projects and earlier uploads
    bool chosen = false;    // a row chosen (Category, Download); a category and content (Upload)
    QStringList silent;     // offered commands that rightly do nothing the user sees
};

void PrintTo(const DialogState& s, std::ostream* os) {
    *os << s.name;
}

const char* CommandOf(Dialog d) {
    switch (d) {
    case Dialog::Option:
        return "actOptSetting";
    case Dialog::Category:
        return "categoryManage";
    case Dialog::Download:
        return "projectDownload";
    case Dialog::Upload:
        return "projectUpload";
    }
    return "";
}

const std::string kCategories = "CATEGORY_SEQ=1,CATEGORY_NAME=Piano,CTGR_LEVEL=2,TMV_NUM=0,USER_NUM=0\r\n"
                                "CATEGORY_SEQ=2,CATEGORY_NAME=Voice,CTGR_LEVEL=1,TMV_NUM=1,USER_NUM=0\r\n";
const std::string kProjects = "PROJECT_TITLE=One,DIFFICULTY=2,CATEGORY_NAME=Piano,CONTENT=Tones,"
                              "PROJECT_NAME=one.TMV,PROJECT_SEQ=17,TMV_SIZE=1\r\n"
                              "PROJECT_TITLE=Two,DIFFICULTY=1,CATEGORY_NAME=Voice,CONTENT=Tones,"
                              "PROJECT_NAME=two.TMV,PROJECT_SEQ=4,TMV_SIZE=1\r\n";
const std::string kRefused = "API_RESULT=1,API_MESSAGE=E00031";

// How long the thread may go without serving an event while a command runs: the other
// sweeps' bound, in the thread's own time.
constexpr qint64 kHeldMs = 2000;

// The longest gap between the ticks of a timer on the thread while it lives, in the
// thread's own time (a loaded machine does not stretch it): how long the thread held its
// events back.
class Heartbeat {
public:
    Heartbeat() {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] { longest = std::max(longest, since.Restart()); });
        timer.start();
    }
    qint64 Longest() const { return std::max(longest, since.ElapsedMs()); }

private:
    QTimer timer;
    tamvik_test::OwnTimer since;
    qint64 longest = 0;
};

// A right click on a point of the grid, as the window system delivers it.
void RightClick(StringGrid* grid, const QPoint& at) {
    QTest::mouseClick(grid->viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid->viewport(), &event);
}

// Chooses another item from a drop-down list as a user does: the last one, or the first
// when the last is shown.
void ChooseOther(QComboBox* box) {
    const int item = box->currentIndex() == box->count() - 1 ? 0 : box->count() - 1;
    box->showPopup();
    box->view()->setCurrentIndex(box->model()->index(item, 0));
    QTest::keyClick(box->view(), Qt::Key_Return);
}

} // namespace

class DialogSweepBase : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        ui.reset();
        sweepUi = new command_sweep::SweepUi;
        ui.reset(sweepUi);
        archive =
            MakeProjectFile(root->file(QStringLiteral("archive.TMV")), QStringLiteral("Library project"));
        upload = root->file(QStringLiteral("mine.TMV"));
        MakeProjectFile(upload, QStringLiteral("Mine"));
        for (const char* operation :
             {"userAuth", "searchCategoryList", "updateCategoryList", "searchScenarioList", "getProjectInfo",
              "deleteProjectInfo", "getMasterInfo", "getTmvTitleInfo", "getTmvInfo", "setProjectInfo"}) {
            const std::string op = operation;
            service->SetHandler(op, [this, op](const fake::FakeRequest& r) { return Answer(op, r); });
        }
        // A copy of the same rows again is a copy too.
        QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, w.get(),
                         [this] { ++clipboardSets; });
        ShowWindow();
    }

    // The reply of a fine service.
    std::string Body(const std::string& op, const fake::FakeRequest& r) const {
        if (op == "userAuth")
            return "API_RESULT=0,USER_AUTH=0";
        if (op == "searchCategoryList" || op == "updateCategoryList")
            return filled ? kCategories : std::string();
        if (op == "searchScenarioList")
            return "SCENARIO_NAME=Basics,SCENARIO_ID=S1,EXPERIMENT_NUMBER=3\r\n";
        if (op == "getProjectInfo" && r.Field("OP_KBN") == "2")
            return archive.toStdString();
        if (op == "getProjectInfo" || op == "deleteProjectInfo")
            return filled ? kProjects : std::string();
        if (op == "getMasterInfo")
            return "TAG_DETAIL_ID=T1,TAG_NAME_JP=Tones\r\nTAG_DETAIL_ID=T2,TAG_NAME_JP=Voices\r\n";
        if (op == "getTmvTitleInfo")
            return filled ? "API_RESULT=1,API_MESSAGE=E00030,TMV_NAME=other.TMV,CATEGORY_SEQ=2,TAG1_ID=T2\r\n"
                          : std::string();
        if (op == "getTmvInfo")
            return "API_RESULT=1,API_MESSAGE=E00030,TMV_SEQ=5";
        return "API_RESULT=0";
    }

    // The reply as the service behaves now; runs on the service's thread.
    fake::FakeReply Answer(const std::string& op, const fake::FakeRequest& r) const {
        const std::string body = Body(op, r);
        // A test of one request leaves the others to a fine service.
        if (!heldOperation.empty() && op != heldOperation)
            return fake::FakeReply::Text(body);
        switch (behaviour.load()) {
        case Service::Slow:
            return fake::FakeReply::Delayed(std::chrono::milliseconds(lateMs.load()), body);
        case Service::Trickle: {
            // Small pieces at least 10 ms apart (a byte at a time for a short reply), the whole
            // reply taking about as long as a slow one.
            const std::string text = body.empty() ? std::string("\r\n") : body;
            const long pieces =
                std::max<long>(1, std::min<long>(static_cast<long>(text.size()), lateMs.load() / 10));
            fake::FakeReply reply =
                fake::FakeReply::Trickle(text, std::chrono::milliseconds(lateMs.load() / pieces));
            reply.chunkSize = (text.size() + static_cast<size_t>(pieces) - 1) / static_cast<size_t>(pieces);
            return reply;
        }
        case Service::Failing:
            return fake::FakeReply::Status(503);
        case Service::WrongLogin:
            return fake::FakeReply::Text(kRefused);
        default:
            return fake::FakeReply::Text(body);
        }
    }

    // Option.ini as the state needs it (written after the main window's login, which keeps
    // its rights: each dialog reads the file at its showing).
    void StoreOptions(Service s) {
        const QString url =
            s == Service::Unreachable
                ? QStringLiteral("http://127.0.0.1:%1/").arg(fake::FakeService::RefusingPort())
                : QString::fromStdString(service->BaseUrl());
        const bool login = s != Service::NoLogin;
        ASSERT_TRUE(SaveOptionSettings(library, url, login ? QStringLiteral("user") : QString(),
                                       login ? QStringLiteral("secret") : QString(), QStringLiteral("0"),
                                       QString(), QString()));
    }

    // Shows the dialog by its command; script runs on the dialog (null when the command
    // showed none) once it is up and its look-ups are done, and the dialog is closed
    // afterwards when the script left it open.
    void WhileShown(Dialog d, const std::function<void(QDialog*)>& script) {
        bool ran = false;
        QTimer::singleShot(0, w.get(), [&] {
            ran = true;
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog && !Serve([&] { return !Waiting(dialog); }))
                ADD_FAILURE() << "the look-ups of " << dialog->objectName().toStdString() << " never ended";
            else
                script(dialog);
            if (dialog && dialog->isVisible()) {
                dialog->reject();
                EXPECT_TRUE(Serve([&] { return !dialog->isVisible(); })) << "the dialog stays open";
            }
        });
        Find<QAction>(CommandOf(d))->trigger();
        // The command showed no dialog: the script has not run yet.
        Serve([&] { return ran; });
        // OK of the options dialog logs in again.
        EXPECT_TRUE(Serve([&] { return !w->IsWaiting(); }));
    }

    // Runs the event loop until done() or the time is up, posted events included: the
    // scripts run inside the delivery of one, where the event loop leaves the others
    // waiting.
    static bool Serve(const std::function<bool()>& done, int timeoutMs = tamvik_test::kHangMs) {
        return MainWindowTest::PumpUntil(
            [&] {
                QCoreApplication::sendPostedEvents();
                return done();
            },
            timeoutMs);
    }
    // Serve for a bound that is the behaviour itself, counted in the thread's own time.
    static bool ServeOwn(const std::function<bool()>& done, int ownMs) {
        return MainWindowTest::PumpUntilOwn(
            [&] {
                QCoreApplication::sendPostedEvents();
                return done();
            },
            ownMs);
    }
    static bool Drain() {
        bool reached = false;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&reached] { reached = true; }, Qt::QueuedConnection);
        return Serve([&] { return reached; });
    }

    static bool Waiting(const QDialog* d) {
        if (const auto* x = qobject_cast<const TfrmOption*>(d))
            return x->IsWaiting();
        if (const auto* x = qobject_cast<const TfrmCategory*>(d))
            return x->IsWaiting();
        if (const auto* x = qobject_cast<const TfrmPrjDownload*>(d))
            return x->IsWaiting();
        if (const auto* x = qobject_cast<const TfrmPrjUpload*>(d))
            return x->IsWaiting();
        return false;
    }

    // Brings the dialog shown into the state as a user does: the connection tab of the
    // options, a row of the lists, a category and content of the upload.
    static void Reach(QDialog* dialog, const DialogState& s) {
        if (auto* options = qobject_cast<TfrmOption*>(dialog)) {
            auto* pages = Ctl<QTabWidget>(*options, "pgeOption");
            QTabBar* tabs = pages->tabBar();
            QTest::mouseClick(tabs, Qt::LeftButton, {},
                              tabs->tabRect(pages->indexOf(Ctl<QWidget>(*options, "shtTerminal"))).center());
            return;
        }
        if (!s.chosen)
            return;
        if (auto* grid = dialog->findChild<StringGrid*>(); grid && grid->RowCount() > 1) {
            ChooseRows(grid, {1});
            return;
        }
        for (const char* name : {"CategoryComboBox", "ContentComboBox"})
            if (auto* box = dialog->findChild<QComboBox*>(QLatin1String(name)); box && box->count() > 0)
                ChooseOther(box);
    }

    // Everything a user can use in the dialog: its buttons, the items of its grid's menu
    // (opened by a right click), a double click on a row, a click on a column header, the
    // drop-down lists with a handler, Escape, Return, Ctrl+C and the close box.
    static std::vector<SweepCommand> Commands(QWidget& window) {
        auto* dialog = static_cast<QDialog*>(&window);
        std::vector<SweepCommand> commands;
        for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
            if (b->objectName().isEmpty() || b->objectName().startsWith(QLatin1String("qt_")) ||
                b->window() != dialog)
                continue;
            // A check box takes a click on its box, not beside its text.
            const QPoint at = qobject_cast<QCheckBox*>(b) ? QPoint(8, b->height() / 2) : b->rect().center();
            commands.push_back({b->objectName(), [b] { return b->isVisible() && b->isEnabled(); },
                                [b, at] { QTest::mouseClick(b, Qt::LeftButton, {}, at); }, b->objectName()});
        }
        for (const char* name : {"cbScenario", "CategoryComboBox", "ContentComboBox", "uwagakiComboBox"}) {
            auto* box = dialog->findChild<QComboBox*>(QLatin1String(name));
            // The download dialog's category list is a search field: no command.
            if (!box || (qobject_cast<TfrmPrjDownload*>(dialog) && QLatin1String(name) == "CategoryComboBox"))
                continue;
            commands.push_back({QString::fromLatin1(name),
                                [box] { return box->isVisible() && box->isEnabled() && box->count() > 1; },
                                [box] { ChooseOther(box); },
                                {}});
        }
        if (auto* grid = dialog->findChild<StringGrid*>()) {
            const auto shown = [grid] { return grid->isVisible() && grid->isEnabled(); };
            const bool download = qobject_cast<TfrmPrjDownload*>(dialog);
            for (int col : download ? std::vector<int>{2} : std::vector<int>{1, 2})
                commands.push_back({QStringLiteral("double click %1").arg(col),
                                    [grid, shown] { return shown() && grid->RowCount() > 1; },
                                    [grid, col] { DoubleClick(grid, col, 1); },
                                    {}});
            if (download)
                commands.push_back({QStringLiteral("header click"),
                                    shown,
                                    [grid] {
                                        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                                                          CellCentre(grid, 2, 0));
                                    },
                                    {}});
            auto* menu = dialog->findChild<QMenu*>(QStringLiteral("rightPopupMenu"));
            command_sweep::AddMenuItems(commands, menu, [grid, shown] {
                if (!shown())
                    return false;
                // On the chosen row, else below the rows.
                const QList<int> rows = ChosenRows(grid);
                RightClick(grid, rows.isEmpty()
                                     ? QPoint(grid->viewport()->width() / 2, grid->viewport()->height() - 3)
                                     : CellCentre(grid, 2, rows.first()));
                command_sweep::CloseMenus();
                return true;
            });
            auto* copy = dialog->findChild<QAction*>(QStringLiteral("popupCopy"));
            if (download)
                commands.push_back({QStringLiteral("Ctrl+C"),
                                    [shown, copy] { return shown() && copy->isEnabled(); },
                                    [grid] {
                                        grid->setFocus();
                                        QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
                                    },
                                    {}});
        }
        const auto key = [dialog](Qt::Key k) {
            return [dialog, k] {
                QWidget* focus = QApplication::focusWidget();
                QTest::keyClick(focus && dialog->isAncestorOf(focus) ? focus : dialog, k);
            };
        };
        const auto up = [dialog] { return dialog->isVisible(); };
        commands.push_back({QStringLiteral("Escape"), up, key(Qt::Key_Escape), {}});
        commands.push_back({QStringLiteral("Return"), up, key(Qt::Key_Return), {}});
        commands.push_back({QStringLiteral("close box"), up, [dialog] { dialog->close(); }, {}});
        return commands;
    }

    // What the user sees outside the dialog: the dialogs answered, the sort mark of its
    // list, the requests that reached the service, the copies to the clipboard, the library
    // folder and the stored settings.
    QString Outside() const {
        // The sort mark of a list's header.
        QString sorted;
        if (current)
            if (const auto* grid = current->findChild<StringGrid*>())
                sorted = QStringLiteral(" sorted=%1/%2").arg(grid->SortColumn()).arg(grid->SortAscending());
        return sweepUi->Shown() + sorted +
               QStringLiteral(" requests=%1 clip=%2 files=%3 options=%4")
                   .arg(service->Requests().size())
                   .arg(clipboardSets)
                   .arg(FilesBelow(library).join(QLatin1Char(',')),
                        QString::fromUtf8(ReadBytes(OptionIniPath())));
    }

    // Every command of the state, on as many showings as the commands need: a command that
    // changes the dialog leaves the next one to a new showing.
    std::vector<Finding> SweepState(const DialogState& s) {
        filled = s.filled;
        behaviour = Service::Fine;
        StoreOptions(Service::Fine);
        if (s.dialog == Dialog::Upload && !w->LoadProject(upload))
            return {};
        std::vector<Finding> all;
        QStringList names;
        std::map<QString, qint64> held;
        for (int showing = 0; showing < 50; ++showing) {
            behaviour = s.atShowing ? s.service : Service::Fine;
            StoreOptions(s.service);
            size_t before = all.size();
            WhileShown(s.dialog, [&](QDialog* dialog) {
                if (!dialog)
                    return;
                current = dialog;
                Reach(dialog, s);
                if (!Drain())
                    return;
                behaviour = s.service;
                sweepUi->messages.clear();
                if (names.isEmpty())
                    for (const SweepCommand& c : Commands(*dialog))
                        names << c.name;
                bool first = true;
                const auto found = command_sweep::Sweep(
                    [&]() -> QWidget* {
                        QWidget* shown = first ? dialog : nullptr;
                        first = false;
                        return shown;
                    },
                    [&](QWidget& window) {
                        std::vector<SweepCommand> left;
                        for (SweepCommand& c : Commands(window)) {
                            if (names.indexOf(c.name) < static_cast<int>(all.size()))
                                continue;
                            c.trigger = [trigger = c.trigger, name = c.name, &held] {
                                Heartbeat beat;
                                trigger();
                                held[name] = std::max(held[name], beat.Longest());
                            };
                            left.push_back(std::move(c));
                        }
                        return left;
                    },
                    [this] { return Outside(); },
                    // A command waits for its replies inside its trigger, the dialog's
                    // event loop running; the bound is for what shows after it.
                    [](const std::function<bool()>& seen) { return ServeOwn(seen, 3000); },
                    [&] {
                        Serve([&] { return !Waiting(dialog); });
                        Drain();
                    });
                all.insert(all.end(), found.begin(), found.end());
                // What a command set off ends before the dialog is closed.
                behaviour = Service::Fine;
            });
            if (all.size() >= static_cast<size_t>(names.size()) || all.size() == before)
                break;
        }
        if (all.size() < static_cast<size_t>(names.size()))
            ADD_FAILURE() << "the sweep stopped after " << all.size() << " of " << names.size()
                          << " commands";
        // How long each command kept the thread from its events, not how long it ran: a
        // command that waits on the service runs the dialog's event loop meanwhile.
        for (Finding& f : all)
            f.blockedMs = held[f.name];
        return all;
    }

    command_sweep::SweepUi* sweepUi = nullptr;
    QPointer<QDialog> current; // the dialog swept
    int clipboardSets = 0;
    QByteArray archive;
    QString upload;
    std::atomic<bool> filled{true};
    std::atomic<Service> behaviour{Service::Fine};
    std::atomic<long> lateMs{2500};
    std::string heldOperation; // set before the dialog shows, read on the service's thread
};

class DialogSweepTest : public DialogSweepBase, public ::testing::WithParamInterface<DialogState> {};

TEST_P(DialogSweepTest, EveryOfferedCommandDoesSomethingTheUserSees) {
    const DialogState& s = GetParam();
    const auto findings = SweepState(s);
    command_sweep::ExpectEveryCommandActs(findings, s.name, s.silent, kHeldMs);
}

// A project and a library folder deep in a tree (paths of 251 characters): each library
// dialog opens at the size it has with usual paths, so it fits the screen as it does then,
// OK and Cancel on it; the upload shows the project's path shortened in the middle, whole
// in its tooltip.
class DialogLongPathTest : public DialogSweepBase {
protected:
    // The first size of each dialog, the project at projectPath opened.
    std::map<Dialog, QSize> FirstSizes(const QString& projectPath) {
        std::map<Dialog, QSize> sizes;
        StoreOptions(Service::Fine);
        EXPECT_TRUE(w->LoadProject(projectPath));
        EXPECT_TRUE(Serve([&] { return !w->IsWaiting(); }));
        for (Dialog d : {Dialog::Option, Dialog::Category, Dialog::Download, Dialog::Upload})
            WhileShown(d, [&](QDialog* dialog) {
                if (dialog)
                    sizes[d] = dialog->frameGeometry().size();
                if (auto* label =
                        dialog ? dialog->findChild<QLabel*>(QStringLiteral("ProjectFileLbl")) : nullptr)
                    shownPath = {label->text(), label->toolTip()};
            });
        return sizes;
    }
    std::pair<QString, QString> shownPath; // the upload's path label: its text and tooltip
};

TEST_F(DialogLongPathTest, EveryDialogOpensAtItsUsualSizeWhateverThePath) {
    const std::map<Dialog, QSize> usual = FirstSizes(upload);
    ASSERT_EQ(usual.size(), 4u) << "a command showed no dialog";
    EXPECT_EQ(shownPath, std::make_pair(upload, QString())) << "a usual path shows whole";

    const QString longProject =
        on_screen::LongPath(root->file(QStringLiteral("deep")), 251, QStringLiteral("mine.TMV"));
    ASSERT_EQ(longProject.size(), 251);
    MakeProjectFile(longProject, QStringLiteral("Mine"));
    library =
        QFileInfo(on_screen::LongPath(root->file(QStringLiteral("lib")), 251, QStringLiteral("x"))).path() +
        QLatin1Char('/');
    const std::map<Dialog, QSize> deep = FirstSizes(longProject);
    for (const auto& [dialog, size] : usual) {
        SCOPED_TRACE(CommandOf(dialog));
        const QSize shown = deep.count(dialog) ? deep.at(dialog) : QSize();
        EXPECT_EQ(shown, size) << shown.width() << "x" << shown.height() << " instead of " << size.width()
                               << "x" << size.height();
    }
    EXPECT_TRUE(shownPath.first.contains(QChar(0x2026)) &&
                shownPath.first.endsWith(QStringLiteral("mine.TMV")))
        << "not shortened in the middle: " << shownPath.first.toStdString();
    EXPECT_EQ(shownPath.second, longProject) << "the tooltip shows the path whole";
}

std::string StateName(const ::testing::TestParamInfo<DialogState>& info) {
    return info.param.name;
}

// Commands that rightly show the user nothing but their own mark:
// - the upload's "replace the stimulus files" box: its mark is what it sets, sent with OK;
const QString kForceUpdate = QStringLiteral("chkForceUpdate");
// - Return where the default button is disabled: the download dialog's set-up failed
//   (its buttons wait for a new showing), the upload dialog has no login to send.
const QString kReturn = QStringLiteral("Return");

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Option, DialogSweepTest,
    ::testing::Values(
        DialogState{"OptionFine", Dialog::Option, Service::Fine},
        DialogState{"OptionSlow", Dialog::Option, Service::Slow},
        DialogState{"OptionTrickle", Dialog::Option, Service::Trickle},
        DialogState{"OptionFailing", Dialog::Option, Service::Failing},
        DialogState{"OptionWrongLogin", Dialog::Option, Service::WrongLogin},
        DialogState{"OptionUnreachable", Dialog::Option, Service::Unreachable},
        DialogState{"OptionNoLogin", Dialog::Option, Service::NoLogin}),
    StateName);

INSTANTIATE_TEST_SUITE_P(
    Category, DialogSweepTest,
    ::testing::Values(
        DialogState{"CategoryEmpty", Dialog::Category, Service::Fine, false, false},
        DialogState{"CategoryListed", Dialog::Category, Service::Fine, false, true, false},
        DialogState{"CategoryChosen", Dialog::Category, Service::Fine, false, true, true},
        DialogState{"CategorySlow", Dialog::Category, Service::Slow, false, true, true},
        DialogState{"CategoryTrickle", Dialog::Category, Service::Trickle, false, true, true},
        DialogState{"CategoryFailing", Dialog::Category, Service::Failing, false, true, true},
        DialogState{"CategoryFailingAtShowing", Dialog::Category, Service::Failing, true, true, true},
        DialogState{"CategoryWrongLogin", Dialog::Category, Service::WrongLogin, true, true, true},
        DialogState{"CategoryUnreachable", Dialog::Category, Service::Unreachable, true},
        DialogState{"CategoryNoLogin", Dialog::Category, Service::NoLogin, true}),
    StateName);

INSTANTIATE_TEST_SUITE_P(
    Download, DialogSweepTest,
    ::testing::Values(
        DialogState{"DownloadEmpty", Dialog::Download, Service::Fine, false, false},
        DialogState{"DownloadListed", Dialog::Download, Service::Fine, false, true, false},
        DialogState{"DownloadChosen", Dialog::Download, Service::Fine, false, true, true},
        DialogState{"DownloadSlow", Dialog::Download, Service::Slow, false, true, true},
        DialogState{"DownloadTrickle", Dialog::Download, Service::Trickle, false, true, true},
        DialogState{"DownloadFailing", Dialog::Download, Service::Failing, false, true, true},
        DialogState{"DownloadFailingAtShowing", Dialog::Download, Service::Failing, true, true, true, {kReturn}},
        DialogState{"DownloadWrongLogin", Dialog::Download, Service::WrongLogin, false, true, true},
        DialogState{"DownloadUnreachable", Dialog::Download, Service::Unreachable, true, true, false, {kReturn}},
        DialogState{"DownloadNoLogin", Dialog::Download, Service::NoLogin, true, true, false, {kReturn}}),
    StateName);

INSTANTIATE_TEST_SUITE_P(
    Upload, DialogSweepTest,
    ::testing::Values(
        DialogState{"UploadEmpty", Dialog::Upload, Service::Fine, false, false, false, {kForceUpdate}},
        DialogState{"UploadListed", Dialog::Upload, Service::Fine, false, true, false, {kForceUpdate}},
        DialogState{"UploadChosen", Dialog::Upload, Service::Fine, false, true, true, {kForceUpdate}},
        DialogState{"UploadSlow", Dialog::Upload, Service::Slow, false, true, true, {kForceUpdate}},
        DialogState{"UploadTrickle", Dialog::Upload, Service::Trickle, false, true, true, {kForceUpdate}},
        DialogState{"UploadFailing", Dialog::Upload, Service::Failing, false, true, true, {kForceUpdate}},
        DialogState{"UploadFailingAtShowing", Dialog::Upload, Service::Failing, true, true, true, {kForceUpdate}},
        DialogState{"UploadWrongLogin", Dialog::Upload, Service::WrongLogin, false, true, true, {kForceUpdate}},
        DialogState{"UploadUnreachable", Dialog::Upload, Service::Unreachable, true, true, false, {kForceUpdate}},
        DialogState{"UploadNoLogin", Dialog::Upload, Service::NoLogin, true, true, false, {kForceUpdate, kReturn}}),
    StateName);
// clang-format on

class DialogKeysTest : public DialogSweepBase {};

// Ctrl+C copies the rows chosen, whatever the rows were when the grid's menu last opened.
TEST_F(DialogKeysTest, CtrlCCopiesTheRowsChosenAfterTheMenuOpenedWithoutAny) {
    WhileShown(Dialog::Download, [&](QDialog* dialog) {
        ASSERT_NE(dialog, nullptr);
        auto* grid = dialog->findChild<StringGrid*>();
        ASSERT_EQ(grid->RowCount(), 3);
        QGuiApplication::clipboard()->clear();
        RightClick(grid, QPoint(grid->viewport()->width() / 2, grid->viewport()->height() - 3));
        command_sweep::CloseMenus();
        ChooseRows(grid, {2});
        QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
        EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(QStringLiteral("two.TMV")))
            << QGuiApplication::clipboard()->text().toStdString();
    });
}

// Return in the category dialog searches; it never sends the grid's changes, which only
// OK sends (a search done before once handed the key to OK).
TEST_F(DialogKeysTest, ReturnInTheCategoryDialogSearchesAndSendsNoUpdate) {
    WhileShown(Dialog::Category, [&](QDialog* dialog) {
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("searchBtn")), Qt::LeftButton);
        ASSERT_TRUE(Serve([&] { return !Waiting(dialog); }));
        auto* filter = dialog->findChild<QLineEdit*>(QStringLiteral("searchCategoryEdit"));
        QTest::mouseClick(filter, Qt::LeftButton);
        QTest::keyClicks(filter, QStringLiteral("Pi"));
        QTest::keyClick(filter, Qt::Key_Return);
        ASSERT_TRUE(Serve([&] { return !Waiting(dialog); }));
        EXPECT_EQ(service->Count("updateCategoryList"), 0u);
        ASSERT_GT(service->Count("searchCategoryList"), 0u);
        EXPECT_EQ(service->Last("searchCategoryList").Field("CATEGORY_NAME"), "Pi");
    });
}

namespace {

// How the user stops a request in flight.
enum class Stop {
    Escape,
    CancelButton, // the dialog's Cancel
    CloseBox,     // the window's close box
    StopButton    // the download dialog's stop button: the dialog stays
};

struct InFlightCase {
    const char* name;
    Dialog dialog;
    const char* command; // a button or menu item; empty: the look-ups of the showing
    const char* operation;
    Stop stop;
    Service service = Service::Slow;
};

void PrintTo(const InFlightCase& c, std::ostream* os) {
    *os << c.name;
}

} // namespace

class DialogInFlightTest : public DialogSweepBase, public ::testing::WithParamInterface<InFlightCase> {
protected:
    static void StopAsUserDoes(QDialog* dialog, Stop stop) {
        switch (stop) {
        case Stop::Escape: {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus && dialog->isAncestorOf(focus) ? focus : dialog, Qt::Key_Escape);
            break;
        }
        case Stop::CancelButton:
            for (const char* name : {"btnCancel", "cancelBtn", "CancelBtn"})
                if (auto* b = dialog->findChild<QPushButton*>(QLatin1String(name)))
                    QTest::mouseClick(b, Qt::LeftButton);
            break;
        case Stop::CloseBox:
            dialog->close();
            break;
        case Stop::StopButton:
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnCancelTransfer")),
                              Qt::LeftButton);
            break;
        }
    }

    // Runs a command of the dialog as the user does: a click on its button, or its item
    // of the grid's menu on the chosen row.
    static void RunCommand(QDialog* dialog, const char* command) {
        if (auto* b = dialog->findChild<QAbstractButton*>(QLatin1String(command))) {
            QTest::mouseClick(b, Qt::LeftButton);
            return;
        }
        auto* grid = dialog->findChild<StringGrid*>();
        auto* item = dialog->findChild<QAction*>(QLatin1String(command));
        ASSERT_TRUE(grid && item) << command;
        RightClick(grid, CellCentre(grid, 2, 1));
        command_sweep::CloseMenus();
        ASSERT_TRUE(item->isEnabled()) << command;
        item->trigger();
    }
};

// The service holds the reply of the request back (or trickles it) until the test lets it
// go; the user stops it meanwhile. The dialog shows the wait until then, and closes (the
// stop button only stops), without a message, before the reply goes out; the reply that
// comes late changes nothing, and the next showing works as ever.
TEST_P(DialogInFlightTest, AStopDuringARequestClosesAtOnceAndTheLateReplyChangesNothing) {
    const InFlightCase& c = GetParam();
    filled = true;
    // The reply waits for the test, and on its own past the hang bound: a command that waited
    // for it ends after it went out, which the order of events shows.
    lateMs = 2 * tamvik_test::kHangMs;
    heldOperation = c.operation;
    if (c.dialog == Dialog::Upload) {
        ASSERT_TRUE(w->LoadProject(upload));
    }
    const bool atShowing = QByteArray(c.command).isEmpty();
    // The service's counts when the state is reached: the showing may have asked the same.
    size_t before = service->Count(c.operation);
    size_t sentBefore = 0;
    size_t endedBefore = 0;
    bool waitShown = false;
    bool stopped = false;
    size_t messagesAtStop = 0; // a question the command asked first is no failure
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || service->Count(c.operation) <= before)
            return;
        watch.stop();
        waitShown = Waiting(dialog) && dialog->cursor().shape() == Qt::BusyCursor;
        messagesAtStop = sweepUi->messages.size();
        StopAsUserDoes(dialog, c.stop);
        stopped = true;
    });
    QString filesBefore;
    QByteArray optionsBefore;
    QString titleBefore;
    const auto arm = [&] {
        filesBefore = FilesBelow(library).join(QLatin1Char(','));
        optionsBefore = ReadBytes(OptionIniPath());
        titleBefore = w->windowTitle();
        sweepUi->messages.clear();
        behaviour = c.service;
        before = service->Count(c.operation);
        sentBefore = service->Sent(c.operation);
        endedBefore = service->Ended(c.operation);
        watch.start(2);
    };
    if (atShowing)
        arm();
    QPointer<QDialog> shown;
    WhileShown(c.dialog, [&](QDialog* dialog) {
        ASSERT_NE(dialog, nullptr);
        shown = dialog;
        if (!atShowing) {
            Reach(dialog, {"", c.dialog, c.service, false, true, true, {}});
            arm();
            RunCommand(dialog, c.command);
        }
        ASSERT_TRUE(Serve([&] { return stopped; })) << "the request never reached the service";
        const bool stays = c.stop == Stop::StopButton;
        EXPECT_TRUE(Serve([&] { return dialog->isVisible() == stays && !Waiting(dialog); }))
            << "the dialog still waits after the stop";
        EXPECT_EQ(service->Sent(c.operation), sentBefore) << "the dialog ended its wait only with the reply";
        EXPECT_NE(dialog->cursor().shape(), Qt::BusyCursor);
        if (stays)
            dialog->reject();
        // The late reply comes and goes (before the main window's own requests, which the
        // service would hold back as well).
        service->ReleaseHeld();
        ASSERT_TRUE(Serve([&] { return service->Ended(c.operation) > endedBefore; }))
            << "the late reply never went out";
    });
    EXPECT_TRUE(waitShown) << "the dialog did not show that it waits";
    ASSERT_TRUE(shown);
    EXPECT_FALSE(shown->isVisible());
    // What the late reply could set off has the time it took before.
    EXPECT_TRUE(StaysFalse(
        [&] {
            return (shown && shown->isVisible()) || ShownTexts().size() > static_cast<int>(messagesAtStop);
        },
        500))
        << "the late reply showed something";
    EXPECT_FALSE(shown && shown->isVisible());
    EXPECT_EQ(ShownTexts().mid(static_cast<int>(messagesAtStop)).join(" | ").toStdString(), "")
        << "a stop is no failure";
    EXPECT_EQ(FilesBelow(library).join(QLatin1Char(',')), filesBefore);
    EXPECT_EQ(ReadBytes(OptionIniPath()), optionsBefore);
    EXPECT_EQ(w->windowTitle(), titleBefore);

    // The next showing is an ordinary one.
    behaviour = Service::Fine;
    sweepUi->messages.clear();
    WhileShown(c.dialog, [&](QDialog* dialog) {
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(Serve([&] { return !dialog->isVisible(); }, 300)) << "the next showing closed";
        if (auto* grid = dialog->findChild<StringGrid*>()) {
            EXPECT_EQ(grid->RowCount(), 3);
        }
        dialog->reject();
    });
    EXPECT_EQ(ShownTexts().join(" | ").toStdString(), "");
}

std::string CaseName(const ::testing::TestParamInfo<InFlightCase>& info) {
    return info.param.name;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Stops, DialogInFlightTest,
    ::testing::Values(
        InFlightCase{"OptionOkEscape", Dialog::Option, "btnOK", "userAuth", Stop::Escape},
        InFlightCase{"OptionOkCancel", Dialog::Option, "btnOK", "userAuth", Stop::CancelButton},
        InFlightCase{"OptionOkCloseBox", Dialog::Option, "btnOK", "userAuth", Stop::CloseBox},
        InFlightCase{"OptionOkTrickleEscape", Dialog::Option, "btnOK", "userAuth", Stop::Escape, Service::Trickle},
        InFlightCase{"CategoryShowingEscape", Dialog::Category, "", "searchCategoryList", Stop::Escape},
        InFlightCase{"CategoryShowingCancel", Dialog::Category, "", "searchCategoryList", Stop::CancelButton},
        InFlightCase{"CategoryShowingCloseBox", Dialog::Category, "", "searchCategoryList", Stop::CloseBox},
        InFlightCase{"CategorySearchTrickleEscape", Dialog::Category, "searchBtn", "searchCategoryList", Stop::Escape, Service::Trickle},
        InFlightCase{"CategoryOkCancel", Dialog::Category, "okBtn", "updateCategoryList", Stop::CancelButton},
        InFlightCase{"CategoryOkCloseBox", Dialog::Category, "okBtn", "updateCategoryList", Stop::CloseBox},
        InFlightCase{"DownloadShowingEscape", Dialog::Download, "", "searchScenarioList", Stop::Escape},
        InFlightCase{"DownloadShowingCloseBox", Dialog::Download, "", "searchCategoryList", Stop::CloseBox},
        InFlightCase{"DownloadFirstSearchTrickleEscape", Dialog::Download, "", "getProjectInfo", Stop::Escape, Service::Trickle},
        InFlightCase{"DownloadSearchCloseBox", Dialog::Download, "searchBtn", "getProjectInfo", Stop::CloseBox},
        InFlightCase{"DownloadFileEscape", Dialog::Download, "popupDownload", "getProjectInfo", Stop::Escape},
        InFlightCase{"DownloadFileTrickleCloseBox", Dialog::Download, "popupDownload", "getProjectInfo", Stop::CloseBox, Service::Trickle},
        InFlightCase{"DownloadFileStopButton", Dialog::Download, "popupDownload", "getProjectInfo", Stop::StopButton},
        InFlightCase{"DownloadSyncCloseBox", Dialog::Download, "AllsyncBtn", "getProjectInfo", Stop::CloseBox},
        InFlightCase{"DownloadDeleteEscape", Dialog::Download, "popupDelete", "deleteProjectInfo", Stop::Escape},
        InFlightCase{"UploadShowingEscape", Dialog::Upload, "", "searchCategoryList", Stop::Escape},
        InFlightCase{"UploadShowingCancel", Dialog::Upload, "", "getMasterInfo", Stop::CancelButton},
        InFlightCase{"UploadShowingCloseBox", Dialog::Upload, "", "getTmvTitleInfo", Stop::CloseBox},
        InFlightCase{"UploadLookUpCancel", Dialog::Upload, "OkBtn", "getTmvInfo", Stop::CancelButton},
        InFlightCase{"UploadPostEscape", Dialog::Upload, "OkBtn", "setProjectInfo", Stop::Escape},
        InFlightCase{"UploadPostTrickleCloseBox", Dialog::Upload, "OkBtn", "setProjectInfo", Stop::CloseBox, Service::Trickle}),
    CaseName);
// clang-format on
