#pragma once

// What the status bars of the program show each time one is painted while this lives, and
// whether the hourglass is on then: a step that keeps the window thread busy (a print) is
// seen by what was painted before and during it, since nothing else paints meanwhile.
#include "PanelStatusBar.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <functional>
#include <vector>

class StatusPaints : public QObject {
public:
    struct Paint {
        QString text; // the bar's simple panel, empty when its panels show
        bool busy;    // the hourglass is on
        bool before;  // the condition given held still (the print not yet written)
    };

    explicit StatusPaints(std::function<bool()> before = [] { return true; }) : m_before(std::move(before)) {
        qApp->installEventFilter(this);
    }
    ~StatusPaints() override { qApp->removeEventFilter(this); }

    // Whether a bar showed text, with the hourglass on, before the condition gave way.
    bool Showed(const QString& text) const {
        for (const Paint& p : paints)
            if (p.text == text && p.busy && p.before)
                return true;
        return false;
    }

    std::vector<Paint> paints;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            if (auto* bar = qobject_cast<PanelStatusBar*>(watched)) {
                const QCursor* cursor = QApplication::overrideCursor();
                paints.push_back({bar->SimplePanel() ? bar->SimpleText() : QString(),
                                  cursor && cursor->shape() == Qt::WaitCursor, m_before()});
            }
        return false;
    }

private:
    std::function<bool()> m_before;
};
