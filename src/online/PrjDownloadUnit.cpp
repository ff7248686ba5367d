/*
 * Runs the project library's download dialog: search fields, a grid of projects, a context menu
 * and a progress row, with every service call going through the dialog's DialogTransfer by way of
 * PostList or DownloadOne. Each showing, FormShow loads the connection; after the showing, SetUp
 * fetches scenarios, then categories, and SetUpFromCategories lays out the grid, restores the
 * search history and runs the first search. Downloads run one row at a time, each chained from the
 * previous one's callback, and a row is marked once its file is saved. Opening a marked row sets
 * projectToOpen and accepts; done clears it unless that happened, so the caller reads
 * ProjectToOpen after exec.
 */
#include "PrjDownloadUnit.h"

#include "DialogParts.h"
#include "DialogTransfer.h"
#include "IniFile.h"
#include "OptionIni.h"
#include "ReplyRecord.h"
#include "ServiceForm.h"
#include "SettingsFile.h"
#include "StringGrid.h"
#include "TextTable.h"
#include "UiServices.h"
#include "WindowTexts.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <memory>

namespace {

const QString kWindow = QStringLiteral("TfrmPrjDownload");

// Grid columns in display order. ColSeq and ColSpare are hidden, and ColCount (9) sizes the grid
// and the width table.
enum Col {
    ColNumber = 0,
    ColMark,
    ColTitle,
    ColDifficulty,
    ColCategory,
    ColContent,
    ColName,
    ColSeq,
    ColSpare,
    ColCount
};

constexpr int kTimeoutMs = 108000;

// The marker text of a downloaded row. Open and double-click decide whether a row has been
// downloaded by comparing its mark cell with this text.
QString Mark() {
    return TableText(kWindow, QStringLiteral("IDS_DOWNLOADED"));
}

// Leaves one empty first item, so index 0 means "no choice"; SearchProjects sends a scenario or
// session number only for an index above 0.
void ResetWithEmptyItem(QComboBox* box) {
    box->clear();
    box->addItem(QString());
}

// Chooses the first item equal to text without regard to case; no choice when none is.
void ChooseText(QComboBox* box, const QString& text) {
    // With items "", "Alpha" and "beta", the text "BETA" picks index 2; a text that matches
    // nothing, even the empty item, leaves the box with no selection.
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
            box->setCurrentIndex(i);
            return;
        }
    }
    box->setCurrentIndex(-1);
}

QString HistoryPath() {
    return SettingsFilePath(QStringLiteral("history.ini"));
}

} // namespace

// Builds the search row, the grid, the menu and the hidden progress row. The actions are also
// added to the dialog itself, so the Ctrl+C shortcut works while focus is in the grid.
TfrmPrjDownload::TfrmPrjDownload(QWidget* owner) : QDialog(owner), transfer(new DialogTransfer(this)) {
    setObjectName(QStringLiteral("frmPrjDownload"));
    resize(960, 560);
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QGridLayout;
    TitleEdit = Named(new QLineEdit(this), "TitleEdit");
    TitleEdit->setMaxLength(100);
    DifficultyComboBox = Named(new QComboBox(this), "DifficultyComboBox");
    // Editable, so a difficulty outside 1 to 5 can be typed; the typed text is what is sent and
    // what is saved in the history.
    DifficultyComboBox->setEditable(true);
    DifficultyComboBox->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                  QStringLiteral("4"), QStringLiteral("5")});
    DifficultyComboBox->lineEdit()->setMaxLength(100);
    DifficultyComboBox->setCurrentIndex(-1);
    CategoryComboBox = MakeList(this, "CategoryComboBox");
    cbScenario = MakeList(this, "cbScenario");
    cbTimes = MakeList(this, "cbTimes");
    searchBtn = Named(new QPushButton(this), "searchBtn");
    AllsyncBtn = Named(new QPushButton(this), "AllsyncBtn");
    CategorySyncBtn = Named(new QPushButton(this), "CategorySyncBtn");
    fields->addWidget(LabelFor(TitleEdit), 0, 0);
    fields->addWidget(TitleEdit, 0, 1);
    fields->addWidget(LabelFor(DifficultyComboBox), 0, 2);
    fields->addWidget(DifficultyComboBox, 0, 3);
    fields->addWidget(LabelFor(CategoryComboBox), 0, 4);
    fields->addWidget(CategoryComboBox, 0, 5);
    fields->addWidget(searchBtn, 0, 6);
    fields->addWidget(LabelFor(cbScenario), 1, 0);
    fields->addWidget(cbScenario, 1, 1);
    fields->addWidget(LabelFor(cbTimes), 1, 2);
    fields->addWidget(cbTimes, 1, 3);
    fields->addWidget(AllsyncBtn, 1, 5);
    fields->addWidget(CategorySyncBtn, 1, 6);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(5, 1);
    layout->addLayout(fields);

    ProjectListGrid = Named(new StringGrid(this), "ProjectListGrid");
    ProjectListGrid->SetColCount(ColCount);
    ProjectListGrid->SetRowCount(1);
    ProjectListGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    ProjectListGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ProjectListGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    ProjectListGrid->SetUserSort(true);
    ProjectListGrid->setMinimumWidth(935);
    layout->addWidget(ProjectListGrid, 1);

    rightPopupMenu = Named(new QMenu(this), "rightPopupMenu");
    popupDownload = Named(rightPopupMenu->addAction(QString()), "popupDownload");
    popupOpen = Named(rightPopupMenu->addAction(QString()), "popupOpen");
    popupDelete = Named(rightPopupMenu->addAction(QString()), "popupDelete");
    popupCopy = Named(rightPopupMenu->addAction(QString()), "popupCopy");
    popupCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    popupCopy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    for (QAction* item : {popupDownload, popupOpen, popupDelete, popupCopy})
        addAction(item);

    auto* bottom = new QHBoxLayout;
    ProgressBar1 = Named(new QProgressBar(this), "ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->hide();
    btnCancelTransfer = Named(new QPushButton(this), "btnCancelTransfer");
    btnCancelTransfer->hide();
    bottom->addWidget(ProgressBar1, 1);
    bottom->addWidget(btnCancelTransfer);
    layout->addLayout(bottom);

    // In data rows the title and name columns are aligned left; everything else, headers included,
    // is centred.
    ProjectListGrid->getAlignment = [this](int col, int row) -> Qt::Alignment {
        if (row >= ProjectListGrid->FixedRows() && (col == ColTitle || col == ColName))
            return Qt::AlignLeft | Qt::AlignVCenter;
        return Qt::AlignCenter;
    };

    connect(searchBtn, &QPushButton::clicked, this, &TfrmPrjDownload::searchBtnClick);
    connect(AllsyncBtn, &QPushButton::clicked, this, &TfrmPrjDownload::AllsyncBtnClick);
    connect(CategorySyncBtn, &QPushButton::clicked, this, &TfrmPrjDownload::CategorySyncBtnClick);
    connect(popupDownload, &QAction::triggered, this, &TfrmPrjDownload::popupDownloadClick);
    connect(popupOpen, &QAction::triggered, this, &TfrmPrjDownload::popupOpenClick);
    connect(popupDelete, &QAction::triggered, this, &TfrmPrjDownload::popupDeleteClick);
    connect(popupCopy, &QAction::triggered, this, &TfrmPrjDownload::popupCopyClick);
    connect(rightPopupMenu, &QMenu::aboutToShow, this, &TfrmPrjDownload::rightPopupMenuPopup);
    // Ctrl+C follows the selection too, not only the menu's last opening.
    connect(ProjectListGrid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TfrmPrjDownload::rightPopupMenuPopup);
    // After a model reset no rows are selected, so Copy is disabled again.
    connect(ProjectListGrid->model(), &QAbstractItemModel::modelReset, this,
            &TfrmPrjDownload::rightPopupMenuPopup);
    rightPopupMenuPopup();
    connect(cbScenario, &QComboBox::activated, this, &TfrmPrjDownload::cbScenarioChange);
    connect(btnCancelTransfer, &QPushButton::clicked, this, [this] { transfer->Cancel(); });
    connect(ProjectListGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // A right click on another row takes the selection along, unless rows were chosen.
        const QModelIndex index = ProjectListGrid->indexAt(at);
        // A right click on a data row selects that row, unless two or more rows are already
        // selected; a click on the header row changes nothing.
        if (index.isValid() && index.row() >= 1 && SelectedDataRows().size() <= 1)
            ProjectListGrid->selectRow(index.row());
        rightPopupMenu->popup(ProjectListGrid->viewport()->mapToGlobal(at));
    });
    // The grid's signals give column first, but the handler takes the row first.
    connect(ProjectListGrid, &StringGrid::cellDoubleClicked, this,
            [this](int col, int row) { ProjectListGridDblClickCell(row, col); });
    connect(ProjectListGrid, &StringGrid::cellClicked, this, [this](int col, int row) {
        // After a header click on a sortable column the numbers are rewritten, so column 0 stays
        // 1, 2, 3 in display order.
        if (row == 0 && col >= ProjectListGrid->FixedCols())
            ProjectListGridClickSort(col);
    });

    KeepRelabelled(this, [this] {
        RelabelChildren(this, kWindow);
        // Header cells of columns 1 to 6 read keys IDS_2 to IDS_7 (col + 1), so a change of
        // language also relabels the grid.
        for (int col = ColMark; col <= ColName; ++col)
            ProjectListGrid->SetCell(col, 0, TableText(kWindow, QStringLiteral("IDS_%1").arg(col + 1)));
    });
}

TfrmPrjDownload::~TfrmPrjDownload() = default;

void TfrmPrjDownload::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

// kind is a UiServices::Kind passed as an int and cast back here.
void TfrmPrjDownload::Message(const char* key, int kind, const QString& detail) {
    UiServices::Get().Message(this, kWindow, QString::fromLatin1(key), detail,
                              static_cast<UiServices::Kind>(kind));
}

bool TfrmPrjDownload::IsWaiting() const {
    return transfer->Busy();
}

// Every ending passes through here. The running request is dropped and the progress row hidden,
// and projectToOpen survives only when popupOpenClick asked for the close.
void TfrmPrjDownload::done(int result) {
    // Escape and a close end the command under way: its reply is dropped.
    transfer->EndShowing();
    ShowProgress(false);
    // A cancelled or closed dialog reports no project, even if one was chosen in an earlier
    // showing.
    if (!openRequested)
        projectToOpen.clear();
    // The scenario list is refilled at the next showing, so its old entries are dropped.
    cbScenario->clear();
    DropFocus(this);
    QDialog::done(result);
}

void TfrmPrjDownload::SetButtonsEnabled(bool enabled) {
    for (QPushButton* button : {searchBtn, AllsyncBtn, CategorySyncBtn})
        button->setEnabled(enabled);
}

// Wraps PostLibraryForm: a good reply goes to then; a failure other than a cancel shows IDS_1 with
// the detail, and failed runs after any failure, cancels included.
void TfrmPrjDownload::PostList(const QString& operation, const QStringList& lines,
                               std::function<void(const QString& reply)> then, std::function<void()> failed) {
    // Escape and a close stop a command's request as the cancel button stops a download.
    PostLibraryForm(*transfer, connection, operation, lines, {btnCancelTransfer},
                    [this, then = std::move(then), failed = std::move(failed)](const LibraryReply& reply) {
                        if (reply.ok)
                            return then(reply.text);
                        if (!reply.cancelled) // a cancel is no failure
                            Message("IDS_1", static_cast<int>(UiServices::Kind::Error), reply.detail);
                        if (failed)
                            failed();
                    });
}

// Resets the search fields and the open request, then loads the login. Without a login the buttons
// stay disabled and nothing is requested; otherwise SetUp runs once the showing is done.
void TfrmPrjDownload::FormShow() {
    SetButtonsEnabled(true);
    openRequested = false;
    connection = LibraryConnection::Load(kTimeoutMs, requestBoundMs);
    TitleEdit->clear();
    DifficultyComboBox->setCurrentIndex(-1);
    DifficultyComboBox->setEditText(QString());
    if (!connection.HasLogin()) {
        Message("IDS_12", static_cast<int>(UiServices::Kind::Error));
        SetButtonsEnabled(false);
        return;
    }
    ResetWithEmptyItem(cbScenario);
    ResetWithEmptyItem(cbTimes);
    transfer->SetUpAfterShowing([this] { SetUp(); });
}

// Scenario list first, then category list. A failure at either step disables the search and sync
// buttons, and the grid stays as it was.
void TfrmPrjDownload::SetUp() {
    const auto failed = [this] { SetButtonsEnabled(false); };
    PostList(
        QStringLiteral("searchScenarioList"), connection.CredentialLines(),
        [this, failed](const QString& reply) {
            ReplyRecordList records;
            ParseRecordListText(reply, records);
            for (const auto& [index, record] : records) {
                // ReplyTestA holding for any record stops the fill at that point; the scenarios
                // added before it stay in the list.
                if (ReplyTestA(record)) {
                    Message("IDS_12", static_cast<int>(UiServices::Kind::Error));
                    return failed();
                }
                _SCENARIO scenario{ReplyValue(record, QStringLiteral("SCENARIO_NAME")),
                                   ReplyValue(record, QStringLiteral("SCENARIO_ID")),
                                   ReplyValue(record, QStringLiteral("EXPERIMENT_NUMBER"))};
                // Each scenario item carries the whole _SCENARIO in its data, read back later for
                // SCENARIO_ID and EXPERIMENT_NUMBER.
                cbScenario->addItem(scenario.SCENARIO_NAME, QVariant::fromValue(scenario));
            }
            QStringList lines = connection.CredentialLines();
            // Both filters are sent empty, so the full category list is asked for.
            lines << FormLine(QStringLiteral("CATEGORY_NAME"), QString())
                  << FormLine(QStringLiteral("CTGR_LEVEL"), QString());
            PostList(
                QStringLiteral("searchCategoryList"), lines,
                [this, failed](const QString& categories) { SetUpFromCategories(categories, failed); },
                failed);
        },
        failed);
}

void TfrmPrjDownload::SetUpFromCategories(const QString& reply, const std::function<void()>& failed) {
    ReplyRecordList records;
    ParseRecordListText(reply, records);
    ResetWithEmptyItem(CategoryComboBox);
    for (const auto& [index, record] : records) {
        if (ReplyTestA(record)) {
            Message("IDS_12", static_cast<int>(UiServices::Kind::Error));
            return failed();
        }
        // The item data is the CATEGORY_SEQ; ChosenCategoryId returns it, and the empty first item
        // returns an empty ID.
        CategoryComboBox->addItem(ReplyValue(record, QStringLiteral("CATEGORY_NAME")),
                                  ReplyValue(record, QStringLiteral("CATEGORY_SEQ")));
    }

    ProjectListGrid->SetColCount(ColCount);
    ProjectListGrid->SetRowCount(1);
    // Widths in pixels, one for each column in the order of Col; the two hidden columns get 0.
    const int widths[ColCount] = {30, 80, 200, 80, 150, 115, 250, 0, 0};
    for (int col = 0; col < ColCount; ++col)
        ProjectListGrid->SetColWidth(col, widths[col]);
    ProjectListGrid->HideColumn(ColSeq);
    ProjectListGrid->HideColumn(ColSpare);
    ProjectListGrid->SetCell(ColNumber, 0, QString());
    for (int col = ColMark; col <= ColName; ++col)
        ProjectListGrid->SetCell(col, 0, TableText(kWindow, QStringLiteral("IDS_%1").arg(col + 1)));
    ProjectListGridSet();

    // The history is restored before the first search, so that search already uses the saved
    // title, category, scenario and session.
    LoadSearchHistory();
    SearchProjects();
}

void TfrmPrjDownload::ProjectListGridSet() {
    ProjectListGrid->SetFixedCols(1);
    ProjectListGrid->SetFixedRows(1);
    ProjectListGrid->RepaintAll();
}

QString TfrmPrjDownload::ChosenCategoryId() const {
    return CategoryComboBox->currentData().toString();
}

// Replaces every data row with the reply's records. sizeRule true marks a row when its local
// file's size in bytes equals TMV_SIZE (a 2048-byte file matches "2048"); false marks it when the
// file is writable. Either way the file must exist and be readable.
bool TfrmPrjDownload::FillProjectRows(const QString& reply, bool sizeRule) {
    // Shrinking to the header row first clears old data rows before the new count is set.
    ProjectListGrid->SetRowCount(1);
    ReplyRecordList records;
    ParseRecordListText(reply, records);
    ProjectListGrid->SetRowCount(1 + static_cast<int>(records.size()));
    int row = 0;
    for (const auto& [index, record] : records) {
        if (ReplyTestA(record)) {
            // Keeps only the rows filled so far, then closes the dialog. Returning false tells the
            // callers to skip their sort and grid set-up.
            ProjectListGrid->SetRowCount(row + 1);
            Message("IDS_12", static_cast<int>(UiServices::Kind::Error));
            // Also reached from the first search, inside the showing.
            CloseFromEventLoop(this);
            return false;
        }
        ++row;
        const QString category = ReplyValue(record, QStringLiteral("CATEGORY_NAME"));
        const QString name = ReplyValue(record, QStringLiteral("PROJECT_NAME"));
        const QFileInfo local(LibraryFilePath(connection.projectFolder, category, name));
        bool marked = false;
        // LibraryFilePath gives an empty path for names no library file may have; such a row is
        // never marked.
        if (!local.filePath().isEmpty() && local.isFile() && local.isReadable()) {
            marked = sizeRule
                         ? QString::number(local.size()) == ReplyValue(record, QStringLiteral("TMV_SIZE"))
                         : local.isWritable();
        }
        ProjectListGrid->SetCell(ColNumber, row, QString::number(row));
        ProjectListGrid->SetCell(ColMark, row, marked ? Mark() : QString());
        ProjectListGrid->SetCell(ColTitle, row, ReplyValue(record, QStringLiteral("PROJECT_TITLE")));
        ProjectListGrid->SetCell(ColDifficulty, row, ReplyValue(record, QStringLiteral("DIFFICULTY")));
        ProjectListGrid->SetCell(ColCategory, row, category);
        ProjectListGrid->SetCell(ColContent, row, ReplyValue(record, QStringLiteral("CONTENT")));
        ProjectListGrid->SetCell(ColName, row, name);
        ProjectListGrid->SetCell(ColSeq, row, ReplyValue(record, QStringLiteral("PROJECT_SEQ")));
    }
    return true;
}

// Sends the current search fields and refills the grid. Search stays disabled until the reply or
// the failure, and then runs on either way, even after a cancel.
void TfrmPrjDownload::SearchProjects(std::function<void()> then) {
    searchBtn->setEnabled(false);
    // Japanese is asked for when the dialog has no parent or the text table's language is
    // Japanese; otherwise English.
    const bool japanese =
        !parentWidget() || TextTable::Instance().language() == TextTable::Language::Japanese;
    QStringList lines{
        FormLine(QStringLiteral("LANGUAGE_KBN"), japanese ? QStringLiteral("jp") : QStringLiteral("en"))};
    lines << connection.CredentialLines() << FormLine(QStringLiteral("OP_KBN"), 1)
          << FormLine(QStringLiteral("CATEGORY_SEQ"), ChosenCategoryId())
          << FormLine(QStringLiteral("DIFFICULTY"), DifficultyComboBox->currentText())
          << FormLine(QStringLiteral("PROJECT_TITLE"), TitleEdit->text())
          << FormLine(QStringLiteral("CATEGORY_NAME"), CategoryComboBox->currentText());
    const int scenario = cbScenario->currentIndex();
    if (scenario > 0 && cbScenario->itemData(scenario).canConvert<_SCENARIO>())
        lines << FormLine(QStringLiteral("SCENARIO_ID"),
                          cbScenario->itemData(scenario).value<_SCENARIO>().SCENARIO_ID);
    if (cbTimes->currentIndex() > 0)
        lines << FormLine(QStringLiteral("EXPT_NO"), cbTimes->currentText());
    // Search is offered again whatever the outcome, so a search that found the service
    // down can be repeated without reopening the dialog.
    const auto failed = [this, then] {
        searchBtn->setEnabled(true);
        if (then)
            then();
    };
    PostList(
        QStringLiteral("getProjectInfo"), lines,
        [this, then](const QString& reply) {
            searchBtn->setEnabled(true);
            if (FillProjectRows(reply, true)) {
                // The rows come back in the reply's order, so the header's sort mark is cleared.
                ProjectListGrid->SetSortMark(-1, true);
                ProjectListGridSet();
            }
            if (then)
                then();
        },
        failed);
}

// The history is written right away, before the reply, so fields that return nothing are still
// remembered.
void TfrmPrjDownload::searchBtnClick() {
    SearchProjects();
    SaveSearchHistory();
}

QList<int> TfrmPrjDownload::SelectedDataRows() const {
    return ChosenRows(ProjectListGrid);
}

// The bar always restarts at 0, whether it is shown or hidden.
void TfrmPrjDownload::ShowProgress(bool shown) {
    ProgressBar1->setValue(0);
    ProgressBar1->setVisible(shown);
    btnCancelTransfer->setVisible(shown);
}

// Fetches one project file into the library folder; the bar moves from base towards base + step.
// then always gets the outcome, after any message has been shown.
void TfrmPrjDownload::DownloadOne(const QString& projectSeq, const QString& category, const QString& project,
                                  int base, int step, Downloaded then) {
    // A failure is shown here, before the caller goes on: the progress bar gone first.
    const auto finish = [this](DownloadOutcome outcome, const QString& file, const QString& error,
                               const Downloaded& then) {
        if (outcome == DownloadOutcome::Failed || outcome == DownloadOutcome::NotAnArchive)
            ShowProgress(false);
        if (outcome == DownloadOutcome::Failed)
            Message("IDS_1", static_cast<int>(UiServices::Kind::Error), error);
        else if (outcome == DownloadOutcome::NotAnArchive)
            UiServices::Get().MessageText(
                this,
                UiServices::WithDetail(
                    TableText(kWindow, QStringLiteral("NotAProjectFile")).arg(QDir::toNativeSeparators(file)),
                    error),
                QStringLiteral("Tamvik"), UiServices::Kind::Error, UiServices::Buttons::Ok);
        then(outcome);
    };
    const QString target = LibraryFilePath(connection.projectFolder, category, project);
    // The failure is reported before any folder is made.
    if (target.isEmpty())
        return finish(DownloadOutcome::Failed, target,
                      category + QLatin1Char('/') + project +
                          QStringLiteral(": a name that no library file may have"),
                      then);
    const QString folder = LibraryCategoryFolder(connection.projectFolder, category);
    if (!MakeCategoryFolder(folder))
        return finish(DownloadOutcome::Failed, target, folder + QStringLiteral(": the folder cannot be made"),
                      then);
    QStringList lines = connection.CredentialLines();
    lines << FormLine(QStringLiteral("OP_KBN"), 2) << FormLine(QStringLiteral("PROJECT_SEQ"), projectSeq);
    const QString url = connection.serviceUrl + QStringLiteral("getProjectInfo");
    // The file is written on the transfer's worker as it arrives; the outcome comes back as
    // the request's status, with what failed as its error. Whether the server's answer was
    // no archive has no status of its own: the worker leaves it here.
    auto outcome = std::make_shared<std::atomic<DownloadOutcome>>(DownloadOutcome::Failed);
    transfer->Send(
        connection.transferOptions,
        [url, lines, target, outcome](tamvik::ServiceClient& client) {
            tamvik::ServiceResult result;
            const DownloadOutcome got = DownloadProjectFile(client, url, lines, target, &result.error);
            outcome->store(got);
            result.status = got == DownloadOutcome::Saved       ? tamvik::ServiceResult::Status::Ok
                            : got == DownloadOutcome::Cancelled ? tamvik::ServiceResult::Status::Cancelled
                                                                : tamvik::ServiceResult::Status::Failed;
            return result;
        },
        [target, outcome, finish, then = std::move(then)](const tamvik::ServiceResult& result) {
            // Ok maps to Saved and a cancel to Cancelled; any other failure is NotAnArchive only
            // when the worker reported that, and Failed otherwise.
            finish(result.ok()                                                 ? DownloadOutcome::Saved
                   : result.status == tamvik::ServiceResult::Status::Cancelled ? DownloadOutcome::Cancelled
                   : outcome->load() == DownloadOutcome::NotAnArchive          ? DownloadOutcome::NotAnArchive
                                                                               : DownloadOutcome::Failed,
                   target, result.error, then);
        },
        {btnCancelTransfer},
        [this, base, step](const tamvik::ServiceProgress& p) {
            // With base 50 and step 25, 300 of 600 bytes sets the bar to 62; a total of 0 or less
            // leaves the bar unchanged.
            if (p.downloadTotal > 0)
                ProgressBar1->setValue(base + static_cast<int>(step * p.downloaded / p.downloadTotal));
        });
}

// Downloads the selected rows in order. showMessage decides whether IDS_10 is shown at the end,
// and then runs only when every row was saved.
void TfrmPrjDownload::DownloadSelectedProjects(bool showMessage, std::function<void()> then) {
    const QList<int> rows = SelectedDataRows();
    if (rows.isEmpty() || ProjectListGrid->RowCount() < 2) {
        Message("IDS_9", static_cast<int>(UiServices::Kind::Warning));
        return;
    }
    if (!QFileInfo(connection.projectFolder).isDir()) {
        Message("IDS_13", static_cast<int>(UiServices::Kind::Error));
        return;
    }
    ShowProgress(true);
    // rows is not empty here, so the division is safe: 3 rows give a step of 33 each.
    DownloadRows(rows, 0, 100 / static_cast<int>(rows.size()), showMessage, std::move(then));
}

void TfrmPrjDownload::DownloadRows(const QList<int>& rows, int next, int step, bool showMessage,
                                   std::function<void()> then) {
    if (next == rows.size()) {
        ShowProgress(false);
        if (showMessage)
            Message("IDS_10", static_cast<int>(UiServices::Kind::Information));
        if (then)
            then();
        return;
    }
    // The rows are the indexes from the selection; each row's cells are read only when its turn
    // comes.
    const int row = rows[next];
    DownloadOne(ProjectListGrid->Cell(ColSeq, row), ProjectListGrid->Cell(ColCategory, row),
                ProjectListGrid->Cell(ColName, row), next * step, step,
                [this, rows, next, step, showMessage, then = std::move(then)](DownloadOutcome outcome) {
                    if (outcome != DownloadOutcome::Saved) {
                        // The local copy stays as it was; later rows are not fetched.
                        ShowProgress(false);
                        return;
                    }
                    ProgressBar1->setValue((next + 1) * step);
                    // The row is marked only after its file is saved, so popupOpenClick can open
                    // it straight away.
                    ProjectListGrid->SetCell(ColMark, rows[next], Mark());
                    DownloadRows(rows, next + 1, step, showMessage, then);
                });
}

void TfrmPrjDownload::popupDownloadClick() {
    DownloadSelectedProjects(true);
}

// Opens only the first selected row, and only if its path can be made, its category folder exists
// and its mark shows it was downloaded.
void TfrmPrjDownload::popupOpenClick() {
    const QList<int> rows = SelectedDataRows();
    if (rows.isEmpty() || ProjectListGrid->RowCount() < 2) {
        Message("IDS_9", static_cast<int>(UiServices::Kind::Warning));
        return;
    }
    const int row = rows.first();
    const QString category = ProjectListGrid->Cell(ColCategory, row);
    const QString path =
        LibraryFilePath(connection.projectFolder, category, ProjectListGrid->Cell(ColName, row));
    if (!path.isEmpty() && QFileInfo(LibraryCategoryFolder(connection.projectFolder, category)).isDir() &&
        ProjectListGrid->Cell(ColMark, row) == Mark()) {
        projectToOpen = path;
        // openRequested keeps done from clearing projectToOpen.
        openRequested = true;
        accept();
        return;
    }
    Message("IDS_14", static_cast<int>(UiServices::Kind::Error));
}

// Double-clicking a data row opens it. An unmarked row is downloaded first, with no completion
// message, and then opened.
void TfrmPrjDownload::ProjectListGridDblClickCell(int row, int) {
    if (row < 1)
        return;
    if (!QFileInfo(connection.projectFolder).isDir()) {
        Message("IDS_13", static_cast<int>(UiServices::Kind::Error));
        return;
    }
    ProjectListGrid->clearSelection();
    // The selection is narrowed to this row, because both the download and the open act on the
    // selection.
    ProjectListGrid->selectRow(row);
    if (ProjectListGrid->Cell(ColMark, row) != Mark()) {
        DownloadSelectedProjects(false, [this] { popupOpenClick(); });
        return;
    }
    popupOpenClick();
}

// Copies the header and the selected rows as tab-separated lines joined by CR LF.
void TfrmPrjDownload::popupCopyClick() {
    const QList<int> rows = SelectedDataRows();
    if (rows.isEmpty())
        return;
    // Hidden columns are never copied.
    int left = ColName;
    int right = ColMark;
    for (const QModelIndex& index : ProjectListGrid->selectionModel()->selectedIndexes()) {
        left = std::min(left, index.column());
        right = std::max(right, index.column());
    }
    right = std::min(right, static_cast<int>(ColName));
    const auto line = [&](int row) {
        QStringList cells;
        for (int col = left; col <= right; ++col)
            cells << ProjectListGrid->Cell(col, row);
        return cells.join(QLatin1Char('\t'));
    };
    QStringList lines{line(0)};
    for (int row : rows)
        lines << line(row);
    QApplication::clipboard()->setText(lines.join(QStringLiteral("\r\n")));
}

// Runs when the menu opens and whenever the selection or the model changes, so Ctrl+C is enabled
// exactly when data rows are selected.
void TfrmPrjDownload::rightPopupMenuPopup() {
    popupCopy->setEnabled(!SelectedDataRows().isEmpty());
}

void TfrmPrjDownload::Renumber() {
    for (int row = 1; row < ProjectListGrid->RowCount(); ++row)
        ProjectListGrid->SetCell(ColNumber, row, QString::number(row));
}

void TfrmPrjDownload::ProjectListGridClickSort(int) {
    Renumber();
}

// A column of -1 skips the sort but still renumbers the rows.
void TfrmPrjDownload::SortAgain(int col, bool ascending) {
    if (col >= 0)
        ProjectListGrid->SortByColumn(col, ascending);
    Renumber();
}

void TfrmPrjDownload::cbScenarioChange() {
    FillSessionNumbers();
}

// Rebuilds the session list from the chosen scenario: EXPERIMENT_NUMBER "3" gives "", 1, 2, 3. A
// non-numeric value leaves only "", and anything above 9999 stops at 9999. A choice without
// scenario data leaves the list as it was.
void TfrmPrjDownload::FillSessionNumbers() {
    const int index = cbScenario->currentIndex();
    if (index < 0 || !cbScenario->itemData(index).canConvert<_SCENARIO>())
        return;
    ResetWithEmptyItem(cbTimes);
    bool ok = false;
    // A count that is not a whole number leaves only the empty item; a damaged one costs no
    // more than a long list.
    constexpr int kMostSessions = 9999;
    const int count =
        std::min(cbScenario->itemData(index).value<_SCENARIO>().EXPERIMENT_NUMBER.toInt(&ok), kMostSessions);
    for (int n = 1; ok && n <= count; ++n)
        cbTimes->addItem(QString::number(n));
}

// Restores the last search. The session list is rebuilt from the restored scenario before the
// session is chosen, so its item can be found. Nothing is read unless the settings folder can be
// made.
void TfrmPrjDownload::LoadSearchHistory() {
    const QString path = HistoryPath();
    if (path.isEmpty() || !CreateSettingsFolder())
        return;
    tamvik::IniFile ini;
    LoadSettingsFile(path, ini);
    const QString section = QStringLiteral("History");
    TitleEdit->setText(ini.ReadString(section, QStringLiteral("Titile"), QString()));
    DifficultyComboBox->setEditText(ini.ReadString(section, QStringLiteral("Difficult"), QString()));
    ChooseText(CategoryComboBox, ini.ReadString(section, QStringLiteral("Category"), QString()));
    ChooseText(cbScenario, ini.ReadString(section, QStringLiteral("Scenario"), QString()));
    FillSessionNumbers();
    ChooseText(cbTimes, ini.ReadString(section, QStringLiteral("Times"), QString()));
}

void TfrmPrjDownload::SaveSearchHistory() {
    WriteSettingsFile(HistoryPath(), tamvik::IniFile::Encoding::Utf8, -1, [this](tamvik::IniFile& ini) {
        const QString section = QStringLiteral("History");
        // These key names must match the ones LoadSearchHistory reads back.
        ini.WriteString(section, QStringLiteral("Titile"), TitleEdit->text());
        ini.WriteString(section, QStringLiteral("Difficult"), DifficultyComboBox->currentText());
        ini.WriteString(section, QStringLiteral("Category"), CategoryComboBox->currentText());
        ini.WriteString(section, QStringLiteral("CategoryId"), ChosenCategoryId());
        ini.WriteString(section, QStringLiteral("Scenario"), cbScenario->currentText());
        ini.WriteString(section, QStringLiteral("Times"), cbTimes->currentText());
    });
}
