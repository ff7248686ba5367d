#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QWidget>

// What the user's rights allow of the controls of one owner, as the rights table decides
// them. The owner keeps the last value it was given as one fact of the one function that
// enables and shows its controls, and asks it about each control it sets there; the rights
// then never write those controls themselves, so no other state of the owner (a run that
// holds the panels, a playback) can undo them until the next log-in decides anew.
//
// The default allows everything but a change of the shown file: the controls as the
// window's creation left them, before the first log-in.
class ControlRights {
public:
    // False when the rights hold the control off.
    bool Enables(const QObject* control) const {
        return !control || !disabled.contains(control->objectName());
    }
    // False when the rights hide the control.
    bool Shows(const QObject* control) const { return !control || !hidden.contains(control->objectName()); }
    // The rights allow the window to change what it shows (the stimulus card's file).
    bool ChangeAllowed() const { return changeAllowed; }

    void Disable(const QString& name) { disabled.insert(name); }
    void Hide(const QString& name) { hidden.insert(name); }
    void AllowChange(bool allowed) { changeAllowed = allowed; }

private:
    QSet<QString> disabled;
    QSet<QString> hidden;
    bool changeAllowed = false;
};

// An owner that decides its controls itself, the rights included: the rights table hands
// it what it decides for the controls inside RightsScope() (commands go on through the
// command hold) instead of switching them.
class RightsHolder {
public:
    // The widget whose controls the owner decides, itself included.
    virtual const QWidget* RightsScope() const = 0;
    // Called after every decision of the rights, with the decision for the scope's controls.
    virtual void SetRights(const ControlRights& rights) = 0;

    bool Holds(const QObject* control) const {
        const QWidget* scope = RightsScope();
        const auto* widget = qobject_cast<const QWidget*>(control);
        return scope && widget && (widget == scope || scope->isAncestorOf(widget));
    }

protected:
    ~RightsHolder() = default;
};
