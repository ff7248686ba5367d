// The download dialog's commands on the library as a whole: deleting projects from the
// library and bringing the local library folder level with it.
#include "PrjDownloadUnit.h"

#include "ReplyRecord.h"
#include "ServiceForm.h"
#include "StringGrid.h"
#include "UiServices.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <memory>
#include <vector>

namespace {

// Window key for message lookups; it is the same key the dialog's other commands use, so IDS keys
// resolve the same way here.
const QString kWindow = QStringLiteral("TfrmPrjDownload");

// Grid column that holds each row's PROJECT_SEQ; the value 7 has to match the position the grid is
// filled in.
constexpr int ColSeq = 7;

} // namespace

// Sends the selected rows' PROJECT_SEQ values to the service for deletion, together with the
// current search fields, and refills the grid from the list that comes back.
void TfrmPrjDownload::popupDeleteClick() {
    const QList<int> rows = SelectedDataRows();
    // A row count under 2 means only the header row is there, so there is nothing to delete.
    if (rows.isEmpty() || ProjectListGrid->RowCount() < 2) {
        Message("IDS_9", static_cast<int>(UiServices::Kind::Warning));
        return;
    }
    // The sort is taken before the confirmation and the request, so the refilled list can be
    // sorted the same way again.
    const int sortCol = ProjectListGrid->SortColumn();
    const bool ascending = ProjectListGrid->SortAscending();
    if (UiServices::Get().Message(this, kWindow, QStringLiteral("IDS_8"), UiServices::Kind::Confirmation,
                                  UiServices::Buttons::OkCancel) != UiServices::Answer::Ok)
        return;
    QString seqs;
    // Each seq is followed by a comma: selected rows with seqs 12 and 15 send "12,15,".
    for (int row : rows)
        seqs += ProjectListGrid->Cell(ColSeq, row) + QLatin1Char(',');
    QStringList lines = connection.CredentialLines();
    lines << FormLine(QStringLiteral("CATEGORY_SEQ"), ChosenCategoryId())
          << FormLine(QStringLiteral("DIFFICULTY"), DifficultyComboBox->currentText())
          << FormLine(QStringLiteral("PROJECT_TITLE"), TitleEdit->text())
          << FormLine(QStringLiteral("CATEGORY_NAME"), CategoryComboBox->currentText())
          << FormLine(QStringLiteral("PROJECT_SEQ"), seqs);
    // FillProjectRows is called with false here, so a row is marked by the writability of its
    // local copy rather than by comparing sizes.
    PostList(QStringLiteral("deleteProjectInfo"), lines, [this, sortCol, ascending](const QString& reply) {
        // The local copies of the deleted projects stay where they are.
        if (!FillProjectRows(reply, false))
            return;
        SortAgain(sortCol, ascending);
        ProjectListGridSet();
    });
}

void TfrmPrjDownload::AllsyncBtnClick() {
    Synchronise(false);
}

void TfrmPrjDownload::CategorySyncBtnClick() {
    Synchronise(true);
}

// Asks the service for the projects of the whole library, or of the chosen category, and downloads
// each of them in turn into the local library folder.
void TfrmPrjDownload::Synchronise(bool oneCategory) {
    if (oneCategory && CategoryComboBox->currentText().isEmpty()) {
        Message("IDS_11", static_cast<int>(UiServices::Kind::Warning));
        return;
    }
    if (!QFileInfo(connection.projectFolder).isDir()) {
        Message("IDS_13", static_cast<int>(UiServices::Kind::Error));
        return;
    }
    QStringList lines = connection.CredentialLines();
    // OP_KBN 1 is the same list request the search sends; DownloadOne sends 2 to fetch a file.
    lines << FormLine(QStringLiteral("OP_KBN"), 1);
    if (oneCategory)
        lines << FormLine(QStringLiteral("CATEGORY_SEQ"), ChosenCategoryId());
    PostList(QStringLiteral("getProjectInfo"), lines, [this](const QString& reply) {
        ReplyRecordList list;
        ParseRecordListText(reply, list);
        // The records are moved into a shared vector so that every step of the download chain
        // refers to one list and keeps it alive.
        auto records = std::make_shared<std::vector<ReplyRecord>>();
        for (auto& [index, record] : list)
            records->push_back(std::move(record));
        ShowProgress(true);
        // The bar's 100 is divided among the records: 4 records give a step of 25. An empty list
        // skips the division and ends at once.
        SynchroniseFrom(records, 0, records->empty() ? 0 : 100 / static_cast<int>(records->size()));
    });
}

// Downloads record next, then calls itself from the download's callback, so only one file is in
// transfer at a time.
void TfrmPrjDownload::SynchroniseFrom(const std::shared_ptr<const std::vector<ReplyRecord>>& records,
                                      std::size_t next, int step) {
    if (next == records->size()) {
        ShowProgress(false);
        // An empty list ends silently, with no message and no new search.
        if (records->empty())
            return;
        Message("IDS_10", static_cast<int>(UiServices::Kind::Information));
        const int sortCol = ProjectListGrid->SortColumn();
        const bool ascending = ProjectListGrid->SortAscending();
        // The list is searched again to refresh the marks; the old sort is applied again only if
        // the dialog is still showing when the search ends.
        SearchProjects([this, sortCol, ascending] {
            if (isVisible())
                SortAgain(sortCol, ascending);
        });
        return;
    }
    const ReplyRecord& record = (*records)[next];
    // ReplyTestA holding for any record stops the whole run and closes the dialog.
    if (ReplyTestA(record)) {
        ShowProgress(false);
        Message("IDS_12", static_cast<int>(UiServices::Kind::Error));
        QDialog::reject();
        return;
    }
    // With a step of 25 the third record (next 2) fills the bar from 50 towards 75.
    const int base = static_cast<int>(next) * step;
    DownloadOne(ReplyValue(record, QStringLiteral("PROJECT_SEQ")),
                ReplyValue(record, QStringLiteral("CATEGORY_NAME")),
                ReplyValue(record, QStringLiteral("PROJECT_NAME")), base, step,
                [this, records, next, base, step](DownloadOutcome outcome) {
                    if (outcome != DownloadOutcome::Saved) {
                        // Files saved before stay; nothing is deleted.
                        ShowProgress(false);
                        return;
                    }
                    // The bar is set to the end of this record's share before the next record
                    // starts.
                    ProgressBar1->setValue(base + step);
                    SynchroniseFrom(records, next + 1, step);
                });
}
