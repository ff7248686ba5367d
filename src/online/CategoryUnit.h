#pragma once

#include "LibraryRequest.h"

#include <QDialog>

class DialogTransfer;
class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class StringGrid;

// The category management dialog of the online library: lists the categories with their
// level and the numbers of projects and users, collects new names, renames, level changes
// and deletion marks in its grid and sends them in one update on OK. Made once by the main
// window; every showing reads the settings anew and lists every category.
class TfrmCategory : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCategory(QWidget* owner);
    ~TfrmCategory() override;
    // The longest one of the dialog's short requests may take, and the window within which
    // its project transfers must move kTransferStallBytes; the main window sets it.
    void SetRequestBound(int ms) { requestBoundMs = ms; }
    int RequestBoundMs() const { return requestBoundMs; }

    // A request or the look-up of the showing is under way.
    bool IsWaiting() const;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void searchBtnClick();
    void okBtnClick();
    void N4Click();
    void N5Click();
    void N6Click();
    // Enables the menu's items for the rows chosen, as the menu opens.
    void rightPopupMenuPopup();
    void categoryListGridSet();

    QLineEdit* searchCategoryEdit = nullptr;
    QComboBox* ctgrLevelCob = nullptr;
    QPushButton* searchBtn = nullptr;
    StringGrid* categoryListGrid = nullptr;
    QMenu* rightPopupMenu = nullptr;
    QAction* N4 = nullptr;
    QAction* N5 = nullptr;
    QAction* N6 = nullptr;
    QPushButton* okBtn = nullptr;
    QPushButton* cancelBtn = nullptr;
    // The level editor of the grid, open while a level is being chosen.
    QComboBox* ctgrLevelEditor = nullptr;

    // Replaces the data rows by the records of a list reply; false when a record fails the
    // reply check (IDS_12 shown, earlier rows kept).
    bool FillFromReply(const QString& reply);
    // Posts through the transfer; then runs with the reply's text once it has come. IDS_5
    // tells a failure (a cancel is none), after which the command ends.
    void Post(const QString& operation, const QStringList& lines,
              std::function<void(const QString& reply)> then);
    void OpenLevelEditor(int row);
    QList<int> SelectedDataRows() const;
    void Message(const char* key, int kind);

    DialogTransfer* transfer = nullptr;
    LibraryConnection connection;
    int requestBoundMs = tamvik::kWindowRequestBoundMs;
};
