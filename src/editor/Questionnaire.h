#pragma once

#include "EditorAudition.h"
#include "OwnerContext.h"

#include <QList>
#include <QObject>
#include <QString>

class CProject;
class CountEdit;
class QAction;
class QMenu;
class QWidget;
class StringGrid;
class UpDown;

// The questionnaire of the main window: its grid shows the project's items (the project's
// questionnaire is the only copy), its count editor and popup insert and delete items, and
// its text report.
class Questionnaire : public QObject {
    Q_OBJECT
public:
    struct Host {
        // Where the report's save dialog starts: the window's output folder and the name
        // its save dialog held last; and the file the user then chose.
        virtual QString ExportDialogStart() const = 0;
        virtual void ExportFileChosen(const QString& path) = 0;

    protected:
        ~Host() = default;
    };

    // Builds the grid and the count editor into page. Its commands wait while the
    // audition's sequencer runs.
    Questionnaire(OwnerContext& context, Host& host, EditorAudition& audition, QWidget* page);

    StringGrid* Grid() const { return asgdQuestion; }
    QMenu* Menu() const { return popQstMenu; }
    // The count's edit box, which the window's edit popup serves.
    QWidget* CountBox() const;
    void SetCountEnabled(bool enabled);
    // The up-down alone, which an audition holds.
    void SetCountArrowsEnabled(bool enabled);
    // The maximum count from the settings, before any project.
    void SetUp(int maxQuestions);
    // The project's items into the grid and the count editor.
    void Load();

    bool SetQuestionCount(int count);
    void SetQuestionRows(int first, int count);
    bool LoadQuestionGrid();
    bool SaveQuestionGrid(bool commit);
    void actQstInsRowExecute();
    void actQstDelRowExecute();
    QString BuildQuestionnaireText();
    void actFileExportQstExecute();
    // The commands' enabled state from what they depend on.
    void UpdateCommands();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The questionnaire now holds count items (the questionnaire run is offered with some).
    void QuestionnaireChanged(int count);

private:
    // The one place that enables the count editor.
    void UpdateCount();
    int CurrentItem() const;
    void ShowQuestionCount(int count);

    OwnerContext& context;
    Host& host;
    EditorAudition& audition;
    StringGrid* asgdQuestion = nullptr;
    CountEdit* edtQstNum = nullptr;
    UpDown* updQstNum = nullptr;
    bool countHeld = false;  // the count is held as a whole
    bool arrowsHeld = false; // an audition holds the up-down alone
    QMenu* popQstMenu = nullptr;
    QAction* actQstInsRow = nullptr;
    QAction* actQstDelRow = nullptr;
    int popupState = 0;     // the sequencer's state when the popup last opened
    bool gridShown = false; // the list is on the screen (its page and panel are shown)
};
