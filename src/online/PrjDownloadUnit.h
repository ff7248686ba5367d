#pragma once

#include "LibraryFiles.h"
#include "LibraryRequest.h"
#include "ReplyRecord.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

class DialogTransfer;
class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class StringGrid;

// The download dialog of the online library: searches the library's projects, downloads
// the chosen ones into the local library folder (one folder per category), marks the rows
// whose local copy matches, copies rows to the clipboard and names the project the main
// window opens. Its synchronisation buttons bring the local folder level with the library;
// its Delete item removes projects from the library. Made once by the main window; every
// showing reads the settings and the lists anew. The last search fields are kept in
// history.ini.
class TfrmPrjDownload : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPrjDownload(QWidget* owner);
    // The longest one of the dialog's short requests may take, and the window within which
    // its project transfers must move kTransferStallBytes; the main window sets it.
    void SetRequestBound(int ms) { requestBoundMs = ms; }
    int RequestBoundMs() const { return requestBoundMs; }
    ~TfrmPrjDownload() override;

    // A curriculum scenario of the service, owned by its cbScenario item.
    struct _SCENARIO {
        QString SCENARIO_NAME;
        QString SCENARIO_ID;
        QString EXPERIMENT_NUMBER;
    };

    // The project the operator chose to open, when the dialog has closed; else empty.
    QString ProjectToOpen() const { return projectToOpen; }

    // A request or the look-ups of the showing are under way.
    bool IsWaiting() const;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* TitleEdit = nullptr;
    QComboBox* DifficultyComboBox = nullptr;
    // Each item carries its category's number as its data (the empty first item none).
    QComboBox* CategoryComboBox = nullptr;
    QComboBox* cbScenario = nullptr;
    QComboBox* cbTimes = nullptr;
    QPushButton* searchBtn = nullptr;
    QPushButton* AllsyncBtn = nullptr;
    QPushButton* CategorySyncBtn = nullptr;
    StringGrid* ProjectListGrid = nullptr;
    QMenu* rightPopupMenu = nullptr;
    QAction* popupDownload = nullptr;
    QAction* popupOpen = nullptr;
    QAction* popupCopy = nullptr;
    // Deletes a project from the library; offered with full rights only (the main
    // window's rights switch shows or hides it by name).
    QAction* popupDelete = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    // Stops the running download; shown with the progress bar.
    QPushButton* btnCancelTransfer = nullptr;

    void FormShow();
    // then, when given, runs once the search has ended, answered or not.
    void SearchProjects(std::function<void()> then = {});
    void searchBtnClick();
    // then, when given, runs once every chosen project is saved.
    void DownloadSelectedProjects(bool showMessage, std::function<void()> then = {});
    // Downloads rows[next] and the rows after it, one by one.
    void DownloadRows(const QList<int>& rows, int next, int step, bool showMessage,
                      std::function<void()> then);
    void popupDownloadClick();
    void popupOpenClick();
    void ProjectListGridDblClickCell(int row, int col);
    void popupCopyClick();
    void rightPopupMenuPopup();
    void ProjectListGridClickSort(int col);
    void ProjectListGridSet();
    void cbScenarioChange();
    void FillSessionNumbers();
    void LoadSearchHistory();
    void SaveSearchHistory();
    // Deletion and synchronisation.
    void popupDeleteClick();
    void AllsyncBtnClick();
    void CategorySyncBtnClick();

    // The look-ups that fill the lists and the first search, run from the event loop once
    // the dialog is shown.
    void SetUp();
    void SetUpFromCategories(const QString& reply, const std::function<void()>& failed);
    // Posts through the transfer; then runs with the reply's text once it has come. When none
    // came, IDS_1 tells the failure (a cancel is none) and failed, when given, runs.
    void PostList(const QString& operation, const QStringList& lines,
                  std::function<void(const QString& reply)> then, std::function<void()> failed = {});
    // Fills the data rows from a project list; false when a record fails the reply check
    // (IDS_12 shown, the dialog closed). sizeRule: the search's mark (size compared) or the
    // weaker mark of the refill after a deletion.
    bool FillProjectRows(const QString& reply, bool sizeRule);
    void Renumber();
    void SortAgain(int col, bool ascending);
    QList<int> SelectedDataRows() const;
    // The search fields as the search and the deletion send them.
    QString ChosenCategoryId() const;
    // Downloads one project into its local file; the bar runs from base to base + step. A
    // failure has been shown by the time then gets the outcome.
    using Downloaded = std::function<void(DownloadOutcome)>;
    void DownloadOne(const QString& projectSeq, const QString& category, const QString& project, int base,
                     int step, Downloaded then);
    void ShowProgress(bool shown);
    // Synchronisation of all projects or of the chosen category.
    void Synchronise(bool oneCategory);
    // Downloads (*records)[next] and the records after it, then searches again.
    void SynchroniseFrom(const std::shared_ptr<const std::vector<ReplyRecord>>& records, std::size_t next,
                         int step);
    void SetButtonsEnabled(bool enabled);
    // detail: what failed, on a line of its own below the text.
    void Message(const char* key, int kind, const QString& detail = QString());

    DialogTransfer* transfer = nullptr;
    LibraryConnection connection;
    int requestBoundMs = tamvik::kWindowRequestBoundMs;
    bool openRequested = false;
    QString projectToOpen;
};

Q_DECLARE_METATYPE(TfrmPrjDownload::_SCENARIO)
