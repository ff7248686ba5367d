// The stimulus list: the WAV acceptance rule, the grid's exchange with the project and the
// audition of selected stimuli.
#include "FindControl.h"
#include "MainWindowFixture.h"
#include "PopupMenu.h"
#include "SaveProject.h"

#include "AlsaTestHome.h"

#include "Cexectable.h"
#include "CountEditor.h"
#include "StringGrid.h"
#include "TextFits.h"
#include "WavWriter.h"

#include <QApplication>
#include <QFont>
#include <QMenu>
#include <QTest>

class StimulusListTest : public MainWindowTest {
protected:
    // Auditions the list's selection as a user does: Ctrl+H with the list at the keyboard of
    // the active window.
    void Listen() {
        if (!w->isActiveWindow()) {
            w->show();
            w->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        }
        StringGrid* grid = Ctl<StringGrid>(*w, "asgdStimulus");
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_H, Qt::ControlModifier);
        // The files are checked off the window thread before the audition starts.
        ASSERT_TRUE(PumpUntil([&] { return !w->audition().IsChecking(); }));
    }

    // Types the stimulus count into its edit box over the old one and presses Enter.
    void TypeCount(const QString& text) {
        auto* box = Ctl<CountEdit>(*w, "edtStmNumber");
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }

    // Auditions play to ALSA's "default", which this configuration makes a silent file.
    void BeforeWindow() override { alsa = std::make_unique<AlsaTestHome>(); }
    std::unique_ptr<AlsaTestHome> alsa;

    QString Wav(const char* name, const WavLayout& layout, size_t dataBytes) {
        const QString path = files.file(QString::fromLatin1(name));
        EXPECT_TRUE(WriteWav(path, layout, PatternBytes(dataBytes)));
        return path;
    }
    TestDir files;
};

TEST_F(StimulusListTest, ProbeWaveFileAcceptsWhatTheDevicePlays) {
    WavLayout zeroChannels = WavLayout::pcm(1, 44100, 16);
    zeroChannels.channels = 0;
    zeroChannels.blockAlign = 2;
    const QString text = files.file("notes.wav");
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("just some text, not a wave file");
    }
    struct Case {
        const char* what;
        QString path;
        DeviceFormatMap device;
        bool accepted;
        int channels = 0, bits = 0, rate = 0;
        uint32_t frames = 0;
    };
    const Case cases[] = {
        {"44.1 kHz stereo on a stereo device",
         Wav("s16.wav", WavLayout::pcm(2, 44100, 16), 4000),
         {{44100, 2}},
         true,
         2,
         16,
         44100,
         1000},
        {"44.1 kHz on a 48 kHz device",
         Wav("s16b.wav", WavLayout::pcm(2, 44100, 16), 4000),
         {{48000, 8}},
         false},
        {"stereo on a mono device", Wav("s16c.wav", WavLayout::pcm(2, 44100, 16), 4000), {{44100, 1}}, false},
        {"8-bit mono on wave-out",
         Wav("u8.wav", WavLayout::pcm(1, 44100, 8), 88200),
         {{44100, 2}},
         true,
         1,
         8,
         44100,
         88200},
        {"24-bit stereo",
         Wav("s24.wav", WavLayout::pcm(2, 48000, 24), 600),
         {{48000, 2}},
         true,
         2,
         24,
         48000,
         100},
        {"float extensible",
         Wav("f32.wav", WavLayout::extensible(2, 96000, 32, WavLayout::SubFormat::Float), 800),
         {{96000, 4}},
         true,
         2,
         32,
         96000,
         100},
        {"no channel", Wav("zero.wav", zeroChannels, 400), {{44100, 2}}, false},
        {"4 bits", Wav("s4.wav", WavLayout::pcm(1, 44100, 4), 400), {{44100, 2}}, false},
        {"no frame", Wav("empty.wav", WavLayout::pcm(2, 44100, 16), 0), {{44100, 2}}, false},
        {"missing file", files.file("missing.wav"), {{44100, 2}}, false},
        {"not a wave file", text, {{44100, 2}}, false},
    };
    OutputSelection waveOut;
    waveOut.useMME = true;
    for (const Case& c : cases) {
        int channels = -7, bits = -7, rate = -7;
        uint32_t frames = 7;
        waveOut.deviceFormats = c.device;
        EXPECT_EQ(CheckWaveFileForDevice(waveOut, c.path, &channels, &bits, &rate, &frames), c.accepted)
            << c.what;
        if (c.accepted) {
            EXPECT_EQ(channels, c.channels) << c.what;
            EXPECT_EQ(bits, c.bits) << c.what;
            EXPECT_EQ(rate, c.rate) << c.what;
            EXPECT_EQ(frames, c.frames) << c.what;
            EXPECT_TRUE(CheckWaveFileForDevice(waveOut, c.path, nullptr, nullptr, nullptr, nullptr))
                << c.what;
        } else {
            EXPECT_EQ(channels, -7) << c.what << ": nothing written on refusal";
            EXPECT_EQ(frames, 7u) << c.what;
        }
    }

    // The low-latency path takes no 8-bit samples, whatever its rates.
    OutputSelection lowLatency;
    lowLatency.deviceFormats = {{44100, 2}};
    EXPECT_EQ(FitWaveFileToDevice(lowLatency, files.file("u8.wav")), WaveFileFit::DeviceSampleBits);
    EXPECT_EQ(FitWaveFileToDevice(lowLatency, files.file("s16.wav")), WaveFileFit::Playable);
}

TEST_F(StimulusListTest, GridAndProjectFollowEachOther) {
    NewProjectByMenu(0);
    StringGrid* grid = Ctl<StringGrid>(*w, "asgdStimulus");
    ASSERT_EQ(grid->RowCount(), 11);
    EXPECT_EQ(grid->Cell(0, 10), QStringLiteral("Stimulus10"));

    SaveProjectAs(*w, *ui, root->file("saved.tmv"));
    TypeCount(QStringLiteral("10"));
    EXPECT_FALSE(w->IsModified()) << "the same count changes nothing";
    w->Online().SetFullUser(true);
    const auto edit = [grid](int row, const QString& text) {
        return grid->model()->setData(grid->model()->index(row, 2), text, Qt::EditRole);
    };
    ASSERT_TRUE(edit(9, QStringLiteral("kept")));
    ASSERT_TRUE(edit(10, QStringLiteral("dropped")));
    EXPECT_TRUE(w->Stimuli().UndoAvailable()) << "an edit can be undone";
    TypeCount(QStringLiteral("9"));
    EXPECT_TRUE(w->IsModified());
    EXPECT_FALSE(w->Stimuli().UndoAvailable()) << "not across a change of the count";
    EXPECT_EQ(w->Stimuli().UndoComments().size(), 9u);
    TypeCount(QStringLiteral("12"));
    EXPECT_EQ(grid->RowCount(), 13);
    EXPECT_EQ(grid->Cell(0, 12), QStringLiteral("Stimulus12"));
    EXPECT_EQ(grid->Cell(2, 10), QString()) << "a row dropped comes back empty";
    EXPECT_EQ(grid->Cell(2, 9), QStringLiteral("kept"));
    ASSERT_EQ(w->Project().GetStimuli()->GetCount(), 12);
    EXPECT_EQ((*w->Project().GetStimuli())[8].comment, QStringLiteral("kept"));
    EXPECT_EQ((*w->Project().GetStimuli())[9].comment, QString());

    const QString wav = Wav("take.wav", WavLayout::pcm(1, 44100, 16), 100);
    ASSERT_FALSE(w->Project().SetStimulusFile(1, wav, false).isEmpty());
    (*w->Project().GetStimuli())[1].comment = QStringLiteral("second");
    grid->SetCell(2, 9, QString());
    ReopenProject();
    EXPECT_EQ(grid->Cell(1, 2), QStringLiteral("take.wav"));
    EXPECT_EQ(grid->Cell(2, 2), QStringLiteral("second"));
    EXPECT_EQ(grid->Cell(2, 9), QStringLiteral("kept"));
}

TEST_F(StimulusListTest, AuditionOfSelectedStimuli) {
    NewProjectByMenu(0);
    for (int i = 0; i < 7; ++i)
        ASSERT_FALSE(w->Project()
                         .SetStimulusFile(i, Wav("s.wav", WavLayout::pcm(1, 44100, 16), 100), false)
                         .isEmpty());
    ReopenProject();
    StringGrid* grid = Ctl<StringGrid>(*w, "asgdStimulus");

    grid->SetSelection(QRect(QPoint(1, 6), QPoint(2, 8)));
    Listen();
    EXPECT_EQ(ShownTexts(), QStringList{"The sound stimulus file is not appointed."}) << "row 8 has no file";
    EXPECT_EQ(w->audition().Sequencer().state(), ExecIdle);

    ui->messages.clear();
    grid->SetSelection(QRect(QPoint(1, 3), QPoint(2, 7)));
    Listen();
    EXPECT_TRUE(ui->messages.empty());
    EXPECT_EQ(w->audition().Sequencer().stimuliRequest(), w->Project().GetStimuli());
    EXPECT_EQ(w->audition().Sequencer().notifyWindow(), w->handle());
    const std::vector<uint8_t> mask = w->audition().Sequencer().selectionMask();
    EXPECT_EQ(mask, (std::vector<uint8_t>{0, 0, 1, 1, 1, 1, 1, 0, 0, 0})) << "the text 3-7";
    w->audition().Sequencer().Stop();
    EXPECT_TRUE(PumpUntil([&] { return w->audition().Sequencer().state() == ExecIdle; }));
}

TEST_F(StimulusListTest, WhileAnAuditionRunsPopupItemsAreOffAndThePlayedRowIsHighlighted) {
    NewProjectByMenu(0);
    // With a halt after each stimulus the audition of two holds after the first one has
    // played, for as long as the test looks, however fast the output takes the sound.
    for (int i = 0; i < 2; ++i)
        ASSERT_FALSE(w->Project()
                         .SetStimulusFile(i, Wav("s.wav", WavLayout::pcm(1, 44100, 16), 200), false)
                         .isEmpty());
    w->audition().Sequencer().setPauseEachStimulus(true);
    auto* insert = Find<QAction>("popStmListInsRow");
    Ctl<StringGrid>(*w, "asgdStimulus")->SetCurrentCell(1, 1);
    OpenAndClosePopup(Ctl<QMenu>(*w, "popStmMenu"));
    EXPECT_EQ(insert->isEnabled(), Ctl<QAction>(*w, "actStmListInsRow")->isEnabled())
        << "an item shows its command";

    // The cell colours the grid draws.
    const auto background = [&](int col, int row) {
        const QAbstractItemModel* model = Ctl<StringGrid>(*w, "asgdStimulus")->model();
        return model->data(model->index(row, col), Qt::BackgroundRole).value<QColor>();
    };
    const QColor plain = Ctl<StringGrid>(*w, "asgdStimulus")->palette().color(QPalette::Base);
    EXPECT_EQ(background(1, 1), plain) << "nothing plays";

    Ctl<StringGrid>(*w, "asgdStimulus")->SetSelection(QRect(QPoint(1, 1), QPoint(1, 2)));
    Listen();
    ASSERT_TRUE(PumpUntil([&] { return w->audition().Sequencer().state() == ExecListHalt; }));
    ASSERT_TRUE(DrainPosted());
    OpenAndClosePopup(Ctl<QMenu>(*w, "popStmMenu"));
    EXPECT_FALSE(insert->isEnabled());
    EXPECT_FALSE(Ctl<QAction>(*w, "actStmListInsRow")->isEnabled()) << "the item shows its action's state";
    ASSERT_EQ(w->audition().Sequencer().state(), ExecListHalt) << "held until it is told to go on";
    EXPECT_EQ(background(1, 1), QApplication::palette().color(QPalette::ToolTipBase));
    EXPECT_EQ(background(1, 2), plain) << "another row";
    // The row is shown in bold, its header included.
    const auto bold = [&](int col, int row) {
        return Ctl<StringGrid>(*w, "asgdStimulus")
            ->model()
            ->data(Ctl<StringGrid>(*w, "asgdStimulus")->model()->index(row, col), Qt::FontRole)
            .value<QFont>()
            .bold();
    };
    EXPECT_TRUE(bold(0, 1));
    EXPECT_TRUE(bold(2, 1));
    EXPECT_FALSE(bold(1, 2));
    for (const auto language : {TextTable::Language::Japanese, TextTable::Language::English}) {
        TextTable::Instance().setLanguage(language);
        const QStringList cut = TextsThatDoNotFit(Ctl<StringGrid>(*w, "asgdStimulus"));
        EXPECT_TRUE(cut.isEmpty()) << "the bold row shown whole: " << cut.join(" | ").toStdString();
    }
    w->audition().Sequencer().Stop();
    EXPECT_TRUE(PumpUntil([&] { return w->audition().Sequencer().state() == ExecIdle; }));
    EXPECT_TRUE(PumpUntil([&] { return background(1, 1) == plain; })) << "the mark goes with the run";
}

TEST_F(StimulusListTest, OnlyCommentsAreEditedAndAnEditReachesTheProject) {
    NewProjectByMenu(0);
    w->Online().SetFullUser(true);
    StringGrid* grid = Ctl<StringGrid>(*w, "asgdStimulus");
    const QModelIndex file = grid->model()->index(3, 1);
    const QModelIndex comment = grid->model()->index(3, 2);
    EXPECT_FALSE(grid->model()->flags(file) & Qt::ItemIsEditable);
    ASSERT_TRUE(grid->model()->flags(comment) & Qt::ItemIsEditable);
    SaveProjectAs(*w, *ui, root->file("saved.tmv"));
    ASSERT_TRUE(grid->model()->setData(comment, QStringLiteral("bright"), Qt::EditRole));
    EXPECT_EQ((*w->Project().GetStimuli())[2].comment, QStringLiteral("bright"));
    EXPECT_TRUE(w->IsModified());
    EXPECT_TRUE(w->Stimuli().UndoAvailable());

    w->Online().SetFullUser(false);
    EXPECT_FALSE(grid->model()->flags(comment) & Qt::ItemIsEditable) << "restricted users do not edit";
}

// The playing row's heading turns bold and is still shown whole, also where it is the
// widest heading of the list, in either language.
TEST_F(StimulusListTest, ThePlayingRowsBoldHeadingIsShownWhole) {
    w->show();
    w->activateWindow();
    Find<QAction>("actPrjTrn")->trigger();
    w->Online().SetFullUser(true);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    Ctl<CountEdit>(*w, "edtStmNumber")->setFocus();
    Ctl<CountEdit>(*w, "edtStmNumber")->selectAll();
    QTest::keyClicks(Ctl<CountEdit>(*w, "edtStmNumber"), QStringLiteral("2"));
    QTest::keyClick(Ctl<CountEdit>(*w, "edtStmNumber"), Qt::Key_Return);
    ASSERT_TRUE(PumpUntil([&] { return Ctl<StringGrid>(*w, "asgdStimulus")->RowCount() == 3; }))
        << Ctl<StringGrid>(*w, "asgdStimulus")->RowCount() << " " << ShownTexts().join(" | ").toStdString();
    for (int i = 0; i < 2; ++i)
        ASSERT_FALSE(w->Project()
                         .SetStimulusFile(i, Wav("s.wav", WavLayout::pcm(1, 44100, 16), 200), false)
                         .isEmpty());
    w->audition().Sequencer().setPauseEachStimulus(true);
    Ctl<StringGrid>(*w, "asgdStimulus")->SetSelection(QRect(QPoint(1, 1), QPoint(1, 2)));
    Listen();
    ASSERT_TRUE(PumpUntil([&] { return w->audition().Sequencer().state() == ExecListHalt; }));
    ASSERT_TRUE(DrainPosted());
    // As the row lights up, and once the texts have been put in either language.
    for (const auto language :
         {TextTable::Language::English, TextTable::Language::Japanese, TextTable::Language::English}) {
        const QStringList cut = TextsThatDoNotFit(Ctl<StringGrid>(*w, "asgdStimulus"));
        EXPECT_TRUE(cut.isEmpty()) << cut.join(" | ").toStdString();
        TextTable::Instance().setLanguage(language);
    }
    w->audition().Sequencer().Stop();
    EXPECT_TRUE(PumpUntil([&] { return w->audition().Sequencer().state() == ExecIdle; }));
}
