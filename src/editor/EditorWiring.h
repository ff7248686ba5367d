#pragma once

class TfrmMain;

// Connections of the editors that live in files of their own; ConnectEditorActions calls
// them once the controls exist.
void ConnectCountEditors(TfrmMain& w);
void ConnectStimulusList(TfrmMain& w);
// The stimulus list's command that shows the stimulus card.
void ConnectCard(TfrmMain& w);
void ConnectParameterPanel(TfrmMain& w);
void ConnectListExport(TfrmMain& w);

// The update handlers of the left panels' commands.
void UpdateStimulusActions(TfrmMain& w);
void UpdateCardCommand(TfrmMain& w);
void UpdateQuestionActions(TfrmMain& w);
void UpdateListExportActions(TfrmMain& w);
