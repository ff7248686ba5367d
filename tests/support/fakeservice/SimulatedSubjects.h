#pragma once

#include "FakeService.h"
#include "RunRecord.h"

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace fake {

// Subjects who answer on the stand-in service: each joins every registered run a moment
// after its registration, and answers each trial of an announced pass (prepareTest) once
// the run reports the trial under way (enforcementTest), after a short delay of its own.
// The window sees them through returnTestResult. The registration hands the client a
// session (a cookie) unless it has one; saveTestResult, which names no run, keeps the
// latest run of the asking session that holds answers and hands it to the library, so
// that two windows on one account each keep their own run.
//
// Installs the handlers of startTest, prepareTest, enforcementTest, returnTestResult,
// endTest and saveTestResult on the service it is given, which must outlive it.
class SimulatedSubjects {
public:
    // The cookie that names a client's session.
    static constexpr const char* kSessionCookie = "TAMVIK_SESSION";

    struct Timing {
        std::chrono::milliseconds join{300};   // first subject after the registration, then each
        std::chrono::milliseconds answer{150}; // first subject after the trial began, then each
        // Slow subjects: `answer` counts from the end of the trial's answer time (its
        // QUESTION_STATUS 9 report), so their answers come after the trial has ended.
        bool afterAnswerTime = false;
        // A trial an earlier pass of the run played gets another answer than the first.
        bool repeatsDiffer = false;
        // What the service keeps of a subject's answers to a trial.
        enum class Records {
            // One record, gone from the list while the subject answers again (the default).
            DroppedWhileAnswering,
            // One record, listed until the new answer overwrites it.
            KeptAndOverwritten,
            // A record per answer, every one listed.
            AppendedPerAnswer,
        };
        Records records = Records::DroppedWhileAnswering;
        // A subject's answer to a trial in its `pass`-th pass (from 1), for tests that need a
        // pattern: may change `answer` and `delay` (from the trial's begin, or from its answer
        // time with afterAnswerTime); false: no answer in this pass.
        std::function<bool(int subject, int trial, int pass, std::string& answer,
                           std::chrono::milliseconds& delay)>
            choose = nullptr;
    };
    // How the subjects answer the project a run registered with PROJECT_SEQ.
    using StyleOf = std::function<AnswerStyle(int projectSeq)>;
    // Receives each saved run.
    using Keep = std::function<void(SavedRun)>;

    SimulatedSubjects(FakeService& service, int count, StyleOf styleOf, Keep keep, Timing timing);
    SimulatedSubjects(const SimulatedSubjects&) = delete;
    SimulatedSubjects& operator=(const SimulatedSubjects&) = delete;

    // One subject more; it joins the open runs too. Safe from any thread.
    void AddSubject();
    int Count() const;

private:
    using Clock = std::chrono::steady_clock;
    struct Answer {
        std::string text;
        Clock::time_point at;
    };
    struct Run {
        int seq = 0;
        std::string user;
        std::string session; // of the client that registered it
        int projectSeq = 0;
        std::vector<RunTrial> trials;
        AnswerStyle style;
        bool closed = false;
        std::vector<int> pending;  // trials of the announced pass not yet begun
        std::map<int, int> passes; // trial to the passes that began it
        // (subject, trial) to how long after the trial's begin (or answer time) its answer comes
        std::map<std::pair<int, int>, std::chrono::milliseconds> delays;
        std::map<int, Clock::time_point> joins; // subject (from 1) to the moment it joins
        // subject to trial to the records the service keeps, oldest first
        std::map<int, std::map<int, std::vector<Answer>>> answers;
    };

    FakeReply StartTest(const FakeRequest& request);
    FakeReply PrepareTest(const FakeRequest& request);
    FakeReply EnforcementTest(const FakeRequest& request);
    FakeReply ReturnTestResult(const FakeRequest& request);
    FakeReply EndTest(const FakeRequest& request);
    FakeReply SaveTestResult(const FakeRequest& request);
    Run* FindRun(const FakeRequest& request); // under the lock
    // The records of `kept` the service lists at `now`, oldest first.
    std::vector<const Answer*> Listed(const std::vector<Answer>& kept, Clock::time_point now) const;
    static std::string Name(int subject);

    const StyleOf m_styleOf;
    const Keep m_keep;
    const Timing m_timing;
    mutable std::mutex m_mutex;
    int m_count = 0;
    int m_nextSeq = 1;
    int m_nextSession = 1;
    std::vector<Run> m_runs;
};

} // namespace fake
