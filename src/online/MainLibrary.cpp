// The main window's library commands: category management, download and upload.
#include "CategoryUnit.h"
#include "CountEditor.h"
#include "MainUnit.h"
#include "PrjDownloadUnit.h"
#include "PrjUploadUnit.h"
#include "StringGrid.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

void TfrmMain::ConnectLibraryActions() {
    connect(categoryManage, &QAction::triggered, this, &TfrmMain::categoryManageClick);
    connect(projectDownload, &QAction::triggered, this, &TfrmMain::projectDownloadClick);
    connect(proDownloadTbn, &QToolButton::clicked, this, &TfrmMain::projectDownloadClick);
    connect(projectUpload, &QAction::triggered, this, &TfrmMain::projectUploadClick);
}

void TfrmMain::categoryManageClick() {
    frmCategory->exec();
}

void TfrmMain::projectDownloadClick() {
    frmPrjDownload->exec();
    // The dialog names a project only when the operator chose to open one.
    const QString path = frmPrjDownload->openFileEdit->text();
    if (!path.trimmed().isEmpty())
        LoadProject(path);
}

void TfrmMain::projectUploadClick() {
    // Nothing to upload before a project is open (the command is disabled then too).
    const int method = project.GetMethod();
    if (method < 0)
        return;
    // Only the captions of the project's own method count: the panels of the other
    // methods are hidden and hold nothing of this project.
    const QStringList captions = parameterPanel->ButtonCaptions(method);
    for (const QString& caption : captions) {
        if (caption.trimmed().isEmpty()) {
            ShowMessage("IDS_548", UiServices::Kind::Error);
            return;
        }
    }
    // The dialog of an earlier upload is not used again.
    frmPrjUpload.Reset();
    TfrmPrjUpload* dialog = frmPrjUpload.Get();
    // What is sent stays the training buttons and their count, as the service expects them
    // with every upload, whatever the method.
    dialog->BtnCapComboBox->clear();
    dialog->BtnCapComboBox->addItems(parameterPanel->TrainingCaptionRows());
    if (projectModified)
        actFileSavePrjExecute();
    if (projectModified)
        return;
    // Filled after the save, so the dialog shows the file the save wrote.
    dialog->ProjectFileLbl->setText(project.GetFileName());
    dialog->ProjectTitleLbl->setText(project.GetGeneral()->title);
    dialog->InsEdit->setPlainText(parameterPanel->InstructionText());
    dialog->ButtonNum->setText(parameterPanel->TrainingButtonCountText());
    dialog->exec();
}
