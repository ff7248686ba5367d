/*
 * The online library's category dialog. Each showing reloads the connection, resets the search
 * fields and grid, and then lists every category through searchCategoryList. The grid is the
 * dialog's only state. Row 0 holds the headings, an empty number cell marks a row added here, the
 * hidden ColSeq holds the library's key, and ColDeleted holds "1" for a row marked for deletion.
 * The menu items N4, N5 and N6 and the level editor change only the grid. okBtnClick checks every
 * row and sends the whole grid in one updateCategoryList request, and the reply lists the
 * categories again. All requests go through Post and the DialogTransfer, one at a time.
 */
#include "CategoryUnit.h"

#include "DialogParts.h"
#include "DialogTransfer.h"
#include "FormParts.h"
#include "ReplyRecord.h"
#include "ServiceForm.h"
#include "StringGrid.h"
#include "UiServices.h"
#include "WindowTexts.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Key under which the controls' labels, the column headings and every message of this dialog are
// looked up.
const QString kWindow = QStringLiteral("TfrmCategory");

// Column order of the grid. ColSeq and ColDeleted are hidden, and ColCount (7) sizes the widths
// table in FormShow.
enum Col { ColNumber = 0, ColName, ColLevel, ColProjects, ColUsers, ColSeq, ColDeleted, ColCount };

// Passed with requestBoundMs to LibraryConnection::Load at each showing.
constexpr int kTimeoutMs = 30000;
// Checked against the untrimmed name, as it is sent.
constexpr int kMaxNameLength = 200;

// The five levels offered by both the search drop-down and the level editor. The editor finds a
// cell's level by exact text, so any other text leaves it with no item chosen.
const QStringList& Levels() {
    static const QStringList levels{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                    QStringLiteral("4"), QStringLiteral("5")};
    return levels;
}

// A name that would break LIST_CATEGORY, whose values are not escaped.
bool BreaksCategoryList(const QString& name) {
    // ',' ';' and '=' are the very separators okBtnClick puts between fields, entries and keys.
    for (const QChar c : name) {
        if (c == QLatin1Char(',') || c == QLatin1Char(';') || c == QLatin1Char('=') ||
            c == QLatin1Char('&') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            return true;
    }
    return false;
}

} // namespace

TfrmCategory::TfrmCategory(QWidget* owner) : QDialog(owner), transfer(new DialogTransfer(this)) {
    setObjectName(QStringLiteral("frmCategory"));
    resize(720, 480);
    auto* layout = new QVBoxLayout(this);
    auto* searchRow = new QHBoxLayout;
    searchCategoryEdit = Named(new QLineEdit(this), "searchCategoryEdit");
    searchCategoryEdit->setMaxLength(255);
    ctgrLevelCob = Named(new QComboBox(this), "ctgrLevelCob");
    ctgrLevelCob->setEditable(true);
    ctgrLevelCob->addItems(Levels());
    // One character, as each listed level is.
    ctgrLevelCob->lineEdit()->setMaxLength(1);
    ctgrLevelCob->setCurrentIndex(-1);
    searchBtn = Named(new QPushButton(this), "searchBtn");
    searchRow->addWidget(LabelFor(searchCategoryEdit));
    searchRow->addWidget(searchCategoryEdit, 1);
    searchRow->addWidget(LabelFor(ctgrLevelCob));
    searchRow->addWidget(ctgrLevelCob);
    searchRow->addWidget(searchBtn);
    layout->addLayout(searchRow);

    categoryListGrid = Named(new StringGrid(this), "categoryListGrid");
    categoryListGrid->SetColCount(ColCount);
    // Only the heading row; data rows start at 1.
    categoryListGrid->SetRowCount(1);
    categoryListGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    categoryListGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    categoryListGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(categoryListGrid, 1);

    rightPopupMenu = Named(new QMenu(this), "rightPopupMenu");
    N4 = Named(rightPopupMenu->addAction(QString()), "N4");
    N5 = Named(rightPopupMenu->addAction(QString()), "N5");
    N6 = Named(rightPopupMenu->addAction(QString()), "N6");
    // Added to the dialog as well, so any shortcuts they are given work while the menu is closed.
    for (QAction* item : {N4, N5, N6})
        addAction(item);

    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    layout->addLayout(MakeOkCancelRow(this, QString(), QString(), ok, cancel));
    okBtn = Named(ok, "okBtn");
    cancelBtn = Named(cancel, "cancelBtn");
    // OK sends every change at once: Return runs the search instead (the row made OK the
    // dialog's main default, which Qt would hand the key back to).
    okBtn->setAutoDefault(false);
    searchBtn->setDefault(true);

    // In-place editing opens on a double click only: the name as free text; the level has
    // its own drop-down list; the counts and the state columns are not edited.
    categoryListGrid->SetEditing(true);
    categoryListGrid->opensEditor = [](int, int, const QKeyEvent&) { return false; };
    categoryListGrid->canEditCell = [](int col, int) { return col == ColName; };
    // Rows marked for deletion are painted grey; the heading row is never tinted.
    categoryListGrid->getCellColor = [this](int, int row, QColor& background, QColor&) {
        if (row >= 1 && categoryListGrid->Cell(ColDeleted, row) == QLatin1String("1"))
            background = QColor(128, 128, 128);
    };
    // Headings, the number column and both counts are centred; the name and level stay left.
    categoryListGrid->getAlignment = [this](int col, int row) -> Qt::Alignment {
        if (row < categoryListGrid->FixedRows() || col < categoryListGrid->FixedCols() ||
            col == ColProjects || col == ColUsers)
            return Qt::AlignCenter;
        return Qt::AlignLeft | Qt::AlignVCenter;
    };

    connect(searchBtn, &QPushButton::clicked, this, &TfrmCategory::searchBtnClick);
    connect(okBtn, &QPushButton::clicked, this, &TfrmCategory::okBtnClick);
    connect(cancelBtn, &QPushButton::clicked, this, &TfrmCategory::reject);
    connect(N4, &QAction::triggered, this, &TfrmCategory::N4Click);
    connect(N5, &QAction::triggered, this, &TfrmCategory::N5Click);
    connect(N6, &QAction::triggered, this, &TfrmCategory::N6Click);
    connect(rightPopupMenu, &QMenu::aboutToShow, this, &TfrmCategory::rightPopupMenuPopup);
    connect(categoryListGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The position comes in viewport coordinates.
        rightPopupMenu->popup(categoryListGrid->viewport()->mapToGlobal(at));
    });
    // The level column is not editable in place, so its double click opens the drop-down editor
    // instead.
    connect(categoryListGrid, &StringGrid::cellDoubleClicked, this, [this](int col, int row) {
        if (col == ColLevel && row >= 1)
            OpenLevelEditor(row);
    });

    KeepRelabelled(this, [this] {
        RelabelChildren(this, kWindow);
        // The heading of column col is IDS_col, so Name to Users read IDS_1 to IDS_4.
        for (int col = ColName; col <= ColUsers; ++col)
            categoryListGrid->SetCell(col, 0, TableText(kWindow, QStringLiteral("IDS_%1").arg(col)));
    });
}

TfrmCategory::~TfrmCategory() = default;

void TfrmCategory::showEvent(QShowEvent* event) {
    // The base class runs first, so FormShow sees the dialog as shown.
    QDialog::showEvent(event);
    FormShow();
}

bool TfrmCategory::IsWaiting() const {
    return transfer->Busy();
}

void TfrmCategory::done(int result) {
    // Cancel, Escape and a close end the command under way: its reply is dropped.
    transfer->EndShowing();
    DropFocus(this);
    QDialog::done(result);
}

void TfrmCategory::Message(const char* key, int kind) {
    // kind is carried as an int and cast back here.
    UiServices::Get().Message(this, kWindow, QString::fromLatin1(key), static_cast<UiServices::Kind>(kind));
}

void TfrmCategory::FormShow() {
    // Enabled first, so a showing after one without login starts usable again.
    okBtn->setEnabled(true);
    connection = LibraryConnection::Load(kTimeoutMs, requestBoundMs);
    searchCategoryEdit->clear();
    ctgrLevelCob->setCurrentIndex(-1);
    ctgrLevelCob->setEditText(QString());
    // Without a login OK stays disabled and no search runs.
    if (!connection.HasLogin()) {
        Message("IDS_12", static_cast<int>(UiServices::Kind::Warning));
        okBtn->setEnabled(false);
        return;
    }
    categoryListGrid->SetColCount(ColCount);
    // Drops every data row, keeping the headings.
    categoryListGrid->SetRowCount(1);
    // The hidden columns get no width.
    const int widths[ColCount] = {30, 233, 110, 100, 100, 0, 0};
    for (int col = 0; col < ColCount; ++col)
        categoryListGrid->SetColWidth(col, widths[col]);
    categoryListGrid->HideColumn(ColSeq);
    categoryListGrid->HideColumn(ColDeleted);
    for (int col = ColName; col <= ColUsers; ++col) {
        categoryListGrid->SetCell(col, 0, TableText(kWindow, QStringLiteral("IDS_%1").arg(col)));
        // A column is as wide as its heading needs where the usual width is too narrow.
        categoryListGrid->resizeColumnToContents(col);
        // For example, a Level heading needing 140 px widens its 110-px column to 140, while a
        // 90-px heading leaves it at 110.
        categoryListGrid->SetColWidth(col, std::max(widths[col], categoryListGrid->ColWidth(col)));
    }
    // Every category is listed once the dialog is up.
    transfer->SetUpAfterShowing([this] {
        searchBtnClick();
        categoryListGridSet();
    });
}

void TfrmCategory::categoryListGridSet() {
    categoryListGrid->SetFixedCols(1);
    categoryListGrid->SetFixedRows(1);
    categoryListGrid->RepaintAll();
}

bool TfrmCategory::FillFromReply(const QString& reply) {
    // Every data row goes first, so unsaved additions, renames and marks are lost; a failing
    // record leaves only the rows filled before it.
    categoryListGrid->SetRowCount(1);
    ReplyRecordList records;
    ParseRecordListText(reply, records);
    int position = 0;
    for (const auto& [index, record] : records) {
        // A record failing ReplyTestA stops the fill with IDS_12 as an error.
        if (ReplyTestA(record)) {
            Message("IDS_12", static_cast<int>(UiServices::Kind::Error));
            return false;
        }
        const int row = categoryListGrid->RowCount();
        categoryListGrid->SetRowCount(row + 1);
        // SetRowCount keeps the rows above; fill the new one.
        categoryListGrid->SetCell(ColNumber, row, QString::number(++position));
        categoryListGrid->SetCell(ColName, row, ReplyValue(record, QStringLiteral("CATEGORY_NAME")));
        categoryListGrid->SetCell(ColLevel, row, ReplyValue(record, QStringLiteral("CTGR_LEVEL")));
        categoryListGrid->SetCell(ColProjects, row, ReplyValue(record, QStringLiteral("TMV_NUM")));
        categoryListGrid->SetCell(ColUsers, row, ReplyValue(record, QStringLiteral("USER_NUM")));
        categoryListGrid->SetCell(ColSeq, row, ReplyValue(record, QStringLiteral("CATEGORY_SEQ")));
        // Rows from a reply are never marked.
        categoryListGrid->SetCell(ColDeleted, row, QString());
    }
    return true;
}

void TfrmCategory::Post(const QString& operation, const QStringList& lines,
                        std::function<void(const QString& reply)> then) {
    // The cancel button is the request's cancel control, so it stays usable while the transfer
    // holds back every other input to the dialog.
    PostLibraryForm(*transfer, connection, operation, lines, {cancelBtn},
                    [this, then = std::move(then)](const LibraryReply& reply) {
                        if (reply.ok)
                            return then(reply.text);
                        if (!reply.cancelled) // a cancel is no failure
                            UiServices::Get().Message(this, kWindow, QStringLiteral("IDS_5"), reply.detail,
                                                      UiServices::Kind::Error);
                    });
}

void TfrmCategory::searchBtnClick() {
    QStringList lines = connection.CredentialLines();
    lines << FormLine(QStringLiteral("CATEGORY_NAME"), searchCategoryEdit->text())
          << FormLine(QStringLiteral("CTGR_LEVEL"), ctgrLevelCob->currentText().trimmed());
    Post(QStringLiteral("searchCategoryList"), lines, [this](const QString& reply) {
        FillFromReply(reply);
        categoryListGridSet();
    });
}

void TfrmCategory::okBtnClick() {
    StringGrid* grid = categoryListGrid;
    const int last = grid->RowCount() - 1;
    // Only the heading row: nothing to send.
    if (last < 1) {
        Message("IDS_14", static_cast<int>(UiServices::Kind::Information));
        return;
    }
    const auto warn = [this](const char* key) { Message(key, static_cast<int>(UiServices::Kind::Warning)); };
    QString value;
    bool anySent = false;
    // Checks stop at the first failing row with its warning, and nothing is sent then.
    for (int row = 1; row <= last; ++row) {
        const bool added = grid->Cell(ColNumber, row).isEmpty();
        const bool deleted = grid->Cell(ColDeleted, row) == QLatin1String("1");
        // A row both added and marked is dropped without any check.
        if (added && deleted)
            continue;
        const QString name = grid->Cell(ColName, row);
        const QString trimmed = name.trimmed();
        // Emptiness and duplicates use the trimmed name, while the name is sent untrimmed.
        if (trimmed.isEmpty())
            return warn("IDS_6");
        if (name.size() > kMaxNameLength)
            return warn("IDS_13");
        // Such a name would cut its entry and corrupt the ones after it.
        if (BreaksCategoryList(name)) {
            UiServices::Get().Message(this, kWindow, QStringLiteral("(message: category name character)"),
                                      UiServices::Kind::Warning);
            return;
        }
        if (grid->Cell(ColLevel, row).trimmed().isEmpty())
            return warn("IDS_11");
        // Deletion needs both counts to read exactly "0".
        if (deleted && grid->Cell(ColProjects, row).trimmed() != QLatin1String("0"))
            return warn("IDS_7");
        if (deleted && grid->Cell(ColUsers, row).trimmed() != QLatin1String("0"))
            return warn("IDS_8");
        // Compared with every other row, those marked for deletion and the dropped ones included.
        for (int other = 1; other <= last; ++other) {
            if (other != row && grid->Cell(ColName, other).trimmed() == trimmed)
                return warn("IDS_9");
        }
        // 1 adds, 3 deletes and 2 updates. Each existing unmarked row is sent as 2, changed or
        // not.
        const char* kind = added ? "1" : deleted ? "3" : "2";
        // For example, seq 17, "Art", level 2 gives
        // "CATEGORY_SEQ=17,CATEGORY_NAME=Art,CTGR_LEVEL=2,OP_KBN=2;". An added row has an empty
        // seq.
        value += QStringLiteral("CATEGORY_SEQ=") + grid->Cell(ColSeq, row) +
                 QStringLiteral(",CATEGORY_NAME=") + name + QStringLiteral(",CTGR_LEVEL=") +
                 grid->Cell(ColLevel, row) + QStringLiteral(",OP_KBN=") + QLatin1String(kind) +
                 QLatin1Char(';');
        anySent = true;
    }
    // Only rows added and then marked: they are cleared away without a request.
    if (!anySent) {
        grid->SetRowCount(1);
        return;
    }
    QStringList lines = connection.CredentialLines();
    lines << FormLine(QStringLiteral("LIST_CATEGORY"), value);
    // The update's reply is a list like the search's and refills the grid; IDS_14 follows only
    // after a good fill.
    Post(QStringLiteral("updateCategoryList"), lines, [this](const QString& reply) {
        if (!FillFromReply(reply))
            return;
        categoryListGridSet();
        Message("IDS_14", static_cast<int>(UiServices::Kind::Information));
    });
}

QList<int> TfrmCategory::SelectedDataRows() const {
    return ChosenRows(categoryListGrid);
}

void TfrmCategory::N4Click() {
    StringGrid* grid = categoryListGrid;
    const QList<int> selected = SelectedDataRows();
    const int rows = grid->RowCount();
    // The new row goes in at the first chosen row, or after the last row when nothing is chosen or
    // there are no data rows.
    const int at = !selected.isEmpty() && rows > 1 ? selected.first() : rows;
    grid->SetRowCount(rows + 1);
    // Rows from at down move one row lower by copying their cells. With 4 rows and at = 2, row 3
    // goes to row 4 and row 2 to row 3, and row 2 is then cleared.
    for (int row = rows; row > at; --row)
        for (int col = 0; col < ColCount; ++col)
            grid->SetCell(col, row, grid->Cell(col, row - 1));
    for (int col = 0; col < ColCount; ++col)
        grid->SetCell(col, at, QString());
    grid->selectRow(at);
}

void TfrmCategory::N5Click() {
    const QList<int> selected = SelectedDataRows();
    if (selected.isEmpty() || categoryListGrid->RowCount() < 2)
        return;
    // Marks only after the user confirms IDS_10.
    if (UiServices::Get().Message(this, kWindow, QStringLiteral("IDS_10"), UiServices::Kind::Confirmation,
                                  UiServices::Buttons::OkCancel) != UiServices::Answer::Ok)
        return;
    for (int row : selected)
        categoryListGrid->SetCell(ColDeleted, row, QStringLiteral("1"));
    // Repaints so the marked rows show grey.
    categoryListGrid->RepaintAll();
}

void TfrmCategory::rightPopupMenuPopup() {
    // Delete and Undelete are offered only where they have rows to act on.
    const QList<int> selected = SelectedDataRows();
    bool marked = false;
    for (int row : selected)
        marked = marked || categoryListGrid->Cell(ColDeleted, row) == QLatin1String("1");
    // Delete is offered for any chosen row; Undelete only when one of them is marked.
    N5->setEnabled(!selected.isEmpty());
    N6->setEnabled(marked);
}

void TfrmCategory::N6Click() {
    for (int row : SelectedDataRows())
        if (categoryListGrid->Cell(ColDeleted, row) == QLatin1String("1"))
            categoryListGrid->SetCell(ColDeleted, row, QString());
    categoryListGrid->RepaintAll();
}

void TfrmCategory::OpenLevelEditor(int row) {
    // An editor still open for another cell goes first.
    delete ctgrLevelEditor;
    // A child of the grid, not of its viewport, where the grid would take it for its editor.
    ctgrLevelEditor = Named(new QComboBox(categoryListGrid), "ctgrLevelEditor");
    ctgrLevelEditor->addItems(Levels());
    ctgrLevelEditor->setCurrentIndex(
        static_cast<int>(Levels().indexOf(categoryListGrid->Cell(ColLevel, row))));
    const QRect cell = categoryListGrid->visualRect(categoryListGrid->model()->index(row, ColLevel));
    // The cell's rectangle is in viewport coordinates; moving it by the viewport's offset places
    // it within the grid.
    ctgrLevelEditor->setGeometry(cell.translated(categoryListGrid->viewport()->pos()));
    ctgrLevelEditor->show();
    ctgrLevelEditor->setFocus();
    QComboBox* editor = ctgrLevelEditor;
    // Only a choice made by the user sets the cell. The editor is deleted later because it is
    // still emitting the signal.
    connect(editor, &QComboBox::activated, this, [this, editor, row](int index) {
        if (index >= 0)
            categoryListGrid->SetCell(ColLevel, row, editor->itemText(index));
        editor->deleteLater();
        ctgrLevelEditor = nullptr;
    });
    // The list opens at once, so one click picks the level.
    editor->showPopup();
}
