#pragma once

#include "ResultFormat.h"
#include "TotalData.h"
#include "TrainingTotals.h"

#include <QObject>
#include <QString>
#include <vector>

class CProject;
class CountEdit;
class QAction;
class QComboBox;
class QLabel;
class QToolButton;
class QWidget;
class StringGrid;
class TfrmRstDlg;
class UpDown;

// The totaling command of the result window and its totals panel: the totals of the
// selected results by the project's method (training ratios, the SD tabulation of the
// current result, or the totals of the other methods), shown in place of the detail pages
// until the panel is closed.
class ResultTotals : public QObject {
    Q_OBJECT
public:
    struct Host {
        virtual CProject* ShownProject() const = 0;
        virtual ResultFormat Format() const = 0;
        virtual QWidget* Window() = 0;
        // The selected rows of the result list, as results with their indexes.
        virtual std::vector<SelectedResult> SelectedResults() const = 0;
        // The result of the result list's current row, or -1.
        virtual int CurrentResult() const = 0;
        // Names each row of the result list by the result it stands for.
        virtual void NumberResultRows() = 0;
        // The window gives the detail pages' place to the totals panel (true) or back.
        virtual void ShowTotalsView(bool shown) = 0;
        // The subject database whose attributes group the training totals; empty for none.
        virtual QString SubjectDbPath() const = 0;

    protected:
        ~Host() = default;
    };

    // Makes the command as an action of `window`, and its options dialog.
    ResultTotals(Host& host, QWidget* window);
    // Builds the panel (hidden) into the layout of `parent`.
    void BuildPanel(QWidget* parent);

    QAction* Command() const { return actTotalRst; }
    StringGrid* Grid() const { return asgdTtlData; }
    // The panel is shown in place of the detail pages.
    bool Shown() const { return totalsShown; }
    void Relabel();

    // Enabled while results are selected in the result list, wherever the focus is.
    void actTotalRstUpdate(bool resultsSelected);
    void actTotalRstExecute();
    void sbtnCloseClick();

    bool BuildTotalData(int method, bool completeMatch);
    void ShowTotalData(int method, bool averageSameSubject);
    void ShowSDTotals(int resultIndex, int layout);
    bool BuildTrainingRatios();
    void ShowTrainingTotals(int layout, int index);

private:
    void ConnectTotals();
    void SetupSdLook();
    void SwitchToTotalsView(int method);
    // The one place that shows the totals panel: exactly while totals are shown.
    void ShowPanel();
    void updNumberClick();
    void edtNumberEnter();
    SubjectItemChoice ItemChoice() const;

    Host& host;
    int trainingLayout = 0;
    std::vector<TOTALDATA> totalData;
    TRNSUBDATA trainingData;
    int m_totalsMethod = -1;
    bool totalsShown = false;

    TfrmRstDlg* optionsDialog = nullptr;
    QAction* actTotalRst = nullptr;
    QWidget* pnlTotalData = nullptr;
    QLabel* pnlTotalDataTitle = nullptr;
    QToolButton* sbtnClose = nullptr;
    QWidget* pnlNumber = nullptr;
    QLabel* lblNumber = nullptr;
    CountEdit* edtNumber = nullptr;
    UpDown* updNumber = nullptr;
    QComboBox* cboSubDBItem = nullptr;
    QLabel* lblTrnCaption = nullptr;
    StringGrid* asgdTtlData = nullptr;
};
