// Deleting subjects, results and all results from the result window, and the enabled
// states of the window's export, print and delete commands.
#include "Cproject.h"
#include "ResultGrid.h"
#include "ResultUnit.h"
#include "StringGrid.h"
#include "TextTable.h"
#include "UiServices.h"

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>

namespace {

const QString kWindow = QStringLiteral("TfrmResult");

QString Ids(const char* key) {
    return TextTable::Instance().Text(kWindow, QString::fromLatin1(key));
}

bool AskYes(QWidget* parent, const char* key) {
    return UiServices::Get().Message(parent, kWindow, QString::fromLatin1(key), UiServices::Kind::Warning,
                                     UiServices::Buttons::YesNo) == UiServices::Answer::Yes;
}

bool OnDataCell(const StringGrid* grid) {
    return grid->Col() >= grid->FixedCols() && grid->Row() >= grid->FixedRows();
}

} // namespace

void TfrmResult::BuildCommands() {
    const std::pair<QAction*, void (TfrmResult::*)()> commands[] = {
        {actPrintRstList, &TfrmResult::actPrintRstListExecute},
        {actPrintRstData, &TfrmResult::actPrintRstDataExecute},
        {actPrintRstTotal, &TfrmResult::actPrintRstTotalExecute},
        {actPrintRstStm, &TfrmResult::actPrintRstStmExecute},
        {actPrintRstSdl, &TfrmResult::actPrintRstSdlExecute},
        {actDelRstSub, &TfrmResult::actDelRstSubExecute},
        {actDelRstList, &TfrmResult::actDelRstListExecute},
        {actDelRstAll, &TfrmResult::tbtnDelRstAllClick},
        {actPrintSetting, &TfrmResult::tbtnPrintSettingClick},
    };
    for (const auto& [action, handler] : commands)
        connect(action, &QAction::triggered, this, handler);
    // What the update handlers look at: the focus, the current cells and the panels.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this] { UpdateCommands(); });
    for (StringGrid* grid : {asgdRstList, asgdRstData, asgdQstList, asgdQstData})
        connect(grid, &StringGrid::currentCellChanged, this, [this] { UpdateCommands(); });
    // The totaling takes the selected results.
    connect(asgdRstList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { UpdateCommands(); });
}

void TfrmResult::UpdateCommands() {
    const bool experiment = experimentView;
    // The commands of a list follow the row that is shown chosen, wherever the focus is:
    // the totaling the selected results, the deletion of a result the current row.
    totals->actTotalRstUpdate(experiment && !lists.SelectedResults().empty());
    const bool totalsShown = totals->Shown();
    exports->UpdateCommands(totalsShown);
    actPrintRstTotal->setEnabled(totalsShown);
    for (QAction* action : {actPrintRstStm, actPrintRstSdl})
        action->setEnabled(experiment);
    actDelRstAll->setEnabled(!totalsShown);

    bool subject = false;
    bool result = false;
    if (experiment) {
        const int col = asgdRstData->Col();
        subject = focusWidget() == asgdRstData && OnDataCell(asgdRstData) &&
                  asgdRstData->ColCount() - asgdRstData->FixedCols() > 1 &&
                  !asgdRstData->Cell(col, 0).contains(Ids("IDS_180")) && !totalsShown;
        result =
            OnDataCell(asgdRstList) && asgdRstList->RowCount() - asgdRstList->FixedRows() > 1 && !totalsShown;
    } else {
        subject = focusWidget() == asgdQstData && OnDataCell(asgdQstData) &&
                  asgdQstData->ColCount() - asgdQstData->FixedCols() > 1;
        result = OnDataCell(asgdQstList) && asgdQstList->RowCount() - asgdQstList->FixedRows() > 1;
    }
    actDelRstSub->setEnabled(subject && project);
    actDelRstList->setEnabled(result && project);

    // The views: a view is offered while it has results; the totals take the place of the
    // answers and the detail pages, which belong to the experiment view; the scroll link
    // serves the schedule page, and its button shows what a click does.
    sbtnExec->setEnabled(project && project->GetResponseCount() > 0);
    sbtnQuestion->setEnabled(project && project->GetQuestionnaireResultsCount() > 0);
    pnlResult->setVisible(experiment);
    pnlQuestion->setVisible(!experiment);
    sptVer->setVisible(!totalsShown);
    tbtnOtherListVisible->setEnabled(experiment && !totalsShown);
    pnlOtherData->setVisible(otherListShown);
    const bool schedule = pgeOtherList->currentWidget() == shtSchedule;
    for (QToolButton* link : {sbtnLink, sbtnUnLink})
        link->setEnabled(schedule);
    sbtnLink->setVisible(otherListShown && scrollLinked);
    sbtnUnLink->setVisible(otherListShown && !scrollLinked);
}

void TfrmResult::actDelRstSubExecute() {
    if (!project || !AskYes(this, "IDS_172"))
        return;
    // What the page shows is made again from what remains (the Correct % of each trial,
    // the list's counts), so that it and what an export writes of it are not stale.
    if (experimentView) {
        // The grid shows the current result, whatever the list's order.
        const int index = m_currentResult;
        const int col = asgdRstData->Col();
        const int row = asgdRstData->Row();
        if (col < asgdRstData->FixedCols() || index < 0 || index >= project->GetResponseCount())
            return;
        auto& terminals = project->GetResponse(index)->terminalResponses;
        const int terminal = col - asgdRstData->FixedCols();
        if (terminal < 0 || terminal >= static_cast<int>(terminals.size()))
            return;
        terminals.erase(terminals.begin() + terminal);
        resultsChanged = true;
        FillResultData(index);
        lists.RefreshResultRow(index);
        // The subject that takes the deleted one's place becomes current.
        if (!terminals.empty())
            asgdRstData->SetCurrentCell(
                asgdRstData->FixedCols() + std::min(terminal, static_cast<int>(terminals.size()) - 1), row);
    } else {
        const int set = QstResultIndexOfRow(asgdQstList->Row());
        const int col = asgdQstData->Col();
        const int row = asgdQstData->Row();
        if (row < asgdQstData->FixedRows() || set < 0 || set >= project->GetQuestionnaireResultsCount())
            return;
        const int respondent = asgdQstData->RealRowIndex(row) - asgdQstData->FixedRows();
        CQuestionnaireResults* results = project->GetQuestionnaireResults(set);
        if (respondent < 0 || respondent >= results->GetResultCount() || !results->DeleteResult(respondent))
            return;
        resultsChanged = true;
        FillQstResultData(set);
        lists.RefreshQstResultRow(set);
        // The respondent that takes the deleted one's place becomes current.
        asgdQstData->SetCurrentCell(col, std::min(row, asgdQstData->RowCount() - 1));
    }
    UpdateCommands();
}

void TfrmResult::actDelRstListExecute() {
    if (!project || !AskYes(this, "IDS_172"))
        return;
    if (experimentView) {
        if (!DeleteResultOfRow(asgdRstList->Row()))
            return;
        const int index = ResultIndexOfRow(asgdRstList->Row());
        if (index >= 0) {
            ShowPagesOfResult(index);
            asgdRstList->scrollTo(asgdRstList->currentIndex());
        }
    } else {
        if (!DeleteQstResultOfRow(asgdQstList->Row()))
            return;
        const int index = QstResultIndexOfRow(asgdQstList->Row());
        if (index >= 0) {
            FillQstResultData(index);
            asgdQstList->scrollTo(asgdQstList->currentIndex());
        }
    }
    resultsChanged = true;
    UpdateCommands();
}

void TfrmResult::tbtnDelRstAllClick() {
    if (!project)
        return;
    const bool experiment = experimentView;
    const bool otherKind =
        experiment ? project->GetQuestionnaireResultsCount() > 0 : project->GetResponseCount() > 0;
    const char* question =
        experiment ? (otherKind ? "IDS_176" : "IDS_177") : (otherKind ? "IDS_178" : "IDS_179");
    if (!AskYes(this, question))
        return;
    if (!otherKind) {
        // Nothing would be left to show: the main window deletes them when told at the close.
        (experiment ? deleteAllResponses : deleteAllQuestionnaireResults) = true;
        resultsChanged = true;
        close();
        return;
    }
    if (experiment) {
        while (project->GetResponseCount() > 0)
            project->DeleteResponse(0);
        resultsChanged = true;
        lists.FillResultList();
        m_currentResult = -1;
        sbtnQuestion->setChecked(true);
        sbtnQuestionClick();
    } else {
        while (project->GetQuestionnaireResultsCount() > 0)
            project->DeleteQuestionnaireResults(0);
        resultsChanged = true;
        lists.FillQstResultList();
        sbtnExec->setChecked(true);
        sbtnExecClick();
    }
}
