// On a real screen with a window manager, a click on the main window leaves the test-run
// window and the result window above it, as its dialogs are: buried, they would leave the
// main window greyed or Change Language disabled with no visible cause. The stacking is
// the manager's, so the test needs X and a manager: tests/scripts/WindowStackingCheck.sh
// runs it on Xvfb with openbox; on the offscreen platform it is skipped.
#include "ExecuteFixture.h"
#include "FindControl.h"
#include "ResultCommands.h"
#include "ResultUnit.h"

#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <algorithm>

namespace {

// What an X tool prints, or empty when it fails.
QString Tool(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(tamvik_test::kHangMs) || p.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// The window ids of a root window property ("window id # 0x..., 0x...").
std::vector<WId> RootWindows(const char* property) {
    std::vector<WId> ids;
    const QString text =
        Tool(QStringLiteral("xprop"), {QStringLiteral("-root"), QString::fromLatin1(property)});
    static const QRegularExpression id(QStringLiteral("0x[0-9a-fA-F]+"));
    for (auto it = id.globalMatch(text); it.hasNext();)
        ids.push_back(static_cast<WId>(it.next().captured().toULongLong(nullptr, 16)));
    return ids;
}

// The managed windows bottom to top, as the manager stacks them.
std::vector<WId> Stacking() {
    return RootWindows("_NET_CLIENT_LIST_STACKING");
}

WId Active() {
    const std::vector<WId> ids = RootWindows("_NET_ACTIVE_WINDOW");
    return ids.empty() ? 0 : ids.front();
}

// Where a window lies in the stacking; -1 when it is not managed.
int Level(WId id) {
    const std::vector<WId> order = Stacking();
    const auto it = std::find(order.begin(), order.end(), id);
    return it == order.end() ? -1 : static_cast<int>(it - order.begin());
}

// A left click of the real pointer, as the user gives it: the manager sees it.
bool ClickAt(const QPoint& global) {
    return QProcess::execute(QStringLiteral("xdotool"),
                             {QStringLiteral("mousemove"), QStringLiteral("--sync"),
                              QString::number(global.x()), QString::number(global.y()),
                              QStringLiteral("click"), QStringLiteral("1")}) == 0;
}

} // namespace

class WindowStackingTest : public ExecuteTest {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs X and a window manager (tests/scripts/WindowStackingCheck.sh)";
        for (const char* tool : {"xprop", "xdotool"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed";
        ExecuteTest::SetUp();
    }

    // Clicks the main window where the other window leaves it uncovered (the status bar's
    // left end) and checks that the other stays above it once the manager has answered the
    // click by activating the main window.
    void ExpectAboveAfterAClickOnTheMainWindow(QWidget* other, const char* what) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(other));
        ASSERT_TRUE(PumpUntil([&] { return Active() == other->winId() && Level(other->winId()) >= 0; }))
            << what << " was never activated by the manager";
        const QPoint spot = w->mapToGlobal(QPoint(8, w->height() - 6));
        ASSERT_FALSE(other->frameGeometry().contains(spot)) << what << " covers the spot clicked";
        ASSERT_TRUE(ClickAt(spot));
        ASSERT_TRUE(PumpUntil([&] { return Active() == w->winId(); }))
            << "the click did not reach the main window";
        EXPECT_GT(Level(other->winId()), Level(w->winId())) << what << " went behind the main window";
    }
};

TEST_F(WindowStackingTest, TheTestRunAndResultWindowsStayAboveTheMainWindowWhenItIsClicked) {
    MakeProject(2);
    AddStoredResult();
    ReopenProject();
    ShowWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));

    Find<QAction>("actExecResult")->trigger();
    QWidget* results = w->Results().ResultWindow();
    ASSERT_NE(results, nullptr);
    ExpectAboveAfterAClickOnTheMainWindow(results, "the result window");
    results->close();
    ASSERT_TRUE(PumpUntil([&] { return Find<QAction>("mnuViewLanguageEnglish")->isEnabled(); }));

    TfrmExecute* x = Start();
    ASSERT_NE(x, nullptr) << ShownTexts().join(" | ").toStdString();
    ExpectAboveAfterAClickOnTheMainWindow(x, "the test-run window");
}
