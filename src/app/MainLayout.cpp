// The main window's language: the relabel pass run at construction and at every switch,
// the language menu, and the layout derived from the shown window's size.
#include "MainUnit.h"

#include "ActionLink.h"
#include "CardUnit.h"
#include "CountEditor.h"
#include "EditorShared.h"
#include "PanelStatusBar.h"
#include "StringGrid.h"
#include "TextTable.h"
#include "WindowTexts.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QSplitter>
#include <QToolButton>

namespace {

const QString kWindow = QStringLiteral("TfrmMain");

} // namespace

void TfrmMain::ConnectLanguage() {
    for (QAction* item : mnuViewLanguage->actions())
        connect(item, &QAction::triggered, this, [this, item] { mnuViewLangMUIClick(item); });
    KeepRelabelled(this, [this] { siLang1ChangeLanguage(); });
}

void TfrmMain::mnuViewLangMUIClick(QAction* item) {
    TextTable::Instance().setLanguage(item->data().toInt() == 1 ? TextTable::Language::Japanese
                                                                : TextTable::Language::English);
    for (QAction* other : mnuViewLanguage->actions())
        other->setChecked(other == item);
}

void TfrmMain::siLang1ChangeLanguage() {
    RelabelChildren(this, kWindow);
    auditionOwner->Relabel();
    sbtnStimulus->setText(TableText(kWindow, QStringLiteral("pnlStmTitle")));
    sbtnParameter->setText(TableText(kWindow, QStringLiteral("pnlPrmTitle")));
    sbtnSchedule->setText(TableText(kWindow, QStringLiteral("pnlSdlTitle")));
    mnuStimulus->setTitle(Ids("IDS_12"));
    mnuSchedule->setTitle(Ids("IDS_16"));
    if (!stimulusList)
        return; // the editors come after the frame

    // Grid headers.
    parameterPanel->Relabel();

    // Status bar.
    const CProjectGeneral* general = project.GetGeneral();
    SetMethodStatus(project.GetMethod());
    stbInformation->SetPanelText(1, Ids("IDS_19") + general->title);
    stbInformation->SetPanelText(2, Ids("IDS_20") + general->user);
    stbInformation->SetPanelText(3, Ids("IDS_21") + general->comment);
    // The card's device line is composed here too; before a project it has none.
    if (TfrmCard* frmCard = stimulusList->Card(); frmCard && !frmCard->DeviceText().isEmpty())
        SetDeviceTextOfCard();

    scheduleEditor->RelabelHeadings();
    stimulusList->Relabel();
}

void TfrmMain::ArrangeShownLayout() {
    // Layout: the left panels take half the width, the stimulus panel half their height.
    const int width = centralWidget()->width();
    sptHor->setSizes({width / 2, width - width / 2});
    const int height = sptVer->height();
    sptVer->setSizes({height / 2, height - height / 2});

    // The stimulus list's data columns share what column 0 leaves of the client width.
    StringGrid* asgdStimulus = stimulusList->Grid();
    const int stimulusCol0 = asgdStimulus->ColWidth(0);
    const int stimulusData = std::max(0, (asgdStimulus->viewport()->width() - stimulusCol0 - 4) / 2);
    asgdStimulus->SetColWidth(1, stimulusData);
    asgdStimulus->SetColWidth(2, stimulusData);

    // Status bar panels: a quarter, a fifth, a fifth, the rest.
    const int barWidth = stbInformation->width();
    stbInformation->SetPanelWidth(0, barWidth / 4);
    stbInformation->SetPanelWidth(1, barWidth / 5);
    stbInformation->SetPanelWidth(2, barWidth / 5);
}
