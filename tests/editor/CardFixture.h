#pragma once

// The stimulus card shown over a main window of a training project, and the files it takes.
#include "EditorFixture.h"

#include "AlsaTestHome.h"
#include "CardUnit.h"
#include "WavWriter.h"

#include <QAbstractButton>
#include <QLabel>
#include <memory>

class CardTest : public EditorTest {
protected:
    // Auditions play to ALSA's "default", which this configuration makes a silent file.
    void BeforeWindow() override { alsa = std::make_unique<AlsaTestHome>(); }

    TfrmCard* card() const { return w->findChild<TfrmCard*>(QStringLiteral("frmCard")); }

    QString Wav(const char* name, uint32_t rate, double seconds, uint16_t channels = 1) {
        const QString path = files.file(QString::fromLatin1(name));
        const size_t frames = static_cast<size_t>(rate * seconds);
        EXPECT_TRUE(WriteWav(path, WavLayout::pcm(channels, rate, 16), PatternBytes(frames * channels * 2)));
        return path;
    }

    // A training project of ten stimuli; the numbers given have files.
    void ProjectWithFiles(std::initializer_list<std::pair<int, QString>> registered) {
        NewProject(0);
        ASSERT_EQ(w->Project().GetStimuli()->GetCount(), 10);
        for (const auto& [number, path] : registered)
            ASSERT_FALSE(w->Project().SetStimulusFile(number - 1, path, false).isEmpty());
        w->Stimuli().ShowStimulusList();
    }

    // The card shown through the list's command on stimulus row.
    void ShowCardAt(int row) {
        ClickCell(Ctl<StringGrid>(*w, "asgdStimulus"), 2, row);
        Trigger(Ctl<QAction>(*w, "actStmListShowCard"));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(card()));
    }

    static void Click(QAbstractButton* button) {
        ASSERT_TRUE(button->isVisible() && button->isEnabled()) << button->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    bool WaitTitle(const QString& title) {
        return PumpUntil([&] { return card()->windowTitle() == title; });
    }

    std::unique_ptr<AlsaTestHome> alsa;
    TestDir files;
};
