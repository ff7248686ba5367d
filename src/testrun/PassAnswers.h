#pragma once

#include <QString>
#include <cstdint>
#include <map>
#include <set>
#include <utility>

// Tells the answers a pass of a test run was given from those of the run's earlier passes.
// The service lists every answer of the run under its answerer and trial, the earlier
// passes' too, and nothing in a record dates it. A subject answers a trial only once the
// trial has begun, so a record is the pass's when its trial has begun in the pass and a
// list asked for after that begin shows it new: no earlier pass of the run began the trial,
// or the list holds more records of it, or another answer, than the service held before the
// trial began, or the service had dropped it meanwhile (as one does that takes a trial's
// answer anew). A subject who gives the same answer again to a service that keeps one
// record per trial and answerer cannot be told from one who has not answered yet: so this
// only lets a wait end early, and never decides what the grid shows.
class PassAnswers {
public:
    using Cell = std::pair<QString, int>; // answerer ID, trial
    // What one list holds of an answerer's answers to a trial.
    struct Listed {
        int records = 0;
        QString last; // the answer of the last record
        bool operator==(const Listed&) const = default;
    };
    using Listing = std::map<Cell, Listed>;

    // Another run is registered: none of its trials has been played.
    void BeginRun();
    // A pass begins: none of its trials has begun and nothing is its answer.
    void BeginPass();
    // A request for the list goes out: the number its reply is known by.
    uint64_t ListRequested();
    // The pass's trial has begun; a pause that plays it again changes nothing.
    void TrialBegun(int trial);
    // The reply to request `request`.
    void ListArrived(uint64_t request, const Listing& listing);
    bool IsPassAnswer(const QString& answerer, int trial) const;
    // The last list held the answerer's answer to the trial, and `answer` was its last.
    bool IsLastListed(const QString& answerer, int trial, const QString& answer) const;

    // The time the pass's trial gave for answers is over (its end, or the pass's); a later
    // call changes nothing.
    void AnswerTimeOver(int trial);
    // The reply to request `request` was written into the grid.
    void ListWritten(uint64_t request);
    // A list asked for after the trial's answer time was over has been written: the grid
    // shows what the service held of the trial once its answers were due.
    bool IsConfirmed(int trial) const;

private:
    uint64_t requests = 0;
    std::map<int, uint64_t> begunAfter; // trial of the pass -> the requests sent before it began
    std::set<int> playedBefore;         // trials an earlier pass of the run began
    // What the service held of each cell before its trial began in the pass, as far as the
    // replies to requests sent before that begin tell; a cell the service dropped is absent.
    Listing before;
    Listing latest;       // the last list
    std::set<Cell> given; // the pass's answers so far
    std::map<int, uint64_t>
        answersDue;           // trial of the pass -> the requests sent before its answer time was over
    uint64_t lastWritten = 0; // the last request whose list was written
};
