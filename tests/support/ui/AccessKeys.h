#pragma once

// The access keys of a window as a user meets them. Qt gives each menu item, menu-bar
// title and button the key of the letter after a single '&' in its text ("Cu&t",
// "切り取り(&T)"). Within one menu two items with one letter leave the letter to move
// between them and start neither; a button whose letter is a menu-bar title's or another
// button's takes Alt+letter from it every other time.

#include "WindowTexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>
#include <QToolButton>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <map>

namespace access_keys {

// The key of a text's underlined letter, 0 when it has none.
inline int KeyOf(const QString& text) {
    const QKeySequence key = QKeySequence::mnemonic(text);
    return key.isEmpty() ? 0 : int(key[0].key());
}

// The window's menu bar, its popup menus, the menus of its buttons and every submenu of
// them; the menu bar first when there is one.
inline QList<QWidget*> MenusOf(QWidget* window) {
    QList<QWidget*> menus;
    std::function<void(QWidget*)> add = [&](QWidget* menu) {
        if (!menu || menus.contains(menu))
            return;
        menus << menu;
        for (QAction* a : menu->actions())
            add(a->menu());
    };
    for (QMenuBar* bar : window->findChildren<QMenuBar*>())
        if (BelongsToWindow(bar, window))
            add(bar);
    for (QMenu* menu : window->findChildren<QMenu*>())
        if (BelongsToWindow(menu, window))
            add(menu);
    for (QToolButton* button : window->findChildren<QToolButton*>())
        if (BelongsToWindow(button, window))
            add(button->menu());
    return menus;
}

// What a user sees of a menu item: its text, or the submenu's title.
inline QString ItemText(const QAction* item) {
    return item->menu() ? item->menu()->title() : item->text();
}

// "menu: item, item" for each letter that two shown items of one menu (or the menu bar)
// share, unless every item of the clash has a text that `given` keeps as it is.
inline QStringList MenuClashes(QWidget* window, const std::function<bool(const QString&)>& given) {
    QStringList clashes;
    for (QWidget* menu : MenusOf(window)) {
        std::map<int, QStringList> byKey;
        for (QAction* a : menu->actions())
            if (a->isVisible() && !a->isSeparator() && KeyOf(ItemText(a)) != 0)
                byKey[KeyOf(ItemText(a))] << ItemText(a);
        for (const auto& [key, items] : byKey)
            if (items.size() > 1 && !std::all_of(items.begin(), items.end(), given))
                clashes << menu->objectName() + QStringLiteral(": ") + items.join(QStringLiteral(", "));
    }
    return clashes;
}

// "button 'text' takes 'title'" for each button of the window (unless hidden on its own)
// whose letter is one of its menu bar's titles'.
inline QStringList ButtonClashesWithMenuBar(QWidget* window) {
    std::map<int, QString> titles;
    for (QMenuBar* bar : window->findChildren<QMenuBar*>())
        if (BelongsToWindow(bar, window))
            for (QAction* a : bar->actions())
                if (a->isVisible() && KeyOf(ItemText(a)) != 0)
                    titles[KeyOf(ItemText(a))] = ItemText(a);
    QStringList clashes;
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (!BelongsToWindow(button, window) || button->isHidden())
            continue;
        if (const auto title = titles.find(KeyOf(button->text())); title != titles.end())
            clashes << button->objectName() + QStringLiteral(" '") + button->text() +
                           QStringLiteral("' takes '") + title->second + QLatin1Char('\'');
    }
    return clashes;
}

// "'text' and 'text'" for each letter that two buttons of the window (unless hidden on their
// own) share: Alt+letter then moves between them and presses neither.
inline QStringList ButtonClashes(QWidget* window) {
    std::map<int, QStringList> byKey;
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (BelongsToWindow(button, window) && !button->isHidden() && KeyOf(button->text()) != 0)
            byKey[KeyOf(button->text())] << QLatin1Char('\'') + button->text() + QLatin1Char('\'');
    QStringList clashes;
    for (const auto& [key, buttons] : byKey)
        if (buttons.size() > 1)
            clashes << buttons.join(QStringLiteral(" and "));
    return clashes;
}

// "button 'text' drops the letter of 'action text'" for each tool button (unless hidden on
// its own) whose command has an underlined letter that the button does not take as its
// key: the letter shows, in Japanese as "(E)", while Alt+letter does nothing.
inline QStringList ButtonsThatDropTheirLetter(QWidget* window) {
    QStringList dropped;
    for (QToolButton* button : window->findChildren<QToolButton*>()) {
        const QAction* command = button->defaultAction();
        if (!command || !BelongsToWindow(button, window) || button->isHidden())
            continue;
        const int letter = KeyOf(ItemText(command));
        if (letter != 0 && KeyOf(button->text()) != letter)
            dropped << button->objectName() + QStringLiteral(" '") + button->text() +
                           QStringLiteral("' drops the letter of '") + ItemText(command) + QLatin1Char('\'');
    }
    return dropped;
}

} // namespace access_keys
