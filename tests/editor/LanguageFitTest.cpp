// The main window read in either language, and after the language has been switched back
// and forth: the heading of the trial that plays, the stimulus list's room, the caption
// rows after an edit and the status bar.
#include "AlsaTestHome.h"
#include "EditorFixture.h"
#include "FindControl.h"

#include "Cexectable.h"
#include "CountEditor.h"
#include "PanelStatusBar.h"
#include "StringGrid.h"
#include "TextFits.h"
#include "WavWriter.h"

#include <QAction>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

class LanguageFitTest : public EditorTest {
protected:
    // Auditions play to ALSA's "default", which this configuration makes a silent file.
    void BeforeWindow() override { alsa = std::make_unique<AlsaTestHome>(); }
    std::unique_ptr<AlsaTestHome> alsa;

    StringGrid* schedule() const { return Ctl<StringGrid>(*w, "asgdSchedule"); }
    void Switch(const char* language) {
        Ctl<QAction>(*w, language)->trigger();
        ASSERT_TRUE(DrainPosted());
    }
    // A project of one presentation whose first trial plays a short stimulus; the audition
    // of trial 1 waits for the operator after it, with the trial's row lit.
    void AuditionFirstTrial() {
        NewProject(1);
        TypeCount(Ctl<CountEdit>(*w, "edtPrsNumber"), QStringLiteral("1"));
        ASSERT_EQ(w->Project().GetSchedule(0)->GetStimulusCount(), 1);
        w->outputDevice().AssumeFormats({{44100, 2}});
        const QString wav = root->file(QStringLiteral("a.wav"));
        ASSERT_TRUE(WriteWav(wav, WavLayout::pcm(1, 44100, 16), PatternBytes(200)));
        ASSERT_FALSE(w->Project().SetStimulusFile(0, wav, false).isEmpty());
        ReopenProject();
        schedule()->SetCell(2, 1, QStringLiteral("0.0"));
        schedule()->SetCell(3, 1, QStringLiteral("1"));
        schedule()->SetCell(4, 1, QStringLiteral("Pause"));
        schedule()->SetSelection(QRect(QPoint(1, 1), QPoint(3, 1)));
        Ctl<QAction>(*w, "actSdlListListen")->trigger();
        ASSERT_TRUE(ui->messages.empty()) << ShownTexts().join(" | ").toStdString();
        ASSERT_TRUE(PumpUntil([&] { return w->audition().Sequencer().state() == ExecOperatorWait; }, 60000));
        ASSERT_TRUE(DrainPosted());
    }
    void StopAudition() {
        w->audition().Sequencer().Stop();
        ASSERT_TRUE(PumpUntil([&] { return w->audition().Sequencer().state() == ExecIdle; }, 60000));
        ASSERT_TRUE(DrainPosted());
    }
};

// The bold heading of the trial that plays ("試行1") is shown whole when the audition
// starts in Japanese, and in English.
TEST_F(LanguageFitTest, ThePlayingTrialsHeadingIsShownWholeInEitherLanguage) {
    for (const char* language : {"mnuViewLanguageJapanese", "mnuViewLanguageEnglish"}) {
        SCOPED_TRACE(language);
        Switch(language);
        AuditionFirstTrial();
        const QStringList cut = TextsThatDoNotFit(schedule());
        EXPECT_TRUE(cut.isEmpty()) << cut.join(" | ").toStdString();
        StopAudition();
    }
}

// Back in English after Japanese, the window is as it was: every text whole, no horizontal
// scroll bar on the stimulus list, the status bar as high as before, and a caption row
// as high as the others after an edit.
TEST_F(LanguageFitTest, AfterASwitchBackAndForthTheWindowIsAsBefore) {
    NewProject(0);
    QTabWidget* pages = Ctl<QTabWidget>(*w, "pgeParameter");
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {},
                      pages->tabBar()->tabRect(pages->indexOf(Ctl<QWidget>(*w, "shtPrmButton"))).center());
    StringGrid* captions = Ctl<StringGrid>(*w, "asgdTrnBtn");
    StringGrid* stimuli = Ctl<StringGrid>(*w, "asgdStimulus");
    PanelStatusBar* status = Ctl<PanelStatusBar>(*w, "stbInformation");
    ASSERT_TRUE(DrainPosted());
    const int statusHeight = status->height();
    const int captionRow = captions->rowHeight(1);
    for (const char* language : {"mnuViewLanguageJapanese", "mnuViewLanguageEnglish",
                                 "mnuViewLanguageJapanese", "mnuViewLanguageEnglish"}) {
        SCOPED_TRACE(language);
        Switch(language);
        const QStringList cut = TextsThatDoNotFit(w.get());
        EXPECT_TRUE(cut.isEmpty()) << cut.join(" | ").toStdString();
        EXPECT_FALSE(stimuli->horizontalScrollBar()->isVisible()) << "the stimulus list's columns fit";
    }
    EXPECT_EQ(status->height(), statusHeight) << "nothing grows under the status bar";
    EXPECT_EQ(status->geometry().bottom(), w->rect().bottom()) << "the status bar ends the window";

    ClickCell(captions, 1, 1);
    QTest::keyClicks(nullptr, QStringLiteral("Low"));
    PressEnter(QApplication::focusWidget());
    ASSERT_EQ(captions->Cell(1, 1), QStringLiteral("Low"));
    EXPECT_GE(captions->rowHeight(1), captionRow) << "the edited caption's row keeps its height";
    EXPECT_EQ(captions->rowHeight(1), captions->rowHeight(2)) << "as high as the row not edited";
    const QStringList cut = TextsThatDoNotFit(captions);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(" | ").toStdString();
}
