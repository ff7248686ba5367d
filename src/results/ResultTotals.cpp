// The totaling command of the result window and the totals panel.
#include "ResultTotals.h"

#include "BusyStatus.h"
#include "CountEditor.h"
#include "Cproject.h"
#include "Named.h"
#include "NumberFormat.h"
#include "ResultGrid.h"
#include "ResultTexts.h"
#include "RstDlgUnit.h"
#include "SdTabulation.h"
#include "StringGrid.h"
#include "TextTable.h"
#include "UiServices.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QRadioButton>
#include <QSplitter>
#include <QToolButton>
#include <algorithm>

namespace {

// Key under which this window's texts are looked up in the text table.
const QString kWindow = QStringLiteral("TfrmResult");

QString Ids(const char* key) {
    return TextTable::Instance().Text(kWindow, QString::fromLatin1(key));
}

// Shows the message stored under key for this window, as a warning unless another kind is given.
void Warn(QWidget* parent, const char* key, UiServices::Kind kind = UiServices::Kind::Warning) {
    UiServices::Get().Message(parent, kWindow, QString::fromLatin1(key), kind);
}

} // namespace

// The options dialog is made once, parented to the window, and reused at every totaling.
ResultTotals::ResultTotals(Host& host, QWidget* window) : QObject(window), host(host) {
    actTotalRst = Named(new QAction(window), "actTotalRst");
    window->addAction(actTotalRst);
    connect(actTotalRst, &QAction::triggered, this, &ResultTotals::actTotalRstExecute);
    optionsDialog = new TfrmRstDlg(window);
}

// The title row ends up as title, count box (index 1), item box (2), caption (3) and close button
// last; the grid fills the rest of the panel.
void ResultTotals::BuildPanel(QWidget* parent) {
    QLabel* title = nullptr;
    QHBoxLayout* titleRow = nullptr;
    pnlTotalData = TitledPanel(parent, "pnlTotalData", title, titleRow);
    pnlTotalDataTitle = title;
    pnlNumber = Named(new QWidget(pnlTotalData), "pnlNumber");
    auto* numberLayout = new QHBoxLayout(pnlNumber);
    numberLayout->setContentsMargins(0, 0, 0, 0);
    lblNumber = Named(new QLabel(pnlNumber), "lblNumber");
    auto* editor = new CountEditor(QStringLiteral("edtNumber"), QStringLiteral("updNumber"), pnlNumber);
    edtNumber = editor->Edit();
    updNumber = editor->Updown();
    numberLayout->addWidget(lblNumber);
    numberLayout->addWidget(editor);
    titleRow->insertWidget(1, pnlNumber);
    cboSubDBItem = Named(new QComboBox(pnlTotalData), "cboSubDBItem");
    titleRow->insertWidget(2, cboSubDBItem);
    lblTrnCaption = Named(new QLabel(pnlTotalData), "lblTrnCaption");
    titleRow->insertWidget(3, lblTrnCaption);
    sbtnClose = Named(new QToolButton(pnlTotalData), "sbtnClose");
    sbtnClose->setAutoRaise(true);
    sbtnClose->setText(QStringLiteral("\u2715"));
    titleRow->addWidget(sbtnClose);
    asgdTtlData = AddResultGrid(pnlTotalData, "asgdTtlData");
    asgdTtlData->setSelectionMode(QAbstractItemView::ContiguousSelection);
    // The panel's visibility follows totalsShown from the start.
    ShowPanel();
    parent->layout()->addWidget(pnlTotalData);
    connect(sbtnClose, &QToolButton::clicked, this, &ResultTotals::sbtnCloseClick);
    // Must come after the widgets above exist, since the handlers use them.
    ConnectTotals();
}

void ResultTotals::Relabel() {
    actTotalRst->setText(Ids("actTotalRst"));
    actTotalRst->setToolTip(Ids("actTotalRst.Hint"));
    pnlTotalDataTitle->setText(Ids("pnlTotalData.Title"));
}

void ResultTotals::ConnectTotals() {
    // Steps outside the up-down's range are refused; an accepted step is copied into the edit box.
    updNumber->onChangingEx = [this](int value, bool) {
        if (value < updNumber->Min() || value > updNumber->Max())
            return false;
        edtNumber->setText(QString::number(value));
        return true;
    };
    // A click on the up-down and a newly chosen item both redraw the page at the up-down's
    // position.
    connect(updNumber, &UpDown::clicked, this, [this] { updNumberClick(); });
    connect(cboSubDBItem, &QComboBox::activated, this, [this] { updNumberClick(); });
    connect(edtNumber, &CountEdit::enterPressed, this, [this] { edtNumberEnter(); });
    SetupSdLook();
}

void ResultTotals::actTotalRstUpdate(bool resultsSelected) {
    actTotalRst->setEnabled(resultsSelected && host.ShownProject() != nullptr);
}

void ResultTotals::actTotalRstExecute() {
    CProject* project = host.ShownProject();
    if (!project)
        return;
    QWidget* window = host.Window();
    const std::vector<SelectedResult> selected = host.SelectedResults();
    if (selected.empty())
        return;
    // Every selected result must have as many stimuli as the first one; for method 0, as many
    // trials too.
    const CSchedule& reference = selected.front().response->schedule;
    for (const SelectedResult& s : selected) {
        if (s.response->schedule.GetStimulusCount() != reference.GetStimulusCount()) {
            Warn(window, "IDS_183");
            return;
        }
    }
    const int method = project->GetMethod();
    if (method == 0) {
        for (const SelectedResult& s : selected) {
            if (s.response->schedule.GetTrialCount() != reference.GetTrialCount()) {
                Warn(window, "IDS_184");
                return;
            }
        }
    }
    // The dialog is set up for the project's method before it opens; a cancel leaves the shown
    // totals unchanged.
    optionsDialog->SetMethod(method);
    if (optionsDialog->exec() != QDialog::Accepted)
        return;
    const TotalOptions options = optionsDialog->Options();
    // Totals of many results take a while to build and to show; messages end the wait.
    BusyCursor busy;

    host.NumberResultRows();

    if (method == 0) {
        trainingLayout = options.layout;
        if (!BuildTrainingRatios()) {
            busy.End();
            Warn(window, "IDS_182", UiServices::Kind::Error);
            return;
        }
        // The page count depends on the layout: 0 gives mostTrainings, 1 the number of subjects,
        // any other the trial count. The range is at least 1 to 1, so an empty build still has
        // page 1. Example: layout 1 with three subjects gives pages 1 to 3, and page 1 is shown as
        // index 0.
        const int maximum = trainingLayout == 0   ? trainingData.mostTrainings
                            : trainingLayout == 1 ? static_cast<int>(trainingData.subjects.size())
                                                  : trainingData.trialCount;
        updNumber->SetRange(1, std::max(maximum, 1));
        updNumber->SetPosition(1);
        edtNumber->setText(QStringLiteral("1"));
        lblNumber->setText(Ids(trainingLayout == 0 ? "IDS_186" : trainingLayout == 1 ? "IDS_187" : "IDS_39"));
        m_totalsMethod = 0;
        ShowTrainingTotals(trainingLayout, updNumber->Position() - 1);
    } else if (method == 1) {
        trainingLayout = options.layout;
        // The tabulation shows the result of the current row only.
        const int index = host.CurrentResult();
        m_totalsMethod = 1;
        if (index >= 0)
            ShowSDTotals(index, trainingLayout);
    } else {
        // For methods past 1 the selected results are totaled; on failure the busy cursor ends
        // before the error is shown.
        if (!BuildTotalData(method, options.completeMatch)) {
            busy.End();
            Warn(window, "IDS_182", UiServices::Kind::Error);
            return;
        }
        m_totalsMethod = method;
        ShowTotalData(method, options.averageSameSubject);
    }
    SwitchToTotalsView(method);
}

void ResultTotals::SwitchToTotalsView(int method) {
    // The count box and caption belong to method 0 only, and the item box also needs a subject
    // database path.
    pnlNumber->setVisible(method == 0);
    cboSubDBItem->setVisible(method == 0 && !host.SubjectDbPath().isEmpty());
    lblTrnCaption->setVisible(method == 0);
    totalsShown = true;
    ShowPanel();
    host.ShowTotalsView(true);
}

// Closing only hides the panel and tells the host; the totals built stay in place.
void ResultTotals::sbtnCloseClick() {
    totalsShown = false;
    ShowPanel();
    host.ShowTotalsView(false);
}

void ResultTotals::ShowPanel() {
    pnlTotalData->setVisible(totalsShown);
}

bool ResultTotals::BuildTotalData(int method, bool completeMatch) {
    return ::BuildTotalData(host.SelectedResults(), method, completeMatch, host.Format(), totalData);
}

void ResultTotals::ShowTotalData(int method, bool averageSameSubject) {
    ShowResultTable(asgdTtlData, ::ShowTotalData(totalData, method, averageSameSubject, host.Format()));
    asgdTtlData->resizeColumnsToContents();
}

void ResultTotals::ShowSDTotals(int resultIndex, int layout) {
    CProject* project = host.ShownProject();
    // Nothing is shown unless the project uses method 1 and the index is one of its results.
    if (!project || project->GetMethod() != 1 || resultIndex < 0 ||
        resultIndex >= project->GetResponseCount())
        return;
    const ResultTable table = ::ShowSDTotals(*project->GetResponse(resultIndex), layout, host.Format());
    ShowResultTable(asgdTtlData, table);
    // Each row group of the tabulation becomes a foldable node; column 0 is narrowed to 17 for the
    // grid's group buttons.
    for (const RowGroup& group : table.groups)
        asgdTtlData->AddNode(group.row, group.rows);
    asgdTtlData->resizeColumnsToContents();
    asgdTtlData->SetColWidth(0, 17);
    // Current cell goes to column 2 of the first data row when the table is large enough for it.
    if (asgdTtlData->RowCount() > 1 && asgdTtlData->ColCount() > 2)
        asgdTtlData->SetCurrentCell(2, 1);
    asgdTtlData->scrollToTop();
}

bool ResultTotals::BuildTrainingRatios() {
    const ResultFormat format = host.Format();
    const QString subjectDbPath = host.SubjectDbPath();
    // Any exception from reading or building clears trainingData and returns false, which the
    // totaling reports as IDS_182.
    try {
        // Read anew at each totaling: a database that can no longer be read gives no
        // attributes, while the list keeps the items it had.
        SubjectDatabase database;
        // The item list is refilled only after a read that succeeds; otherwise its old items stay
        // and their count is still passed on.
        if (!subjectDbPath.isEmpty() && ReadSubjectDatabase(subjectDbPath, format, database)) {
            cboSubDBItem->clear();
            cboSubDBItem->addItems(database.items);
            cboSubDBItem->setCurrentIndex(0);
        }
        trainingData = ::BuildTrainingRatios(host.SelectedResults(), database, cboSubDBItem->count(), format);
    } catch (const std::exception&) {
        trainingData = TRNSUBDATA{};
        return false;
    }
    return true;
}

// The chosen item, by index and text, with the year from the system date.
SubjectItemChoice ResultTotals::ItemChoice() const {
    SubjectItemChoice choice;
    choice.index = cboSubDBItem->currentIndex();
    choice.text = cboSubDBItem->currentText();
    choice.currentYear = QDate::currentDate().year();
    return choice;
}

void ResultTotals::ShowTrainingTotals(int layout, int index) {
    CProject* project = host.ShownProject();
    if (!project || project->GetMethod() != 0)
        return;
    const std::optional<ResultTable> table =
        ::ShowTrainingTotals(trainingData, layout, index, ItemChoice(), host.Format());
    if (!table)
        return;
    // The caption is replaced only when the table brings one; otherwise the old caption stays.
    if (table->caption)
        lblTrnCaption->setText(*table->caption);
    ShowResultTable(asgdTtlData, *table);
    asgdTtlData->resizeColumnsToContents();
    // The last column takes the width of the one before it instead of its own.
    if (asgdTtlData->ColCount() >= 2)
        asgdTtlData->SetColWidth(asgdTtlData->ColCount() - 1,
                                 asgdTtlData->ColWidth(asgdTtlData->ColCount() - 2));
}

void ResultTotals::updNumberClick() {
    // The up-down counts pages from 1, the tabulation from 0.
    ShowTrainingTotals(trainingLayout, updNumber->Position() - 1);
}

void ResultTotals::edtNumberEnter() {
    const QString text = edtNumber->text();
    int number = 0;
    QWidget* window = host.Window();
    // Text that is not numeric or does not parse as an int is refused, and undo puts back the
    // previous text.
    if (!IsNumericText(text, host.Format().decimalSeparator) || !tamvik::ParseInt(text, number)) {
        Warn(window, "IDS_60");
        edtNumber->undo();
        return;
    }
    // Out-of-range numbers get a message built from three texts around the minimum and maximum,
    // e.g. range 1 to 3 with 5 entered names 1 and 3.
    if (number < updNumber->Min() || number > updNumber->Max()) {
        const QString message = Ids("IDS_63") + QString::number(updNumber->Min()) + Ids("IDS_61") +
                                QString::number(updNumber->Max()) + Ids("IDS_62");
        UiServices::Get().MessageText(window, message, window->windowTitle(), UiServices::Kind::Warning,
                                      UiServices::Buttons::Ok);
        edtNumber->undo();
        return;
    }
    // A valid number moves the up-down too, so later clicks step from it.
    updNumber->SetPosition(number);
    ShowTrainingTotals(trainingLayout, number - 1);
}

void ResultTotals::SetupSdLook() {
    // While an SD tabulation is shown, rows whose label begins with the layout's node word
    // head a group that a click folds or unfolds; the labels look like fixed cells.
    auto isNode = [this](int col, int row) {
        // A node row is one in the SD view, in column 1 below the header, whose label starts with
        // the node word of the current layout and format.
        if (m_totalsMethod != 1 || col != 1 || row < 1)
            return false;
        return asgdTtlData->Cell(col, row).startsWith(SDNodeWord(trainingLayout, host.Format()));
    };
    // In the SD view, node labels are left-aligned, the header row and columns 0 and 1 centered,
    // other cells right-aligned; other views center fixed cells and right-align data.
    asgdTtlData->getAlignment = [this, isNode](int col, int row) -> Qt::Alignment {
        if (m_totalsMethod == 1) {
            if (asgdTtlData->Cell(col, row).startsWith(SDNodeWord(trainingLayout, host.Format())) && row > 0)
                return Qt::AlignLeft | Qt::AlignVCenter;
            if (row == 0 || col <= 1)
                return Qt::AlignCenter;
            return Qt::AlignRight | Qt::AlignVCenter;
        }
        if (row < asgdTtlData->FixedRows() || col < asgdTtlData->FixedCols())
            return Qt::AlignCenter;
        return Qt::AlignRight | Qt::AlignVCenter;
    };
    // The header row keeps its colors; in the SD view node labels take the button color and
    // columns 0 and 1 the base color; for methods 2 and up the fixed columns take the base color;
    // method 0 keeps the grid's own colors.
    asgdTtlData->getCellColor = [this, isNode](int col, int row, QColor& background, QColor&) {
        if (row < 1)
            return;
        if (m_totalsMethod == 1) {
            if (isNode(col, row))
                background = asgdTtlData->palette().color(QPalette::Button);
            else if (col <= 1)
                background = asgdTtlData->palette().color(QPalette::Base);
        } else if (m_totalsMethod >= 2 && col < asgdTtlData->FixedCols()) {
            background = asgdTtlData->palette().color(QPalette::Base);
        }
    };
    // The group buttons of column 0 are the grid's own; a click on a group label folds too.
    connect(asgdTtlData, &StringGrid::cellClicked, this, [this](int col, int row) {
        // Clicks in column 0 are left to the grid's buttons, so the label test starts at column 1.
        if (m_totalsMethod == 1 && col > 0 &&
            asgdTtlData->Cell(col, row).startsWith(SDNodeWord(trainingLayout, host.Format())))
            asgdTtlData->ToggleNode(row);
    });
    // Buttons and labels are no data: they cannot be selected.
    asgdTtlData->canSelectCell = [this](int col, int) { return m_totalsMethod != 1 || col > 1; };
    // Columns keep the widths set by code until the user drags them.
    asgdTtlData->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
}
