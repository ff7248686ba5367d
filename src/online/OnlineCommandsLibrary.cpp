// The main window's library commands: category management, download and upload.
#include "OnlineCommands.h"

#include "CategoryUnit.h"
#include "Cproject.h"
#include "MainWindowTexts.h"
#include "OptionIni.h"
#include "PrjDownloadUnit.h"
#include "PrjUploadUnit.h"
#include "UnreadableSettingsTexts.h"

void OnlineCommands::categoryManageClick() {
    frmCategory->SetRequestBound(host.RequestOptions().totalMs);
    frmCategory->exec();
}

void OnlineCommands::projectDownloadClick() {
    // Without a service address there is no library to show; the dialog would open empty.
    QString folder, url, userId, password;
    LoadOptionSettings(folder, url, userId, password, true);
    if (url.trimmed().isEmpty()) {
        UiServices::Get().MessageText(
            context.Window(), UnreadableSettingsTexts::MissingOption("(message: no server URL)"),
            QStringLiteral("Tamvik"), UiServices::Kind::Error, UiServices::Buttons::Ok);
        return;
    }
    frmPrjDownload->SetRequestBound(host.RequestOptions().totalMs);
    frmPrjDownload->exec();
    // The dialog names a project only when the operator chose to open one.
    const QString path = frmPrjDownload->ProjectToOpen();
    if (path.trimmed().isEmpty())
        return;
    // It replaces the open project: unsaved changes are asked about first, as File > Open
    // asks (a restricted user cannot save, and is not asked).
    if (Restricted()) {
        host.LoadProject(path);
        return;
    }
    host.ConfirmSaveChanges([this, path] { host.LoadProject(path); });
}

void OnlineCommands::projectUploadClick() {
    // Nothing to upload before a project is open (the command is disabled then too).
    CProject& project = context.Project();
    const int method = project.GetMethod();
    if (method < 0)
        return;
    // Only the captions of the project's own method count: the panels of the other
    // methods are hidden and hold nothing of this project.
    const UploadTexts panel = uploadTexts->TextsForUpload(method);
    for (const QString& caption : panel.methodCaptions) {
        if (caption.trimmed().isEmpty()) {
            MainWindowTexts::ShowMessage(context.Window(), "IDS_548", UiServices::Kind::Error);
            return;
        }
    }
    // The dialog of an earlier upload is not used again.
    frmPrjUpload.Reset();
    frmPrjUpload.Get();
    if (!context.IsModified()) {
        ShowUpload(panel);
        return;
    }
    host.actFileSavePrjExecute([this, panel](bool) {
        if (!context.IsModified())
            ShowUpload(panel);
    });
}

void OnlineCommands::ShowUpload(const UploadTexts& panel) {
    CProject& project = context.Project();
    TfrmPrjUpload* dialog = frmPrjUpload.Get();
    // Filled after the save, so the dialog shows the file the save wrote. What is sent stays
    // the training buttons and their count, as the service expects them with every upload,
    // whatever the method.
    dialog->SetProject({project.GetFileName(), project.GetGeneral()->title, panel.explanation,
                        panel.buttonCount, panel.trainingCaptions});
    dialog->SetRequestBound(host.RequestOptions().totalMs);
    dialog->exec();
}
