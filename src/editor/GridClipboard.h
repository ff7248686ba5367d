#pragma once

#include "OwnerContext.h"

#include <QObject>
#include <QRect>
#include <QString>
#include <vector>

class QAction;
class QMenu;
class QWidget;
class ScheduleEditor;
class StimulusList;
class StringGrid;

// Cut, copy and paste of the stimulus list's comments and of the schedule grid through
// the system clipboard as tab-separated text, the one-level undo and the batch change of
// both lists: the ten commands, their popup items and keys, and their enabled state.
class GridClipboard : public QObject {
    Q_OBJECT
public:
    // Makes the ten commands (children of the window) and their items in the popups of
    // both lists, whose grids, popups and undo snapshots they reach directly.
    GridClipboard(OwnerContext& context, StimulusList& stimuli, ScheduleEditor& schedule);

    void Connect();
    // Enables the ten commands from the state they depend on.
    void UpdateActions();

signals:
    // Something the editors' commands depend on has changed.
    void EditorStateChanged();

private:
    enum class Source { None, Stimuli, Schedule };
    struct ListCommands {
        QAction* undo;
        QAction* cut;
        QAction* copy;
        QAction* paste;
        QAction* batch;
    };

    void Copy(bool stimulus);
    void CutStimuli();
    void CutSchedule();
    void PasteStimuli();
    void PasteSchedule();
    void UndoStimuli();
    void UndoSchedule();
    void BatchChangeStimuli();
    void BatchChangeSchedule();
    QString AskValue(bool& given);
    void StimuliChanged();
    StringGrid* ScheduleGrid() const;

    OwnerContext& context;
    StimulusList& stimuli;
    ScheduleEditor& schedule;
    ListCommands stm{};
    ListCommands sdl{};
    // Which list was copied last; None once another program's content is on the clipboard.
    Source copied = Source::None;
    QRect copySelection; // the grid cells of the last Copy, for Paste
};
