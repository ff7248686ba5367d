/*
 * Plays the service side of a test run: the constructor installs one handler per operation, and
 * each handler reads its request's fields and updates a list of runs guarded by one mutex.
 * startTest creates a run with its trials, answer style, session and each subject's join time, and
 * prepareTest loads the pass's pending trials. enforcementTest with status 2 then consumes a
 * pending trial and stores every joined subject's answer with the time it becomes due.
 * returnTestResult and saveTestResult show only records whose time has come, so answers appear
 * only after that sequence of calls; endTest empties the pending list and, with status 10, closes
 * the run.
 */
#include "SimulatedSubjects.h"

#include "DateTime.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace fake {

namespace {

// Every success reply starts with this; further fields such as EXEC_SEQ follow after a comma.
const char* const kOk = "API_RESULT=0,API_MESSAGE=";

// atoi gives 0 for a missing or non-numeric field, and run sequences start at 1, so such a request
// finds no run.
int Number(const std::string& text) {
    return std::atoi(text.c_str());
}

} // namespace

// A negative count becomes zero subjects. bind wraps each member-function pointer in a lambda that
// captures this, so the service calls straight into this object.
SimulatedSubjects::SimulatedSubjects(FakeService& service, int count, StyleOf styleOf, Keep keep,
                                     Timing timing)
    : m_styleOf(std::move(styleOf)), m_keep(std::move(keep)), m_timing(timing), m_count(std::max(count, 0)) {
    const auto bind = [this, &service](const char* operation,
                                       FakeReply (SimulatedSubjects::*handler)(const FakeRequest&)) {
        service.SetHandler(operation, [this, handler](const FakeRequest& r) { return (this->*handler)(r); });
    };
    bind("startTest", &SimulatedSubjects::StartTest);
    bind("prepareTest", &SimulatedSubjects::PrepareTest);
    bind("enforcementTest", &SimulatedSubjects::EnforcementTest);
    bind("returnTestResult", &SimulatedSubjects::ReturnTestResult);
    bind("endTest", &SimulatedSubjects::EndTest);
    bind("saveTestResult", &SimulatedSubjects::SaveTestResult);
}

// A late subject joins each open run one join delay from now, not at the staggered
// subject-times-delay offset StartTest uses; closed runs never get it.
void SimulatedSubjects::AddSubject() {
    std::lock_guard lock(m_mutex);
    const int subject = ++m_count;
    for (Run& run : m_runs)
        if (!run.closed)
            run.joins[subject] = Clock::now() + m_timing.join;
}

int SimulatedSubjects::Count() const {
    std::lock_guard lock(m_mutex);
    return m_count;
}

// Keeps at most five digits, so the name fits the buffer and the 8-character ANSWERER_ID: subject
// 7 gives "S07", subject 123 gives "S123".
std::string SimulatedSubjects::Name(int subject) {
    char name[16];
    std::snprintf(name, sizeof name, "S%02d", subject % 100000);
    return name;
}

// The pointer is good only while the lock is held and m_runs does not grow, since push_back may
// reallocate.
SimulatedSubjects::Run* SimulatedSubjects::FindRun(const FakeRequest& request) {
    const int seq = Number(request.Field("TEST_RUN_SEQ"));
    const auto it = std::find_if(m_runs.begin(), m_runs.end(), [seq](const Run& r) { return r.seq == seq; });
    return it == m_runs.end() ? nullptr : &*it;
}

FakeReply SimulatedSubjects::StartTest(const FakeRequest& request) {
    Run run;
    run.user = request.Field("USER_ID");
    run.projectSeq = Number(request.Field("PROJECT_SEQ"));
    run.trials = ParseRunTrials(request.Field("TEST_RUN_LIST"), request.Field("TEST_RUN_STIM_LIST"));
    // Read before the lock: the library may open the project for it.
    run.style = m_styleOf ? m_styleOf(run.projectSeq) : AnswerStyle{};
    std::lock_guard lock(m_mutex);
    run.seq = m_nextSeq++;
    // A client keeps its session across its registrations; a new client gets one.
    const auto cookie = request.cookies.find(kSessionCookie);
    // A cookie counts only if some stored run already carries that session; an unknown cookie gets
    // a fresh "S<n>" session and a Set-Cookie, like no cookie at all.
    const bool known = cookie != request.cookies.end() &&
                       std::any_of(m_runs.begin(), m_runs.end(),
                                   [&cookie](const Run& r) { return r.session == cookie->second; });
    run.session = known ? cookie->second : "S" + std::to_string(m_nextSession++);
    const Clock::time_point now = Clock::now();
    // Joins are staggered: with the default 300 ms and three subjects, they join 300, 600 and 900
    // ms after registration.
    for (int subject = 1; subject <= m_count; ++subject)
        run.joins[subject] = now + m_timing.join * subject;
    m_runs.push_back(std::move(run));
    // The run has been moved into the list, so its sequence and session are read back from
    // m_runs.back().
    FakeReply reply = FakeReply::Text(std::string(kOk) + ",EXEC_SEQ=" + std::to_string(m_runs.back().seq));
    if (!known)
        reply.setCookies.push_back(std::string(kSessionCookie) + "=" + m_runs.back().session + "; Path=/");
    return reply;
}

FakeReply SimulatedSubjects::PrepareTest(const FakeRequest& request) {
    std::lock_guard lock(m_mutex);
    if (Run* run = FindRun(request))
        run->pending = ParseQuestionList(request.Field("QUESTION_LIST"));
    return FakeReply::Text(kOk);
}

FakeReply SimulatedSubjects::EnforcementTest(const FakeRequest& request) {
    std::lock_guard lock(m_mutex);
    Run* run = FindRun(request);
    if (!run || run->closed)
        return FakeReply::Text(kOk);
    const int number = Number(request.Field("QUESTION_NUM"));
    const std::string status = request.Field("QUESTION_STATUS");
    // Only the newest record of each subject for this trial is released, due at the report time
    // plus that subject's stored delay: subject 2 with the default 150 ms answers 300 ms after the
    // status 9 report.
    if (status == "9" && m_timing.afterAnswerTime) {
        // The trial's answer time is over: now its slow subjects answer.
        const Clock::time_point over = Clock::now();
        for (auto& [subject, answers] : run->answers)
            if (const auto given = answers.find(number); given != answers.end() && !given->second.empty() &&
                                                         given->second.back().at == Clock::time_point::max())
                given->second.back().at = over + run->delays[{subject, number}];
        return FakeReply::Text(kOk);
    }
    // Any status other than 2 and 9 leaves the run untouched.
    if (status != "2")
        return FakeReply::Text(kOk);
    // The first report of a trial of the pass: every subject present answers it.
    const auto pending = std::find(run->pending.begin(), run->pending.end(), number);
    const auto trial = std::find_if(run->trials.begin(), run->trials.end(),
                                    [number](const RunTrial& t) { return t.number == number; });
    // A second status 2 report of the same trial in one pass finds nothing pending, so each
    // subject answers a trial at most once per pass.
    if (pending == run->pending.end() || trial == run->trials.end())
        return FakeReply::Text(kOk);
    run->pending.erase(pending);
    // Counts how often this trial began: 1 on its first pass, 2 on its second, which with
    // repeatsDiffer selects a different answer.
    const int pass = ++run->passes[number];
    const Clock::time_point now = Clock::now();
    for (const auto& [subject, joined] : run->joins) {
        // A subject not yet joined misses this trial for the whole pass, because the trial is no
        // longer pending.
        if (joined > now)
            continue;
        std::string text = SubjectAnswer(run->style, subject, *trial, m_timing.repeatsDiffer ? pass : 1);
        std::chrono::milliseconds delay = m_timing.answer * subject;
        // When choose declines, the subject's earlier records for the trial stay as they were.
        if (m_timing.choose && !m_timing.choose(subject, number, pass, text, delay))
            continue;
        run->delays[{subject, number}] = delay;
        std::vector<Answer>& kept = run->answers[subject][number];
        if (m_timing.records != Timing::Records::AppendedPerAnswer)
            // One record: dropped now, or listed until the new one is due and replaces it.
            while (kept.size() > (m_timing.records == Timing::Records::KeptAndOverwritten ? 1u : 0u))
                kept.erase(kept.begin());
        // With afterAnswerTime the due time is the largest time point, which hides the record
        // until the status 9 report sets it.
        kept.push_back({text, m_timing.afterAnswerTime ? Clock::time_point::max() : now + delay});
    }
    return FakeReply::Text(kOk);
}

FakeReply SimulatedSubjects::ReturnTestResult(const FakeRequest& request) {
    std::lock_guard lock(m_mutex);
    const Run* run = FindRun(request);
    // An unknown run gets an empty body, not an OK line.
    if (!run)
        return FakeReply::Text("");
    const Clock::time_point now = Clock::now();
    std::string body;
    // Map order yields lines grouped by subject number, each subject's trials in ascending number.
    for (const auto& [subject, joined] : run->joins) {
        if (joined > now)
            continue;
        const std::string prefix = std::string(kOk) + ",ANSWERER_ID=" + Name(subject);
        bool answered = false;
        if (const auto answers = run->answers.find(subject); answers != run->answers.end()) {
            for (const auto& [number, kept] : answers->second) {
                for (const Answer* answer : Listed(kept, now)) {
                    body +=
                        prefix + ",QUESTION_NUM=" + std::to_string(number) + ",ANSWER=" + answer->text + "\n";
                    answered = true;
                }
            }
        }
        // A subject without answers yet is still there.
        if (!answered)
            body += prefix + ",QUESTION_NUM=0,ANSWER=\n";
    }
    return FakeReply::Text(body);
}

// In the one-record modes only the last due record survives: with KeptAndOverwritten, an old due
// record stays listed while its replacement is not yet due.
std::vector<const SimulatedSubjects::Answer*> SimulatedSubjects::Listed(const std::vector<Answer>& kept,
                                                                        Clock::time_point now) const {
    std::vector<const Answer*> listed;
    for (const Answer& answer : kept)
        if (answer.at <= now)
            listed.push_back(&answer);
    // One record per subject and trial: the newest that is due.
    if (m_timing.records != Timing::Records::AppendedPerAnswer && listed.size() > 1)
        listed.erase(listed.begin(), listed.end() - 1);
    return listed;
}

FakeReply SimulatedSubjects::EndTest(const FakeRequest& request) {
    std::lock_guard lock(m_mutex);
    if (Run* run = FindRun(request)) {
        // Later status 2 reports then answer nothing; an open run still takes new subjects from
        // AddSubject.
        run->pending.clear();
        // The window closed: its subjects leave; what they answered stays for a save.
        if (request.Field("TEST_RUN_STATUS") == "10")
            run->closed = true;
    }
    return FakeReply::Text(kOk);
}

FakeReply SimulatedSubjects::SaveTestResult(const FakeRequest& request) {
    SavedRun saved;
    {
        std::lock_guard lock(m_mutex);
        // The request names no run: it is the latest run of the asking session (and
        // account) that holds answers. Without a session there is no run to keep.
        const std::string user = request.Field("USER_ID");
        const auto cookie = request.cookies.find(kSessionCookie);
        const std::string session = cookie == request.cookies.end() ? std::string() : cookie->second;
        const Clock::time_point now = Clock::now();
        const Run* chosen = nullptr;
        // Searches from the newest run back and stops at the first match; an empty session skips
        // the loop entirely.
        for (auto it = m_runs.rbegin(); it != m_runs.rend() && !chosen && !session.empty(); ++it) {
            if (it->user != user || it->session != session)
                continue;
            for (const auto& [subject, answers] : it->answers)
                for (const auto& [number, kept] : answers)
                    if (!Listed(kept, now).empty())
                        chosen = &*it;
        }
        if (!chosen)
            return FakeReply::Text("API_RESULT=1,API_MESSAGE=E00001");
        saved.runSeq = chosen->seq;
        saved.projectSeq = chosen->projectSeq;
        saved.trials = chosen->trials;
        std::vector<std::pair<Clock::time_point, int>> order;
        for (const auto& [subject, joined] : chosen->joins)
            if (joined <= now)
                order.emplace_back(joined, subject);
        // Pairs sort by join time, and equal times by subject number.
        std::sort(order.begin(), order.end());
        for (const auto& [joined, subject] : order) {
            SubjectAnswers answers{Name(subject), {}};
            if (const auto given = chosen->answers.find(subject); given != chosen->answers.end())
                for (const auto& [number, kept] : given->second)
                    if (const std::vector<const Answer*> listed = Listed(kept, now); !listed.empty())
                        answers.byTrial[number] = listed.back()->text;
            saved.subjects.push_back(std::move(answers));
        }
    }
    // The date and the Keep call come after the lock is released, so a Keep that calls AddSubject
    // or Count does not block on the mutex.
    saved.date = tamvik::NowDays();
    if (m_keep)
        m_keep(std::move(saved));
    return FakeReply::Text(kOk);
}

} // namespace fake
