// The main window's frame: menus, actions, the tool bar, the status bar and the panel
// containers that the editors fill.
#include "ActionLink.h"
#include "FormParts.h"
#include "MainUnit.h"
#include "PanelStatusBar.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Texts come with the window's relabel pass.
QAction* MakeAction(QObject* parent, const char* name) {
    // Parented to parent, so Qt deletes the action with it; only the object name is set, and with
    // the window as parent it is one of the direct children that CreateForm's shortcut loop adds
    // to the window.
    auto* action = new QAction(parent);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

// A menu item of its own name that stands for an action.
QAction* MakeItem(QMenu* menu, const char* name, QAction* action) {
    // The item is a QAction of its own, owned by the menu and named apart from the action it
    // stands for; LinkToAction ties the two, and the item is returned so that a caller can hide it
    // without touching the shared action.
    auto* item = new QAction(menu);
    item->setObjectName(QString::fromLatin1(name));
    LinkToAction(item, action);
    menu->addAction(item);
    return item;
}

// The menu is only made and named; the caller places it with addMenu or setMenu.
QMenu* MakeMenu(QWidget* parent, const char* name) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QString::fromLatin1(name));
    return menu;
}

// A panel frame with its title bar (title, panel button, close button) as the first item
// of its vertical layout.
QFrame* MakePanel(QWidget* parent, const char* name, const char* titleName, QWidget*& title,
                  const char* buttonName, QToolButton*& button, const char* closeName, QToolButton*& close) {
    // The title, button and close arguments are written through, so the caller's members point at
    // the new widgets; whatever the editors add later lands below the title bar in the same
    // layout.
    auto* panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    title = new QWidget(panel);
    title->setObjectName(QString::fromLatin1(titleName));
    title->setAutoFillBackground(true);
    auto* titleLayout = new QHBoxLayout(title);
    titleLayout->setContentsMargins(2, 0, 2, 0);
    button = new QToolButton(title);
    button->setObjectName(QString::fromLatin1(buttonName));
    button->setAutoRaise(true);
    titleLayout->addWidget(button);
    // The stretch keeps the panel button at the left and the close button at the right edge.
    titleLayout->addStretch();
    close = new QToolButton(title);
    close->setObjectName(QString::fromLatin1(closeName));
    close->setAutoRaise(true);
    // The close caption is fixed here, while the panel button's text is set in
    // siLang1ChangeLanguage from the title's text key.
    close->setText(QStringLiteral("×"));
    titleLayout->addWidget(close);
    layout->addWidget(title);
    return panel;
}

} // namespace

void TfrmMain::CreateForm() {
    setWindowTitle(QStringLiteral("Tamvik"));
    resize(1024, 720);

    // The window's own actions; the owners make theirs, and the window places them.
    actPrjAdj = MakeAction(this, "actPrjAdj");
    actPrjLmt = MakeAction(this, "actPrjLmt");
    actPrjPst = MakeAction(this, "actPrjPst");
    for (QAction* a : {actPrjAdj, actPrjLmt, actPrjPst})
        a->setVisible(false);
    actFileOpenPrj = MakeAction(this, "actFileOpenPrj");
    actFileSavePrj = MakeAction(this, "actFileSavePrj");
    actFileSaveAsPrj = MakeAction(this, "actFileSaveAsPrj");
    actFilePrjInfo = MakeAction(this, "actFilePrjInfo");
    actFilePrintStm = MakeAction(this, "actFilePrintStm");
    actFilePrintSdl = MakeAction(this, "actFilePrintSdl");
    actFileExportStm = MakeAction(this, "actFileExportStm");
    actFileExportPrm = MakeAction(this, "actFileExportPrm");
    actFileExportSdl = MakeAction(this, "actFileExportSdl");
    actFileExportQst = MakeAction(this, "actFileExportQst");
    actFileReferStm = MakeAction(this, "actFileReferStm");
    actFileReferPrm = MakeAction(this, "actFileReferPrm");
    actFileReferSdl = MakeAction(this, "actFileReferSdl");
    actFileReferQst = MakeAction(this, "actFileReferQst");
    actViewSdl = MakeAction(this, "actViewSdl");
    actViewSdl->setCheckable(true);
    actViewSdl->setChecked(true);
    actOptSetting = MakeAction(this, "actOptSetting");
    // Made before the menus because the window needs its ListenCommand for the command lists at
    // the end; its controls come later, in CreateEditorControls.
    scheduleEditor =
        std::make_unique<ScheduleEditor>(Shared(), static_cast<ScheduleEditor::Host&>(*this), *auditionOwner);
    // Only the window's direct children are found, which takes in the actions made above; menu
    // items belong to their menus and stay out.
    for (QAction* a : findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly))
        addAction(a); // shortcuts work without a menu
    // These commands come from the audition, launcher, results, online and output owners, which
    // must already exist when CreateForm runs; the menus place them but do not own them.
    QAction* actExecShow = launcher->ShowCommand();
    QAction* actExecQst = launcher->QuestionnaireCommand();
    QAction* actExecResult = results->Command();
    QAction* categoryManage = online->CategoryCommand();
    QAction* projectUpload = online->UploadCommand();
    QAction* projectDownload = online->DownloadCommand();

    // Menus.
    mnuMain = new QMenuBar(this);
    mnuMain->setObjectName(QStringLiteral("mnuMain"));
    setMenuBar(mnuMain);

    mnuFile = MakeMenu(this, "mnuFile");
    mnuFileNewPrj = MakeMenu(mnuFile, "mnuFileNewPrj");
    // The parameter panel's New commands go in front of these once it is made.
    mnuFileNewPrj->addActions({actPrjAdj, actPrjLmt, actPrjPst});
    mnuFile->addMenu(mnuFileNewPrj);
    mnuFileOpenPrj = MakeItem(mnuFile, "mnuFileOpenPrj", actFileOpenPrj);
    mnuFileSavePrj = MakeItem(mnuFile, "mnuFileSavePrj", actFileSavePrj);
    mnuFileSaveAsPrj = MakeItem(mnuFile, "mnuFileSaveAsPrj", actFileSaveAsPrj);
    mnuFile->addSeparator();
    mnuFilePrjInfo = MakeItem(mnuFile, "mnuFilePrjInfo", actFilePrjInfo);
    mnuFile->addSeparator();
    mnuFileRefer = MakeMenu(mnuFile, "mnuFileRefer");
    MakeItem(mnuFileRefer, "mnuFileReferStm", actFileReferStm);
    MakeItem(mnuFileRefer, "mnuFileReferPrm", actFileReferPrm);
    MakeItem(mnuFileRefer, "mnuFileReferSdl", actFileReferSdl);
    // The questionnaire import is not offered in the menu.
    MakeItem(mnuFileRefer, "mnuFileReferQst", actFileReferQst)->setVisible(false);
    mnuFile->addMenu(mnuFileRefer);
    mnuFileExport = MakeMenu(mnuFile, "mnuFileExport");
    // The three exports are added as the shared actions themselves, not as items; only the
    // questionnaire export gets an item of its own, so that it can be hidden while
    // actFileExportQst keeps its window shortcut and its connection.
    mnuFileExport->addActions({actFileExportStm, actFileExportPrm, actFileExportSdl});
    mnuFileExportQst = MakeItem(mnuFileExport, "mnuFileExportQst", actFileExportQst);
    mnuFileExportQst->setVisible(false);
    mnuFile->addMenu(mnuFileExport);
    mnuFilePrint = MakeMenu(mnuFile, "mnuFilePrint");
    mnuFilePrint->addActions({actFilePrintStm, actFilePrintSdl});
    mnuFile->addMenu(mnuFilePrint);
    // Print setting and exit are plain menu entries without a shared action; ConnectListExport
    // connects the print setting to mnuFilePrintSettingClick.
    mnuFilePrintSetting = mnuFile->addAction(QString());
    mnuFilePrintSetting->setObjectName(QStringLiteral("mnuFilePrintSetting"));
    mnuFile->addSeparator();
    mnuFile->addActions({categoryManage, projectUpload, projectDownload});
    mnuFile->addSeparator();
    mnuFileExit = mnuFile->addAction(QString());
    mnuFileExit->setObjectName(QStringLiteral("mnuFileExit"));
    mnuMain->addMenu(mnuFile);

    mnuEdit = MakeMenu(this, "mnuEdit");
    mnuStimulus = MakeMenu(mnuEdit, "mnuStimulus");
    mnuSchedule = MakeMenu(mnuEdit, "mnuSchedule");
    mnuEdit->addMenu(mnuStimulus);
    mnuEdit->addMenu(mnuSchedule);
    mnuMain->addMenu(mnuEdit);

    mnuView = MakeMenu(this, "mnuView");
    mnuViewSdl = MakeItem(mnuView, "mnuViewSdl", actViewSdl);
    mnuViewPlayCtrl = MakeItem(mnuView, "mnuViewPlayCtrl", auditionOwner->ViewCommand());
    mnuViewLanguage = MakeMenu(mnuView, "mnuViewLanguage");
    // Tag 1 is Japanese and tag 2 English; mnuViewLangMUIClick reads the tag back, taking 1 as
    // Japanese and any other value as English, and checks only the clicked item, since the two are
    // in no exclusive group.
    for (int tag = 1; tag <= 2; ++tag) {
        QAction* item = mnuViewLanguage->addAction(QString());
        item->setObjectName(tag == 1 ? QStringLiteral("mnuViewLanguageJapanese")
                                     : QStringLiteral("mnuViewLanguageEnglish"));
        item->setCheckable(true);
        item->setData(tag);
    }
    mnuView->addMenu(mnuViewLanguage);
    mnuMain->addMenu(mnuView);

    mnuExec = MakeMenu(this, "mnuExec");
    mnuExec->addActions({actExecShow, actExecQst});
    mnuExecResult = MakeItem(mnuExec, "mnuExecResult", actExecResult);
    mnuMain->addMenu(mnuExec);

    mnuOption = MakeMenu(this, "mnuOption");
    mnuOption->addActions({actOptSetting, outputOwner->ChannelOrderCommand()});
    mnuMain->addMenu(mnuOption);

    mnuHelp = MakeMenu(this, "mnuHelp");
    mnuVersion = mnuHelp->addAction(QString());
    mnuVersion->setObjectName(QStringLiteral("mnuVersion"));
    mnuMain->addMenu(mnuHelp);

    // The frame: tool bar above the splitters.
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("pnlClient"));
    auto* centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(0);
    setCentralWidget(central);

    tlbToolBar = new QWidget(central);
    tlbToolBar->setObjectName(QStringLiteral("tlbToolBar"));
    auto* toolLayout = new QHBoxLayout(tlbToolBar);
    toolLayout->setContentsMargins(2, 2, 2, 2);
    tbtnFileNewPrj = MakeTextToolButton(tlbToolBar, "tbtnFileNewPrj");
    tbtnFileNewPrj->setMenu(mnuFileNewPrj);
    // MenuButtonPopup keeps the button's own press apart from the arrow that opens the New menu,
    // while InstantPopup on the print button opens its menu on any press.
    tbtnFileNewPrj->setPopupMode(QToolButton::MenuButtonPopup);
    tbtnFileOpenPrj = MakeTextToolButton(tlbToolBar, "tbtnFileOpenPrj");
    LinkToAction(tbtnFileOpenPrj, actFileOpenPrj);
    tbtnFileSavePrj = MakeTextToolButton(tlbToolBar, "tbtnFileSavePrj");
    LinkToAction(tbtnFileSavePrj, actFileSavePrj);
    tbtnFilePrint = MakeTextToolButton(tlbToolBar, "tbtnFilePrint");
    tbtnFilePrint->setMenu(mnuFilePrint);
    tbtnFilePrint->setPopupMode(QToolButton::InstantPopup);
    tbtnResult = MakeTextToolButton(tlbToolBar, "tbtnResult");
    LinkToAction(tbtnResult, actExecResult);
    proDownloadTbn = MakeTextToolButton(tlbToolBar, "proDownloadTbn");
    // Connected by hand rather than through LinkToAction; FollowAction further down gives it the
    // action's state.
    connect(proDownloadTbn, &QToolButton::clicked, projectDownload, &QAction::trigger);
    toolLayout->addStretch();
    centralLayout->addWidget(tlbToolBar);

    sptHor = new QSplitter(Qt::Horizontal, central);
    sptHor->setObjectName(QStringLiteral("sptHor"));
    // Stretch factor 1 gives the splitters all the height the tool bar leaves; ArrangeShownLayout
    // later splits them in halves, so a central width of 1001 gives 500 to the left side and 501
    // to the schedule.
    centralLayout->addWidget(sptHor, 1);
    pnlLeft = new QWidget(sptHor);
    pnlLeft->setObjectName(QStringLiteral("pnlLeft"));
    auto* leftLayout = new QVBoxLayout(pnlLeft);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    sptVer = new QSplitter(Qt::Vertical, pnlLeft);
    sptVer->setObjectName(QStringLiteral("sptVer"));
    leftLayout->addWidget(sptVer);
    pnlStimulus = MakePanel(sptVer, "pnlStimulus", "pnlStmTitle", pnlStmTitle, "sbtnStimulus", sbtnStimulus,
                            "sbtnStmClose", sbtnStmClose);
    pnlParameter = MakePanel(sptVer, "pnlParameter", "pnlPrmTitle", pnlPrmTitle, "sbtnParameter",
                             sbtnParameter, "sbtnPrmClose", sbtnPrmClose);
    // Added in this order, the stimulus panel sits above the parameter panel; the schedule panel
    // goes to the right of pnlLeft.
    sptVer->addWidget(pnlStimulus);
    sptVer->addWidget(pnlParameter);
    pnlSchedule = MakePanel(sptHor, "pnlSchedule", "pnlSdlTitle", pnlSdlTitle, "sbtnSchedule", sbtnSchedule,
                            "sbtnSdlClose", sbtnSdlClose);
    sptHor->addWidget(pnlLeft);
    sptHor->addWidget(pnlSchedule);

    // Four panels, 0 to 3: siLang1ChangeLanguage writes title, user and comment into 1 to 3, and
    // ArrangeShownLayout sizes 0 to 2, so a 1000-pixel bar gets 250, 200 and 200 with the rest
    // left to panel 3.
    stbInformation = new PanelStatusBar(4, this);
    stbInformation->setObjectName(QStringLiteral("stbInformation"));
    setStatusBar(stbInformation);

    // Buttons with a click handler or a menu of their own still show their command's state.
    FollowAction(tbtnFileNewPrj, mnuFileNewPrj->menuAction());
    FollowAction(tbtnFilePrint, mnuFilePrint->menuAction());
    FollowAction(proDownloadTbn, projectDownload);

    // Needs the schedule editor made above. Both lists are only filled here; an action may be in
    // both, such as actFileSaveAsPrj, and idleCommands takes the four submenus through their
    // menuAction.
    QAction* actSdlListListen = scheduleEditor->ListenCommand();
    projectCommands = {actExecShow,      actFilePrjInfo,   actSdlListListen, actFileSaveAsPrj,
                       actFilePrintStm,  actFilePrintSdl,  actFileExportStm, actFileExportPrm,
                       actFileExportSdl, actFileExportQst, actFileReferStm,  actFileReferPrm,
                       actFileReferSdl,  actFileReferQst,  projectUpload};
    idleCommands = {actFileOpenPrj,
                    actFileSavePrj,
                    actFileSaveAsPrj,
                    actFilePrjInfo,
                    projectDownload,
                    projectUpload,
                    categoryManage,
                    mnuFilePrintSetting,
                    mnuVersion,
                    mnuFileExit,
                    actFilePrintStm,
                    actFilePrintSdl,
                    actFileExportStm,
                    actFileExportPrm,
                    actFileExportSdl,
                    actFileExportQst,
                    actFileReferStm,
                    actFileReferPrm,
                    actFileReferSdl,
                    actFileReferQst,
                    actSdlListListen,
                    outputOwner->ChannelOrderCommand(),
                    actExecShow,
                    actExecQst,
                    actExecResult,
                    actOptSetting,
                    mnuStimulus->menuAction(),
                    mnuSchedule->menuAction(),
                    mnuFileNewPrj->menuAction(),
                    mnuFilePrint->menuAction()};
}
