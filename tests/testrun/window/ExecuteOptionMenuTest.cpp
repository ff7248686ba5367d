// The test-run window's option button and its menu as the operator opens them: the rights
// and the preparation decide them together, whichever reaches the window first.
#include "FindControl.h"
#include "MainWindowFixture.h"
#include "PumpUntil.h"

#include "Cproject.h"
#include "ExecuteUnit.h"
#include "TestRunSetup.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Each option item as the open menu shows it, and whether it is offered.
struct Item {
    const char* name;
    bool offered;
};

// Every option item that differs from what is expected, in one readable line.
std::string Differences(const TfrmExecute& x, bool shown, const std::vector<Item>& items) {
    std::string out;
    for (const Item& item : items) {
        // The sort items are a submenu: its entry shows it, the menu itself is offered.
        const auto* submenu = x.findChild<QMenu*>(QString::fromLatin1(item.name));
        const QAction* entry = submenu ? submenu->menuAction() : Ctl<QAction>(x, item.name);
        if (!entry)
            continue;
        const bool offered = submenu ? submenu->isEnabled() : entry->isEnabled();
        if (entry->isVisible() != shown)
            out += std::string(item.name) + (shown ? " hidden; " : " shown; ");
        if (offered != item.offered)
            out += std::string(item.name) + (item.offered ? " disabled; " : " enabled; ");
    }
    return out;
}

} // namespace

// A world of its own for the window: its temporary folders and English texts.
using ExecuteOptionMenuTest = MainWindowTest;

TEST_F(ExecuteOptionMenuTest, ItemsFollowTheRightsAndThePreparationInEitherOrder) {
    const struct {
        const char* what;
        bool full;
        bool training;
        bool schedules;
    } cases[] = {
        {"full rights, a trained schedule", true, true, true},
        {"full rights, an untrained schedule", true, false, true},
        {"full rights, no schedule to run", true, true, false},
        {"restricted rights", false, true, true},
    };
    for (const auto& c : cases) {
        for (const bool rightsFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (rightsFirst ? ", rights first" : ", preparation first"));
            CProject project;
            project.AddSchedule(nullptr);
            TestRunSetup setup;
            setup.project = &project;
            setup.training = c.training;
            if (c.schedules) {
                setup.scheduleNames = {QStringLiteral("A")};
                setup.scheduleIndexes = {0};
            }
            TfrmExecute x(nullptr);
            if (rightsFirst)
                x.SetFullUser(c.full);
            x.Prepare(setup);
            if (!rightsFirst)
                x.SetFullUser(c.full);
            x.show();

            auto* button = Ctl<QToolButton>(x, "sbtnOption");
            EXPECT_EQ(button->isVisible(), c.full) << "the option button";
            auto* menu = Ctl<QMenu>(x, "popOption");
            if (c.full) {
                ASSERT_TRUE(button->isEnabled());
                button->click();
                ASSERT_TRUE(tamvik_test::PumpUntil([menu] { return menu->isVisible(); })) << "no menu opens";
            }
            const std::vector<Item> items = {
                {"popOptionSort", c.full},
                {"popOptionCheck", c.full && c.schedules},
                {"popOptionWait", c.full && c.schedules},
                {"popOptionFeedBack", c.full && c.schedules && c.training},
                {"popOptionCloseMethod", c.full},
                {"popOptionKillZappa", false}, // no answer terminal exists
            };
            EXPECT_EQ(Differences(x, c.full, items), "");
            menu->hide();
        }
    }
}
