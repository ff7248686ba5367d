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

#include <functional>
#include <iterator>
#include <memory>
#include <vector>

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
    WaveHeaderBatch::Requests requests([] { return WaveHeaderBatch::Subject{}; });
    // Reports on the caller's thread, once.
    const auto check = [&] {
        std::vector<WaveHeaderBatch::Result> reported;
        int reports = 0;
        WaveHeaderBatch::Start(requests, asked, [&](const std::vector<WaveHeaderBatch::Result>& r) {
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

// An answer reaches its caller only for the latest request of its kind, while the owner
// still has in hand what the request was made for and still holds its requests; any other
// answer is dropped inside the batch. The requests below all wait on one file that does not
// answer, except where a later request reads another; the one request still current, made
// last on the same file, answers at the bound after the others, so that theirs are over by
// then. The held reads return after the owners have gone.
TEST(WaveHeaderBatch, AnAnswerReachesOnlyTheLatestRequestForWhatItWasMadeFor) {
    TestDir local, drive;
    const QString fast = Wav(local, "fast.wav");
    const QString slow = Wav(drive, "slow.wav");
    tamvik_test::BlockedReads blocked(slow);
    int argc = 1;
    char name[] = "sound_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    struct Owner {
        WaveHeaderBatch::Subject now{1, 1};
        std::unique_ptr<WaveHeaderBatch::Requests> requests =
            std::make_unique<WaveHeaderBatch::Requests>([this] { return now; });
        QStringList answered; // the first path of each answer taken
        void Start(const QString& path) {
            WaveHeaderBatch::Start(*requests, {path}, [this](const std::vector<WaveHeaderBatch::Result>& r) {
                answered << r.front().path + (r.front().fit == WaveFileFit::Playable ? "" : " (no answer)");
            });
        }
    };
    struct Case {
        const char* what;
        std::function<void(Owner&)> after; // what happens once the slow file is asked for
        QStringList answered;              // what the owner takes, in order
    };
    const Case cases[] = {
        {"a newer request of the same kind", [&](Owner& o) { o.Start(fast); }, {fast}},
        {"another project", [](Owner& o) { o.now.project = 2; }, {}},
        {"another stimulus in hand", [](Owner& o) { o.now.item = 2; }, {}},
        {"the same again after a change back",
         [](Owner& o) { o.now.item = 2, o.now.item = 1; },
         {slow + " (no answer)"}},
        {"an answer given at once", [](Owner& o) { o.requests->Drop(); }, {}},
        {"the owner gone", [](Owner& o) { o.requests.reset(); }, {}},
    };
    std::vector<Owner> owners(std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        owners[i].Start(slow);
        ASSERT_TRUE(tamvik_test::PumpUntil([&] { return blocked.Held() == int(i) + 1; }));
        cases[i].after(owners[i]);
    }
    // The one still current, asked last, answers when the bound has ended them all.
    Owner current;
    current.Start(slow);
    ASSERT_TRUE(tamvik_test::PumpUntil([&] { return !current.answered.isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(current.answered, QStringList{slow + " (no answer)"}) << "a current request was dropped";
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(owners[i].answered, cases[i].answered) << cases[i].what;

    // The reads return after their owners have gone: nothing reaches them.
    owners.clear();
    blocked.Release();
    ASSERT_TRUE(tamvik_test::PumpUntil([&] { return blocked.Held() == 0; }));
    QCoreApplication::processEvents();
}
