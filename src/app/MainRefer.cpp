// File > Refer: takes the stimulus list, a schedule, a set of parameters or the
// questionnaire of another project file (current, or as a stored result used it) into the
// open project. A failed import leaves the open project as it was.
#include "MainUnit.h"

#include "BusyStatus.h"
#include "CountEditor.h"
#include "ProjectFileStep.h"
#include "ReferUnit.h"
#include "StringGrid.h"

#include <QAction>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QTabBar>
#include <exception>

// Each Refer command goes through ReferSource for the other file, then copies only its own part
// into the open project.
void TfrmMain::ConnectReferActions() {
    connect(actFileReferStm, &QAction::triggered, this, &TfrmMain::actFileReferStmExecute);
    connect(actFileReferPrm, &QAction::triggered, this, &TfrmMain::actFileReferPrmExecute);
    connect(actFileReferSdl, &QAction::triggered, this, &TfrmMain::actFileReferSdlExecute);
    connect(actFileReferQst, &QAction::triggered, this, &TfrmMain::actFileReferQstExecute);
}

// Returns null, leaving the open project untouched, when the dialog is cancelled, the path is not
// a regular file, the warning is not answered Ok, or the file does not open (this last case with
// its detail shown); otherwise returns the other project, read into a CProject of its own.
std::unique_ptr<CProject> TfrmMain::ReferSource(int kind, const char* captionKey, const char* labelKey,
                                                std::initializer_list<const char*> headerKeys) {
    QStringList headers;
    for (const char* key : headerKeys)
        headers << Ids(key);
    frmRefer->Prepare({Ids(captionKey), Ids(labelKey), kind, headers, project.GetMethod()});
    if (frmRefer->exec() != QDialog::Accepted)
        return nullptr;

    const QString path = frmRefer->Chosen().path;
    // A missing path or a folder is refused before anything is read.
    if (!QFileInfo(path).isFile()) {
        ShowMessage("IDS_215", UiServices::Kind::Warning);
        return nullptr;
    }
    auto source = std::make_unique<CProject>();
    source->SetFileName(path);
    // The warning comes before the read, so a cancel drops a project that was never opened.
    if (ShowMessage("IDS_212", UiServices::Kind::Warning, UiServices::Buttons::OkCancel) !=
        UiServices::Answer::Ok)
        return nullptr;
    QString detail; // what failed, for the message
    bool opened = false;
    {
        // The busy status lasts only for the read and ends at the closing brace, before any
        // message box appears.
        BusyStatus busy(stbInformation, Ids("IDS_346"));
        opened = RunProjectFileStep(*source, &CProject::Open, detail);
    }
    if (!opened) {
        ShowMessage("IDS_213", detail, UiServices::Kind::Warning);
        return nullptr;
    }
    return source;
}

void TfrmMain::actFileReferStmExecute() {
    const std::unique_ptr<CProject> source =
        ReferSource(TfrmRefer::Stimuli, "IDS_206", "IDS_207", {"IDS_208", "IDS_209", "IDS_210", "IDS_211"});
    if (!source)
        return;
    bool copied = false;
    {
        BusyCursor busy;
        // An exception from the copy counts as a failed copy, so both cases get the same warning,
        // shown after the busy cursor has ended.
        try {
            copied = project.CopyStimuliFrom(source.get());
        } catch (const std::exception&) {
            copied = false;
        }
    }
    if (!copied) {
        ShowMessage("IDS_214", UiServices::Kind::Warning);
        return;
    }
    // The list is refreshed and the project marked modified only after the copy succeeded.
    stimulusList->Refresh();
    SetModified(true);
}

void TfrmMain::actFileReferPrmExecute() {
    const std::unique_ptr<CProject> source =
        ReferSource(TfrmRefer::Parameters, "IDS_216", "IDS_217",
                    {"IDS_208", "IDS_219", "IDS_220", "IDS_221", "IDS_210", "IDS_211"});
    if (!source)
        return;
    const int method = project.GetMethod();
    // The switch below copies only the part belonging to the current method, so a source using
    // another method is refused before any row is read.
    if (method != source->GetMethod()) {
        ShowMessage("IDS_226", UiServices::Kind::Warning);
        return;
    }
    // Row 0 is the other project's current parameters, and row n (1 up to the response count) is
    // the one stored with response n-1; for example, item 2 reads GetResponse(1). Any other row
    // leaves from null.
    const int item = frmRefer->Chosen().item;
    const CExperimentParameter* from = nullptr;
    if (item == 0)
        from = source->GetExperimentParameter();
    else if (item >= 1 && item <= source->GetResponseCount())
        from = &source->GetResponse(item - 1)->experimentParameter;

    // The copy is made apart and put in whole, so a snapshot without parameters of this
    // method changes nothing.
    CExperimentParameter copy = *project.GetExperimentParameter();
    // Copies the two fields that every method's part shares.
    const auto copyBase = [](CExpBase* to, const CExpBase* in) {
        to->play = in->play;
        to->fontSize = in->fontSize;
    };
    // ok is false when no row matched, and each case sets it false again when either side lacks
    // that method's part.
    bool ok = from != nullptr;
    if (ok) {
        switch (method) {
        case 0:
            if ((ok = copy.GetTraining() && from->GetTraining())) {
                const CExpTraining* in = from->GetTraining();
                CExpTraining* to = copy.GetTraining();
                copyBase(to, in);
                to->buttonLabels = in->buttonLabels;
                to->judge = in->judge;
                to->yellow = in->yellow;
                to->correct = in->correct;
                to->showAnswer = in->showAnswer;
            }
            break;
        case 1:
            if ((ok = copy.GetSD() && from->GetSD())) {
                copyBase(copy.GetSD(), from->GetSD());
                copy.GetSD()->scales = from->GetSD()->scales;
                copy.GetSD()->divisions = from->GetSD()->divisions;
            }
            break;
        case 2:
        case 3: {
            // Methods 2 and 3 share one part type: method 2 reads the pair part and method 3 the
            // category part.
            const CExpCategory* in = method == 2 ? from->GetPair() : from->GetCategory();
            CExpCategory* to = method == 2 ? copy.GetPair() : copy.GetCategory();
            if ((ok = in && to)) {
                copyBase(to, in);
                to->buttonLabels = in->buttonLabels;
                to->horizontalButtons = in->horizontalButtons;
            }
            break;
        }
        case 4:
            if ((ok = copy.GetME() && from->GetME()))
                copyBase(copy.GetME(), from->GetME());
            break;
        // A method outside 0 to 4 has no part to copy, so the import is refused.
        default:
            ok = false;
        }
    }
    if (!ok) {
        ShowMessage("IDS_214", UiServices::Kind::Warning);
        return;
    }
    *project.GetExperimentParameter() = copy;
    // The instruction is the other project's current one, whichever row was chosen.
    project.GetInstruction()->lines = source->GetInstruction()->lines;
    parameterPanel->LoadParameterPanel();
    SetModified(true);
}

void TfrmMain::actFileReferSdlExecute() {
    const std::unique_ptr<CProject> source =
        ReferSource(TfrmRefer::Schedules, "IDS_229", "IDS_230",
                    {"IDS_208", "IDS_232", "IDS_233", "IDS_234", "IDS_210", "IDS_211"});
    if (!source)
        return;
    // Rows list the stored schedules first, then one for each response. With 3 schedules, item 3
    // is response 0's schedule and item 4 is response 1's.
    const int item = frmRefer->Chosen().item;
    const CSchedule* from = nullptr;
    const int schedules = source->GetScheduleCount();
    if (item >= 0 && item < schedules)
        from = source->GetSchedule(item);
    else if (item >= schedules && item < schedules + source->GetResponseCount())
        from = &source->GetResponse(item - schedules)->schedule;
    if (!from) {
        ShowMessage("IDS_214", UiServices::Kind::Warning);
        return;
    }

    // When the shown schedule cannot be stored, nothing is added and this method shows no message
    // of its own.
    if (!scheduleEditor->StoreShownSchedule())
        return;
    CSchedule* added = nullptr;
    try {
        added = project.AddSchedule(from);
    } catch (const std::exception&) {
        // A schedule half copied is taken back: no schedule without its tab.
        if (project.GetScheduleCount() > scheduleEditor->TabCount())
            project.DeleteSchedule(project.GetScheduleCount() - 1);
        added = nullptr;
    }
    if (!added) {
        ShowMessage("IDS_214", UiServices::Kind::Warning);
        return;
    }

    // AddSchedule appends, so the new schedule's index is the count minus one.
    scheduleEditor->ShowAddedSchedule(project.GetScheduleCount() - 1);
}

void TfrmMain::actFileReferQstExecute() {
    const std::unique_ptr<CProject> source = ReferSource(TfrmRefer::Questionnaire, "IDS_241", "IDS_242",
                                                         {"IDS_208", "IDS_244", "IDS_210", "IDS_211"});
    if (!source)
        return;
    const int item = frmRefer->Chosen().item;
    const CQuestionnaire* from = nullptr;
    // Row 0 is the other project's current questionnaire, and row n is the one kept with
    // questionnaire result n-1.
    if (item == 0)
        from = source->GetQuestionnaire();
    else if (item >= 1 && item <= source->GetQuestionnaireResultsCount())
        from = source->GetQuestionnaireResults(item - 1)->GetQuestionnaire();
    if (!from) {
        ShowMessage("IDS_214", UiServices::Kind::Warning);
        return;
    }
    *project.GetQuestionnaire() = *from;
    questionnaire->Load();
    SetModified(true);
}
