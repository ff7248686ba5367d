// The parameter panel's pages and controls, their set-up for a method, what the other
// parts of the window read of them, and the File > New commands that choose the method.
#include "ParameterPanel.h"

#include "CountEditor.h"
#include "Cproject.h"
#include "EditorControlParts.h"
#include "EditorShared.h"
#include "MainWindowTexts.h"
#include "Named.h"
#include "ParameterPanelParts.h"
#include "StringGrid.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>
#include <utility>

using MainWindowTexts::Ids;

namespace {

// Writes the texts into header row 0 from column 0 across; an empty QString leaves the fixed
// number column's header blank.
void SetHeaders(StringGrid* grid, std::initializer_list<QString> headers) {
    int col = 0;
    for (const QString& text : headers)
        grid->SetCell(col++, 0, text);
}

// Range and first position of a count editor; a maximum below the minimum is raised to it.
void InitCount(UpDown* upDown, CountEdit* edit, int min, int max, int first) {
    upDown->SetRange(min, max < min ? min : max);
    SetCountQuietly(upDown, edit, first);
}

// Pixel width of the maximum's decimal digits in the grid's font, used to size the fixed number
// column; for a maximum of 10 it measures "10".
int DigitsWidth(const StringGrid* grid, int max) {
    return grid->fontMetrics().horizontalAdvance(QString::number(max));
}

} // namespace

// The window is the QObject parent, so Qt deletes the panel along with the window.
ParameterPanel::ParameterPanel(OwnerContext& context, Host& host, const OperatorLogin& login, QFrame* panel)
    : QObject(context.Window()), context(context), host(host), login(login) {
    QWidget* window = context.Window();
    // The five New commands are checkable so that UpdateMethodCommands can mark the project's
    // method; their order follows method numbers 0 to 4, as the Execute methods pass them.
    for (auto [action, name] : {std::pair{&actPrjTrn, "actPrjTrn"}, std::pair{&actPrjSdm, "actPrjSdm"},
                                std::pair{&actPrjPar, "actPrjPar"}, std::pair{&actPrjCat, "actPrjCat"},
                                std::pair{&actPrjMem, "actPrjMem"}}) {
        *action = Named(new QAction(window), name);
        (*action)->setCheckable(true);
    }
    // CreateControls must run first: ConnectControls connects the grids, counts, radio buttons and
    // actions that it creates, and they are still null before then.
    CreateControls(panel);
    ConnectControls();
}

void ParameterPanel::CreateControls(QFrame* panel) {
    pgeParameter = Named(new QTabWidget(panel), "pgeParameter");
    // The panel must already have a layout, which holds its title; the tab widget goes below it.
    panel->layout()->addWidget(pgeParameter);
    shtPrmExplain = MakeEditorPage(pgeParameter, "shtPrmExplain");
    memExplain = Named(new QPlainTextEdit(shtPrmExplain), "memExplain");
    memExplain->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    shtPrmExplain->layout()->addWidget(memExplain);
    pgeParameter->addTab(shtPrmExplain, EditorCaption(QStringLiteral("shtPrmExplain")));

    shtPrmButton = MakeEditorPage(pgeParameter, "shtPrmButton");
    pgePrmButton = Named(new QStackedWidget(shtPrmButton), "pgePrmButton");
    shtPrmButton->layout()->addWidget(pgePrmButton);
    shtTraining = MakeEditorPage(pgePrmButton, "shtTraining");
    shtTraining->layout()->addWidget(
        MakeCountRow(shtTraining, "edtTrnBtnNum", "updTrnBtnNum", edtTrnBtnNum, updTrnBtnNum));
    asgdTrnBtn = MakeEditorGrid(shtTraining, "asgdTrnBtn", 2, 3, 1);
    shtTraining->layout()->addWidget(asgdTrnBtn);
    shtSD = MakeEditorPage(pgePrmButton, "shtSD");
    shtSD->layout()->addWidget(MakeCountRow(shtSD, "edtSdmScale", "updSdmScale", edtSdmScale, updSdmScale));
    shtSD->layout()->addWidget(
        MakeCountRow(shtSD, "edtSdmExpressNum", "updSdmExpressNum", edtSdmExpressNum, updSdmExpressNum));
    asgdSdmExpress = MakeEditorGrid(shtSD, "asgdSdmExpress", 3, 6, 1);
    shtSD->layout()->addWidget(asgdSdmExpress);
    shtPair = MakeEditorPage(pgePrmButton, "shtPair");
    asgdParBtn = MakeEditorGrid(shtPair, "asgdParBtn", 2, 2, 0);
    // The two captions share the grid's width, which it has only once its page is shown.
    asgdParBtn->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    shtPair->layout()->addWidget(asgdParBtn);
    shtCategory = MakeEditorPage(pgePrmButton, "shtCategory");
    shtCategory->layout()->addWidget(MakeCountRow(shtCategory, "edtCatCategoryNum", "updCatCategoryNum",
                                                  edtCatCategoryNum, updCatCategoryNum));
    asgdCatCategory = MakeEditorGrid(shtCategory, "asgdCatCategory", 2, 4, 1);
    shtCategory->layout()->addWidget(asgdCatCategory);
    shtME = MakeEditorPage(pgePrmButton, "shtME");
    // The stacked pages are added in method order 0 to 4, so SetMethod can pick one by index;
    // shtME gets no controls.
    for (QWidget* page : {shtTraining, shtSD, shtPair, shtCategory, shtME})
        pgePrmButton->addWidget(page);
    pgeParameter->addTab(shtPrmButton, EditorCaption(QStringLiteral("shtPrmButton")));

    shtPrmOption = MakeEditorPage(pgeParameter, "shtPrmOption");
    sbxOption = Named(new QScrollArea(shtPrmOption), "sbxOption");
    // The options widget follows the scroll area's width, so the radio groups scroll only
    // vertically when the page is short.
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
    // The stretch keeps the groups at the top when the page is taller than they are.
    optionLayout->addStretch();
    sbxOption->setWidget(options);
    shtPrmOption->layout()->addWidget(sbxOption);
    pgeParameter->addTab(shtPrmOption, EditorCaption(QStringLiteral("shtPrmOption")));

    // The questionnaire page exists for the code that sizes the questionnaire; its tab
    // is never shown.
    shtPrmQuestion = MakeEditorPage(pgeParameter, "shtPrmQuestion");
    // addTab returns the new tab's index, which is hidden at once; the page stays reachable
    // through QuestionnairePage().
    pgeParameter->setTabVisible(
        pgeParameter->addTab(shtPrmQuestion, EditorCaption(QStringLiteral("shtPrmQuestion"))), false);

    popPrmMenu = MakePopupMenu(context.Window(), "popPrmMenu");
}

// The order is training, SD, pair, category; ConnectControls and UpdateEditors both walk this
// list.
QList<StringGrid*> ParameterPanel::Grids() const {
    return {asgdTrnBtn, asgdSdmExpress, asgdParBtn, asgdCatCategory};
}

// The instruction memo and the four count edit boxes; the grids' in-place editors are not
// included.
QList<QWidget*> ParameterPanel::EditBoxes() const {
    return {memExplain, edtTrnBtnNum, edtSdmScale, edtSdmExpressNum, edtCatCategoryNum};
}

// Each up-down is listed with its edit box, so UpdateEditors enables or disables both halves
// together.
QList<QWidget*> ParameterPanel::CountControls() const {
    return {updTrnBtnNum,     edtTrnBtnNum,     updSdmScale,       edtSdmScale,
            updSdmExpressNum, edtSdmExpressNum, updCatCategoryNum, edtCatCategoryNum};
}

// This only records the run's hold; UpdateEditors still applies the grid edit and the rights, so
// passing true can leave a control disabled.
void ParameterPanel::SetEditorsEnabled(bool enabled) {
    editorsHeld = !enabled;
    UpdateEditors();
}

const QWidget* ParameterPanel::RightsScope() const {
    return pgeParameter;
}

// The granted rights are kept and applied at once; every later UpdateEditors call reuses them.
void ParameterPanel::SetRights(const ControlRights& granted) {
    rights = granted;
    UpdateEditors();
}

void ParameterPanel::UpdateEditors() {
    // A control is on only when both its fact and the rights allow it. For example, during a grid
    // edit the counts stay off even if the rights grant them.
    const auto enable = [this](QWidget* control, bool on) {
        control->setEnabled(on && rights.Enables(control));
    };
    enable(memExplain, !editorsHeld);
    for (QWidget* control : CountControls())
        enable(control, !editorsHeld && !gridEditing);
    enable(sbxOption, !editorsHeld);
    // A run does not disable the grids here; only the rights decide them, and editing is stopped
    // by canEditCell's EditorIdle check.
    for (StringGrid* grid : Grids())
        enable(grid, true);
}

// With maxSdWordPairs 3, the word-pair count ranges over 1..3 and starts at min(5, 3) = 3, so the
// SD grid gets 3 rows.
void ParameterPanel::SetUp(int maxSdWordPairs) {
    InitCount(updTrnBtnNum, edtTrnBtnNum, 1, 10, 2);
    // One caption column follows the fixed number column.
    asgdTrnBtn->SetColCount(asgdTrnBtn->FixedCols() + 1);
    SetHeaders(asgdTrnBtn, {QString(), Ids("IDS_22")});
    asgdTrnBtn->ClearNormalCells();
    // After clearing, the grid grows from no entries to 2, which matches the count editor's first
    // position.
    ResizeParameterGrid(asgdTrnBtn, 0, 2);
    // Column 0 is the digit width of the maximum, 10, plus a 4-pixel margin.
    asgdTrnBtn->SetColWidth(0, DigitsWidth(asgdTrnBtn, 10) + 4);

    InitCount(updSdmScale, edtSdmScale, 3, 13, 5);
    // Arrow steps of 2 from 5 keep the scale at odd values within 3..13: 3, 5, 7, … 13.
    updSdmScale->SetIncrement(2);
    InitCount(updSdmExpressNum, edtSdmExpressNum, 1, maxSdWordPairs, std::min(5, maxSdWordPairs));
    asgdSdmExpress->SetColCount(asgdSdmExpress->FixedCols() + 2);
    SetHeaders(asgdSdmExpress, {QString(), Ids("IDS_23"), Ids("IDS_24")});
    asgdSdmExpress->ClearNormalCells();
    // The count editor's position is used rather than a constant because the first count depends
    // on maxSdWordPairs.
    ResizeParameterGrid(asgdSdmExpress, 0, updSdmExpressNum->Position());
    // This is twice the digit width of maxSdWordPairs, plus 4 pixels.
    asgdSdmExpress->SetColWidth(0, 2 * DigitsWidth(asgdSdmExpress, maxSdWordPairs) + 4);

    // The pair grid has no number column: two caption columns side by side and a single data row
    // below the header.
    asgdParBtn->SetColCount(2);
    asgdParBtn->SetRowCount(asgdParBtn->FixedRows() + 1);
    SetHeaders(asgdParBtn, {Ids("IDS_25"), Ids("IDS_26")});

    InitCount(updCatCategoryNum, edtCatCategoryNum, 2, 10, 3);
    asgdCatCategory->SetColCount(asgdCatCategory->FixedCols() + 1);
    SetHeaders(asgdCatCategory, {QString(), Ids("IDS_22")});
    asgdCatCategory->ClearNormalCells();
    ResizeParameterGrid(asgdCatCategory, 0, 3);
    asgdCatCategory->SetColWidth(0, 2 * DigitsWidth(asgdCatCategory, 10) + 4);

    // The button tab stays hidden until SetMethod chooses a method that has buttons.
    pgeParameter->setTabVisible(pgeParameter->indexOf(shtPrmButton), false);
    pgeParameter->setCurrentWidget(shtPrmExplain);
}

// Reset restores SetUp's first counts, but it sets the word-pair count to 5 directly rather than
// to min(5, maxSdWordPairs).
void ParameterPanel::Reset() {
    memExplain->clear();
    SetCountQuietly(updTrnBtnNum, edtTrnBtnNum, 2);
    asgdTrnBtn->ClearNormalCells();
    ResizeParameterGrid(asgdTrnBtn, 0, 2);
    SetCountQuietly(updSdmScale, edtSdmScale, 5);
    SetCountQuietly(updSdmExpressNum, edtSdmExpressNum, 5);
    asgdSdmExpress->ClearNormalCells();
    ResizeParameterGrid(asgdSdmExpress, 0, 5);
    // Row 1 is the pair grid's single data row; its size is fixed, so only the cells are emptied.
    asgdParBtn->SetCell(0, 1, QString());
    asgdParBtn->SetCell(1, 1, QString());
    SetCountQuietly(updCatCategoryNum, edtCatCategoryNum, 3);
    asgdCatCategory->ClearNormalCells();
    ResizeParameterGrid(asgdCatCategory, 0, 3);
}

void ParameterPanel::SetMethod(int method) {
    // The indicator defaults are set for every method, including numbers outside 0..4.
    for (QRadioButton* r : {rdbPlayON, rdbJudgeON, rdbBtnHr, rdbCorrectOFF, rdbYellowOFF})
        r->setChecked(true);
    if (method >= 0 && method <= 4) {
        QWidget* const pages[] = {shtTraining, shtSD, shtPair, shtCategory, shtME};
        // Method 4 has no button tab. Method 3, the categories, shows the button tab and the
        // direction group and hides the judge, correct and yellow groups.
        pgeParameter->setTabVisible(pgeParameter->indexOf(shtPrmButton), method != 4);
        pgeParameter->setTabVisible(pgeParameter->indexOf(shtPrmOption), true);
        grpBtnDirection->setVisible(method == 3);
        for (QGroupBox* g : {grpJudgeIndicator, grpCorrectIndicator, grpYellowIndicator})
            g->setVisible(method == 0);
        pgePrmButton->setCurrentWidget(pages[method]);
    }
    pgeParameter->setCurrentWidget(shtPrmExplain);
    // The check marks come from context.Project(), not from the argument, so the project must
    // already hold its method.
    UpdateMethodCommands();
}

// After a language change this rewrites the same header cells SetUp filled (column, row 0). Tab
// captions are looked up by object name, so those names must match the caption keys.
void ParameterPanel::Relabel() {
    asgdTrnBtn->SetCell(1, 0, Ids("IDS_22"));
    asgdSdmExpress->SetCell(1, 0, Ids("IDS_23"));
    asgdSdmExpress->SetCell(2, 0, Ids("IDS_24"));
    asgdParBtn->SetCell(0, 0, Ids("IDS_25"));
    asgdParBtn->SetCell(1, 0, Ids("IDS_26"));
    asgdCatCategory->SetCell(1, 0, Ids("IDS_22"));
    for (QWidget* page : {shtPrmExplain, shtPrmButton, shtPrmOption, shtPrmQuestion})
        pgeParameter->setTabText(pgeParameter->indexOf(page), EditorCaption(page->objectName()));
    popPrmMenu->setTitle(EditorCaption(popPrmMenu->objectName()));
}

// This reads the first data column downward from FixedRows. The count comes from the count
// editor's position, not from the grid's row count; for training with count 3, it returns three
// cells. SD, memory and any other number give an empty list.
QStringList ParameterPanel::ButtonCaptions(int method) const {
    const auto column = [](const StringGrid* grid, int count) {
        QStringList captions;
        for (int i = 0; i < count; ++i)
            captions << grid->Cell(grid->FixedCols(), grid->FixedRows() + i);
        return captions;
    };
    switch (method) {
    case 0:
        return column(asgdTrnBtn, updTrnBtnNum->Position());
    case 2:
        return {asgdParBtn->Cell(0, asgdParBtn->FixedRows()), asgdParBtn->Cell(1, asgdParBtn->FixedRows())};
    case 3:
        return column(asgdCatCategory, updCatCategoryNum->Position());
    default:
        return {};
    }
}

QStringList ParameterPanel::TrainingCaptionRows() const {
    QStringList rows;
    // Unlike ButtonCaptions(0), this takes every row from row 1 to RowCount, whatever the count
    // editor shows.
    for (int row = 1; row < asgdTrnBtn->RowCount(); ++row)
        rows << asgdTrnBtn->Cell(1, row);
    return rows;
}

// The edit box's text is returned as typed, not the up-down's position.
QString ParameterPanel::TrainingButtonCountText() const {
    return edtTrnBtnNum->text();
}

QString ParameterPanel::InstructionText() const {
    return memExplain->toPlainText();
}

// The training captions and the count text are included whatever the method.
UploadTexts ParameterPanel::TextsForUpload(int method) const {
    UploadTexts texts;
    texts.methodCaptions = ButtonCaptions(method);
    texts.trainingCaptions = TrainingCaptionRows();
    texts.explanation = InstructionText();
    texts.buttonCount = TrainingButtonCountText();
    return texts;
}

Indicators ParameterPanel::IndicatorChoices() const {
    // The field order is play, correct, judge, yellow, which differs from the order of the option
    // page.
    return {rdbPlayON->isChecked(), rdbCorrectON->isChecked(), rdbJudgeON->isChecked(),
            rdbYellowON->isChecked()};
}

// Each Execute refreshes the checks after the host has answered. If the new command is cancelled,
// the project's method is unchanged, and the refresh undoes the toggle Qt gave the clicked
// checkable action.
void ParameterPanel::actPrjTrnExecute() {
    host.NewCommand(0);
    UpdateMethodCommands();
}

void ParameterPanel::actPrjSdmExecute() {
    host.NewCommand(1);
    UpdateMethodCommands();
}

void ParameterPanel::actPrjParExecute() {
    host.NewCommand(2);
    UpdateMethodCommands();
}

void ParameterPanel::actPrjCatExecute() {
    host.NewCommand(3);
    UpdateMethodCommands();
}

void ParameterPanel::actPrjMemExecute() {
    host.NewCommand(4);
    UpdateMethodCommands();
}

QList<QAction*> ParameterPanel::NewProjectCommands() const {
    return {actPrjTrn, actPrjSdm, actPrjPar, actPrjCat, actPrjMem};
}

void ParameterPanel::actPrjTrnUpdate() {
    // The check follows the current project's method number.
    actPrjTrn->setChecked(context.Project().GetMethod() == 0);
}

void ParameterPanel::actPrjSdmUpdate() {
    actPrjSdm->setChecked(context.Project().GetMethod() == 1);
}

void ParameterPanel::actPrjParUpdate() {
    actPrjPar->setChecked(context.Project().GetMethod() == 2);
}

void ParameterPanel::actPrjCatUpdate() {
    actPrjCat->setChecked(context.Project().GetMethod() == 3);
}

void ParameterPanel::actPrjMemUpdate() {
    actPrjMem->setChecked(context.Project().GetMethod() == 4);
}

// All five are refreshed, so exactly one is checked when the method is in 0..4, and none
// otherwise.
void ParameterPanel::UpdateMethodCommands() {
    actPrjTrnUpdate();
    actPrjSdmUpdate();
    actPrjParUpdate();
    actPrjCatUpdate();
    actPrjMemUpdate();
}
