// The header checks of one command over many files: side by side, under one bound for
// them all, each file answered in the order asked, and a file whose read is still out
// never read again by a later command.
#include "WaveHeaderBatch.h"

#include "BlockedReads.h"
#include "PumpUntil.h"
#include "StalledFiles.h"
#include "TestDir.h"
#include "WavWriter.h"

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

namespace {

QString Wav(const TestDir& dir, const QString& name) {
    const QString path = dir.file(name);
    EXPECT_TRUE(WriteWav(path, WavLayout::pcm(1, 44100, 16), PatternBytes(400)));
    return path;
}

} // namespace

TEST(WaveHeaderBatch, FilesOfADriveThatDoesNotAnswerCostOneBoundAndAreNamed) {
    TestDir local, drive;
    const QString ok = Wav(local, "ok.wav");
    const QString missing = local.file("missing.wav");
    QStringList stalled;
    for (int i = 0; i < WaveHeaderBatch::MaxThreads + 4; ++i)
        stalled << Wav(drive, QStringLiteral("s%1.wav").arg(i));
    tamvik_test::BlockedReads blocked(tamvik_test::InFolder(drive.path()));

    const QStringList asked = QStringList{stalled[0], ok, missing, ok} + stalled.mid(1);
    int argc = 1;
    char name[] = "sound_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QObject context;
    // Reports on the caller's thread, once.
    const auto check = [&] {
        std::vector<WaveHeaderBatch::Result> reported;
        int reports = 0;
        WaveHeaderBatch::Start(asked, &context, [&](const std::vector<WaveHeaderBatch::Result>& r) {
            reported = r;
            ++reports;
        });
        EXPECT_TRUE(tamvik_test::PumpUntil([&] { return reports > 0; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(reports, 1);
        return reported;
    };
    const std::vector<WaveHeaderBatch::Result> results = check();
    ASSERT_EQ(results.size(), size_t(asked.size()));
    for (size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i].path, asked[int(i)]);
        const WaveFileFit expected = asked[int(i)] == ok        ? WaveFileFit::Playable
                                     : asked[int(i)] == missing ? WaveFileFit::Unreadable
                                                                : WaveFileFit::NoAnswer;
        EXPECT_EQ(results[i].fit, expected) << asked[int(i)].toStdString();
    }
    EXPECT_EQ(results[1].facts.frames, 200u);
    // The threads there were all waited side by side: at most that many files were read,
    // each counts as stalled, and the others were never touched.
    EXPECT_EQ(blocked.HeldFiles(), WaveHeaderBatch::MaxThreads);
    int stalledNow = 0;
    for (const QString& path : stalled)
        stalledNow += StalledFiles::IsStalled(path) ? 1 : 0;
    EXPECT_EQ(stalledNow, WaveHeaderBatch::MaxThreads);

    // A later command over the same files reads none of the stalled ones again.
    const std::vector<WaveHeaderBatch::Result> reported = check();
    ASSERT_EQ(reported.size(), size_t(asked.size()));
    EXPECT_EQ(reported[1].fit, WaveFileFit::Playable);
    EXPECT_EQ(reported[2].fit, WaveFileFit::Unreadable);
    EXPECT_EQ(blocked.Held(), WaveHeaderBatch::MaxThreads + 4) << "a stalled file was read again";
}
