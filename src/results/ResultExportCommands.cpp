// The export commands of the result window: grids as comma-separated files or workbooks,
// the parameter and questionnaire texts, and the SD answers for statistics programs.
#include "ResultExportCommands.h"

#include "ActionLink.h"
#include "AtomicFile.h"
#include "BusyStatus.h"
#include "Cproject.h"
#include "CsvWriter.h"
#include "FileFilter.h"
#include "Named.h"
#include "ResultExport.h"
#include "StringGrid.h"
#include "TextTable.h"
#include "UiServices.h"
#include "XlsxWriter.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

namespace {

const QString kWindow = QStringLiteral("TfrmResult");

QString Ids(const char* key) {
    return TextTable::Instance().Text(kWindow, QString::fromLatin1(key));
}

// The first file type of a "name|pattern|..." filter.
QString FirstType(const QString& tableFilter) {
    // The text before the first '|', or the whole text when it has none.
    return tableFilter.section(QLatin1Char('|'), 0, 0);
}

// The previous file's name is proposed without its extension.
QString WithoutExtension(const QString& path) {
    const QFileInfo file(path);
    // Only the last suffix is dropped: "run.v2.csv" becomes "run.v2", and a path with no suffix
    // comes back unchanged.
    return file.suffix().isEmpty() ? path : file.dir().filePath(file.completeBaseName());
}

QString Caption(const char* key) {
    return TextTable::Instance().Text(kWindow, QString::fromLatin1(key));
}

} // namespace

ResultExportCommands::ResultExportCommands(Host& host, QWidget* window) : QObject(window), host(host) {
    const std::pair<QAction**, const char*> commands[] = {
        {&actExportRstList, "actExportRstList"},   {&actExportRstData, "actExportRstData"},
        {&actExportRstTotal, "actExportRstTotal"}, {&actExportRstStm, "actExportRstStm"},
        {&actExportRstPrm, "actExportRstPrm"},     {&actExportRstSdl, "actExportRstSdl"},
        {&actExportRstQst, "actExportRstQst"},
    };
    // Each action gets its object name and is added to the window, so its shortcut works while the
    // window is active.
    for (const auto& [action, name] : commands) {
        *action = Named(new QAction(window), name);
        window->addAction(*action);
    }
    popExport = Named(new QMenu(window), "popExport");
    // Menu items are views of the actions; the SPSS item has no action of its own.
    auto addItem = [](QMenu* menu, const char* name, QAction* action) {
        QAction* item = Named(menu->addAction(QString()), name);
        LinkToAction(item, action);
        return item;
    };
    addItem(popExport, "popExportRstList", actExportRstList);
    addItem(popExport, "popExportRstData", actExportRstData);
    addItem(popExport, "popExportRstTotal", actExportRstTotal);
    // The SPSS item and the connect-data submenu are made directly on the menu; their texts come
    // from Relabel.
    popExportForSPSS = Named(popExport->addAction(QString()), "popExportForSPSS");
    popExportConnectData = Named(popExport->addMenu(QString()), "popExportConnectData");
    addItem(popExportConnectData, "popExportRstStm", actExportRstStm);
    addItem(popExportConnectData, "popExportRstPrm", actExportRstPrm);
    addItem(popExportConnectData, "popExportRstSdl", actExportRstSdl);
    addItem(popExportConnectData, "popExportRstqst", actExportRstQst);

    // The SPSS item is connected like the actions, so all eight commands go through this one
    // table.
    const std::pair<QAction*, void (ResultExportCommands::*)()> handlers[] = {
        {actExportRstList, &ResultExportCommands::actExportRstListExecute},
        {actExportRstData, &ResultExportCommands::actExportRstDataExecute},
        {actExportRstTotal, &ResultExportCommands::actExportRstTotalExecute},
        {actExportRstStm, &ResultExportCommands::actExportRstStmExecute},
        {actExportRstPrm, &ResultExportCommands::actExportRstPrmExecute},
        {actExportRstSdl, &ResultExportCommands::actExportRstSdlExecute},
        {actExportRstQst, &ResultExportCommands::actExportRstQstExecute},
        {popExportForSPSS, &ResultExportCommands::popExportForSPSSClick},
    };
    for (const auto& [action, handler] : handlers)
        connect(action, &QAction::triggered, this, handler);
}

void ResultExportCommands::Relabel() {
    // The export commands name what the print commands name.
    const std::pair<QAction*, const char*> exports[] = {
        {actExportRstList, "actPrintRstList"},   {actExportRstData, "actPrintRstData"},
        {actExportRstTotal, "actPrintRstTotal"}, {actExportRstStm, "actPrintRstStm"},
        {actExportRstPrm, "popExportRstPrm"},    {actExportRstSdl, "actPrintRstSdl"},
        {actExportRstQst, "popExportRstqst"},
    };
    // The actions and menu items are created without text; these calls are what give them their
    // captions.
    for (const auto& [action, key] : exports)
        action->setText(Caption(key));
    popExport->setTitle(Caption("popExport"));
    popExportForSPSS->setText(Caption("popExportForSPSS"));
    popExportConnectData->setTitle(Caption("popExportConnectData"));
}

void ResultExportCommands::UpdateCommands(bool totalsShown) {
    // The stimulus, parameter and schedule exports belong to the experiment view, and the
    // questionnaire export to the other view. The SPSS item needs a method 1 project with a
    // current result, the same test popExportForSPSSClick makes again.
    const bool experiment = host.ShowsExperiment();
    actExportRstTotal->setEnabled(totalsShown);
    for (QAction* action : {actExportRstStm, actExportRstPrm, actExportRstSdl})
        action->setEnabled(experiment);
    actExportRstQst->setEnabled(!experiment);
    CProject* project = host.ShownProject();
    popExportForSPSS->setEnabled(project && project->GetMethod() == 1 && host.CurrentResult() >= 0);
}

void ResultExportCommands::ShowSpssExport(bool shown) {
    popExportForSPSS->setVisible(shown);
}

QString ResultExportCommands::AskExportFile(const QString& filter, const QString& defaultSuffix) {
    // The dialog proposes ExportStart; a name chosen without an extension gets defaultSuffix, and
    // an existing file is replaced only after the user agrees.
    const QString chosen =
        UiServices::Get().SaveFileNameAsking(host.Window(), QString(), ExportStart(), filter, defaultSuffix);
    ExportChosen(chosen);
    return chosen;
}

QString ResultExportCommands::ShownProjectPath() const {
    const CProject* project = host.ShownProject();
    return project ? project->GetFileName() : QString();
}

QString ResultExportCommands::ExportStart() const {
    // The offered folder is joined with the previous export's file name, and the extension is
    // dropped so the chosen file type supplies one.
    return WithoutExtension(m_folder.Offered(ShownProjectPath()) + QFileInfo(m_savePath).fileName());
}

void ResultExportCommands::ExportChosen(const QString& path) {
    // A cancelled dialog gives an empty path and leaves the remembered path and folder as they
    // were.
    if (path.isEmpty())
        return;
    m_savePath = path;
    m_folder.ChoseFile(path, ShownProjectPath());
}

void ResultExportCommands::ShowWriteFailure(const QString& path, const QString& detail) {
    QString text = TextTable::Instance()
                       .Text(kWindow, QStringLiteral("ExportFailed"))
                       .arg(QDir::toNativeSeparators(path));
    UiServices::Get().MessageText(host.Window(), UiServices::WithDetail(text, detail),
                                  QStringLiteral("Tamvik"), UiServices::Kind::Error, UiServices::Buttons::Ok);
}

bool ResultExportCommands::WriteExportText(const QString& path, const QString& text) {
    QString error;
    // The text is split into lines and encoded by CsvWriter before the file is written in one
    // step. Any failure is reported with the writer's error text.
    if (tamvik::WriteFileAtomically(path, CsvWriter::EncodeText(TextFileLines(text)), -1, &error))
        return true;
    ShowWriteFailure(path, error);
    return false;
}

bool ResultExportCommands::ExportGrid(StringGrid* grid) {
    // Only the window's seven grids can be exported; any other grid, or no shown project, returns
    // false without a dialog.
    const bool known = grid == grids.rstList || grid == grids.rstData || grid == grids.qstList ||
                       grid == grids.qstData || grid == grids.ttlData || grid == grids.stmData ||
                       grid == grids.sdlData;
    CProject* project = host.ShownProject();
    if (!known || !project)
        return false;
    QWidget* window = host.Window();
    // The dialog starts with the CSV type proposed and returns the type chosen. TableExportName
    // turns the chosen name and type into the file to write.
    int fileType = int(TableFileType::Csv);
    const QString path = UiServices::Get().SaveFileNameOfTypeAsking(
        window, QString(), ExportStart(), DialogFilter(Ids("IDS_196")), fileType, TableExportName);
    if (path.isEmpty())
        return false;
    // The result window is brought back to the front after the dialog.
    window->raise();
    window->activateWindow();
    // The workbook choice is made from the final path and the chosen type together.
    const bool workbook = TableExportType(path, fileType) == TableFileType::Workbook;
    ExportChosen(path);
    // A large table takes a while to write; the cursor goes before any message.
    BusyCursor busy;

    // The SD tabulation's first column holds only the group buttons.
    const bool skipFirst = grid == grids.ttlData && project->GetMethod() == 1;
    std::vector<int> columns;
    if (!workbook) {
        // The date of the current result heads the file.
        grid->SetCell(0, 0, grids.rstList->Cell(5, grids.rstList->Row()));
    }
    const ResultFormat format = host.Format();
    // FlattenHeaderRow below changes this local object, not the grid on screen.
    GridData shown = grid->ShownData();
    for (int c = skipFirst ? 1 : 0; c < shown.ColCount(); ++c)
        columns.push_back(c);
    if (!workbook) {
        // Only the CSV path flattens the header rows; the workbook gets the shown data as it is.
        FlattenHeaderRow(shown, grid->ShownFixedCols(), format);
        QString error;
        if (!CsvWriter::Write(path, shown, columns, &error)) {
            // The busy cursor ends before the failure message appears.
            busy.End();
            ShowWriteFailure(path, error);
            return false;
        }
        return true;
    }
    XlsxWriter::Sheet sheet;
    // Stimulus and schedule grids name their sheet; every other grid writes to "Export Data".
    sheet.name = grid == grids.stmData   ? QStringLiteral("Stimulus")
                 : grid == grids.sdlData ? QStringLiteral("Schedule")
                                         : QStringLiteral("Export Data");
    sheet.data = &shown;
    sheet.columns = columns;
    // The workbook's numbers are read with the decimal separator of the current result format.
    sheet.decimalPoint = format.decimalSeparator;
    QString error;
    if (!XlsxWriter::Write(path, {sheet}, &error)) {
        busy.End();
        ShowWriteFailure(path, error);
        return false;
    }
    return true;
}

void ResultExportCommands::actExportRstListExecute() {
    // The list export follows the view: the result list in the experiment view, the questionnaire
    // list otherwise.
    ExportGrid(host.ShowsExperiment() ? grids.rstList : grids.qstList);
}

void ResultExportCommands::actExportRstDataExecute() {
    host.Window()->raise();
    host.Window()->activateWindow();
    // The window is raised before the export, and ExportGrid raises it again after the dialog.
    ExportGrid(host.ShowsExperiment() ? grids.rstData : grids.qstData);
}

void ResultExportCommands::actExportRstTotalExecute() {
    ExportGrid(grids.ttlData);
}

void ResultExportCommands::actExportRstStmExecute() {
    ExportGrid(grids.stmData);
}

void ResultExportCommands::actExportRstSdlExecute() {
    ExportGrid(grids.sdlData);
}

QString ResultExportCommands::GetParameterText() const {
    CProject* project = host.ShownProject();
    const int index = host.CurrentResult();
    // Without a project or a current result, the parameter text is empty.
    if (!project || index < 0)
        return QString();
    return ParameterText(project->GetFileName(), project->GetInstruction()->lines,
                         project->GetResponse(index)->experimentParameter, host.Format());
}

QString ResultExportCommands::GetQuestionnaireText() const {
    CProject* project = host.ShownProject();
    if (!project)
        return QString();
    return QuestionnaireText(project->GetFileName(), *project->GetQuestionnaire(), host.Format());
}

void ResultExportCommands::actExportRstPrmExecute() {
    // Nothing is asked when no result is current, because the parameter text comes from the
    // current result.
    if (host.CurrentResult() < 0)
        return;
    // A name chosen without an extension becomes a .txt file.
    const QString path = AskExportFile(DialogFilter(Ids("IDS_261")), QStringLiteral("txt"));
    if (!path.isEmpty())
        WriteExportText(path, GetParameterText());
}

void ResultExportCommands::actExportRstQstExecute() {
    const QString path = AskExportFile(DialogFilter(Ids("IDS_261")), QStringLiteral("txt"));
    if (!path.isEmpty())
        WriteExportText(path, GetQuestionnaireText());
}

void ResultExportCommands::popExportForSPSSClick() {
    CProject* project = host.ShownProject();
    const int index = host.CurrentResult();
    // The same conditions UpdateCommands uses to enable the item are checked again here, so a
    // click can never act on a missing project or result.
    if (!project || project->GetMethod() != 1 || index < 0)
        return;
    // Only the first file type of the table's filter is offered, and a name without an extension
    // becomes a .csv file.
    const QString path = AskExportFile(FirstType(Ids("IDS_196")), QStringLiteral("csv"));
    if (!path.isEmpty())
        WriteExportText(path, SpssText(*project->GetResponse(index), host.Format()));
}
