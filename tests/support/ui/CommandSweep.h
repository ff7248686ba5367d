#pragma once

// A sweep over the commands a window offers its user in one state: each command that is
// enabled and visible is triggered as a user triggers it, every dialog it shows is
// cancelled as Escape cancels it, and the sweep notes whether the user could see that the
// command did anything: a dialog or a menu, or a change to what the window shows.

#include "ScriptedUiServices.h"
#include "WaitUntil.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <string>
#include <vector>

namespace command_sweep {

// What the user sees of a window, as text: each shown control with its enabled state, text,
// check mark, choice, cells, current cell and selection; the check marks and enabled states
// of its actions; whether it is shown at all and the cursor over it.
inline QString VisibleState(const QWidget& window, const QString& self = QString()) {
    QStringList lines;
    lines << QStringLiteral("shown=%1 cursor=%2").arg(window.isVisible()).arg(int(window.cursor().shape()));
    if (!window.isVisible())
        return lines.join(QLatin1Char('\n'));
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        // Qt's own parts (scroll bars coming and going with the layout) tell nothing more.
        if (!w->isVisibleTo(&window) || w->window() != &window ||
            w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        QString line = w->objectName() + QLatin1Char(' ') +
                       QString::fromLatin1(w->metaObject()->className()) +
                       (w->isEnabled() ? QStringLiteral(" on") : QStringLiteral(" off"));
        if (const auto* b = qobject_cast<const QAbstractButton*>(w))
            line += QLatin1Char(' ') + b->text() + (b->isChecked() ? QStringLiteral(" [x]") : QString());
        else if (const auto* l = qobject_cast<const QLabel*>(w))
            line += QLatin1Char(' ') + l->text();
        else if (const auto* e = qobject_cast<const QLineEdit*>(w))
            line += QLatin1Char(' ') + e->text();
        else if (const auto* p = qobject_cast<const QPlainTextEdit*>(w))
            line += QLatin1Char(' ') + p->toPlainText();
        else if (const auto* c = qobject_cast<const QComboBox*>(w))
            line += QStringLiteral(" %1/%2 %3").arg(c->currentIndex()).arg(c->count()).arg(c->currentText());
        else if (const auto* t = qobject_cast<const QTabWidget*>(w))
            line += QStringLiteral(" tab %1").arg(t->currentIndex());
        else if (const auto* v = qobject_cast<const QAbstractItemView*>(w); v && v->model()) {
            const QAbstractItemModel* m = v->model();
            line += QStringLiteral(" %1x%2 at %3,%4")
                        .arg(m->columnCount())
                        .arg(m->rowCount())
                        .arg(v->currentIndex().column())
                        .arg(v->currentIndex().row());
            for (int r = 0; r < m->rowCount(); ++r)
                for (int c = 0; c < m->columnCount(); ++c)
                    line += QLatin1Char('|') + m->index(r, c).data().toString();
            if (v->selectionModel())
                for (const QModelIndex& i : v->selectionModel()->selectedIndexes())
                    line += QStringLiteral(" s%1,%2").arg(i.column()).arg(i.row());
        }
        if (self.isEmpty() || w->objectName() != self)
            lines << line;
    }
    for (const QAction* a : window.findChildren<QAction*>())
        if (!a->objectName().isEmpty() && (self.isEmpty() || a->objectName() != self))
            lines << QStringLiteral("%1 %2%3").arg(a->objectName(), a->isEnabled() ? "on" : "off",
                                                   a->isChecked() ? " [x]" : "");
    return lines.join(QLatin1Char('\n'));
}

// Cancels every dialog and closes every menu that shows while it watches (as Escape
// would), and names them.
class Canceller : public QObject {
public:
    explicit Canceller(const QWidget& window) : window(&window) {
        timer.setInterval(1);
        connect(&timer, &QTimer::timeout, this, [this] { Sweep(); });
        timer.start();
    }
    ~Canceller() override { Sweep(); }
    QStringList shown;

private:
    void Sweep() {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            shown << QStringLiteral("menu ") + popup->objectName();
            popup->close();
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != window) {
            shown << QStringLiteral("dialog ") + modal->objectName();
            if (auto* d = qobject_cast<QDialog*>(modal))
                d->reject();
            else
                modal->close();
        }
    }
    const QWidget* window; // compared only: the command may take it down
    QTimer timer;
};

// Scripted dialogs that also count the input boxes and print dialogs they answered.
class SweepUi : public ScriptedUiServices {
public:
    int inputBoxes = 0;
    int printDialogs = 0;

    bool InputBox(QWidget* parent, const QString& caption, const QString& prompt, QString& text) override {
        ++inputBoxes;
        return ScriptedUiServices::InputBox(parent, caption, prompt, text);
    }
    bool PrintDialog(QWidget* parent, QPrinter& printer, bool offerSelection, int pageCount) override {
        ++printDialogs;
        return ScriptedUiServices::PrintDialog(parent, printer, offerSelection, pageCount);
    }
    // Every dialog answered so far, as text.
    QString Shown() const {
        return QStringLiteral(" messages=%1 files=%2 inputs=%3 prints=%4 setups=%5")
            .arg(messages.size())
            .arg(fileDialogCaptions.size())
            .arg(inputBoxes)
            .arg(printDialogs)
            .arg(printSetupsShown);
    }
};

// One command as the user finds it in the window of the moment.
struct Command {
    QString name;
    // Whether the user can use it now: shown and enabled.
    std::function<bool()> offered;
    // Runs it as the user does.
    std::function<void()> trigger;
    // The control whose own state (its check mark) is no effect: a toggle whose mark alone
    // changes did nothing the mark stands for.
    QString self;
};

// The items of `menu` and of its submenus, as commands named "<menu>/<item>"; each is
// offered when it is shown and enabled once `open` has opened the menu as the user opens
// it (false: the user cannot open it now).
inline void AddMenuItems(std::vector<Command>& commands, QMenu* menu, const std::function<bool()>& open,
                         const QString& prefix = QString()) {
    const QString path = (prefix.isEmpty() ? QString() : prefix + QLatin1Char('/')) + menu->objectName();
    for (QAction* item : menu->actions()) {
        if (item->isSeparator())
            continue;
        if (QMenu* sub = item->menu()) {
            AddMenuItems(commands, sub, open, path);
            continue;
        }
        commands.push_back({path + QLatin1Char('/') + item->objectName(),
                            [item, menu, open] {
                                return open() && item->isVisible() && item->isEnabled() &&
                                       menu->menuAction()->isEnabled() && menu->menuAction()->isVisible();
                            },
                            [item] { item->trigger(); }, item->objectName()});
    }
}

// Closes the menu that a command popped up, as a click elsewhere does.
inline void CloseMenus() {
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
}

// What the sweep found of one command.
struct Finding {
    QString name;
    bool offered = false;
    bool acted = false;
    QString seen; // the dialogs and menus it showed, or the first changed line
    // How long the trigger kept the window's thread (its modal dialogs cancelled at once),
    // in the thread's own time.
    qint64 blockedMs = 0;
};

// Runs every command of `commandsOf(window)` that is offered, each on a window in the state
// that `build` makes (built again whenever a command changed what the window shows).
// `outside` describes what the user sees outside the window (messages, file dialogs,
// requests that reach a service). After a trigger, `pumpUntil` runs the event loop until
// the user sees something or its bound has passed (nothing seen: the command is silent);
// `settle` then waits for the rest of what the command set off.
inline std::vector<Finding> Sweep(const std::function<QWidget*()>& build,
                                  const std::function<std::vector<Command>(QWidget&)>& commandsOf,
                                  const std::function<QString()>& outside,
                                  const std::function<bool(const std::function<bool()>&)>& pumpUntil,
                                  const std::function<void()>& settle) {
    std::vector<Finding> findings;
    QWidget* window = build();
    if (!window)
        return findings;
    QStringList names;
    for (const Command& c : commandsOf(*window))
        names << c.name;
    bool fresh = true;
    for (const QString& name : names) {
        if (!fresh) {
            window = build();
            fresh = true;
        }
        if (!window)
            break;
        Finding f;
        f.name = name;
        for (const Command& c : commandsOf(*window)) {
            if (c.name != name)
                continue;
            f.offered = c.offered();
            if (!f.offered)
                break;
            const QString wholeBefore = VisibleState(*window);
            const QString seenBefore = VisibleState(*window, c.self);
            const QString before = seenBefore + outside();
            QStringList shown;
            QPointer<QWidget> shownWindow(window);
            // Triggers the command and waits until `seen` or the bound.
            const auto run = [&](const std::function<bool(const Canceller&)>& seen) {
                Canceller canceller(*window);
                // The thread's own time, so that a loaded machine does not make a quick
                // command look like one that froze the window.
                tamvik_test::OwnTimer blocked;
                c.trigger();
                f.blockedMs = std::max<qint64>(f.blockedMs, blocked.ElapsedMs());
                pumpUntil([&] { return !shownWindow || seen(canceller); });
                settle();
                shown << canceller.shown;
            };
            run([&](const Canceller& canceller) {
                return !canceller.shown.isEmpty() || VisibleState(*shownWindow, c.self) + outside() != before;
            });
            if (!shownWindow)
                shown << QStringLiteral("window gone");
            const QString seenAfter = shownWindow ? VisibleState(*window, c.self) : QString();
            const QString after = seenAfter + outside();
            f.acted = !shown.isEmpty() || after != before;
            if (!shown.isEmpty()) {
                f.seen = shown.join(QLatin1Char(','));
            } else if (after != before) {
                const QStringList a = after.split(QLatin1Char('\n'));
                const QStringList b = before.split(QLatin1Char('\n'));
                for (int i = 0; i < a.size(); ++i)
                    if (i >= b.size() || a[i] != b[i]) {
                        f.seen = a[i].left(120) + QStringLiteral(" (was ") +
                                 (i < b.size() ? b[i].left(120) : QString()) + QLatin1Char(')');
                        break;
                    }
            }
            // A dialog cancelled or a menu closed leaves the window as it was; a toggle
            // used again gives it back. Otherwise the next command gets a new window.
            fresh = shownWindow && VisibleState(*window) == wholeBefore;
            if (shownWindow && !fresh && shown.isEmpty() && c.offered()) {
                run([&](const Canceller&) { return VisibleState(*shownWindow) == wholeBefore; });
                fresh = shownWindow && VisibleState(*window) == wholeBefore;
            }
            // The window may have gone; it is built anew for the next command.
            if (!fresh)
                window = nullptr;
            break;
        }
        findings.push_back(f);
    }
    return findings;
}

// The commands that were offered and did nothing the user could see, less the expected
// ones.
inline QStringList Silent(const std::vector<Finding>& findings, const QStringList& expected) {
    QStringList silent;
    for (const Finding& f : findings)
        if (f.offered && !f.acted && !expected.contains(f.name))
            silent << f.name;
    return silent;
}

// The commands that kept the window's thread longer than `ms`: the window froze meanwhile.
inline QStringList Blocking(const std::vector<Finding>& findings, qint64 ms) {
    QStringList blocking;
    for (const Finding& f : findings)
        if (f.offered && f.blockedMs > ms)
            blocking << f.name;
    return blocking;
}

// The expected silent commands that did something after all, or were not offered: the
// exception no longer holds and should go.
inline QStringList StaleExceptions(const std::vector<Finding>& findings, const QStringList& expected) {
    QStringList stale;
    for (const QString& name : expected) {
        bool silent = false;
        for (const Finding& f : findings)
            silent = silent || (f.name == name && f.offered && !f.acted);
        if (!silent)
            stale << name;
    }
    return stale;
}

inline QString Describe(const std::vector<Finding>& findings) {
    QStringList lines;
    for (const Finding& f : findings)
        lines << QStringLiteral("%1: %2 %3 (%4 ms)")
                     .arg(f.name,
                          !f.offered ? QStringLiteral("not offered")
                          : f.acted  ? QStringLiteral("acted")
                                     : QStringLiteral("SILENT"),
                          f.seen)
                     .arg(f.blockedMs);
    return lines.join(QLatin1Char('\n'));
}

// The verdict on the sweep of one state: the state was reached, every command offered did
// something the user saw (but the expected silent ones, each of which still is), and, with
// a bound given, none held the window's thread longer than `blockedMs`. SWEEP_PRINT=1
// prints what each command did.
inline void ExpectEveryCommandActs(const std::vector<Finding>& findings, const std::string& state,
                                   const QStringList& silent, qint64 blockedMs = -1) {
    ASSERT_FALSE(findings.empty()) << "the state was not reached";
    const std::string found = Describe(findings).toStdString();
    EXPECT_EQ(Silent(findings, silent).join(", ").toStdString(), "") << found;
    EXPECT_EQ(StaleExceptions(findings, silent).join(", ").toStdString(), "") << found;
    if (blockedMs >= 0) {
        EXPECT_EQ(Blocking(findings, blockedMs).join(", ").toStdString(), "") << found;
    }
    if (qEnvironmentVariableIsSet("SWEEP_PRINT"))
        std::cout << state << ":\n" << found << "\n";
}

} // namespace command_sweep
