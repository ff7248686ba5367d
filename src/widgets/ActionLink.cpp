#include "ActionLink.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <memory>

namespace {

// The holds of an action live in a group of its own: Qt enables an action only while its
// group is enabled, whatever setEnabled said, and gives the action's own state back when
// the group is enabled again. An action has one group, so a choice of an exclusive group
// (a radio menu) waits in its hold group while held, the choice kept exclusive meanwhile,
// and goes back to its group when the last hold goes; one that joins a group while held
// is taken back at once.
class HoldGroup : public QActionGroup {
public:
    explicit HoldGroup(QAction* action) : QActionGroup(action), m_action(action) {
        setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
        connect(action, &QAction::changed, this, [this] {
            if (holds != 0 && m_action->actionGroup() != this)
                Apply();
        });
    }
    unsigned holds = 0; // CommandHold bits

    // Puts the holds into effect.
    void Apply() {
        if (holds != 0 && m_action->actionGroup() != this)
            TakeIn();
        setEnabled(holds == 0);
        if (holds == 0 && m_home)
            GiveBack();
    }

private:
    void TakeIn() {
        Unlink();
        QActionGroup* home = m_action->actionGroup();
        m_home = home;
        // A hidden group's choices stay hidden.
        setVisible(!home || home->isVisible());
        if (home && home->exclusionPolicy() != QActionGroup::ExclusionPolicy::None) {
            // What the group would do: a checked choice unchecks the one checked before.
            m_exclusive.append(connect(m_action, &QAction::toggled, this, [this](bool on) {
                if (on && m_home)
                    for (QAction* other : m_home->actions())
                        other->setChecked(false);
            }));
            for (QAction* other : home->actions())
                if (other != m_action)
                    m_exclusive.append(connect(other, &QAction::toggled, this, [this](bool on) {
                        if (on)
                            m_action->setChecked(false);
                    }));
        }
        addAction(m_action); // leaves its group
    }

    void Unlink() {
        for (const QMetaObject::Connection& link : std::as_const(m_exclusive))
            disconnect(link);
        m_exclusive.clear();
    }

    void GiveBack() {
        Unlink();
        QActionGroup* home = m_home;
        m_home = nullptr;
        removeAction(m_action);
        home->addAction(m_action);
    }

    QAction* m_action;
    QPointer<QActionGroup> m_home; // the group the action left while held
    QList<QMetaObject::Connection> m_exclusive;
};

// The direct child of that class (none carries Q_OBJECT, so no qobject_cast).
template <typename T> T* ChildOf(const QObject* parent) {
    for (QObject* child : parent->children())
        if (auto* found = dynamic_cast<T*>(child))
            return found;
    return nullptr;
}

HoldGroup* HoldsOf(const QAction* action, bool create) {
    if (auto* group = ChildOf<HoldGroup>(action))
        return group;
    return create ? new HoldGroup(const_cast<QAction*>(action)) : nullptr;
}

// A view's link to the command it stands for, kept by the view.
class CommandLink : public QObject {
public:
    CommandLink(QObject* view, QAction* action) : QObject(view), command(action) {}
    QPointer<QAction> command;
};

// What a view last took over from its action, so that only what changed is passed on and
// a view hidden on its own stays hidden until the action's visibility changes.
struct Shown {
    bool visible = true;
    bool checked = false;
    QString text;
};

template <typename View> void Sync(View* view, QAction* action, Shown& shown, bool first) {
    view->setEnabled(action->isEnabled());
    if (first || action->isVisible() != shown.visible) {
        shown.visible = action->isVisible();
        view->setVisible(shown.visible);
    }
    view->setCheckable(action->isCheckable());
    if (first || action->isChecked() != shown.checked) {
        shown.checked = action->isChecked();
        view->setChecked(shown.checked);
    }
    if (first || action->text() != shown.text) {
        shown.text = action->text();
        view->setText(shown.text);
    }
}

// A view's enabled state set by anyone but its action is put back: the view only shows
// the command's state, and nothing flows from the view into the command.
class ButtonMirror : public QObject {
public:
    ButtonMirror(QAbstractButton* button, QAction* action)
        : QObject(button), m_button(button), m_action(action) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        // The button's own setting, not the one its parent imposes.
        if (watched == m_button && event->type() == QEvent::EnabledChange && m_action &&
            m_button->testAttribute(Qt::WA_ForceDisabled) == m_action->isEnabled())
            m_button->setEnabled(m_action->isEnabled());
        return false;
    }

private:
    QAbstractButton* m_button;
    QPointer<QAction> m_action;
};

void LinkButton(QAbstractButton* button, QAction* action, bool triggers) {
    new CommandLink(button, action);
    auto shown = std::make_shared<Shown>();
    Sync<QAbstractButton>(button, action, *shown, true);
    QObject::connect(action, &QAction::changed, button,
                     [button, action, shown] { Sync<QAbstractButton>(button, action, *shown, false); });
    button->installEventFilter(new ButtonMirror(button, action));
    // A click toggles a checkable button by itself: that is put back, and the command's
    // handler decides what its action, and so the button, shows.
    QObject::connect(button, &QAbstractButton::toggled, button,
                     [button, command = QPointer<QAction>(action)] {
                         if (command && button->isChecked() != command->isChecked())
                             button->setChecked(command->isChecked());
                     });
    if (!action->toolTip().isEmpty() && action->toolTip() != action->text())
        button->setToolTip(action->toolTip());
    if (triggers)
        QObject::connect(button, &QAbstractButton::clicked, action, [action] { action->trigger(); });
}

} // namespace

void LinkToAction(QAction* item, QAction* action) {
    new CommandLink(item, action);
    auto shown = std::make_shared<Shown>();
    Sync<QAction>(item, action, *shown, true);
    item->setShortcut(QKeySequence());
    QObject::connect(action, &QAction::changed, item,
                     [item, action, shown] { Sync<QAction>(item, action, *shown, false); });
    QObject::connect(item, &QAction::changed, action, [item, action] {
        if (item->isEnabled() != action->isEnabled())
            item->setEnabled(action->isEnabled());
    });
    QObject::connect(item, &QAction::triggered, action, [action] { action->trigger(); });
}

void LinkToAction(QAbstractButton* button, QAction* action) {
    LinkButton(button, action, true);
}

void FollowAction(QAbstractButton* button, QAction* action) {
    LinkButton(button, action, false);
}

QAction* CommandOf(QObject* control) {
    if (!control)
        return nullptr;
    if (const auto* link = ChildOf<CommandLink>(control); link && link->command)
        return link->command;
    if (auto* menu = qobject_cast<QMenu*>(control))
        return menu->menuAction();
    return qobject_cast<QAction*>(control);
}

void HoldCommand(QAction* action, CommandHold why, bool held) {
    if (!action)
        return;
    HoldGroup* group = HoldsOf(action, held);
    if (!group)
        return;
    if (held)
        group->holds |= static_cast<unsigned>(why);
    else
        group->holds &= ~static_cast<unsigned>(why);
    group->Apply();
}

bool IsCommandHeld(const QAction* action, CommandHold why) {
    const HoldGroup* group = action ? HoldsOf(action, false) : nullptr;
    return group && (group->holds & static_cast<unsigned>(why)) != 0;
}

void CommandGroup::SetEnabled(bool enabled) const {
    for (QAction* action : m_actions)
        if (action)
            action->setEnabled(enabled);
}

void CommandGroup::Hold(CommandHold why, bool held) const {
    for (QAction* action : m_actions)
        HoldCommand(action, why, held);
}
