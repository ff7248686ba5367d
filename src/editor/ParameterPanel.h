#pragma once

#include "Indicators.h"
#include "OperatorLogin.h"
#include "OwnerContext.h"
#include "RightsHolder.h"
#include "UploadTexts.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <vector>

class CProject;
class CountEdit;
class QAction;
class QFrame;
class QGroupBox;
class QMenu;
class QPlainTextEdit;
class QRadioButton;
class QScrollArea;
class QStackedWidget;
class QTabWidget;
class QWidget;
class StringGrid;
class UpDown;

// The parameter panel of the main window: the instruction, the method's answer buttons
// (training captions, SD word pairs, the pair's and the categories' captions) with their
// count editors, the indicator options, the File > New commands that choose the method,
// and the text report of the parameters. Its editors are enabled in one function from its
// facts: a run holds them, an open grid editor holds the counts, and the rights hold what
// the rights table names (memExplain and the training buttons).
class ParameterPanel : public QObject, public IndicatorSource, public UploadTextSource, public RightsHolder {
public:
    struct Host {
        // Asks about unsaved changes and makes a new project of the method.
        virtual void NewCommand(int method) = 0;
        // Where the report's save dialog starts: the window's output folder and the name
        // its save dialog held last; and the file the user then chose.
        virtual QString ExportDialogStart() const = 0;
        virtual void ExportFileChosen(const QString& path) = 0;

    protected:
        ~Host() = default;
    };

    // Builds the panel's pages into panel (below its title).
    ParameterPanel(OwnerContext& context, Host& host, const OperatorLogin& login, QFrame* panel);

    QMenu* Menu() const { return popPrmMenu; }
    QTabWidget* Pages() const { return pgeParameter; }
    // The page of the questionnaire (never shown as a tab), for its owner to fill.
    QWidget* QuestionnairePage() const { return shtPrmQuestion; }
    QList<StringGrid*> Grids() const;
    // The edit boxes the window's edit popup serves.
    QList<QWidget*> EditBoxes() const;
    // The instruction, the counts and the options, which an audition and a test run hold.
    void SetEditorsEnabled(bool enabled);
    // The rights, as the rights table decides them for the panel's controls.
    const QWidget* RightsScope() const override;
    void SetRights(const ControlRights& granted) override;

    // The maximum of SD word pairs from the settings; headers, ranges and widths before any
    // project.
    void SetUp(int maxSdWordPairs);
    // A new project's default parameters.
    void Reset();
    // The pages of the method; the indicators at their defaults.
    void SetMethod(int method);
    void Relabel();

    bool LoadParameterPanel();
    bool SaveParameterPanel();
    void ResizeParameterGrid(StringGrid* grid, int oldCount, int newCount);

    // What the upload of a project sends, as the panel holds it: the captions of the
    // method's answer buttons, the training captions with their count, the instruction.
    QStringList ButtonCaptions(int method) const;
    QStringList TrainingCaptionRows() const;
    QString TrainingButtonCountText() const;
    QString InstructionText() const;
    // The four as one value, for the upload.
    UploadTexts TextsForUpload(int method) const override;
    // The indicator options a test run starts with.
    Indicators IndicatorChoices() const override;

    QString BuildParameterText();
    void actFileExportPrmExecute();

    // The File > New commands of the methods, for the window's menu.
    QList<QAction*> NewProjectCommands() const;
    void actPrjTrnExecute();
    void actPrjSdmExecute();
    void actPrjParExecute();
    void actPrjCatExecute();
    void actPrjMemExecute();
    void actPrjTrnUpdate();
    void actPrjSdmUpdate();
    void actPrjParUpdate();
    void actPrjCatUpdate();
    void actPrjMemUpdate();
    // The New commands' check marks from the project's method.
    void UpdateMethodCommands();

private:
    void CreateControls(QFrame* panel);
    void ConnectControls();
    void ConnectParameterGrid(StringGrid* grid);
    void ConnectCounts();
    QList<QWidget*> CountControls() const;
    int SetStoredCount(UpDown* upDown, CountEdit* edit, int stored, bool entries);
    // The one place that enables the editors, from the facts below.
    void UpdateEditors();

    OwnerContext& context;
    Host& host;
    const OperatorLogin& login;
    QAction* actPrjTrn = nullptr;
    QAction* actPrjSdm = nullptr;
    QAction* actPrjPar = nullptr;
    QAction* actPrjCat = nullptr;
    QAction* actPrjMem = nullptr;
    QTabWidget* pgeParameter = nullptr;
    QWidget* shtPrmExplain = nullptr;
    QWidget* shtPrmButton = nullptr;
    QWidget* shtPrmOption = nullptr;
    QWidget* shtPrmQuestion = nullptr; // never shown
    QPlainTextEdit* memExplain = nullptr;
    QStackedWidget* pgePrmButton = nullptr;
    QWidget* shtTraining = nullptr;
    QWidget* shtSD = nullptr;
    QWidget* shtPair = nullptr;
    QWidget* shtCategory = nullptr;
    QWidget* shtME = nullptr;
    StringGrid* asgdTrnBtn = nullptr;
    CountEdit* edtTrnBtnNum = nullptr;
    UpDown* updTrnBtnNum = nullptr;
    CountEdit* edtSdmScale = nullptr;
    UpDown* updSdmScale = nullptr;
    StringGrid* asgdSdmExpress = nullptr;
    CountEdit* edtSdmExpressNum = nullptr;
    UpDown* updSdmExpressNum = nullptr;
    StringGrid* asgdParBtn = nullptr;
    StringGrid* asgdCatCategory = nullptr;
    CountEdit* edtCatCategoryNum = nullptr;
    UpDown* updCatCategoryNum = nullptr;
    QScrollArea* sbxOption = nullptr;
    QGroupBox* grpPlayIndicator = nullptr;
    QGroupBox* grpJudgeIndicator = nullptr;
    QGroupBox* grpCorrectIndicator = nullptr;
    QGroupBox* grpYellowIndicator = nullptr;
    QGroupBox* grpBtnDirection = nullptr;
    QRadioButton* rdbPlayON = nullptr;
    QRadioButton* rdbPlayOFF = nullptr;
    QRadioButton* rdbJudgeON = nullptr;
    QRadioButton* rdbJudgeOFF = nullptr;
    QRadioButton* rdbCorrectON = nullptr;
    QRadioButton* rdbCorrectOFF = nullptr;
    QRadioButton* rdbYellowON = nullptr;
    QRadioButton* rdbYellowOFF = nullptr;
    QRadioButton* rdbBtnHr = nullptr;
    QRadioButton* rdbBtnVr = nullptr;
    QMenu* popPrmMenu = nullptr;

    bool editorsHeld = false; // an audition or a test run holds the editors
    bool gridEditing = false; // a grid's in-place editor is open: a resize would lose its row
    ControlRights rights;
};
