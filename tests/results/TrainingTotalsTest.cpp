// Training totals: correct-answer values per subject and training, the three layouts with
// their averages, and the subject database.
#include "TrainingTotals.h"
#include "Cproject.h"
#include "EntryText.h"
#include "ResultFixtures.h"
#include "ResultPages.h"
#include "TableText.h"
#include "TestDir.h"

#include <gtest/gtest.h>

using namespace results_fixture;

namespace {

// Subject column headers put the ID under a "SubjectID" line, joined by CR LF.
const QString kS1 = QStringLiteral("SubjectID\r\nS1");
const QString kS2 = QStringLiteral("SubjectID\r\nS2");

// S1 trains twice (results 1 and 3 of the list), S2 once.
struct TwoTrainings {
    // Trials expect buttons 1, 2, 1: S1 scores 100, 100, 0 and S2 scores 0, 100, 0 here; in the
    // second result S1 scores 100 on all three.
    std::unique_ptr<CResponse> first = Response(0, {CorrectTrial(1), CorrectTrial(2), CorrectTrial(1)},
                                                {{"S1", {"1", "2", "2"}}, {"S2", {"2", "2", "2"}}});
    std::unique_ptr<CResponse> second =
        Response(0, {CorrectTrial(1), CorrectTrial(1), CorrectTrial(1)}, {{"S1", {"1", "1", "1"}}});
    // Each response is paired with its place in the result list, so the two trainings are shown as
    // Result1 and Result3.
    TRNSUBDATA data = BuildTrainingRatios({{0, first.get()}, {2, second.get()}}, {}, 1, EnglishFormat());

    // A missing table fails the check but returns an empty table, so the calling test keeps going.
    ResultTable Show(int layout, int index, const SubjectItemChoice& choice = {}) const {
        const std::optional<ResultTable> table =
            ShowTrainingTotals(data, layout, index, choice, EnglishFormat());
        EXPECT_TRUE(table.has_value());
        return table ? *table : ResultTable{};
    }
};

} // namespace

// S1 appears in both results and is merged into one subject with two trainings, which sets
// mostTrainings to 2.
TEST(TrainingTotals, SubjectsMergeAcrossResults) {
    const TwoTrainings t;
    ASSERT_EQ(t.data.subjects.size(), 2u);
    EXPECT_EQ(t.data.mostTrainings, 2);
    EXPECT_EQ(t.data.trialCount, 3);
    const SUBJECTRATIO& s1 = t.data.subjects[0];
    EXPECT_EQ(s1.subjectLabel, kS1);
    EXPECT_EQ(s1.resultIndices, (std::vector<int>{0, 2}));
    EXPECT_EQ(s1.trainings, (std::vector<std::vector<float>>{{100, 100, 0}, {100, 100, 100}}));
    EXPECT_EQ(s1.attributes, std::vector<QString>(1)) << "one empty attribute per list item";
}

// Layout 0, training 1: trials by subjects. Trial1 gives 100 and 0, averaging 50; S1's column
// averages (100+100+0)/3 = 66.67, S2's 33.33, and the corner is 50.00.
TEST(TrainingTotals, TrialsBySubjects) {
    const TwoTrainings t;
    const ResultTable first = t.Show(0, 0);
    EXPECT_TRUE(first.doubleHeaderRow);
    EXPECT_EQ(RowOf(first, 0), QStringList({"", kS1, kS2, "Average"}));
    EXPECT_EQ(RowOf(first, 1), QStringList({"Trial1", "100.00", "0.00", "50.00"}));
    EXPECT_EQ(RowOf(first, 3), QStringList({"Trial3", "0.00", "0.00", "0.00"}));
    EXPECT_EQ(RowOf(first, 4), QStringList({"Average", "66.67", "33.33", "50.00"}));
    EXPECT_EQ(first.caption, QString());

    // S2 has no second training: its column stays empty and out of the averages.
    const ResultTable second = t.Show(0, 1);
    EXPECT_EQ(RowOf(second, 2), QStringList({"Trial2", "100.00", "", "100.00"}));
    EXPECT_EQ(RowOf(second, 4), QStringList({"Average", "100.00", "", "100.00"}));
}

// Layout 1, subject S1: one column per result the subject is in. Trial3 scores 0 then 100,
// averaging 50, and the caption names the subject.
TEST(TrainingTotals, TrialsByTrainingsOfOneSubject) {
    const TwoTrainings t;
    const ResultTable table = t.Show(1, 0);
    EXPECT_EQ(RowOf(table, 0), QStringList({"", "Result1", "Result3", "Average"}));
    EXPECT_EQ(RowOf(table, 3), QStringList({"Trial3", "0.00", "100.00", "50.00"}));
    EXPECT_EQ(RowOf(table, 4), QStringList({"Average", "66.67", "100.00", ""})) << "no overall mean here";
    EXPECT_EQ(table.caption, QStringLiteral("SubjectID:S1"));
}

// Layout 2, trial 3: trainings by subjects. S1's column averages (0+100)/2 = 50 and S2's averages
// its single 0; the corner is the mean of these column averages, (50+0)/2 = 25, not the mean of
// the Average column.
TEST(TrainingTotals, TrainingsBySubjectsForOneTrial) {
    const TwoTrainings t;
    const ResultTable table = t.Show(2, 2);
    EXPECT_EQ(ColumnOf(table, 0), QStringList({"", "Training1", "Training2", "Average"}));
    EXPECT_EQ(RowOf(table, 1), QStringList({"Training1", "0.00", "0.00", "0.00"}));
    EXPECT_EQ(RowOf(table, 2), QStringList({"Training2", "100.00", "", "100.00"}));
    EXPECT_EQ(RowOf(table, 3), QStringList({"Average", "50.00", "0.00", "25.00"}));
}

// Empty data and layout 3 give no table; an index past the trainings (2), subjects (2) or trials
// (3), or a negative one, gives a table of one row with no caption.
TEST(TrainingTotals, NothingToShowAndIndexesOutOfRange) {
    const TwoTrainings t;
    EXPECT_FALSE(ShowTrainingTotals(TRNSUBDATA{}, 0, 0, {}, EnglishFormat()));
    EXPECT_FALSE(ShowTrainingTotals(t.data, 3, 0, {}, EnglishFormat()));
    for (auto [layout, index] : {std::pair{0, 2}, {1, 2}, {2, 3}, {0, -1}}) {
        const auto table = ShowTrainingTotals(t.data, layout, index, {}, EnglishFormat());
        ASSERT_TRUE(table);
        EXPECT_EQ(table->cells.RowCount(), 1) << layout << "," << index;
        EXPECT_FALSE(table->caption) << "the caption stays";
    }

    // Zero trials, answers beyond the schedule, trainings of different lengths.
    const auto none = Response(0, {}, {{"A", {}}});
    const auto longer = Response(0, {CorrectTrial(1)}, {{"A", {"1", "1"}}});
    const auto shorter = Response(0, {CorrectTrial(1), CorrectTrial(1)}, {{"A", {"1"}}});
    const TRNSUBDATA mixed =
        BuildTrainingRatios({{0, none.get()}, {1, longer.get()}, {2, shorter.get()}}, {}, 0, EnglishFormat());
    EXPECT_EQ(mixed.subjects[0].trainings[1], (std::vector<float>{100})) << "an answer without a trial";
    EXPECT_EQ(mixed.subjects[0].trainings[2], (std::vector<float>{100, 0})) << "a trial without an answer";
    // trialCount comes from the longest schedule, here 2 trials.
    EXPECT_EQ(mixed.trialCount, 2) << "from the longest training";
    const auto layout2 = ShowTrainingTotals(mixed, 2, 0, {}, EnglishFormat());
    ASSERT_TRUE(layout2);
    // kS1.left(11) is "SubjectID" plus CR LF. The training with no trials leaves trial 1 blank, so
    // A's column averages only the 100s of the other two trainings.
    EXPECT_EQ(ColumnOf(*layout2, 1), QStringList({kS1.left(11) + "A", "", "100.00", "100.00", "100.00"}));
}

// Each result counts the trials of its own schedule, whatever the results around it hold:
// a result whose terminals answered fewer trials never cuts another's, and every result's
// totals read as its own data page.
TEST(TrainingTotals, EveryResultAgreesWithItsOwnDataPage) {
    // The schedule expects 1, 2, 1. In "answered", S1 scores 100, 100, 0, S2 scores 100, 0, 100
    // and S3 scores 0, 100, 100, so trial 3 averages 66.67.
    const std::vector<CTrial> schedule{CorrectTrial(1), CorrectTrial(2), CorrectTrial(1)};
    // Each subject right in two of three trials.
    const auto answered =
        Response(0, schedule, {{"S1", {"1", "2", "2"}}, {"S2", {"1", "1", "1"}}, {"S3", {"2", "2", "1"}}});
    // The same schedule with answers for its first two trials only.
    const auto cut = Response(0, schedule, {{"S1", {"1", "2"}}, {"S2", {"2", "2"}}});
    const TRNSUBDATA data =
        BuildTrainingRatios({{0, answered.get()}, {1, cut.get()}}, {}, 0, EnglishFormat());
    EXPECT_EQ(data.trialCount, 3);

    const std::optional<ResultTable> first = ShowTrainingTotals(data, 0, 0, {}, EnglishFormat());
    ASSERT_TRUE(first);
    EXPECT_EQ(ColumnOf(*first, 0), QStringList({"", "Trial1", "Trial2", "Trial3", "Average"}));
    EXPECT_EQ(RowOf(*first, 3), QStringList({"Trial3", "0.00", "100.00", "100.00", "66.67"}));
    // In the second training, S1 and S2 gave no answer to trial 3 and score 0.00; S3 has no
    // answers in that result, so its cell stays blank and out of the average.
    const std::optional<ResultTable> second = ShowTrainingTotals(data, 0, 1, {}, EnglishFormat());
    ASSERT_TRUE(second);
    EXPECT_EQ(RowOf(*second, 3), QStringList({"Trial3", "0.00", "0.00", "", "0.00"}))
        << "a trial without an answer is not correct";

    // The bottom row of each training against the Correct % row of its result's page.
    for (auto [training, response] : {std::pair{0, answered.get()}, {1, cut.get()}}) {
        const ResultTable page = ResultDataTable(*response, EnglishFormat());
        // The page's last row is its Correct % row. mid(1, subjects) skips the label column and
        // the averages that follow the subject cells.
        const QStringList pageRow = RowOf(page, page.cells.RowCount() - 1);
        const std::optional<ResultTable> totals = ShowTrainingTotals(data, 0, training, {}, EnglishFormat());
        ASSERT_TRUE(totals);
        const QStringList totalsRow = RowOf(*totals, totals->cells.RowCount() - 1);
        const int subjects = static_cast<int>(response->terminalResponses.size());
        EXPECT_EQ(totalsRow.mid(1, subjects), pageRow.mid(1, subjects)) << "training " << training + 1;
    }
}

// Without text IDs, both terminals' ID of -1 read as "Undefined" and merge into one subject; the
// two terminals become that subject's two trainings.
TEST(TrainingTotals, UnreadableIdsMergeIntoOneSubject) {
    ResultFormat numeric = EnglishFormat();
    numeric.textSubjectIds = false;
    auto response = Response(0, {CorrectTrial(1)}, {});
    response->terminalResponses.resize(2);
    for (auto& terminal : response->terminalResponses) {
        terminal.id = -1;
        terminal.answers = {"1"};
    }
    const TRNSUBDATA data = BuildTrainingRatios({{0, response.get()}}, {}, 0, numeric);
    ASSERT_EQ(data.subjects.size(), 1u);
    EXPECT_EQ(data.subjects[0].subjectLabel, QStringLiteral("SubjectID\r\nUndefined"));
    EXPECT_EQ(data.subjects[0].trainings.size(), 2u);
}

// Choice {1, "Age", 2024} turns attribute 1 from a birth year into an age, so 1980 becomes 44.
// Choice 2 shows the text as it is, and an empty text leaves nothing after the line break.
TEST(TrainingTotals, AttributesHeadTheSubjectColumns) {
    const TwoTrainings t;
    TRNSUBDATA data = t.data;
    data.subjects[0].attributes = {"1980", "left"};
    data.subjects[1].attributes = {"abc", ""};
    const SubjectItemChoice age{1, QStringLiteral("Age"), 2024};
    EXPECT_EQ(RowOf(*ShowTrainingTotals(data, 0, 0, age, EnglishFormat()), 0).mid(1, 2),
              QStringList({"Age\r\n44", "Age\r\n2023"}));
    const SubjectItemChoice hand{2, QStringLiteral("Hand"), 2024};
    EXPECT_EQ(RowOf(*ShowTrainingTotals(data, 2, 0, hand, EnglishFormat()), 0).mid(1, 2),
              QStringList({"Hand\r\nleft", "Hand\r\n"}));
    // In layout 1 the caption holds the chosen item and its value in place of the subject ID.
    EXPECT_EQ(ShowTrainingTotals(data, 1, 0, age, EnglishFormat())->caption, QStringLiteral("Age:44"));
    EXPECT_EQ(ShowTrainingTotals(data, 1, 1, hand, EnglishFormat())->caption, QStringLiteral("Hand:"));
}

// Each test points TMPDIR at its own directory and puts the old value back afterwards.
class SubjectDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", dir.path().toUtf8());
    }
    void TearDown() override { qputenv("TMPDIR", oldTmp); }

    // A project whose one questionnaire-results set has respondents S1 (twice: the
    // second row wins) and S2, items "Year (A.D.)" and "Hand".
    QString SaveDatabase(const QString& comment) {
        const auto [s1, s1b] = PackSubId(QStringLiteral("S1"));
        const auto [s2, s2b] = PackSubId(QStringLiteral("S2"));
        const QString entry = dir.file(QStringLiteral("QSR.INI"));
        EXPECT_TRUE(WriteEntry(entry, QStringLiteral("[QUESTIONNAIRE RESULT]\n"
                                                     "NRESULTS=3\n"
                                                     "RESULT0=%1,%2,1970,right\n"
                                                     "RESULT1=%1,%2,1980,left\n"
                                                     "RESULT2=%3,%4,1990,right\n"
                                                     "\n"
                                                     "[QUESTIONNAIRE]\n"
                                                     "NTERMS=2\n"
                                                     "TERM0=Year (A.D.),Born?,1\n"
                                                     "TERM1=Hand,Which?,0\n")
                                          .arg(s1)
                                          .arg(s1b)
                                          .arg(s2)
                                          .arg(s2b)));
        CProject project;
        EXPECT_TRUE(project.New());
        project.SetMethod(0);
        project.GetGeneral()->comment = comment;
        project.AddQuestionnaireResults()->Load(entry);
        // The counter gives every save in one test a new file, so a later save never overwrites an
        // earlier one.
        const QString path = dir.file(QStringLiteral("subjects%1.tmv").arg(++saved));
        project.SetFileName(path);
        EXPECT_TRUE(project.Save());
        return path;
    }

    TestDir dir;
    QByteArray oldTmp;
    int saved = 0;
};

// The "Year (A.D.)" item is listed as "Age". All three respondent rows are kept, with S1 in both
// of its rows.
TEST_F(SubjectDatabaseTest, RespondentsGiveTheirSubjectsAttributes) {
    SubjectDatabase database;
    ASSERT_TRUE(ReadSubjectDatabase(SaveDatabase(QStringLiteral("1")), EnglishFormat(), database));
    EXPECT_EQ(database.items, QStringList({"SubjectID", "Age", "Hand"}));
    ASSERT_EQ(database.rows.size(), 3u);
    EXPECT_EQ(database.rows[0].subjectLabel, QStringLiteral("S1"));

    const TwoTrainings t;
    // Passing the database's own item count lets each subject take the item values after its ID,
    // here year and hand.
    const TRNSUBDATA data = BuildTrainingRatios({{0, t.first.get()}}, database,
                                                static_cast<int>(database.items.size()), EnglishFormat());
    EXPECT_EQ(data.subjects[0].attributes, (std::vector<QString>{"1980", "left"}))
        << "the last equal row wins";
    EXPECT_EQ(data.subjects[1].attributes, (std::vector<QString>{"1990", "right"}));
}

// A missing file returns false and leaves the database's contents as they were; a database saved
// with an empty comment throws.
TEST_F(SubjectDatabaseTest, UnreadableDatabases) {
    SubjectDatabase database;
    database.items = {QStringLiteral("kept")};
    EXPECT_FALSE(ReadSubjectDatabase(dir.file(QStringLiteral("missing.tmv")), EnglishFormat(), database));
    EXPECT_EQ(database.items, QStringList({"kept"}));
    EXPECT_THROW(ReadSubjectDatabase(SaveDatabase(QString()), EnglishFormat(), database), std::runtime_error)
        << "with packed IDs the comment must say how they are stored";

    // A comment of 0: the respondents' first ID number in decimal.
    ASSERT_TRUE(ReadSubjectDatabase(SaveDatabase(QStringLiteral("0")), EnglishFormat(), database));
    // With the comment "0", a subject's label is the first packed number of its ID, written in
    // decimal.
    EXPECT_EQ(database.rows[0].subjectLabel, QString::number(PackSubId(QStringLiteral("S1")).first));
}
