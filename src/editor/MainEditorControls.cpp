// The controls of the stimulus, parameter and schedule panels, their popup menus and the
// connections of the editor's commands.
#include "ActionLink.h"
#include "CardUnit.h"
#include "Cexectable.h"
#include "CountEditor.h"
#include "EditorShared.h"
#include "EditorWiring.h"
#include "MainUnit.h"
#include "Named.h"
#include "PanelControls.h"
#include "ScheduleEditor.h"
#include "StringGrid.h"
#include "TextTable.h"

#include <QAction>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <utility>

namespace {

// Builds a group box with two radio buttons side by side. The box and both buttons are captioned
// by the names they are given, and those same names are passed to Named. A stretch after the pair
// keeps the buttons at the left.
QGroupBox* MakeRadioGroup(QWidget* parent, const char* name, const char* first, QRadioButton*& one,
                          const char* second, QRadioButton*& two) {
    auto* group = Named(new QGroupBox(Caption(QString::fromLatin1(name)), parent), name);
    auto* layout = new QHBoxLayout(group);
    one = Named(new QRadioButton(Caption(QString::fromLatin1(first)), group), first);
    two = Named(new QRadioButton(Caption(QString::fromLatin1(second)), group), second);
    layout->addWidget(one);
    layout->addWidget(two);
    layout->addStretch();
    return group;
}

// Gives an empty page a vertical layout with 2-pixel margins. Callers add widgets through
// page->layout(), which works only because this layout is set here.
QWidget* MakePage(QWidget* parent, const char* name) {
    auto* page = Named(new QWidget(parent), name);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    return page;
}

// The captions of the panels' own controls in the language now active.
void RelabelEditorControls(TfrmMain& w) {
    // The hidden questionnaire tab is relabelled too. Each tab is found by indexOf on its page and
    // captioned by the page's object name.
    for (QWidget* page : {w.shtPrmExplain, w.shtPrmButton, w.shtPrmOption, w.shtPrmQuestion})
        w.pgeParameter->setTabText(w.pgeParameter->indexOf(page), Caption(page->objectName()));
    // Only the panels' own controls: the dialogs below the window have tables of their own.
    QList<QWidget*> controls;
    // Only descendants of the three panels are collected. Widgets elsewhere in the window keep
    // whatever text they have.
    for (QWidget* panel : {w.pnlStimulus, w.pnlParameter, w.pnlSchedule})
        controls += panel->findChildren<QWidget*>();
    // A widget changes only if it matches one kind and its naming rule: a group box whose name
    // starts with "grp", a radio button starting with "rdb", or a label ending in "Label". All
    // other widgets are left untouched.
    for (QWidget* control : controls) {
        const QString name = control->objectName();
        if (auto* group = qobject_cast<QGroupBox*>(control); group && name.startsWith(QLatin1String("grp")))
            group->setTitle(Caption(name));
        else if (auto* radio = qobject_cast<QRadioButton*>(control);
                 radio && name.startsWith(QLatin1String("rdb")))
            radio->setText(Caption(name));
        else if (auto* label = qobject_cast<QLabel*>(control); label && name.endsWith(QLatin1String("Label")))
            label->setText(Caption(name.chopped(5) + QStringLiteral(".Label")));
    }
    // The popup menus are titled by their own object names, as the tabs are.
    for (QMenu* menu : {w.popStmMenu, w.popPrmMenu, w.popQstMenu})
        menu->setTitle(Caption(menu->objectName()));
}

} // namespace

// Builds every panel widget before ConnectEditorActions connects to them. It relies on pnlStimulus
// and pnlParameter already having layouts and on scheduleEditor already existing.
void TfrmMain::CreateEditorControls() {
    // Stimulus panel: the count editor above the list.
    auto* pnlStmNumber = Named(new QWidget(pnlStimulus), "pnlStmNumber");
    auto* stmNumberLayout = new QHBoxLayout(pnlStmNumber);
    stmNumberLayout->setContentsMargins(0, 0, 0, 0);
    stmNumberLayout->addWidget(
        MakeCountRow(pnlStmNumber, "edtStmNumber", "updStmNumber", edtStmNumber, updStmNumber));
    pnlStimulus->layout()->addWidget(pnlStmNumber);
    asgdStimulus = MakeGrid(pnlStimulus, "asgdStimulus", 3, 11, 1);
    // Numbers the data rows from row 1, skipping the header row. Row 1 shows the IDS_6 text
    // followed by "1", row 2 the same text followed by "2", and so on up to the grid's last row.
    for (int row = 1; row < asgdStimulus->RowCount(); ++row)
        asgdStimulus->SetCell(0, row, Ids("IDS_6") + QString::number(row));
    // Column 2 is the only editable one, matching the cellEdited handler, which stores column 2 as
    // a stimulus comment.
    asgdStimulus->canEditCell = [](int col, int) { return col == 2; };
    asgdStimulus->getCellColor = [this](int col, int row, QColor& background, QColor& text) {
        asgdStimulusGetCellColor(col, row, background, text);
    };
    asgdStimulus->isBoldCell = [this](int, int row) { return StimulusRowHighlighted(*this, row); };
    // The grid's popup opens through customContextMenuRequested, which ConnectEditorActions
    // connects only while nothing plays.
    asgdStimulus->setContextMenuPolicy(Qt::CustomContextMenu);
    pnlStimulus->layout()->addWidget(asgdStimulus);

    // Parameter panel.
    pgeParameter = Named(new QTabWidget(pnlParameter), "pgeParameter");
    pnlParameter->layout()->addWidget(pgeParameter);
    shtPrmExplain = MakePage(pgeParameter, "shtPrmExplain");
    memExplain = Named(new QPlainTextEdit(shtPrmExplain), "memExplain");
    memExplain->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    shtPrmExplain->layout()->addWidget(memExplain);
    pgeParameter->addTab(shtPrmExplain, Caption(QStringLiteral("shtPrmExplain")));

    shtPrmButton = MakePage(pgeParameter, "shtPrmButton");
    // The stack shows one page at a time. The order in which the pages are added below fixes each
    // page's index in the stack.
    pgePrmButton = Named(new QStackedWidget(shtPrmButton), "pgePrmButton");
    shtPrmButton->layout()->addWidget(pgePrmButton);
    shtTraining = MakePage(pgePrmButton, "shtTraining");
    shtTraining->layout()->addWidget(
        MakeCountRow(shtTraining, "edtTrnBtnNum", "updTrnBtnNum", edtTrnBtnNum, updTrnBtnNum));
    asgdTrnBtn = MakeGrid(shtTraining, "asgdTrnBtn", 2, 3, 1);
    shtTraining->layout()->addWidget(asgdTrnBtn);
    shtSD = MakePage(pgePrmButton, "shtSD");
    shtSD->layout()->addWidget(MakeCountRow(shtSD, "edtSdmScale", "updSdmScale", edtSdmScale, updSdmScale));
    shtSD->layout()->addWidget(
        MakeCountRow(shtSD, "edtSdmExpressNum", "updSdmExpressNum", edtSdmExpressNum, updSdmExpressNum));
    asgdSdmExpress = MakeGrid(shtSD, "asgdSdmExpress", 3, 6, 1);
    shtSD->layout()->addWidget(asgdSdmExpress);
    shtPair = MakePage(pgePrmButton, "shtPair");
    asgdParBtn = MakeGrid(shtPair, "asgdParBtn", 2, 2, 0);
    // The two captions share the grid's width, which it has only once its page is shown.
    asgdParBtn->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    shtPair->layout()->addWidget(asgdParBtn);
    shtCategory = MakePage(pgePrmButton, "shtCategory");
    shtCategory->layout()->addWidget(MakeCountRow(shtCategory, "edtCatCategoryNum", "updCatCategoryNum",
                                                  edtCatCategoryNum, updCatCategoryNum));
    asgdCatCategory = MakeGrid(shtCategory, "asgdCatCategory", 2, 4, 1);
    shtCategory->layout()->addWidget(asgdCatCategory);
    shtME = MakePage(pgePrmButton, "shtME");
    for (QWidget* page : {shtTraining, shtSD, shtPair, shtCategory, shtME})
        pgePrmButton->addWidget(page);
    pgeParameter->addTab(shtPrmButton, Caption(QStringLiteral("shtPrmButton")));

    shtPrmOption = MakePage(pgeParameter, "shtPrmOption");
    sbxOption = Named(new QScrollArea(shtPrmOption), "sbxOption");
    // Makes the options widget follow the scroll area's size, so the radio groups get the area's
    // width.
    sbxOption->setWidgetResizable(true);
    auto* options = new QWidget(sbxOption);
    auto* optionLayout = new QVBoxLayout(options);
    grpPlayIndicator =
        MakeRadioGroup(options, "grpPlayIndicator", "rdbPlayON", rdbPlayON, "rdbPlayOFF", rdbPlayOFF);
    grpJudgeIndicator =
        MakeRadioGroup(options, "grpJudgeIndicator", "rdbJudgeON", rdbJudgeON, "rdbJudgeOFF", rdbJudgeOFF);
    grpCorrectIndicator = MakeRadioGroup(options, "grpCorrectIndicator", "rdbCorrectON", rdbCorrectON,
                                         "rdbCorrectOFF", rdbCorrectOFF);
    grpYellowIndicator = MakeRadioGroup(options, "grpYellowIndicator", "rdbYellowON", rdbYellowON,
                                        "rdbYellowOFF", rdbYellowOFF);
    grpBtnDirection = MakeRadioGroup(options, "grpBtnDirection", "rdbBtnHr", rdbBtnHr, "rdbBtnVr", rdbBtnVr);
    for (QGroupBox* g :
         {grpPlayIndicator, grpJudgeIndicator, grpCorrectIndicator, grpYellowIndicator, grpBtnDirection})
        optionLayout->addWidget(g);
    optionLayout->addStretch();
    sbxOption->setWidget(options);
    shtPrmOption->layout()->addWidget(sbxOption);
    pgeParameter->addTab(shtPrmOption, Caption(QStringLiteral("shtPrmOption")));

    // The questionnaire page exists for the code that sizes the questionnaire; its tab
    // is never shown.
    shtPrmQuestion = MakePage(pgeParameter, "shtPrmQuestion");
    shtPrmQuestion->layout()->addWidget(
        MakeCountRow(shtPrmQuestion, "edtQstNum", "updQstNum", edtQstNum, updQstNum));
    asgdQuestion = MakeGrid(shtPrmQuestion, "asgdQuestion", 5, 2, 1);
    shtPrmQuestion->layout()->addWidget(asgdQuestion);
    // addTab returns the new tab's index, which is passed straight to setTabVisible to hide it.
    pgeParameter->setTabVisible(
        pgeParameter->addTab(shtPrmQuestion, Caption(QStringLiteral("shtPrmQuestion"))), false);

    // Schedule panel.
    scheduleEditor->CreateControls(pnlSchedule);
    // The schedule editor owns these widgets. Its pointers are copied into the window's own
    // members only after CreateControls has built them.
    const ScheduleEditor::Controls& schedule = scheduleEditor->Widgets();
    asgdSchedule = schedule.asgdSchedule;
    tabSchedule = schedule.tabSchedule;
    edtTabName = schedule.edtTabName;
    edtTrlNumber = schedule.edtTrlNumber;
    updTrlNumber = schedule.updTrlNumber;
    edtPrsNumber = schedule.edtPrsNumber;
    updPrsNumber = schedule.updPrsNumber;
    popSdlAllMenu = schedule.popSdlAllMenu;

    // Popup menus.
    popStmMenu = MakeMenu(this, "popStmMenu");
    MakeItem(popStmMenu, "popStmListListen", actStmListListen);
    MakeItem(popStmMenu, "popStmListShowCard", actStmListShowCard);
    popStmMenu->addSeparator();
    MakeItem(popStmMenu, "popStmListInsRow", actStmListInsRow);
    MakeItem(popStmMenu, "popStmListDelRow", actStmListDelRow);
    popStmMenu->addSeparator();
    MakeItem(popStmMenu, "popStmListClear", actStmListClear);
    MakeItem(popStmMenu, "popStmListSelectAll", actStmListSelectAll);
    popStmMenu->addSeparator();
    // This action is created here with the window as parent, unlike the others the menu items are
    // given.
    actStmListExportWav = Named(new QAction(this), "actStmListExportWav");
    MakeItem(popStmMenu, "popStmListExportWav", actStmListExportWav);

    popPrmMenu = MakeMenu(this, "popPrmMenu");
    popQstMenu = MakeMenu(this, "popQstMenu");
    MakeItem(popQstMenu, "popQstInsRow", actQstInsRow);
    MakeItem(popQstMenu, "popQstDelRow", actQstDelRow);
    // Both menus start with a Tag of 0. popPrmMenu's Tag is overwritten with the sequencer state
    // each time it opens.
    for (QMenu* menu : {popStmMenu, popPrmMenu})
        menu->setProperty("Tag", 0);

    // Cut, copy, paste, undo and batch change of both lists.
    gridClipboard =
        std::make_unique<GridClipboard>(static_cast<GridClipboard::Host&>(*this), *scheduleEditor);
}

// Must run after CreateEditorControls, because every connect below uses the widgets built there.
void TfrmMain::ConnectEditorActions() {
    connect(actStmListListen, &QAction::triggered, this, &TfrmMain::actStmListListenExecute);

    // A comment edited in place reaches the project at once.
    connect(asgdStimulus, &StringGrid::cellEdited, this, [this](int col, int row) {
        CStimuli* stimuli = project.GetStimuli();
        // Only the comment column of rows that hold a stimulus is copied. Grid row r is stimulus r
        // - 1, so row 3 edits stimulus 2. Edits in rows past the count, or in row 0, are ignored.
        if (col != 2 || row < 1 || row > stimuli->GetCount())
            return;
        (*stimuli)[row - 1].comment = asgdStimulus->Cell(col, row);
        SetModified(true);
        // Sets the flag that marks a stimulus undo as available.
        stimulusUndoAvailable = true;
    });
    connect(memExplain, &QPlainTextEdit::textChanged, this, [this] { SetModified(true); });
    for (QRadioButton* r : {rdbPlayON, rdbPlayOFF, rdbJudgeON, rdbJudgeOFF, rdbCorrectON, rdbCorrectOFF,
                            rdbYellowON, rdbYellowOFF, rdbBtnHr, rdbBtnVr})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            // Toggling one button of a pair fires toggled for both. Only the one turning on marks
            // the project modified.
            if (on)
                SetModified(true);
        });

    // Each popup notes the sequencer's state when it opens; the commands follow it.
    connect(popStmMenu, &QMenu::aboutToShow, this, [this] {
        popStmMenuPopup();
        UpdateEditorActions();
    });
    connect(mnuEdit, &QMenu::aboutToShow, this, [this] { UpdateEditorActions(); });
    // The parameter popup keeps the sequencer state in its Tag property rather than in a member.
    connect(popPrmMenu, &QMenu::aboutToShow, this,
            [this] { popPrmMenu->setProperty("Tag", audition().SequencerState()); });
    connect(popQstMenu, &QMenu::aboutToShow, this, [this] {
        // The questionnaire popup's state is stored before UpdateEditorActions, so the
        // questionnaire commands use this opening's state.
        questionMenuState = audition().SequencerState();
        UpdateEditorActions();
    });

    // The grids' popups open only while nothing plays.
    const auto busy = [this] { return audition().IsBusy() || TestRunWindow() != nullptr; };
    connect(asgdStimulus, &QWidget::customContextMenuRequested, this, [this, busy](const QPoint& at) {
        if (!busy())
            popStmMenu->popup(asgdStimulus->viewport()->mapToGlobal(at));
    });

    // Relabels the panels' captions, tabs and menu titles each time the language changes.
    connect(&TextTable::Instance(), &TextTable::languageChanged, this,
            [this] { RelabelEditorControls(*this); });

    // Each part wires its own widgets, all of which CreateEditorControls has already built.
    ConnectCountEditors(*this);
    ConnectStimulusList(*this);
    scheduleEditor->Connect();
    connect(actFilePrintSdl, &QAction::triggered, scheduleEditor.get(),
            &ScheduleEditor::actFilePrintSdlExecute);
    connect(actFileExportSdl, &QAction::triggered, scheduleEditor.get(),
            &ScheduleEditor::actFileExportSdlExecute);
    gridClipboard->Connect();
    ConnectCard(*this);
    ConnectParameterPanel(*this);
    ConnectListExport(*this);
}

// Refreshes the enablement of every group of editor commands. It runs when the stimulus popup, the
// questionnaire popup or the Edit menu opens.
void TfrmMain::UpdateEditorActions() {
    UpdateStimulusActions(*this);
    scheduleEditor->UpdateActions();
    gridClipboard->UpdateActions();
    UpdateCardCommand(*this);
    UpdateQuestionActions(*this);
    UpdateListExportActions(*this);
}
