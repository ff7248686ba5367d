// The shown main window as a user meets it: one enabled state per command, texts in
// either language, and sizes that follow the window's own.
#include "FindControl.h"
#include "MainWindowFixture.h"

#include "ActionLink.h"
#include "CardUnit.h"
#include "FakeService.h"
#include "OptionIni.h"
#include "OptionUnit.h"
#include "PanelStatusBar.h"
#include "StringGrid.h"
#include "TextFits.h"
#include "WindowTexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <functional>

namespace {

// How many handlers run when the action is triggered. Each menu that shows the action and
// the group that holds it listen too, and do nothing of their own.
struct ReceiverCount : QAction {
    // Counts the handlers connected to triggered(bool) and subtracts the bystanders: one for a
    // QActionGroup among the action's direct children, and one for each QMenu the action is shown
    // in. For example, an action in one menu and one group with a single handler of its own has 3
    // receivers and 2 bystanders, so the result is 1. A result of 0 means nothing but menus and
    // the group reacts.
    static int Of(QAction* action) {
        // Only direct children are searched, so a group further down the object tree is not
        // counted as a bystander.
        int bystanders = action->findChild<QActionGroup*>(QString(), Qt::FindDirectChildrenOnly) ? 1 : 0;
        for (QObject* shown : action->associatedObjects())
            if (qobject_cast<QMenu*>(shown))
                ++bystanders;
        // QObject::receivers is protected: reached through a member pointer taken here,
        // since the action is a QAction and no ReceiverCount to cast it to.
        constexpr int (QObject::*receivers)(const char*) const = &ReceiverCount::receivers;
        // SIGNAL() gives the string form of the signature that receivers() takes, so the count
        // covers only connections to triggered(bool).
        return (action->*receivers)(SIGNAL(triggered(bool))) - bystanders;
    }
};

// Every text of a table in the language that is not active, less those that the active
// language uses too.
QSet<QString> TextsOfTheOtherLanguage() {
    // Reads both resource tables line by line and looks each window and key up in the active and
    // in the other language. The result is the set of texts that would show only if the other
    // language were still in use.
    TextTable& table = TextTable::Instance();
    const TextTable::Language active = table.language();
    const TextTable::Language other =
        active == TextTable::Language::English ? TextTable::Language::Japanese : TextTable::Language::English;
    QSet<QString> others;
    QSet<QString> actives;
    // If a file does not open, a test failure is added but the loop still runs over whatever
    // readAll returns, so the other file is still read.
    for (const char* resource : {":/texts/captions.tsv", ":/texts/ids.tsv"}) {
        QFile file(QString::fromLatin1(resource));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << resource;
        // Lines are split on '\n' only. A trailing empty line, or one without a tab, has fewer
        // than two fields and is skipped. The first two fields are the window and the key; later
        // fields are not read.
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split('\t');
            if (fields.size() < 2)
                continue;
            const QString window = QString::fromUtf8(fields[0]);
            const QString key = QString::fromUtf8(fields[1]);
            const QString mine = table.Text(window, key, active);
            const QString theirs = table.Text(window, key, other);
            // Every active text is collected, the empty one included, so the subtraction at the
            // end can drop other-language texts that the active language also shows under some
            // other key.
            actives.insert(mine);
            // Keys with no text in one of the languages, or with the same text in both, add
            // nothing: such a text cannot tell which language is shown.
            if (!mine.isEmpty() && !theirs.isEmpty() && mine != theirs)
                others.insert(theirs);
        }
    }
    // Set difference: a text stays only if no active text is equal to it.
    return others - actives;
}

// What a shown window says in words: its title, and the captions, hints, tab texts, list
// items and grid headings of its shown controls.
QStringList ShownWords(QWidget* window) {
    // The title comes first and is taken even when empty; empty entries are removed at the end.
    QStringList words{window->windowTitle()};
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    // Drops controls that are not visible within the window and those for which BelongsToWindow is
    // false, so only controls the user sees in this window are read.
    widgets.removeIf([window](QWidget* w) { return !w->isVisibleTo(window) || !BelongsToWindow(w, window); });
    // Each remaining widget gives its tooltip and then the text of its first matching kind. The
    // else-if chain means a widget that is both a button and a label, say, gives only its button
    // text.
    for (QWidget* widget : widgets) {
        words << widget->toolTip();
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            words << button->text();
        else if (auto* label = qobject_cast<QLabel*>(widget))
            words << label->text();
        else if (auto* group = qobject_cast<QGroupBox*>(widget))
            words << group->title();
        else if (auto* combo = qobject_cast<QComboBox*>(widget))
            for (int i = 0; i < combo->count(); ++i)
                words << combo->itemText(i);
        else if (auto* tabs = qobject_cast<QTabWidget*>(widget))
            for (int i = 0; i < tabs->count(); ++i)
                words << tabs->tabText(i);
        else if (auto* grid = qobject_cast<StringGrid*>(widget))
            for (int col = 0; col < grid->ColCount(); ++col)
                for (int row = 0; row < grid->RowCount(); ++row)
                    if (col < grid->FixedCols() || row < grid->FixedRows())
                        words << grid->Cell(col, row);
        // Runs for every widget, whatever its kind, so the items of menus and of widgets with
        // action lists are read too.
        for (QAction* action : widget->actions())
            words << action->text();
    }
    // Unset tooltips and blank captions leave empty strings; removing them keeps an absent text
    // from being compared.
    words.removeAll(QString());
    return words;
}

// The words of the window that belong to the language not active: a text of the other
// language, or one that starts with it (a heading with a number, say).
QStringList WordsOfTheOtherLanguage(QWidget* window) {
    // The set is built once for each window checked, and every word is then tested against it.
    const QSet<QString> others = TextsOfTheOtherLanguage();
    QStringList left;
    for (const QString& word : ShownWords(window)) {
        // A word is stale if it equals a text of the other language or starts with one of at least
        // 4 characters. If "Trial" were such a text, a heading "Trial 3" would be flagged; a text
        // of 3 characters or fewer matches only a word equal to it, so short texts do not catch
        // unrelated words.
        const bool stale = others.contains(word) ||
                           std::any_of(others.begin(), others.end(),
                                       [&](const QString& o) { return o.size() >= 4 && word.startsWith(o); });
        if (stale)
            left << word;
    }
    return left;
}

} // namespace

// Fixture helpers that bring the window to a logged-in, shown state and check that each view of a
// command matches the command's enabled state. An ASSERT inside a helper ends only that helper,
// not the calling test.
class ShellWindowTest : public MainWindowTest {
protected:
    // Logs in as a user with full rights against the fake service, then shows the window.
    void ShowAsFullUser() {
        LogInWithFullRights();
        ShowWindow();
        // Fails the helper if events are pumped and the window still does not report itself
        // visible.
        ASSERT_TRUE(PumpUntil([this] { return w->isVisible(); }));
    }

    // Shows the window to a user with full rights and opens the saved project as they do.
    void OpenAsFullUser(const QString& path) {
        ShowAsFullUser();
        // The path is queued before the action is triggered; the assertion that follows checks
        // that the open command took this queued name.
        ui->fileNames.push_back(path);
        Find<QAction>("actFileOpenPrj")->trigger();
        ASSERT_EQ(w->Project().GetFileName(), path);
    }

    // Every menu item and button that stands for a command shows the command's state.
    void ExpectViewsFollowTheirCommand(const char* state) {
        SCOPED_TRACE(state);
        // Walks every object of the window. Objects without a command, the command action itself
        // and menus are skipped, so only the views that stand for a command are compared.
        for (QObject* object : w->findChildren<QObject*>()) {
            QAction* command = CommandOf(object);
            if (!command || command == object || qobject_cast<QMenu*>(object))
                continue;
            // A hidden menu item is not compared; a visible one must be enabled exactly when its
            // command is.
            if (auto* item = qobject_cast<QAction*>(object); item && item->isVisible()) {
                EXPECT_EQ(item->isEnabled(), command->isEnabled()) << object->objectName().toStdString();
            }
            // WA_ForceDisabled is set only by the button's own setEnabled(false). A button that is
            // disabled only because its parent is disabled therefore still counts as enabled here.
            // Buttons explicitly hidden are skipped.
            if (auto* button = qobject_cast<QAbstractButton*>(object); button && !button->isHidden()) {
                EXPECT_EQ(!button->testAttribute(Qt::WA_ForceDisabled), command->isEnabled())
                    << object->objectName().toStdString();
            }
        }
    }
};

// Steps through logged in, new project, edited, busy, restricted and saved, checking after each
// step that every view agrees with its command.
TEST_F(ShellWindowTest, ViewsShowTheirCommandsStateWhateverSetIt) {
    ShowAsFullUser();
    ExpectViewsFollowTheirCommand("logged in, no project");
    auto* save = Find<QToolButton>("tbtnFileSavePrj");
    EXPECT_FALSE(save->isEnabled()) << "nothing to save yet";

    Find<QAction>("actPrjSdm")->trigger();
    ExpectViewsFollowTheirCommand("new project");
    Ctl<QPlainTextEdit>(*w, "memExplain")->setFocus();
    Ctl<QPlainTextEdit>(*w, "memExplain")->insertPlainText(QStringLiteral("Listen."));
    w->Project().GetGeneral()->title = QStringLiteral("Study");
    // Editing the memo and setting the title are expected to enable Save once events are pumped,
    // not at the moment of the edit.
    ASSERT_TRUE(PumpUntil([&] { return save->isEnabled(); })) << "an edit enables Save";
    ExpectViewsFollowTheirCommand("edited");

    // A busy window holds the commands; a view switched on its own is switched back.
    w->HoldBusyCommands(true);
    EXPECT_FALSE(save->isEnabled());
    // No events are pumped between this call and the next check, so the hold must undo the direct
    // enabling at once.
    save->setEnabled(true);
    EXPECT_FALSE(save->isEnabled()) << "a view has no state of its own";
    EXPECT_FALSE(save->isEnabled()) << "update handlers cannot lift the hold";
    ExpectViewsFollowTheirCommand("busy");
    w->HoldBusyCommands(false);
    // Releasing the hold gives Save its own state back, which is enabled because the project is
    // still edited.
    EXPECT_TRUE(save->isEnabled());

    // Restricted mode hides and holds Save; its own state comes back with the rights.
    w->Online().SetFullUser(false);
    // Restricted rights hide the button and disable the action itself, not only the view.
    EXPECT_TRUE(save->isHidden());
    EXPECT_FALSE(Ctl<QAction>(*w, "actFileSavePrj")->isEnabled());
    w->Online().SetFullUser(true);
    EXPECT_TRUE(save->isEnabled());

    const QString path = root->file(QStringLiteral("saved.tmv"));
    // The queued name answers the save-file prompt, so clicking Save writes to this path.
    ui->fileNames.push_back(path);
    save->click();
    ASSERT_TRUE(SaveEnded(*w));
    // Once the save has ended and events are pumped, Save turns disabled again, and the file is
    // expected on disk.
    ASSERT_TRUE(PumpUntil([&] { return !save->isEnabled(); })) << "saved: nothing left to save";
    EXPECT_TRUE(QFileInfo::exists(path));
    ExpectViewsFollowTheirCommand("saved");
}

// Collects, in the training project, every action that is its own command, is no separator or
// submenu and belongs to the main window. Any that is enabled and visible but has no handler of
// its own is reported as silent.
TEST_F(ShellWindowTest, EveryEnabledCommandDoesSomething) {
    ShowAsFullUser();
    Find<QAction>("actPrjTrn")->trigger();
    QStringList silent;
    for (QAction* action : w->findChildren<QAction*>()) {
        QAction* command = CommandOf(action);
        if (command != action || action->isSeparator() || action->menu() || !BelongsToWindow(action, w.get()))
            continue;
        if (action->isEnabled() && action->isVisible() && ReceiverCount::Of(action) == 0)
            silent << action->objectName();
    }
    EXPECT_TRUE(silent.isEmpty()) << "enabled but silent: " << silent.join(QLatin1Char(' ')).toStdString();
}

TEST_F(ShellWindowTest, LanguageSwitchRelabelsMenusCommandsPanelsAndStatusBar) {
    ShowAsFullUser();
    Find<QAction>("actPrjTrn")->trigger();
    struct Case {
        const char* item;
        QString file, open, stimulusTitle, status0, header, qtYes;
    };
    // The Japanese case runs first and English second, so the English round also checks that
    // switching back relabels everything again.
    const Case cases[] = {
        {"mnuViewLanguageJapanese", QStringLiteral("ファイル(&F)"), QStringLiteral("開く(&O) ..."),
         QStringLiteral("刺激リスト"), QStringLiteral("実験：音感トレーニング"),
         QStringLiteral("オリジナルファイル"), QStringLiteral("はい(&Y)")},
        {"mnuViewLanguageEnglish", QStringLiteral("&File"), QStringLiteral("&Open ..."),
         QStringLiteral("Stimulus list"), QStringLiteral("Experiment:Technical Listening Training"),
         QStringLiteral("Original files"), QStringLiteral("&Yes")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        Find<QAction>(c.item)->trigger();
        EXPECT_TRUE(Find<QAction>(c.item)->isChecked());
        EXPECT_EQ(Ctl<QMenu>(*w, "mnuFile")->title(), c.file);
        EXPECT_EQ(Ctl<QAction>(*w, "mnuFileOpenPrj")->text(), c.open) << "menu item";
        EXPECT_EQ(Ctl<QToolButton>(*w, "tbtnFileOpenPrj")->text(), c.open) << "tool button";
        EXPECT_EQ(Ctl<QToolButton>(*w, "sbtnStimulus")->text(), c.stimulusTitle);
        EXPECT_EQ(Ctl<PanelStatusBar>(*w, "stbInformation")->PanelText(0), c.status0);
        EXPECT_EQ(Ctl<StringGrid>(*w, "asgdStimulus")->Cell(1, 0), c.header);
        // A message box made after the switch must show Qt's own Yes button in the new language
        // too.
        QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(box.button(QMessageBox::Yes)->text(), c.qtYes) << "Qt's own buttons";
        // Every command and menu of the menu bar has a text in this language.
        for (QAction* top : Ctl<QMenuBar>(*w, "mnuMain")->actions()) {
            EXPECT_FALSE(top->text().isEmpty());
            for (QAction* item : top->menu()->actions()) {
                EXPECT_TRUE(item->isSeparator() || !item->text().isEmpty())
                    << item->objectName().toStdString();
            }
        }
    }
}

// A tool button without a caption or an icon is a blank a few pixels wide.
TEST_F(ShellWindowTest, EveryToolButtonShowsACaptionOrAnIcon) {
    ShowAsFullUser();
    Find<QAction>("actPrjSdm")->trigger();
    // Both languages are visited in turn; tbtnRepeat must show the expected text both as its
    // caption and as its tooltip.
    const std::pair<const char*, QString> languages[] = {
        {"mnuViewLanguageJapanese", QStringLiteral("反復中止")},
        {"mnuViewLanguageEnglish", QStringLiteral("Cancel Repeat")},
    };
    for (const auto& [language, repeat] : languages) {
        SCOPED_TRACE(language);
        Find<QAction>(language)->trigger();
        EXPECT_EQ(Find<QToolButton>("tbtnRepeat")->text(), repeat);
        EXPECT_EQ(Find<QToolButton>("tbtnRepeat")->toolTip(), repeat);
        int checked = 0;
        for (QToolButton* button : w->findChildren<QToolButton*>()) {
            // Buttons hidden within their window and Qt's internal qt_ buttons are left out.
            if (!button->isVisibleTo(button->window()) ||
                button->objectName().startsWith(QLatin1String("qt_")))
                continue;
            ++checked;
            // An arrow counts as showing something, like a caption or an icon.
            const bool shows =
                !button->text().isEmpty() || !button->icon().isNull() || button->arrowType() != Qt::NoArrow;
            EXPECT_TRUE(shows) << button->objectName().toStdString() << " in "
                               << button->window()->objectName().toStdString();
        }
        // More than 10 buttons must have been checked, so the test cannot pass by finding no
        // button at all.
        EXPECT_GT(checked, 10);
    }
}

// A dialog made before a language switch speaks the new language when it is shown next,
// as one made after it does.
TEST_F(ShellWindowTest, EveryDialogSpeaksTheLanguageSwitchedTo) {
    // A saved SD project with one result, opened as a user opens it.
    const QString path = root->file(QStringLiteral("study.tmv"));
    {
        CProject p;
        ASSERT_TRUE(p.New());
        p.SetMethod(1);
        CSchedule* schedule = p.AddSchedule(nullptr);
        schedule->SetTrialCount(3);
        schedule->SetStimulusCount(1);
        // One response on a copy of the schedule: one terminal with 3 answers, as many as the
        // schedule's 3 trials.
        CResponse* run = p.AddResponse();
        run->schedule = *schedule;
        run->experimentParameter.SetMethod(1);
        run->terminalResponses.resize(1);
        run->terminalResponses[0].answers.assign(3, QStringLiteral("1"));
        p.SetFileName(path);
        ASSERT_TRUE(p.Save());
    }
    OpenAsFullUser(path);

    // Builds a shower that runs the check inside WithModal for the named action, which opens the
    // modal dialog and passes it to the check.
    const auto modal = [this](const char* command) {
        return [this, command](const std::function<void(QWidget*)>& check) {
            WithModal(Find<QAction>(command), check);
        };
    };
    // Builds a shower for a modeless window: it triggers the command, finds the window as a named
    // child of the main window, waits until it is exposed, checks it and closes it.
    const auto window = [this](const char* command, const char* name) {
        return [this, command, name](const std::function<void(QWidget*)>& check) {
            Find<QAction>(command)->trigger();
            auto* shown = w->findChild<QWidget*>(QString::fromLatin1(name));
            ASSERT_NE(shown, nullptr) << name;
            ASSERT_TRUE(QTest::qWaitForWindowExposed(shown)) << name;
            check(shown);
            shown->close();
        };
    };
    // The rearranging dialog asks the order of the selected trials.
    const auto rearranging = [this](const std::function<void(QWidget*)>& check) {
        // Clicking row 1 and shift-clicking row 2 in column 1 selects two trials; the sort command
        // is expected to become enabled only once a selection exists.
        StringGrid* grid = Ctl<StringGrid>(*w, "asgdSchedule");
        w->activateWindow();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(1, 1)).center());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          grid->visualRect(grid->model()->index(2, 1)).center());
        QAction* command = Find<QAction>("actSdlListSortTrl");
        ASSERT_TRUE(PumpUntil([command] { return command->isEnabled(); })) << "trials selected";
        WithModal(command, check);
    };
    const std::pair<const char*, std::function<void(const std::function<void(QWidget*)>&)>> dialogs[] = {
        {"project information", modal("actFilePrjInfo")},
        {"refer", modal("actFileReferStm")},
        {"options", modal("actOptSetting")},
        {"version", modal("mnuVersion")},
        {"categories", modal("categoryManage")},
        {"download", modal("projectDownload")},
        {"card", window("actStmListShowCard", "frmCard")},
        {"results", window("actExecResult", "frmResult")},
        {"rearranging", rearranging},
    };
    // Made in English first, then shown after each switch.
    for (const char* language :
         {"mnuViewLanguageEnglish", "mnuViewLanguageJapanese", "mnuViewLanguageEnglish"}) {
        Find<QAction>(language)->trigger();
        for (const auto& [what, show] : dialogs) {
            SCOPED_TRACE(std::string(what) + " after " + language);
            // Each dialog must have a title and show no word that only the other language uses.
            show([](QWidget* dialog) {
                EXPECT_FALSE(dialog->windowTitle().isEmpty());
                const QStringList left = WordsOfTheOtherLanguage(dialog);
                EXPECT_TRUE(left.isEmpty()) << left.join(QStringLiteral(" | ")).toStdString();
            });
        }
    }
}

TEST_F(ShellWindowTest, SizesFollowTheShownWindow) {
    // The size is set before showing, so the widths checked below come from a 1000 by 700 window.
    w->resize(1000, 700);
    w->show();
    ASSERT_TRUE(PumpUntil([this] { return w->isVisible(); }));
    StringGrid* grid = Ctl<StringGrid>(*w, "asgdStimulus");
    const int file = grid->ColWidth(1);
    EXPECT_GT(file, 50) << "file column shown";
    EXPECT_EQ(grid->ColWidth(2), file) << "file and comment share the width";
    // The first column, the two equal columns and 4 more pixels must fill the viewport within 2
    // pixels. With a viewport of 900 and a first column of 100, each of the other two would be
    // about 398.
    EXPECT_NEAR(grid->ColWidth(0) + 2 * file + 4, grid->viewport()->width(), 2);
    const int bar = Ctl<PanelStatusBar>(*w, "stbInformation")->width();
    EXPECT_GT(bar, 500);
    // Integer division: a bar 1000 wide gives panels of 250, 200 and 200.
    EXPECT_EQ(Ctl<PanelStatusBar>(*w, "stbInformation")->PanelWidth(0), bar / 4);
    EXPECT_EQ(Ctl<PanelStatusBar>(*w, "stbInformation")->PanelWidth(1), bar / 5);
    EXPECT_EQ(Ctl<PanelStatusBar>(*w, "stbInformation")->PanelWidth(2), bar / 5);
    // The left panel takes half of the splitter, within one handle width plus a pixel.
    EXPECT_NEAR(Ctl<QWidget>(*w, "pnlLeft")->width(), Ctl<QSplitter>(*w, "sptHor")->width() / 2,
                Ctl<QSplitter>(*w, "sptHor")->handleWidth() + 1);
}

TEST_F(ShellWindowTest, SaveAsAddsTheExtensionBeforeAskingAboutAnExistingFile) {
    ShowAsFullUser();
    Find<QAction>("actPrjSdm")->trigger();
    w->Project().GetGeneral()->title = QStringLiteral("Study");
    const QString existing = root->file(QStringLiteral("study.tmv"));
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    // Reads the size anew at each call, so it shows the file as it is after each save.
    const auto size = [&] { return QFileInfo(existing).size(); };

    // The name is queued without its extension; the question must already name study.tmv, the
    // existing 3-byte file.
    ui->fileNames.push_back(root->file(QStringLiteral("study")));
    ui->answers.push_back(UiServices::Answer::No);
    Ctl<QAction>(*w, "mnuFileSaveAsPrj")->trigger();
    ASSERT_TRUE(SaveEnded(*w));
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_TRUE(ui->messages[0].text.contains(QStringLiteral("study.tmv")));
    EXPECT_EQ(ui->messages[0].buttons, UiServices::Buttons::YesNo);
    EXPECT_EQ(size(), 3) << "No keeps the file";

    // The same name, now answered Yes: the file is replaced by a real project and becomes the
    // project's file name.
    ui->fileNames.push_back(root->file(QStringLiteral("study")));
    ui->answers.push_back(UiServices::Answer::Yes);
    Ctl<QAction>(*w, "mnuFileSaveAsPrj")->trigger();
    ASSERT_TRUE(SaveEnded(*w));
    EXPECT_GT(size(), 3) << "Yes replaces it";
    EXPECT_EQ(w->Project().GetFileName(), existing);
}

TEST_F(ShellWindowTest, GridHeadingsAreCentredAndDataCellsLeftAligned) {
    w->show();
    for (StringGrid* grid : {Ctl<StringGrid>(*w, "asgdStimulus"), Ctl<StringGrid>(*w, "asgdSchedule"),
                             Ctl<StringGrid>(*w, "asgdTrnBtn"), Ctl<StringGrid>(*w, "asgdSdmExpress"),
                             Ctl<StringGrid>(*w, "asgdParBtn"), Ctl<StringGrid>(*w, "asgdCatCategory"),
                             Ctl<StringGrid>(*w, "asgdQuestion")}) {
        // At least two rows and two columns are needed, because a heading at (1, 0) and a data
        // cell in row 1 of the last column are read.
        ASSERT_GE(grid->RowCount(), 2);
        ASSERT_GE(grid->ColCount(), 2);
        const auto alignment = [grid](int col, int row) {
            return grid->model()->index(row, col).data(Qt::TextAlignmentRole).value<Qt::Alignment>();
        };
        EXPECT_EQ(alignment(1, 0), Qt::AlignCenter) << grid->objectName().toStdString();
        EXPECT_EQ(alignment(grid->ColCount() - 1, 1), Qt::AlignLeft | Qt::AlignVCenter)
            << grid->objectName().toStdString();
    }
}

// A double click opens a data cell's editor only for a user who may change the project.
TEST_F(ShellWindowTest, DoubleClickEditsDataCellsOnlyWithFullRights) {
    // A single click selects the cell at column 1, row 1 before the double click. The result is
    // whether a visible line editor now sits in the viewport.
    const auto doubleClick = [this](StringGrid* grid) {
        w->activateWindow();
        const QRect cell = grid->visualRect(grid->model()->index(1, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QLineEdit* editor = grid->viewport()->findChild<QLineEdit*>();
        return editor && editor->isVisible();
    };
    // The full-rights round runs first, because the window is rebuilt after it for the restricted
    // round.
    for (bool full : {true, false}) {
        SCOPED_TRACE(full ? "full rights" : "restricted");
        if (full)
            ShowAsFullUser();
        else
            w->show();
        // The open tool button is enabled only with full rights, so this confirms the round's
        // rights before the grids are tried.
        ASSERT_EQ(Ctl<QToolButton>(*w, "tbtnFileOpenPrj")->isEnabled(), full);
        NewProjectByMenu(0);
        Ctl<QTabWidget>(*w, "pgeParameter")->setCurrentWidget(Ctl<QWidget>(*w, "shtPrmButton"));
        QCoreApplication::processEvents();
        for (StringGrid* grid : {Ctl<StringGrid>(*w, "asgdSchedule"), Ctl<StringGrid>(*w, "asgdTrnBtn")}) {
            EXPECT_EQ(doubleClick(grid), full) << grid->objectName().toStdString();
            // Esc closes any editor that opened; in both rounds no editor may be left open.
            if (QLineEdit* editor = grid->viewport()->findChild<QLineEdit*>())
                QTest::keyClick(editor, Qt::Key_Escape);
            EXPECT_FALSE(grid->IsEditorOpen()) << grid->objectName().toStdString() << ": closed by Esc";
        }
        if (full) { // the next round starts afresh, without the account
            // The window is destroyed before the service, and the options file is removed, so the
            // rebuilt window starts with no saved account.
            w.reset();
            service.reset();
            QFile::remove(OptionIniPath());
            MakeWindow();
        }
    }
}

TEST_F(ShellWindowTest, WithoutAChosenDeviceTheWaveOutPathPlaysToAlsaDefault) {
    w->show();
    // With no chosen device, the window and the card both report device id -1, and the device
    // combo of the options dialog shows its first entry.
    ASSERT_TRUE(w->outputDevice().UsesWaveOut()) << "the tests have no low-latency driver";
    EXPECT_EQ(w->outputDevice().Selection().soundDeviceId, -1);
    EXPECT_EQ(Ctl<QComboBox>(*w->OptionsDialog(), "cboSndDevice")->currentIndex(), 0);
    EXPECT_EQ(w->findChild<TfrmCard*>(QStringLiteral("frmCard"))->Output().soundDeviceId, -1)
        << "the card plays where the window does";
}

// The dialogs of the project and of the options show every text whole, in either
// language: the title, the dates and the labels of every tab.
TEST_F(ShellWindowTest, DialogsShowTheirTextsWholeInEitherLanguage) {
    const QString path = root->file(QStringLiteral("study.tmv"));
    {
        CProject p;
        ASSERT_TRUE(p.New());
        p.SetMethod(1);
        // Dates whose text is among the longest: a two-digit day and hour.
        p.GetGeneral()->createDate = 45637.9375; // 11 December 2024, 22:30
        // The update date lies one day after the creation date.
        p.GetGeneral()->updateDates = {45638.9375};
        p.SetFileName(path);
        ASSERT_TRUE(p.Save());
    }
    OpenAsFullUser(path);
    for (const char* language : {"mnuViewLanguageEnglish", "mnuViewLanguageJapanese"}) {
        Find<QAction>(language)->trigger();
        for (const char* command : {"actFilePrjInfo", "actOptSetting"}) {
            SCOPED_TRACE(std::string(command) + " after " + language);
            WithModal(Find<QAction>(command), [](QWidget* dialog) {
                QTabWidget* tabs = dialog->findChild<QTabWidget*>();
                // A dialog without tabs is measured once; with tabs, each page is selected through
                // its tab bar and events are processed before its texts are measured.
                for (int page = 0; page < (tabs ? tabs->count() : 1); ++page) {
                    if (tabs)
                        tabs->tabBar()->setCurrentIndex(page);
                    QCoreApplication::processEvents();
                    const QStringList cut = TextsThatDoNotFit(dialog);
                    EXPECT_TRUE(cut.isEmpty()) << cut.join(" | ").toStdString();
                }
            });
        }
    }
}

// The paired-comparison captions and the caption of the active panel read in either
// language: whole, and in a colour that stands out from the panel's title bar.
TEST_F(ShellWindowTest, ParameterCaptionsAndTheActivePanelTitleRead) {
    ShowAsFullUser();
    Find<QAction>("actPrjPar")->trigger();
    QTabBar* tabs = Ctl<QTabWidget>(*w, "pgeParameter")->tabBar();
    const int buttons = Ctl<QTabWidget>(*w, "pgeParameter")->indexOf(Ctl<QWidget>(*w, "shtPrmButton"));
    ASSERT_GE(buttons, 0);
    w->activateWindow();
    // The tab is clicked as a user would, and the test waits until the button grid is visible
    // before measuring the whole window in each language.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(buttons).center());
    ASSERT_TRUE(PumpUntil([&] { return Ctl<StringGrid>(*w, "asgdParBtn")->isVisible(); }));
    for (const char* language : {"mnuViewLanguageEnglish", "mnuViewLanguageJapanese"}) {
        SCOPED_TRACE(language);
        Find<QAction>(language)->trigger();
        ASSERT_TRUE(DrainPosted());
        const QStringList cut = TextsThatDoNotFit(w.get());
        EXPECT_TRUE(cut.isEmpty()) << cut.join(" | ").toStdString();
    }

    StringGrid* grid = Ctl<StringGrid>(*w, "asgdSchedule");
    // Clicking a schedule cell makes the schedule panel active, so its title bar should take the
    // palette's Highlight colour.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(1, 1)).center());
    const QColor bar = Ctl<QWidget>(*w, "pnlSdlTitle")->palette().color(QPalette::Window);
    ASSERT_EQ(bar, QApplication::palette().color(QPalette::Highlight))
        << "the schedule panel is the active one";
    const QPalette caption = Ctl<QToolButton>(*w, "sbtnSchedule")->palette();
    const QColor text = caption.color(QPalette::ButtonText);
    // The caption lies on the bar, and on its own button face when the pointer is over it.
    EXPECT_GE(ContrastRatio(text, bar), 3.0)
        << text.name().toStdString() << " on " << bar.name().toStdString();
    // The caption's text colour must reach a contrast ratio of 3.0 both against the title bar and
    // against the button's own face.
    EXPECT_GE(ContrastRatio(text, caption.color(QPalette::Button)), 3.0)
        << text.name().toStdString() << " on " << caption.color(QPalette::Button).name().toStdString();
}
