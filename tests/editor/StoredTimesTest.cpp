// Times a project file holds come back from the window's save exactly as they were stored,
// whatever the grid shows and whatever the user did elsewhere: an edit of the instruction,
// other columns typed, batch-changed and undone, tabs and languages switched, cells
// copied and pasted, rows inserted and trials rearranged.
#include "EditorFixture.h"
#include "FindControl.h"

#include "Cproject.h"
#include "Ctmvfile.h"
#include "EntryText.h"
#include "TestDir.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>
#include <array>
#include <functional>

namespace {

struct Times {
    double start, interval, limit;
};

// Times a user types with two decimals, times with more digits than the grid's one
// decimal, starts below a second, nothing and a wait for the operator (-1).
const Times kTimes[] = {
    {0.04, 2.25, 0.04},
    {1.25, 0.75, 1.05},
    {2.71, 0.125, 2.25},
    {0.5, 0.0, 0.001},
    {0.0, 1234.56789, 0.123456789012345},
    {-1.0, -1.0, -1.0},
    {10.05, 0.35, 0.45},
    {1.0, 1.0, 3.0},
};

QByteArray EntryOf(const QString& archive, const QString& name) {
    TestDir dir;
    CTmvFile tmv;
    if (!tmv.Unpack(archive, dir.file(QStringLiteral("x"))))
        return QByteArray("<unreadable archive>");
    return ReadFileBytes(dir.file(QStringLiteral("x/") + name));
}

QString Decoded(const QByteArray& entry) {
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(entry.constData() + 2),
                              (entry.size() - 2) / 2);
}

} // namespace

class StoredTimesTest : public EditorTest {
protected:
    StringGrid* grid() const { return Ctl<StringGrid>(*w, "asgdSchedule"); }

    // A project written by the model: two schedules of two presentations, the second
    // holding the times in the reverse order; edit changes the project before it is saved.
    QString WriteProject(int method, const QLocale& locale, const std::vector<Times>& times = AllTimes(),
                         const std::function<void(CProject&)>& edit = {}) {
        const QString path = root->file(QStringLiteral("times%1-%2.tmv").arg(method).arg(locale.name()));
        CProject p;
        EXPECT_TRUE(p.New());
        p.SetMethod(method);
        p.GetGeneral()->title = QStringLiteral("Times");
        if (method == 0)
            p.GetExperimentParameter()->GetTraining()->buttonLabels = {"Low", "High"};
        EXPECT_TRUE(p.SetStimulusCount(2));
        p.GetInstruction()->lines = {QStringLiteral("Listen.")};
        const int count = int(times.size());
        for (int s = 0; s < 2; ++s) {
            CSchedule* schedule = p.AddSchedule(nullptr);
            schedule->name = QStringLiteral("Schedule%1").arg(s + 1);
            schedule->SetTrialCount(count);
            schedule->SetStimulusCount(2);
            for (int t = 0; t < count; ++t) {
                const Times& time = times[size_t(s == 0 ? t : count - 1 - t)];
                CTrial& trial = schedule->trials[size_t(t)];
                trial.startWait = time.start;
                trial.intervals[0] = time.interval;
                trial.responseWait = time.limit;
                trial.stimuli = {1, 2};
                trial.correctAnswer = method == 0 ? 1 + t % 2 : -1;
            }
        }
        if (edit)
            edit(p);
        p.SetFileName(path);
        EXPECT_TRUE(p.Save());
        return path;
    }

    static std::vector<Times> AllTimes() { return {std::begin(kTimes), std::end(kTimes)}; }

    // A point and a comma as the decimal separator.
    static std::vector<QLocale> DecimalLocales() {
        return {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany)};
    }
    // A number written with a point, in the separator of the locale in force.
    static QString Local(const char* value) {
        return QString::fromLatin1(value).replace(QLatin1Char('.'), QLocale().decimalPoint());
    }

    void Open(const QString& path) {
        ui->fileNames = {path};
        Trigger(Ctl<QAction>(*w, "actFileOpenPrj"));
        ASSERT_EQ(w->Project().GetFileName(), path);
        ASSERT_FALSE(w->IsModified());
    }

    void Save() {
        ui->messages.clear();
        Trigger(Ctl<QAction>(*w, "actFileSavePrj"));
        ASSERT_TRUE(SaveEnded(*w));
        for (const auto& m : ui->messages)
            ADD_FAILURE() << m.text.toStdString();
        ASSERT_FALSE(w->IsModified());
    }

    void ClickTab(int tab) {
        QTest::mouseClick(Ctl<QTabBar>(*w, "tabSchedule"), Qt::LeftButton, {},
                          Ctl<QTabBar>(*w, "tabSchedule")->tabRect(tab).center());
        ASSERT_EQ(Ctl<QTabBar>(*w, "tabSchedule")->currentIndex(), tab);
    }

    void Select(int left, int top, int right, int bottom) {
        ClickCell(grid(), left, top);
        grid()->SetSelection(QRect(QPoint(left, top), QPoint(right, bottom)));
    }

    // The times of a schedule of the saved file, trial by trial.
    static std::vector<std::array<double, 3>> SavedTimes(const QString& path, int schedule) {
        CProject p;
        p.SetFileName(path);
        EXPECT_TRUE(p.Open());
        std::vector<std::array<double, 3>> times;
        for (const CTrial& t : p.GetSchedule(schedule)->trials)
            times.push_back({t.startWait, t.intervals.at(0), t.responseWait});
        return times;
    }
};

TEST_F(StoredTimesTest, ASaveAfterAnEditElsewhereWritesTheStoredTimesByteForByte) {
    struct Round {
        int method;
        QLocale locale;
    };
    NewProject(0);
    const Round rounds[] = {
        {0, QLocale(QLocale::English, QLocale::UnitedStates)},
        {0, QLocale(QLocale::German, QLocale::Germany)},
        {2, QLocale(QLocale::English, QLocale::UnitedStates)},
        {2, QLocale(QLocale::German, QLocale::Germany)},
    };
    for (const Round& r : rounds) {
        SCOPED_TRACE("method " + std::to_string(r.method) + ", " + r.locale.name().toStdString());
        QLocale::setDefault(r.locale);
        const QString path = WriteProject(r.method, r.locale);
        const QByteArray first = EntryOf(path, QStringLiteral("SCH0000.INI"));
        const QByteArray second = EntryOf(path, QStringLiteral("SCH0001.INI"));
        Open(path);
        const QChar sep = r.locale.decimalPoint().at(0);
        EXPECT_EQ(grid()->Cell(6, 1), QStringLiteral("0") + sep + QStringLiteral("04"))
            << "a limit of 0.04 s shows as stored";
        EXPECT_EQ(grid()->Cell(4, 1), QStringLiteral("2") + sep + QStringLiteral("25"));
        EditInstruction();
        Save();
        const QString saved = Decoded(EntryOf(path, QStringLiteral("SCH0000.INI")));
        EXPECT_EQ(EntryOf(path, QStringLiteral("SCH0000.INI")), first) << saved.toStdString();
        EXPECT_EQ(EntryOf(path, QStringLiteral("SCH0001.INI")), second);
        EXPECT_TRUE(saved.contains(QStringLiteral("STARTWAITS=0.04|1.25|2.71|0.5|0|-1|10.05|1\r\n")));
        EXPECT_TRUE(saved.contains(QStringLiteral("INTERVALS=2.25|0.75|0.125|0|1234.56789|-1|0.35|1\r\n")));
        EXPECT_TRUE(saved.contains(
            QStringLiteral("RESPONSEWAITS=0.04|1.05|2.25|0.001|0.123456789012345|-1|0.45|3\r\n")));
    }
}

// Every way the grid is stored back besides a plain save: the values not touched stay as
// stored, those copied carry every digit, and those moved with their trials move whole.
TEST_F(StoredTimesTest, TimesSurviveTheGridsOtherRoundTrips) {
    NewProject(0);
    for (const QLocale& locale :
         {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German)}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        const QString path = WriteProject(0, locale);
        const auto stored = SavedTimes(path, 0);
        const auto storedSecond = SavedTimes(path, 1);
        Open(path);
        // Training with two presentations: 1 repeat, 2 start, 3 stimulus 1, 4 interval 1,
        // 5 stimulus 2, 6 limit, 7 correct.

        // Another column typed into, undone, then batch-changed.
        ClickCell(grid(), 1, 1);
        QTest::keyClicks(nullptr, QStringLiteral("4"));
        PressEnter(QApplication::focusWidget());
        ASSERT_EQ(grid()->Cell(1, 1), QStringLiteral("4"));
        Trigger(Ctl<QAction>(*w, "actSdlListUndo"));
        ui->inputs.push_back(QStringLiteral("2"));
        Select(1, 1, 1, 8);
        Trigger(Ctl<QAction>(*w, "actSdlListBatch"));
        ASSERT_EQ(grid()->Cell(1, 8), QStringLiteral("2"));

        // A start below one second opened with Enter and committed unchanged.
        ClickCell(grid(), 2, 4);
        QTest::keyClick(grid(), Qt::Key_Return);
        ASSERT_NE(QApplication::focusWidget(), grid()) << "Enter opened no editor";
        PressEnter(QApplication::focusWidget());
        ASSERT_EQ(grid()->Cell(2, 4), QStringLiteral("0") + locale.decimalPoint() + QStringLiteral("5"));

        // Tabs and languages switched.
        ClickTab(1);
        ClickTab(0);
        Ctl<QAction>(*w, "mnuViewLanguageJapanese")->trigger();
        Ctl<QAction>(*w, "mnuViewLanguageEnglish")->trigger();

        // The limit of trial 5 copied onto trial 8's; the copied cell itself pasted over
        // itself.
        Select(6, 5, 6, 5);
        Trigger(Ctl<QAction>(*w, "actSdlListCopy"));
        Select(6, 8, 6, 8);
        Trigger(Ctl<QAction>(*w, "actSdlListPaste"));
        Select(6, 5, 6, 5);
        Trigger(Ctl<QAction>(*w, "actSdlListPaste"));

        // A row inserted before trial 1 (the grid is stored and shown again).
        ClickCell(grid(), 3, 1);
        Trigger(Ctl<QAction>(*w, "actSdlListInsRow"));
        ASSERT_EQ(w->Project().GetSchedule(0)->GetTrialCount(), int(std::size(kTimes)) + 1);
        Save();

        auto expected = stored;
        expected[7][2] = stored[4][2];
        expected.insert(expected.begin(), std::array<double, 3>{1.0, 1.0, 1.0});
        EXPECT_EQ(SavedTimes(path, 0), expected);
        EXPECT_EQ(SavedTimes(path, 1), storedSecond);

        // All trials put into a random order: each trial's times move with it.
        ui->messages.clear();
        Select(1, 1, 7, int(expected.size()));
        Trigger(Ctl<QAction>(*w, "actSdlListSortTrlRdm"));
        Save();
        auto shuffled = SavedTimes(path, 0);
        std::sort(shuffled.begin(), shuffled.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(shuffled, expected);
    }
}

// Cells copied onto themselves or onto a new row, another program's times and a batch
// change keep the value given: none is held to the typing rule's one decimal or its start
// of at least a second.
TEST_F(StoredTimesTest, PastedAndBatchChangedTimesAreSavedAsGiven) {
    NewProject(2);
    const std::vector<Times> times = {
        {0.123456789012345, 1.0, 1.0},
        {1e-7, 1.0, 1.0},
        {0.5, 0.125, 0.04},
        {2.0, 1.0, 1.0},
        {2.0, 1.0, 1.0},
        {3.0, 1.0, 1.0},
        {3.0, 1.0, 1.0},
        {3.0, 1.0, 1.0},
    };
    for (const QLocale& locale : DecimalLocales()) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        const QString path = WriteProject(2, locale, times);
        Open(path);
        // Pair comparison: 1 repeat, 2 start, 3 stimulus 1, 4 interval, 5 stimulus 2, 6 limit.

        // Starts below a second copied and pasted onto themselves.
        for (int row : {1, 2}) {
            Select(2, row, 2, row);
            Trigger(Ctl<QAction>(*w, "actSdlListCopy"));
            Trigger(Ctl<QAction>(*w, "actSdlListPaste"));
        }
        EXPECT_EQ(grid()->Cell(2, 1), Local("0.123456789012345"));
        EXPECT_EQ(grid()->Cell(2, 2), Local("0.0000001"));

        // Trial 3 copied onto a row inserted before trial 4.
        Select(1, 3, 6, 3);
        Trigger(Ctl<QAction>(*w, "actSdlListCopy"));
        ClickCell(grid(), 3, 4);
        Trigger(Ctl<QAction>(*w, "actSdlListInsRow"));
        Select(1, 4, 1, 4);
        Trigger(Ctl<QAction>(*w, "actSdlListPaste"));
        for (int col = 1; col <= 6; ++col)
            EXPECT_EQ(grid()->Cell(col, 4), grid()->Cell(col, 3)) << "column " << col;

        // Two rows of another program's start and stimulus.
        QGuiApplication::clipboard()->setText(Local("0.04\t2\r\n0.125\t1"));
        Select(2, 5, 2, 5);
        Trigger(Ctl<QAction>(*w, "actSdlListPaste"));
        EXPECT_EQ(grid()->Cell(2, 5), Local("0.04"));

        // A batch change of the start and of the limit of the last three trials.
        ui->inputs = {Local("0.5"), QStringLiteral("3")};
        Select(2, 7, 2, 9);
        Trigger(Ctl<QAction>(*w, "actSdlListBatch"));
        Select(6, 7, 6, 9);
        Trigger(Ctl<QAction>(*w, "actSdlListBatch"));
        EXPECT_EQ(grid()->Cell(2, 9), Local("0.5"));
        EXPECT_EQ(grid()->Cell(6, 9), Local("3.0")) << "a whole number gains its decimal";
        EXPECT_EQ(ShownTexts(), QStringList());
        Save();

        std::vector<std::array<double, 3>> expected;
        for (const Times& t : times)
            expected.push_back({t.start, t.interval, t.limit});
        expected.insert(expected.begin() + 3, expected[2]);
        expected[4][0] = 0.04;
        expected[5][0] = 0.125;
        for (size_t t = 6; t < 9; ++t)
            expected[t] = {0.5, 1.0, 3.0};
        EXPECT_EQ(SavedTimes(path, 0), expected);
    }
}

// A time given with more digits than a saved project keeps shows, once its cell is left,
// what the save writes, whether it was typed, pasted or batch-changed; a time of no more
// digits shows as given.
TEST_F(StoredTimesTest, ATimeCellShowsTheValueThatIsSaved) {
    NewProject(2);
    enum class Way { Typed, Pasted, Batch };
    struct Case {
        Way way;
        const char* given;
        const char* shown;
    };
    const Case cases[] = {
        {Way::Typed, "0.12345678901234567", "0.123456789012346"},
        {Way::Typed, "1234567.123456789012", "1234567.12345679"},
        {Way::Typed, "2.50000000000000001", "2.5"},
        {Way::Typed, "0.123456789012345", "0.123456789012345"},
        {Way::Typed, "12345678901234567", "12345678901234600.0"},
        {Way::Pasted, "0.12345678901234567", "0.123456789012346"},
        {Way::Pasted, "7.1234567890123", "7.1234567890123"},
        {Way::Batch, "0.12345678901234567", "0.123456789012346"},
        {Way::Batch, "123456.1234567890123", "123456.123456789"},
    };
    for (const QLocale& locale : DecimalLocales()) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        const QString path =
            WriteProject(2, locale, std::vector<Times>(std::size(cases) + 1, {1.0, 1.0, 1.0}));
        Open(path);
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE(c.given);
            const int row = int(i) + 1;
            // The interval column.
            if (c.way == Way::Typed) {
                ClickCell(grid(), 4, row);
                QTest::keyClicks(nullptr, Local(c.given));
                ASSERT_NE(QApplication::focusWidget(), grid()) << "typing opened no editor";
                PressEnter(QApplication::focusWidget());
            } else if (c.way == Way::Pasted) {
                QGuiApplication::clipboard()->setText(Local(c.given));
                Select(4, row, 4, row);
                Trigger(Ctl<QAction>(*w, "actSdlListPaste"));
            } else {
                // Two rows: a batch change is for more than one.
                ui->inputs = {Local(c.given)};
                Select(4, row, 4, row + 1);
                Trigger(Ctl<QAction>(*w, "actSdlListBatch"));
            }
            EXPECT_EQ(grid()->Cell(4, row).toStdString(), Local(c.shown).toStdString());
        }
        EXPECT_EQ(ShownTexts(), QStringList());
        QStringList shown;
        for (int row = 1; row <= int(std::size(cases)); ++row)
            shown << grid()->Cell(4, row);
        Save();
        Open(path);
        QStringList reopened;
        for (int row = 1; row <= int(std::size(cases)); ++row)
            reopened << grid()->Cell(4, row);
        EXPECT_EQ(reopened, shown) << "the cells showed what was saved";
    }
}

// Enter or Esc on a cell that was not changed leaves it, and the project, as stored: a
// repeat count or a stimulus of 0 from a file is no typed 0.
TEST_F(StoredTimesTest, EnterOnAnUnchangedCellKeepsItsStoredValue) {
    NewProject(2);
    const QString path =
        WriteProject(2, QLocale(QLocale::English, QLocale::UnitedStates), AllTimes(), [](CProject& p) {
            CTrial& first = p.GetSchedule(0)->trials[0];
            first.repeatCount = 0;
            first.stimuli = {0, 2};
            CTrial& second = p.GetSchedule(0)->trials[1];
            second.repeatCount = -1;
            second.stimuli = {1, -1};
        });
    const auto stored = SavedTimes(path, 0);
    Open(path);
    struct Case {
        int col, row;
        const char* shown;
    };
    const Case cases[] = {
        {1, 1, "0"}, {3, 1, "0"}, {2, 1, "0.04"}, {1, 2, "Infinity"}, {5, 2, ""}, {2, 5, "0.0"},
    };
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.col) + "," + std::to_string(c.row) +
                         (key == Qt::Key_Escape ? " Esc" : ""));
            ui->messages.clear();
            ClickCell(grid(), c.col, c.row);
            QTest::keyClick(grid(), Qt::Key_Return);
            ASSERT_NE(QApplication::focusWidget(), grid()) << "Enter opened no editor";
            QTest::keyClick(QApplication::focusWidget(), key);
            QCoreApplication::processEvents();
            EXPECT_EQ(grid()->Cell(c.col, c.row), QString::fromLatin1(c.shown));
            EXPECT_EQ(ShownTexts(), QStringList());
        }
    }
    EditInstruction();
    Save();
    CProject saved;
    saved.SetFileName(path);
    ASSERT_TRUE(saved.Open());
    const CSchedule* schedule = saved.GetSchedule(0);
    EXPECT_EQ(schedule->trials[0].repeatCount, 0);
    EXPECT_EQ(schedule->trials[0].stimuli, (std::vector<int>{0, 2}));
    EXPECT_EQ(schedule->trials[1].repeatCount, -1);
    EXPECT_EQ(schedule->trials[1].stimuli, (std::vector<int>{1, -1}));
    EXPECT_EQ(SavedTimes(path, 0), stored);
}
