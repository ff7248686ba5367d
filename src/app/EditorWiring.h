#pragma once

class TfrmMain;

// Connections of the editors that live in files of their own; ConnectEditorActions calls
// them once the controls exist.
void ConnectCountEditors(TfrmMain& w);
void ConnectListExport(TfrmMain& w);
