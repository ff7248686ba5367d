// The schedule tabs: a click on another tab stores the grid into the schedule being left
// and shows the chosen one; while something plays, a tab is being renamed or a cell of the
// grid does not read the tabs do not change.
#include "ControlFilter.h"
#include "CountEditor.h"
#include "Cproject.h"
#include "MainSettings.h"
#include "ScheduleEditor.h"
#include "StringGrid.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTabBar>

// Asks before the tab bar changes its tab: the tab bar itself has no such question.
class ScheduleEditor::TabChangeGuard : public ControlFilter {
public:
    TabChangeGuard(ScheduleEditor& e, QTabBar* tabs) : ControlFilter(tabs), m_e(e), m_tabs(tabs) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_tabs)
            return false;
        switch (event->type()) {
        case QEvent::Wheel:
            return !m_e.tabScheduleChanging();
        case QEvent::KeyPress: {
            switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_Home:
            case Qt::Key_End:
                return !m_e.tabScheduleChanging();
            default:
                return false;
            }
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton)
                return false;
            const int index = m_tabs->tabAt(mouse->position().toPoint());
            if (index < 0 || index == m_tabs->currentIndex())
                return false;
            return !m_e.tabScheduleChanging();
        }
        default:
            return false;
        }
    }

private:
    ScheduleEditor& m_e;
    QTabBar* m_tabs;
};

bool ScheduleEditor::tabScheduleChanging() {
    if (!context.EditorIdle() || renaming)
        return false;
    // The tab is not left while a cell of it does not read: its edits would be lost.
    return StoreShownSchedule();
}

void ScheduleEditor::tabScheduleChange() {
    const int tab = c.tabSchedule->currentIndex();
    if (tab < 0 || tab >= context.Project().GetScheduleCount())
        return;
    CSchedule* schedule = context.Project().GetSchedule(tab);
    c.asgdSchedule->UnHideColumnsAll();
    const int columnsBefore = c.asgdSchedule->ColCount();
    const bool modified = context.IsModified();
    ResizeScheduleGrid(c.updPrsNumber->Position(), c.updTrlNumber->Position(), schedule->GetStimulusCount(),
                       schedule->GetTrialCount());
    if (context.Settings().selfTraining && c.asgdSchedule->ColCount() != columnsBefore)
        c.asgdSchedule->HideColumn(c.asgdSchedule->ColCount() - 1);
    c.updPrsNumber->SetPosition(schedule->GetStimulusCount());
    c.updTrlNumber->SetPosition(schedule->GetTrialCount());
    ShowSchedule(tab);
    HideAnswerColumns();
    // Showing another schedule is no change of the project.
    context.SetModified(modified);
    scheduleUndoAvailable = false;
    emit EditorStateChanged();
}

void ScheduleEditor::ConnectTabs() {
    new TabChangeGuard(*this, c.tabSchedule);
    connect(c.tabSchedule, &QTabBar::currentChanged, this, [this] { tabScheduleChange(); });
}

int ScheduleEditor::ShownTab() const {
    return c.tabSchedule->currentIndex();
}

int ScheduleEditor::TabCount() const {
    return c.tabSchedule->count();
}

std::vector<std::pair<int, QString>> ScheduleEditor::RunnableSchedules() {
    CProject& project = context.Project();
    std::vector<std::pair<int, QString>> runnable;
    for (int i = 0; i < c.tabSchedule->count() && i < project.GetScheduleCount(); ++i) {
        const int trials = project.GetSchedule(i)->GetTrialCount();
        if (trials > 0 && ValidateScheduleRange(i, 0, trials - 1))
            runnable.emplace_back(i, c.tabSchedule->tabText(i));
    }
    return runnable;
}
