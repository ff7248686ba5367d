// The stimulus list driven as a user does: WAV files dropped from the desktop, the row
// commands, clearing, select all and the in-place comment edit.
#include "EditorFixture.h"
#include "FindControl.h"
#include "LoopWatch.h"
#include "SaveProject.h"
#include "StallMidFile.h"

#include "AlsaTestHome.h"
#include "ArchiveEntries.h"
#include "BlockedReads.h"
#include "BlockedWrites.h"
#include "CardUnit.h"
#include "CountEditor.h"
#include "UserEdits.h"
#include "WavWriter.h"

#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build also checks for undefined behaviour; a report ends the run, so the
// test that caused it fails instead of passing with the report scrolled by.
extern "C" const char* __ubsan_default_options() {
    return "halt_on_error=1:print_stacktrace=1";
}
#endif

class StimulusEditingTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        NewProject(0);
        w->outputDevice().AssumeFormats({{44100, 2}});
    }

    QString Wav(const QString& name, uint32_t rate = 44100) {
        const QString path = files.file(name);
        EXPECT_TRUE(WriteWav(path, WavLayout::pcm(1, rate, 16), PatternBytes(400)));
        return path;
    }

    // Drags the files from the desktop into the list over the heading of column col, on to
    // (col, row), and lets go there; returns whether the list took the drop.
    bool Drop(const QStringList& paths, int col, int row) {
        StringGrid* grid = Ctl<StringGrid>(*w, "asgdStimulus");
        grid->scrollTo(grid->model()->index(row, col));
        return DragAlong(*Files(paths), {CellPoint(grid, col, 0), CellPoint(grid, col, row)});
    }

    static std::unique_ptr<QMimeData> Files(const QStringList& paths) {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls << QUrl::fromLocalFile(p);
        data->setUrls(urls);
        return data;
    }

    // Delivers a drop of files on (1, row) and returns as the drop's step does, with its
    // copies still running.
    bool DropStep(const QStringList& paths, int row) {
        auto data = Files(paths);
        StringGrid* grid = Ctl<StringGrid>(*w, "asgdStimulus");
        const QPoint at = grid->visualRect(grid->model()->index(row, 1)).center();
        QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grid->viewport(), &enter);
        QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(grid->viewport(), &drop);
        return drop.isAccepted();
    }

    QString FileCell(int row) const { return Ctl<StringGrid>(*w, "asgdStimulus")->Cell(1, row); }
    const CStimulus& Stimulus(int number) const { return (*w->Project().GetStimuli())[number - 1]; }

    TestDir files;
};

TEST_F(StimulusEditingTest, DroppedFilesFillTheEmptyRowsFromTheDropRowOn) {
    ASSERT_TRUE(Drop({Wav("a.wav")}, 1, 2));
    ASSERT_TRUE(Drop({Wav("b.wav")}, 1, 4));
    ASSERT_EQ(FileCell(2), QStringLiteral("a.wav"));
    ASSERT_EQ(FileCell(4), QStringLiteral("b.wav"));
    SaveProjectAs(*w, *ui, root->file("saved.tmv"));

    ASSERT_TRUE(Drop({Wav("c.wav"), Wav("d.wav"), Wav("e.wav")}, 1, 2));
    EXPECT_EQ(FileCell(3), QStringLiteral("c.wav"));
    EXPECT_EQ(FileCell(5), QStringLiteral("d.wav"));
    EXPECT_EQ(FileCell(6), QStringLiteral("e.wav"));
    EXPECT_EQ(Stimulus(6).orgFileName, files.file("e.wav"));
    EXPECT_TRUE(QFileInfo::exists(w->Project().GetWorkFolder() + Stimulus(6).fileName));
    EXPECT_EQ(FileCell(2), QStringLiteral("a.wav")) << "a registered stimulus is never overwritten";
    EXPECT_TRUE(w->IsModified());
    EXPECT_TRUE(ui->messages.empty());

    // Only the file column of data rows takes files.
    EXPECT_FALSE(Drop({Wav("f.wav")}, 2, 7));
    EXPECT_FALSE(Drop({Wav("f.wav")}, 0, 7));
    EXPECT_EQ(FileCell(7), QString());
}

// A drag from the desktop comes in over whatever lies in its way: the list takes it from
// its first point on and decides where the pointer is when it moves and when it is let go.
TEST_F(StimulusEditingTest, FilesDraggedInOverAnyCellAreTakenOnTheFileCellTheyAreLetGoOn) {
    StringGrid* grid = Ctl<StringGrid>(*w, "asgdStimulus");
    const struct {
        const char* entry;
        int col;
        int row;
    } entries[] = {{"the file column's heading", 1, 0},
                   {"the comment column", 2, 5},
                   {"a row heading", 0, 5},
                   {"the corner", 0, 0}};
    int row = 1;
    for (const auto& e : entries) {
        const QString name = QStringLiteral("s%1.wav").arg(row);
        EXPECT_TRUE(DragAlong(*Files({Wav(name)}), {CellPoint(grid, e.col, e.row), CellPoint(grid, 2, row),
                                                    CellPoint(grid, 1, row)}))
            << "entering over " << e.entry;
        EXPECT_EQ(FileCell(row), name) << "entering over " << e.entry;
        ++row;
    }

    // Over a file cell on the way, let go over a comment: refused, nothing registered.
    EXPECT_FALSE(DragAlong(*Files({Wav("late.wav")}),
                           {CellPoint(grid, 1, 0), CellPoint(grid, 1, 6), CellPoint(grid, 2, 6)}));
    EXPECT_EQ(FileCell(6), QString());
    EXPECT_EQ(w->Project().GetStimuli()->GetCount(), 10);
    EXPECT_TRUE((*w->Project().GetStimuli())[5].fileName.isEmpty());

    // In a list scrolled down, the headings stay in view above the rows; the drag comes in
    // over them.
    TypeCount(Ctl<CountEdit>(*w, "edtStmNumber"), QStringLiteral("200"));
    QCoreApplication::processEvents(); // the grid lays its new rows out
    grid->scrollTo(grid->model()->index(grid->RowCount() - 1, 1));
    const int far = grid->rowAt(grid->viewport()->height() / 2);
    ASSERT_GT(far, 50);
    const QPoint heading = grid->viewport()->mapTo(
        w.get(), QPoint(grid->visualRect(grid->model()->index(far, 1)).center().x(), 2));
    ASSERT_NE(w->childAt(heading), grid->viewport()) << "the heading is kept in view over the rows";
    EXPECT_FALSE(DragAlong(*Files({Wav("far.wav")}), {heading})) << "a heading takes no files";
    EXPECT_TRUE(
        DragAlong(*Files({Wav("far.wav")}), {heading, CellPoint(grid, 0, far), CellPoint(grid, 1, far)}));
    EXPECT_EQ(FileCell(far), QStringLiteral("far.wav"));
    EXPECT_EQ(FileCell(grid->rowAt(2)), QString()) << "the row under the heading got nothing";
}

TEST_F(StimulusEditingTest, OtherFilesAreSkippedAndUnplayableOnesReported) {
    const QString text = files.file("notes.txt");
    QFile(text).open(QIODevice::WriteOnly);
    ASSERT_TRUE(Drop({text, Wav("rate48.wav", 48000), Wav("ok.wav")}, 1, 1));
    EXPECT_EQ(ShownTexts(),
              QStringList{"This device cannot play \"rate48.wav\".\n"
                          "The output device \"default\" does not play the file's sample rate, "
                          "48000 Hz.\nChoose another output device in Tools > Option Settings > Play."});
    EXPECT_EQ(FileCell(1), QStringLiteral("ok.wav"));
    EXPECT_EQ(FileCell(2), QString());

    // The largest rate a header can hold is named as it stands there.
    ui->messages.clear();
    ASSERT_TRUE(Drop({Wav("huge.wav", 0xFFFFFFFFu)}, 1, 2));
    EXPECT_EQ(ShownTexts().join(QString()).count(QStringLiteral(" 4294967295 Hz")), 1)
        << ShownTexts().join(" | ").toStdString();
    EXPECT_FALSE(ShownTexts().join(QString()).contains(QStringLiteral("-1 Hz")));
    EXPECT_EQ(FileCell(2), QString());

    ui->messages.clear();
    TextTable::Instance().setLanguage(TextTable::Language::Japanese);
    ASSERT_TRUE(Drop({Wav("rate48.wav", 48000)}, 1, 1));
    EXPECT_EQ(ShownHeadlines(),
              QStringList{QStringLiteral("\"rate48.wav\" はこのデバイスでは再生できません。")});
}

// A drop of files from a drive that stopped answering: their checks wait side by side,
// so the drop costs one bound for them all while the window answers; the files that
// answer go in, and the others are named together with the cause. Dropped again while
// their reads are still out, they are answered at once, with no further read waiting.
TEST_F(StimulusEditingTest, ADropFromAFolderThatDoesNotAnswerWaitsOnceAndNamesEachFile) {
    TestDir drive;
    QStringList stalled;
    for (const char* name : {"s1.wav", "s2.wav", "s3.wav", "s4.wav"}) {
        stalled << drive.file(QString::fromLatin1(name));
        ASSERT_TRUE(WriteWav(stalled.last(), WavLayout::pcm(1, 44100, 16), PatternBytes(400)));
    }
    const QString ok1 = Wav("ok1.wav"), ok2 = Wav("ok2.wav");
    tamvik_test::BlockedReads blocked(tamvik_test::InFolder(drive.path()));
    ASSERT_TRUE(DropStep({stalled[0], ok1, stalled[1], stalled[2], ok2, stalled[3]}, 1));
    EXPECT_TRUE(PumpUntil([&] { return blocked.Held() == 4 && w->Stimuli().Copying(); }))
        << "the window was held while the files were checked one after another";
    ASSERT_TRUE(PumpUntil([&] { return !w->Stimuli().Copying(); }));
    const QString told =
        QStringLiteral("This device cannot play \"s1.wav\", \"s2.wav\", \"s3.wav\", \"s4.wav\".\n"
                       "Its reads do not return: the disk or network drive that holds it does "
                       "not answer.");
    EXPECT_EQ(ShownTexts(), QStringList{told});
    EXPECT_EQ(FileCell(1), QStringLiteral("ok1.wav"));
    EXPECT_EQ(FileCell(2), QStringLiteral("ok2.wav"));
    EXPECT_EQ(FileCell(3), QString());

    ui->messages.clear();
    ASSERT_TRUE(DropStep(stalled, 3));
    ASSERT_TRUE(PumpUntil([&] { return !w->Stimuli().Copying(); }));
    EXPECT_EQ(ShownTexts(), QStringList{told});
    EXPECT_EQ(blocked.Held(), 4) << "a file whose read is still out was read again";
    EXPECT_EQ(FileCell(3), QString());
}

// Listen on several stimuli whose drive stopped answering: their checks wait together,
// and every one of them is named as the list shows it, not only the first.
TEST_F(StimulusEditingTest, ListenOnStimuliThatDoNotAnswerNamesEachOfThem) {
    ASSERT_TRUE(Drop({Wav("a.wav"), Wav("b.wav"), Wav("c.wav")}, 1, 1));
    ui->messages.clear();
    tamvik_test::BlockedReads blocked(tamvik_test::InFolder(w->Project().GetWorkFolder()));
    StringGrid* list = Ctl<StringGrid>(*w, "asgdStimulus");
    ClickCell(list, 1, 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      list->visualRect(list->model()->index(3, 1)).center());
    Trigger(Ctl<QAction>(*w, "actStmListListen"));
    ASSERT_TRUE(PumpUntil([&] { return !w->audition().IsChecking(); }));
    EXPECT_EQ(ShownTexts(),
              QStringList{QStringLiteral("This device cannot play stimulus 1 \"a.wav\", stimulus 2 "
                                         "\"b.wav\", stimulus 3 \"c.wav\".\nIts reads do not return: "
                                         "the disk or network drive that holds it does not answer.")})
        << ShownTexts().join(" | ").toStdString();
    EXPECT_EQ(blocked.HeldFiles(), 3);
}

// Files whose header no output can play are refused at the drop with their cause; the
// other files of the drop go in.
TEST_F(StimulusEditingTest, FilesWhoseHeaderCannotPlayAreRefusedWithTheCause) {
    const auto stereo = [this](const char* name, WavLayout layout) {
        const QString path = files.file(QString::fromLatin1(name));
        EXPECT_TRUE(WriteWav(path, layout, PatternBytes(400)));
        return path;
    };
    WavLayout misaligned = WavLayout::pcm(2, 44100, 16);
    misaligned.blockAlign = 0;
    WavLayout cutShort = WavLayout::extensible(2, 44100, 16, WavLayout::SubFormat::Pcm);
    cutShort.fmtChunkSize = 18;
    const QString align = stereo("align.wav", misaligned);
    ASSERT_TRUE(
        Drop({align, stereo("sub.wav", WavLayout::extensible(2, 44100, 16, WavLayout::SubFormat::Other)),
              stereo("short.wav", cutShort), Wav("ok.wav")},
             1, 1));
    EXPECT_EQ(ShownTexts(),
              (QStringList{"This device cannot play \"align.wav\".\n"
                           "Its block align is 0 bytes, but 2 channels of 16 bits take 4.",
                           "This device cannot play \"sub.wav\".\n"
                           "Its sample format, 0xFFFE {12345678-0000-0010-8000-00AA00389B71}, is neither PCM "
                           "nor IEEE float.",
                           "This device cannot play \"short.wav\".\n"
                           "Its format chunk holds 18 bytes; its format needs 40."}));
    EXPECT_EQ(FileCell(1), QStringLiteral("ok.wav"));
    EXPECT_EQ(FileCell(2), QString()) << "no refused file is registered";
    EXPECT_EQ(w->Project().GetStimuli()->GetCount(), 10);

    ui->messages.clear();
    TextTable::Instance().setLanguage(TextTable::Language::Japanese);
    ASSERT_TRUE(Drop({align}, 1, 2));
    EXPECT_EQ(ShownTexts(), QStringList{QStringLiteral("\"align.wav\" はこのデバイスでは再生できません。\n"
                                                       "ブロックアラインが 0 バイトですが、16 ビット 2 "
                                                       "チャンネルのフレームは 4 バイトです。")});
    EXPECT_EQ(FileCell(2), QString());
}

// A WAV whose data chunk holds no frame would play for no time, and a trial with it would
// end without a sound: the list's drop and the card's refuse it with its cause.
TEST_F(StimulusEditingTest, AFileWithoutFramesIsRefusedAtTheListAndAtTheCard) {
    const QString empty = files.file(QStringLiteral("empty.wav"));
    ASSERT_TRUE(WriteWav(empty, WavLayout::pcm(1, 44100, 16), {}));
    const QString told = QStringLiteral("This device cannot play \"empty.wav\".\n"
                                        "Its data chunk holds no sample frame (0 bytes): there is nothing "
                                        "to play.");
    ASSERT_TRUE(Drop({empty, Wav("ok.wav")}, 1, 1));
    EXPECT_EQ(ShownTexts(), QStringList{told});
    EXPECT_EQ(FileCell(1), QStringLiteral("ok.wav"));
    EXPECT_EQ(FileCell(2), QString());

    ui->messages.clear();
    ClickCell(Ctl<StringGrid>(*w, "asgdStimulus"), 2, 2);
    Trigger(Ctl<QAction>(*w, "actStmListShowCard"));
    auto* card = w->findChild<QWidget*>(QStringLiteral("frmCard"));
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(card));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(empty)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(card, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(card, &drop);
    ASSERT_TRUE(PumpUntil([&] { return !ui->messages.empty(); })) << "the refusal is told";
    EXPECT_EQ(ShownTexts(), QStringList{told});
    EXPECT_TRUE(Stimulus(2).fileName.isEmpty()) << "the card registered it";
    EXPECT_EQ(FileCell(2), QString());
}

// 8-bit files play on wave-out: the drop takes them, and the audition hands the device
// their unsigned samples byte for byte.
class StimulusWaveOutTest : public StimulusEditingTest {
protected:
    // ALSA's "default" is a file that receives every byte played.
    void BeforeWindow() override { alsa = std::make_unique<AlsaTestHome>(); }
    std::unique_ptr<AlsaTestHome> alsa;
};

TEST_F(StimulusWaveOutTest, EightBitFilesAreTakenAndPlayedByteForByte) {
    ASSERT_TRUE(w->outputDevice().UsesWaveOut());
    const std::vector<uint8_t> samples = PatternBytes(44100 / 4 + 1, 5);
    const QString u8 = files.file(QStringLiteral("u8.wav"));
    ASSERT_TRUE(WriteWav(u8, WavLayout::pcm(1, 44100, 8), samples));
    ASSERT_TRUE(Drop({u8}, 1, 1));
    EXPECT_EQ(ShownTexts(), QStringList());
    ASSERT_EQ(FileCell(1), QStringLiteral("u8.wav"));

    StringGrid* list = Ctl<StringGrid>(*w, "asgdStimulus");
    ClickCell(list, 1, 1);
    Trigger(Ctl<QAction>(*w, "actStmListListen"));
    ASSERT_TRUE(PumpUntil([&] { return QFileInfo(alsa->defaultFile()).size() >= qint64(samples.size()); }))
        << ShownTexts().join(" | ").toStdString();
    ASSERT_TRUE(PumpUntil([&] { return !w->audition().IsBusy(); }));
    EXPECT_EQ(ShownTexts(), QStringList());
    QFile played(alsa->defaultFile());
    ASSERT_TRUE(played.open(QIODevice::ReadOnly));
    const QByteArray bytes = played.readAll();
    EXPECT_TRUE(bytes == QByteArray(reinterpret_cast<const char*>(samples.data()), qsizetype(samples.size())))
        << "the device got " << bytes.size() << " bytes, not the data chunk's " << samples.size();
}

// The low-latency library takes no 8-bit samples: there such a file is refused at the drop,
// with the device as the cause.
TEST_F(StimulusEditingTest, EightBitFilesAreRefusedOnTheLowLatencyPathWithTheDevice) {
    struct DriversGuard {
        QByteArray old = qgetenv("VANTREL_DRIVERS");
        ~DriversGuard() { qputenv("VANTREL_DRIVERS", old); }
    } guard;
    const QString registry = files.file(QStringLiteral("drivers.ini"));
    {
        QFile ini(registry);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Null Device]\nclsid=vantrel.null\npath=" VANTREL_NULL_PLUGIN
                  "\ndescription=Null Device\noutputs=2\noutputTypes=16\nrates=44100\nperiod=512\n");
    }
    qputenv("VANTREL_DRIVERS", registry.toLocal8Bit());
    w.reset();
    MakeWindow();
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    for (int c = 1; c < Ctl<StringGrid>(*w, "asgdStimulus")->ColCount(); ++c)
        Ctl<StringGrid>(*w, "asgdStimulus")->SetColWidth(c, 120);
    NewProject(0);
    ASSERT_FALSE(w->outputDevice().UsesWaveOut());
    ASSERT_EQ(w->outputDevice().Selection().deviceFormats.count(44100), 1u);

    const QString u8 = files.file(QStringLiteral("u8.wav"));
    ASSERT_TRUE(WriteWav(u8, WavLayout::pcm(1, 44100, 8), PatternBytes(400)));
    ASSERT_TRUE(Drop({u8, Wav("ok.wav")}, 1, 1));
    EXPECT_EQ(ShownTexts(), QStringList{"This device cannot play \"u8.wav\".\n"
                                        "The output device \"Null Device\" takes no samples of 8 bits.\n"
                                        "Choose another output device in Tools > Option Settings > Play."});
    EXPECT_EQ(FileCell(1), QStringLiteral("ok.wav"));
    EXPECT_EQ(FileCell(2), QString());
}

TEST_F(StimulusEditingTest, AFullListGrowsOnlyAfterOneQuestion) {
    TypeCount(Ctl<CountEdit>(*w, "edtStmNumber"), QStringLiteral("2"));
    ASSERT_TRUE(Drop({Wav("a.wav"), Wav("b.wav")}, 1, 1));
    ASSERT_TRUE(ui->messages.empty());

    ui->answers = {UiServices::Answer::No};
    ASSERT_TRUE(Drop({Wav("c.wav"), Wav("d.wav")}, 1, 2));
    EXPECT_EQ(ShownTexts(),
              QStringList{"The empty cell of the stimulus list is not enough.\r\nIs the number of "
                          "stimuli increased?"});
    EXPECT_EQ(w->Project().GetStimuli()->GetCount(), 2) << "No leaves the list as it was";
    EXPECT_EQ(Ctl<StringGrid>(*w, "asgdStimulus")->RowCount(), 3);

    ui->messages.clear();
    ui->answers = {UiServices::Answer::Yes};
    ASSERT_TRUE(Drop({Wav("c.wav"), Wav("d.wav")}, 1, 2));
    EXPECT_EQ(ui->messages.size(), 1u) << "asked once per drop";
    EXPECT_EQ(w->Project().GetStimuli()->GetCount(), 4);
    EXPECT_EQ(Ctl<UpDown>(*w, "updStmNumber")->Position(), 4);
    EXPECT_EQ(Ctl<CountEdit>(*w, "edtStmNumber")->text(), QStringLiteral("4"));
    EXPECT_EQ(FileCell(3), QStringLiteral("c.wav"));
    EXPECT_EQ(FileCell(4), QStringLiteral("d.wav"));
    EXPECT_EQ(Ctl<StringGrid>(*w, "asgdStimulus")->Cell(0, 4), QStringLiteral("Stimulus4"));
}

TEST_F(StimulusEditingTest, InsertAndDeleteRowsMoveStimuliWithTheirFilesAndComments) {
    ASSERT_TRUE(Drop({Wav("a.wav"), Wav("b.wav")}, 1, 1));
    Ctl<StringGrid>(*w, "asgdStimulus")->SetCell(2, 2, QStringLiteral("second"));
    ClickCell(Ctl<StringGrid>(*w, "asgdStimulus"), 1, 1);
    Trigger(Ctl<QAction>(*w, "actStmListInsRow"));
    EXPECT_EQ(w->Project().GetStimuli()->GetCount(), 11);
    EXPECT_EQ(Ctl<CountEdit>(*w, "edtStmNumber")->text(), QStringLiteral("11"));
    EXPECT_EQ(FileCell(1), QString());
    EXPECT_EQ(FileCell(2), QStringLiteral("a.wav"));
    EXPECT_EQ(FileCell(3), QStringLiteral("b.wav"));
    EXPECT_EQ(Ctl<StringGrid>(*w, "asgdStimulus")->Cell(2, 3), QStringLiteral("second"));
    EXPECT_EQ(Stimulus(3).comment, QStringLiteral("second"));

    Trigger(Ctl<QAction>(*w, "actStmListDelRow"));
    EXPECT_EQ(w->Project().GetStimuli()->GetCount(), 10);
    EXPECT_EQ(FileCell(1), QStringLiteral("a.wav"));

    TypeCount(Ctl<CountEdit>(*w, "edtStmNumber"), QStringLiteral("1"));
    EXPECT_FALSE(Ctl<QAction>(*w, "actStmListDelRow")->isEnabled()) << "the only stimulus stays";
    Ctl<QAction>(*w, "actStmListDelRow")->setEnabled(true); // a stale menu item still refuses
    Ctl<QAction>(*w, "actStmListDelRow")->trigger();
    EXPECT_EQ(ShownTexts(), QStringList{"When the number of stimuli is one, it cannot delete."});
    EXPECT_EQ(w->Project().GetStimuli()->GetCount(), 1);
}

// Each way a stimulus loses or changes its file, then Save: the saved project (the file an
// upload sends) and the work folder hold exactly the copies the list names, each the copy
// of its own source.
TEST_F(StimulusEditingTest, ASavedProjectHoldsExactlyTheCopiesItsListNames) {
    const QString changed = files.file(QStringLiteral("changed.wav"));
    ASSERT_TRUE(WriteWav(changed, WavLayout::pcm(1, 44100, 16), PatternBytes(900)));
    StringGrid* grid = Ctl<StringGrid>(*w, "asgdStimulus");
    struct Case {
        const char* way;
        int named; // copies the list names afterwards
        std::function<void()> act;
    };
    const Case cases[] = {
        {"DeleteRow", 4,
         [&] {
             ClickCell(grid, 1, 2);
             Trigger(Ctl<QAction>(*w, "actStmListDelRow"));
         }},
        {"Clear", 4,
         [&] {
             ClickCell(grid, 1, 2);
             Trigger(Ctl<QAction>(*w, "actStmListClear"));
         }},
        {"LowerCount", 3, [&] { TypeCount(Ctl<CountEdit>(*w, "edtStmNumber"), QStringLiteral("3")); }},
        {"CardChange", 5,
         [&] {
             ClickCell(grid, 2, 2);
             Trigger(Ctl<QAction>(*w, "actStmListShowCard"));
             auto* card = w->findChild<TfrmCard*>(QStringLiteral("frmCard"));
             ui->fileNames.push_back(changed);
             QTest::mouseClick(Ctl<QPushButton>(*card, "btnChange"), Qt::LeftButton);
             ASSERT_TRUE(
                 PumpUntil([&] { return Stimulus(2).orgFileName == changed && !w->Stimuli().Copying(); }));
             card->hide();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        NewProject(0);
        ASSERT_TRUE(Drop({Wav("a.wav"), Wav("b.wav"), Wav("c.wav"), Wav("d.wav"), Wav("e.wav")}, 1, 1));
        w->Project().GetGeneral()->title = QStringLiteral("study"); // Save asks for none
        const QString path = root->file(QLatin1String(c.way) + QStringLiteral(".tmv"));
        SaveProjectAs(*w, *ui, path);
        c.act();
        Trigger(Ctl<QAction>(*w, "actFileSavePrj"));
        ASSERT_TRUE(SaveEnded(*w));
        ASSERT_FALSE(w->IsModified());

        QStringList named;
        for (const CStimulus& s : w->Project().GetStimuli()->Items())
            if (!s.fileName.isEmpty())
                named << s.fileName;
        named.sort();
        EXPECT_EQ(named.size(), c.named);
        std::vector<TMVARCHIVEFILEINFO> entries;
        QStringList packed = ArchiveEntryNames(path, &entries).filter(QStringLiteral(".WAV"));
        packed.sort();
        EXPECT_EQ(packed, named);
        EXPECT_EQ(
            QDir(w->Project().GetWorkFolder()).entryList({QStringLiteral("*.WAV")}, QDir::Files, QDir::Name),
            named);
        for (const TMVARCHIVEFILEINFO& e : entries) {
            for (const CStimulus& s : w->Project().GetStimuli()->Items()) {
                if (CTmvFile::EntryName(e) == s.fileName) {
                    EXPECT_EQ(e.size, QFileInfo(s.orgFileName).size()) << s.fileName.toStdString();
                }
            }
        }
    }
}

TEST_F(StimulusEditingTest, InsertIsRefusedAtTheCountEditorsMaximum) {
    TypeCount(Ctl<CountEdit>(*w, "edtStmNumber"), QStringLiteral("200"));
    ClickCell(Ctl<StringGrid>(*w, "asgdStimulus"), 1, 5);
    EXPECT_FALSE(Ctl<QAction>(*w, "actStmListInsRow")->isEnabled());
    Ctl<QAction>(*w, "actStmListInsRow")->setEnabled(true);
    Ctl<QAction>(*w, "actStmListInsRow")->trigger();
    EXPECT_EQ(w->Project().GetStimuli()->GetCount(), 200);
    EXPECT_EQ(Ctl<StringGrid>(*w, "asgdStimulus")->RowCount(), 201);
}

TEST_F(StimulusEditingTest, ClearRemovesRegistrationsOnlyWhenTheFileColumnIsSelected) {
    ASSERT_TRUE(Drop({Wav("a.wav"), Wav("b.wav")}, 1, 1));
    const QString copy = w->Project().GetWorkFolder() + Stimulus(1).fileName;
    for (int row : {1, 2})
        Ctl<StringGrid>(*w, "asgdStimulus")->SetCell(2, row, QStringLiteral("note%1").arg(row));
    w->Stimuli().StoreStimulusComments();
    Ctl<StringGrid>(*w, "asgdStimulus")->setFocus();

    Ctl<StringGrid>(*w, "asgdStimulus")->SetSelection(QRect(QPoint(2, 2), QPoint(2, 2)));
    Trigger(Ctl<QAction>(*w, "actStmListClear"));
    EXPECT_EQ(FileCell(2), QStringLiteral("b.wav"));
    EXPECT_EQ(Stimulus(2).comment, QString());
    EXPECT_TRUE(w->Stimuli().UndoAvailable());

    Ctl<StringGrid>(*w, "asgdStimulus")->SetSelection(QRect(QPoint(1, 1), QPoint(2, 1)));
    Trigger(Ctl<QAction>(*w, "actStmListClear"));
    EXPECT_EQ(FileCell(1), QString());
    EXPECT_EQ(Stimulus(1).fileName, QString());
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_FALSE(w->Stimuli().UndoAvailable()) << "a removed file cannot be undone";

    Trigger(Ctl<QAction>(*w, "actStmListSelectAll"));
    EXPECT_EQ(Ctl<StringGrid>(*w, "asgdStimulus")->Selection(), QRect(QPoint(1, 1), QPoint(2, 10)));
}

TEST_F(StimulusEditingTest, CommentsAreTypedInPlaceAndEscapeKeepsTheOldText) {
    StringGrid* grid = Ctl<StringGrid>(*w, "asgdStimulus");
    ClickCell(grid, 2, 3);
    QTest::keyClicks(nullptr, QStringLiteral("bright"));
    auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(grid->model()->index(3, 2)));
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(Ctl<CountEdit>(*w, "edtStmNumber")->isEnabled())
        << "the count waits while a comment is edited";
    PressEnter(editor);
    EXPECT_EQ(grid->Cell(2, 3), QStringLiteral("bright"));
    EXPECT_EQ(Stimulus(3).comment, QStringLiteral("bright"));
    EXPECT_TRUE(Ctl<CountEdit>(*w, "edtStmNumber")->isEnabled());

    QTest::keyClicks(nullptr, QStringLiteral("dull"));
    editor = qobject_cast<QLineEdit*>(grid->indexWidget(grid->model()->index(3, 2)));
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(grid->Cell(2, 3), QStringLiteral("bright"));

    ClickCell(grid, 1, 4);
    QTest::keyClicks(nullptr, QStringLiteral("x"));
    EXPECT_EQ(grid->indexWidget(grid->model()->index(4, 1)), nullptr) << "file names are not typed";
}

// The copies of a drop run while the window answers: a message posted as the drop begins
// is handled by the window's loop once the drop's step has returned, while the copy goes
// on, and the list takes each file as its copy is done.
TEST_F(StimulusEditingTest, TheWindowAnswersWhileADropCopies) {
    w->Stimuli().SetCopyProgressDelay(0); // every copy counts as long here
    const QString big = files.file("big.wav");
    ASSERT_TRUE(WriteWav(big, WavLayout::pcm(2, 44100, 16), PatternBytes(3 * 1024 * 1024)));
    bool inDropStep = false;
    bool handled = false;
    bool handledInStep = false;
    bool handledWhileCopying = false;
    QString firstCell = QStringLiteral("unset");
    QMetaObject::invokeMethod(
        w.get(),
        [&] {
            handled = true;
            handledInStep = inDropStep;
            handledWhileCopying = w->Stimuli().Copying();
            firstCell = FileCell(1);
        },
        Qt::QueuedConnection);
    const QString next = Wav("next.wav");
    inDropStep = true;
    ASSERT_TRUE(DropStep({big, next}, 1));
    inDropStep = false;
    EXPECT_FALSE(handled) << "the drop's step ran the window's messages itself";
    ASSERT_TRUE(PumpUntil([&] { return handled; }));
    EXPECT_FALSE(handledInStep);
    EXPECT_TRUE(handledWhileCopying) << "the message waited for the copy";
    EXPECT_EQ(firstCell, QString()) << "a file is listed only once its copy is done";
    ASSERT_TRUE(PumpUntil([&] { return !w->Stimuli().Copying(); }));
    EXPECT_EQ(FileCell(1), QStringLiteral("big.wav"));
    EXPECT_EQ(FileCell(2), QStringLiteral("next.wav"));
    EXPECT_EQ(QFileInfo(w->Project().GetWorkFolder() + Stimulus(1).fileName).size(), QFileInfo(big).size());
}

TEST_F(StimulusEditingTest, ALongCopyShowsItsProgressAndCanBeCancelled) {
    w->Stimuli().SetCopyProgressDelay(0); // every copy counts as long here
    const QString big = files.file("big.wav");
    ASSERT_TRUE(WriteWav(big, WavLayout::pcm(2, 44100, 16), PatternBytes(3 * 1024 * 1024)));
    CancelCopyBox answer;
    ASSERT_TRUE(Drop({big, Wav("next.wav")}, 1, 1));
    EXPECT_EQ(answer.title, QStringLiteral("Update stimulus file..."));
    EXPECT_EQ(FileCell(1), QString());
    EXPECT_EQ(Stimulus(1).fileName, QString()) << "a cancelled copy registers nothing";
    EXPECT_EQ(FileCell(2), QString()) << "and ends the drop";
    EXPECT_EQ(w->Project().GetStimuli()->GetCount(), 10);
    const QStringList left = QDir(w->Project().GetWorkFolder()).entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : left)
        EXPECT_FALSE(name.startsWith(QLatin1String("STM")) || name.contains(QLatin1String(".part")))
            << "left in the work folder: " << name.toStdString();
    EXPECT_TRUE(Ctl<QAction>(*w, "actFileOpenPrj")->isEnabled()) << "the window's commands come back";
}

// The window closed while a drop copies: the copy stops first, so the project's work
// folder goes whole and nothing is written after it.
TEST_F(StimulusEditingTest, AWindowClosedWhileADropCopiesLeavesNoWorkFolderBehind) {
    w->Stimuli().SetCopyProgressDelay(60 * 1000); // no box: the window itself is closed
    const QString big = files.file("big.wav");
    ASSERT_TRUE(WriteWav(big, WavLayout::pcm(2, 44100, 16), PatternBytes(3 * 1024 * 1024)));
    const QString folder = w->Project().GetWorkFolder();
    ASSERT_TRUE(DropStep({big, Wav("next.wav")}, 1));
    ASSERT_TRUE(w->Stimuli().Copying());
    ui->answers.push_back(UiServices::Answer::No); // the changes are not saved
    EXPECT_TRUE(w->close());
    EXPECT_FALSE(w->Stimuli().Copying());
    EXPECT_FALSE(QFileInfo::exists(folder)) << "the work folder stays with a copy in it";
    ASSERT_TRUE(DrainPosted());
}

// The window closed while a copy waits on a drive that stopped answering part way through
// the file: a drop from that drive, and an export whose source read stalls. The close
// neither waits for the drive nor leaves the copy's partial file behind once the drive
// answers again, and a copy given up puts nothing in place.
enum class StalledCopy { Drop, Export };

void PrintTo(StalledCopy copy, std::ostream* os) {
    *os << (copy == StalledCopy::Drop ? "a drop" : "an export");
}

class StalledCopyCloseTest : public StimulusEditingTest, public ::testing::WithParamInterface<StalledCopy> {};

TEST_P(StalledCopyCloseTest, TheWindowClosesAtOnceAndTheCopyLeavesNothing) {
    using Copy = StalledCopy;
    const Copy copy = GetParam();
    {
        w->Stimuli().SetCopyProgressDelay(60 * 1000); // no box: the window itself is closed
        TestDir drive;
        TestDir out;
        const QString big = drive.file(QStringLiteral("big.wav"));
        ASSERT_TRUE(WriteWav(big, WavLayout::pcm(2, 44100, 16), PatternBytes(3 * 1024 * 1024)));
        QString stalled = big;
        if (copy == Copy::Export) {
            ASSERT_FALSE(w->Project().SetStimulusFile(0, big, false).isEmpty());
            ReopenProject();
            stalled = w->Project().GetWorkFolder() + (*w->Project().GetStimuli())[0].fileName;
        }
        const QString folder = w->Project().GetWorkFolder();
        // The first MiB goes; the next read waits for the drive.
        tamvik_test::StallMidFile drive_([stalled](const QString& path) { return path == stalled; },
                                         1024 * 1024, tamvik_test::kHang);
        if (copy == Copy::Drop) {
            ASSERT_TRUE(DropStep({big}, 1));
        } else {
            ClickCell(Ctl<StringGrid>(*w, "asgdStimulus"), 1, 1);
            ui->fileNames = {out.path()};
            Trigger(Ctl<QAction>(*w, "actStmListExportWav"));
        }
        ASSERT_TRUE(PumpUntil([&] { return drive_.Stalled(); }));
        ASSERT_TRUE(w->Stimuli().Copying());
        if (w->IsModified())
            ui->answers.push_back(UiServices::Answer::No);
        tamvik_test::LoopWatch loop;
        EXPECT_TRUE(w->close());
        EXPECT_LT(loop.LongestMs(), 1000) << "the close waited on the drive";
        EXPECT_FALSE(w->Stimuli().Copying());
        EXPECT_FALSE(QFileInfo::exists(folder)) << "the work folder stays with a copy in it";

        drive_.Release();
        // The given-up copy ends by itself: its partial file goes, nothing takes its place.
        const auto left = [&] {
            return QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        };
        if (copy == Copy::Export) {
            EXPECT_TRUE(PumpUntil([&] { return left().isEmpty(); })) << left().join(' ').toStdString();
        }
        ASSERT_TRUE(DrainPosted());
        EXPECT_FALSE(QFileInfo::exists(folder)) << "the given-up copy wrote into the closed project";
        QStringList said = ShownTexts();
        said.removeIf(
            [](const QString& text) { return text.startsWith(QStringLiteral("Project is changed.")); });
        EXPECT_TRUE(said.isEmpty()) << "besides the save question: " << said.join('|').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Copies, StalledCopyCloseTest,
                         ::testing::Values(StalledCopy::Drop, StalledCopy::Export),
                         [](const ::testing::TestParamInfo<StalledCopy>& info) {
                             return std::string(info.param == StalledCopy::Drop ? "Drop" : "Export");
                         });

// A close the user takes back (Cancel to saving the changes) leaves the drop copying: it
// goes on and takes its file.
TEST_F(StimulusEditingTest, ACloseTakenBackLeavesTheDropCopying) {
    w->Stimuli().SetCopyProgressDelay(60 * 1000);
    const QString big = files.file("big.wav");
    ASSERT_TRUE(WriteWav(big, WavLayout::pcm(2, 44100, 16), PatternBytes(3 * 1024 * 1024)));
    ASSERT_TRUE(DropStep({big, Wav("next.wav")}, 1));
    ASSERT_TRUE(w->Stimuli().Copying());
    // The files are checked first; the project changes as the first copy begins.
    ASSERT_TRUE(PumpUntil([&] { return w->IsModified(); }));
    ui->answers.push_back(UiServices::Answer::Cancel);
    EXPECT_FALSE(w->close());
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_TRUE(ui->messages[0].text.startsWith(QStringLiteral("Project is changed.")))
        << "the save question";
    ASSERT_TRUE(PumpUntil([&] { return !w->Stimuli().Copying(); }));
    EXPECT_EQ(FileCell(1), QStringLiteral("big.wav"));
    EXPECT_EQ(FileCell(2), QStringLiteral("next.wav"));
}

TEST_F(StimulusEditingTest, ALineFeedNeverGoesIntoACommentAndAnEditEndsTheSwitch) {
    StringGrid* grid = Ctl<StringGrid>(*w, "asgdStimulus");
    ClickCell(grid, 2, 2);
    QTest::keyClicks(nullptr, QStringLiteral("ab"));
    auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(grid->model()->index(2, 2)));
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
    QCoreApplication::processEvents();
    ASSERT_EQ(grid->indexWidget(grid->model()->index(2, 2)), editor) << "Ctrl+Enter does not end the edit";
    EXPECT_EQ(editor->text(), QStringLiteral("ab"));
    PressEnter(editor);
    EXPECT_EQ(Stimulus(2).comment, QStringLiteral("ab"));
    EXPECT_FALSE(grid->Editing()) << "the switch goes off with the edit";

    // A typed key turns it on again and opens the editor with that key.
    ClickCell(grid, 2, 3);
    QTest::keyClicks(nullptr, QStringLiteral("c"));
    editor = qobject_cast<QLineEdit*>(grid->indexWidget(grid->model()->index(3, 2)));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("c"));
    PressEnter(editor);
}

TEST_F(StimulusEditingTest, ADoubleClickOnACommentAsksTheServiceWhoMayEdit) {
    LogInWithFullRights();
    StringGrid* grid = Ctl<StringGrid>(*w, "asgdStimulus");
    w->Online().SetFullUser(false); // the switch is off, as after an edit
    const auto doubleClick = [&](int row) {
        const QPoint at = grid->visualRect(grid->model()->index(row, 2)).center();
        // The second press of a double click arrives as the double-click event.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        // The service's reply decides.
        EXPECT_TRUE(PumpUntil([&] { return !w->IsWaiting(); }));
        QCoreApplication::processEvents();
        return qobject_cast<QLineEdit*>(grid->indexWidget(grid->model()->index(row, 2)));
    };
    QLineEdit* editor = doubleClick(2);
    EXPECT_EQ(service->Count("userAuth"), 1u);
    ASSERT_NE(editor, nullptr) << "a full user edits";
    PressEnter(editor);

    service->SetReply("userAuth", "API_RESULT=0,USER_AUTH=1");
    EXPECT_EQ(doubleClick(3), nullptr) << "a restricted user does not";
    EXPECT_EQ(service->Count("userAuth"), 2u);
    EXPECT_FALSE(grid->Editing());
    EXPECT_TRUE(ui->messages.empty());
}

// The window taken apart while a comment is typed: its controls still get events (it is
// deactivated and hidden) once its own members are gone, and nothing of the window may be
// reached from them then. The sanitizer build reports such a reach.
TEST_F(StimulusEditingTest, AWindowTakenApartWhileACommentIsTypedReachesNothingOfIt) {
    ASSERT_TRUE(Drop({Wav("a.wav")}, 1, 1));
    ClickCell(Ctl<StringGrid>(*w, "asgdStimulus"), 2, 1);
    QTest::keyClicks(nullptr, QStringLiteral("half"));
    ASSERT_TRUE(Ctl<StringGrid>(*w, "asgdStimulus")->IsEditorOpen());
    ClickCell(Ctl<StringGrid>(*w, "asgdSchedule"), 1, 1);
    ClickCell(Ctl<StringGrid>(*w, "asgdStimulus"), 2, 2);
    QTest::keyClicks(nullptr, QStringLiteral("typed"));
    ASSERT_TRUE(Ctl<StringGrid>(*w, "asgdStimulus")->IsEditorOpen());
    w.reset();
}

// The list's commands are offered the moment the list has the keyboard and the selection
// allows them, and taken back when the keyboard goes elsewhere: nothing waits for a poll.
TEST_F(StimulusEditingTest, TheListsCommandsFollowTheKeyboardAndTheSelectionAtOnce) {
    ASSERT_TRUE(Drop({Wav("a.wav")}, 1, 1));
    StringGrid* list = Ctl<StringGrid>(*w, "asgdStimulus");
    const auto offered = [this](const char* name) { return Ctl<QAction>(*w, name)->isEnabled(); };
    ClickCell(Ctl<StringGrid>(*w, "asgdSchedule"), 2, 1);
    EXPECT_FALSE(offered("actStmListSelectAll"));
    EXPECT_FALSE(offered("actStmListClear"));

    ClickCell(list, 1, 1);
    EXPECT_TRUE(offered("actStmListSelectAll"));
    EXPECT_TRUE(offered("actStmListClear"));
    EXPECT_TRUE(offered("actStmListListen")) << "a registered file is selected";
    EXPECT_TRUE(offered("actStmListExportWav"));
    ClickCell(list, 1, 2);
    EXPECT_FALSE(offered("actStmListListen")) << "stimulus 2 has no file";
    EXPECT_FALSE(offered("actStmListExportWav"));

    ClickCell(Ctl<StringGrid>(*w, "asgdSchedule"), 2, 1);
    EXPECT_FALSE(offered("actStmListSelectAll")) << "the list no longer has the keyboard";
    EXPECT_FALSE(offered("actStmListClear"));
}

// A save packs the work folder's copies as they are: while it runs, a drop on the list, a
// smaller count and the card's new file wait, a file the card took just before the save
// included, and all come back once the save has ended.
TEST_F(StimulusEditingTest, ASaveHoldsEveryWayAFileComesInUntilItEnds) {
    const QString path = files.file(QStringLiteral("held.tmv"));
    w->Project().GetGeneral()->title = QStringLiteral("Held");
    SaveProjectAs(*w, *ui, path);
    StringGrid* grid = Ctl<StringGrid>(*w, "asgdStimulus");
    ClickCell(grid, 2, 2);
    Trigger(Ctl<QAction>(*w, "actStmListShowCard"));
    auto* card = w->findChild<TfrmCard*>(QStringLiteral("frmCard"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(card));
    const QString dropped = Wav("dropped.wav");
    const auto dropOnCard = [&] {
        auto data = Files({dropped});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(card, &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(card, &drop);
        return enter.isAccepted();
    };
    EditTheProject(*w);
    // Dropped on the card as the save starts: the card's commit comes during the save.
    ASSERT_TRUE(dropOnCard());

    tamvik_test::BlockedWrites gate(path);
    Trigger(Ctl<QAction>(*w, "actFileSavePrj"));
    ASSERT_TRUE(w->IsSaving());
    EXPECT_FALSE(Ctl<CountEdit>(*w, "edtStmNumber")->isEnabled()) << "a smaller count drops copies";
    EXPECT_FALSE(Ctl<UpDown>(*w, "updStmNumber")->isEnabled());
    ASSERT_TRUE(DrainPosted());
    EXPECT_FALSE(w->Stimuli().Copying()) << "the card's file is copied during the save";
    EXPECT_TRUE(Stimulus(2).fileName.isEmpty());

    EXPECT_FALSE(Drop({dropped}, 1, 3)) << "the list takes a drag during the save";
    DropStep({dropped}, 3);
    EXPECT_FALSE(w->Stimuli().Copying()) << "the list copies a drop during the save";
    EXPECT_FALSE(Ctl<QPushButton>(*card, "btnRegist")->isEnabled());
    EXPECT_FALSE(dropOnCard()) << "the card takes a drop during the save";
    ASSERT_TRUE(DrainPosted());
    EXPECT_FALSE(w->Stimuli().Copying());
    EXPECT_TRUE(Stimulus(2).fileName.isEmpty());

    gate.Release();
    ASSERT_TRUE(SaveEnded(*w));
    EXPECT_TRUE(Ctl<CountEdit>(*w, "edtStmNumber")->isEnabled());
    EXPECT_TRUE(Ctl<QPushButton>(*card, "btnRegist")->isEnabled());
    ASSERT_TRUE(Drop({dropped}, 1, 3));
    ASSERT_TRUE(PumpUntil([&] { return !w->Stimuli().Copying(); }));
    EXPECT_EQ(FileCell(3), QStringLiteral("dropped.wav"));
}
