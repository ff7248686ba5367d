/*
 * Shows a table of strings held in m_data inside a QTableView, through a model that owns nothing
 * and reads every cell back through the grid, mapping each displayed row to a data row with
 * m_rowMap. The first m_fixedRows rows and m_fixedCols columns are ordinary cells painted in
 * button colours; once the cells scroll, GridFrozenView strips are laid over them so they stay in
 * place. Optional std::function members (password masking, bold, colours, alignment, edit, select
 * and drag rules) are asked on each query. Sorting rewrites the row map, collapsible nodes hide
 * row ranges, and column sizing caches measured text widths. Each change to m_data or to what is
 * visible must be followed by the matching model notice (Reset, Changed, ChangedAll) and, where
 * fixed sizes can change, UpdateFrozen.
 */
#include "StringGrid.h"

#include "GridEditDelegate.h"
#include "GridFrozenView.h"

#include <QAbstractTableModel>
#include <QCollator>
#include <QCollatorSortKey>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QUrl>
#include <algorithm>
#include <climits>
#include <optional>

// Adapter model with no storage of its own: every count and cell is read live from the grid, so
// the grid must send the notices below after each change. Its index(row, col) takes the row first,
// while the grid's methods take the column first.
class StringGridModel : public QAbstractTableModel {
public:
    explicit StringGridModel(StringGrid* grid) : QAbstractTableModel(grid), m_grid(grid) {}

    // A parent that is valid would be a child of a cell; the table is flat, so such parents have
    // no rows.
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : m_grid->m_data.RowCount();
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : m_grid->m_data.ColCount();
    }

    // Row indexes here are displayed rows; Cell maps them to data rows. The display of a masked
    // cell has one U+25CF per character, so "abc" shows as three dots, while the edit role hands
    // the real text to the editor.
    QVariant data(const QModelIndex& index, int role) const override {
        const int col = index.column();
        const int row = index.row();
        switch (role) {
        case Qt::DisplayRole:
            if (m_grid->isPasswordCell && m_grid->isPasswordCell(col, row))
                return QString(m_grid->Cell(col, row).size(), QChar(0x25CF));
            return m_grid->Cell(col, row);
        case Qt::EditRole:
            return m_grid->Cell(col, row);
        case Qt::FontRole:
            // Bold cells get the grid's own font made bold; other cells get an empty variant so
            // the view keeps its default font.
            if (m_grid->isBoldCell && m_grid->isBoldCell(col, row)) {
                QFont bold = m_grid->font();
                bold.setBold(true);
                return bold;
            }
            return {};
        case Qt::BackgroundRole:
        // Both colours are worked out together so getCellColor sees both defaults and may change
        // either one; fixed cells start from the button colours, normal cells from base and text.
        case Qt::ForegroundRole: {
            const bool fixed = IsFixed(col, row);
            const QPalette& pal = m_grid->palette();
            QColor background = fixed ? pal.color(QPalette::Button) : pal.color(QPalette::Base);
            QColor text = fixed ? pal.color(QPalette::ButtonText) : pal.color(QPalette::Text);
            if (m_grid->getCellColor)
                m_grid->getCellColor(col, row, background, text);
            return role == Qt::BackgroundRole ? QVariant(background) : QVariant(text);
        }
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(m_grid->CellAlignment(col, row));
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        // Sizing a column asks the hidden header for the width of its number, an expensive
        // measure per column; the grid asks it itself where it can matter.
        if (orientation == Qt::Horizontal && role == Qt::SizeHintRole && !m_grid->m_headerWidthAsked)
            return QSize(0, 0);
        // Every other request, including the size hint asked for inside TrueHeaderWidth, gets the
        // default header data, whose display text is the section number counted from one.
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    // Only the edit role is written; the text goes through SetCell so the row map applies and
    // dataChanged is sent before cellEdited.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole)
            return false;
        m_grid->SetCell(index.column(), index.row(), value.toString());
        emit m_grid->cellEdited(index.column(), index.row());
        return true;
    }

    // Fixed cells are enabled only, never selectable or editable. A normal cell is editable only
    // while m_editing is set and canEditCell, if present, allows it.
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (IsFixed(index.column(), index.row()))
            return Qt::ItemIsEnabled;
        Qt::ItemFlags f = Qt::ItemIsEnabled;
        if (!m_grid->canSelectCell || m_grid->canSelectCell(index.column(), index.row()))
            f |= Qt::ItemIsSelectable;
        if (m_grid->m_editing && (!m_grid->canEditCell || m_grid->canEditCell(index.column(), index.row())))
            f |= Qt::ItemIsEditable;
        return f;
    }

    // The grid changes m_data before calling this, so the empty begin/end pair simply makes every
    // view read counts and cells afresh.
    void Reset() {
        beginResetModel();
        endResetModel();
    }
    // The data change runs between the begin and end calls, so the view sees the row count drop by
    // exactly the one row it was told about.
    void RemoveRow(int row, const std::function<void()>& change) {
        beginRemoveRows({}, row, row);
        change();
        endRemoveRows();
    }
    void Changed(int col, int row) {
        const QModelIndex i = index(row, col);
        emit dataChanged(i, i);
    }
    void ChangedAll() {
        // An empty grid has no valid corner indexes, so it sends no notice.
        if (rowCount({}) > 0 && columnCount({}) > 0)
            emit dataChanged(index(0, 0), index(rowCount({}) - 1, columnCount({}) - 1));
    }

private:
    // A cell is fixed if it lies in a fixed row or a fixed column: with one of each, both (0,3)
    // and (3,0) are fixed.
    bool IsFixed(int col, int row) const { return col < m_grid->m_fixedCols || row < m_grid->m_fixedRows; }
    StringGrid* m_grid;
};

// Model and delegate are children of the grid. Clicks, double clicks and current changes are
// re-sent as column-first signals; scrolling and section resizes keep the frozen strips in step.
StringGrid::StringGrid(QWidget* parent)
    : QTableView(parent), m_model(new StringGridModel(this)), m_delegate(new GridEditDelegate(this)) {
    setModel(m_model);
    setItemDelegate(m_delegate);
    // Pixel scrolling lets the first normal row slide out from under the fixed rows
    // instead of jumping behind them.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Fixed rows and columns are cells of the grid itself, as the windows address them.
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                emit currentCellChanged(current.column(), current.row());
            });
    connect(this, &QTableView::doubleClicked, this,
            [this](const QModelIndex& i) { emit cellDoubleClicked(i.column(), i.row()); });
    connect(this, &QTableView::clicked, this,
            [this](const QModelIndex& i) { emit cellClicked(i.column(), i.row()); });
    // Clicks on fixed cells are emitted by mouseReleaseEvent instead of QTableView, so both kinds
    // of click reach OnCellClicked.
    connect(this, &StringGrid::cellClicked, this, &StringGrid::OnCellClicked);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &StringGrid::SyncFrozenOffsets);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &StringGrid::SyncFrozenOffsets);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int logical) { SyncFrozenSection(Qt::Horizontal, logical); });
    connect(verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int logical) { SyncFrozenSection(Qt::Vertical, logical); });
    // A new grid starts at five by five cells.
    m_data.SetColCount(5);
    m_data.SetRowCount(5);
    Reset();
}

StringGrid::~StringGrid() {
    // The editor goes with the children, after this grid's members.
    QObject::disconnect(m_edit.editorGone);
}

// Every change to the grid's shape ends here so the model, the width cache and the hidden node
// rows agree again.
void StringGrid::Reset() {
    m_model->Reset();
    // Texts of the old cells need no widths any more.
    ForgetTextWidths();
    // Collapsed groups stay collapsed whatever the reset does to hidden rows.
    ApplyNodes();
}

void StringGrid::SetColCount(int cols) {
    m_data.SetColCount(cols);
    Reset();
}

void StringGrid::SetRowCount(int rows) {
    // Nodes are cleared while the old rows still exist, so the rows they hid are shown again by
    // their old indexes; the row map is dropped because it indexes the old rows.
    ClearNodes();
    m_data.SetRowCount(rows);
    m_rowMap.clear();
    Reset();
}

void StringGrid::SetFixedCols(int cols) {
    // A negative count is taken as zero. ChangedAll repaints the cells whose colours and flags
    // change, and UpdateFrozen resizes the strips.
    m_fixedCols = cols < 0 ? 0 : cols;
    m_model->ChangedAll();
    UpdateFrozen();
}

void StringGrid::SetFixedRows(int rows) {
    m_fixedRows = rows < 0 ? 0 : rows;
    m_model->ChangedAll();
    UpdateFrozen();
}

QString StringGrid::Cell(int col, int row) const {
    // The row is a displayed row; a row outside the map passes to m_data unchanged.
    return m_data.Cell(col, RealRowIndex(row));
}

void StringGrid::SetCell(int col, int row, const QString& text) {
    m_data.SetCell(col, RealRowIndex(row), text);
    // The model is told only when the cell lies inside the grid.
    if (col >= 0 && row >= 0 && col < ColCount() && row < RowCount())
        m_model->Changed(col, row);
}

void StringGrid::ClearNormalCells() {
    // Passing the fixed counts lets m_data keep the fixed cells while it clears the rest.
    m_data.ClearNormalCells(m_fixedCols, m_fixedRows);
    m_model->ChangedAll();
}

void StringGrid::HideColumn(int col) {
    // Hiding or showing a fixed column changes the left strip's width, so the strips are placed
    // again.
    setColumnHidden(col, true);
    UpdateFrozen();
}
void StringGrid::UnHideColumn(int col) {
    setColumnHidden(col, false);
    UpdateFrozen();
}

void StringGrid::UnHideColumnsAll() {
    for (int c = 0; c < ColCount(); ++c)
        setColumnHidden(c, false);
    UpdateFrozen();
}

int StringGrid::Col() const {
    const QModelIndex i = currentIndex();
    // -1 when there is no current cell; Row does the same.
    return i.isValid() ? i.column() : -1;
}

int StringGrid::Row() const {
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

void StringGrid::SetCurrentCell(int col, int row) {
    setCurrentIndex(m_model->index(row, col));
}

QRect StringGrid::Selection() const {
    const QItemSelection sel = selectionModel()->selection();
    // With nothing selected the result is a one-cell rectangle at the current cell, or at (-1,-1)
    // when there is none.
    if (sel.isEmpty()) {
        const int c = Col();
        const int r = Row();
        return QRect(QPoint(c, r), QPoint(c, r));
    }
    // Contiguous selection allows one block, so the first range is the whole selection; x is the
    // column, y the row.
    const QItemSelectionRange& range = sel.first();
    return QRect(QPoint(range.left(), range.top()), QPoint(range.right(), range.bottom()));
}

void StringGrid::SetSelection(const QRect& rect) {
    const QModelIndex topLeft = m_model->index(rect.top(), rect.left());
    const QModelIndex bottomRight = m_model->index(rect.bottom(), rect.right());
    // NoUpdate moves the current cell without touching the selection, which ClearAndSelect then
    // replaces by the block.
    selectionModel()->setCurrentIndex(topLeft, QItemSelectionModel::NoUpdate);
    selectionModel()->select(QItemSelection(topLeft, bottomRight), QItemSelectionModel::ClearAndSelect);
}

void StringGrid::SetShowFocus(bool show) {
    m_showFocus = show;
    // Without a selection colour the selection disappears from view but stays selected,
    // so it can be restored exactly when the run ends.
    QPalette pal = palette();
    // A default QPalette carries the application's colours, so turning focus back on restores the
    // usual highlight.
    const QPalette app;
    pal.setColor(QPalette::Highlight, show ? app.color(QPalette::Highlight) : QColor(Qt::transparent));
    pal.setColor(QPalette::HighlightedText,
                 show ? app.color(QPalette::HighlightedText) : app.color(QPalette::Text));
    setPalette(pal);
    // Without focus the grid also takes no keys while the selection is hidden.
    setFocusPolicy(show ? Qt::StrongFocus : Qt::NoFocus);
    viewport()->update();
}

void StringGrid::SetEditing(bool editing) {
    // Only flags reads this, so it applies from the next query on; an editor already open stays
    // open.
    m_editing = editing;
}

// An empty map means rows are shown in data order. With map {0,3,1,2}, displayed row 1 reads data
// row 3; rows beyond the map pass through.
int StringGrid::RealRowIndex(int displayedRow) const {
    if (m_rowMap.empty() || displayedRow < 0 || displayedRow >= static_cast<int>(m_rowMap.size()))
        return displayedRow;
    return m_rowMap[static_cast<size_t>(displayedRow)];
}

void StringGrid::SetRowMap(std::vector<int> map) {
    // Entries are data rows, indexed by displayed row.
    m_rowMap = std::move(map);
    m_model->ChangedAll();
}

void StringGrid::RemoveRow(int row) {
    if (row < 0 || row >= RowCount())
        return;
    // The data row is read before the map changes, because the removal below shifts the map.
    const int dataRow = RealRowIndex(row);
    ClearNodes();
    m_model->RemoveRow(row, [&] {
        if (!m_rowMap.empty()) {
            // The displayed entry goes, then every data index above the removed one drops by one
            // so the map stays dense: {2,0,3,1} less displayed row 0 (data row 2) becomes {0,3,1},
            // then {0,2,1}.
            m_rowMap.erase(m_rowMap.begin() + row);
            for (int& r : m_rowMap)
                if (r > dataRow)
                    --r;
        }
        m_data.RemoveRow(dataRow);
    });
}

void StringGrid::SetSortStyle(int col, SortStyle style) {
    // Columns with no style set sort as text.
    m_sortStyles[col] = style;
}

namespace {

// A date as the windows write it: the user's short format, or year first.
std::optional<QDateTime> ParseDate(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const QLocale locale;
    // The result lists write the short date and the long time without its zone.
    QString longTime = locale.timeFormat(QLocale::LongFormat);
    longTime.remove(QLatin1Char('t'));
    const QString listFormat =
        locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') + longTime.trimmed();
    // The first format that reads the whole text wins, so the user's short formats come before the
    // fixed year-first ones, and ISO is tried last.
    for (const QString& format :
         {locale.dateTimeFormat(QLocale::ShortFormat), listFormat, QString("yyyy/MM/dd H:mm:ss"),
          QString("yyyy/MM/dd H:mm"), QString("yyyy-MM-dd H:mm:ss"), QString("yyyy-MM-dd H:mm"),
          locale.dateFormat(QLocale::ShortFormat), QString("yyyy/MM/dd"), QString("yyyy-MM-dd")}) {
        const QDateTime d = locale.toDateTime(t, format);
        if (d.isValid())
            return d;
    }
    const QDateTime iso = QDateTime::fromString(t, Qt::ISODate);
    return iso.isValid() ? std::optional<QDateTime>(iso) : std::nullopt;
}

// Unreadable values (nullopt) come before every value.
template <typename T> int CompareKeys(const std::optional<T>& x, const std::optional<T>& y) {
    if (!x || !y)
        return int(bool(x)) - int(bool(y));
    // Only operator< is needed to give -1, 0 or 1.
    return *x < *y ? -1 : (*y < *x ? 1 : 0);
}

// A number in either decimal separator, blanks and group separators ignored.
std::optional<double> ParseNumber(const QString& text) {
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const QLocale locale;
    if (locale.decimalPoint() != QLatin1String("."))
        t.replace(locale.decimalPoint(), QLatin1String("."));
    t.remove(QLatin1Char(' '));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

} // namespace

// Reorders the displayed rows below the fixed rows by one column's cells, with keys parsed per the
// column's SortStyle. The sort starts from the current displayed order and is stable, so rows with
// equal keys keep their order from earlier sorts.
void StringGrid::SortByColumn(int col, bool ascending) {
    if (col < 0 || col >= ColCount())
        return;
    const int rows = RowCount();
    // The fixed rows, at most all rows, keep their places at the top.
    const int first = std::min(m_fixedRows, rows);
    const auto found = m_sortStyles.find(col);
    const SortStyle style = found == m_sortStyles.end() ? SortStyle::Text : found->second;
    // The current cell is recorded as a data row before the map changes, so it can be found again
    // afterwards.
    const int currentData = Row() >= 0 ? RealRowIndex(Row()) : -1;
    const int currentCol = Col();

    std::vector<int> map(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r)
        map[static_cast<size_t>(r)] = RealRowIndex(r);
    // Keys once per data row; unreadable numbers and dates come before every value.
    std::vector<std::optional<double>> numbers;
    std::vector<std::optional<QDateTime>> dates;
    std::vector<QCollatorSortKey> texts;
    // Text uses the default locale's collation with case kept apart; a sort key is made once per
    // row instead of collating at each comparison.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseSensitive);
    auto compare = [&](int a, int b) -> int {
        switch (style) {
        case SortStyle::Numeric:
            return CompareKeys(numbers[static_cast<size_t>(a)], numbers[static_cast<size_t>(b)]);
        case SortStyle::Date:
            return CompareKeys(dates[static_cast<size_t>(a)], dates[static_cast<size_t>(b)]);
        case SortStyle::Text:
            break;
        }
        return texts[static_cast<size_t>(a)].compare(texts[static_cast<size_t>(b)]);
    };
    // Only the key vector of the column's style is filled, one entry per data row, fixed rows
    // included.
    for (int d = 0; d < rows; ++d) {
        const QString& text = m_data.Cell(col, d);
        if (style == SortStyle::Numeric)
            numbers.push_back(ParseNumber(text));
        else if (style == SortStyle::Date)
            dates.push_back(ParseDate(text));
        else
            texts.push_back(collator.sortKey(text));
    }
    std::stable_sort(map.begin() + first, map.end(), [&](int a, int b) {
        const int c = compare(a, b);
        // Descending takes c > 0 instead of swapping arguments, so equal keys still keep their
        // earlier order; unreadable numbers and dates end up last.
        return ascending ? c < 0 : c > 0;
    });
    m_rowMap = std::move(map);
    // Nodes name displayed rows, which no longer hold the same data.
    ClearNodes();
    m_sortCol = col;
    m_sortAscending = ascending;
    m_model->ChangedAll();
    // The current row goes with its data.
    if (currentData >= first) {
        // The new map is searched for the remembered data row; its position is the row it is now
        // displayed at.
        const auto at = std::find(m_rowMap.begin(), m_rowMap.end(), currentData);
        SetCurrentCell(currentCol, static_cast<int>(at - m_rowMap.begin()));
    }
    UpdateFrozen();
}

void StringGrid::SetSortMark(int col, bool ascending) {
    // Records the sort column and direction for painting without reordering any rows.
    m_sortCol = col;
    m_sortAscending = ascending;
    RepaintAll();
}

void StringGrid::OnCellClicked(int col, int row) {
    // A click on the last fixed row over a normal column sorts by that column when user sorting is
    // on; clicking the sorted column again flips the direction, and another column starts
    // ascending.
    if (m_userSort && m_fixedRows > 0 && row == m_fixedRows - 1 && col >= m_fixedCols) {
        SortByColumn(col, col == m_sortCol ? !m_sortAscending : true);
        return;
    }
    // Otherwise a click in column 0 on a node row expands or collapses it.
    if (col == 0 && IsNode(row))
        ToggleNode(row);
}

// The span counts the node row itself and is cut at the grid's end: with 10 rows, row 7 and span 5
// give span 3, so rows 8 and 9 can collapse. A new node starts expanded, so nothing is hidden yet.
void StringGrid::AddNode(int row, int span) {
    if (row < 0 || row >= RowCount() || span < 1)
        return;
    m_nodes[row] = Node{std::min(span, RowCount() - row), true};
    m_model->Changed(0, row);
}

void StringGrid::ClearNodes() {
    if (m_nodes.empty())
        return;
    // Every row a node covered is shown again before the nodes are forgotten, so no row stays
    // hidden without a node.
    for (const auto& [row, node] : m_nodes)
        for (int r = row + 1; r < row + node.span; ++r)
            setRowHidden(r, false);
    m_nodes.clear();
    RepaintAll();
    UpdateFrozen();
}

bool StringGrid::NodeExpanded(int row) const {
    const auto found = m_nodes.find(row);
    return found != m_nodes.end() && found->second.expanded;
}

// An unknown row or an unchanged state does nothing; otherwise all nodes are applied again and the
// node's cell in column 0 is repainted.
void StringGrid::SetNodeExpanded(int row, bool expanded) {
    const auto found = m_nodes.find(row);
    if (found == m_nodes.end() || found->second.expanded == expanded)
        return;
    found->second.expanded = expanded;
    ApplyNodes();
    m_model->Changed(0, row);
    UpdateFrozen();
}

// Each node hides or shows the rows after its own row, up to its span and never past the last row.
void StringGrid::ApplyNodes() {
    for (const auto& [row, node] : m_nodes)
        for (int r = row + 1; r < row + node.span && r < RowCount(); ++r)
            setRowHidden(r, !node.expanded);
}

// Logical indexes of the columns not hidden, in column order.
std::vector<int> StringGrid::ShownColumns() const {
    std::vector<int> cols;
    for (int c = 0; c < ColCount(); ++c)
        if (!isColumnHidden(c))
            cols.push_back(c);
    return cols;
}

// Copies the cells of the shown columns into a new grid, columns packed from 0; all rows are
// copied in displayed order, including rows a collapsed node hides.
GridData StringGrid::ShownData() const {
    const std::vector<int> cols = ShownColumns();
    GridData out;
    out.SetColCount(static_cast<int>(cols.size()));
    out.SetRowCount(RowCount());
    for (int r = 0; r < RowCount(); ++r)
        for (size_t i = 0; i < cols.size(); ++i)
            out.SetCell(static_cast<int>(i), r, Cell(cols[i], r));
    return out;
}

std::vector<int> StringGrid::ShownColWidths() const {
    std::vector<int> widths;
    for (int c : ShownColumns())
        widths.push_back(columnWidth(c));
    return widths;
}

// Without getAlignment, fixed cells are centred and normal cells sit left and vertically centred.
Qt::Alignment StringGrid::CellAlignment(int col, int row) const {
    if (getAlignment)
        return getAlignment(col, row);
    return col < m_fixedCols || row < m_fixedRows ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter;
}

std::function<Qt::Alignment(int col, int row)> StringGrid::ShownAlignment() const {
    // The shown columns are captured at the time of the call, and the grid itself by pointer, so
    // the function must not outlive the grid. A position within the shown columns maps back to its
    // grid column; any other value is used as a grid column.
    return [this, cols = ShownColumns()](int col, int row) {
        return col >= 0 && col < static_cast<int>(cols.size())
                   ? CellAlignment(cols[static_cast<size_t>(col)], row)
                   : CellAlignment(col, row);
    };
}

int StringGrid::ShownFixedCols() const {
    // Counts fixed columns that are not hidden.
    int n = 0;
    for (int c = 0; c < m_fixedCols && c < ColCount(); ++c)
        n += isColumnHidden(c) ? 0 : 1;
    return n;
}

size_t StringGrid::TextHash::operator()(const QString& text) const noexcept {
    // FNV-1a over the UTF-16 units: cells are short and mostly alike.
    size_t hash = 14695981039346656037ull;
    for (const QChar c : text)
        hash = (hash ^ c.unicode()) * 1099511628211ull;
    return hash;
}

std::vector<int> StringGrid::SizedRows() const {
    // The rows the table view's own sizing takes: those in view (every row while the grid
    // is hidden or its rows do not fill it), then rows above and below them by turns,
    // until the header's precision is reached; hidden rows never count.
    std::vector<int> rows;
    const QHeaderView* heights = verticalHeader();
    const int last = RowCount() - 1;
    if (last < 0)
        return rows;
    // As the table view reads it: 0 stops after the rows in view, and a negative value never
    // matches a count, so every row is taken.
    const int most = horizontalHeader()->resizeContentsPrecision();
    rows.reserve(static_cast<size_t>(most > 0 ? std::min(most, last + 1) : last + 1));
    const bool moved = heights->sectionsMoved();
    const bool hidden = heights->sectionsHidden();
    // A point above every row gives -1, which becomes row 0; a point below the last row gives -1,
    // which means the rows do not fill the viewport.
    const int top = std::max(0, heights->visualIndexAt(0));
    int bottom = heights->visualIndexAt(viewport()->height());
    if (!isVisible() || bottom == -1)
        bottom = last;
    auto take = [&](int visual) {
        // take maps a visual position to its logical row when sections have moved, skips hidden
        // rows, and says whether a row was counted.
        const int row = moved ? heights->logicalIndex(visual) : visual;
        if (hidden && heights->isSectionHidden(row))
            return false;
        rows.push_back(row);
        return true;
    };
    int below = top;
    for (; below <= bottom; ++below)
        if (take(below) && static_cast<int>(rows.size()) == most)
            return rows;
    if (most == 0)
        return rows;
    // below is brought back to the last visual position already taken.
    --below;
    int above = top;
    while (static_cast<int>(rows.size()) != most && (above > 0 || below < last)) {
        // An odd count takes a row above, an even one below, and when one side runs out the other
        // continues: with most 5 and rows 3 and 4 in view, the order is 3, 4, 5, 2, 6.
        if ((rows.size() % 2 && above > 0) || below == last) {
            while (above > 0 && !take(--above)) {
            }
        } else {
            while (below < last && !take(++below)) {
            }
        }
    }
    return rows;
}

int StringGrid::sizeHintForColumn(int column) const {
    // What the table view finds, the widest cell of the sampled rows and the width of the
    // hidden header's number, found with each distinct text measured once. Another
    // delegate may size a cell by more than its text.
    if (itemDelegate() != m_delegate || itemDelegateForColumn(column) || column < 0 || column >= ColCount())
        return std::max(QTableView::sizeHintForColumn(column), TrueHeaderWidth(column));
    ensurePolished();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    TextWidths& known = m_textWidths;
    const bool wrap = option.features.testFlag(QStyleOptionViewItem::WrapText);
    // Measured widths hold only for one font, header font, wrap setting, style and device pixel
    // ratio; a change to any of them drops every cached width.
    if (known.font != option.font || known.headerFont != horizontalHeader()->font() || known.wrap != wrap ||
        known.style != style() || known.dpr != devicePixelRatioF()) {
        known.font = option.font;
        known.headerFont = horizontalHeader()->font();
        known.wrap = wrap;
        known.style = style();
        known.dpr = devicePixelRatioF();
        ForgetTextWidths();
    }
    int hint = 0;
    for (const int row : SizedRows())
        hint = std::max(hint, CellWidth(column, row, option));
    // One pixel more for the grid line when lines are drawn; HeaderWidth then makes sure the
    // header's number fits too.
    return HeaderWidth(column, showGrid() ? hint + 1 : hint);
}

// Single ASCII characters use a fixed table per bold state; other texts use a hash map per bold
// state keyed by the text shown, so masked cells of the same length share one entry. Each new text
// is measured once through the delegate on this cell's index.
int StringGrid::CellWidth(int col, int row, const QStyleOptionViewItem& option) const {
    const bool bold = isBoldCell && isBoldCell(col, row);
    const QString& cell = m_data.Cell(col, RealRowIndex(row));
    const bool masked = isPasswordCell && isPasswordCell(col, row);
    auto measure = [&] { return m_delegate->sizeHint(option, m_model->index(row, col)).width(); };
    // A masked single character is shown as a dot, not itself, so it goes to the map under the dot
    // text.
    if (!masked && cell.size() == 1 && cell.front().unicode() < 128) {
        int& width = m_textWidths.ascii[bold ? 1 : 0][cell.front().unicode()];
        if (width < 0)
            width = measure();
        return width;
    }
    auto& widths = m_textWidths.widths[bold ? 1 : 0];
    const QString shown = masked ? QString(cell.size(), QChar(0x25CF)) : QString();
    const QString& text = masked ? shown : cell;
    auto found = widths.find(text);
    if (found == widths.end())
        found = widths.emplace(text, measure()).first;
    return found->second;
}

// Returns atLeast or the header's width for this column, whichever is larger, measuring the header
// only when its bound could exceed atLeast.
int StringGrid::HeaderWidth(int col, int atLeast) const {
    if (isColumnHidden(col))
        return atLeast;
    // Column numbers of one length differ only in their digits' advances: a bound from
    // the first number of that length tells where the true width is worth its measure.
    TextWidths& known = m_textWidths;
    // digitSpread is the widest difference between two digits' advances, in the normal or bold
    // header font, whichever is larger.
    if (known.digitSpread < 0) {
        QFont bold = horizontalHeader()->font();
        bold.setBold(true);
        for (const QFontMetrics& metrics : {QFontMetrics(horizontalHeader()->font()), QFontMetrics(bold)}) {
            int least = INT_MAX, most = 0;
            for (char16_t digit = u'0'; digit <= u'9'; ++digit) {
                least = std::min(least, metrics.horizontalAdvance(QChar(digit)));
                most = std::max(most, metrics.horizontalAdvance(QChar(digit)));
            }
            known.digitSpread = std::max(known.digitSpread, most - least);
        }
    }
    int digits = 1;
    int first = 0; // the first column whose number has that many digits
    // Counts the digits of the column number col + 1 and finds the first column with that many:
    // col 42 shows 43, two digits, first column 9; col 99 shows 100, three digits, first column
    // 99.
    for (int n = col + 1; n >= 10; n /= 10) {
        ++digits;
        first = first * 10 + 9;
    }
    // headerBounds is indexed by digit count; new entries start at -1 for not yet measured.
    if (known.headerBounds.size() <= static_cast<size_t>(digits))
        known.headerBounds.resize(static_cast<size_t>(digits) + 1, -1);
    int& bound = known.headerBounds[static_cast<size_t>(digits)];
    if (bound < 0) {
        while (isColumnHidden(first))
            ++first; // col itself is shown
        // The bound is the first such column's true width plus the spread for each digit and 4
        // pixels more, so no number of that length is wider.
        bound = TrueHeaderWidth(first) + digits * known.digitSpread + 4;
    }
    // When the bound fits within atLeast, the cells are already wider than any header of this
    // length and no measure is needed.
    return bound <= atLeast ? atLeast : std::max(atLeast, TrueHeaderWidth(col));
}

int StringGrid::TrueHeaderWidth(int col) const {
    // The flag lets headerData answer the header's size hint request only during this call;
    // elsewhere it answers with an empty size.
    m_headerWidthAsked = true;
    const int width = horizontalHeader()->sectionSizeHint(col);
    m_headerWidthAsked = false;
    return width;
}

// -1 marks a width or bound not yet measured.
void StringGrid::ForgetTextWidths() const {
    m_textWidths.widths[0].clear();
    m_textWidths.widths[1].clear();
    std::fill(&m_textWidths.ascii[0][0], &m_textWidths.ascii[0][0] + 2 * 128, -1);
    m_textWidths.headerBounds.clear();
    m_textWidths.digitSpread = -1;
}

void StringGrid::RepaintAll() {
    // Repaints every cell after changes that affect painting without changing any data.
    m_model->ChangedAll();
    viewport()->update();
}

void StringGrid::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    // A typed key is printable text without Ctrl or Alt; F2, Return and Enter are the keys that
    // may open an editor without typing.
    const bool typed = !event->text().isEmpty() && event->text().at(0).isPrint() &&
                       !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    const bool openKey =
        event->key() == Qt::Key_F2 || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // An open editor, no current cell, or any other key goes to QTableView unchanged.
    if (state() == EditingState || !current.isValid() || (!typed && !openKey)) {
        QTableView::keyPressEvent(event);
        return;
    }
    // flags makes the cell editable only while editing is on and canEditCell allows it.
    // opensEditor, if set, decides for every key; otherwise typing and F2 open the editor and
    // Enter does not.
    const bool editable = m_model->flags(current) & Qt::ItemIsEditable;
    const bool opens = editable && (opensEditor ? opensEditor(current.column(), current.row(), *event)
                                                : (typed || event->key() == Qt::Key_F2));
    if (opens) {
        // A typed key becomes the editor's first key; Enter and F2 only open it.
        const bool opened =
            typed ? edit(current, AnyKeyPressed, event) : edit(current, AllEditTriggers, nullptr);
        if (opened) {
            event->accept();
            return;
        }
    }
    if (typed || event->key() == Qt::Key_F2) {
        // A key that opens no editor types nothing either.
        event->accept();
        return;
    }
    // Return and Enter that opened nothing reach QTableView for its own handling.
    QTableView::keyPressEvent(event);
}

void StringGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    QTableView::closeEditor(editor, hint);
    // Only the editor this grid tracks ends the open edit; others just close.
    if (m_edit.active && m_edit.editor == editor)
        FinishEdit();
}

void StringGrid::CancelEdit() {
    if (!m_edit.active)
        return;
    // RevertModelCache closes the editor without writing its text back; closeEditor normally
    // finishes the edit itself.
    if (auto* editor = qobject_cast<QWidget*>(const_cast<QObject*>(m_edit.editor)))
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    // If the editor is gone or not a widget, closeEditor is never reached, so the edit is finished
    // here and editEnd still runs once.
    if (m_edit.active)
        FinishEdit();
}

void StringGrid::FinishEdit() {
    // m_edit is copied and cleared before editEnd runs, so the callback sees no open edit and may
    // start another one.
    const OpenEdit done = m_edit;
    m_edit = {};
    // A closed editor is deleted later, maybe only with this grid's children, when the
    // grid's members are gone.
    QObject::disconnect(done.editorGone);
    if (editEnd)
        editEnd(done.col, done.row, done.committed);
}

void StringGrid::resizeEvent(QResizeEvent* event) {
    // Each change of size, visibility or layout places the strips again.
    QTableView::resizeEvent(event);
    UpdateFrozen();
}

void StringGrid::showEvent(QShowEvent* event) {
    QTableView::showEvent(event);
    UpdateFrozen();
}

void StringGrid::updateGeometries() {
    QTableView::updateGeometries();
    UpdateFrozen();
}

// Height of the fixed rows, summed from the header's section sizes and capped at the row count;
// FrozenWidth does the same for the fixed columns.
int StringGrid::FrozenHeight() const {
    int h = 0;
    for (int r = 0; r < m_fixedRows && r < RowCount(); ++r)
        h += verticalHeader()->sectionSize(r);
    return h;
}

int StringGrid::FrozenWidth() const {
    int w = 0;
    for (int c = 0; c < m_fixedCols && c < ColCount(); ++c)
        w += horizontalHeader()->sectionSize(c);
    return w;
}

void StringGrid::SyncFrozenSection(Qt::Orientation orientation, int logical) {
    // While PlaceFrozen runs, the resizes it causes are not passed on again.
    if (m_syncingFrozen)
        return;
    // A hidden strip takes every section when it shows again.
    for (GridFrozenView* v : m_frozen)
        if (v && !v->isHidden())
            v->SyncSection(orientation, logical);
    // Only the fixed sections give the strips their size.
    if (logical < (orientation == Qt::Horizontal ? m_fixedCols : m_fixedRows))
        PlaceFrozen(false);
}

void StringGrid::UpdateFrozen() {
    PlaceFrozen(true);
}

void StringGrid::PlaceFrozen(bool syncSections) {
    // The flag stops a strip's own resize or move from placing the strips again while they are
    // placed.
    if (m_syncingFrozen)
        return;
    // A grid out of sight needs no strips; its show places them.
    if (!isVisible()) {
        for (GridFrozenView* v : m_frozen)
            if (v)
                v->hide();
        return;
    }
    // Until the cells first scroll, the grid shows its fixed cells in place.
    if (!HasStrips() && horizontalScrollBar()->value() == 0 && verticalScrollBar()->value() == 0)
        return;
    m_syncingFrozen = true;
    // Each strip is cut to the viewport: the top strip is the full width by the fixed rows'
    // height, the left strip the fixed columns' width by the full height, and the corner their
    // overlap.
    const QRect vp = viewport()->geometry();
    const int h = std::min(FrozenHeight(), vp.height());
    const int w = std::min(FrozenWidth(), vp.width());
    const QRect rects[FrozenParts] = {QRect(vp.x(), vp.y(), vp.width(), h),
                                      QRect(vp.x(), vp.y(), w, vp.height()), QRect(vp.x(), vp.y(), w, h)};
    for (int part = 0; part < FrozenParts; ++part) {
        GridFrozenView*& view = m_frozen[part];
        const QRect& rect = rects[part];
        // A part with no fixed rows or no fixed columns has an empty rectangle and its strip is
        // hidden.
        if (rect.isEmpty()) {
            if (view)
                view->hide();
            continue;
        }
        if (!view) {
            // The top strip follows the grid across, the left one down, the corner neither.
            view = new GridFrozenView(this, part == FrozenTop, part == FrozenLeft);
            view->hide();
        }
        // All sections are copied on a full update and whenever the strip was hidden, since it
        // missed section changes while hidden.
        if (syncSections || view->isHidden())
            view->SyncSections();
        view->setGeometry(rect);
        view->SyncOffsets();
        view->show();
        // The corner is raised last, so it stays above both strips where they overlap.
        view->raise();
    }
    m_syncingFrozen = false;
}

void StringGrid::SyncFrozenOffsets() {
    // HasStrips is false until a strip is first created.
    if (!HasStrips()) {
        // The first scroll: the strips are needed from now on.
        PlaceFrozen(true);
        return;
    }
    // Only strips shown need to follow the scroll bars.
    for (GridFrozenView* v : m_frozen)
        if (v && v->isVisible())
            v->SyncOffsets();
}

bool StringGrid::HasStrips() const {
    return std::any_of(std::begin(m_frozen), std::end(m_frozen), [](const GridFrozenView* v) { return v; });
}

QModelIndex StringGrid::FixedCellAt(const QPoint& point) const {
    const QModelIndex index = indexAt(point);
    // A point outside any cell gives an invalid index and so no fixed cell.
    const bool fixed = index.isValid() && (index.column() < m_fixedCols || index.row() < m_fixedRows);
    return fixed ? index : QModelIndex();
}

void StringGrid::mousePressEvent(QMouseEvent* event) {
    // A press on a fixed cell is kept from QTableView, so it neither selects nor moves the current
    // cell; its click is sent on release.
    m_pressOnFixed = FixedCellAt(event->position().toPoint()).isValid();
    if (m_pressOnFixed) {
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void StringGrid::mouseMoveEvent(QMouseEvent* event) {
    // Moves after a press on a fixed cell are swallowed, so no drag selection starts from there.
    if (m_pressOnFixed) {
        event->accept();
        return;
    }
    QTableView::mouseMoveEvent(event);
}

void StringGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_pressOnFixed) {
        QTableView::mouseReleaseEvent(event);
        return;
    }
    m_pressOnFixed = false;
    // The click goes to the cell under the release, which may differ from the pressed one, and
    // only for the left button.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && event->button() == Qt::LeftButton)
        emit cellClicked(index.column(), index.row());
    event->accept();
}

void StringGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    // Double clicks on fixed cells are kept from QTableView, so no editor opens there; the signal
    // is sent here instead.
    const QModelIndex index = FixedCellAt(event->position().toPoint());
    if (!index.isValid()) {
        QTableView::mouseDoubleClickEvent(event);
        return;
    }
    // The press that follows a double click is the second press of the pair.
    m_pressOnFixed = true;
    if (event->button() == Qt::LeftButton)
        emit cellDoubleClicked(index.column(), index.row());
    event->accept();
}

void StringGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
    QTableView::scrollTo(index, hint);
    if (!index.isValid())
        return;
    // A normal cell is in view only when it is clear of the fixed rows and columns.
    const QRect cell = visualRect(index);
    // Each view coordinate is relative to the viewport, so a normal cell whose top is above the
    // fixed rows' bottom is covered: with 24 pixels of fixed rows and the cell's top at 10, the
    // view scrolls back a further 14 pixels.
    if (index.row() >= m_fixedRows) {
        const int covered = FrozenHeight() - cell.top();
        if (covered > 0)
            verticalScrollBar()->setValue(verticalScrollBar()->value() - covered);
    }
    if (index.column() >= m_fixedCols) {
        const int covered = FrozenWidth() - cell.left();
        if (covered > 0)
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() - covered);
    }
}

void StringGrid::dragEnterEvent(QDragEnterEvent* event) {
    HandleDrag(event, indexAt(event->position().toPoint()));
}

void StringGrid::dragMoveEvent(QDragMoveEvent* event) {
    HandleDrag(event, indexAt(event->position().toPoint()));
}

void StringGrid::dropEvent(QDropEvent* event) {
    HandleDrag(event, indexAt(event->position().toPoint()));
}

void StringGrid::HandleDrag(QDropEvent* event, const QModelIndex& at) {
    const QMimeData& data = *event->mimeData();
    // Without acceptsDrag, any drag carrying URLs is taken; with it, the hook decides on the data
    // alone.
    if (!(acceptsDrag ? acceptsDrag(data) : data.hasUrls())) {
        event->ignore();
        return;
    }
    // Entering is accepted before any position is checked, so moves over the grid are offered to
    // dragOver later.
    if (event->type() == QEvent::DragEnter) {
        event->acceptProposedAction();
        return;
    }
    // A point outside the cells gives column and row -1.
    const int col = at.isValid() ? at.column() : -1;
    const int row = at.isValid() ? at.row() : -1;
    // dragOver is asked only when acceptsDrag is set; it may refuse one position while accepting
    // others.
    if (acceptsDrag && dragOver && !dragOver(col, row, data)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (event->type() != QEvent::Drop)
        return;
    if (acceptsDrag) {
        if (dragDrop)
            dragDrop(col, row, data);
        return;
    }
    // Without a drop hook, only local files are passed on, and nothing is sent when there are
    // none.
    QStringList paths;
    for (const QUrl& url : data.urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    if (!paths.isEmpty())
        emit filesDropped(paths);
}
