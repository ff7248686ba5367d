#pragma once

#include "OutputFolder.h"
#include "ResultFormat.h"

#include <QObject>
#include <QString>

class CProject;
class QAction;
class QMenu;
class QWidget;
class StringGrid;

// The export commands of the result window: its grids as comma-separated files or
// workbooks, the parameter and questionnaire texts, and the SD answers for statistics
// programs. Files are chosen with the save dialog and written whole or not at all.
class ResultExportCommands : public QObject {
public:
    struct Host {
        // The project shown, or null before the first opening.
        virtual CProject* ShownProject() const = 0;
        // The result whose pages are shown, or -1.
        virtual int CurrentResult() const = 0;
        virtual ResultFormat Format() const = 0;
        // The experiment's results are shown (not the questionnaire's).
        virtual bool ShowsExperiment() const = 0;
        virtual QWidget* Window() = 0;

    protected:
        ~Host() = default;
    };
    // The window's grids an export writes.
    struct Grids {
        StringGrid* rstList = nullptr;
        StringGrid* rstData = nullptr;
        StringGrid* qstList = nullptr;
        StringGrid* qstData = nullptr;
        StringGrid* ttlData = nullptr;
        StringGrid* stmData = nullptr;
        StringGrid* sdlData = nullptr;
    };

    // Makes the commands as actions of `window` and the export menu; the grids follow
    // once the window has built them.
    ResultExportCommands(Host& host, QWidget* window);
    void SetGrids(const Grids& built) { grids = built; }

    // The export menu, for the window's tool bar.
    QMenu* Menu() const { return popExport; }
    void Relabel();
    // The commands' enabled states: by the view, the totals panel and the current result.
    void UpdateCommands(bool totalsShown);
    // The SD answers are offered for the SD method only.
    void ShowSpssExport(bool shown);

    // Writes one of the window's grids as a comma-separated file or a workbook, as the
    // user chooses; a failed write is shown with the file's name. True when written.
    bool ExportGrid(StringGrid* grid);
    QString GetParameterText() const;
    QString GetQuestionnaireText() const;

    void actExportRstListExecute();
    void actExportRstDataExecute();
    void actExportRstTotalExecute();
    void actExportRstStmExecute();
    void actExportRstPrmExecute();
    void actExportRstSdlExecute();
    void actExportRstQstExecute();
    void popExportForSPSSClick();

private:
    // Asks for the file of an export: filter and default extension, the previous name
    // without its extension proposed; the question before replacing a file. Empty when
    // cancelled.
    QString AskExportFile(const QString& filter, const QString& defaultSuffix);
    // Writes a text file, every line ended with CR LF, or shows which file could not be
    // written.
    bool WriteExportText(const QString& path, const QString& text);
    void ShowWriteFailure(const QString& path, const QString& detail = QString());

    Host& host;
    Grids grids;
    // Where an export's save dialog starts: the output folder and the last name chosen,
    // without its extension; and what a dialog's answer leaves for the next one.
    QString ExportStart() const;
    void ExportChosen(const QString& path);
    QString ShownProjectPath() const;

    // The last file chosen for an export, and the folder the next one starts in.
    QString m_savePath;
    OutputFolder m_folder;
    QMenu* popExport = nullptr;
    QMenu* popExportConnectData = nullptr;
    QAction* popExportForSPSS = nullptr;
    QAction* actExportRstList = nullptr;
    QAction* actExportRstData = nullptr;
    QAction* actExportRstTotal = nullptr;
    QAction* actExportRstStm = nullptr;
    QAction* actExportRstPrm = nullptr;
    QAction* actExportRstSdl = nullptr;
    QAction* actExportRstQst = nullptr;
};
