/*
 * Lists one kind of item (stimuli, schedules, parameters or questionnaire) from a project file the
 * user browses to, and hands back the file and the chosen row. Prepare sets the kind, the headers
 * and an empty grid. btnBrowseClick opens the chosen file into a separate CProject and swaps it in
 * only on success; it then refills the grid through FillRows and AddRow and sizes the columns.
 * rowDates holds each row's date in fill order. SortByColumn reorders only the grid's row map, so
 * SelectedItem converts the shown row back to that fill order. OK is enabled only once a file has
 * been listed.
 */
#include "ReferUnit.h"

#include "BusyStatus.h"
#include "Cproject.h"
#include "DateTime.h"
#include "DialogStartFolder.h"
#include "FileFilter.h"
#include "FormParts.h"
#include "ProjectFileStep.h"
#include "StringGrid.h"
#include "TextTable.h"
#include "UiServices.h"
#include "WindowTexts.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>
#include <numeric>

namespace {

// The key for the text table, the relabelling and the warning message.
const QString kWindow = QStringLiteral("TfrmRefer");
// The dialog's usual size; it grows wider only for a list that would not fit.
constexpr int kUsualWidth = 457;
constexpr int kUsualHeight = 313;

QString Text(const char* key) {
    return TextTable::Instance().Text(kWindow, QString::fromLatin1(key));
}

QString Number(int value) {
    return QString::number(value);
}

// Converts the day count with tamvik::DaysToDateTime and writes it in the current locale's short
// format.
QString FormatDate(double days) {
    return QLocale().toString(tamvik::DaysToDateTime(days), QLocale::ShortFormat);
}

// The IDS_7 text followed by n and a closing parenthesis: n = 2 gives that text then "2)".
QString Past(int n) {
    return Text("IDS_7") + Number(n) + QLatin1Char(')');
}

// The method's name and the count a row shows for it (column 2 only for SD).
struct ParameterCells {
    QString name;
    QString divisions;
    QString count;
};

// Methods 0, 2 and 3 count the button labels of their parameter set. Method 1 gives the SD
// divisions and scale count. Method 4 always shows "0", and any other method shows the IDS_14 text
// as both name and count. Counts stay empty when the getter returns null.
ParameterCells DescribeParameters(int method, const CExperimentParameter& parameters) {
    ParameterCells cells;
    const auto labels = [](const auto* p) {
        return p ? Number(static_cast<int>(p->buttonLabels.size())) : QString();
    };
    switch (method) {
    case 0:
        return {Text("IDS_9"), QString(), labels(parameters.GetTraining())};
    case 1: {
        const CExpSD* sd = parameters.GetSD();
        return {Text("IDS_10"), sd ? Number(sd->divisions) : QString(),
                sd ? Number(static_cast<int>(sd->scales.size())) : QString()};
    }
    case 2:
        return {Text("IDS_11"), QString(), labels(parameters.GetPair())};
    case 3:
        return {Text("IDS_12"), QString(), labels(parameters.GetCategory())};
    case 4:
        return {Text("IDS_13"), QString(), QStringLiteral("0")};
    default:
        return {Text("IDS_14"), QString(), Text("IDS_14")};
    }
}

// Sorts before every real date and number; it marks a project with no update dates and a cell that
// holds no number.
constexpr double kNoDate = -std::numeric_limits<double>::infinity();

} // namespace

TfrmRefer::TfrmRefer(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      project(std::make_unique<CProject>()) {
    setObjectName(QStringLiteral("frmRefer"));

    auto* layout = new QGridLayout(this);
    lblFile = Named(new QLabel(this), "lblFile");
    layout->addWidget(lblFile, 0, 0, 1, 2);
    edtDataFile = Named(new QLineEdit(this), "edtDataFile");
    edtDataFile->setReadOnly(true);
    layout->addWidget(edtDataFile, 1, 0);
    btnBrowse = Named(new QPushButton(this), "btnBrowse");
    layout->addWidget(btnBrowse, 1, 1);
    lblRefer = Named(new QLabel(this), "lblRefer");
    layout->addWidget(lblRefer, 2, 0, 1, 2);

    pnlContainer = Named(new QWidget(this), "pnlContainer");
    auto* container = new QVBoxLayout(pnlContainer);
    container->setContentsMargins(0, 0, 0, 0);
    asgdReferList = Named(new StringGrid(pnlContainer), "asgdReferList");
    // The grid has one fixed header row and no fixed columns, cannot be edited, and selects one
    // whole row at a time.
    asgdReferList->SetFixedCols(0);
    asgdReferList->SetFixedRows(1);
    asgdReferList->SetEditing(false);
    asgdReferList->setSelectionBehavior(QAbstractItemView::SelectRows);
    asgdReferList->setSelectionMode(QAbstractItemView::SingleSelection);
    asgdReferList->verticalHeader()->setDefaultSectionSize(21);
    container->addWidget(asgdReferList);
    layout->addWidget(pnlContainer, 3, 0, 1, 2);
    layout->setRowStretch(3, 1);

    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    layout->addLayout(MakeOkCancelRow(this, QString(), QString(), ok, cancel), 4, 0, 1, 2);
    btnOK = ok;
    btnCancel = cancel;

    connect(btnBrowse, &QPushButton::clicked, this, &TfrmRefer::btnBrowseClick);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A click on a header cell sorts by its column.
    connect(asgdReferList, &StringGrid::cellClicked, this, [this](int col, int row) {
        // Only a click on the header row sorts; a click on a body row just selects it.
        if (row < asgdReferList->FixedRows())
            SortByColumn(col);
    });

    KeepRelabelled(this, [this] { RelabelChildren(this, kWindow); });
    resize(kUsualWidth, kUsualHeight);
}

TfrmRefer::~TfrmRefer() = default;

// Called before each showing. It clears the file field and the sort state, and disables OK until a
// file is listed again.
void TfrmRefer::Prepare(const Listing& listing) {
    setWindowTitle(listing.caption);
    lblRefer->setText(listing.label);
    kind = listing.kind;
    listMethod = listing.openMethod;
    fileListed = false;
    UpdateControls();
    edtDataFile->clear();
    headers = listing.headers;
    rowDates.clear();
    sortColumn = 0;
    sortAscending = true;
    sorted = false;

    StringGrid* grid = asgdReferList;
    grid->SetFixedCols(0);
    grid->SetFixedRows(1);
    grid->SetColCount(static_cast<int>(headers.size()));
    // The grid gets a header row and one body row. Prepare shrinks that body row to height 0, so
    // an empty list shows only the headers, and btnBrowseClick restores its height.
    grid->SetRowCount(2);
    grid->ClearNormalCells();
    ShowHeaders();
    SizeColumns();
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 5);
    grid->SetRowHeight(1, 0);
}

void TfrmRefer::ShowHeaders() {
    for (int col = 0; col < headers.size(); ++col) {
        QString text = headers.at(col);
        if (sorted && col == sortColumn)
            text += sortAscending ? QStringLiteral(" ▲") : QStringLiteral(" ▼");
        asgdReferList->SetCell(col, 0, text);
    }
}

void TfrmRefer::SizeColumns() {
    StringGrid* grid = asgdReferList;
    for (int col = grid->FixedCols(); col < grid->ColCount(); ++col) {
        int width = 0;
        for (int row = 0; row < grid->RowCount(); ++row)
            width = std::max(width, grid->fontMetrics().horizontalAdvance(grid->Cell(col, row)));
        // Each column is as wide as its widest cell plus 22 pixels, so a widest cell of 80 gives
        // 102. A column that asgdReferListColumnSize rejects gets 0.
        grid->SetColWidth(col, asgdReferListColumnSize(col) ? width + 22 : 0);
    }
    // Every column in view, the last one (the status) included: the list has room for
    // them, beside the frames and a vertical scroll bar.
    int columns = 0;
    for (int col = 0; col < grid->ColCount(); ++col)
        columns += grid->IsHiddenColumn(col) ? 0 : grid->ColWidth(col);
    const QMargins margins = layout()->contentsMargins();
    const int around = margins.left() + margins.right() + 2 * grid->frameWidth() +
                       style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
    // The width is kept at 457 or more. With columns of 500 and 40 pixels around them it becomes
    // 540; the height is unchanged.
    resize(std::max(kUsualWidth, columns + around), height());
}

// Hides column 2, the divisions, only in a parameter list whose method is not 1.
bool TfrmRefer::asgdReferListColumnSize(int col) const {
    return !(kind == Parameters && col == 2 && listMethod != 1);
}

void TfrmRefer::btnBrowseClick() {
    const QString listed = edtDataFile->text();
    // The file dialog starts in the folder of the file listed now, if there is one.
    const QString path = UiServices::Get().OpenFileName(
        this, QString(), DialogStartFolder(listed.isEmpty() ? QString() : QFileInfo(listed).path()),
        DialogFilter(Text("IDS_0")));
    // An empty path means the dialog was cancelled; a path that is not a regular file is ignored
    // too.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;

    // Opened beside the listed project, so a file that fails leaves the list and its
    // project as they were.
    auto opened = std::make_unique<CProject>();
    {
        BusyCursor busy;
        QString detail; // what failed, for the message
        opened->New();
        opened->SetFileName(path);
        // RunProjectFileStep turns a thrown error into a failure with detail. On failure the
        // cursor is restored before the warning, and opened is dropped, so project, the list and
        // OK stay as they were.
        if (!RunProjectFileStep(*opened, &CProject::Open, detail)) {
            busy.End();
            UiServices::Get().Message(this, kWindow, QStringLiteral("IDS_1"), detail,
                                      UiServices::Kind::Warning);
            return;
        }
        project.swap(opened);
        // Taken from the new project, so column 2's sizing follows its method.
        listMethod = project->GetMethod();

        edtDataFile->setText(project->GetFileName());
        StringGrid* grid = asgdReferList;
        grid->setUpdatesEnabled(false);
        grid->ClearNormalCells();
        // The grid goes back to the header plus one body row, and AddRow adds rows as it fills
        // them.
        grid->SetRowCount(grid->FixedRows() + 1);
        grid->SetRowHeight(1, grid->verticalHeader()->defaultSectionSize());
        rowDates.clear();
        sorted = false;
        ShowHeaders();
        FillRows(*project);
        SizeColumns();
        grid->SetCurrentCell(0, grid->FixedRows());
        grid->setUpdatesEnabled(true);
        grid->RepaintAll();
    }
    // Set only after a successful open and fill.
    fileListed = true;
    UpdateControls();
}

void TfrmRefer::UpdateControls() {
    btnOK->setEnabled(fileListed);
}

void TfrmRefer::AddRow(const QStringList& cells, double date) {
    StringGrid* grid = asgdReferList;
    // The next row follows the rows added so far. The first call reuses the body row that is kept,
    // and later calls grow the grid. Cells beyond ColCount are dropped, and each date goes into
    // rowDates at the row's fill index.
    const int row = grid->FixedRows() + static_cast<int>(rowDates.size());
    if (row >= grid->RowCount())
        grid->SetRowCount(row + 1);
    for (int col = 0; col < cells.size() && col < grid->ColCount(); ++col)
        grid->SetCell(col, row, cells.at(col));
    rowDates.push_back(date);
}

void TfrmRefer::FillRows(CProject& listed) {
    const std::vector<double>& updates = listed.GetGeneral()->updateDates;
    // The last update date stands for the project's current entry. With no update dates the date
    // becomes kNoDate and its text is empty.
    const double lastUpdate = updates.empty() ? kNoDate : updates.back();
    const QString lastUpdateText = updates.empty() ? QString() : FormatDate(lastUpdate);
    const QString present = Text("IDS_3");

    switch (kind) {
    case Stimuli:
        AddRow({Text("IDS_2"), Number(listed.GetStimuli()->GetCount()), lastUpdateText, present}, lastUpdate);
        break;
    case Schedules: {
        const int count = listed.GetScheduleCount();
        for (int i = 0; i < count; ++i) {
            const CSchedule* s = listed.GetSchedule(i);
            // Schedules are numbered from 1, and response rows continue after them: with 3
            // schedules the first response is number 4, marked Past(1).
            AddRow({Text("IDS_4") + Number(i + 1), s->name, Number(s->GetTrialCount()),
                    Number(s->GetStimulusCount()), lastUpdateText, present},
                   lastUpdate);
        }
        for (int j = 0; j < listed.GetResponseCount(); ++j) {
            const CResponse* r = listed.GetResponse(j);
            AddRow({Text("IDS_4") + Number(count + j + 1), r->schedule.name,
                    Number(r->schedule.GetTrialCount()), Number(r->schedule.GetStimulusCount()),
                    FormatDate(r->date), Past(j + 1)},
                   r->date);
        }
        break;
    }
    case Parameters: {
        const int method = listed.GetMethod();
        // Every row, the responses' rows included, is described with the project's current method.
        const ParameterCells own = DescribeParameters(method, *listed.GetExperimentParameter());
        AddRow({Text("IDS_8"), own.name, own.divisions, own.count, lastUpdateText, present}, lastUpdate);
        for (int j = 0; j < listed.GetResponseCount(); ++j) {
            const CResponse* r = listed.GetResponse(j);
            const ParameterCells cells = DescribeParameters(method, r->experimentParameter);
            // The current parameters come first without a number, so the first response is number
            // 2; questionnaire results below are numbered the same way.
            AddRow({Text("IDS_17") + Number(j + 2), cells.name, cells.divisions, cells.count,
                    FormatDate(r->date), Past(j + 1)},
                   r->date);
        }
        break;
    }
    case Questionnaire:
        AddRow({Text("IDS_26"), Number(listed.GetQuestionnaire()->GetTermCount()), lastUpdateText, present},
               lastUpdate);
        for (int k = 0; k < listed.GetQuestionnaireResultsCount(); ++k) {
            const CQuestionnaireResults* set = listed.GetQuestionnaireResults(k);
            AddRow({Text("IDS_28") + Number(k + 2), Number(set->GetQuestionnaire()->GetTermCount()),
                    FormatDate(set->time), Past(k + 1)},
                   set->time);
        }
        break;
    default:
        break;
    }
}

// The sort style follows FillRows' cell order. For schedules and parameters, columns 2 and 3 are
// numeric and 4 is a date; for the other kinds, column 1 is numeric and 2 is a date; every other
// column is alphabetic.
TfrmRefer::SortStyle TfrmRefer::asgdReferListGetFormat(int col) const {
    switch (kind) {
    case Schedules:
    case Parameters:
        if (col == 2 || col == 3)
            return SortStyle::Numeric;
        return col == 4 ? SortStyle::Date : SortStyle::Alphabetic;
    default:
        if (col == 1)
            return SortStyle::Numeric;
        return col == 2 ? SortStyle::Date : SortStyle::Alphabetic;
    }
}

void TfrmRefer::SortByColumn(int col) {
    StringGrid* grid = asgdReferList;
    const int first = grid->FixedRows();
    const int rows = static_cast<int>(rowDates.size());
    if (col < 0 || col >= grid->ColCount() || rows == 0)
        return;
    // Clicking the sorted column again flips the direction; another column starts ascending.
    sortAscending = sorted && col == sortColumn ? !sortAscending : true;
    sortColumn = col;
    sorted = true;

    const int selected = SelectedItem();
    const GridData& data = grid->Data();
    std::vector<int> order(static_cast<size_t>(rows));
    // order holds grid row indexes from first: with first 1 and 3 rows it holds {1, 2, 3}.
    std::iota(order.begin(), order.end(), first);
    const SortStyle style = asgdReferListGetFormat(col);
    const auto less = [&](int a, int b) {
        switch (style) {
        case SortStyle::Numeric: {
            bool okA = false;
            bool okB = false;
            const double x = data.Cell(col, a).toDouble(&okA);
            const double y = data.Cell(col, b).toDouble(&okB);
            // A cell that is not a number, such as an empty count, counts as kNoDate and sorts
            // first when ascending.
            return (okA ? x : kNoDate) < (okB ? y : kNoDate);
        }
        case SortStyle::Date:
            // Dates compare by their stored day values, not their locale text; a - first is the
            // row's fill index in rowDates.
            return rowDates[static_cast<size_t>(a - first)] < rowDates[static_cast<size_t>(b - first)];
        default:
            return QString::localeAwareCompare(data.Cell(col, a), data.Cell(col, b)) < 0;
        }
    };
    // Descending swaps the arguments instead of negating the result, so with stable_sort equal
    // keys keep fill order both ways.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return sortAscending ? less(a, b) : less(b, a); });
    // The fixed rows map to themselves, then come the sorted rows, then any rows past the filled
    // ones. With first 1 and an order of {3, 1, 2}, the map is {0, 3, 1, 2}.
    std::vector<int> map(static_cast<size_t>(first));
    std::iota(map.begin(), map.end(), 0);
    map.insert(map.end(), order.begin(), order.end());
    for (int row = first + rows; row < grid->RowCount(); ++row)
        map.push_back(row);
    grid->SetRowMap(std::move(map));
    ShowHeaders();
    // The selection stays on the item it was on.
    if (selected >= 0) {
        for (int row = first; row < first + rows; ++row) {
            // Finds the shown row whose real row is the remembered fill index.
            if (grid->RealRowIndex(row) - first == selected) {
                grid->SetCurrentCell(0, row);
                break;
            }
        }
    }
}

TfrmRefer::Choice TfrmRefer::Chosen() const {
    return {edtDataFile->text(), SelectedItem()};
}

int TfrmRefer::SelectedItem() const {
    // Row is the shown row; anything above the body rows means nothing is selected, and the result
    // is -1.
    const int row = asgdReferList->Row();
    if (row < asgdReferList->FixedRows())
        return -1;
    // The fill index: 0 is the current item's row, and later indexes are its stored responses or
    // results in FillRows' order.
    return asgdReferList->RealRowIndex(row) - asgdReferList->FixedRows();
}
