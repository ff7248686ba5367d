// Which answers a pass of a test run was given, told from the lists of the whole run that
// the service hands out: passes over the same trials, services that list each answer or
// only the last, replies that come after the trial they were asked before, runs anew.
#include "PassAnswers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Listing = PassAnswers::Listing;

// S1's answer to a trial, listed `records` times.
Listing S1(int trial, const char* answer, int records = 1) {
    return {{{QStringLiteral("S1"), trial}, {records, QString::fromLatin1(answer)}}};
}

// One step of a run: the operator's and the sequencer's (a pass, a trial begun) and the
// window's (a list asked for, its reply).
struct Steps {
    PassAnswers answers;
    std::vector<uint64_t> requests; // by the order asked

    void Pass() { answers.BeginPass(); }
    void Begin(int trial) { answers.TrialBegun(trial); }
    void Ask() { requests.push_back(answers.ListRequested()); }
    // The reply to the latest request, or to request `asked` (counted from 0).
    void Reply(const Listing& listing, int asked = -1) {
        answers.ListArrived(requests.at(asked < 0 ? requests.size() - 1 : size_t(asked)), listing);
    }
    void AskAndReply(const Listing& listing) {
        Ask();
        Reply(listing);
    }
    // A first pass over trial 1 in which S1 answered `answer`.
    void FirstPass(const char* answer) {
        Pass();
        Begin(1);
        AskAndReply(S1(1, answer));
    }
    bool Given(int trial) const { return answers.IsPassAnswer(QStringLiteral("S1"), trial); }
};

struct Case {
    const char* name;
    std::function<void(Steps&)> run;
    bool given; // S1's answer to trial 1 (or the trial named in the case) is the pass's
    int trial = 1;
};

} // namespace

TEST(PassAnswersTest, TellsThePassesAnswersFromEarlierOnes) {
    const std::vector<Case> cases = {
        {"first pass: listed once its trial began, even if listed before",
         [](Steps& s) {
             s.Pass();
             s.AskAndReply(S1(1, "2"));
             s.Begin(1);
             s.AskAndReply(S1(1, "2"));
         },
         true},
        {"first pass: a trial not begun has no answer of the pass",
         [](Steps& s) {
             s.Pass();
             s.Begin(1);
             s.AskAndReply(S1(2, "2"));
         },
         false, 2},
        {"repeat pass: the earlier answer listed again",
         [](Steps& s) {
             s.FirstPass("2");
             s.Pass();
             s.Begin(1);
             s.AskAndReply(S1(1, "2"));
         },
         false},
        {"repeat pass: another answer",
         [](Steps& s) {
             s.FirstPass("2");
             s.Pass();
             s.Begin(1);
             s.AskAndReply(S1(1, "2"));
             s.AskAndReply(S1(1, "3"));
         },
         true},
        {"repeat pass: a service that lists each answer lists one more",
         [](Steps& s) {
             s.FirstPass("2");
             s.Pass();
             s.Begin(1);
             s.AskAndReply(S1(1, "2", 2));
         },
         true},
        {"repeat pass: a service that drops the answer when the trial begins again",
         [](Steps& s) {
             s.FirstPass("2");
             s.Pass();
             s.Begin(1);
             s.AskAndReply({});
             s.AskAndReply(S1(1, "2"));
         },
         true},
        {"repeat pass: a trial it never reached",
         [](Steps& s) {
             s.FirstPass("2");
             s.Pass();
             s.Begin(2);
             s.AskAndReply(S1(1, "3"));
         },
         false},
        {"an earlier pass's late answer, listed before the trial began in this one",
         [](Steps& s) {
             s.FirstPass("2");
             s.Begin(2); // its answer does not come within the pass
             s.Pass();
             s.Begin(1);
             s.AskAndReply(S1(2, "3"));
             s.Begin(2);
             s.AskAndReply(S1(2, "3"));
         },
         false, 2},
        {"an earlier pass's late answer, asked for before the trial began and replied after",
         [](Steps& s) {
             s.FirstPass("2");
             s.Begin(2);
             s.Pass();
             s.Ask();
             s.Begin(2);
             s.Reply(S1(2, "3"));
             s.AskAndReply(S1(2, "3"));
         },
         false, 2},
        {"the pass's answer stays when a later reply lacks it",
         [](Steps& s) {
             s.FirstPass("2");
             s.Pass();
             s.Begin(1);
             s.AskAndReply(S1(1, "3"));
             s.AskAndReply({});
         },
         true},
        {"a pause plays the trial again: answers since its first begin count",
         [](Steps& s) {
             s.FirstPass("2");
             s.Pass();
             s.Begin(1);
             s.Ask();
             s.Begin(1);
             s.Reply(S1(1, "3"));
         },
         true},
        {"a new run: no earlier pass of it played the trial",
         [](Steps& s) {
             s.FirstPass("2");
             s.answers.BeginRun();
             s.Pass();
             s.Begin(1);
             s.AskAndReply(S1(1, "2"));
         },
         true},
    };
    for (const Case& c : cases) {
        Steps steps;
        c.run(steps);
        EXPECT_EQ(steps.Given(c.trial), c.given) << c.name;
    }
}

// A trial's answers are confirmed by a list asked for once its answer time was over and
// written into the grid: not by one asked before, not by one that never came or only looked,
// and not for a later pass by one of an earlier pass.
TEST(PassAnswersTest, ConfirmsATrialByAListAskedForOnceItsAnswersWereDue) {
    const struct {
        const char* name;
        std::function<void(Steps&)> run;
        bool confirmed;
    } cases[] = {
        {"written after the answer time",
         [](Steps& s) {
             s.Pass();
             s.Begin(1);
             s.answers.AnswerTimeOver(1);
             s.AskAndReply(S1(1, "2"));
             s.answers.ListWritten(s.requests.back());
         },
         true},
        {"asked before the answer time was over, written after",
         [](Steps& s) {
             s.Pass();
             s.Begin(1);
             s.Ask();
             s.answers.AnswerTimeOver(1);
             s.Reply(S1(1, "2"));
             s.answers.ListWritten(s.requests.back());
         },
         false},
        {"asked after, never come",
         [](Steps& s) {
             s.Pass();
             s.Begin(1);
             s.answers.AnswerTimeOver(1);
             s.Ask();
         },
         false},
        {"asked after, only looked at",
         [](Steps& s) {
             s.Pass();
             s.Begin(1);
             s.answers.AnswerTimeOver(1);
             s.AskAndReply(S1(1, "2"));
         },
         false},
        {"confirmed in the earlier pass only",
         [](Steps& s) {
             s.Pass();
             s.Begin(1);
             s.answers.AnswerTimeOver(1);
             s.AskAndReply(S1(1, "2"));
             s.answers.ListWritten(s.requests.back());
             s.Pass();
             s.Begin(1);
             s.answers.AnswerTimeOver(1);
         },
         false},
        {"the answer time is over once only: a later mark keeps the first",
         [](Steps& s) {
             s.Pass();
             s.Begin(1);
             s.answers.AnswerTimeOver(1);
             s.AskAndReply(S1(1, "2"));
             s.answers.ListWritten(s.requests.back());
             s.answers.AnswerTimeOver(1);
         },
         true},
    };
    for (const auto& c : cases) {
        Steps s;
        c.run(s);
        EXPECT_EQ(s.answers.IsConfirmed(1), c.confirmed) << c.name;
    }
}
