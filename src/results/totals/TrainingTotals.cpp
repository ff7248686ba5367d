/*
 * Builds training totals from three steps, which must run in this order. ReadSubjectDatabase reads
 * another project file's first questionnaire set as rows of subject labels with their answers,
 * plus the item names. BuildTrainingRatios gathers each terminal of the selected results into a
 * subject keyed by its labelled ID, scores each trial 100 or 0, and takes attributes from the
 * database row with the same ID text. ShowTrainingTotals then lays out one page of that data as a
 * table: the layout picks what a page, a column and a row stand for. It fills the cells and
 * appends column and row averages.
 */
#include "TrainingTotals.h"

#include "Cproject.h"
#include "NumberFormat.h"
#include "ResultTexts.h"

#include <QHash>
#include <algorithm>
#include <stdexcept>

// False when the file does not open, its open throws a std::exception, or it holds no
// questionnaire set. An unreadable comment with text IDs throws instead. The database is written
// only at the end, so it is unchanged on false or on a throw.
bool ReadSubjectDatabase(const QString& path, const ResultFormat& format, SubjectDatabase& database) {
    CProject project; // removes its work folder whatever happens
    project.SetFileName(path);
    try {
        if (!project.Open())
            return false;
    } catch (const std::exception&) {
        return false;
    }
    if (project.GetQuestionnaireResultsCount() == 0)
        return false;
    const CQuestionnaireResults* set = project.GetQuestionnaireResults(0);
    std::vector<SUBJECTRATIO> rows;
    for (int i = 0; i < set->GetResultCount(); ++i) {
        const CQuestionnaireResult* respondent = set->GetResult(i);
        SUBJECTRATIO row;
        // With text IDs the database project's comment decides the label: nonzero gives the packed
        // text of id and id2, and zero gives the decimal id. Without text IDs the label is
        // decimal. A negative id leaves the label empty in both decimal cases.
        if (format.textSubjectIds) {
            int packed = 0;
            if (!tamvik::ParseInt(project.GetGeneral()->comment, packed))
                throw std::runtime_error("the subject database's comment is not an integer");
            if (packed != 0) {
                row.subjectLabel = SubjectIdText(format, respondent->id, respondent->id2);
            } else if (respondent->id >= 0) {
                row.subjectLabel = tamvik::FormatInt(respondent->id);
            }
        } else if (respondent->id >= 0) {
            row.subjectLabel = tamvik::FormatInt(respondent->id);
        }
        row.attributes = respondent->answers;
        rows.push_back(std::move(row));
    }
    // Item 0 is the IDS_54 column and item k+1 is term k, matching Attribute's item-1 index. A
    // term name containing IDS_55 becomes IDS_56, the name ItemValue reads as a birth year.
    QStringList items{format.Text("IDS_54")};
    const CQuestionnaire* questionnaire = set->GetQuestionnaire();
    for (int k = 0; k < questionnaire->GetTermCount(); ++k) {
        const QString& name = questionnaire->GetTerm(k)->itemName;
        items << (name.contains(format.Text("IDS_55")) ? format.Text("IDS_56") : name);
    }
    database.rows = std::move(rows);
    database.items = items;
    return true;
}

TRNSUBDATA BuildTrainingRatios(const std::vector<SelectedResult>& results, const SubjectDatabase& database,
                               int attributeCount, const ResultFormat& format) {
    TRNSUBDATA data;
    QHash<QString, size_t> subjectOfLabel;
    // Keyed by the bare ID text, without the IDS_17 prefix of subject labels; the lookup below
    // uses id, not label.
    QHash<QString, size_t> lastRowOfId;
    for (size_t r = 0; r < database.rows.size(); ++r)
        lastRowOfId.insert(database.rows[r].subjectLabel, r); // the last equal row wins
    for (const SelectedResult& selected : results) {
        const CResponse& response = *selected.response;
        const std::vector<CTrial>& trials = response.schedule.trials;
        for (const CTerminalResponse& terminal : response.terminalResponses) {
            QString id = SubjectIdText(format, terminal.id, terminal.id2);
            // Every undefined subject gets the IDS_57 text, so all undefined terminals of all
            // results merge into one subject.
            if (id.isEmpty())
                id = format.Text("IDS_57");
            // Subjects are keyed by label, so the same ID in several results becomes one subject
            // with one training per terminal response, in selection order. For example, terminals
            // "A" of results 3 and 5 give trainings [t3, t5] and resultIndices [3, 5].
            const QString label = format.Text("IDS_17") + id;
            // One value per trial of the result's own schedule, as its data page counts
            // them: a trial without an answer is not correct, an answer without a trial
            // is not counted.
            std::vector<float> values;
            values.reserve(trials.size());
            for (size_t t = 0; t < trials.size(); ++t) {
                // The answer is compared as text with the decimal correct answer: "2" matches 2,
                // but "02" or " 2" do not.
                const bool correct = t < terminal.answers.size() &&
                                     terminal.answers[t] == tamvik::FormatInt(trials[t].correctAnswer);
                values.push_back(correct ? 100.0f : 0.0f);
            }
            // The longest training sets the rows, so that no result loses a trial.
            data.trialCount = std::max(data.trialCount, static_cast<int>(values.size()));
            const auto found = subjectOfLabel.constFind(label);
            if (found == subjectOfLabel.constEnd()) {
                SUBJECTRATIO subject;
                subject.subjectLabel = label;
                const auto row = lastRowOfId.constFind(id);
                if (row != lastRowOfId.constEnd())
                    subject.attributes = database.rows[row.value()].attributes;
                else
                    subject.attributes.assign(static_cast<size_t>(std::max(attributeCount, 0)), QString());
                subject.trainings.push_back(std::move(values));
                subject.resultIndices.push_back(selected.resultIndex);
                subjectOfLabel.insert(label, data.subjects.size());
                data.subjects.push_back(std::move(subject));
            } else {
                SUBJECTRATIO& subject = data.subjects[found.value()];
                subject.trainings.push_back(std::move(values));
                subject.resultIndices.push_back(selected.resultIndex);
            }
        }
    }
    for (const SUBJECTRATIO& subject : data.subjects)
        data.mostTrainings = std::max(data.mostTrainings, static_cast<int>(subject.trainings.size()));
    return data;
}

namespace {

QString Attribute(const SUBJECTRATIO& subject, int item) {
    // Item 0 is the label column, so item n reads attributes[n-1]; an index out of range gives an
    // empty text.
    const int a = item - 1;
    return a >= 0 && a < static_cast<int>(subject.attributes.size())
               ? subject.attributes[static_cast<size_t>(a)]
               : QString();
}

// The chosen item's value of a subject: the attribute, or for the age item the age
// counted from a birth year (a year that is not a number counts as 1).
QString ItemValue(const SUBJECTRATIO& subject, const SubjectItemChoice& choice, const ResultFormat& format) {
    const QString attribute = Attribute(subject, choice.index);
    // Only the item named IDS_56 is computed, and only when it has a value. A year 30 below
    // currentYear gives "30"; a non-number counts as year 1.
    if (choice.text != format.Text("IDS_56") || attribute.isEmpty())
        return attribute;
    int year = 1;
    if (!tamvik::ParseInt(attribute, year))
        year = 1;
    return tamvik::FormatInt(static_cast<long long>(choice.currentYear) - year);
}

QString SubjectColumnHeader(const SUBJECTRATIO& subject, const SubjectItemChoice& choice,
                            const ResultFormat& format) {
    // An index of 0 or less shows the subject label itself; otherwise the item name and its value
    // go on two lines.
    if (choice.index <= 0)
        return subject.subjectLabel;
    return choice.text + QStringLiteral("\r\n") + ItemValue(subject, choice, format);
}

QString SubjectCaption(const SUBJECTRATIO& subject, const SubjectItemChoice& choice,
                       const ResultFormat& format) {
    if (choice.index <= 0) {
        QString caption = subject.subjectLabel;
        // The caption is one line: the label, IDS_17 plus the id, has its line breaks turned into
        // colons.
        return caption.replace(QStringLiteral("\r\n"), QStringLiteral(":"), Qt::CaseInsensitive);
    }
    return choice.text + QLatin1Char(':') + ItemValue(subject, choice, format);
}

// A value of a training, when the training reaches it.
std::optional<float> TrainingValue(const SUBJECTRATIO& subject, int training, int trial) {
    // Empty for a training or trial the subject does not have; such cells stay blank and are left
    // out of every average.
    if (training < 0 || training >= static_cast<int>(subject.trainings.size()))
        return std::nullopt;
    const std::vector<float>& values = subject.trainings[static_cast<size_t>(training)];
    if (trial < 0 || trial >= static_cast<int>(values.size()))
        return std::nullopt;
    return values[static_cast<size_t>(trial)];
}

} // namespace

std::optional<ResultTable> ShowTrainingTotals(const TRNSUBDATA& data, int layout, int index,
                                              const SubjectItemChoice& choice, const ResultFormat& format) {
    // No subjects or an unknown layout give no table. An index outside the pages gives a 1×1 table
    // instead.
    if (data.subjects.empty() || layout < 0 || layout > 2)
        return std::nullopt;
    ResultTable table;
    table.fixedCols = 1;
    table.fixedRows = 1;
    const int subjectCount = static_cast<int>(data.subjects.size());
    // Layout 0 pages through trainings, layout 1 through subjects and layout 2 through trials.
    const int limit = layout == 0 ? data.mostTrainings : layout == 1 ? subjectCount : data.trialCount;
    if (index < 0 || index >= limit) {
        table.SetSize(1, 1);
        return table;
    }
    table.caption =
        layout == 1 ? SubjectCaption(data.subjects[static_cast<size_t>(index)], choice, format) : QString();
    // Layout 1 has one column per training of its subject and otherwise one column per subject.
    // Rows are trials, except in layout 2 where they are trainings.
    const int dataCols =
        layout == 1 ? static_cast<int>(data.subjects[static_cast<size_t>(index)].resultIndices.size())
                    : subjectCount;
    const int dataRows = layout == 2 ? data.mostTrainings : data.trialCount;
    // Example: layout 0 with 3 subjects and trialCount 10 gives a 5×12 table. Column 0 holds the
    // row labels, columns 1–3 the subjects and column 4 the averages; row 0 holds the headers,
    // rows 1–10 the trials and row 11 the averages.
    const int lastCol = 1 + dataCols;
    const int lastRow = 1 + dataRows;
    table.SetSize(lastCol + 1, lastRow + 1);
    table.doubleHeaderRow = true;
    GridData& cells = table.cells;
    const QChar sep = format.decimalSeparator;

    for (int c = 0; c < dataCols; ++c) {
        if (layout == 1) {
            const int result =
                data.subjects[static_cast<size_t>(index)].resultIndices[static_cast<size_t>(c)];
            // Layout 1 names each column after its result, by index plus one.
            cells.SetCell(1 + c, 0, format.Text("IDS_73") + tamvik::FormatInt(result + 1));
        } else {
            cells.SetCell(1 + c, 0,
                          SubjectColumnHeader(data.subjects[static_cast<size_t>(c)], choice, format));
        }
    }
    cells.SetCell(lastCol, 0, format.Text("IDS_65"));
    const QString rowWord = format.Text(layout == 2 ? "IDS_83" : "IDS_39");
    for (int r = 0; r < dataRows; ++r)
        cells.SetCell(0, 1 + r, rowWord + tamvik::FormatInt(r + 1));
    cells.SetCell(0, lastRow, format.Text("IDS_65"));

    for (int c = 0; c < dataCols; ++c) {
        // A column's average counts only the cells that have a value; a column with none leaves
        // its average cell blank.
        float sum = 0.0f;
        int count = 0;
        for (int r = 0; r < dataRows; ++r) {
            std::optional<float> value;
            switch (layout) {
            case 0:
                value = TrainingValue(data.subjects[static_cast<size_t>(c)], index, r);
                break;
            case 1:
                value = TrainingValue(data.subjects[static_cast<size_t>(index)], c, r);
                break;
            default:
                value = TrainingValue(data.subjects[static_cast<size_t>(c)], r, index);
                break;
            }
            if (!value)
                continue;
            cells.SetCell(1 + c, 1 + r, tamvik::FormatFixed(*value, 2, sep));
            sum += *value; // single precision, as the totals have always been summed
            ++count;
        }
        if (count > 0)
            cells.SetCell(1 + c, lastRow, tamvik::FormatFixed(static_cast<double>(sum) / count, 2, sep));
    }

    // Row averages from the rounded texts of the cells.
    const int averagedRows = layout == 1 ? dataRows : dataRows + 1;
    for (int r = 0; r < averagedRows; ++r) {
        float sum = 0.0f;
        int count = 0;
        for (int c = 0; c < dataCols; ++c) {
            double value = 0;
            // The 2-decimal texts are parsed back, so the rounded values are averaged; "100.00"
            // and "0.00" give "50.00". Blank cells fail to parse and are skipped.
            if (tamvik::ParseReal(cells.Cell(1 + c, 1 + r), value, sep)) {
                sum += static_cast<float>(value);
                ++count;
            }
        }
        if (count > 0)
            cells.SetCell(lastCol, 1 + r, tamvik::FormatFixed(static_cast<double>(sum) / count, 2, sep));
    }
    return table;
}
