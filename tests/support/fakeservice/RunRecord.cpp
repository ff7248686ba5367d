/*
 * Parses the ';'/',' record text of run, stimulus and question lists, and makes up answers for
 * subjects. ParseRunTrials first builds trials from the run list and sorts them by number. It then
 * places each stimulus record at its 1-based SOUND_NUM position in the matching trial.
 * SubjectAnswer builds on FirstAnswer, whose result depends only on the style, the subject index,
 * the trial number and, by default, the correct answer, so repeated calls give the same text.
 */
#include "RunRecord.h"

#include <algorithm>
#include <cstdlib>

namespace fake {

namespace {

using Fields = std::map<std::string, std::string>;

// Records end at ';', fields at ',', a field's name at its first '='.
std::vector<Fields> ParseRecords(const std::string& text) {
    // For example, "a=1,b;c=2" gives {a:1} and {c:2}: "b" has no '=' and is dropped. Records with
    // no fields are skipped, and a repeated name keeps its last value.
    std::vector<Fields> records;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        Fields fields;
        size_t at = start;
        while (at < end) {
            // A comma past end belongs to a later record, so the field is cut at the record's end.
            size_t comma = text.find(',', at);
            if (comma == std::string::npos || comma > end)
                comma = end;
            const std::string field = text.substr(at, comma - at);
            const size_t eq = field.find('=');
            if (eq != std::string::npos)
                fields[field.substr(0, eq)] = field.substr(eq + 1);
            at = comma + 1;
        }
        if (!fields.empty())
            records.push_back(std::move(fields));
        start = end + 1;
    }
    return records;
}

// The whole text must parse: "12x", "Infinity" or "" give the fallback.
int Integer(const Fields& f, const char* key, int fallback) {
    const auto it = f.find(key);
    if (it == f.end() || it->second.empty())
        return fallback;
    char* end = nullptr;
    const long value = std::strtol(it->second.c_str(), &end, 10);
    return *end == '\0' ? int(value) : fallback;
}

// A wait the lists carry as text; what is no number ("Pause") waits for the operator.
double Seconds(const Fields& f, const char* key) {
    // A missing field also reads as -1, the same as "Pause".
    const auto it = f.find(key);
    if (it == f.end() || it->second.empty())
        return -1.0;
    char* end = nullptr;
    const double value = std::strtod(it->second.c_str(), &end);
    return *end == '\0' ? value : -1.0;
}

} // namespace

std::vector<RunTrial> ParseRunTrials(const std::string& testRunList, const std::string& stimList) {
    std::vector<RunTrial> trials;
    for (const Fields& f : ParseRecords(testRunList)) {
        RunTrial t;
        // Records without a positive QUESTION_NUM are not trials and are dropped.
        t.number = Integer(f, "QUESTION_NUM", 0);
        if (t.number < 1)
            continue;
        const auto repeat = f.find("REPEAT_NUM");
        // "Infinity" becomes -1; a missing or unreadable REPEAT_NUM becomes 1.
        t.repeat = repeat != f.end() && repeat->second == "Infinity" ? -1 : Integer(f, "REPEAT_NUM", 1);
        t.startWait = Seconds(f, "START_WAIT_TIME");
        t.limit = Seconds(f, "LIMIT_TIME");
        t.correct = Integer(f, "CORRECT_QUES_ID", -1);
        trials.push_back(std::move(t));
    }
    // Trials with the same number are all kept; stimulus records go to the first of them.
    std::sort(trials.begin(), trials.end(),
              [](const RunTrial& a, const RunTrial& b) { return a.number < b.number; });
    for (const Fields& f : ParseRecords(stimList)) {
        const int number = Integer(f, "QUESTION_NUM", 0);
        const int position = Integer(f, "SOUND_NUM", 0);
        const auto trial = std::find_if(trials.begin(), trials.end(),
                                        [number](const RunTrial& t) { return t.number == number; });
        if (trial == trials.end() || position < 1)
            continue;
        // Gaps are filled with stimulus -1 and interval 0. For example, only SOUND_NUM 3 gives
        // stimuli {-1,-1,id} and intervals {0,0,stop}, which become {0,0} after the pop below.
        if (trial->stimuli.size() < size_t(position))
            trial->stimuli.resize(size_t(position), -1);
        trial->stimuli[size_t(position - 1)] = Integer(f, "STIMULUS_ID", -1);
        if (trial->intervals.size() < size_t(position))
            trial->intervals.resize(size_t(position), 0.0);
        trial->intervals[size_t(position - 1)] = Seconds(f, "STOP_TIME");
    }
    // The last position's STOP_TIME is no interval.
    for (RunTrial& t : trials)
        if (!t.intervals.empty())
            t.intervals.pop_back();
    return trials;
}

// Keeps list order and duplicates; non-positive or missing numbers are dropped.
std::vector<int> ParseQuestionList(const std::string& questionList) {
    std::vector<int> numbers;
    for (const Fields& f : ParseRecords(questionList))
        if (const int n = Integer(f, "QUESTION_NUM", 0); n > 0)
            numbers.push_back(n);
    return numbers;
}

namespace {

std::string FirstAnswer(const AnswerStyle& style, int subject, const RunTrial& trial) {
    const int n = trial.number;
    switch (style.method) {
    // For example, with divisions 3, two scales, subject 0 and n 1: scale 0 gives 1 % 7 - 3 = -2,
    // and scale 1 gives 3 % 7 - 3 = 0, so the text is "-20".
    case 1: { // one digit per scale, from -divisions to +divisions
        const int divisions = std::clamp(style.divisions, 1, 9);
        std::string text;
        for (int scale = 0; scale < std::max(style.scales, 1); ++scale)
            text += std::to_string((subject + n + scale * 2) % (2 * divisions + 1) - divisions);
        return text;
    }
    case 2:
    case 3: {
        // Always from 1 to choices, with at least two choices assumed.
        const int choices = std::max(style.choices, 2);
        return std::to_string((subject + n) % choices + 1);
    }
    case 4: { // values from 0.5 to 9.5 in halves
        // halves runs from 1 to 19. For example, subject 1 and n 2 give 1 + 13 = 14, so the answer
        // is "7".
        const int halves = 1 + (subject * 3 + n * 5) % 19;
        return std::to_string(halves / 2) + (halves % 2 ? ".5" : "");
    }
    // Three of every four (n + subject) values give the correct answer; the fourth gives another
    // choice. A correct answer below 1 counts as 1.
    default: {
        const int correct = trial.correct >= 1 ? trial.correct : 1;
        if ((n + subject) % 4 != 0)
            return std::to_string(correct);
        if (correct > 1)
            return std::to_string(correct - 1);
        return std::to_string(style.choices == 1 ? 1 : 2);
    }
    }
}

} // namespace

// With pass 3, it walks subjects after this one, taking each candidate that differs from the
// current answer until two are found. If fewer turn up within 63 others, the last one found is
// returned, or the first answer if none differ.
std::string SubjectAnswer(const AnswerStyle& style, int subject, const RunTrial& trial, int pass) {
    const std::string first = FirstAnswer(style, subject, trial);
    if (pass <= 1)
        return first;
    // Another subject's answer, one that differs from the first: later passes take the
    // next such one, so that each pass differs from the one before.
    std::string answer = first;
    for (int other = subject + 1, found = 1; found < pass && other < subject + 64; ++other) {
        const std::string candidate = FirstAnswer(style, other, trial);
        if (candidate != answer) {
            answer = candidate;
            ++found;
        }
    }
    return answer;
}

} // namespace fake
