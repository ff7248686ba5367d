/*
 * Each list request gets a rising number, and trial begins and answer-time ends are stamped with
 * the number of requests sent so far, so a reply can be placed before or after them. ListArrived
 * uses the begin stamps to sort a reply's cells into what the service held before (before) or
 * answers of this pass (given). ListWritten and IsConfirmed use the answer-time stamps. BeginPass
 * moves the pass's begun trials into playedBefore before clearing them, and BeginRun clears the
 * per-run sets while the request count and lastWritten keep going.
 */
#include "PassAnswers.h"

#include <algorithm>
#include <iterator>

void PassAnswers::BeginRun() {
    answersDue.clear();
    begunAfter.clear();
    playedBefore.clear();
    before.clear();
    latest.clear();
    given.clear();
}

void PassAnswers::BeginPass() {
    for (const auto& [trial, sent] : begunAfter)
        playedBefore.insert(trial);
    begunAfter.clear();
    answersDue.clear();
    given.clear();
    // Until its trial begins, a cell stands as the service last listed it.
    before = latest;
}

uint64_t PassAnswers::ListRequested() {
    return ++requests;
}

void PassAnswers::TrialBegun(int trial) {
    begunAfter.emplace(trial, requests);
}

void PassAnswers::ListArrived(uint64_t request, const Listing& listing) {
    for (const auto& [cell, listed] : listing) {
        const auto begun = begunAfter.find(cell.second);
        // Asked before the trial began: what the service held before it.
        if (begun == begunAfter.end() || request <= begun->second) {
            before[cell] = listed;
            continue;
        }
        if (!playedBefore.contains(cell.second)) {
            given.insert(cell);
            continue;
        }
        const auto held = before.find(cell);
        if (held == before.end() || listed.records > held->second.records || listed.last != held->second.last)
            given.insert(cell);
    }
    // A cell the service no longer lists is new when it comes again.
    for (auto it = before.begin(); it != before.end();)
        it = listing.contains(it->first) ? std::next(it) : before.erase(it);
    latest = listing;
}

bool PassAnswers::IsPassAnswer(const QString& answerer, int trial) const {
    return given.contains({answerer, trial});
}

bool PassAnswers::IsLastListed(const QString& answerer, int trial, const QString& answer) const {
    const auto it = latest.find({answerer, trial});
    return it != latest.end() && it->second.last == answer;
}

void PassAnswers::AnswerTimeOver(int trial) {
    answersDue.emplace(trial, requests);
}

void PassAnswers::ListWritten(uint64_t request) {
    lastWritten = std::max(lastWritten, request);
}

bool PassAnswers::IsConfirmed(int trial) const {
    const auto due = answersDue.find(trial);
    // Strictly later: with the answer time over after request 7, a written reply to request 8
    // confirms the trial and one to request 7 does not.
    return due != answersDue.end() && lastWritten > due->second;
}
