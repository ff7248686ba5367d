#include "ActionLink.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A radio choice of three, as a sort-order menu makes it: one exclusive group, each
// choice in the menu.
struct Choice {
    Choice() : group(&menu) {
        for (QAction*& a : choices) {
            a = menu.addAction(QStringLiteral("choice"));
            a->setCheckable(true);
            group.addAction(a);
        }
        choices[0]->setChecked(true);
    }
    // Exactly one choice is checked, and it is the one named; the group names it too
    // unless it is a held choice, which waits outside the group.
    ::testing::AssertionResult OnlyChecked(int n) const {
        for (int i = 0; i < 3; ++i)
            if (choices[i]->isChecked() != (i == n))
                return ::testing::AssertionFailure()
                       << "choice " << i << " checked " << choices[i]->isChecked();
        if (group.checkedAction() != (choices[n]->actionGroup() == &group ? choices[n] : nullptr))
            return ::testing::AssertionFailure() << "the group names another choice as checked";
        return ::testing::AssertionSuccess();
    }
    QMenu menu;
    QActionGroup group;
    QAction* choices[3] = {};
};

// A held choice is off whatever its own state says, and the choice stays exclusive
// while it is held and after; held before it joins the group or after.
TEST(CommandHold, ChoiceOfAnExclusiveGroupIsHeldAndGivenBack) {
    for (const bool heldBeforeJoining : {false, true}) {
        SCOPED_TRACE(heldBeforeJoining ? "held before joining the group" : "held in the group");
        Choice c;
        QAction* held = c.choices[1];
        if (heldBeforeJoining) {
            c.group.removeAction(held);
            HoldCommand(held, CommandHold::Busy, true);
            c.group.addAction(held);
        } else {
            HoldCommand(held, CommandHold::Busy, true);
        }
        EXPECT_FALSE(held->isEnabled());
        EXPECT_TRUE(IsCommandHeld(held, CommandHold::Busy));
        EXPECT_TRUE(c.choices[0]->isEnabled() && c.choices[2]->isEnabled()) << "the others are not held";

        // The owner's own state changes meanwhile: the hold stays.
        held->setEnabled(true);
        EXPECT_FALSE(held->isEnabled()) << "its own state does not lift a hold";
        HoldCommand(held, CommandHold::Rights, true);
        HoldCommand(held, CommandHold::Busy, false);
        EXPECT_FALSE(held->isEnabled()) << "one reason gone, another still holds";

        // Choosing stays exclusive, from the held choice and to another.
        held->setChecked(true);
        EXPECT_TRUE(c.OnlyChecked(1));
        c.choices[2]->trigger();
        EXPECT_TRUE(c.OnlyChecked(2));

        HoldCommand(held, CommandHold::Rights, false);
        EXPECT_TRUE(held->isEnabled()) << "given back";
        EXPECT_EQ(held->actionGroup(), &c.group);
        held->trigger();
        EXPECT_TRUE(c.OnlyChecked(1));

        // A choice whose own state is off stays off when the hold goes.
        HoldCommand(held, CommandHold::Busy, true);
        held->setEnabled(false);
        HoldCommand(held, CommandHold::Busy, false);
        EXPECT_FALSE(held->isEnabled());
        c.choices[0]->trigger();
        EXPECT_TRUE(c.OnlyChecked(0));
    }
}

// The group that holds a plain command gives its own state back, as before.
TEST(CommandHold, PlainCommandFollowsItsOwnStateOnceReleased) {
    QAction action(nullptr);
    HoldCommand(&action, CommandHold::Waiting, true);
    action.setEnabled(false);
    HoldCommand(&action, CommandHold::Waiting, false);
    EXPECT_FALSE(action.isEnabled());
    action.setEnabled(true);
    EXPECT_TRUE(action.isEnabled());
    HoldCommand(&action, CommandHold::Waiting, true);
    EXPECT_FALSE(action.isEnabled());
    EXPECT_FALSE(IsCommandHeld(&action, CommandHold::Busy));
}

} // namespace
