// The print commands of the result window: one grid per command, through the grid printer.
#include "BusyStatus.h"
#include "Cproject.h"
#include "GridPrinter.h"
#include "MainWindowTexts.h"
#include "ResultUnit.h"
#include "StringGrid.h"
#include "TextTable.h"
#include "UiServices.h"

#include <QDir>
#include <QPrinter>

namespace {

// Key under which this window's texts are looked up in the text table.
const QString kWindow = QStringLiteral("TfrmResult");

QString Ids(const char* key) {
    return TextTable::Instance().Text(kWindow, QString::fromLatin1(key));
}

// A rectangle of grid columns as a rectangle of the shown columns (hidden ones left out).
QRect ShownSelection(const StringGrid* grid, const QRect& selection) {
    // Counts the shown columns left of col. Example: five columns with column 1 hidden and columns
    // 1 to 3 selected; left = 1 (only column 0 counts) and right = 3 - 1 = 2, so shown columns 1
    // to 2 are printed.
    auto shownIndex = [&](int col) {
        int index = 0;
        for (int c = 0; c < col && c < grid->ColCount(); ++c)
            index += grid->IsHiddenColumn(c) ? 0 : 1;
        return index;
    };
    const int left = shownIndex(selection.left());
    const int right = shownIndex(selection.right() + 1) - 1;
    // A selection made only of hidden columns gives an empty rectangle.
    return right < left ? QRect() : QRect(QPoint(left, selection.top()), QPoint(right, selection.bottom()));
}

} // namespace

// The printer is made once, at high resolution, and kept, so the settings and output file of one
// print carry over to the next.
QPrinter& TfrmResult::Printer() {
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

void TfrmResult::PrintGrid(StringGrid* grid, const QString& jobName, const QString& listTitle) {
    if (!project)
        return;
    // The printout takes what the grid shows: shown cells, shown fixed columns, widths and
    // alignment; fixed rows are taken as they stand.
    const GridData cells = grid->ShownData();
    GridPrinter printer(cells, grid->ShownFixedCols(), grid->FixedRows(), grid->ShownColWidths());
    printer.SetFont(grid->font());
    printer.SetAlignment(grid->ShownAlignment());
    // Two title lines: project file name and list title, then the project's title and user.
    printer.SetTitleLines(
        {project->GetFileName() + QStringLiteral(" - ") + listTitle,
         project->GetGeneral()->title + QStringLiteral("   ") + project->GetGeneral()->user});
    QPrinter& device = Printer();
    device.setDocName(jobName);
    const QString projectPath = project->GetFileName();
    // The dialog is offered the shown selection and a file name proposed from the print folder; a
    // cancelled dialog prints nothing.
    if (!printer.RunDialog(
            this, device, ShownSelection(grid, grid->Selection()),
            GridPrinter::OfferedFile(m_printFolder.Offered(projectPath), projectPath, listTitle)))
        return;
    // The file chosen is remembered, so the next print dialog proposes it.
    m_printFolder.ChoseFile(device.outputFileName(), projectPath);
    // The window has no status bar of its own: one shows "Printing..." for the print's length.
    if (!m_printStatus) {
        // Made on the first print only and reused after that.
        m_printStatus = new PanelStatusBar(0, this);
        m_printStatus->setObjectName(QStringLiteral("stbPrinting"));
        setStatusBar(m_printStatus);
    }
    m_printStatus->show();
    QString cause;
    bool printed = false;
    {
        BusyStatus busy(m_printStatus, MainWindowTexts::Ids("IDS_331"));
        printed = printer.Print(device, &cause);
    }
    m_printStatus->hide();
    if (printed)
        return;
    // A failed print names the output file when printing to a file, otherwise the printer, with
    // the cause as detail.
    const QString where = device.outputFileName().isEmpty()
                              ? device.printerName()
                              : QDir::toNativeSeparators(device.outputFileName());
    UiServices::Get().MessageText(
        this,
        UiServices::WithDetail(TextTable::Instance().Text(kWindow, QStringLiteral("PrintFailed")).arg(where),
                               cause),
        QStringLiteral("Tamvik"), UiServices::Kind::Error, UiServices::Buttons::Ok);
}

// The page settings chosen here stay with the window's printer for its later prints.
void TfrmResult::tbtnPrintSettingClick() {
    UiServices::Get().PrintSetup(this, Printer());
}

void TfrmResult::actPrintRstListExecute() {
    const bool experiment = experimentView;
    PrintGrid(experiment ? asgdRstList : asgdQstList, QStringLiteral("Result List is in press... - Tamvik"),
              Ids(experiment ? "IDS_165" : "IDS_167"));
}

void TfrmResult::actPrintRstDataExecute() {
    const bool experiment = experimentView;
    PrintGrid(experiment ? asgdRstData : asgdQstData, QStringLiteral("Result Data is in press... - Tamvik"),
              Ids(experiment ? "IDS_169" : "IDS_171"));
}

void TfrmResult::actPrintRstTotalExecute() {
    PrintGrid(totals->Grid(), QStringLiteral("Total Data is in press... - Tamvik"), Ids("IDS_194"));
}

void TfrmResult::actPrintRstStmExecute() {
    PrintGrid(asgdStmData, QStringLiteral("Stimulus List is in press... - Tamvik"), Ids("IDS_210"));
}

void TfrmResult::actPrintRstSdlExecute() {
    PrintGrid(asgdSdlData, QStringLiteral("Schedule List is in press... - Tamvik"), Ids("IDS_212"));
}
