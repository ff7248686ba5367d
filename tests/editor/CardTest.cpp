// The stimulus card: showing a stimulus, following the list, committing and navigating,
// registering a file, and auditioning on the wave-out path.
#include "CardFixture.h"
#include "FindControl.h"
#include "LoopWatch.h"

#include "AlsaTestHome.h"
#include "BlockedReads.h"
#include "CardUnit.h"
#include "OptionIni.h"
#include "PanelStatusBar.h"
#include "TextTable.h"
#include "WavWriter.h"

#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <algorithm>

TEST_F(CardTest, ShowsTheStimulusOfTheListRowInBothLanguages) {
    ProjectWithFiles({{3, Wav("three.wav", 44100, 2.0)}, {4, Wav("four.wav", 48000, 0.5)}});
    ShowCardAt(3);
    EXPECT_TRUE(card()->windowFlags().testFlag(Qt::Tool));
    EXPECT_EQ(card()->windowTitle(), QStringLiteral("Card display:Stimulus3/10"));
    EXPECT_EQ(Ctl<QLineEdit>(*card(), "edtDataFile")->text(), files.file(QStringLiteral("three.wav")));
    // The copy's format comes from a check off the window thread.
    ASSERT_TRUE(PumpUntil([&] { return !Ctl<QLabel>(*card(), "lblFs")->text().isEmpty(); }));
    EXPECT_EQ(Ctl<QLabel>(*card(), "lblFs")->text(), QStringLiteral("44.1 [kHz]"))
        << "the rate in the unit it names";
    EXPECT_EQ(Ctl<QLabel>(*card(), "lblBit")->text(), QStringLiteral("16 [bit]"));
    EXPECT_EQ(Ctl<QLabel>(*card(), "lblTime")->text(), QStringLiteral("2.00 [sec]"));
    EXPECT_EQ(Ctl<QLabel>(*card(), "lblCh")->text(), QStringLiteral("1 [ch]"));
    EXPECT_FALSE(Ctl<QLabel>(*card(), "lblFileUpdate")->text().isEmpty());
    EXPECT_TRUE(Ctl<QPushButton>(*card(), "btnChange")->isVisible());
    EXPECT_FALSE(Ctl<QPushButton>(*card(), "btnRegist")->isVisible());
    EXPECT_TRUE(Ctl<QPushButton>(*card(), "btnListen")->isEnabled());
    EXPECT_FALSE(Ctl<QPushButton>(*card(), "btnStop")->isEnabled());
    EXPECT_FALSE(Ctl<QProgressBar>(*card(), "pgsCheck")->isVisible());
    EXPECT_FALSE(Ctl<QAction>(*w, "actStmListShowCard")->isEnabled()) << "the card is shown already";

    // The card follows the list's row; a stimulus without a file offers Register.
    ClickCell(Ctl<StringGrid>(*w, "asgdStimulus"), 2, 4);
    ASSERT_TRUE(PumpUntil([&] { return !Ctl<QLabel>(*card(), "lblFs")->text().isEmpty(); }));
    EXPECT_EQ(Ctl<QLabel>(*card(), "lblFs")->text(), QStringLiteral("48 [kHz]"));
    EXPECT_EQ(Ctl<QLabel>(*card(), "lblTime")->text(), QStringLiteral("0.50 [sec]"));
    ClickCell(Ctl<StringGrid>(*w, "asgdStimulus"), 2, 5);
    EXPECT_EQ(card()->windowTitle(), QStringLiteral("Card display:Stimulus5/10"));
    EXPECT_EQ(Ctl<QLabel>(*card(), "lblTime")->text(), QString());
    EXPECT_TRUE(Ctl<QPushButton>(*card(), "btnRegist")->isVisible());
    EXPECT_FALSE(Ctl<QPushButton>(*card(), "btnChange")->isVisible());
    EXPECT_FALSE(Ctl<QPushButton>(*card(), "btnListen")->isEnabled());
    EXPECT_FALSE(Ctl<QToolButton>(*card(), "sbtnExportWav")->isEnabled());

    Find<QAction>("mnuViewLanguageJapanese")->trigger();
    EXPECT_EQ(card()->windowTitle(), QStringLiteral("カード表示：刺激5/10"));
    EXPECT_EQ(Ctl<QPushButton>(*card(), "btnRegist")->text(), QStringLiteral("登録 ..."));
    EXPECT_EQ(Ctl<QPushButton>(*card(), "btnListen")->text(), QStringLiteral("試聴"));
    Find<QAction>("mnuViewLanguageEnglish")->trigger();
    EXPECT_EQ(Ctl<QPushButton>(*card(), "btnListen")->text(), QStringLiteral("Play"));
    EXPECT_EQ(Ctl<QLabel>(*card(), "lblDataFile")->text(), QStringLiteral("Data file"));

    // The pin keeps the card above other windows, and lets it go again.
    Click(Ctl<QToolButton>(*card(), "sbtnUnFixWin"));
    EXPECT_TRUE(card()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(Ctl<QToolButton>(*card(), "sbtnFixWin")->isVisible());
    EXPECT_FALSE(Ctl<QToolButton>(*card(), "sbtnUnFixWin")->isVisible());
    Click(Ctl<QToolButton>(*card(), "sbtnFixWin"));
    EXPECT_FALSE(card()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(Ctl<QToolButton>(*card(), "sbtnUnFixWin")->isVisible());
}

// A project opened or made while the card is shown replaces what the card shows: a later
// commit must not carry the old project's file into the new one.
// A copy on a drive that stopped answering costs the card its format lines while the
// check is out, never the window its answer: the list and a test run select stimuli here.
TEST_F(CardTest, ACopyThatDoesNotAnswerLeavesTheWindowAnswering) {
    ProjectWithFiles({{3, Wav("three.wav", 44100, 2.0)}, {4, Wav("four.wav", 48000, 0.5)}});
    ShowCardAt(3);
    ASSERT_TRUE(PumpUntil([&] { return !Ctl<QLabel>(*card(), "lblFs")->text().isEmpty(); }));
    tamvik_test::BlockedReads gate(tamvik_test::InFolder(w->Project().GetWorkFolder()));
    tamvik_test::LoopWatch loop;
    ClickCell(Ctl<StringGrid>(*w, "asgdStimulus"), 2, 4);
    ASSERT_TRUE(PumpUntil([&] { return gate.Held() > 0; }));
    EXPECT_EQ(card()->windowTitle(), QStringLiteral("Card display:Stimulus4/10"));
    EXPECT_TRUE(Ctl<QLabel>(*card(), "lblFs")->text().isEmpty()) << "the lines of another copy";
    // Back to the stimulus whose check answered: its lines come back; the late answer of
    // the stuck one changes nothing there.
    ClickCell(Ctl<StringGrid>(*w, "asgdStimulus"), 2, 3);
    gate.Release();
    EXPECT_LT(loop.LongestMs(), 1000) << "the window's event loop waited for the drive";
    ASSERT_TRUE(
        PumpUntil([&] { return Ctl<QLabel>(*card(), "lblFs")->text() == QStringLiteral("44.1 [kHz]"); }));
    ASSERT_TRUE(PumpUntil([&] { return gate.Held() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(Ctl<QLabel>(*card(), "lblFs")->text(), QStringLiteral("44.1 [kHz]"));
    EXPECT_FALSE(gate.Expired());
}

TEST_F(CardTest, ANewProjectReplacesWhatTheCardShows) {
    ProjectWithFiles({{1, Wav("one.wav", 44100, 0.1)}});
    ShowCardAt(1);
    ASSERT_FALSE(Ctl<QLineEdit>(*card(), "edtDataFile")->text().isEmpty());
    NewProject(1);
    EXPECT_TRUE(Ctl<QLineEdit>(*card(), "edtDataFile")->text().isEmpty());
    EXPECT_TRUE(Ctl<QPushButton>(*card(), "btnRegist")->isVisible());
    EXPECT_EQ(card()->windowTitle(), QStringLiteral("Card display:Stimulus1/10"));
    Click(Ctl<QToolButton>(*card(), "sbtnNext"));
    ASSERT_TRUE(WaitTitle(QStringLiteral("Card display:Stimulus2/10")));
    EXPECT_TRUE((*w->Project().GetStimuli())[0].fileName.isEmpty());
    EXPECT_TRUE(Ctl<StringGrid>(*w, "asgdStimulus")->Cell(1, 1).isEmpty());
}

TEST_F(CardTest, NavigationCommitsTheStimulusShownAndMoves) {
    ProjectWithFiles({});
    ShowCardAt(3);
    Ctl<QLineEdit>(*card(), "edtComment")->setText(QStringLiteral("third"));
    Click(Ctl<QToolButton>(*card(), "sbtnNext"));
    ASSERT_TRUE(WaitTitle(QStringLiteral("Card display:Stimulus4/10")));
    EXPECT_EQ((*w->Project().GetStimuli())[2].comment, QStringLiteral("third"));
    EXPECT_EQ(Ctl<StringGrid>(*w, "asgdStimulus")->Cell(2, 3), QStringLiteral("third"));
    EXPECT_EQ(Ctl<StringGrid>(*w, "asgdStimulus")->Row(), 4);
    EXPECT_TRUE(w->IsModified());

    // Enter in the comment stores it without moving.
    Ctl<QLineEdit>(*card(), "edtComment")->setFocus();
    Ctl<QLineEdit>(*card(), "edtComment")->setText(QStringLiteral("fourth"));
    QTest::keyClick(Ctl<QLineEdit>(*card(), "edtComment"), Qt::Key_Return);
    ASSERT_TRUE(
        PumpUntil([&] { return (*w->Project().GetStimuli())[3].comment == QLatin1String("fourth"); }));
    EXPECT_EQ(card()->windowTitle(), QStringLiteral("Card display:Stimulus4/10"));

    // Keys move like the buttons; the buttons say where the card can go.
    struct Case {
        Qt::Key key;
        int number;
        bool back, forward;
    };
    const Case cases[] = {{Qt::Key_End, 10, true, false},
                          {Qt::Key_PageUp, 9, true, true},
                          {Qt::Key_Home, 1, false, true},
                          {Qt::Key_Down, 2, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        QTest::keyClick(Ctl<QLineEdit>(*card(), "edtComment"), c.key);
        ASSERT_TRUE(WaitTitle(QStringLiteral("Card display:Stimulus%1/10").arg(c.number)));
        EXPECT_EQ(Ctl<StringGrid>(*w, "asgdStimulus")->Row(), c.number);
        EXPECT_EQ(Ctl<QToolButton>(*card(), "sbtnFirst")->isEnabled(), c.back);
        EXPECT_EQ(Ctl<QToolButton>(*card(), "sbtnPrevious")->isEnabled(), c.back);
        EXPECT_EQ(Ctl<QToolButton>(*card(), "sbtnNext")->isEnabled(), c.forward);
        EXPECT_EQ(Ctl<QToolButton>(*card(), "sbtnLast")->isEnabled(), c.forward);
    }

    TypeCount(Ctl<CountEdit>(*w, "edtStmNumber"), QStringLiteral("1"));
    EXPECT_EQ(card()->windowTitle(), QStringLiteral("Card display:Stimulus1/1"));
    for (QToolButton* b : {Ctl<QToolButton>(*card(), "sbtnFirst"), Ctl<QToolButton>(*card(), "sbtnPrevious"),
                           Ctl<QToolButton>(*card(), "sbtnNext"), Ctl<QToolButton>(*card(), "sbtnLast")})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
}

// The card's new file is copied while the window answers: a long copy shows the list's
// progress box, whose Cancel leaves the stimulus, the list and the work folder as they were.
TEST_F(CardTest, ALongCopyFromTheCardShowsTheBoxAndItsCancelRegistersNothing) {
    const QString big = files.file(QStringLiteral("big.wav"));
    ASSERT_TRUE(WriteWav(big, WavLayout::pcm(2, 44100, 16), PatternBytes(3 * 1024 * 1024)));
    ProjectWithFiles({});
    ShowCardAt(2);
    w->outputDevice().AssumeFormats({{44100, 2}});
    w->Stimuli().SetCopyProgressDelay(0); // every copy counts as long here
    CancelCopyBox answer;
    ui->fileNames.push_back(big);
    Click(Ctl<QPushButton>(*card(), "btnRegist"));
    ASSERT_TRUE(PumpUntil([&] { return !answer.title.isEmpty() && !w->Stimuli().Copying(); }));
    EXPECT_EQ(answer.title, QStringLiteral("Update stimulus file..."));
    EXPECT_TRUE((*w->Project().GetStimuli())[1].fileName.isEmpty()) << "a cancelled copy registers nothing";
    EXPECT_EQ(Ctl<StringGrid>(*w, "asgdStimulus")->Cell(1, 2), QString());
    EXPECT_TRUE(
        QDir(w->Project().GetWorkFolder()).entryList({QStringLiteral("STM*")}, QDir::Files).isEmpty());
    EXPECT_TRUE(Ctl<QPushButton>(*card(), "btnRegist")->isEnabled()) << "the card is the user's again";
}

TEST_F(CardTest, RegisterChecksTheFileAndTheListShowsWhatIsRegistered) {
    const QString high = Wav("high.wav", 96000, 0.1);
    const QString good = Wav("good.wav", 44100, 0.1);
    ProjectWithFiles({});
    ShowCardAt(2);
    w->outputDevice().AssumeFormats({{44100, 2}, {48000, 2}});
    // A stimulus without a file starts where projects are kept, then where the last file was.
    const QString library = files.file(QStringLiteral("library"));
    ASSERT_TRUE(QDir().mkpath(library));
    ASSERT_TRUE(SaveOptionSettings(library, QString(), QString(), QString(), QStringLiteral("0"), QString(),
                                   QString()));

    ui->fileNames.push_back(high);
    Click(Ctl<QPushButton>(*card(), "btnRegist"));
    EXPECT_EQ(ui->fileDialogStarts.last(), library + QLatin1Char('/'));
    // The file's header is read off the window thread.
    ASSERT_TRUE(PumpUntil([&] { return !ShownTexts().isEmpty(); }));
    EXPECT_EQ(ShownTexts(), QStringList{"It cannot play back this file."});
    ASSERT_TRUE(DrainPosted());
    EXPECT_TRUE((*w->Project().GetStimuli())[1].fileName.isEmpty());
    EXPECT_TRUE(Ctl<QLineEdit>(*card(), "edtDataFile")->text().isEmpty());

    // Enter in the path field commits only a path that names a file.
    Ctl<QLineEdit>(*card(), "edtDataFile")->setText(files.file(QStringLiteral("gone.wav")));
    QTest::keyClick(Ctl<QLineEdit>(*card(), "edtDataFile"), Qt::Key_Return);
    EXPECT_EQ(ShownTexts(), (QStringList{"It cannot play back this file.", "File not found."}));
    Ctl<QLineEdit>(*card(), "edtDataFile")->clear();

    ui->messages.clear();
    ui->fileNames.push_back(good);
    Click(Ctl<QPushButton>(*card(), "btnRegist"));
    EXPECT_EQ(ui->fileDialogStarts.last(), QFileInfo(high).absolutePath() + QLatin1Char('/'));
    ASSERT_TRUE(PumpUntil([&] { return !(*w->Project().GetStimuli())[1].fileName.isEmpty(); }));
    EXPECT_EQ(Ctl<StringGrid>(*w, "asgdStimulus")->Cell(1, 2), QStringLiteral("good.wav"));
    ASSERT_TRUE(PumpUntil([&] { return Ctl<QPushButton>(*card(), "btnChange")->isVisible(); }));
    EXPECT_FALSE(Ctl<QPushButton>(*card(), "btnRegist")->isVisible());
    EXPECT_TRUE(Ctl<QPushButton>(*card(), "btnListen")->isEnabled());
    EXPECT_TRUE(PumpUntil([&] {
        return Ctl<QLabel>(*card(), "lblTime")->text() == QStringLiteral("0.10 [sec]");
    })) << Ctl<QLabel>(*card(), "lblTime")->text().toStdString();
    EXPECT_TRUE(ui->messages.empty());

    // A dropped file that cannot be registered leaves the registered one in the list.
    Ctl<QLineEdit>(*card(), "edtComment")->setText(QStringLiteral("dropped"));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(files.file(QStringLiteral("missing.wav")))});
    // Qt hands the drop to the widget that took the drag's entry.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(card(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(card(), &drop);
    ASSERT_TRUE(
        PumpUntil([&] { return (*w->Project().GetStimuli())[1].comment == QLatin1String("dropped"); }));
    EXPECT_EQ(Ctl<QLineEdit>(*card(), "edtDataFile")->text(), good);
    EXPECT_EQ(Ctl<StringGrid>(*w, "asgdStimulus")->Cell(1, 2), QStringLiteral("good.wav"));
    EXPECT_EQ((*w->Project().GetStimuli())[1].orgFileName, good);
    EXPECT_TRUE(Ctl<QPushButton>(*card(), "btnChange")->isVisible());
}

TEST_F(CardTest, AuditionOnTheWaveOutPlayerShowsProgressAndEnds) {
    ASSERT_TRUE(w->outputDevice().UsesWaveOut()) << "no low-latency driver in this test";
    ProjectWithFiles({{1, Wav("one.wav", 44100, 0.5, 2)}});
    ShowCardAt(1);
    Click(Ctl<QPushButton>(*card(), "btnListen"));
    // The file device takes the samples as fast as they come: the playing state is seen
    // right after the click, and the end soon after.
    EXPECT_TRUE(card()->Playing());
    EXPECT_TRUE(Ctl<QProgressBar>(*card(), "pgsCheck")->isVisible());
    EXPECT_TRUE(Ctl<QPushButton>(*card(), "btnStop")->isEnabled());
    EXPECT_FALSE(Ctl<QPushButton>(*card(), "btnListen")->isEnabled());
    EXPECT_FALSE(Ctl<QToolButton>(*card(), "sbtnNext")->isEnabled());
    ASSERT_TRUE(PumpUntil([&] { return !card()->Playing(); })) << ShownTexts().join(" | ").toStdString();
    EXPECT_TRUE(PumpUntil([&] { return !w->Run().cardPlaying; }));
    EXPECT_FALSE(Ctl<QProgressBar>(*card(), "pgsCheck")->isVisible());
    EXPECT_TRUE(Ctl<QPushButton>(*card(), "btnListen")->isEnabled());
    EXPECT_FALSE(Ctl<QPushButton>(*card(), "btnStop")->isEnabled());
    EXPECT_TRUE(Ctl<QToolButton>(*card(), "sbtnNext")->isEnabled());
    EXPECT_TRUE(ui->messages.empty()) << ShownTexts().join(" | ").toStdString();
    EXPECT_GE(QFileInfo(alsa->defaultFile()).size(), 44100 / 2 * 4) << "the samples reached the device";
}

// The card takes a file without asking the device, but a header that no output can play
// is refused with its cause when the card commits it.
TEST_F(CardTest, ADroppedFileWhoseHeaderCannotPlayIsRefusedWithItsCause) {
    ProjectWithFiles({});
    ShowCardAt(2);
    WavLayout misaligned = WavLayout::pcm(2, 44100, 16);
    misaligned.blockAlign = 0;
    const QString bad = files.file(QStringLiteral("align.wav"));
    ASSERT_TRUE(WriteWav(bad, misaligned, PatternBytes(400)));

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(bad)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(card(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(card(), &drop);
    ASSERT_TRUE(PumpUntil([&] { return !ui->messages.empty(); })) << "the refusal is told";
    EXPECT_EQ(ShownTexts(), QStringList{"This device cannot play \"align.wav\".\n"
                                        "Its block align is 0 bytes, but 2 channels of 16 bits take 4."});
    EXPECT_TRUE((*w->Project().GetStimuli())[1].fileName.isEmpty()) << "the file was registered";
    EXPECT_TRUE(Ctl<StringGrid>(*w, "asgdStimulus")->Cell(1, 2).isEmpty());
    EXPECT_TRUE(Ctl<QPushButton>(*card(), "btnRegist")->isVisible());
}

// Register for a stimulus without a file, Change for one with a file where the rights allow
// it, never both: whichever decides last, the list showing a stimulus or a log-in.
TEST_F(CardTest, OffersRegisterOrChangeWhicheverDecidesLast) {
    LogInWithFullRights();
    ProjectWithFiles({{1, Wav("one.wav", 44100, 0.2)}});
    ShowCardAt(2);
    const auto offered = [&] {
        QStringList shown;
        for (const char* name : {"btnRegist", "btnChange"})
            if (Ctl<QPushButton>(*card(), name)->isVisible())
                shown << QString::fromLatin1(name);
        return shown.join(QLatin1Char(' ')).toStdString();
    };
    EXPECT_EQ(offered(), "btnRegist");
    ChangeOptions([](TfrmOption*) { return true; }); // OK logs in again, with full rights
    ASSERT_TRUE(w->Online().FullUser());
    EXPECT_EQ(offered(), "btnRegist") << "after the log-in";
    Click(Ctl<QToolButton>(*card(), "sbtnPrevious"));
    ASSERT_TRUE(WaitTitle(QStringLiteral("Card display:Stimulus1/10")));
    EXPECT_EQ(offered(), "btnChange");
    Click(Ctl<QToolButton>(*card(), "sbtnNext"));
    ASSERT_TRUE(WaitTitle(QStringLiteral("Card display:Stimulus2/10")));
    EXPECT_EQ(offered(), "btnRegist");
}

// The main window holds the card for an audition or a test run, a save and a copy, each
// on its own: in whatever order they end, the card neither plays, edits nor takes a drop
// until the last has ended.
TEST_F(CardTest, TheCardStaysHeldUntilTheLastOfItsHoldsEnds) {
    ProjectWithFiles({{1, Wav("one.wav", 44100, 0.2)}});
    ShowCardAt(1);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(files.file(QStringLiteral("other.wav")))});
    const auto free = [&] {
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(card(), &enter);
        const bool taken = enter.isAccepted();
        const bool listen = Ctl<QPushButton>(*card(), "btnListen")->isEnabled();
        const bool register_ = Ctl<QPushButton>(*card(), "btnRegist")->isEnabled();
        const bool comment = Ctl<QLineEdit>(*card(), "edtComment")->isEnabled();
        EXPECT_TRUE(taken == listen && listen == register_ && register_ == comment)
            << "drop " << taken << ", listen " << listen << ", register " << register_ << ", comment "
            << comment;
        return listen;
    };
    ASSERT_TRUE(free());
    const CommandHold holds[] = {CommandHold::Busy, CommandHold::Saving, CommandHold::Waiting};
    const char* const names[] = {"run", "save", "copy"};
    int order[] = {0, 1, 2};
    do {
        std::string ended;
        for (CommandHold why : holds)
            card()->SetOwnerBusy(why, true);
        for (int i = 0; i < 3; ++i) {
            card()->SetOwnerBusy(holds[order[i]], false);
            ended += std::string(" ") + names[order[i]];
            EXPECT_EQ(free(), i == 2) << "after" << ended;
        }
    } while (std::next_permutation(std::begin(order), std::end(order)));
}
