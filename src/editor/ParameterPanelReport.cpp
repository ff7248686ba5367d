// File > Export > Experiment parameters and Questionnaire: the text reports of the open
// project written to a file the operator chooses.
#include "ParameterPanel.h"

#include "AtomicFile.h"
#include "Cproject.h"
#include "EditorShared.h"
#include "FileFilter.h"
#include "MainWindowTexts.h"
#include "ParameterPanelParts.h"
#include "ParameterReport.h"
#include "TextTable.h"
#include "UiServices.h"

#include <QDir>
#include <QFileInfo>

// Texts for the text reports. Each key is looked up in the window's text table only when the
// report asks for it. With ',' as the decimal separator the list separator is ';'; with '.' or any
// other separator it is ','.
ReportTexts MainWindowReportTexts() {
    ReportTexts texts;
    texts.text = [](const char* key) { return MainWindowTexts::Ids(key); };
    // The list separator that goes with the user's decimal separator.
    texts.listSeparator = DecimalSeparator() == QLatin1Char(',') ? QLatin1Char(';') : QLatin1Char(',');
    return texts;
}

QString ExportReport(QWidget* window, const QString& start, const std::function<QString()>& build) {
    QString offered = start;
    const QFileInfo last(offered);
    // A proposal with an extension loses only its last one, so out/run.txt is offered as out/run
    // and a.b.txt as a.b. An empty start, or one without a suffix, is offered unchanged.
    if (!offered.isEmpty() && !last.suffix().isEmpty())
        offered = last.dir().filePath(last.completeBaseName());
    const QString chosen = UiServices::Get().SaveFileNameAsking(
        window, QString(), offered, DialogFilter(MainWindowTexts::Ids("IDS_540")), QStringLiteral("txt"));
    if (chosen.isEmpty())
        return chosen;
    // The report is built only after a file was chosen, so a cancelled dialog builds nothing. A
    // failed write shows the path in native form and still returns the chosen file.
    if (!tamvik::WriteFileAtomically(chosen, ReportFileBytes(build()))) {
        const QString text =
            TextTable::Instance()
                .Text(QStringLiteral("TfrmMain"), QStringLiteral("(message: report not written)"))
                .arg(QDir::toNativeSeparators(chosen));
        UiServices::Get().MessageText(window, text, QStringLiteral("Tamvik"), UiServices::Kind::Error,
                                      UiServices::Buttons::Ok);
    }
    return chosen;
}

QString ParameterPanel::BuildParameterText() {
    CProject& project = context.Project();
    return BuildParameterReport(project.GetFileName(), *project.GetExperimentParameter(),
                                *project.GetInstruction(), MainWindowReportTexts());
}

void ParameterPanel::actFileExportPrmExecute() {
    const QString chosen =
        ExportReport(context.Window(), host.ExportDialogStart(), [this] { return BuildParameterText(); });
    if (!chosen.isEmpty())
        host.ExportFileChosen(chosen);
}
