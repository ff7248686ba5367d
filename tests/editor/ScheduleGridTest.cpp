// The schedule grid: layout and headers, the exchange with the project's schedules, the
// check of a range of trials and the orders of a random run.
#include "FindControl.h"
#include "MainWindowFixture.h"

#include "AlsaTestHome.h"
#include "Cexectable.h"
#include "CountEditor.h"
#include "GridInput.h"
#include "MainSettings.h"
#include "OptionUnit.h"
#include "ScheduleOrder.h"
#include "StringGrid.h"
#include "TextFits.h"
#include "WavWriter.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <tuple>

namespace {

// Each heading in the grid puts its title and its unit on two lines joined by CR LF, so the
// expected header texts below are built with this constant.
const QString CRLF = QStringLiteral("\r\n");

// Reads the cells of row 0, left to right. Cell takes the column first and the row second, as do
// all the grid calls in this file.
QStringList HeaderRow(const StringGrid* grid) {
    QStringList headers;
    for (int c = 0; c < grid->ColCount(); ++c)
        headers << grid->Cell(c, 0);
    return headers;
}

// Collects one row's texts across every column, so a whole trial can be compared with a single
// list that includes its "TrialN" header cell.
QStringList Row(const StringGrid* grid, int row) {
    QStringList cells;
    for (int c = 0; c < grid->ColCount(); ++c)
        cells << grid->Cell(c, row);
    return cells;
}

// Builds one trial per answer and numbers the trials 1..n in repeatCount. For example, {2, 1}
// gives trials with answers 2 and 1 and ids 1 and 2, so after a reorder the ids show where each
// trial went.
std::vector<CTrial> TrialsWithAnswers(const std::vector<int>& answers) {
    std::vector<CTrial> trials;
    int id = 0;
    for (int answer : answers) {
        CTrial trial;
        trial.correctAnswer = answer;
        // repeatCount is used here only as an id. The order functions under test are expected to
        // leave it alone.
        trial.repeatCount = ++id; // tells the trials apart
        trials.push_back(trial);
    }
    return trials;
}

// Reads correctAnswer in the trials' current order, so a reordered list can be compared with an
// expected list of answers.
std::vector<int> Answers(const std::vector<CTrial>& trials) {
    std::vector<int> answers;
    for (const CTrial& t : trials)
        answers.push_back(t.correctAnswer);
    return answers;
}

} // namespace

class ScheduleGridTest : public MainWindowTest {
protected:
    // A count typed into a count editor of the schedule panel, with Enter.
    void TypeCount(const char* editor, int count) {
        // Return makes the editor act on the typed text, and each test relies on the change having
        // taken effect once this helper returns.
        CountEdit* edit = Ctl<CountEdit>(*w, editor);
        edit->setText(QString::number(count));
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // Auditions play to ALSA's "default", which this configuration makes a silent file.
    void BeforeWindow() override { alsa = std::make_unique<AlsaTestHome>(); }
    // Created in BeforeWindow, so it is in place before the window opens any audio, and kept for
    // the whole test.
    std::unique_ptr<AlsaTestHome> alsa;

    // A new project of the method with n presentations in its first schedule, typed into
    // the presentations' count editor.
    void NewWithPresentations(int method, int presentations) {
        NewProjectByMenu(method);
        TypeCount("edtPrsNumber", presentations);
        // A fatal failure here returns only from this helper. The callers of PlayableSchedule
        // therefore wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_EQ(w->Project().GetSchedule(0)->GetStimulusCount(), presentations);
        // The assumed format, stereo at 44100 Hz, is set after the project is created and before
        // any audition is started.
        w->outputDevice().AssumeFormats({{44100, 2}}); // the output plays the test stimuli
    }
    // The grid is looked up anew on each call instead of being kept in a pointer.
    StringGrid* grid() const { return Ctl<StringGrid>(*w, "asgdSchedule"); }
    // Ten trials that each present stimulus 1, which has a file in wavs.
    void PlayableSchedule(const TestDir& wavs) {
        NewWithPresentations(1, 1);
        const QString wav = wavs.file("a.wav");
        // Writes a mono, 16-bit, 44100 Hz PCM file of 200 pattern bytes as stimulus 1.
        ASSERT_TRUE(WriteWav(wav, WavLayout::pcm(1, 44100, 16), PatternBytes(200)));
        // The test requires a non-empty return from SetStimulusFile here.
        ASSERT_FALSE(w->Project().SetStimulusFile(0, wav, false).isEmpty());
        // The project is reopened after the file is set, so the window works from a project that
        // already has stimulus 1 with its file.
        ReopenProject();
        // Column 3 is Stimulus1, and rows 1 to 10 are the ten trials under the header row.
        for (int row = 1; row <= 10; ++row)
            grid()->SetCell(3, row, QStringLiteral("1"));
    }
};

TEST_F(ScheduleGridTest, TrainingLayoutWithThreePresentations) {
    // Method 0 shows the training layout: a header column, repeat, start, three stimuli with two
    // intervals between them, limit and correct. That makes 10 columns.
    NewWithPresentations(0, 3);
    EXPECT_EQ(HeaderRow(grid()), (QStringList{QString(), "No. of repeat" + CRLF + "[times]",
                                              "Start time" + CRLF + "[sec]", "Stimulus1" + CRLF + "[ID]",
                                              "Interval1" + CRLF + "[sec]", "Stimulus2" + CRLF + "[ID]",
                                              "Interval2" + CRLF + "[sec]", "Stimulus3" + CRLF + "[ID]",
                                              "Limit time" + CRLF + "[sec]", "Correct" + CRLF + "button"}));
    // The ten trials of a new schedule plus the header row give 11 rows.
    EXPECT_EQ(grid()->RowCount(), 11);
    EXPECT_EQ(grid()->Cell(0, 3), QStringLiteral("Trial3"));
    EXPECT_EQ(Ctl<QTabBar>(*w, "tabSchedule")->count(), 1);
    EXPECT_EQ(Ctl<QTabBar>(*w, "tabSchedule")->tabText(0), QStringLiteral("Schedule1"));
    // Defaults of new trials as shown: repeat 1, start 1.0, no stimulus, pauses 1.0, no answer.
    EXPECT_EQ(grid()->Cell(1, 1), QStringLiteral("1"));
    EXPECT_EQ(grid()->Cell(2, 1), QStringLiteral("1.0"));
    EXPECT_EQ(grid()->Cell(3, 1), QString());
    EXPECT_EQ(grid()->Cell(4, 1), QStringLiteral("1.0"));
    EXPECT_EQ(grid()->Cell(8, 1), QStringLiteral("1.0"));
    EXPECT_EQ(grid()->Cell(9, 1), QStringLiteral("-1"));
    // The new project counts as modified. No undo is offered yet, but Undo still succeeds on the
    // snapshot taken with the grid.
    EXPECT_TRUE(w->IsModified());
    EXPECT_FALSE(w->Schedule().UndoAvailable());
    EXPECT_TRUE(w->Schedule().Undo()) << "the undo snapshot has the grid's shape";
}

TEST_F(ScheduleGridTest, OtherMethodsHaveNoCorrectColumnAndPresentationsComeAndGo) {
    NewWithPresentations(1, 3);
    // Method 1 has no Correct column, so three presentations give 9 columns and the limit is last,
    // at column 8.
    EXPECT_EQ(grid()->ColCount(), 9);
    EXPECT_EQ(grid()->Cell(8, 0), "Limit time" + CRLF + "[sec]");

    // The limit column moves with its contents; intervals and stimuli go with their
    // presentation.
    grid()->SetCell(8, 2, QStringLiteral("7.5"));
    grid()->SetCell(3, 2, QStringLiteral("4"));
    TypeCount("edtPrsNumber", 1);
    // With one presentation only header, repeat, start, Stimulus1 and limit remain. The 7.5 moves
    // from column 8 to column 4.
    EXPECT_EQ(HeaderRow(grid()),
              (QStringList{QString(), "No. of repeat" + CRLF + "[times]", "Start time" + CRLF + "[sec]",
                           "Stimulus1" + CRLF + "[ID]", "Limit time" + CRLF + "[sec]"}));
    EXPECT_EQ(grid()->Cell(4, 2), QStringLiteral("7.5"));
    EXPECT_EQ(grid()->Cell(3, 2), QStringLiteral("4"));
    TypeCount("edtPrsNumber", 2);
    // Two presentations make Stimulus1 column 3, Interval1 column 4, Stimulus2 column 5 and limit
    // column 6, which gives 7 columns.
    EXPECT_EQ(grid()->ColCount(), 7);
    EXPECT_EQ(grid()->Cell(3, 0), "Stimulus1" + CRLF + "[ID]");
    EXPECT_EQ(grid()->Cell(4, 0), "Interval1" + CRLF + "[sec]");
    EXPECT_EQ(grid()->Cell(3, 2), QStringLiteral("4"));
    EXPECT_EQ(grid()->Cell(5, 2), QString()) << "a new presentation comes without a stimulus";
    EXPECT_EQ(grid()->Cell(6, 2), QStringLiteral("7.5"));
}

TEST_F(ScheduleGridTest, TrialsDroppedComeBackWithTheDefaults) {
    NewWithPresentations(1, 1);
    // Trial 8 gets a repeat of 5. The next two counts first drop it and then bring it back.
    grid()->SetCell(1, 8, QStringLiteral("5"));
    TypeCount("edtTrlNumber", 5);
    // Five trials plus the header row give 6 rows.
    EXPECT_EQ(grid()->RowCount(), 6);
    TypeCount("edtTrlNumber", 10);
    EXPECT_EQ(grid()->RowCount(), 11);
    EXPECT_EQ(grid()->Cell(0, 8), QStringLiteral("Trial8"));
    // Method 1 with one presentation has five columns. The returned trial 8 holds the defaults
    // (repeat 1, start 1.0, no stimulus, limit 1.0), not the earlier 5.
    EXPECT_EQ(Row(grid(), 8), (QStringList{"Trial8", "1", "1.0", "", "1.0"})) << "nothing of the old trial 8";
    EXPECT_TRUE(w->Schedule().Undo()) << "the undo snapshot has the grid's shape";
}

TEST_F(ScheduleGridTest, CellTextsWrittenAndReadBack) {
    // Training with two presentations puts the limit at column 6 and the answer at column 7, the
    // columns the cases below use.
    NewWithPresentations(0, 2);
    // This reference stays in use for the whole loop, so the cases build on one another. Each case
    // changes one field of the trial the earlier cases left behind.
    CTrial& trial = w->Project().GetSchedule(0)->trials[0];
    struct Case {
        const char* what;
        std::function<void(CTrial&)> set;
        int col;
        QString shown;
    };
    const Case cases[] = {
        {"endless repeat", [](CTrial& t) { t.repeatCount = -1; }, 1, "Infinity"},
        {"repeat", [](CTrial& t) { t.repeatCount = 3; }, 1, "3"},
        {"start for the operator", [](CTrial& t) { t.startWait = -1; }, 2, "Pause"},
        {"start below one second", [](CTrial& t) { t.startWait = 0.5; }, 2, "0.5"},
        {"start of zero", [](CTrial& t) { t.startWait = 0.0; }, 2, "0.0"},
        {"start", [](CTrial& t) { t.startWait = 2.5; }, 2, "2.5"},
        {"stimulus", [](CTrial& t) { t.stimuli[0] = 7; }, 3, "7"},
        {"no stimulus", [](CTrial& t) { t.stimuli[0] = -1; }, 3, ""},
        {"stimulus 0", [](CTrial& t) { t.stimuli[0] = 0; }, 3, "0"},
        {"interval for the operator", [](CTrial& t) { t.intervals[0] = -1; }, 4, "Pause"},
        {"interval", [](CTrial& t) { t.intervals[0] = 0.26; }, 4, "0.26"},
        {"interval of many digits", [](CTrial& t) { t.intervals[0] = 1.0 / 3; }, 4, "0.3333333333333333"},
        {"limit in thousandths", [](CTrial& t) { t.responseWait = 0.045; }, 6, "0.045"},
        {"limit", [](CTrial& t) { t.responseWait = 3.0; }, 6, "3.0"},
        {"no correct answer", [](CTrial& t) { t.correctAnswer = -1; }, 7, "-1"},
        {"correct answer", [](CTrial& t) { t.correctAnswer = 2; }, 7, "2"},
    };
    for (const Case& c : cases) {
        // The case's change goes straight into the project's trial. ShowSchedule then builds the
        // grid from it, and StoreScheduleGrid parses it back.
        c.set(trial);
        const CTrial expected = trial;
        ASSERT_TRUE(w->Schedule().ShowSchedule(0));
        EXPECT_EQ(grid()->Cell(c.col, 1), c.shown) << c.what;
        ASSERT_TRUE(w->Schedule().StoreScheduleGrid(0));
        // Showing a schedule never changes it: every value reads back exactly.
        EXPECT_EQ(w->Project().GetSchedule(0)->trials[0], expected) << c.what;
        // The expected trial is written back so the next case starts from a known trial even if
        // the store had changed something.
        trial = w->Project().GetSchedule(0)->trials[0] = expected;
    }
}

// A stimulus of 0 must be written into the cell as "0". If the cell were skipped, the 5 from the
// first schedule would stay in the grid and be stored into the second.
TEST_F(ScheduleGridTest, StimulusZeroIsWrittenSoNoTextOfAnotherScheduleStays) {
    NewWithPresentations(1, 1);
    w->Project().GetSchedule(0)->trials[0].stimuli[0] = 5;
    ASSERT_TRUE(w->Schedule().ShowSchedule(0));
    // The second schedule is added with the first one passed in. Its first trial's stimulus is
    // then set to 0.
    CSchedule* other = w->Project().AddSchedule(w->Project().GetSchedule(0));
    other->trials[0].stimuli[0] = 0;
    ASSERT_TRUE(w->Schedule().ShowSchedule(1));
    EXPECT_EQ(grid()->Cell(3, 1), QStringLiteral("0"));
    ASSERT_TRUE(w->Schedule().StoreScheduleGrid(1));
    EXPECT_EQ(other->trials[0].stimuli[0], 0) << "the first schedule's 5 must not reach the second";
    EXPECT_EQ(w->Project().GetSchedule(0)->trials[0].stimuli[0], 5);
}

TEST_F(ScheduleGridTest, SizeMismatchChangesNothing) {
    NewWithPresentations(0, 2);
    CSchedule* schedule = w->Project().GetSchedule(0);
    const CSchedule before = *schedule;
    // A 9 is typed into the grid. The project's schedule is then given 11 trials, so it no longer
    // matches the grid's 10 rows.
    grid()->SetCell(1, 1, QStringLiteral("9"));
    schedule->SetTrialCount(11);
    // Both directions refuse a size mismatch. After the count is set back to 10, the schedule
    // still equals the copy taken before, so the 9 never reached it.
    EXPECT_FALSE(w->Schedule().StoreScheduleGrid(0));
    EXPECT_FALSE(w->Schedule().ShowSchedule(0));
    schedule->SetTrialCount(10);
    EXPECT_EQ(*schedule, before);
    // Only index 0 exists here, so both 3 and -1 are refused.
    EXPECT_FALSE(w->Schedule().StoreScheduleGrid(3)) << "a tab that does not exist";
    EXPECT_FALSE(w->Schedule().ShowSchedule(-1));
}

TEST_F(ScheduleGridTest, AHiddenLastColumnDoesNotStopTheScheduleFromBeingStored) {
    ChooseSelfTraining(true);
    NewWithPresentations(1, 1);
    // In method 1 with one presentation the last column is the limit. Hiding it must not make
    // storing fail.
    grid()->HideColumn(grid()->ColCount() - 1); // the limit column, hidden by the tab menu
    grid()->SetCell(1, 1, QStringLiteral("4"));
    ASSERT_TRUE(w->Schedule().StoreScheduleGrid(0));
    EXPECT_EQ(w->Project().GetSchedule(0)->trials[0].repeatCount, 4);
    EXPECT_TRUE(w->Schedule().ShowSchedule(0));
}

// A presentation inserted or a presentation count typed shows every column again, then
// hides the answer column only while self-training is on.
TEST_F(ScheduleGridTest, PresentationChangesHideTheAnswerColumnOnlyWithSelfTraining) {
    NewWithPresentations(0, 1);
    // Self-training is first off and then on. Each setting is tried with both ways of adding a
    // presentation, so the presentation count grows by one on each pass.
    for (const bool selfTraining : {false, true}) {
        ChooseSelfTraining(selfTraining);
        const auto inserted = [this] {
            // Clicking a stimulus cell of trial 1 gives the grid a current column, which the
            // insert-column action needs before it is enabled.
            grid_input::ClickCell(grid(), 3, 1);
            QAction* insert = Ctl<QAction>(*w, "actSdlListInsCol");
            ASSERT_TRUE(insert->isEnabled());
            insert->trigger();
        };
        const auto typed = [this] {
            // One more than the up-down's current position, so every pass really adds a
            // presentation.
            TypeCount("edtPrsNumber", Ctl<UpDown>(*w, "updPrsNumber")->Position() + 1);
        };
        for (const auto& [how, change] : {std::pair{"inserted", std::function<void()>(inserted)},
                                          std::pair{"typed", std::function<void()>(typed)}}) {
            SCOPED_TRACE(std::string(how) + (selfTraining ? " in self-training" : ""));
            change();
            // In the training layout the Correct column is always the last one, however many
            // presentations there are.
            const int correct = grid()->ColCount() - 1;
            EXPECT_EQ(grid()->Cell(correct, 0), "Correct" + CRLF + "button");
            EXPECT_EQ(grid()->IsHiddenColumn(correct), selfTraining);
            for (int c = 0; c < correct; ++c)
                EXPECT_FALSE(grid()->IsHiddenColumn(c)) << c;
        }
    }
}

TEST_F(ScheduleGridTest, SelfTrainingMasksTheStimulusNumbersOfTrialsInBothLanguages) {
    NewWithPresentations(0, 1);
    // The one stimulus of trial 1 is set to 12 and shown.
    w->Project().GetSchedule(0)->trials[0].stimuli = {12};
    ASSERT_TRUE(w->Schedule().ShowSchedule(0));
    // Reads what the model hands the view for painting. Cell, by contrast, returns the text kept
    // in the grid.
    const auto shown = [&](int col, int row) {
        return grid()->model()->data(grid()->model()->index(row, col), Qt::DisplayRole).toString();
    };
    EXPECT_EQ(shown(3, 1), QStringLiteral("12"));
    ChooseSelfTraining(true);
    for (auto language : {TextTable::Language::English, TextTable::Language::Japanese}) {
        TextTable::Instance().setLanguage(language);
        // Under self-training the stimulus cell of a trial is painted as two copies of a single
        // character. Header cells and the other columns are painted as stored.
        EXPECT_EQ(shown(3, 1), QString(2, QChar(0x25CF))) << "the stimulus number";
        EXPECT_EQ(shown(3, 0), grid()->Cell(3, 0)) << "headers show";
        EXPECT_EQ(shown(1, 1), QStringLiteral("1")) << "the repeat column shows";
        EXPECT_EQ(shown(2, 1), grid()->Cell(2, 1)) << "the start column shows";
        EXPECT_EQ(grid()->Cell(3, 1), QStringLiteral("12")) << "the number itself stays";
    }
    // English and self-training off are set back before the last check, which expects the plain
    // number again.
    TextTable::Instance().setLanguage(TextTable::Language::English);
    ChooseSelfTraining(false);
    EXPECT_EQ(shown(3, 1), QStringLiteral("12"));
}

TEST_F(ScheduleGridTest, SetScheduleSizeGivesNewTrialsAndPositionsTheirDefaults) {
    NewWithPresentations(1, 2);
    CSchedule* schedule = w->Project().GetSchedule(0);
    // Trial 1 gets two stimuli and one interval of 2.0. These must survive the changes of size
    // below.
    schedule->trials[0].stimuli = {3, 4};
    schedule->trials[0].intervals = {2.0};
    ASSERT_TRUE(w->Schedule().ShowSchedule(0));

    // Twelve trials add two. The last one, at index 11, must carry every default: repeat 1, start
    // 1.0, no stimuli, intervals 1.0, limit 1.0 and no answer.
    TypeCount("edtTrlNumber", 12);
    ASSERT_EQ(schedule->GetTrialCount(), 12);
    const CTrial& added = schedule->trials[11];
    EXPECT_EQ(added.repeatCount, 1);
    EXPECT_EQ(added.startWait, 1.0);
    EXPECT_EQ(added.stimuli, (std::vector<int>{-1, -1}));
    EXPECT_EQ(added.intervals.at(0), 1.0);
    EXPECT_EQ(added.responseWait, 1.0);
    EXPECT_EQ(added.correctAnswer, -1);

    // Four presentations keep stimuli 3 and 4 and add two stimuli of -1. Interval 1 keeps its 2.0,
    // and the two new intervals get 1.0.
    TypeCount("edtPrsNumber", 4);
    ASSERT_EQ(schedule->GetStimulusCount(), 4);
    EXPECT_EQ(schedule->trials[0].stimuli, (std::vector<int>{3, 4, -1, -1}));
    EXPECT_EQ(schedule->trials[0].intervals[0], 2.0);
    EXPECT_EQ(schedule->trials[0].intervals[1], 1.0);
    EXPECT_EQ(schedule->trials[0].intervals[2], 1.0);
}

// The schedule's audition plays the selected trials only when each of them can play; a
// trial that cannot (as a stored project may hold it) is refused with one message, and a
// bad trial outside the selection does not count.
TEST_F(ScheduleGridTest, TheAuditionChecksTheSelectedTrials) {
    NewProjectByMenu(0);
    // The output's format is assumed here because this test creates its project with
    // NewProjectByMenu, not with NewWithPresentations.
    w->outputDevice().AssumeFormats({{44100, 2}}); // the output plays the test stimulus
    TestDir wavs;
    const QString wav = wavs.file("a.wav");
    ASSERT_TRUE(WriteWav(wav, WavLayout::pcm(1, 44100, 16), PatternBytes(200)));
    ASSERT_EQ(w->Project().SetStimulusFile(0, wav, false).isEmpty(), false);
    // Three answer buttons make correct answers 1 to 3 the valid ones, as the cases below check at
    // 0, 3 and 4.
    TypeCount("edtTrnBtnNum", 3); // answer buttons
    CSchedule* schedule = w->Project().GetSchedule(0);
    // Every trial starts out playable, with stimulus 1 and answer 1. Each case then breaks or
    // changes trial 5 only.
    for (CTrial& t : schedule->trials) {
        t.stimuli = {1};
        t.correctAnswer = 1;
    }

    struct Case {
        const char* what;
        std::function<void(CTrial&)> change; // of trial 5
        bool valid;
    };
    const auto none = [](CTrial&) {};
    const Case cases[] = {
        {"all trials", none, true},
        {"endless repeat", [](CTrial& t) { t.repeatCount = -1; }, true},
        {"repeat 0", [](CTrial& t) { t.repeatCount = 0; }, false},
        {"start for the operator", [](CTrial& t) { t.startWait = -1; }, true},
        {"stimulus 0", [](CTrial& t) { t.stimuli[0] = 0; }, false},
        {"stimulus beyond the list", [](CTrial& t) { t.stimuli[0] = 11; }, false},
        {"stimulus without a file", [](CTrial& t) { t.stimuli[0] = 2; }, false},
        {"limit for the operator", [](CTrial& t) { t.responseWait = -1; }, true},
        {"correct 0", [](CTrial& t) { t.correctAnswer = 0; }, false},
        {"correct above the buttons", [](CTrial& t) { t.correctAnswer = 4; }, false},
        {"correct on the last button", [](CTrial& t) { t.correctAnswer = 3; }, true},
    };
    const QString refused = QStringLiteral("There is an illegality in the range which is appointed.");
    // Plays trials first to last (grid rows) and says whether the audition started.
    const auto audition = [&](int first, int last) {
        // The old messages are cleared, so an empty list after the trigger means the audition was
        // not refused.
        ui->messages.clear();
        QAction* listen = Ctl<QAction>(*w, "actSdlListListen");
        EXPECT_TRUE(PumpUntil([&] { return listen->isEnabled(); }));
        // The selection runs from column 1 to column 3 across rows first to last. Rows are trials,
        // so this picks trials first to last.
        grid()->SetSelection(QRect(QPoint(1, first), QPoint(3, last)));
        listen->trigger();
        const bool started = ShownTexts().isEmpty();
        if (started) {
            // A started audition is waited for until it leaves idle, then stopped and waited for
            // until idle again, so the next case starts from a stopped sequencer.
            EXPECT_TRUE(PumpUntil([&] { return w->audition().Sequencer().state() != ExecIdle; }));
            w->audition().Sequencer().Stop();
            EXPECT_TRUE(PumpUntil([&] { return w->audition().Sequencer().state() == ExecIdle; }));
        } else {
            EXPECT_EQ(ShownTexts(), QStringList{refused});
        }
        return started;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CTrial saved = schedule->trials[4];
        c.change(schedule->trials[4]);
        // The changed trial is shown before each audition, so the grid that the audition checks
        // holds the case's value.
        ASSERT_TRUE(w->Schedule().ShowSchedule(0));
        EXPECT_EQ(audition(1, 10), c.valid);
        if (!c.valid) {
            // Rows 6 to 10 leave out trial 5, so the same bad trial must not block an audition of
            // the other trials.
            EXPECT_TRUE(audition(6, 10)) << "outside the selection a bad trial does not count";
        }
        // Trial 5 is restored, so each case changes only its own field.
        schedule->trials[4] = saved;
    }
}

TEST_F(ScheduleGridTest, AuditionOfSelectedTrials) {
    NewWithPresentations(1, 1);
    TestDir wavs;
    const QString wav = wavs.file("a.wav");
    ASSERT_TRUE(WriteWav(wav, WavLayout::pcm(1, 44100, 16), PatternBytes(200)));
    ASSERT_FALSE(w->Project().SetStimulusFile(0, wav, false).isEmpty());
    ReopenProject();
    for (int row = 1; row <= 10; ++row)
        grid()->SetCell(3, row, row == 3 ? QStringLiteral("2") : QStringLiteral("1"));
    // Trial 4 starts at once and waits for the operator after its stimulus: the run holds
    // there, with that stimulus's cell lit, for as long as the test looks.
    grid()->SetCell(2, 4, QStringLiteral("0.0"));
    grid()->SetCell(4, 4, QStringLiteral("Pause"));

    // Trials 2 to 4 include trial 3, so this audition is refused, and the sequencer stays idle.
    grid()->SetSelection(QRect(QPoint(1, 2), QPoint(3, 4)));
    Ctl<QAction>(*w, "actSdlListListen")->trigger();
    ASSERT_EQ(ShownTexts(), QStringList{"There is an illegality in the range which is appointed."});
    EXPECT_EQ(w->audition().Sequencer().state(), ExecIdle);
    // Trial 3's stimulus is 2 in the project even though the audition was refused, so the grid is
    // stored before the check.
    EXPECT_EQ(w->Project().GetSchedule(0)->trials[2].stimuli[0], 2) << "the grid was stored first";

    ui->messages.clear();
    // Trials 4 to 6 avoid trial 3. The checks run until IsChecking turns false.
    grid()->SetSelection(QRect(QPoint(1, 4), QPoint(3, 6)));
    Ctl<QAction>(*w, "actSdlListListen")->trigger();
    ASSERT_TRUE(PumpUntil([&] { return !w->audition().IsChecking(); }));
    EXPECT_TRUE(ui->messages.empty());
    // An audition runs the project's first schedule, reports to the main window, and does not
    // check repetition, wait for responses or give feedback time.
    EXPECT_EQ(w->audition().Sequencer().scheduleRequest(), w->Project().GetSchedule(0));
    EXPECT_EQ(w->audition().Sequencer().notifyWindow(), w->handle());
    EXPECT_FALSE(w->audition().Sequencer().checkRepetition());
    EXPECT_FALSE(w->audition().Sequencer().waitResponses());
    EXPECT_EQ(w->audition().Sequencer().feedbackSeconds(), 0.0);
    // The mask has one entry per trial, counted from 0, so trials 4 to 6 are entries 3 to 5. The
    // size check makes entry 5 safe to read.
    std::vector<uint8_t> mask = w->audition().Sequencer().selectionMask();
    ASSERT_GE(mask.size(), 7u);
    EXPECT_EQ(std::count(mask.begin(), mask.end(), 1), 3) << "trials 4 to 6";
    EXPECT_EQ(mask[3], 1);
    EXPECT_EQ(mask[5], 1);

    // The cell played, its row header and its column header are highlighted, nothing else.
    ASSERT_TRUE(PumpUntil([&] { return w->audition().Sequencer().state() == ExecOperatorWait; }));
    // Posted events are handled first, so the highlight the model reports is up to date.
    ASSERT_TRUE(DrainPosted());
    // The highlight colour is the palette's tooltip base. The two unlit cells lie next to the lit
    // one, one in the same row and one in the same column.
    const QColor info = QApplication::palette().color(QPalette::ToolTipBase);
    for (auto [col, row, lit] : {std::tuple{3, 4, true}, std::tuple{0, 4, true}, std::tuple{3, 0, true},
                                 std::tuple{2, 4, false}, std::tuple{3, 5, false}}) {
        const QModelIndex cell = grid()->model()->index(row, col);
        EXPECT_EQ(grid()->model()->data(cell, Qt::BackgroundRole).value<QColor>() == info, lit)
            << col << "," << row;
        const QFont font =
            grid()->model()->data(grid()->model()->index(row, col), Qt::FontRole).value<QFont>();
        EXPECT_EQ(font.bold(), lit) << "bold " << col << "," << row;
    }
    // The lit headings in bold are shown whole, in either language.
    for (const auto language : {TextTable::Language::Japanese, TextTable::Language::English}) {
        const QStringList cut = TextsThatDoNotFit(grid());
        EXPECT_TRUE(cut.isEmpty()) << cut.join(" | ").toStdString();
        TextTable::Instance().setLanguage(language);
    }
    // Busy: the command is held, so no second start can be made.
    ASSERT_EQ(w->audition().Sequencer().state(), ExecOperatorWait);
    // During the operator wait the listen action is disabled. Triggering it anyway must start
    // nothing and show no message.
    EXPECT_FALSE(Ctl<QAction>(*w, "actSdlListListen")->isEnabled());
    Ctl<QAction>(*w, "actSdlListListen")->trigger();
    EXPECT_TRUE(ShownTexts().isEmpty());
    w->audition().Sequencer().Stop();
    EXPECT_TRUE(PumpUntil([&] { return w->audition().Sequencer().state() == ExecIdle; }));
}

// A schedule audition runs without feedback time or repetition check; once it ends the
// sequencer gets the stored options back, not what a cancelled Options dialog was left
// showing.
TEST_F(ScheduleGridTest, AuditionEndGivesTheSequencerTheStoredOptionsBack) {
    TestDir wavs;
    ASSERT_NO_FATAL_FAILURE(PlayableSchedule(wavs));
    // The repetition check box on the execution page is clicked, and the callback returns false.
    // The settings read next are the stored ones, which the end of the audition must give back.
    ChangeOptions([](TfrmOption* options) {
        Ctl<QTabWidget>(*options, "pgeOption")->setCurrentWidget(Ctl<QWidget>(*options, "shtExecute"));
        Ctl<QCheckBox>(*options, "chkCheck")->click();
        return false;
    });
    const MainSettings stored = w->Settings();

    // All ten trials are selected, from column 1 to column 3.
    grid()->SetSelection(QRect(QPoint(1, 1), QPoint(3, 10)));
    Ctl<QAction>(*w, "actSdlListListen")->trigger();
    ASSERT_TRUE(PumpUntil([&] { return !w->audition().IsChecking(); }));
    ASSERT_TRUE(ui->messages.empty()) << ShownTexts().join(QLatin1Char('|')).toStdString();
    // While the audition runs, the feedback time is 0.
    EXPECT_EQ(w->audition().Sequencer().feedbackSeconds(), 0.0);
    auto* stop = Ctl<QAction>(*w, "actExecCtrlStop");
    // The stop action only becomes enabled once the run is under way, so the test waits for it.
    ASSERT_TRUE(PumpUntil([&] { return stop->isEnabled(); }));
    stop->trigger();
    // The wait ends once the feedback time is set again, above 0. feedbackTenths counts tenths of
    // a second, so 5 tenths would give 0.5 seconds.
    ASSERT_TRUE(PumpUntil([&] { return w->audition().Sequencer().feedbackSeconds() > 0; }));
    EXPECT_DOUBLE_EQ(w->audition().Sequencer().feedbackSeconds(), stored.feedbackTenths * 0.1);
    EXPECT_EQ(w->audition().Sequencer().checkRepetition(), stored.checkRepetition);
}

TEST_F(ScheduleGridTest, SelectAllThenAuditionTakesEveryTrial) {
    TestDir wavs;
    ASSERT_NO_FATAL_FAILURE(PlayableSchedule(wavs));
    grid()->setFocus();
    // Ctrl+A is sent directly to the focused grid.
    QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    QCoreApplication::sendEvent(grid(), &selectAll);
    // Select All starts at the header row. The audition must still take trials 1 to 10 and nothing
    // more.
    ASSERT_EQ(grid()->Selection().top(), 0) << "Select All takes in the header row";
    Ctl<QAction>(*w, "actSdlListListen")->trigger();
    ASSERT_TRUE(PumpUntil([&] { return !w->audition().IsChecking(); }));
    EXPECT_TRUE(ui->messages.empty()) << ShownTexts().join(QLatin1Char('|')).toStdString();
    const std::vector<uint8_t> mask = w->audition().Sequencer().selectionMask();
    EXPECT_EQ(std::count(mask.begin(), mask.end(), 1), 10) << "every trial";
    w->audition().Sequencer().Stop();
    EXPECT_TRUE(PumpUntil([&] { return w->audition().Sequencer().state() == ExecIdle; }));
}

TEST(ScheduleOrderTest, SpreadCorrectAnswersWorkedExamples) {
    struct Case {
        std::vector<int> shuffled;
        std::vector<int> spread;
    };
    const Case cases[] = {
        {{1, 2, 2, 2, 3, 3, 1}, {3, 2, 1, 2, 3, 2, 1}},
        {{1, 3, 1, 2, 2, 2, 2, 1, 2, 2}, {2, 1, 2, 3, 2, 1, 2, 1, 2, 2}},
        {{1, 2, 3}, {1, 2, 3}},
        {{2, 2, 2}, {2, 2, 2}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        std::vector<CTrial> trials = TrialsWithAnswers(c.shuffled);
        SpreadCorrectAnswers(trials);
        EXPECT_EQ(Answers(trials), c.spread);
        // Every trial once: the ids are a permutation of 1..n.
        std::vector<int> ids;
        for (const CTrial& t : trials)
            ids.push_back(t.repeatCount);
        std::sort(ids.begin(), ids.end());
        for (size_t i = 0; i < ids.size(); ++i)
            EXPECT_EQ(ids[i], static_cast<int>(i) + 1);
    }
    // TrialLessByCorrect orders by correct answer and is strict: 1 before 2 is true, and 2 before
    // 2 is false.
    EXPECT_TRUE(TrialLessByCorrect(TrialsWithAnswers({1})[0], TrialsWithAnswers({2})[0]));
    EXPECT_FALSE(TrialLessByCorrect(TrialsWithAnswers({2})[0], TrialsWithAnswers({2})[0]));
}

TEST_F(ScheduleGridTest, RandomizeTrialsKeepsEveryTrialAndShowsTheNewOrder) {
    NewWithPresentations(0, 1);
    // The project is saved before the randomizing, so the modified flag is clear going in.
    SaveAs();
    // Three button labels go with the answers 1 to 3 given below.
    w->Project().GetExperimentParameter()->GetTraining()->buttonLabels = {"a", "b", "c"};
    CSchedule* schedule = w->Project().GetSchedule(0);
    // The trials get ids 1 to 10 in repeatCount and answers 1 for five trials, 2 for three and 3
    // for two.
    for (int t = 0; t < 10; ++t) {
        schedule->trials[static_cast<size_t>(t)].repeatCount = t + 1;
        schedule->trials[static_cast<size_t>(t)].correctAnswer = t < 5 ? 1 : (t < 8 ? 2 : 3);
    }
    w->Schedule().RandomizeTrials();
    ASSERT_EQ(schedule->GetTrialCount(), 10);
    std::vector<int> ids;
    for (const CTrial& t : schedule->trials)
        ids.push_back(t.repeatCount);
    std::vector<int> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    // Sorted, the ids must be 1 to 10, so the new order keeps every trial exactly once.
    EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    for (int t = 0; t < 10; ++t)
        EXPECT_EQ(grid()->Cell(1, t + 1), QString::number(ids[static_cast<size_t>(t)]));
    EXPECT_FALSE(w->IsModified());
}

TEST_F(ScheduleGridTest, AClickOnAnotherTabStoresTheGridAndShowsThatSchedule) {
    NewWithPresentations(1, 1);
    // A second schedule is added with 3 trials, 2 presentations and a repeat of 5 in trial 1.
    CSchedule* second = w->Project().AddSchedule(nullptr);
    second->name = QStringLiteral("Schedule2");
    second->SetTrialCount(3);
    second->SetStimulusCount(2);
    second->trials[0].repeatCount = 5;
    // Signals are blocked while the tab is added, so the new tab itself does not set off the
    // tab-change handling.
    Ctl<QTabBar>(*w, "tabSchedule")->blockSignals(true);
    Ctl<QTabBar>(*w, "tabSchedule")->addTab(second->name);
    Ctl<QTabBar>(*w, "tabSchedule")->blockSignals(false);
    // Saving clears the modified flag. Then a 7 is typed into the grid of the first schedule.
    SaveAs();
    grid()->SetCell(1, 1, QStringLiteral("7"));

    // Sends a press and a release at the centre of the tab directly to the tab bar, as a mouse
    // click would.
    auto click = [&](int tab) {
        const QPoint at = Ctl<QTabBar>(*w, "tabSchedule")->tabRect(tab).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, Ctl<QTabBar>(*w, "tabSchedule")->mapToGlobal(at),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Ctl<QTabBar>(*w, "tabSchedule"), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, Ctl<QTabBar>(*w, "tabSchedule")->mapToGlobal(at),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Ctl<QTabBar>(*w, "tabSchedule"), &release);
    };
    click(1);
    ASSERT_EQ(Ctl<QTabBar>(*w, "tabSchedule")->currentIndex(), 1);
    EXPECT_EQ(w->Project().GetSchedule(0)->trials[0].repeatCount, 7) << "the schedule left was stored";
    // Three trials plus the header row give 4 rows. With two presentations in method 1, Stimulus2
    // is column 5.
    EXPECT_EQ(grid()->RowCount(), 4);
    EXPECT_EQ(grid()->Cell(1, 1), QStringLiteral("5"));
    EXPECT_EQ(grid()->Cell(5, 0), "Stimulus2" + CRLF + "[ID]");
    // The trial and presentation up-downs follow the schedule now shown.
    EXPECT_EQ(Ctl<UpDown>(*w, "updTrlNumber")->Position(), 3);
    EXPECT_EQ(Ctl<UpDown>(*w, "updPrsNumber")->Position(), 2);
    EXPECT_FALSE(w->IsModified()) << "showing another schedule changes nothing";

    // While an audition runs the tab stays. With a halt after each stimulus, an audition
    // of two stimuli holds after the first.
    TestDir wavs;
    const QString wav = wavs.file("a.wav");
    ASSERT_TRUE(WriteWav(wav, WavLayout::pcm(1, 44100, 16), PatternBytes(200)));
    // Both stimuli get the same file, so the two-stimulus audition can play.
    for (int i = 0; i < 2; ++i)
        ASSERT_FALSE(w->Project().SetStimulusFile(i, wav, false).isEmpty());
    w->Stimuli().ShowStimulusList();
    // With a halt after each stimulus, the list audition of two stimuli stops after the first one
    // in ExecListHalt.
    w->audition().Sequencer().setPauseEachStimulus(true);
    // The audition is the stimulus list's command, offered while the list has the keyboard.
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    Ctl<StringGrid>(*w, "asgdStimulus")->setFocus();
    // Rows 1 and 2 of column 1 select the two stimuli.
    Ctl<StringGrid>(*w, "asgdStimulus")->SetSelection(QRect(QPoint(1, 1), QPoint(1, 2)));
    ASSERT_TRUE(Ctl<QAction>(*w, "actStmListListen")->isEnabled());
    Ctl<QAction>(*w, "actStmListListen")->trigger();
    ASSERT_TRUE(PumpUntil([&] { return w->audition().Sequencer().state() == ExecListHalt; }));
    // During the halt a click on tab 0 is ignored: tab 1 stays current, and the sequencer stays
    // halted.
    click(0);
    EXPECT_EQ(Ctl<QTabBar>(*w, "tabSchedule")->currentIndex(), 1);
    ASSERT_EQ(w->audition().Sequencer().state(), ExecListHalt);
    w->audition().Sequencer().Stop();
    EXPECT_TRUE(PumpUntil([&] { return w->audition().Sequencer().state() == ExecIdle; }));
    // Once the sequencer is idle, the same click switches tabs, and the 7 typed earlier shows
    // again in the first schedule.
    click(0);
    EXPECT_EQ(Ctl<QTabBar>(*w, "tabSchedule")->currentIndex(), 0);
    EXPECT_EQ(grid()->Cell(1, 1), QStringLiteral("7"));
}
