// The access keys of every window that has menus or tool buttons, in both languages.
#include "AccessKeys.h"
#include "ExecuteFixture.h"
#include "FindControl.h"

#include "ResultUnit.h"

#include <QAction>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <functional>

// Within each menu, submenu and popup of every window no two shown items share their
// underlined letter, and no button takes a letter of its window's menu bar or of another
// button: where they do, the letter or Alt+letter moves between them and starts neither. A
// tool button takes the letter its command shows.
TEST_F(ExecuteTest, NoTwoItemsOfAnyMenuOrAMenuAndAButtonShareTheirUnderlinedLetter) {
    MakeProject(1);
    w->Project().AddQuestionnaireResults(); // the result command and its tool button are on
    ReopenProject();
    ShowWindow();
    ASSERT_TRUE(Ctl<QAction>(*w, "actExecResult")->isVisible()) << "not the full rights";
    ASSERT_TRUE(PumpUntil([&] { return Ctl<QAction>(*w, "actExecResult")->isEnabled(); }));
    // The stimulus list's English Audition and Delete Row keep the letter they are given.
    static const QSet<QString> given{QStringLiteral("Au&dition"), QStringLiteral("&Delete Row")};
    const auto check = [](QWidget* window) {
        SCOPED_TRACE(window->objectName().toStdString());
        const QStringList menus =
            access_keys::MenuClashes(window, [](const QString& text) { return given.contains(text); });
        EXPECT_TRUE(menus.isEmpty()) << menus.join(QStringLiteral(" | ")).toStdString();
        const QStringList buttons = access_keys::ButtonClashesWithMenuBar(window);
        EXPECT_TRUE(buttons.isEmpty()) << buttons.join(QStringLiteral(" | ")).toStdString();
        const QStringList shared = access_keys::ButtonClashes(window);
        EXPECT_TRUE(shared.isEmpty()) << shared.join(QStringLiteral(" | ")).toStdString();
        const QStringList dropped = access_keys::ButtonsThatDropTheirLetter(window);
        EXPECT_TRUE(dropped.isEmpty()) << dropped.join(QStringLiteral(" | ")).toStdString();
    };
    // A window the command shows, checked and closed again.
    const auto shown = [&](const char* command, const std::function<QWidget*()>& window) {
        Ctl<QAction>(*w, command)->trigger();
        QWidget* opened = window();
        ASSERT_NE(opened, nullptr) << command;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(opened)) << command;
        check(opened);
        opened->close();
    };
    for (const char* language : {"mnuViewLanguageEnglish", "mnuViewLanguageJapanese"}) {
        SCOPED_TRACE(language);
        Ctl<QAction>(*w, language)->trigger();
        check(w.get());
        shown("actExecResult", [&] { return w->Results().ResultWindow(); });
        shown("actStmListShowCard", [&] { return w->findChild<QWidget*>(QStringLiteral("frmCard")); });
        for (const char* dialog : {"projectDownload", "categoryManage"})
            WithModal(Ctl<QAction>(*w, dialog), check);
        TfrmExecute* x = StartTestRun(*w);
        ASSERT_NE(x, nullptr) << ShownTexts().join(QStringLiteral(" | ")).toStdString();
        check(x);
        auto* end = Ctl<QPushButton>(*x, "btnEnd");
        ASSERT_TRUE(PumpUntil([&] { return end->isEnabled(); }));
        end->click();
        ASSERT_TRUE(PumpUntil([&] { return w->TestRunWindow() == nullptr && !w->IsWaiting(); }));
    }
}
