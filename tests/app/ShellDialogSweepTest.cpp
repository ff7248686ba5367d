// Every command of the main window's own modal dialogs (File > Refer, Project Information,
// Version) in the states a user meets them in: each one offered there must do something
// the user sees, unless it is known to have nothing to do.
#include "CommandSweep.h"
#include "FindControl.h"
#include "MainWindowFixture.h"
#include "OnScreen.h"

#include "ReferUnit.h"
#include "StringGrid.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <iostream>

// The tables of cases below name only the fields that differ from their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using command_sweep::Command;
using command_sweep::Finding;

namespace {

enum class Dialog { Refer, PrjInfo, Version };

// What the Refer dialog lists when the sweep starts.
enum class Listing {
    None,       // no file chosen yet
    Listed,     // another project's schedules, the first chosen
    Unreadable, // a file that is no project was chosen: nothing listed
};

struct ShellDialogState {
    const char* name;
    Dialog dialog;
    Listing listing = Listing::None;
    QStringList silent; // offered commands that rightly do nothing the user sees
};

void PrintTo(const ShellDialogState& s, std::ostream* os) {
    *os << s.name;
}

// Clicks a cell of a grid where the user would: on whatever widget shows it there.
void ClickCell(StringGrid* grid, int col, int row) {
    const QPoint centre = grid->visualRect(grid->model()->index(row, col)).center();
    QWidget* window = grid->window();
    const QPoint inWindow = grid->viewport()->mapTo(window, centre);
    if (QWidget* target = window->childAt(inWindow))
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(window, inWindow));
}

} // namespace

class ShellDialogSweepTest : public MainWindowTest, public ::testing::WithParamInterface<ShellDialogState> {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        ui.reset();
        sweepUi = new command_sweep::SweepUi;
        ui.reset(sweepUi);
        source = root->file(QStringLiteral("source.tmv"));
        CProject p;
        ASSERT_TRUE(p.New());
        p.SetMethod(3);
        for (const char* name : {"Morning", "Evening"}) {
            CSchedule* s = p.AddSchedule(nullptr);
            s->name = QString::fromLatin1(name);
            s->SetTrialCount(2);
            s->SetStimulusCount(1);
        }
        p.SetFileName(source);
        ASSERT_TRUE(p.Save());
        unreadable = root->file(QStringLiteral("unreadable.tmv"));
        QFile f(unreadable);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a project");
        f.close();
        Find<QAction>("actPrjCat")->trigger();
    }

    QAction* Opener(Dialog d) const {
        const char* name = d == Dialog::Refer     ? "actFileReferSdl"
                           : d == Dialog::PrjInfo ? "actFilePrjInfo"
                                                  : "mnuVersion";
        return Ctl<QAction>(*w, name);
    }

    // Brings the shown dialog into the state as the user brings it there.
    void Reach(QDialog* dialog, const ShellDialogState& s) {
        auto* refer = qobject_cast<TfrmRefer*>(dialog);
        if (!refer || s.listing == Listing::None)
            return;
        sweepUi->fileNames.push_back(s.listing == Listing::Listed ? source : unreadable);
        QTest::mouseClick(Ctl<QPushButton>(*refer, "btnBrowse"), Qt::LeftButton);
        if (s.listing == Listing::Listed)
            ClickCell(Ctl<StringGrid>(*refer, "asgdReferList"), 0, 1);
    }

    // Everything a user can use in the dialog: its buttons and, in the Refer dialog, the
    // headings of the list (a click sorts by the column) and its rows.
    static std::vector<Command> Commands(QWidget& window) {
        std::vector<Command> commands;
        for (QAbstractButton* b : window.findChildren<QAbstractButton*>())
            if (!b->objectName().isEmpty())
                commands.push_back({b->objectName(), [b] { return b->isVisible() && b->isEnabled(); },
                                    [b] { QTest::mouseClick(b, Qt::LeftButton); }, b->objectName()});
        if (auto* refer = qobject_cast<TfrmRefer*>(&window)) {
            StringGrid* grid = Ctl<StringGrid>(*refer, "asgdReferList");
            for (int col = 0; col < grid->ColCount(); ++col) {
                commands.push_back({QStringLiteral("heading/%1").arg(col),
                                    [grid, col] { return grid->isVisible() && grid->ColWidth(col) > 0; },
                                    [grid, col] { ClickCell(grid, col, 0); },
                                    {}});
            }
            commands.push_back({QStringLiteral("row/2"),
                                [grid] { return grid->isVisible() && grid->RowCount() > 2; },
                                [grid] { ClickCell(grid, 0, 2); },
                                {}});
        }
        return commands;
    }

    // What the user sees outside the dialog: the dialogs answered and the open project.
    QString Outside() const {
        return sweepUi->Shown() + QStringLiteral(" schedules=%1 title=%2 modified=%3")
                                      .arg(w->Project().GetScheduleCount())
                                      .arg(w->Project().GetGeneral()->title)
                                      .arg(w->IsModified());
    }

    // Every command of the state, each on a showing of its own: the dialog is modal, and
    // the command the sweep starts with decides how it ends.
    std::vector<Finding> SweepState(const ShellDialogState& s) {
        std::vector<Finding> all;
        QStringList names;
        for (int showing = 0; showing < 40; ++showing) {
            bool reached = false;
            QTimer::singleShot(0, w.get(), [&] {
                auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                if (!dialog)
                    return;
                reached = true;
                Reach(dialog, s);
                DrainPosted();
                sweepUi->messages.clear();
                if (names.isEmpty())
                    for (const Command& c : Commands(*dialog))
                        names << c.name;
                if (showing < names.size()) {
                    bool first = true;
                    const auto found = command_sweep::Sweep(
                        [&]() -> QWidget* { return std::exchange(first, false) ? dialog : nullptr; },
                        [&](QWidget& window) {
                            std::vector<Command> one;
                            for (Command& c : Commands(window))
                                if (c.name == names[showing])
                                    one.push_back(std::move(c));
                            return one;
                        },
                        [this] { return Outside(); },
                        // Every command answers at once; the bound only waits for a fault.
                        [](const std::function<bool()>& seen) { return PumpUntilOwn(seen, 1000); },
                        [] { DrainPosted(); });
                    all.insert(all.end(), found.begin(), found.end());
                }
                if (dialog->isVisible())
                    dialog->reject();
            });
            sweepUi->answers.push_back(UiServices::Answer::Cancel); // the import is not confirmed
            Opener(s.dialog)->trigger();
            DrainPosted();
            sweepUi->answers.clear();
            if (!reached) {
                ADD_FAILURE() << "the command showed no dialog";
                break;
            }
            if (showing + 1 >= names.size())
                break;
        }
        return all;
    }

    command_sweep::SweepUi* sweepUi = nullptr;
    QString source;
    QString unreadable;
};

TEST_P(ShellDialogSweepTest, EveryOfferedCommandDoesSomethingTheUserSees) {
    const ShellDialogState& s = GetParam();
    const auto findings = SweepState(s);
    command_sweep::ExpectEveryCommandActs(findings, s.name, s.silent, 2000);
}

std::string ShellDialogStateName(const ::testing::TestParamInfo<ShellDialogState>& info) {
    return info.param.name;
}

// The headings of a list that holds no row: there is nothing to sort.
const QStringList kEmptyHeadings = {QStringLiteral("heading/0"), QStringLiteral("heading/1"),
                                    QStringLiteral("heading/2"), QStringLiteral("heading/3"),
                                    QStringLiteral("heading/4"), QStringLiteral("heading/5")};

INSTANTIATE_TEST_SUITE_P(
    States, ShellDialogSweepTest,
    ::testing::Values(ShellDialogState{"ReferNone", Dialog::Refer, Listing::None, kEmptyHeadings},
                      ShellDialogState{"ReferListed", Dialog::Refer, Listing::Listed},
                      ShellDialogState{"ReferUnreadable", Dialog::Refer, Listing::Unreadable, kEmptyHeadings},
                      ShellDialogState{"PrjInfo", Dialog::PrjInfo},
                      ShellDialogState{"Version", Dialog::Version}),
    ShellDialogStateName);

// A project deep in a tree (a path of 251 characters): the main window's own dialogs open
// inside the screen at their first size, OK and Cancel on it; the Refer dialog, with that
// project chosen, stays no wider than the screen.
class ShellLongPathTest : public MainWindowTest {};

TEST_F(ShellLongPathTest, TheDialogsOpenInsideTheScreenWhateverThePath) {
    const QString path =
        on_screen::LongPath(root->file(QStringLiteral("deep")), 251, QStringLiteral("long.tmv"));
    ASSERT_EQ(path.size(), 251);
    {
        CProject p;
        ASSERT_TRUE(p.New());
        p.SetMethod(3);
        p.AddSchedule(nullptr)->name = QStringLiteral("Morning");
        p.SetFileName(path);
        ASSERT_TRUE(p.Save());
    }
    ASSERT_TRUE(w->LoadProject(path));
    ShowWindow();
    for (const char* opener : {"actFileReferSdl", "actFilePrjInfo", "mnuVersion"}) {
        SCOPED_TRACE(opener);
        bool shown = false;
        QTimer::singleShot(0, w.get(), [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            shown = true;
            const QString outside = on_screen::OutsideWithButtons(dialog);
            EXPECT_TRUE(outside.isEmpty()) << outside.toStdString();
            if (auto* refer = qobject_cast<TfrmRefer*>(dialog)) {
                ui->fileNames.push_back(path);
                QTest::mouseClick(Ctl<QPushButton>(*refer, "btnBrowse"), Qt::LeftButton);
                DrainPosted();
                EXPECT_GT(Ctl<StringGrid>(*refer, "asgdReferList")->RowCount(), 1) << "nothing listed";
                EXPECT_LE(refer->frameGeometry().width(), on_screen::Area(refer).width());
            }
            dialog->reject();
        });
        ui->answers.push_back(UiServices::Answer::Cancel); // the import is not confirmed
        Ctl<QAction>(*w, opener)->trigger();
        DrainPosted();
        ui->answers.clear();
        EXPECT_TRUE(shown) << "the command showed no dialog";
    }
}
