#pragma once

#include "FindControl.h"
#include "MainUnit.h"
#include "PumpUntil.h"
#include "ScriptedUiServices.h"

#include <QAction>
#include <QFileInfo>

// The project saved through File > Save As under path (a file there is replaced): the
// user's way to a project without unsaved changes.
inline void SaveProjectAs(TfrmMain& w, ScriptedUiServices& ui, const QString& path) {
    ui.fileNames = {path};
    if (QFileInfo::exists(path))
        ui.answers.push_front(UiServices::Answer::Yes); // replace it
    QAction* saveAs = Ctl<QAction>(w, "actFileSaveAsPrj");
    ASSERT_TRUE(saveAs->isEnabled());
    saveAs->trigger();
    // The archive is written on a worker.
    ASSERT_TRUE(tamvik_test::PumpUntil([&w] { return !w.IsSaving(); }));
    ASSERT_FALSE(w.IsModified());
}
