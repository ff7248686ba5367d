// The result window: its layout, texts, showing, view switching and close notice.
#include "ResultUnit.h"

#include "ActionLink.h"
#include "CountEditor.h"
#include "Cproject.h"
#include "FlowLayout.h"
#include "Named.h"
#include "ResultGrid.h"
#include "RstDlgUnit.h"
#include "StringGrid.h"
#include "TextTable.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Every text of the window is looked up here under the "TfrmResult" section, so rerunning Relabel
// after a language change picks up the new texts.
QString Caption(const QString& key) {
    return TextTable::Instance().Text(QStringLiteral("TfrmResult"), key);
}

// Makes a named label, places it in the given grid cell and returns it, so the caller keeps a
// pointer for later text updates.
QLabel* AddLabel(QWidget* parent, QGridLayout* grid, const char* name, int row, int col) {
    auto* label = Named(new QLabel(parent), name);
    grid->addWidget(label, row, col);
    return label;
}

// A tool button shows its action's icon text, which Qt makes of the text without its '&'
// (and without "..."): the button would show its letter as "(E)" in Japanese, not at all in
// English, and take no Alt+letter in either. The icon text follows the text with its letter.
void KeepLetterOnButtons(QAction* action) {
    // The comparison ends the loop: setting the icon text emits QAction::changed again, which runs
    // this lambda once more and finds the label already equal.
    const auto follow = [action] {
        const QString label = QString(action->text()).remove(QStringLiteral("...")).trimmed();
        if (action->iconText() != label)
            action->setIconText(label);
    };
    // Applied once now so the button starts out showing its letter, before any later change of the
    // text.
    follow();
    // Later relabelling, such as on a language change, also reaches the icon text; `action` as the
    // context object ends the connection with the action.
    QObject::connect(action, &QAction::changed, action, follow);
}

} // namespace

// Qt::Window makes this a top-level window of its own even though it has an owner.
TfrmResult::TfrmResult(QWidget* owner) : QMainWindow(owner, Qt::Window) {
    setObjectName(QStringLiteral("frmResult"));
    resize(792, 566);
    // The widgets used by the lines below are created here, so the layout must be built first.
    BuildLayout();
    // Creation: the link on, the detail pages shown.
    tbtnOtherListVisible->setChecked(true);
    pgeOtherList->setCurrentWidget(shtStimulus);
    // Settles which commands are enabled before any project is opened.
    UpdateCommands();
    connect(&TextTable::Instance(), &TextTable::languageChanged, this, &TfrmResult::Relabel);
    // The connection above covers later language changes; this call sets the first texts.
    Relabel();
}

TfrmResult::~TfrmResult() {
    // The children go before this object's connections do; focus leaving them must not
    // reach the destroyed actions.
    disconnect(m_focusWatch);
}

// ResultTotals and ResultExportCommands are created before their action, menu, panel and grid are
// used below: totals->Command() by the tool bar and the context menu, BuildPanel once
// pnlDetailData exists, and Grid() in SetGrids.
void TfrmResult::BuildLayout() {
    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    setCentralWidget(client);

    pnlToolBar = Named(new QWidget(client), "pnlToolBar");
    auto* toolLayout = new QHBoxLayout(pnlToolBar);
    toolLayout->setContentsMargins(2, 2, 2, 2);
    // The two view buttons are checkable; sbtnExecClick and sbtnQuestionClick keep exactly one of
    // them checked.
    auto makeViewButton = [&](QToolButton*& button, const char* name) {
        button = Named(new QToolButton(pnlToolBar), name);
        button->setCheckable(true);
        button->setAutoRaise(true);
        toolLayout->addWidget(button);
    };
    makeViewButton(sbtnExec, "sbtnExec");
    makeViewButton(sbtnQuestion, "sbtnQuestion");
    // The commands wrap on to a second line where the window is too narrow for one: each
    // stays a button of its own, none hides behind an overflow menu.
    tlbToolBar = Named(new QWidget(pnlToolBar), "tlbToolBar");
    auto* commandsLayout = new FlowLayout(tlbToolBar);
    commandsLayout->setContentsMargins(0, 0, 0, 0);
    commandsLayout->setSpacing(1);
    // A fixed 8-pixel spacer separates groups of commands in the flow layout; the Fixed horizontal
    // policy keeps it from stretching.
    const auto addGap = [commandsLayout] {
        constexpr int kGroupGap = 8;
        commandsLayout->addItem(new QSpacerItem(kGroupGap, 0, QSizePolicy::Fixed, QSizePolicy::Minimum));
    };
    // Stretch 1 gives the command area all remaining width; AlignTop keeps the wrapped lines
    // starting at the top of the bar.
    toolLayout->addWidget(tlbToolBar, 1, Qt::AlignTop);
    layout->addWidget(pnlToolBar);

    // Each action is added to the window so its shortcut works while this window is active, even
    // if it sits on no visible button.
    auto makeAction = [&](QAction*& action, const char* name) {
        action = Named(new QAction(this), name);
        addAction(action);
    };
    totals = new ResultTotals(*this, this);
    makeAction(actDelRstList, "actDelRstList");
    makeAction(actDelRstSub, "actDelRstSub");
    makeAction(actDelRstAll, "actDelRstAll");
    makeAction(actPrintSetting, "actPrintSetting");
    exports = new ResultExportCommands(*this, this);
    // The five print commands are made in one loop; their texts come later from Relabel by object
    // name.
    const std::pair<QAction**, const char*> commands[] = {
        {&actPrintRstList, "actPrintRstList"},   {&actPrintRstData, "actPrintRstData"},
        {&actPrintRstTotal, "actPrintRstTotal"}, {&actPrintRstStm, "actPrintRstStm"},
        {&actPrintRstSdl, "actPrintRstSdl"},
    };
    for (const auto& [action, name] : commands)
        makeAction(*action, name);

    tbtnOtherListVisible = Named(new QToolButton(tlbToolBar), "tbtnOtherListVisible");
    tbtnOtherListVisible->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tbtnOtherListVisible->setAutoRaise(true);
    tbtnOtherListVisible->setCheckable(true);
    commandsLayout->addWidget(tbtnOtherListVisible);
    addGap();
    // popPrint's menu action becomes tbtnPrint's default action below; its submenu starts with an
    // empty title that Relabel fills in.
    popPrint = Named(new QMenu(this), "popPrint");
    popPrint->addAction(actPrintRstList);
    popPrint->addAction(actPrintRstData);
    popPrint->addAction(actPrintRstTotal);
    popPrintConnectData = Named(popPrint->addMenu(QString()), "popPrintConnectData");
    popPrintConnectData->addAction(actPrintRstStm);
    popPrintConnectData->addAction(actPrintRstSdl);
    // NoFocus keeps keyboard focus where it was, for example in a grid, when a command button is
    // clicked. KeepLetterOnButtons runs before the button takes the action.
    auto addCommand = [&](QToolButton*& button, const char* name, QAction* action) {
        button = Named(new QToolButton(tlbToolBar), name);
        KeepLetterOnButtons(action);
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        commandsLayout->addWidget(button);
    };
    addCommand(tbtnExport, "tbtnExport", exports->Menu()->menuAction());
    // InstantPopup opens the export menu on any click of the button, not only on its arrow.
    tbtnExport->setPopupMode(QToolButton::InstantPopup);
    addGap();
    addCommand(tbtnPrintSetting, "tbtnPrintSetting", actPrintSetting);
    addCommand(tbtnPrint, "tbtnPrint", popPrint->menuAction());
    tbtnPrint->setPopupMode(QToolButton::InstantPopup);
    addGap();
    addCommand(tbtnDelRstSub, "tbtnDelRstSub", actDelRstSub);
    addCommand(tbtnDelRstList, "tbtnDelRstList", actDelRstList);
    addCommand(tbtnDelRstAll, "tbtnDelRstAll", actDelRstAll);
    addGap();
    addCommand(tbtnTotalRst, "tbtnTotalRst", totals->Command());

    // Experiment view.
    pnlResult = Named(new QWidget(client), "pnlResult");
    auto* resultLayout = new QVBoxLayout(pnlResult);
    resultLayout->setContentsMargins(0, 0, 0, 0);
    // The vertical splitter puts the result list above the detail area.
    sptHor = Named(new QSplitter(Qt::Vertical, pnlResult), "sptHor");
    resultLayout->addWidget(sptHor);
    // Out parameters of TitledPanel; they are reused for each titled panel and kept only for
    // pnlResultData.
    QLabel* title = nullptr;
    QHBoxLayout* titleRow = nullptr;
    pnlResultList = TitledPanel(sptHor, "pnlResultList", title, titleRow);
    asgdRstList = lists.BuildResultList(pnlResultList);
    pnlDetailData = Named(new QWidget(sptHor), "pnlDetailData");
    auto* detailLayout = new QVBoxLayout(pnlDetailData);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    sptVer = Named(new QSplitter(Qt::Horizontal, pnlDetailData), "sptVer");
    detailLayout->addWidget(sptVer);
    BuildDetailPages(sptVer);
    // The totals panel is built hidden into the same layout as the detail splitter, so it can take
    // that place when shown.
    totals->BuildPanel(pnlDetailData);
    // The list gets one part of any extra height and the details two: 300 extra pixels give 100 to
    // the list and 200 to the details.
    sptHor->setStretchFactor(0, 1);
    sptHor->setStretchFactor(1, 2);

    // Questionnaire view.
    pnlQuestion = Named(new QWidget(client), "pnlQuestion");
    auto* questionLayout = new QVBoxLayout(pnlQuestion);
    questionLayout->setContentsMargins(0, 0, 0, 0);
    Splitter1 = Named(new QSplitter(Qt::Vertical, pnlQuestion), "Splitter1");
    questionLayout->addWidget(Splitter1);
    pnlQuestionList = TitledPanel(Splitter1, "pnlQuestionList", title, titleRow);
    asgdQstList = lists.BuildQstList(pnlQuestionList);
    pnlQuestionData = TitledPanel(Splitter1, "pnlQuestionData", title, titleRow);
    asgdQstData = AddResultGrid(pnlQuestionData, "asgdQstData");
    // Both views share the client area with equal stretch.
    layout->addWidget(pnlResult, 1);
    layout->addWidget(pnlQuestion, 1);

    // One context menu, offering totals and the two row deletions, serves all four grids below.
    popRstEdit = Named(new QMenu(this), "popRstEdit");
    popRstEdit->addAction(totals->Command());
    popRstEdit->addSeparator();
    popRstEdit->addAction(actDelRstList);
    popRstEdit->addAction(actDelRstSub);
    // Over the totals none of the menu's commands applies: it offers no menu there.
    for (StringGrid* grid : {asgdRstList, asgdRstData, asgdQstList, asgdQstData}) {
        // CustomContextMenu makes the grid emit customContextMenuRequested with a point in
        // viewport coordinates, hence the mapping from the viewport to global coordinates.
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grid, &QWidget::customContextMenuRequested, this,
                [this, grid](const QPoint& at) { popRstEdit->popup(grid->viewport()->mapToGlobal(at)); });
    }

    connect(sbtnExec, &QToolButton::clicked, this, &TfrmResult::sbtnExecClick);
    connect(sbtnQuestion, &QToolButton::clicked, this, &TfrmResult::sbtnQuestionClick);
    connect(tbtnOtherListVisible, &QToolButton::clicked, this, &TfrmResult::tbtnOtherListVisibleClick);
    // ResultIndexOfRow gives a negative index for a row that stands for no result, and then the
    // pages keep what they showed.
    connect(asgdRstList, &StringGrid::currentCellChanged, this, [this](int, int row) {
        const int index = ResultIndexOfRow(row);
        if (index >= 0)
            ShowPagesOfResult(index);
    });
    connect(asgdQstList, &StringGrid::currentCellChanged, this, [this](int, int row) {
        const int index = QstResultIndexOfRow(row);
        if (index >= 0)
            FillQstResultData(index);
    });
    // The export commands get every grid they can write out, including the totals grid.
    exports->SetGrids(
        {asgdRstList, asgdRstData, asgdQstList, asgdQstData, totals->Grid(), asgdStmData, asgdSdlData});
    // Runs last, once all widgets and actions it wires exist.
    BuildCommands();
}

// Builds three tabs (stimulus grid, execution parameters, schedule grid) and then the result data
// panel next to them in the same splitter, `parent`.
void TfrmResult::BuildDetailPages(QWidget* parent) {
    pnlOtherData = Named(new QWidget(parent), "pnlOtherData");
    auto* otherLayout = new QVBoxLayout(pnlOtherData);
    otherLayout->setContentsMargins(0, 0, 0, 0);
    pgeOtherList = Named(new QTabWidget(pnlOtherData), "pgeOtherList");
    otherLayout->addWidget(pgeOtherList);

    shtStimulus = Named(new QWidget(pgeOtherList), "shtStimulus");
    shtStimulus->setLayout(new QVBoxLayout);
    asgdStmData = AddResultGrid(shtStimulus, "asgdStmData");
    pgeOtherList->addTab(shtStimulus, QString());

    // With widgetResizable the content follows the area's width and scrolls only when it is taller
    // than the area.
    shtExecPrm = Named(new QScrollArea(pgeOtherList), "shtExecPrm");
    shtExecPrm->setWidgetResizable(true);
    auto* content = new QWidget(shtExecPrm);
    auto* contentLayout = new QVBoxLayout(content);
    auto* pnlExplain = Named(new QWidget(content), "pnlExplain");
    auto* explainLayout = new QVBoxLayout(pnlExplain);
    explainLayout->setContentsMargins(0, 0, 0, 0);
    pnlExplainLabel = Named(new QLabel(pnlExplain), "pnlExplainLabel");
    memExplain = Named(new QPlainTextEdit(pnlExplain), "memExplain");
    memExplain->setReadOnly(true);
    explainLayout->addWidget(pnlExplainLabel);
    explainLayout->addWidget(memExplain);
    contentLayout->addWidget(pnlExplain);
    pnlExecPrmBtns = Named(new QWidget(content), "pnlExecPrmBtns");
    auto* buttonsLayout = new QVBoxLayout(pnlExecPrmBtns);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    auto* pnlBtnNum = Named(new QWidget(pnlExecPrmBtns), "pnlBtnNum");
    auto* numLayout = new QGridLayout(pnlBtnNum);
    lblBtnNum = AddLabel(pnlBtnNum, numLayout, "lblBtnNum", 0, 0);
    lblBtnNumValue = AddLabel(pnlBtnNum, numLayout, "lblBtnNumValue", 0, 1);
    lblSdmExpressNum = AddLabel(pnlBtnNum, numLayout, "lblSdmExpressNum", 1, 0);
    lblSdmExpressNumValue = AddLabel(pnlBtnNum, numLayout, "lblSdmExpressNumValue", 1, 1);
    buttonsLayout->addWidget(pnlBtnNum);
    auto* pnlBtnGrid = Named(new QWidget(pnlExecPrmBtns), "pnlBtnGrid");
    pnlBtnGrid->setLayout(new QVBoxLayout);
    lblBtnCaption = Named(new QLabel(pnlBtnGrid), "lblBtnCaption");
    pnlBtnGrid->layout()->addWidget(lblBtnCaption);
    asgdButtons = AddResultGrid(pnlBtnGrid, "asgdButtons");
    // Header cells are centred; body cells are centred horizontally at the top. With one fixed row
    // and one fixed column, cell (0,3) is centred and cell (2,3) is top-aligned.
    asgdButtons->getAlignment = [this](int col, int row) -> Qt::Alignment {
        return col < asgdButtons->FixedCols() || row < asgdButtons->FixedRows()
                   ? Qt::AlignCenter
                   : Qt::AlignHCenter | Qt::AlignTop;
    };
    buttonsLayout->addWidget(pnlBtnGrid);
    contentLayout->addWidget(pnlExecPrmBtns);
    grpOption = Named(new QGroupBox(content), "grpOption");
    auto* optionLayout = new QGridLayout(grpOption);
    lblPlayIndicator = AddLabel(grpOption, optionLayout, "lblPlayIndicator", 0, 0);
    lblPlayIndValue = AddLabel(grpOption, optionLayout, "lblPlayIndValue", 0, 1);
    lblJudgeIndicator = AddLabel(grpOption, optionLayout, "lblJudgeIndicator", 1, 0);
    lblJudgeIndValue = AddLabel(grpOption, optionLayout, "lblJudgeIndValue", 1, 1);
    lblCorrectIndicator = AddLabel(grpOption, optionLayout, "lblCorrectIndicator", 2, 0);
    lblCorrectIndValue = AddLabel(grpOption, optionLayout, "lblCorrectIndValue", 2, 1);
    lblYellowIndicator = AddLabel(grpOption, optionLayout, "lblYellowIndicator", 3, 0);
    lblYellowIndValue = AddLabel(grpOption, optionLayout, "lblYellowIndValue", 3, 1);
    lblBtnDirection = AddLabel(grpOption, optionLayout, "lblBtnDirection", 4, 0);
    lblBtnDirecValue = AddLabel(grpOption, optionLayout, "lblBtnDirecValue", 4, 1);
    contentLayout->addWidget(grpOption);
    // The stretch keeps the sections packed at the top when the page is taller than its content.
    contentLayout->addStretch();
    shtExecPrm->setWidget(content);
    pgeOtherList->addTab(shtExecPrm, QString());

    shtSchedule = Named(new QWidget(pgeOtherList), "shtSchedule");
    shtSchedule->setLayout(new QVBoxLayout);
    asgdSdlData = AddResultGrid(shtSchedule, "asgdSdlData");
    pgeOtherList->addTab(shtSchedule, QString());
    connect(pgeOtherList, &QTabWidget::currentChanged, this, &TfrmResult::pgeOtherListChange);

    QLabel* title = nullptr;
    QHBoxLayout* titleRow = nullptr;
    // Made in `parent`, the detail splitter, so it sits beside the tab pages. Its title label is
    // kept for later use, and its title row holds the link buttons.
    pnlResultData = TitledPanel(parent, "pnlResultData", title, titleRow);
    pnlResultDataTitle = title;
    sbtnLink = Named(new QToolButton(pnlResultData), "sbtnLink");
    sbtnUnLink = Named(new QToolButton(pnlResultData), "sbtnUnLink");
    for (QToolButton* button : {sbtnLink, sbtnUnLink}) {
        button->setAutoRaise(true);
        titleRow->addWidget(button);
    }
    asgdRstData = AddResultGrid(pnlResultData, "asgdRstData");
    // Body cells of the result data are aligned right and bottom, header cells centred.
    asgdRstData->getAlignment = [this](int col, int row) -> Qt::Alignment {
        return col < asgdRstData->FixedCols() || row < asgdRstData->FixedRows()
                   ? Qt::AlignCenter
                   : Qt::AlignRight | Qt::AlignBottom;
    };
    connect(sbtnLink, &QToolButton::clicked, this, &TfrmResult::sbtnLinkClick);
    connect(sbtnUnLink, &QToolButton::clicked, this, &TfrmResult::sbtnUnLinkClick);
    // Called both ways with the grids swapped, so the link runs from each grid to the other.
    FollowScroll(asgdRstData, asgdSdlData);
    FollowScroll(asgdSdlData, asgdRstData);
}

// Texts come from Caption keyed mostly by object name: ".Hint" for tooltips, ".Title" for panel
// titles. Buttons with a default action take their text from that action.
void TfrmResult::Relabel() {
    setWindowTitle(Caption(QStringLiteral("Caption")));
    for (QToolButton* button :
         {sbtnExec, sbtnQuestion, tbtnOtherListVisible, tbtnPrintSetting, tbtnDelRstAll})
        button->setText(Caption(button->objectName()));
    popPrint->setTitle(Caption(QStringLiteral("popPrint")));
    totals->Relabel();
    for (QAction* action : {actDelRstList, actDelRstSub}) {
        action->setText(Caption(action->objectName()));
        action->setToolTip(Caption(action->objectName() + QStringLiteral(".Hint")));
    }
    actDelRstAll->setText(Caption(QStringLiteral("tbtnDelRstAll")));
    actPrintSetting->setText(Caption(QStringLiteral("tbtnPrintSetting")));
    for (QAction* action :
         {actPrintRstList, actPrintRstData, actPrintRstTotal, actPrintRstStm, actPrintRstSdl})
        action->setText(Caption(action->objectName()));
    exports->Relabel();
    popPrintConnectData->setTitle(Caption(QStringLiteral("popPrintConnectData")));
    // Relies on TitledPanel having named each title label after its panel plus "Title"; findChild
    // finds it by that name.
    for (QWidget* panel : {pnlResultList, pnlResultData, pnlQuestionList, pnlQuestionData})
        panel->findChild<QLabel*>(panel->objectName() + QStringLiteral("Title"))
            ->setText(Caption(panel->objectName() + QStringLiteral(".Title")));
    // indexOf finds each tab by its page, so the tab order does not matter.
    pgeOtherList->setTabText(pgeOtherList->indexOf(shtStimulus), Caption(QStringLiteral("shtStimulus")));
    pgeOtherList->setTabText(pgeOtherList->indexOf(shtExecPrm), Caption(QStringLiteral("shtExecPrm")));
    pgeOtherList->setTabText(pgeOtherList->indexOf(shtSchedule), Caption(QStringLiteral("shtSchedule")));
    pnlExplainLabel->setText(Caption(QStringLiteral("pnlExplain.Label")));
    grpOption->setTitle(Caption(QStringLiteral("grpOption")));
    for (QLabel* label : {lblPlayIndicator, lblJudgeIndicator, lblCorrectIndicator, lblYellowIndicator,
                          lblBtnDirection, lblSdmExpressNum})
        label->setText(Caption(label->objectName()));
    sbtnLink->setText(Caption(QStringLiteral("sbtnLink")));
    sbtnUnLink->setText(Caption(QStringLiteral("sbtnUnLink")));
}

// Gives -1 without a project, or when the current row's index is not below the response count.
// With 3 responses, index 3 gives -1.
int TfrmResult::CurrentResult() const {
    const int index = ResultIndexOfRow(asgdRstList->Row());
    return project && index < project->GetResponseCount() ? index : -1;
}

// The list separator avoids the decimal separator. A locale with ',' as its decimal point gets ';'
// between fields; otherwise ',' is used.
ResultFormat TfrmResult::Format() const {
    ResultFormat format;
    const QLocale locale;
    const QString point = locale.decimalPoint();
    format.decimalSeparator = point.isEmpty() ? QLatin1Char('.') : point.at(0);
    format.listSeparator = format.decimalSeparator == QLatin1Char(',') ? QLatin1Char(';') : QLatin1Char(',');
    format.textSubjectIds = textSubjectIds;
    QString time = locale.timeFormat(QLocale::LongFormat);
    // In Qt time formats 't' stands for the time zone. It is removed and the leftover space
    // trimmed, so "HH:mm:ss t" becomes "HH:mm:ss".
    time.remove(QLatin1Char('t'));
    format.dateTimeFormat = locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') + time.trimmed();
    format.texts = [](const QString& key) { return Caption(key); };
    return format;
}

void TfrmResult::Open(const Opening& opening) {
    project = opening.project;
    textSubjectIds = opening.textSubjectIds;
    subjectDbPath = opening.subjectDbPath;
    // A project with responses opens on the experiment view; otherwise, or without a project, it
    // opens on the questionnaire view.
    if (project && project->GetResponseCount() > 0) {
        sbtnExec->setChecked(true);
        sbtnExecClick();
    } else {
        sbtnQuestion->setChecked(true);
        sbtnQuestionClick();
    }
    // The totals panel is closed before showing, so the window starts on the detail pages.
    sbtnCloseClick();
    // show() on a window that is already visible sends no showEvent, so the lists are not refilled
    // then; raise and activateWindow only bring the window forward.
    show();
    raise();
    activateWindow();
}

void TfrmResult::showEvent(QShowEvent* event) {
    // Only a showing of the hidden window fills the lists; a spontaneous show (the
    // window coming back from the task bar) changes nothing.
    if (!event->spontaneous())
        FormShow();
    QMainWindow::showEvent(event);
}

void TfrmResult::changeEvent(QEvent* event) {
    // ActivationChange arrives both when activation is gained and when it is lost; isActiveWindow
    // keeps only the gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
    QMainWindow::changeEvent(event);
}

void TfrmResult::FormShow() {
    if (!project)
        return;
    // Both views are filled at every showing, a view without results too: the project
    // may have changed since, and no row or page of an earlier one may stay behind.
    asgdRstList->clearSelection();
    lists.FillResultList();
    exports->ShowSpssExport(project->GetMethod() == 1);
    // The newest row is made current. With RowCount 5, row 4 is current; with only fixed rows, the
    // index is negative and ShowNoResult clears the pages.
    int last = asgdRstList->RowCount() - 1;
    asgdRstList->SetCurrentCell(0, last);
    int index = ResultIndexOfRow(last);
    if (index >= 0)
        ShowPagesOfResult(index);
    else
        ShowNoResult();

    lists.FillQstResultList();
    last = asgdQstList->RowCount() - 1;
    asgdQstList->SetCurrentCell(0, last);
    index = QstResultIndexOfRow(last);
    if (index >= 0)
        FillQstResultData(index);
    else
        ClearResultGrid(asgdQstData);
    // Sets the selection mode and marks the last row before UpdateCommands reads the selection.
    FormActivate();
    UpdateCommands();
}

void TfrmResult::FormActivate() {
    if (!project)
        return;
    // Method 1 allows one result at a time, so the list takes single selection.
    if (project->GetMethod() == 1) {
        asgdRstList->setSelectionMode(QAbstractItemView::SingleSelection);
        return;
    }
    if (asgdRstList->selectionMode() == QAbstractItemView::ExtendedSelection)
        return; // keeps what the user marked while the window was in the background
    asgdRstList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    asgdRstList->clearSelection();
    const int last = asgdRstList->RowCount() - 1;
    // With only the header row (RowCount 1, FixedRows 1, last 0), nothing is selected.
    if (last >= asgdRstList->FixedRows())
        asgdRstList->selectionModel()->select(asgdRstList->model()->index(last, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// The two view buttons act as a pair. Checking one unchecks the other and sets the view. Clicking
// the checked button again unchecks it, and the second test checks it back, leaving experimentView
// unchanged.
void TfrmResult::sbtnExecClick() {
    if (sbtnExec->isChecked()) {
        sbtnQuestion->setChecked(false);
        experimentView = true;
    }
    if (!sbtnQuestion->isChecked())
        sbtnExec->setChecked(true);
    UpdateCommands();
}

// Mirrors sbtnExecClick with the two buttons swapped.
void TfrmResult::sbtnQuestionClick() {
    if (sbtnQuestion->isChecked()) {
        sbtnExec->setChecked(false);
        experimentView = false;
    }
    if (!sbtnExec->isChecked())
        sbtnQuestion->setChecked(true);
    UpdateCommands();
}

// Reports what changed to whoever listens, and always lets the window close.
void TfrmResult::FormCloseQuery(bool& canClose) {
    emit resultsReported(resultsChanged, deleteAllResponses, deleteAllQuestionnaireResults);
    // Reported once: a later close must not ask again for what was done already.
    resultsChanged = deleteAllResponses = deleteAllQuestionnaireResults = false;
    canClose = true;
}

// Every close is accepted, after the change report.
void TfrmResult::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    FormCloseQuery(canClose);
    event->accept();
}

// Each row reads as the caption "IDS_73" followed by index+1, padded to at least two digits: index
// 0 gives "01", 11 gives "12", 99 gives "100".
void TfrmResult::NumberResultRows() {
    // Each row's index names the result it stands for, whatever the order on screen.
    for (int row = asgdRstList->FixedRows(); row < asgdRstList->RowCount(); ++row) {
        const int index = ResultIndexOfRow(row);
        if (index >= 0)
            asgdRstList->SetCell(0, row,
                                 Caption(QStringLiteral("IDS_73")) +
                                     QStringLiteral("%1").arg(index + 1, 2, 10, QLatin1Char('0')));
    }
}

// The flag is ignored; only the commands' state is refreshed.
void TfrmResult::ShowTotalsView(bool) {
    // The totals take the place of the answers and the detail pages.
    UpdateCommands();
}

bool TfrmResult::DeleteResultOfRow(int displayedRow) {
    // The index is read before deleting, while the row still stands for it.
    const int index = ResultIndexOfRow(displayedRow);
    if (!lists.DeleteResultOfRow(displayedRow))
        return false;
    resultsChanged = true;
    // Keeps m_currentResult on the same result after the deletion. Deleting index 2 makes current
    // 5 into 4, current 2 into -1, and leaves current 1 as it was.
    if (m_currentResult == index)
        m_currentResult = -1;
    else if (m_currentResult > index)
        --m_currentResult;
    return true;
}

// A questionnaire deletion only marks results as changed; it tracks no current index.
bool TfrmResult::DeleteQstResultOfRow(int displayedRow) {
    if (!lists.DeleteQstResultOfRow(displayedRow))
        return false;
    resultsChanged = true;
    return true;
}
