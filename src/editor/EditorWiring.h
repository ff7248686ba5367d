#pragma once

class TfrmMain;

// Connections of the editors that live in files of their own; ConnectEditorActions calls
// them once the controls exist.
void ConnectCountEditors(TfrmMain& w);
void ConnectScheduleCommands(TfrmMain& w);
void ConnectScheduleEditing(TfrmMain& w);
// Cut, copy, paste, undo and batch change of both lists: makes their actions and items.
void ConnectClipboardCommands(TfrmMain& w);
void ConnectScheduleSorting(TfrmMain& w);
void ConnectListExport(TfrmMain& w);

// The update handlers of the two lists' commands.
void UpdateScheduleActions(TfrmMain& w);
void UpdateClipboardActions(TfrmMain& w);
void UpdateSortingActions(TfrmMain& w);
