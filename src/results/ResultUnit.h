#pragma once

#include "OutputFolder.h"
#include "ResultExportCommands.h"
#include "ResultFormat.h"
#include "ResultLists.h"
#include "ResultTable.h"
#include "ResultTotals.h"

#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class CProject;
class CountEdit;
class PanelStatusBar;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPrinter;
class QPlainTextEdit;
class QScrollArea;
class QSplitter;
class QTabWidget;
class QToolButton;
class QGroupBox;
class QWidget;
class StringGrid;
class TfrmRstDlg;
class UpDown;

// The result window of a project's stored results: the experiment view (result list,
// detail pages of the current result, its answer grid, and the totals panel) and the
// questionnaire view. Made once by the main window, which at each opening hands over the
// project it shows (not owned); hidden between uses. Each close reports by resultsReported
// what was deleted while it was open, before the close returns.
//
// Every list row keeps the index of the result it shows, whatever the user's sorting
// and the deletions since the list was filled; pages, totals and deletions go through it.
class TfrmResult : public QMainWindow,
                   private ResultLists::Host,
                   private ResultExportCommands::Host,
                   private ResultTotals::Host {
    Q_OBJECT
public:
    explicit TfrmResult(QWidget* owner);
    ~TfrmResult() override;

    // What the main window's result command hands over at each opening.
    struct Opening {
        // The project whose results are shown; not owned.
        CProject* project = nullptr;
        // The project file the training totals read as subject database; empty: none.
        QString subjectDbPath;
        // Subject IDs shown as text; otherwise the first ID number in decimal.
        bool textSubjectIds = true;
    };
    // The result command: shows the project's results on the view that has some (the
    // experiment view when both have), the totals panel closed. A hidden window fills its
    // lists as it shows.
    void Open(const Opening& opening);
    // Closes the totals panel: the detail pages are shown again.
    void sbtnCloseClick() { totals->sbtnCloseClick(); }

    // --- the lists ------------------------------------------------------------------------------
    // The result a displayed row of a list stands for; -1 for the header or no row.
    int ResultIndexOfRow(int displayedRow) const { return lists.ResultIndexOfRow(displayedRow); }
    int QstResultIndexOfRow(int displayedRow) const { return lists.QstResultIndexOfRow(displayedRow); }
    // The displayed row of a result; -1 when no row shows it.
    int RowOfResult(int resultIndex) const { return lists.RowOfResult(resultIndex); }
    // Deletes the result a displayed row of the result list stands for from the project
    // and its row from the list; rows of later results keep showing theirs. False for a
    // row that stands for none.
    bool DeleteResultOfRow(int displayedRow);
    // The same for the questionnaire list and its sets.
    bool DeleteQstResultOfRow(int displayedRow);
    // The result whose pages are shown: the one of the result list's current row.
    int CurrentResult() const override;
    // The format of numbers, texts and subject IDs that every table is made with now.
    ResultFormat Format() const override;
    // The printer every print goes to; kept between prints.
    QPrinter& Printer();

signals:
    // At each close, what was deleted while the window was open: changed when any result
    // went, the other two when every result of the list (experiment, questionnaire) did.
    void resultsReported(bool changed, bool allResponses, bool allQuestionnaireResults);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FormShow();
    void FormActivate();
    // Emits resultsReported; the close is never refused.
    void FormCloseQuery(bool& canClose);
    // Show the experiment view or the questionnaire view; one of them is always chosen.
    void sbtnExecClick();
    void sbtnQuestionClick();
    void Relabel();

    // --- detail pages and data grids ---------------------------------------------------------
    void FillStimulusPage(int resultIndex);
    void FillParameterPage(int resultIndex);
    void FillSchedulePage(int resultIndex);
    void FillResultData(int resultIndex);
    void FillQstResultData(int setIndex);
    void tbtnOtherListVisibleClick();
    void pgeOtherListChange();
    void sbtnLinkClick();
    void sbtnUnLinkClick();

    // --- printing and deletion ------------------------------------------------------------
    void tbtnPrintSettingClick();
    void actPrintRstListExecute();
    void actPrintRstDataExecute();
    void actPrintRstTotalExecute();
    void actPrintRstStmExecute();
    void actPrintRstSdlExecute();
    void PrintGrid(StringGrid* grid, const QString& jobName, const QString& listTitle);
    void actDelRstSubExecute();
    void actDelRstListExecute();
    void tbtnDelRstAllClick();
    // The one place that enables the window's commands and controls and shows its views:
    // from the view, the totals shown, the detail pages asked for, the page and scroll
    // link, the grid with the focus and its current cell, and the results the project holds.
    void UpdateCommands();

    // ===== controls (objectName = member name) ==============================================
    QWidget* pnlToolBar = nullptr;
    // The view buttons, offered while the project holds results of their view.
    QToolButton* sbtnExec = nullptr;
    QToolButton* sbtnQuestion = nullptr;
    QWidget* tlbToolBar = nullptr;
    QToolButton* tbtnOtherListVisible = nullptr;
    QToolButton* tbtnExport = nullptr; // shows the export part's menu
    QToolButton* tbtnPrintSetting = nullptr;
    QToolButton* tbtnPrint = nullptr;
    QToolButton* tbtnDelRstSub = nullptr;
    QToolButton* tbtnDelRstList = nullptr;
    QToolButton* tbtnDelRstAll = nullptr;
    QToolButton* tbtnTotalRst = nullptr; // shows the totals part's command

    QWidget* pnlResult = nullptr; // experiment view
    QSplitter* sptHor = nullptr;
    QWidget* pnlResultList = nullptr;
    StringGrid* asgdRstList = nullptr;
    QWidget* pnlDetailData = nullptr;
    QSplitter* sptVer = nullptr;
    QWidget* pnlOtherData = nullptr;
    QTabWidget* pgeOtherList = nullptr;
    QWidget* shtStimulus = nullptr;
    StringGrid* asgdStmData = nullptr;
    QScrollArea* shtExecPrm = nullptr;
    QLabel* pnlExplainLabel = nullptr;
    QPlainTextEdit* memExplain = nullptr;
    QWidget* pnlExecPrmBtns = nullptr;
    QLabel* lblBtnNum = nullptr;
    QLabel* lblBtnNumValue = nullptr;
    QLabel* lblSdmExpressNum = nullptr;
    QLabel* lblSdmExpressNumValue = nullptr;
    QLabel* lblBtnCaption = nullptr;
    StringGrid* asgdButtons = nullptr;
    QGroupBox* grpOption = nullptr;
    QLabel* lblPlayIndicator = nullptr;
    QLabel* lblPlayIndValue = nullptr;
    QLabel* lblJudgeIndicator = nullptr;
    QLabel* lblJudgeIndValue = nullptr;
    QLabel* lblCorrectIndicator = nullptr;
    QLabel* lblCorrectIndValue = nullptr;
    QLabel* lblYellowIndicator = nullptr;
    QLabel* lblYellowIndValue = nullptr;
    QLabel* lblBtnDirection = nullptr;
    QLabel* lblBtnDirecValue = nullptr;
    QWidget* shtSchedule = nullptr;
    StringGrid* asgdSdlData = nullptr;
    QWidget* pnlResultData = nullptr;
    QLabel* pnlResultDataTitle = nullptr;
    QToolButton* sbtnLink = nullptr;
    QToolButton* sbtnUnLink = nullptr;
    StringGrid* asgdRstData = nullptr;

    QWidget* pnlQuestion = nullptr; // questionnaire view
    QSplitter* Splitter1 = nullptr;
    QWidget* pnlQuestionList = nullptr;
    StringGrid* asgdQstList = nullptr;
    QWidget* pnlQuestionData = nullptr;
    StringGrid* asgdQstData = nullptr;

    QMenu* popRstEdit = nullptr;
    QMenu* popPrint = nullptr;
    QAction* actDelRstList = nullptr;
    QAction* actDelRstSub = nullptr;
    QAction* actDelRstAll = nullptr;
    QAction* actPrintSetting = nullptr;
    QMenu* popPrintConnectData = nullptr;
    QAction* actPrintRstList = nullptr;
    QAction* actPrintRstData = nullptr;
    QAction* actPrintRstTotal = nullptr;
    QAction* actPrintRstStm = nullptr;
    QAction* actPrintRstSdl = nullptr;

    void BuildLayout();
    void BuildDetailPages(QWidget* parent);
    void ShowPagesOfResult(int resultIndex);
    // Empty pages and answer grid: the project holds no experiment result.
    void ShowNoResult();
    void FollowScroll(StringGrid* from, StringGrid* to);
    // The selected rows of the result list, as results with their indexes.
    std::vector<SelectedResult> SelectedResults() const override { return lists.SelectedResults(); }
    void BuildCommands();
    // ResultExportCommands::Host
    CProject* ShownProject() const override { return project; }
    bool ShowsExperiment() const override { return experimentView; }
    QWidget* Window() override { return this; }
    // ResultTotals::Host
    void NumberResultRows() override;
    void ShowTotalsView(bool shown) override;
    QString SubjectDbPath() const override { return subjectDbPath; }

    // What the result command handed over at the last opening.
    CProject* project = nullptr;
    QString subjectDbPath;
    bool textSubjectIds = false;
    // What was deleted while the window was open, reported at its close.
    bool resultsChanged = false;
    bool deleteAllResponses = false;
    bool deleteAllQuestionnaireResults = false;
    // The two lists and the result each row stands for.
    ResultLists lists{*this};
    // The result whose pages are shown.
    int m_currentResult = -1;
    // The export commands and their menu.
    ResultExportCommands* exports = nullptr;
    // The totaling command and the totals panel.
    ResultTotals* totals = nullptr;
    std::unique_ptr<QPrinter> m_printer;
    // Shown only while a print runs, with what the window is doing.
    PanelStatusBar* m_printStatus = nullptr;
    // Where a print to a file starts.
    OutputFolder m_printFolder;
    bool m_syncingScroll = false;
    // The view shown: the experiment's results (true) or the questionnaire's.
    bool experimentView = true;
    bool execButtonsEnabled = true; // the parameter page's button panel is enabled
    bool otherListShown = true;     // the detail pages beside the answers are asked for
    // The answer grid and the schedule page scroll together (sbtnLink shown).
    bool scrollLinked = true;
    // Focus changes anywhere in the program re-evaluate the totaling command.
    QMetaObject::Connection m_focusWatch;
};
