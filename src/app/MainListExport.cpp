// Printing and export of the two lists: the print of either grid, the export of either as a
// comma-separated or spreadsheet file, and the printer settings.
#include "BusyStatus.h"
#include "CsvWriter.h"
#include "EditorShared.h"
#include "FileFilter.h"
#include "GridPrinter.h"
#include "MainUnit.h"
#include "StringGrid.h"
#include "XlsxWriter.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPrinter>
#include <QToolButton>

namespace {

// What tells the two lists apart when they are printed or exported.
struct ListKind {
    // The grid is read when printing and exporting; PrintListGrid leaves sheetName empty and
    // ExportListGrid leaves titleSuffix and jobName empty, since each path reads only its own
    // fields.
    StringGrid* grid;
    const char* titleSuffix; // text key
    // Given to the printer as the document name.
    const char* jobName;
    // Names the single sheet of a spreadsheet export.
    const char* sheetName;
};

ListKind StimulusListKind(TfrmMain& w) {
    return {w.Stimuli().Grid(), "IDS_330", "Stimulus List is in press... - Tamvik", "Stimulus"};
}

// The key's text gets the path in native separators in place of its argument; cause, empty by
// default, goes in as the detail.
void ShowFailure(TfrmMain& w, const char* key, const QString& what, const QString& cause = QString()) {
    UiServices::Get().MessageText(
        &w, UiServices::WithDetail(TfrmMain::Ids(key).arg(QDir::toNativeSeparators(what)), cause),
        QStringLiteral("Tamvik"), UiServices::Kind::Error, UiServices::Buttons::Ok);
}

// Asks for a printer or file, passes a chosen file to folder, prints under a busy message and
// reports a failure; a cancelled dialog ends it with nothing printed.
void PrintList(TfrmMain& w, QPrinter& device, OutputFolder& folder, PanelStatusBar* status,
               const ListKind& list) {
    StringGrid* grid = list.grid;
    // Columns print as wide as they are shown; hidden ones (answers kept from a
    // self-training subject) stay out of the print.
    std::vector<int> widths;
    std::vector<int> hidden;
    for (int c = 0; c < grid->ColCount(); ++c) {
        widths.push_back(grid->ColWidth(c));
        if (grid->IsHiddenColumn(c))
            hidden.push_back(c);
    }
    GridPrinter printer(grid->Data(), grid->FixedCols(), grid->FixedRows(), widths);
    printer.SetHiddenColumns(hidden);
    printer.SetFont(grid->font());
    printer.SetAlignment([grid](int col, int row) { return grid->CellAlignment(col, row); });
    const CProjectGeneral* general = w.Project().GetGeneral();
    const QString suffix = TfrmMain::Ids(list.titleSuffix);
    printer.SetTitleLines(
        {w.Project().GetFileName() + suffix, general->title + QStringLiteral("   ") + general->user});
    device.setDocName(QString::fromLatin1(list.jobName));
    // The suffix reads " - what is printed".
    const QString what = suffix.mid(suffix.indexOf(QLatin1Char('-')) + 1).trimmed();
    const QString projectPath = w.Project().GetFileName();
    if (!printer.RunDialog(&w, device, grid->Selection(),
                           GridPrinter::OfferedFile(folder.Offered(projectPath), projectPath, what)))
        return;
    // Passed to the folder before printing, so it is recorded even when the print then fails.
    folder.ChoseFile(device.outputFileName(), projectPath);
    bool printed = false;
    QString cause;
    {
        // The busy message lasts only for the print itself and is gone before any failure message.
        BusyStatus shown(status, TfrmMain::Ids("IDS_331"));
        printed = printer.Print(device, &cause);
    }
    // A print to file is named by its file, otherwise by the printer.
    if (!printed)
        ShowFailure(w, "ListPrintFailed",
                    device.outputFileName().isEmpty() ? device.printerName() : device.outputFileName(),
                    cause);
}

} // namespace

void TfrmMain::actFilePrintStmExecute() {
    PrintList(*this, ListPrinter(), outputFolder, stbInformation, StimulusListKind(*this));
}

void TfrmMain::mnuFilePrintSettingClick() {
    UiServices::Get().PrintSetup(this, ListPrinter());
}

namespace {

// Returns the file chosen, empty when cancelled.
QString ExportList(TfrmMain& w, const ListKind& list, const QString& start) {
    // The dialog offers the name it held last, without its extension.
    QString offered = start;
    // For example "/d/list.csv" becomes "/d/list" and "/d/a.b.csv" becomes "/d/a.b"; a name
    // without an extension is offered as it is.
    const QFileInfo info(offered);
    if (!info.suffix().isEmpty())
        offered = info.path() + QLatin1Char('/') + info.completeBaseName();
    // Comma-separated is preselected; the dialog passes back the type chosen, and TableExportType
    // weighs it with the path to pick a workbook or CSV.
    int type = int(TableFileType::Csv);
    const QString path = UiServices::Get().SaveFileNameOfTypeAsking(
        &w, QString(), offered, DialogFilter(TfrmMain::Ids("IDS_305")), type, TableExportName);
    if (path.isEmpty())
        return path;
    const bool spreadsheet = TableExportType(path, type) == TableFileType::Workbook;
    bool written = false;
    {
        const WaitCursor wait;
        if (spreadsheet)
            written =
                XlsxWriter::Write(path, {{QString::fromLatin1(list.sheetName), &list.grid->Data(), {}, 0}});
        else
            written = CsvWriter::Write(path, list.grid->Data());
    }
    if (!written)
        ShowFailure(w, "ListWriteFailed", path);
    // The path is returned even after a failed write, so ExportFileChosen still records it.
    return path;
}

} // namespace

void TfrmMain::actFileExportStmExecute() {
    ExportFileChosen(ExportList(*this, StimulusListKind(*this), ExportDialogStart()));
}

QString TfrmMain::ExportDialogStart() const {
    // An untitled project's export starts where the shared save dialog was last.
    if (project.GetFileName().isEmpty() && !saveDialogPath.isEmpty())
        return saveDialogPath;
    // Otherwise the project's offered folder is joined with only the file name of the last export.
    return outputFolder.Offered(project.GetFileName()) + QFileInfo(saveDialogPath).fileName();
}

void TfrmMain::ExportFileChosen(const QString& path) {
    // An empty path means the dialog was cancelled, and nothing is recorded.
    if (path.isEmpty())
        return;
    saveDialogPath = path;
    outputFolder.ChoseFile(path, project.GetFileName());
}

void TfrmMain::PrintListGrid(StringGrid* grid, const char* titleKey, const char* jobName) {
    PrintList(*this, ListPrinter(), outputFolder, stbInformation, ListKind{grid, titleKey, jobName, ""});
}

void TfrmMain::ExportListGrid(StringGrid* grid, const char* sheetName) {
    ExportFileChosen(ExportList(*this, ListKind{grid, "", "", sheetName}, ExportDialogStart()));
}

QPrinter& TfrmMain::ListPrinter() {
    // Made once and kept, so the print setup dialog and every list print work on the same printer
    // settings.
    if (!listPrinter)
        listPrinter = std::make_shared<QPrinter>(QPrinter::HighResolution);
    return *listPrinter;
}

void TfrmMain::ConnectListExport() {
    connect(actFilePrintStm, &QAction::triggered, this, &TfrmMain::actFilePrintStmExecute);
    connect(mnuFilePrintSetting, &QAction::triggered, this, &TfrmMain::mnuFilePrintSettingClick);
    connect(actFileExportStm, &QAction::triggered, this, &TfrmMain::actFileExportStmExecute);
}
