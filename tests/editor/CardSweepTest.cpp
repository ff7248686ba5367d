// Every command of the stimulus card in each state a user reaches it in: each one offered
// there must do something the user sees, unless it is known to have nothing to do.
#include "CommandSweep.h"
#include "EditorFixture.h"

#include "AlsaTestHome.h"
#include "Audition.h"
#include "CardUnit.h"
#include "Cproject.h"
#include "WavWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <cstdlib>
#include <fstream>
#include <iostream>

using command_sweep::Command;

namespace {

// The stimulus the card shows.
enum class Stimulus {
    File,          // a registered file
    NoFile,        // no file registered yet
    MissingSource, // registered, but the file it came from is gone
    MissingCopy    // registered, but the project's own copy of it is gone
};

// What plays when the sweep starts, on the null driver of the low-latency path.
enum class Playing {
    Nothing,
    Card,      // the card's own audition of its stimulus
    MainWindow // the list's audition of the stimulus, started in the main window
};

struct CardState {
    const char* name;
    Stimulus stimulus;
    int number = 3;     // the stimulus shown, of ten
    QStringList silent; // offered commands that rightly do nothing the user sees
    Playing playing = Playing::Nothing;
};

void PrintTo(const CardState& s, std::ostream* os) {
    *os << s.name;
}

} // namespace

class CardSweepTest : public EditorTest, public ::testing::WithParamInterface<CardState> {
protected:
    // Auditions play to ALSA's "default", which this configuration makes a silent file.
    void BeforeWindow() override { alsa = std::make_unique<AlsaTestHome>(); }

    void SetUp() override {
        EditorTest::SetUp();
        ui.reset();
        sweepUi = new command_sweep::SweepUi;
        ui.reset(sweepUi);
        std::ofstream(files.file(QStringLiteral("drivers.ini")).toStdString())
            << "[Null Device]\nclsid=vantrel.null\npath=" VANTREL_NULL_PLUGIN
               "\ndescription=Null Device\noutputs=2\noutputTypes=16\nrates=44100\nperiod=512\n";
    }

    void TearDown() override {
        StopAndClose();
        EditorTest::TearDown();
        ::unsetenv("VANTREL_DRIVERS");
    }

    // What the window plays is stopped as the user stops it, and the window closed as the
    // user closes it: a window taken down meanwhile leaves the driver playing on its own.
    void StopAndClose() {
        if (!w)
            return;
        auto* stop = w->findChild<QToolButton*>(QStringLiteral("sbtnStop"));
        if (stop && stop->isEnabled()) {
            stop->click();
            EXPECT_TRUE(PumpUntil([&] { return !w->audition().IsBusy(); }));
        }
        if (TfrmCard* card = Card(); card && card->Playing())
            card->close();
        w->close();
    }

    TfrmCard* Card() const { return w ? w->findChild<TfrmCard*>(QStringLiteral("frmCard")) : nullptr; }

    // A new main window with a training project of ten stimuli, the one of the state with
    // a file as the state says, and its card shown through the list's command.
    TfrmCard* Build(const CardState& s) {
        StopAndClose();
        w.reset();
        // A playback lasts while the sweep runs only on a device that keeps time; the
        // wave-out test device takes the samples as fast as they come.
        if (s.playing == Playing::Nothing)
            ::unsetenv("VANTREL_DRIVERS");
        else
            ::setenv("VANTREL_DRIVERS", files.file(QStringLiteral("drivers.ini")).toLocal8Bit().constData(),
                     1);
        MakeWindow();
        w->show();
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w.get()))
            return nullptr;
        // Chosen each time: a window made after another keeps the device that one stored.
        if (s.playing != Playing::Nothing) {
            ChooseOutputDevice(QStringLiteral("Null Device"));
            if (w->outputDevice().Selection().soundDeviceName != QLatin1String("Null Device"))
                return nullptr;
        }
        NewProject(0);
        if (s.stimulus != Stimulus::NoFile) {
            const QString source = files.file(QStringLiteral("s%1.wav").arg(++made));
            // A tenth of a second, or half a minute to play through the sweep.
            const size_t frames = s.playing == Playing::Nothing ? 4410 : 44100 * 30;
            if (!WriteWav(source, WavLayout::pcm(1, 44100, 16), PatternBytes(frames * 2)) ||
                w->Project().SetStimulusFile(s.number - 1, source, false).isEmpty())
                return nullptr;
            if (s.stimulus == Stimulus::MissingSource)
                QFile::remove(source);
            if (s.stimulus == Stimulus::MissingCopy)
                QFile::remove(w->Project().GetWorkFolder() +
                              (*w->Project().GetStimuli())[s.number - 1].fileName);
        }
        w->Stimuli().ShowStimulusList();
        auto* grid = Ctl<StringGrid>(*w, "asgdStimulus");
        for (int c = 1; c < grid->ColCount(); ++c)
            if (grid->ColWidth(c) < 40)
                grid->SetColWidth(c, 120);
        ClickCell(grid, 2, s.number);
        Ctl<QAction>(*w, "actStmListShowCard")->trigger();
        TfrmCard* card = Card();
        if (!card || !QTest::qWaitForWindowExposed(card))
            return nullptr;
        card->activateWindow();
        Ctl<QLineEdit>(*card, "edtComment")->setFocus();
        if (s.playing == Playing::Card) {
            QTest::mouseClick(Ctl<QPushButton>(*card, "btnListen"), Qt::LeftButton);
            if (!PumpUntil([&] { return w->Run().cardPlaying; }))
                return nullptr;
        } else if (s.playing == Playing::MainWindow) {
            // The user goes back to the list and plays its row from there.
            w->activateWindow();
            if (!QTest::qWaitForWindowActive(w.get())) {
                ADD_FAILURE() << "no active";
                return nullptr;
            }
            ClickCell(grid, 2, s.number);
            if (!PumpUntil([&] { return Ctl<QAction>(*w, "actStmListListen")->isEnabled(); })) {
                ADD_FAILURE() << "listen off";
                return nullptr;
            }
            Ctl<QAction>(*w, "actStmListListen")->trigger();
            // The audition itself, not the check of its files before it.
            if (!PumpUntil([&] {
                    return !w->audition().IsChecking() && w->audition().SequencerState() != 0 &&
                           !Ctl<QPushButton>(*card, "btnRegist")->isEnabled();
                }))
                return nullptr;
        }
        sweepUi->messages.clear();
        return DrainPosted() ? card : nullptr;
    }

    // Everything a user can use on the card: its buttons, the keys that move through the
    // list (the keys of the navigation buttons, offered as the buttons are), Enter in the
    // comment and in the path field, and the close box of its title bar.
    static std::vector<Command> Commands(QWidget& window) {
        auto& card = static_cast<TfrmCard&>(window);
        std::vector<Command> commands;
        for (QAbstractButton* b : card.findChildren<QAbstractButton*>())
            if (!b->objectName().isEmpty())
                commands.push_back({b->objectName(), [b] { return b->isVisible() && b->isEnabled(); },
                                    [b] { QTest::mouseClick(b, Qt::LeftButton); }, b->objectName()});
        const std::pair<const char*, Qt::Key> keys[] = {
            {"PageUp", Qt::Key_PageUp}, {"Up", Qt::Key_Up},     {"PageDown", Qt::Key_PageDown},
            {"Down", Qt::Key_Down},     {"Home", Qt::Key_Home}, {"End", Qt::Key_End}};
        for (const auto& [name, key] : keys) {
            QToolButton* button =
                key == Qt::Key_PageUp || key == Qt::Key_Up       ? Ctl<QToolButton>(card, "sbtnPrevious")
                : key == Qt::Key_PageDown || key == Qt::Key_Down ? Ctl<QToolButton>(card, "sbtnNext")
                : key == Qt::Key_Home                            ? Ctl<QToolButton>(card, "sbtnFirst")
                                                                 : Ctl<QToolButton>(card, "sbtnLast");
            QLineEdit* comment = Ctl<QLineEdit>(card, "edtComment");
            const Qt::Key k = key;
            commands.push_back({QStringLiteral("key/") + QLatin1String(name),
                                [button, comment] { return comment->isEnabled() && button->isEnabled(); },
                                [comment, k] { QTest::keyClick(comment, k); },
                                {}});
        }
        for (QLineEdit* field : {Ctl<QLineEdit>(card, "edtComment"), Ctl<QLineEdit>(card, "edtDataFile")})
            commands.push_back({QStringLiteral("Return/") + field->objectName(),
                                [field] { return field->isVisible() && field->isEnabled(); },
                                [field] { QTest::keyClick(field, Qt::Key_Return); },
                                {}});
        commands.push_back(
            {QStringLiteral("close"), [&card] { return card.isVisible(); }, [&card] { card.close(); }, {}});
        return commands;
    }

    // What the user sees outside the card: the dialogs answered, the card's title, the
    // list's row, the project's stimuli and what reached the sound device.
    QString Outside() const {
        QString text = sweepUi->Shown();
        if (!w)
            return text;
        if (TfrmCard* card = Card())
            text += QStringLiteral(" title=") + card->windowTitle();
        text += QStringLiteral(" row=%1 modified=%2 played=%3 card=%4 sequencer=%5")
                    .arg(Ctl<StringGrid>(*w, "asgdStimulus")->Row())
                    .arg(w->IsModified())
                    .arg(QFileInfo(alsa->defaultFile()).size())
                    .arg(w->Run().cardPlaying)
                    .arg(w->audition().SequencerState());
        const CStimuli* stimuli = w->Project().GetStimuli();
        for (int i = 0; i < stimuli->GetCount(); ++i)
            text += QLatin1Char('|') + (*stimuli)[i].orgFileName + QLatin1Char(',') + (*stimuli)[i].comment;
        return text;
    }

    std::unique_ptr<AlsaTestHome> alsa;
    TestDir files;
    int made = 0;
    command_sweep::SweepUi* sweepUi = nullptr;
};

TEST_P(CardSweepTest, EveryOfferedCommandDoesSomethingTheUserSees) {
    const CardState& s = GetParam();
    const auto findings = command_sweep::Sweep(
        [&]() -> QWidget* { return Build(s); }, Commands, [this] { return Outside(); },
        // The card's commands answer at once, an audition of a tenth of a second included;
        // the bound only waits for a fault.
        [](const std::function<bool()>& seen) { return PumpUntilOwn(seen, 1000); }, [] { DrainPosted(); });
    command_sweep::ExpectEveryCommandActs(findings, s.name, s.silent, 2000);
}

std::string CardStateName(const ::testing::TestParamInfo<CardState>& info) {
    return info.param.name;
}

// Enter stores what the card shows; with nothing typed there is nothing to store.
const QString kCommentKept = QStringLiteral("Return/edtComment");
// Enter in the path field with the path of the stimulus's own file, or none: nothing to
// register. A path that names no file is refused with a message.
const QString kPathKept = QStringLiteral("Return/edtDataFile");

INSTANTIATE_TEST_SUITE_P(
    States, CardSweepTest,
    ::testing::Values(CardState{"File", Stimulus::File, 3, {kCommentKept, kPathKept}},
                      CardState{"NoFile", Stimulus::NoFile, 3, {kCommentKept, kPathKept}},
                      CardState{"MissingSource", Stimulus::MissingSource, 3, {kCommentKept}},
                      CardState{"MissingCopy", Stimulus::MissingCopy, 3, {kCommentKept, kPathKept}},
                      CardState{"FirstOfTen", Stimulus::File, 1, {kCommentKept, kPathKept}},
                      CardState{"LastOfTen", Stimulus::NoFile, 10, {kCommentKept, kPathKept}},
                      CardState{"CardPlays", Stimulus::File, 3, {kCommentKept, kPathKept}, Playing::Card},
                      CardState{"MainWindowAuditions", Stimulus::File, 3, {kPathKept}, Playing::MainWindow}),
    CardStateName);
// While the main window auditions, what the card shows next must not hand back the
// commands the audition took: Play and Export on the shared player, Register and Change.
TEST_F(CardSweepTest, WhileTheMainWindowAuditionsTheCardStaysLocked) {
    TfrmCard* card = Build(CardState{"", Stimulus::File, 3, {}, Playing::MainWindow});
    ASSERT_TRUE(card);
    const auto locked = [&]() -> std::string {
        for (QWidget* b : std::initializer_list<QWidget*>{
                 Ctl<QPushButton>(*card, "btnListen"), Ctl<QPushButton>(*card, "btnStop"),
                 Ctl<QToolButton>(*card, "sbtnExportWav"), Ctl<QPushButton>(*card, "btnRegist"),
                 Ctl<QPushButton>(*card, "btnChange")})
            if (b->isVisible() && b->isEnabled())
                return b->objectName().toStdString();
        return {};
    };
    ASSERT_EQ(locked(), "");
    QTest::keyClick(Ctl<QLineEdit>(*card, "edtDataFile"), Qt::Key_Return);
    ASSERT_TRUE(DrainPosted());
    EXPECT_EQ(locked(), "") << "after Enter in the path field";
    // Another row of the list, one without a file: the card offers Register there.
    ClickCell(Ctl<StringGrid>(*w, "asgdStimulus"), 2, 5);
    ASSERT_TRUE(DrainPosted());
    ASSERT_TRUE(Ctl<QPushButton>(*card, "btnRegist")->isVisible());
    EXPECT_EQ(locked(), "") << "on a row without a file";
    ASSERT_NE(w->audition().SequencerState(), 0) << "the audition ended before the checks";
}
