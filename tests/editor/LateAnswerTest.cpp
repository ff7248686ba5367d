// The answers the window takes late, each to a request it made off its own thread (a WAV
// header read on a drive that holds one file's reads): an answer counts only for the
// request it answers, the user's latest of that kind, for what the user had in hand, in
// the project it was made in, in a window that still wants it. Whatever the user did
// meanwhile, the late answer changes nothing the user sees or keeps.
#include "CardFixture.h"

#include "BlockedReads.h"
#include "Cexectable.h"
#include "Cproject.h"
#include "NullDriver.h"
#include "StalledFiles.h"
#include "StringGrid.h"
#include "TestRunClose.h"
#include "WaitingTrainingProject.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>

#include <dlfcn.h>
#include <fstream>

namespace {

// What asked, off the window thread, for the header the drive holds.
enum class Asked {
    CardRegister, // the card's Register: the chosen file
    CardFormat,   // the card's format lines: the shown stimulus's copy
    CardDrop,     // a file dropped on the card: checked before it is copied
    ListDrop,     // a file dropped on the list: checked before it is copied
    Audition,     // the list's Listen: every stimulus played is checked first
    TestRunStart, // the test run's start: every stimulus is checked first
    OutputProbe,  // a project opened: the output is set to its first stimulus's rate
    OutputWarmUp, // the options' OK: the output warms up for the first stimulus's rate
};

// What the user did before the answer came.
enum class MovedOn {
    LaterChoice,   // a newer request of the same kind
    OtherStimulus, // the card shows another stimulus
    NewProject,    // File > New
    OpenedProject, // File > Open
    HandedOver,    // a later start handed another project over
    WindowClosed,  // the window's close button
};

struct LateAnswer {
    Asked asked;
    MovedOn movedOn;
};

// The names of the enums above, in their order, for the cases' names.
constexpr const char* kAsked[] = {"CardRegister", "CardFormat",   "CardDrop",    "ListDrop",
                                  "Audition",     "TestRunStart", "OutputProbe", "OutputWarmUp"};
constexpr const char* kMovedOn[] = {"LaterChoice",   "OtherStimulus", "NewProject",
                                    "OpenedProject", "HandedOver",    "WindowClosed"};

std::string CaseName(const ::testing::TestParamInfo<LateAnswer>& info) {
    return std::string(kAsked[int(info.param.asked)]) + "_" + kMovedOn[int(info.param.movedOn)];
}

QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The rate the null driver runs at (0 while it is not loaded).
long OutputRate() {
    void* plugin = ::dlopen(VANTREL_NULL_PLUGIN, RTLD_NOW | RTLD_NOLOAD);
    if (plugin == nullptr)
        return 0;
    auto rate = reinterpret_cast<decltype(&vantrel_null_rate)>(::dlsym(plugin, "vantrel_null_rate"));
    const long now = rate();
    ::dlclose(plugin);
    return now;
}

// Only the user's first stimulus is at this rate, which the output plays too.
constexpr long kHeldRate = 96000;

} // namespace

class LateAnswerTest : public CardTest, public ::testing::WithParamInterface<LateAnswer> {
protected:
    // A test run's start asks the library service about the project first. The output's
    // requests are made on the low-latency path only: there it is the null driver.
    void BeforeWindow() override {
        CardTest::BeforeWindow();
        LogInWithFullRights();
        if (OnTheOutput()) {
            const QString registry = files.file(QStringLiteral("drivers.ini"));
            std::ofstream(registry.toStdString())
                << "[Null Device]\nclsid=vantrel.null\npath=" VANTREL_NULL_PLUGIN
                   "\ndescription=Null Device\noutputs=2\noutputTypes=16\nrates=44100,96000\nperiod=512\n";
            ::setenv("VANTREL_DRIVERS", registry.toLocal8Bit().constData(), 1);
        }
    }

    bool OnTheOutput() const {
        return GetParam().asked == Asked::OutputProbe || GetParam().asked == Asked::OutputWarmUp;
    }

    void SetUp() override {
        CardTest::SetUp();
        ASSERT_TRUE(PumpUntil([&] { return !w->IsWaiting(); })) << "the log-in at the start";
        // The user's project: a runnable training schedule over stimuli 1 and 2; stimulus 2
        // alone is at 22.05 kHz (on the output, stimulus 1 alone at 96 kHz), stimulus 3 has
        // no file.
        const QString one = Wav("one.wav", OnTheOutput() ? uint32_t(kHeldRate) : 44100, 0.1);
        const QString two = Wav("two.wav", 22050, 0.1);
        fresh = Wav("new.wav", 22050, 0.1);
        later = Wav("later.wav", 44100, 0.1);
        project = files.file(QStringLiteral("study.tmv"));
        WriteWaitingTrainingProject(project, QStringLiteral("Study"), {one, two});
        CProject p;
        p.SetFileName(project);
        ASSERT_TRUE(p.Open());
        ASSERT_TRUE(p.SetStimulusCount(3));
        ASSERT_TRUE(p.Save());
        // Another project, whose stimuli 1 and 2 are at 44.1 kHz and 3 has no file.
        other = files.file(QStringLiteral("other.tmv"));
        CProject o;
        ASSERT_TRUE(o.New());
        o.SetMethod(0);
        o.GetGeneral()->title = QStringLiteral("Other");
        ASSERT_TRUE(o.SetStimulusCount(3));
        for (int i = 0; i < 2; ++i)
            ASSERT_FALSE(o.SetStimulusFile(i, later, false).isEmpty());
        o.SetFileName(other);
        ASSERT_TRUE(o.Save());

        ui->fileNames.push_back(project);
        Trigger(Ctl<QAction>(*w, "actFileOpenPrj"));
        ASSERT_TRUE(PumpUntil([&] { return w->Project().GetFileName() == project && !w->IsWaiting(); }));
        if (OnTheOutput()) {
            ASSERT_FALSE(w->outputDevice().UsesWaveOut());
            ASSERT_TRUE(PumpUntil([] { return OutputRate() == kHeldRate; })) << "the open's own probe";
        } else {
            w->outputDevice().AssumeFormats({{44100, 2}, {22050, 2}});
        }
        kept = Bytes(project);
    }

    void TearDown() override {
        if (w)
            CloseTestRunWindow(*w);
        CardTest::TearDown();
        ::unsetenv("VANTREL_DRIVERS");
    }

    // The work copy of a stimulus of the open project.
    QString Copy(int number) const {
        return w->Project().GetWorkFolder() + (*w->Project().GetStimuli())[number - 1].fileName;
    }

    // What the held file is, once the request is set up and before it is made.
    std::function<bool(const QString&)> Held(Asked asked) {
        const auto exactly = [](const QString& held) {
            return [held](const QString& read) { return read == held; };
        };
        switch (asked) {
        case Asked::CardFormat:
            ShowCardAt(1);
            EXPECT_TRUE(PumpUntil([&] { return Ctl<QLabel>(*card(), "lblFs")->text() == "44.1 [kHz]"; }));
            return exactly(Copy(2));
        case Asked::CardRegister:
        case Asked::CardDrop:
            ShowCardAt(3);
            return exactly(fresh);
        case Asked::ListDrop:
            return exactly(fresh);
        case Asked::Audition:
        case Asked::TestRunStart:
            return exactly(Copy(2));
        case Asked::OutputProbe:
        case Asked::OutputWarmUp:
            // The first stimulus's copy in whichever work folder the project is opened into.
            return [name = QFileInfo(Copy(1)).fileName(), source = files.path()](const QString& read) {
                return QFileInfo(read).fileName() == name && !read.startsWith(source);
            };
        }
        return {};
    }

    // Files dropped on a widget, as the window system hands a drop over.
    static void Drop(QWidget* target, QPoint at, const QString& path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        move.setAccepted(true);
        QCoreApplication::sendEvent(target, &move);
        ASSERT_TRUE(move.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
    }

    void Ask(Asked asked) {
        auto* list = Ctl<StringGrid>(*w, "asgdStimulus");
        switch (asked) {
        case Asked::CardRegister:
            ui->fileNames.push_back(fresh);
            Click(Ctl<QPushButton>(*card(), "btnRegist"));
            return;
        case Asked::CardFormat:
            ClickCell(list, 2, 2);
            ASSERT_TRUE(WaitTitle(QStringLiteral("Card display:Stimulus2/3")));
            return;
        case Asked::CardDrop:
            return Drop(card(), QPoint(10, 10), fresh);
        case Asked::ListDrop:
            return Drop(list->viewport(), list->visualRect(list->model()->index(3, 1)).center(), fresh);
        case Asked::Audition:
            ClickCell(list, 2, 2);
            return Trigger(Ctl<QAction>(*w, "actStmListListen"));
        case Asked::TestRunStart:
            return Trigger(Ctl<QAction>(*w, "actExecShow"));
        case Asked::OutputProbe:
            ui->fileNames.push_back(project);
            return Trigger(Ctl<QAction>(*w, "actFileOpenPrj"));
        case Asked::OutputWarmUp:
            return OptionsOk();
        }
    }

    // The options confirmed as they are: the output device is set again, its rate probed and
    // the output warmed up.
    void OptionsOk() {
        ChangeOptions([](TfrmOption*) { return true; });
    }

    // Reads of the held file that show the request is out: the options' OK reads it for the
    // probe, then for the warm-up.
    static int ReadsOfTheRequest(Asked asked) { return asked == Asked::OutputWarmUp ? 2 : 1; }

    // A question about unsaved changes is answered No: the project on disk stays as it was.
    void AnswerNoIfAsked() {
        if (w->IsModified())
            ui->answers.push_front(UiServices::Answer::No);
    }

    void MoveOn(const LateAnswer& c) {
        switch (c.movedOn) {
        case MovedOn::LaterChoice:
            if (OnTheOutput()) {
                // Stimulus 1 loses its file, and the options' OK asks for the output again.
                auto* list = Ctl<StringGrid>(*w, "asgdStimulus");
                list->setFocus();
                ClickCell(list, 1, 1);
                Trigger(Ctl<QAction>(*w, "actStmListClear"));
                ASSERT_TRUE(StimulusSource(1).isEmpty());
                return OptionsOk();
            }
            ui->fileNames.push_back(later);
            Click(Ctl<QPushButton>(*card(), "btnRegist"));
            ASSERT_TRUE(PumpUntil([&] { return StimulusSource(3) == later && !w->Stimuli().Copying(); }));
            return;
        case MovedOn::OtherStimulus:
            ClickCell(Ctl<StringGrid>(*w, "asgdStimulus"), 2, 1);
            ASSERT_TRUE(WaitTitle(QStringLiteral("Card display:Stimulus1/3")));
            return;
        case MovedOn::NewProject:
            AnswerNoIfAsked();
            return NewProject(0);
        case MovedOn::OpenedProject:
            AnswerNoIfAsked();
            ui->fileNames.push_back(other);
            Trigger(Ctl<QAction>(*w, "actFileOpenPrj"));
            ASSERT_TRUE(PumpUntil([&] { return w->Project().GetFileName() == other && !w->IsWaiting(); }));
            return;
        case MovedOn::HandedOver:
            AnswerNoIfAsked();
            w->OpenCopyDataPath(other);
            ASSERT_TRUE(PumpUntil([&] { return w->Project().GetFileName() == other; }))
                << "the project handed over did not open while the check was out";
            return;
        case MovedOn::WindowClosed:
            AnswerNoIfAsked();
            w->close();
            ASSERT_TRUE(PumpUntil([&] { return !w->isVisible(); }));
            return;
        }
    }

    // The output's check holds the first stimulus's copy as it is opened; on the drive it
    // stands for, the file was open already, and a read under way gets its bytes even once
    // the copy or its folder is removed (the user cleared the stimulus, or the project was
    // closed): the copy is put back for the read.
    void KeepReadable(const QString& copy) {
        if (QFile::exists(copy))
            return;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(copy).path()));
        ASSERT_TRUE(QFile::copy(files.file(QStringLiteral("kept.wav")), copy));
    }

    QString StimulusSource(int number) const {
        const CStimuli* stimuli = w->Project().GetStimuli();
        return number <= stimuli->GetCount() ? (*stimuli)[number - 1].orgFileName : QString();
    }

    // Whatever a late answer would leave for the user to see or keep: a message, a run or
    // an audition begun, the new file registered or shown, the held copy's format shown, the
    // output set to the held copy's rate.
    QString Trace() const {
        if (OnTheOutput() && OutputRate() == kHeldRate)
            return QStringLiteral("the output set to the rate of the held file");
        if (!ui->messages.empty())
            return QStringLiteral("a message: ") + ShownTexts().join(QLatin1Char('|'));
        if (w->TestRunWindow())
            return QStringLiteral("a test run window");
        if (w->Run().cardPlaying || w->audition().SequencerState() != ExecIdle)
            return QStringLiteral("an audition");
        const CStimuli* stimuli = w->Project().GetStimuli();
        for (int i = 0; i < stimuli->GetCount(); ++i)
            if ((*stimuli)[i].orgFileName == fresh)
                return QStringLiteral("the dropped or chosen file registered as stimulus %1").arg(i + 1);
        if (TfrmCard* shown = card()) {
            if (Ctl<QLineEdit>(*shown, "edtDataFile")->text() == fresh)
                return QStringLiteral("the chosen file on the card");
            // Only stimulus 2 of the user's project is at 22.05 kHz, and the card has moved on.
            if (Ctl<QLabel>(*shown, "lblFs")->text() == QStringLiteral("22.05 [kHz]"))
                return QStringLiteral("the held copy's format on the card of ") + shown->windowTitle();
        }
        return {};
    }

    QString fresh;   // a new file at 22.05 kHz, dropped or chosen
    QString later;   // another, at 44.1 kHz, chosen after it
    QString project; // the user's project
    QString other;   // the project opened or handed over
    QByteArray kept; // the user's project as it was saved
};

TEST_P(LateAnswerTest, ALateAnswerChangesNothingTheUserSeesOrKeeps) {
    const LateAnswer c = GetParam();
    tamvik_test::BlockedReads drive(Held(c.asked));
    ASSERT_FALSE(HasFatalFailure());
    Ask(c.asked);
    ASSERT_TRUE(PumpUntil([&] { return drive.Held() >= ReadsOfTheRequest(c.asked); }))
        << "the request did not read the held file";
    ui->messages.clear();
    const QString copy = OnTheOutput() ? Copy(1) : QString();
    if (OnTheOutput()) {
        ASSERT_TRUE(QFile::copy(copy, files.file(QStringLiteral("kept.wav"))));
    }
    MoveOn(c);
    ASSERT_FALSE(HasFatalFailure());
    if (OnTheOutput()) {
        KeepReadable(copy);
        ASSERT_FALSE(HasFatalFailure());
    }
    drive.Release();
    ASSERT_TRUE(PumpUntil([&] { return drive.Held() == 0; }));
    QString trace;
    // The check's answer comes within its bound of the request, released or not.
    EXPECT_TRUE(
        StaysFalse([&] { return !(trace = Trace()).isEmpty(); }, int(StalledFiles::Bound.count()) + 1000))
        << "the late answer took effect: " << trace.toStdString();
    if (c.movedOn != MovedOn::WindowClosed) {
        EXPECT_TRUE(PumpUntil([&] { return !w->IsWaiting() && !w->Stimuli().Copying(); }))
            << "the window still waits for an answer it dropped";
    }
    if (c.movedOn == MovedOn::LaterChoice && !OnTheOutput()) {
        EXPECT_EQ(StimulusSource(3), later);
    }
    EXPECT_EQ(Bytes(project), kept) << "the user's project was written";
}

// Cells left out cannot arise: a drop, an audition or a test run's start holds the commands
// that would make a newer request of its kind or replace the project, and names its own
// stimuli rather than the one shown; a hand-over waits for an audition and for a test run's
// start (HandOverToABusyProgramTest).
INSTANTIATE_TEST_SUITE_P(
    Answers, LateAnswerTest,
    ::testing::Values(LateAnswer{Asked::CardRegister, MovedOn::LaterChoice},
                      LateAnswer{Asked::CardRegister, MovedOn::OtherStimulus},
                      LateAnswer{Asked::CardRegister, MovedOn::NewProject},
                      LateAnswer{Asked::CardRegister, MovedOn::OpenedProject},
                      LateAnswer{Asked::CardRegister, MovedOn::HandedOver},
                      LateAnswer{Asked::CardRegister, MovedOn::WindowClosed},
                      // A newer format check is made only for another stimulus or project.
                      LateAnswer{Asked::CardFormat, MovedOn::OtherStimulus},
                      LateAnswer{Asked::CardFormat, MovedOn::NewProject},
                      LateAnswer{Asked::CardFormat, MovedOn::OpenedProject},
                      LateAnswer{Asked::CardFormat, MovedOn::HandedOver},
                      LateAnswer{Asked::CardFormat, MovedOn::WindowClosed},
                      LateAnswer{Asked::CardDrop, MovedOn::HandedOver},
                      LateAnswer{Asked::CardDrop, MovedOn::WindowClosed},
                      LateAnswer{Asked::ListDrop, MovedOn::HandedOver},
                      LateAnswer{Asked::ListDrop, MovedOn::WindowClosed},
                      LateAnswer{Asked::Audition, MovedOn::WindowClosed},
                      LateAnswer{Asked::TestRunStart, MovedOn::WindowClosed},
                      // The output's requests are for the project's first stimulus: the card
                      // showing another one makes none of theirs and changes nothing they answer.
                      LateAnswer{Asked::OutputProbe, MovedOn::LaterChoice},
                      LateAnswer{Asked::OutputProbe, MovedOn::NewProject},
                      LateAnswer{Asked::OutputProbe, MovedOn::OpenedProject},
                      LateAnswer{Asked::OutputProbe, MovedOn::HandedOver},
                      LateAnswer{Asked::OutputProbe, MovedOn::WindowClosed},
                      LateAnswer{Asked::OutputWarmUp, MovedOn::LaterChoice},
                      LateAnswer{Asked::OutputWarmUp, MovedOn::NewProject},
                      LateAnswer{Asked::OutputWarmUp, MovedOn::OpenedProject},
                      LateAnswer{Asked::OutputWarmUp, MovedOn::HandedOver},
                      LateAnswer{Asked::OutputWarmUp, MovedOn::WindowClosed}),
    CaseName);
