// The detail pages of the current result, its answer grid, the questionnaire answers and
// the scrolling link between the schedule page and the answer grid.
#include "Cproject.h"
#include "ResultGrid.h"
#include "ResultPages.h"
#include "ResultUnit.h"
#include "StringGrid.h"
#include "TextTable.h"

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>

namespace {

// The text under key in the TfrmResult section of the text table.
QString Ids(const char* key) {
    return TextTable::Instance().Text(QStringLiteral("TfrmResult"), QString::fromLatin1(key));
}

QString OnOff(bool on) {
    return on ? QStringLiteral("ON") : QStringLiteral("OFF");
}

// The data columns share what column 0 leaves of the client width, each at least as wide
// as its texts: a comment shows whole on the page, the grid scrolling sideways where the
// page is narrower. Its print takes these widths, narrowing a column wider than the paper.
void ShareColumns(StringGrid* grid, int firstShared) {
    // Column 0 is sized to its texts first, because rest subtracts its width.
    grid->resizeColumnToContents(0);
    const int shared = grid->ColCount() - firstShared;
    if (shared <= 0)
        return;
    // rest is the viewport width less column 0 (when column 0 is not shared) and 4 pixels. With a
    // 604-pixel viewport, column 0 at 100 and 4 columns from firstShared 1, shared is 3 and rest
    // is 500.
    const int rest = grid->viewport()->width() - (firstShared > 0 ? grid->ColWidth(0) : 0) - 4;
    for (int c = firstShared; c < grid->ColCount(); ++c) {
        grid->resizeColumnToContents(c);
        // Each shared column takes the largest of its share, 20 pixels and its content width. With
        // rest 500 and shared 3, a column whose texts need 90 gets 166, and one needing 300 keeps
        // 300.
        grid->SetColWidth(c, std::max({rest / shared, 20, grid->ColWidth(c)}));
    }
}

} // namespace

void TfrmResult::ShowPagesOfResult(int resultIndex) {
    // Set first, so the current result is known before the pages are filled; the parameter and
    // SPSS exports read it.
    m_currentResult = resultIndex;
    FillStimulusPage(resultIndex);
    FillParameterPage(resultIndex);
    FillSchedulePage(resultIndex);
    FillResultData(resultIndex);
}

void TfrmResult::ShowNoResult() {
    // -1 means no current result, which makes the parameter and SPSS exports do nothing.
    m_currentResult = -1;
    for (StringGrid* grid : {asgdStmData, asgdSdlData, asgdButtons, asgdRstData})
        ClearResultGrid(grid);
    memExplain->clear();
}

void TfrmResult::FillStimulusPage(int resultIndex) {
    ShowResultTable(asgdStmData, StimulusPageTable(*project->GetResponse(resultIndex), Format()));
    ShareColumns(asgdStmData, 1);
}

void TfrmResult::FillParameterPage(int resultIndex) {
    const CExperimentParameter& parameter = project->GetResponse(resultIndex)->experimentParameter;
    // The instruction text comes from the project, not from the result, so it is the same for
    // every result shown.
    memExplain->setPlainText(project->GetInstruction()->lines.join(QLatin1Char('\n')));
    const CExpBase* base = parameter.GetParameters();
    lblPlayIndValue->setText(OnOff(base && base->play));
    const int method = parameter.GetMethod();
    // The judge, correct and yellow labels are shown only for method 0, whose training parameters
    // supply their values.
    const bool training = method == 0;
    for (QLabel* label : {lblJudgeIndicator, lblJudgeIndValue, lblCorrectIndicator, lblCorrectIndValue,
                          lblYellowIndicator, lblYellowIndValue})
        label->setVisible(training);
    lblBtnDirection->setVisible(method == 3);
    lblBtnDirecValue->setVisible(method == 3);
    lblSdmExpressNum->setVisible(method == 1);
    lblSdmExpressNumValue->setVisible(method == 1);
    // A method outside 0 to 3 returns before the button table is made. Method 4 disables the
    // panel; any other value keeps the enabled state set by the last result shown.
    if (method < 0 || method > 3) {
        // ME has no buttons to show; the panel keeps what it showed, disabled.
        if (method == 4)
            execButtonsEnabled = false;
        pnlExecPrmBtns->setEnabled(execButtonsEnabled);
        return;
    }
    execButtonsEnabled = true;
    pnlExecPrmBtns->setEnabled(true);
    switch (method) {
    case 0: {
        const CExpTraining* p = parameter.GetTraining();
        lblJudgeIndValue->setText(OnOff(p->judge));
        lblCorrectIndValue->setText(OnOff(p->correct));
        lblYellowIndValue->setText(OnOff(p->yellow));
        lblBtnNum->setText(Ids("IDS_106"));
        lblBtnNumValue->setText(QString::number(p->buttonLabels.size()));
        lblBtnCaption->setText(Ids("IDS_107"));
        break;
    }
    case 1: {
        const CExpSD* p = parameter.GetSD();
        lblBtnNum->setText(Ids("IDS_111"));
        lblBtnNumValue->setText(QString::number(p->divisions));
        lblSdmExpressNumValue->setText(QString::number(p->scales.size()));
        lblBtnCaption->setText(Ids("IDS_112"));
        break;
    }
    case 2:
        lblBtnNum->setText(Ids("IDS_106"));
        // Method 2 has no parameter object to count; its button count is fixed at 2.
        lblBtnNumValue->setText(QStringLiteral("2"));
        lblBtnCaption->setText(Ids("IDS_107"));
        break;
    case 3: {
        const CExpCategory* p = parameter.GetCategory();
        lblBtnDirecValue->setText(Ids(p->horizontalButtons ? "IDS_123" : "IDS_124"));
        lblBtnNum->setText(Ids("IDS_125"));
        lblBtnNumValue->setText(QString::number(p->buttonLabels.size()));
        lblBtnCaption->setText(Ids("IDS_126"));
        break;
    }
    }
    ShowResultTable(asgdButtons, ButtonsTable(parameter, Format()));
    // For method 2 every column is shared, starting at 0, and column 0's width is not subtracted
    // from the client width.
    ShareColumns(asgdButtons, method == 2 ? 0 : 1);
}

void TfrmResult::FillSchedulePage(int resultIndex) {
    ShowResultTable(asgdSdlData, SchedulePageTable(*project->GetResponse(resultIndex), Format()));
    // The schedule and answer grids take their content widths and are not stretched to the page.
    asgdSdlData->resizeColumnsToContents();
}

void TfrmResult::FillResultData(int resultIndex) {
    ShowResultTable(asgdRstData, ResultDataTable(*project->GetResponse(resultIndex), Format()));
    asgdRstData->resizeColumnsToContents();
}

void TfrmResult::FillQstResultData(int setIndex) {
    ShowResultTable(asgdQstData,
                    QuestionnaireDataTable(*project->GetQuestionnaireResults(setIndex), Format()));
    asgdQstData->resizeColumnsToContents();
}

void TfrmResult::tbtnOtherListVisibleClick() {
    otherListShown = tbtnOtherListVisible->isChecked();
    // When the other list appears while linked, it is brought to the answer grid's position, since
    // scrolls made while it was hidden were not followed.
    if (otherListShown && scrollLinked)
        asgdSdlData->verticalScrollBar()->setValue(asgdRstData->verticalScrollBar()->value());
    UpdateCommands();
}

void TfrmResult::pgeOtherListChange() {
    UpdateCommands();
}

void TfrmResult::sbtnLinkClick() {
    // sbtnLink is the button shown while linked, so clicking it unlinks the grids.
    scrollLinked = false;
    UpdateCommands();
}

void TfrmResult::sbtnUnLinkClick() {
    scrollLinked = true;
    UpdateCommands();
    // The scroll bar is set after the link flag is true, so the answer grid's scroll bar follows
    // in turn. m_syncingScroll keeps that from echoing back.
    asgdSdlData->verticalScrollBar()->setValue(asgdRstData->verticalScrollBar()->value());
}

void TfrmResult::FollowScroll(StringGrid* from, StringGrid* to) {
    // Rows of both grids are trials: while linked, each takes the other's top row.
    connect(from->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, to](int value) {
        // Setting the other grid's scroll bar fires its own valueChanged. While both grids follow
        // each other, the flag stops that call from setting this grid back again.
        if (m_syncingScroll || !scrollLinked)
            return;
        m_syncingScroll = true;
        to->verticalScrollBar()->setValue(value);
        m_syncingScroll = false;
    });
}
