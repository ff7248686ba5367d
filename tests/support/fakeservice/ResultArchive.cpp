/*
 * Reads project archives through CProject and writes a copy that carries the library's saved runs
 * as stored responses. OpenProject turns both a false return from Open and a thrown std::exception
 * into an error message naming the path. Each public function opens its own fresh CProject.
 * WriteArchiveWithRuns adds one response per run that has subjects and is not yet held, then saves
 * the whole project under a new file name.
 */
#include "ResultArchive.h"

#include "Cproject.h"

#include <cmath>
#include <exception>

namespace fake {

namespace {

// The file name must be set before Open, because Open reads from it; error is written only on
// failure.
bool OpenProject(CProject& project, const QString& path, QString& error) {
    project.SetFileName(path);
    try {
        if (project.Open())
            return true;
        error = QStringLiteral("cannot read the project archive ") + path;
    } catch (const std::exception& e) {
        error =
            QStringLiteral("cannot read the project archive %1: %2").arg(path, QString::fromUtf8(e.what()));
    }
    return false;
}

// The sub-ID text as the terminal response stores it: its bytes, least significant first,
// in id and then id2.
void PackSubject(const std::string& subject, std::int32_t& id, std::int32_t& id2) {
    // Byte i goes into halves[i / 4], shifted by 8 * (i % 4). For example, byte 5 lands in bits 8
    // to 15 of id2. Bytes past the eighth are dropped, and a shorter text leaves the high bytes
    // zero.
    std::uint32_t halves[2] = {0, 0};
    for (size_t i = 0; i < subject.size() && i < 8; ++i)
        halves[i / 4] |= std::uint32_t(static_cast<unsigned char>(subject[i])) << (8 * (i % 4));
    id = static_cast<std::int32_t>(halves[0]);
    id2 = static_cast<std::int32_t>(halves[1]);
}

// A schedule matches only when the trial counts and each trial's stimuli are equal. Correct
// answers are compared only when training is true.
bool Plays(const CSchedule& schedule, const std::vector<RunTrial>& trials, bool training) {
    if (schedule.GetTrialCount() != int(trials.size()))
        return false;
    for (size_t i = 0; i < trials.size(); ++i) {
        const CTrial& t = schedule.trials[i];
        if (t.stimuli != trials[i].stimuli || (training && t.correctAnswer != trials[i].correct))
            return false;
    }
    return true;
}

// The project's schedule the run played; one built from the run's lists when the project
// no longer holds it (it was changed or shuffled since).
CSchedule ScheduleOfRun(CProject& project, const std::vector<RunTrial>& trials) {
    // The first matching schedule in project order wins. It is returned by value, and training is
    // passed exactly when the method is 0.
    for (int i = 0; i < project.GetScheduleCount(); ++i)
        if (Plays(*project.GetSchedule(i), trials, project.GetMethod() == 0))
            return *project.GetSchedule(i);
    // The rebuilt schedule copies each trial's lists one for one, so a later lookup of the same
    // run would match it.
    CSchedule schedule;
    schedule.name = QStringLiteral("Run");
    for (const RunTrial& r : trials) {
        CTrial t;
        t.repeatCount = r.repeat;
        t.startWait = r.startWait;
        t.stimuli = r.stimuli;
        t.intervals = r.intervals;
        t.responseWait = r.limit;
        t.correctAnswer = r.correct;
        schedule.trials.push_back(std::move(t));
    }
    return schedule;
}

// The tolerance 0.5 / 86400 is half a second if dates count days. Only the date and the terminal
// count are compared, not the answers.
bool Holds(CProject& project, const SavedRun& run) {
    for (int i = 0; i < project.GetResponseCount(); ++i) {
        const CResponse* r = project.GetResponse(i);
        // Dates go through the entry as text: equal to well within a second.
        if (std::fabs(r->date - run.date) < 0.5 / 86400.0 &&
            r->terminalResponses.size() == run.subjects.size())
            return true;
    }
    return false;
}

} // namespace

// style is reset only after the open succeeds, so a failed read leaves the caller's value
// untouched.
bool ReadAnswerStyle(const QString& path, AnswerStyle& style) {
    CProject project;
    QString error;
    if (!OpenProject(project, path, error))
        return false;
    const CExperimentParameter& p = *project.GetExperimentParameter();
    style = AnswerStyle{};
    style.method = project.GetMethod();
    if (const CExpTraining* t = p.GetTraining())
        style.choices = int(t->buttonLabels.size());
    if (const CExpSD* sd = p.GetSD()) {
        style.scales = int(sd->scales.size());
        style.divisions = sd->divisions;
    }
    // Pair labels (method 2) or category labels overwrite the choice count taken from the training
    // labels, when that section exists.
    if (const CExpCategory* c = style.method == 2 ? p.GetPair() : p.GetCategory())
        style.choices = int(c->buttonLabels.size());
    return true;
}

bool ReadProjectTitle(const QString& path, QString& title, QString& error) {
    CProject project;
    if (!OpenProject(project, path, error))
        return false;
    title = project.GetGeneral()->title;
    return true;
}

bool WriteArchiveWithRuns(const QString& path, const std::vector<SavedRun>& runs, const QString& out,
                          QString& error) {
    CProject project;
    if (!OpenProject(project, path, error))
        return false;
    for (const SavedRun& run : runs) {
        // A run without subjects adds no response at all.
        if (run.subjects.empty() || Holds(project, run))
            continue;
        CResponse* response = project.AddResponse();
        response->date = run.date;
        // These are copies of the project as it stands now, not as it was when the run was played.
        response->terminalInfo = *project.GetTerminalInfo();
        response->stimuli = *project.GetStimuli();
        response->schedule = ScheduleOfRun(project, run.trials);
        response->experimentParameter = *project.GetExperimentParameter();
        for (const SubjectAnswers& subject : run.subjects) {
            CTerminalResponse terminal;
            PackSubject(subject.subject, terminal.id, terminal.id2);
            for (const RunTrial& trial : run.trials) {
                // A trial the subject did not answer gets an empty string, so answers stay aligned
                // with run.trials by position.
                const auto answer = subject.byTrial.find(trial.number);
                terminal.answers.push_back(
                    answer == subject.byTrial.end() ? QString() : QString::fromStdString(answer->second));
            }
            response->terminalResponses.push_back(std::move(terminal));
        }
    }
    // Only out is written; path stays unchanged unless out names the same file.
    project.SetFileName(out);
    try {
        if (project.Save())
            return true;
        error = QStringLiteral("cannot write the project archive ") + out;
    } catch (const std::exception& e) {
        error =
            QStringLiteral("cannot write the project archive %1: %2").arg(out, QString::fromUtf8(e.what()));
    }
    return false;
}

} // namespace fake
