// File > Refer: the import dialog lists another project's items, and the commands take the
// chosen one into the open project.
#include "FindControl.h"
#include "MainWindowFixture.h"

#include "CountEditor.h"
#include "ModalScript.h"
#include "PanelStatusBar.h"
#include "ReferUnit.h"
#include "StringGrid.h"
#include "TextFits.h"
#include "Utf32Entry.h"
#include "WavWriter.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

namespace {

// Adds a schedule whose stimulus at trial t, position k is t + k + 1: Morning, with 3 trials of 1,
// gets 1, 2 and 3, and a later test finds the 3 in trial 2 of the imported copy.
CSchedule* AddSchedule(CProject& p, const QString& name, int trials, int positions) {
    CSchedule* s = p.AddSchedule(nullptr);
    s->name = name;
    s->SetTrialCount(trials);
    s->SetStimulusCount(positions);
    for (int t = 0; t < trials; ++t)
        for (int k = 0; k < positions; ++k)
            s->trials[static_cast<size_t>(t)].stimuli[static_cast<size_t>(k)] = t + k + 1;
    return s;
}

// Another project: SD with two schedules, instruction "other instruction", and one stored
// result run with the schedule "Pilot" (5 trials of 2) and with 7 divisions.
void WriteSource(const QString& path) {
    CProject p;
    ASSERT_TRUE(p.New());
    // Method 1, which the dialog lists as Semantic Differential; its 5 divisions and one scale
    // pair become parameter row 1, showing 5 divisions and 1 scale.
    p.SetMethod(1);
    p.GetGeneral()->title = QStringLiteral("Source");
    ASSERT_TRUE(p.SetStimulusCount(2));
    AddSchedule(p, QStringLiteral("Morning"), 3, 1);
    AddSchedule(p, QStringLiteral("Evening"), 4, 1);
    p.GetExperimentParameter()->GetSD()->divisions = 5;
    p.GetExperimentParameter()->GetSD()->scales = {{QStringLiteral("dark"), QStringLiteral("bright")}};
    p.GetInstruction()->lines = QStringList{QStringLiteral("other instruction")};
    // A stored questionnaire set of 2 terms beside the open questionnaire of 4: the dialog lists
    // them as Questionnaire1 with 4 and Questionnaire2 with 2.
    CQuestionnaireResults* set = p.AddQuestionnaireResults();
    set->time = 45001.0;
    set->GetQuestionnaire()->name = QStringLiteral("Asked then");
    set->GetQuestionnaire()->SetTermCount(2);
    p.GetQuestionnaire()->SetTermCount(4);
    // The stored result adds a third schedule, Pilot with 5 trials of 2, and a second parameter
    // row with 7 divisions and no scales.
    CResponse* r = p.AddResponse();
    r->date = 45000.5;
    r->schedule.name = QStringLiteral("Pilot");
    r->schedule.SetTrialCount(5);
    r->schedule.SetStimulusCount(2);
    r->experimentParameter.SetMethod(1);
    r->experimentParameter.GetSD()->divisions = 7;
    CTerminalResponse answers;
    answers.id = 1;
    answers.answers.assign(5, QStringLiteral("1"));
    r->terminalResponses = {answers};
    p.SetFileName(path);
    ASSERT_TRUE(p.Save());
}

// Clicks a cell of a shown grid where a user would: on whatever widget shows it.
void ClickCell(StringGrid* grid, int col, int row) {
    // Whatever the user would hit there: the grid, or a strip laid over its fixed cells.
    const QPoint centre = grid->visualRect(grid->model()->index(row, col)).center();
    // The cell centre is in viewport coordinates, so it is mapped into the window before childAt
    // finds the topmost widget at that point.
    QWidget* window = grid->window();
    const QPoint inWindow = grid->viewport()->mapTo(window, centre);
    QWidget* target = window->childAt(inWindow);
    // A point outside every child yields null and fails the test here.
    ASSERT_NE(target, nullptr);
    // The click goes to that widget, at the same point in its own coordinates.
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(window, inWindow));
}

QStringList Column(StringGrid* grid, int col) {
    QStringList texts;
    // Starts after the fixed rows so header texts are left out; Cell takes the column first.
    for (int row = grid->FixedRows(); row < grid->RowCount(); ++row)
        texts << grid->Cell(col, row);
    return texts;
}

} // namespace

class ReferTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // Each test writes its own source project under root before the new SD project is made.
        source = root->file(QStringLiteral("source.tmv"));
        WriteSource(source);
        // The open project: SD, one schedule.
        Find<QAction>("actPrjSdm")->trigger();
    }
    TfrmRefer* dialog() const { return w->ReferDialog(); }
    // The tab texts of the schedule tab bar, in order, for comparing before and after an import.
    QStringList Tabs() const {
        QStringList names;
        for (int i = 0; i < Ctl<QTabBar>(*w, "tabSchedule")->count(); ++i)
            names << Ctl<QTabBar>(*w, "tabSchedule")->tabText(i);
        return names;
    }
    // Browses to path in the shown dialog.
    void Browse(const QString& path) {
        // The path is queued in ui first, as the answer the browse button's file prompt takes.
        ui->fileNames.push_back(path);
        QTest::mouseClick(Ctl<QPushButton>(*dialog(), "btnBrowse"), Qt::LeftButton);
    }
    QString source;
};

TEST_F(ReferTest, AScheduleFromAnotherProjectChosenAfterASort) {
    const QStringList tabsBefore = Tabs();
    ui->answers.push_back(UiServices::Answer::Ok); // "Is reading executed?"
    // WhileModal is set up before the command is triggered, because the command blocks while the
    // dialog is shown; the body runs while the dialog is modal.
    WhileModal(dialog(), [&] {
        EXPECT_EQ(dialog()->windowTitle(), QStringLiteral("Reference setting of schedule"));
        EXPECT_EQ(Ctl<QLabel>(*dialog(), "lblRefer")->text(), QStringLiteral("Reference possible schedule"));
        // OK stays disabled until a project has been listed.
        EXPECT_FALSE(Ctl<QPushButton>(*dialog(), "btnOK")->isEnabled());
        StringGrid* list = Ctl<StringGrid>(*dialog(), "asgdReferList");
        EXPECT_EQ(list->Cell(1, 0), QStringLiteral("Schedule name"));
        EXPECT_EQ(list->ColCount(), 6);

        Browse(source);
        EXPECT_TRUE(Ctl<QPushButton>(*dialog(), "btnOK")->isEnabled());
        EXPECT_EQ(Ctl<QLineEdit>(*dialog(), "edtDataFile")->text(), source);
        // Rows 1 and 2 are the source's own schedules; row 3 is the schedule of its one stored
        // result.
        EXPECT_EQ(Column(list, 0), (QStringList{"Schedule1", "Schedule2", "Schedule3"}));
        EXPECT_EQ(Column(list, 1), (QStringList{"Morning", "Evening", "Pilot"}));
        EXPECT_EQ(Column(list, 2), (QStringList{"3", "4", "5"}));
        EXPECT_EQ(Column(list, 5), (QStringList{"Present setting", "Present setting", "Past result (1)"}));
        for (int col = 0; col < list->ColCount(); ++col)
            EXPECT_GT(list->ColWidth(col), 22) << "column " << col << " sized to its texts";

        // Sorted by name, descending on the second click: Pilot, Morning, Evening.
        ClickCell(list, 1, 0);
        ClickCell(list, 1, 0);
        EXPECT_EQ(Column(list, 1), (QStringList{"Pilot", "Morning", "Evening"}));
        // This is row 2 after the descending sort. Chosen reports 0, Morning's place in the source
        // rather than its row, so the sort does not change what is taken.
        ClickCell(list, 1, 2); // Morning, listed first
        EXPECT_EQ(dialog()->Chosen().item, 0);
        QTest::mouseClick(Ctl<QPushButton>(*dialog(), "btnOK"), Qt::LeftButton);
    });
    // The command opens the dialog; the queued Ok then answers the confirmation shown after OK.
    Find<QAction>("actFileReferSdl")->trigger();

    EXPECT_EQ(ShownTexts(), QStringList{"Is reading executed?"});
    EXPECT_EQ(Tabs(), tabsBefore + QStringList{"Morning"});
    // The added schedule gets a new last tab, which becomes the current one.
    EXPECT_EQ(Ctl<QTabBar>(*w, "tabSchedule")->currentIndex(), Ctl<QTabBar>(*w, "tabSchedule")->count() - 1);
    ASSERT_EQ(w->Project().GetScheduleCount(), tabsBefore.size() + 1);
    const CSchedule* added = w->Project().GetSchedule(w->Project().GetScheduleCount() - 1);
    EXPECT_EQ(added->GetTrialCount(), 3);
    // Morning's trial 2 held 2 + 0 + 1 = 3 in AddSchedule, and the copy keeps it unchanged.
    EXPECT_EQ(added->trials[2].stimuli, std::vector<int>{3});
    // The trial counter and the schedule grid follow the imported schedule's 3 trials.
    EXPECT_EQ(Ctl<UpDown>(*w, "updTrlNumber")->Position(), 3);
    EXPECT_EQ(Ctl<StringGrid>(*w, "asgdSchedule")->RowCount(),
              Ctl<StringGrid>(*w, "asgdSchedule")->FixedRows() + 3);
    EXPECT_TRUE(w->IsModified());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ReferTest, TheScheduleAStoredResultRanWith) {
    ui->answers.push_back(UiServices::Answer::Ok);
    WhileModal(dialog(), [&] {
        Browse(source);
        // Column 0, row 3 is Schedule3, the stored result's Pilot, in the unsorted list.
        ClickCell(Ctl<StringGrid>(*dialog(), "asgdReferList"), 0, 3);
        QTest::mouseClick(Ctl<QPushButton>(*dialog(), "btnOK"), Qt::LeftButton);
    });
    Find<QAction>("actFileReferSdl")->trigger();
    EXPECT_EQ(Tabs().last(), QStringLiteral("Pilot"));
    // The counters follow Pilot: 2 stimuli per trial and 5 trials.
    EXPECT_EQ(Ctl<UpDown>(*w, "updPrsNumber")->Position(), 2);
    EXPECT_EQ(Ctl<UpDown>(*w, "updTrlNumber")->Position(), 5);
}

TEST_F(ReferTest, ParametersOfAResultWithTheCurrentInstruction) {
    ui->answers.push_back(UiServices::Answer::Ok);
    WhileModal(dialog(), [&] {
        Browse(source);
        StringGrid* list = Ctl<StringGrid>(*dialog(), "asgdReferList");
        EXPECT_EQ(Column(list, 0), (QStringList{"Experiment parameter1", "Experiment parameter2"}));
        EXPECT_EQ(Column(list, 1), (QStringList{"Semantic Differential", "Semantic Differential"}));
        // Divisions are 5 for the open parameters and 7 for the result's; column 3 counts scale
        // pairs, 1 set in WriteSource and none on the result.
        EXPECT_EQ(Column(list, 2), (QStringList{"5", "7"}));
        EXPECT_EQ(Column(list, 3), (QStringList{"1", "0"}));
        EXPECT_GT(list->ColWidth(2), 0) << "SD shows its divisions";
        // Row 2 holds the result's parameters, with 7 divisions.
        ClickCell(list, 0, 2);
        QTest::mouseClick(Ctl<QPushButton>(*dialog(), "btnOK"), Qt::LeftButton);
    });
    Find<QAction>("actFileReferPrm")->trigger();
    EXPECT_EQ(w->Project().GetExperimentParameter()->GetSD()->divisions, 7);
    // The instruction taken over is the source's own, even though the parameters came from a
    // stored result.
    EXPECT_EQ(w->Project().GetInstruction()->lines, QStringList{"other instruction"});
    EXPECT_TRUE(w->IsModified());
}

TEST_F(ReferTest, ParametersOfAnotherMethodAreRefused) {
    // The open project is switched to training before the parameters of an SD project are offered;
    // the copy taken here must equal them after the refusal.
    Find<QAction>("actPrjTrn")->trigger();
    const CExperimentParameter before = *w->Project().GetExperimentParameter();
    ui->answers.push_back(UiServices::Answer::Ok);
    WhileModal(dialog(), [&] {
        Browse(source);
        QTest::mouseClick(Ctl<QPushButton>(*dialog(), "btnOK"), Qt::LeftButton);
    });
    Find<QAction>("actFileReferPrm")->trigger();
    // The import is refused after the confirmation, and the open project is neither changed nor
    // marked modified.
    EXPECT_EQ(ShownTexts(), (QStringList{"Is reading executed?", "Type of experiment differs."}));
    EXPECT_TRUE(*w->Project().GetExperimentParameter() == before);
    EXPECT_FALSE(w->IsModified());
}

// Every way a command can end early leaves the open project, its tabs, the cursor and the
// status bar as they were; a file that does not open says why, as File > Open does.
TEST_F(ReferTest, AFailedImportChangesNothing) {
    const QString broken = root->file(QStringLiteral("broken.tmv"));
    const QString utf32 = root->file(QStringLiteral("utf32.tmv"));
    // The last argument picks the byte order: the expected messages name UTF-32LE for true here
    // and UTF-32BE for false in the browse test below.
    ASSERT_TRUE(WriteProjectWithUtf32Entry(source, utf32, root->file(QStringLiteral("unpacked")), true));
    struct Case {
        const char* what;
        std::function<void()> afterListing; // between the listing and OK
        UiServices::Answer confirm;
        QStringList shown;
    };
    // A missing file is reported before any confirmation, so the queued Ok stays unused. The later
    // cases show the confirmation first and, except after Cancel, then the reading error with the
    // path.
    const Case cases[] = {
        {"file gone", [&] { QFile::remove(broken); }, UiServices::Answer::Ok, {"File not found."}},
        {"confirmation cancelled", [] {}, UiServices::Answer::Cancel, {"Is reading executed?"}},
        {"file damaged",
         [&] {
             QFile f(broken);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("TMV but not an archive");
         },
         UiServices::Answer::Ok,
         {"Is reading executed?",
          "It failed in reading the project.\n" + broken + ": not a project archive"}},
        {"an entry in UTF-32",
         [&] {
             QFile::remove(broken);
             // QFile::copy does not overwrite an existing file, so the good copy is removed first.
             ASSERT_TRUE(QFile::copy(utf32, broken));
         },
         UiServices::Answer::Ok,
         {"Is reading executed?", "It failed in reading the project.\n" + broken +
                                      ": GENERAL.INI: the file's encoding cannot be read (it begins with "
                                      "the UTF-32LE byte-order mark)"}},
    };
    // Each pass lists a good copy of source as broken and then changes the file in afterListing
    // before OK, so only the command's own reading meets the change.
    for (const Case& c : cases) {
        // broken is removed at the end of each pass so that this copy can be made.
        ASSERT_TRUE(QFile::copy(source, broken));
        ui->messages.clear();
        // There is one answer per case, for the confirmation; any left over is cleared at the end
        // of the pass.
        ui->answers.push_back(c.confirm);
        // Tabs and the schedule count are read per case, since each case must leave them as they
        // were.
        const QStringList tabs = Tabs();
        const int schedules = w->Project().GetScheduleCount();
        WhileModal(dialog(), [&] {
            Browse(broken);
            c.afterListing();
            QTest::mouseClick(Ctl<QPushButton>(*dialog(), "btnOK"), Qt::LeftButton);
        });
        Find<QAction>("actFileReferSdl")->trigger();
        EXPECT_EQ(ShownTexts(), c.shown) << c.what;
        EXPECT_EQ(Tabs(), tabs) << c.what;
        EXPECT_EQ(w->Project().GetScheduleCount(), schedules) << c.what;
        EXPECT_FALSE(w->IsModified()) << c.what;
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << c.what;
        // The status bar must not be left in its simple-panel state.
        EXPECT_FALSE(Ctl<PanelStatusBar>(*w, "stbInformation")->SimplePanel()) << c.what;
        QFile::remove(broken);
        ui->answers.clear();
    }
}

// A damaged instruction entry is refused as a damaged INI entry is, by the dialog's listing
// and by the command when the file was damaged after it was listed: nothing is taken over.
TEST_F(ReferTest, ADamagedInstructionIsRefusedByTheListingAndTheCommand) {
    const QString damaged = root->file(QStringLiteral("damaged.tmv"));
    // damaged is source with INST.TXT replaced by the instruction in UTF-32 with a byte-order
    // mark; the expected message names UTF-32LE.
    ASSERT_TRUE(WriteProjectWithDamagedEntry(
        source, damaged, root->file(QStringLiteral("unpacked")), QStringLiteral("INST.TXT"),
        [](const QByteArray&) { return InUtf32(QStringLiteral("other instruction\r\n"), true); }));
    const QString failed = "It failed in reading the project.\n%1: INST.TXT: the file's encoding cannot be "
                           "read (it begins with the UTF-32LE byte-order mark)";
    const QString chosen = root->file(QStringLiteral("chosen.tmv"));
    ASSERT_TRUE(QFile::copy(source, chosen));
    // Set directly on the project so that a takeover would show; this does not mark the project
    // modified, which the last check relies on.
    w->Project().GetInstruction()->lines = QStringList{"own instruction"};
    const int divisions = w->Project().GetExperimentParameter()->GetSD()->divisions;
    ui->answers.push_back(UiServices::Answer::Ok);
    WhileModal(dialog(), [&] {
        Browse(damaged);
        // The listing itself refuses damaged, with the same message as the command.
        EXPECT_EQ(ShownTexts(), QStringList{failed.arg(damaged)});
        ui->messages.clear();
        Browse(chosen);
        // After the good copy chosen has been listed, it is replaced by damaged, so the failure
        // comes only when the command reads the file after the confirmation.
        ASSERT_TRUE(QFile::remove(chosen) && QFile::copy(damaged, chosen));
        QTest::mouseClick(Ctl<QPushButton>(*dialog(), "btnOK"), Qt::LeftButton);
    });
    Find<QAction>("actFileReferPrm")->trigger();
    EXPECT_EQ(ShownTexts(), (QStringList{"Is reading executed?", failed.arg(chosen)}));
    EXPECT_EQ(w->Project().GetInstruction()->lines, QStringList{"own instruction"});
    EXPECT_EQ(w->Project().GetExperimentParameter()->GetSD()->divisions, divisions) << "the parameters stay";
    EXPECT_FALSE(w->IsModified());
}

TEST_F(ReferTest, AFailedBrowseKeepsTheEarlierListing) {
    const QString damaged = root->file(QStringLiteral("damaged.tmv"));
    {
        // A file that is not an archive, closed when f goes out of scope before the dialog browses
        // to it.
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a project");
    }
    const QString utf32 = root->file(QStringLiteral("utf32.tmv"));
    // false gives the UTF-32BE mark that the expected message names.
    ASSERT_TRUE(WriteProjectWithUtf32Entry(source, utf32, root->file(QStringLiteral("unpacked")), false));
    WhileModal(dialog(), [&] {
        // source is listed first; the two failing browses then leave its path, its rows and the
        // enabled OK as they were.
        Browse(source);
        Browse(damaged);
        Browse(utf32);
        EXPECT_EQ(ShownTexts(),
                  (QStringList{"It failed in reading the project.\n" + damaged + ": not a project archive",
                               "It failed in reading the project.\n" + utf32 +
                                   ": GENERAL.INI: the file's encoding cannot be read (it begins with the "
                                   "UTF-32BE byte-order mark)"}));
        EXPECT_EQ(Ctl<QLineEdit>(*dialog(), "edtDataFile")->text(), source);
        EXPECT_EQ(Column(Ctl<StringGrid>(*dialog(), "asgdReferList"), 0),
                  (QStringList{"Questionnaire1", "Questionnaire2"}));
        EXPECT_TRUE(Ctl<QPushButton>(*dialog(), "btnOK")->isEnabled());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // Cancel, so no confirmation is asked and nothing changes.
        QTest::mouseClick(Ctl<QPushButton>(*dialog(), "btnCancel"), Qt::LeftButton);
    });
    // The questionnaire command, so the source listing shows Questionnaire1 and Questionnaire2.
    Find<QAction>("actFileReferQst")->trigger();
    EXPECT_FALSE(w->IsModified());
}

TEST_F(ReferTest, TheStimulusListReplacesTheOpenOne) {
    // Three stimuli with WAV files of their own.
    const QString other = root->file(QStringLiteral("three.tmv"));
    {
        CProject p;
        ASSERT_TRUE(p.New());
        p.SetMethod(1);
        ASSERT_TRUE(p.SetStimulusCount(3));
        for (int i = 0; i < 3; ++i) {
            const QString wav = root->file(QStringLiteral("tone%1.wav").arg(i));
            ASSERT_TRUE(WriteWav(wav, WavLayout::pcm(1, 44100, 16), PatternBytes(200, i + 1)));
            ASSERT_FALSE(p.SetStimulusFile(i, wav, false).isEmpty());
        }
        p.SetFileName(other);
        ASSERT_TRUE(p.Save());
    }
    ASSERT_GT(w->Project().GetStimuli()->GetCount(), 3) << "a new project has more stimuli";
    ui->answers.push_back(UiServices::Answer::Ok);
    WhileModal(dialog(), [&] {
        Browse(other);
        // The stimulus list shows one row, with the count 3.
        EXPECT_EQ(Column(Ctl<StringGrid>(*dialog(), "asgdReferList"), 1), QStringList{"3"});
        QTest::mouseClick(Ctl<QPushButton>(*dialog(), "btnOK"), Qt::LeftButton);
    });
    Find<QAction>("actFileReferStm")->trigger();
    const CStimuli* stimuli = w->Project().GetStimuli();
    ASSERT_EQ(stimuli->GetCount(), 3);
    EXPECT_EQ(Ctl<UpDown>(*w, "updStmNumber")->Position(), 3);
    EXPECT_EQ(Ctl<StringGrid>(*w, "asgdStimulus")->RowCount(),
              Ctl<StringGrid>(*w, "asgdStimulus")->FixedRows() + 3);
    // Each imported stimulus file must exist in the open project's work folder, as a copy of the
    // source's WAV.
    const QDir work(w->Project().GetWorkFolder());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(QFileInfo::exists(work.filePath((*stimuli)[i].fileName))) << "copy of stimulus " << i;
    EXPECT_TRUE(w->IsModified());
}

TEST_F(ReferTest, TheQuestionnaireAStoredSetAnswered) {
    ui->answers.push_back(UiServices::Answer::Ok);
    WhileModal(dialog(), [&] {
        Browse(source);
        StringGrid* list = Ctl<StringGrid>(*dialog(), "asgdReferList");
        EXPECT_EQ(Column(list, 0), (QStringList{"Questionnaire1", "Questionnaire2"}));
        EXPECT_EQ(Column(list, 1), (QStringList{"4", "2"}));
        ClickCell(list, 0, 2);
        QTest::mouseClick(Ctl<QPushButton>(*dialog(), "btnOK"), Qt::LeftButton);
    });
    Find<QAction>("actFileReferQst")->trigger();
    EXPECT_EQ(w->Project().GetQuestionnaire()->name, QStringLiteral("Asked then"));
    EXPECT_EQ(w->Project().GetQuestionnaire()->GetTermCount(), 2);
    EXPECT_EQ(Ctl<UpDown>(*w, "updQstNum")->Position(), 2);
}

TEST_F(ReferTest, TheDialogSpeaksTheActiveLanguage) {
    // The language is switched before the dialog opens, so its title, labels, buttons and grid
    // header are all checked in that language.
    TextTable::Instance().setLanguage(TextTable::Language::Japanese);
    WhileModal(dialog(), [&] {
        EXPECT_EQ(dialog()->windowTitle(), QStringLiteral("スケジュールの参照設定"));
        EXPECT_EQ(Ctl<QLabel>(*dialog(), "lblFile")->text(), QStringLiteral("参照元プロジェクトファイル"));
        EXPECT_EQ(Ctl<QPushButton>(*dialog(), "btnCancel")->text(), QStringLiteral("キャンセル"));
        EXPECT_EQ(Ctl<StringGrid>(*dialog(), "asgdReferList")->Cell(1, 0), QStringLiteral("スケジュール名"));
        QTest::mouseClick(Ctl<QPushButton>(*dialog(), "btnCancel"), Qt::LeftButton);
    });
    Find<QAction>("actFileReferSdl")->trigger();
    // Cancel asks nothing, so no message was shown.
    EXPECT_TRUE(ui->messages.empty());
}

// The Refer menu offers the stimulus list, the parameters and a schedule; the questionnaire
// import stays a command without a menu item.
TEST_F(ReferTest, TheReferMenuOffersThreeImports) {
    w->show();
    QMenu* refer = Ctl<QMenu>(*w, "mnuFileRefer");
    QStringList offered;
    // Hidden items are left out, so an action may stay in the menu without being offered.
    for (QAction* item : refer->actions())
        if (item->isVisible())
            offered << item->text();
    // Joined with | and compared as std::string, so a failure prints the whole list.
    EXPECT_EQ(offered.join(QLatin1Char('|')).toStdString(),
              "&Stimulus list ...|Experiment &parameter ...|Sche&dule ...");
    EXPECT_TRUE(Ctl<QAction>(*w, "actFileReferQst")->isEnabled()) << "the command itself stays";
}

// The parameter list shows its "No. of scales" column for SD parameters only: before
// browsing those of the open project, afterwards those of the listed one, whatever an
// earlier listing showed.
TEST_F(ReferTest, TheScalesColumnFollowsTheMethodOfWhatTheListShows) {
    // A saved project of method 0, which the list shows without a scales column.
    const QString training = root->file(QStringLiteral("training.tmv"));
    {
        CProject p;
        ASSERT_TRUE(p.New());
        p.SetMethod(0);
        p.SetFileName(training);
        ASSERT_TRUE(p.Save());
    }
    struct Case {
        const char* what;
        const char* openMethod; // the New Project command
        QString listed;         // browsed to in the dialog; none when empty
        bool shownBefore, shownAfter;
    };
    // The cases run in order and use the window's one dialog: the second and fifth start after a
    // training listing has left the column hidden.
    const Case cases[] = {
        {"SD open, first showing", "actPrjSdm", training, true, false},
        {"SD open after a training listing", "actPrjSdm", source, true, true},
        {"training open", "actPrjTrn", source, false, true},
        {"training open, training listed", "actPrjTrn", training, false, false},
        {"SD open after a training listing, nothing browsed", "actPrjSdm", QString(), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui->answers.push_back(UiServices::Answer::No); // "Save changes?" of the project left
        Find<QAction>(c.openMethod)->trigger();
        // Cleared so that an answer no prompt took cannot answer a later question.
        ui->answers.clear();
        WhileModal(dialog(), [&] {
            StringGrid* list = Ctl<StringGrid>(*dialog(), "asgdReferList");
            EXPECT_EQ(list->Cell(2, 0), QStringLiteral("No. of scales"));
            // A column counts as shown when its width is above 0.
            EXPECT_EQ(list->ColWidth(2) > 0, c.shownBefore) << "before browsing";
            if (!c.listed.isEmpty()) {
                Browse(c.listed);
                EXPECT_EQ(list->ColWidth(2) > 0, c.shownAfter) << "after browsing";
            }
            QTest::mouseClick(Ctl<QPushButton>(*dialog(), "btnCancel"), Qt::LeftButton);
        });
        Find<QAction>("actFileReferPrm")->trigger();
    }
}

// Each kind of list, in either language, shows all its columns at once, the status
// column last, with every text whole: the dialog grows for a list its usual width cuts.
TEST_F(ReferTest, EveryListedColumnIsInViewWithItsTextsWhole) {
    w->show();
    // Both languages and all four commands, including the questionnaire command that no menu item
    // offers.
    for (const auto language : {TextTable::Language::English, TextTable::Language::Japanese}) {
        TextTable::Instance().setLanguage(language);
        for (const char* command :
             {"actFileReferStm", "actFileReferSdl", "actFileReferPrm", "actFileReferQst"}) {
            SCOPED_TRACE(command);
            WhileModal(dialog(), [&] {
                EXPECT_GE(dialog()->width(), 457) << "never below its usual width";
                Browse(source);
                // Pending layouts and the dialog's growth are delivered before anything is
                // measured.
                ASSERT_TRUE(DrainPosted());
                StringGrid* list = Ctl<StringGrid>(*dialog(), "asgdReferList");
                const int last = list->ColCount() - 1;
                // The last column's right edge must lie within the viewport's width.
                EXPECT_LE(list->columnViewportPosition(last) + list->ColWidth(last),
                          list->viewport()->width())
                    << list->Cell(last, 0).toStdString() << " beyond the edge";
                const QStringList cut = TextsThatDoNotFit(dialog());
                EXPECT_TRUE(cut.isEmpty()) << cut.join(" | ").toStdString();
                // reject closes the dialog directly, with no confirmation.
                dialog()->reject();
            });
            Find<QAction>(command)->trigger();
        }
    }
}
