#include "Cwaveread.h"

#include "BlockedReads.h"
#include "MessageRecorder.h"
#include "Messages.h"
#include "ReadWatch.h"
#include "StalledFiles.h"
#include "StimulusPlayback.h"
#include "TestDir.h"
#include "WaitUntil.h"
#include "WavWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace {

// The planar stream a reader must deliver for the files: channel g of all files in file
// order, sample j of each, silence after a file ends; 16-bit samples.
std::vector<std::vector<uint16_t>> expectedChannels(const std::vector<std::vector<uint8_t>>& data,
                                                    const std::vector<uint16_t>& channels, size_t frames) {
    std::vector<std::vector<uint16_t>> out;
    for (size_t f = 0; f < data.size(); ++f)
        for (uint16_t k = 0; k < channels[f]; ++k) {
            std::vector<uint16_t> samples(frames, 0);
            for (size_t j = 0; j * channels[f] * 2 < data[f].size() && j < frames; ++j)
                std::memcpy(&samples[j], data[f].data() + (j * channels[f] + k) * 2, 2);
            out.push_back(samples);
        }
    return out;
}

// Reads the whole stream in blocks of `blockFrames`, collecting each channel.
std::vector<std::vector<uint16_t>> readAll(CWaveRead& reader, uint32_t blockFrames, size_t* reads = nullptr) {
    const uint32_t channels = reader.GetChannelCount();
    std::vector<std::vector<uint16_t>> got(channels);
    std::vector<uint16_t> block(size_t(blockFrames) * channels);
    for (size_t n = 0;; ++n) {
        const uint32_t bytes = reader.Read(block.data(), uint32_t(block.size() * 2));
        if (bytes == 0 || bytes == 0xFFFFFFFFu || n > 100000)
            break;
        const size_t frames = bytes / 2 / channels;
        for (uint32_t g = 0; g < channels; ++g)
            got[g].insert(got[g].end(), block.begin() + g * frames, block.begin() + (g + 1) * frames);
        if (reads)
            ++*reads;
    }
    return got;
}

TEST(CWaveRead, PlanarBlocksFromTwoFilesThenSilenceAfterTheShorterEnds) {
    TestDir dir;
    const std::vector<uint8_t> mono = PatternBytes(2 * 3000, 1);
    const std::vector<uint8_t> stereo = PatternBytes(4 * 5000, 2);
    ASSERT_TRUE(WriteWav(dir.file("a.wav"), WavLayout::pcm(1, 48000, 16), mono));
    ASSERT_TRUE(WriteWav(dir.file("b.wav"), WavLayout::pcm(2, 48000, 16), stereo));

    MessageRecorder inbox;
    CWaveRead reader;
    reader.SetNotifyWindow(inbox.Handle());
    // Rings smaller than the files: the stream needs refills while it is read.
    ASSERT_TRUE(reader.Open({dir.file("a.wav"), dir.file("b.wav")}, 1024));
    EXPECT_EQ(reader.GetChannelCount(), 3u);
    EXPECT_EQ(reader.GetMaxFrames(), 5000u);
    EXPECT_EQ(reader.GetSampleFormat(), 0);
    EXPECT_EQ(reader.GetBytesPerSample(), 2u);
    ASSERT_TRUE(reader.Start());
    ASSERT_TRUE(tamvik_test::WaitUntil([&] { return reader.IsReading(); }));
    // Read at once: a file whose first fill is still under way must not slip against the
    // others.
    size_t reads = 0;
    const auto got = readAll(reader, 300, &reads);
    const auto expected = expectedChannels({mono, stereo}, {1, 2}, 5000);
    ASSERT_EQ(got.size(), 3u);
    for (size_t g = 0; g < 3; ++g)
        EXPECT_TRUE(got[g] == expected[g]) << "channel " << g << " differs (" << got[g].size() << " samples)";
    EXPECT_GE(reads, 17u);

    // A fill is posted after its frames are in the ring, so the last report may still be
    // on its way when the reading is done.
    const auto filledFrames = [](const std::vector<MessageRecorder::Message>& messages) {
        intptr_t filled = 0;
        for (const auto& m : messages)
            filled += m.msg == WM_WAVEREAD_FILLED ? m.wParam : 0;
        return filled;
    };
    inbox.WaitFor([&](const auto& all) { return filledFrames(all) >= 3000 + 5000; });
    reader.Stop();
    const auto messages = inbox.Snapshot();
    ASSERT_FALSE(messages.empty());
    for (const auto& m : messages)
        EXPECT_EQ(m.msg, WM_WAVEREAD_FILLED);
    EXPECT_EQ(filledFrames(messages), 3000 + 5000) << "every frame of both files is reported filled once";
}

TEST(CWaveRead, FilesOfDifferentRatesOrFormatsAreRefused) {
    TestDir dir;
    ASSERT_TRUE(WriteWav(dir.file("44.wav"), WavLayout::pcm(1, 44100, 16), PatternBytes(200)));
    ASSERT_TRUE(WriteWav(dir.file("48.wav"), WavLayout::pcm(1, 48000, 16), PatternBytes(200)));
    ASSERT_TRUE(WriteWav(dir.file("48f.wav"), WavLayout::floating(1, 48000, 32), PatternBytes(400)));
    CWaveRead reader;
    EXPECT_FALSE(reader.Open({}, 100));
    EXPECT_FALSE(reader.Open({dir.file("44.wav"), dir.file("48.wav")}, 100));
    EXPECT_FALSE(reader.Open({dir.file("48.wav"), dir.file("48f.wav")}, 100));
    EXPECT_FALSE(reader.Open({dir.file("48.wav"), dir.file("missing.wav")}, 100));
    // After a refused open nothing divides by a channel count of zero.
    uint8_t block[64];
    EXPECT_EQ(reader.Read(block, sizeof block), 0xFFFFFFFFu);
    EXPECT_EQ(reader.GetChannelCount(), 0u);
    EXPECT_EQ(reader.GetBytesPerSample(), 0u);
    EXPECT_TRUE(reader.Open({dir.file("48.wav")}, 100));
}

// The reader keeps its file buffers from play to play: a file of another layout, and the
// first one again, must each come out exactly, with nothing left of the play before.
TEST(CWaveRead, OpenedAgainDeliversEachFileWhateverCameBefore) {
    TestDir dir;
    const std::vector<uint8_t> stereo = PatternBytes(4 * 700, 5);
    const std::vector<uint8_t> mono = PatternBytes(2 * 300, 6);
    ASSERT_TRUE(WriteWav(dir.file("st.wav"), WavLayout::pcm(2, 48000, 16), stereo));
    ASSERT_TRUE(WriteWav(dir.file("mo.wav"), WavLayout::pcm(1, 48000, 16), mono));
    CWaveRead reader;
    const struct {
        const char* file;
        const std::vector<uint8_t>& data;
        uint16_t channels;
        size_t frames;
    } plays[] = {{"st.wav", stereo, 2, 700}, {"mo.wav", mono, 1, 300}, {"st.wav", stereo, 2, 700}};
    for (const auto& play : plays) {
        ASSERT_TRUE(reader.Open({dir.file(play.file)}, 1000)) << play.file;
        reader.Start();
        ASSERT_TRUE(reader.WaitFirstFill(tamvik_test::kHang));
        EXPECT_TRUE(readAll(reader, 128) == expectedChannels({play.data}, {play.channels}, play.frames))
            << play.file;
        reader.Stop();
    }
}

TEST(CWaveRead, ShortFileLoadsInOneFillAndStopEndsTheWork) {
    TestDir dir;
    const std::vector<uint8_t> data = PatternBytes(2 * 200, 3);
    ASSERT_TRUE(WriteWav(dir.file("s.wav"), WavLayout::pcm(1, 48000, 16), data));
    ASSERT_TRUE(WriteWav(dir.file("long.wav"), WavLayout::pcm(16, 48000, 16), PatternBytes(32 * 480000, 4)));
    CWaveRead reader;
    reader.Stop(); // while idle: returns at once
    ASSERT_TRUE(reader.Open({dir.file("s.wav")}, 1000));
    reader.Start();
    ASSERT_TRUE(tamvik_test::WaitUntil([&] { return reader.IsReading() && !reader.IsBusy(); }))
        << "all loaded: the thread ends its work";
    EXPECT_TRUE(reader.IsReading()) << "reading stays set until a stop";
    const auto got = readAll(reader, 64);
    EXPECT_TRUE(got[0] == expectedChannels({data}, {1}, 200)[0]);

    // A long file in a large ring takes a while to fill: Open is refused meanwhile, and
    // Stop ends the filling before it returns.
    ASSERT_TRUE(reader.Open({dir.file("long.wav")}, 16u << 20));
    reader.Start();
    EXPECT_FALSE(reader.Open({dir.file("s.wav")}, 100)) << "busy";
    ASSERT_TRUE(reader.Stop());
    EXPECT_FALSE(reader.IsBusy());
    EXPECT_TRUE(reader.Open({dir.file("s.wav")}, 100));
}

// A Stop while the reader is inside a fill that does not return gives up at once, well
// before its bound for a busy reader, names the file, and leaves the reader to end the work
// once the read returns.
TEST(CWaveRead, StopGivesUpAtOnceOnAFillThatDoesNotReturnAndNamesTheFile) {
    TestDir dir;
    ASSERT_TRUE(WriteWav(dir.file("a.wav"), WavLayout::pcm(1, 48000, 16), PatternBytes(2 * 4800, 5)));
    ASSERT_TRUE(WriteWav(dir.file("stuck.wav"), WavLayout::pcm(2, 48000, 16), PatternBytes(4 * 4800, 6)));

    // The second file's first fill blocks, as a read from a disk that does not answer would,
    // until the test lets it go; past a hold shorter than StopBound it goes on by itself,
    // which a Stop that waits for it would see.
    std::mutex gate;
    std::condition_variable changed;
    bool stuck = false;
    bool release = false;
    bool expired = false;
    static_assert(3000ms < CWaveRead::StopBound);
    CWaveRead reader([&](int file) {
        std::unique_lock lock(gate);
        if (file != 1 || release)
            return;
        stuck = true;
        changed.notify_all();
        expired = !changed.wait_for(lock, 3000ms, [&] { return release; });
    });
    const auto letGo = [&] {
        {
            std::lock_guard lock(gate);
            release = true;
        }
        changed.notify_all();
    };
    ASSERT_TRUE(reader.Open({dir.file("a.wav"), dir.file("stuck.wav")}, 48000));
    reader.Start();
    {
        std::unique_lock lock(gate);
        ASSERT_TRUE(changed.wait_for(lock, tamvik_test::kHang, [&] { return stuck; }));
    }

    testing::internal::CaptureStderr();
    const bool stopped = reader.Stop();
    const std::string said = testing::internal::GetCapturedStderr();
    {
        std::lock_guard lock(gate);
        EXPECT_FALSE(expired) << "Stop waited for the read itself";
    }
    letGo();
    EXPECT_FALSE(stopped) << "Stop reports a reader it could not stop";
    EXPECT_NE(said.find("did not stop"), std::string::npos) << said;
    EXPECT_NE(said.find("stuck.wav"), std::string::npos) << "the line names the file: " << said;

    // Once the fill returns, the thread honours the stop and the reader serves again.
    ASSERT_TRUE(tamvik_test::WaitUntil([&] { return !reader.IsBusy(); }));
    EXPECT_FALSE(reader.IsReading());
    ASSERT_TRUE(reader.Open({dir.file("a.wav")}, 48000));
    reader.Start();
    ASSERT_TRUE(reader.WaitFirstFill(tamvik_test::kHang));
    EXPECT_TRUE(reader.Stop());
}

// A reader that is slow but moves on (a disk that answers late) is waited for: Stop gives
// up only on a read that does not return, not on a busy reader.
TEST(CWaveRead, StopWaitsForASlowReaderThatMovesOn) {
    TestDir dir;
    QStringList paths;
    for (int i = 0; i < 10; ++i) {
        paths << dir.file(QStringLiteral("s%1.wav").arg(i));
        ASSERT_TRUE(
            WriteWav(paths.back(), WavLayout::pcm(1, 48000, 16), PatternBytes(2 * 48000, uint8_t(i))));
    }
    // Each fill takes a while, but less than a read taken for stuck: after the Stop the
    // reader still passes every file once, longer in all than ReadWatch::StuckBound.
    static_assert(9 * 80ms > 2 * ReadWatch::StuckBound && 80ms < ReadWatch::StuckBound / 2);
    CWaveRead reader([](int) { std::this_thread::sleep_for(80ms); });
    ASSERT_TRUE(reader.Open(paths, 48000));
    reader.Start();
    ASSERT_TRUE(reader.WaitFirstFill(tamvik_test::kHang));
    EXPECT_TRUE(reader.Stop()) << "gave up on a reader that was moving on";
    EXPECT_FALSE(reader.IsBusy());
    EXPECT_TRUE(reader.StuckFile().isEmpty());
}

// A ring of many wide channels is filled in steps of a bounded size in bytes, so that
// a Stop or a Read never waits behind one step of tens of megabytes.
TEST(CWaveRead, AFillStepMovesABoundedNumberOfBytes) {
    TestDir dir;
    constexpr uint32_t frames = 24000;
    constexpr uint32_t frameBytes = 64 * 4; // 64 channels of 32 bits: 6 MB in all
    ASSERT_TRUE(WriteWav(dir.file("wide.wav"), WavLayout::pcm(64, 96000, 32),
                         PatternBytes(size_t(frames) * frameBytes, 7)));
    MessageRecorder inbox(WM_WAVEREAD_FILLED);
    CWaveRead reader;
    reader.SetNotifyWindow(inbox.Handle());
    ASSERT_TRUE(reader.Open({dir.file("wide.wav")}, frames));
    reader.Start();
    const auto filled = [](const std::vector<MessageRecorder::Message>& all) {
        intptr_t sum = 0;
        for (const auto& m : all)
            sum += m.wParam;
        return sum;
    };
    ASSERT_TRUE(inbox.WaitFor([&](const auto& all) { return filled(all) >= frames; }));
    const auto steps = inbox.Snapshot();
    EXPECT_EQ(filled(steps), intptr_t(frames));
    EXPECT_GT(steps.size(), 1u);
    for (const auto& m : steps)
        EXPECT_LE(uint64_t(m.wParam) * frameBytes, CWaveRead::FillStepBytes)
            << m.wParam << " frames in one step";
    EXPECT_TRUE(reader.Stop());
}

// An open of a file whose reads do not return (its network drive gone) is given up after
// the bound: the caller learns which file, checks of it fail at once until the read
// returns, and then the reader serves again with nothing kept of that open.
TEST(CWaveRead, AnOpenThatDoesNotReturnIsGivenUpAndNamesTheFile) {
    TestDir dir;
    const std::vector<uint8_t> data = PatternBytes(4 * 900, 8);
    const QString path = dir.file("far.wav");
    ASSERT_TRUE(WriteWav(path, WavLayout::pcm(2, 48000, 16), data));
    tamvik_test::BlockedReads gate(path);
    CWaveRead reader;
    EXPECT_FALSE(reader.Open({path}, 1000));
    EXPECT_FALSE(gate.Expired()) << "Open waited for the read itself";
    EXPECT_TRUE(reader.OpenOverran());
    EXPECT_EQ(reader.StuckFile(), path);
    EXPECT_TRUE(StalledFiles::IsStalled(path));
    EXPECT_EQ(CheckWaveHeaderWithin(path), WaveFileFit::NoAnswer) << "answered at once while the read is out";
    EXPECT_FALSE(reader.Open({path}, 1000)) << "its read is still out";
    EXPECT_TRUE(reader.OpenOverran()) << "refused at once as not answering";
    EXPECT_EQ(reader.StuckFile(), path);
    EXPECT_FALSE(gate.Expired()) << "the second Open waited for the read";

    // Another stimulus plays meanwhile: the reader held by the read is set aside.
    const QString near = dir.file("near.wav");
    const std::vector<uint8_t> nearData = PatternBytes(4 * 500, 3);
    ASSERT_TRUE(WriteWav(near, WavLayout::pcm(2, 48000, 16), nearData));
    ASSERT_TRUE(reader.Open({near}, 1000));
    reader.Start();
    ASSERT_TRUE(reader.WaitFirstFill(tamvik_test::kHang));
    EXPECT_TRUE(readAll(reader, 128) == expectedChannels({nearData}, {2}, 500));
    EXPECT_TRUE(reader.Stop());
    EXPECT_GT(gate.Held(), 0) << "the first open is still out";

    gate.Release();
    ASSERT_TRUE(tamvik_test::WaitUntil([&] { return !StalledFiles::IsStalled(path); }));
    ASSERT_TRUE(reader.Open({path}, 1000)) << "its drive answers again";
    reader.Start();
    ASSERT_TRUE(reader.WaitFirstFill(tamvik_test::kHang));
    EXPECT_TRUE(readAll(reader, 128) == expectedChannels({data}, {2}, 900));
    EXPECT_TRUE(reader.Stop());
}

// A fill stuck in a read that does not return holds up no Read: the caller gets what the
// rings hold and then nothing; Stop gives up after its bound and names the file, which
// counts as stalled until the read returns.
TEST(CWaveRead, AFillStuckInAReadHoldsUpNoRead) {
    TestDir dir;
    const QString path = dir.file("far.wav");
    ASSERT_TRUE(WriteWav(path, WavLayout::pcm(2, 48000, 16), PatternBytes(4 * 8000, 9)));
    tamvik_test::BlockedReads gate(path, false);
    CWaveRead reader;
    ASSERT_TRUE(reader.Open({path}, 1000));
    reader.Start();
    // The ring is full once the reader rests.
    ASSERT_TRUE(tamvik_test::WaitUntil([&] { return reader.IsReading() && !reader.IsBusy(); }));
    gate.Arm();
    std::vector<uint16_t> block(2 * 1000);
    EXPECT_EQ(reader.Read(block.data(), uint32_t(block.size() * 2)), 4000u) << "the whole ring";
    ASSERT_TRUE(tamvik_test::WaitUntil([&] { return gate.Held() == 1; })) << "the refill reads";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(reader.Read(block.data(), uint32_t(block.size() * 2)), 0u);
    EXPECT_FALSE(gate.Expired()) << "a Read waited for the stuck fill";

    testing::internal::CaptureStderr();
    EXPECT_FALSE(reader.Stop());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("far.wav"), std::string::npos) << said;
    EXPECT_EQ(reader.StuckFile(), path);
    EXPECT_TRUE(StalledFiles::IsStalled(path));
    gate.Release();
    ASSERT_TRUE(tamvik_test::WaitUntil([&] { return !reader.IsBusy(); }));
    EXPECT_FALSE(StalledFiles::IsStalled(path));
    EXPECT_FALSE(gate.Expired());
}

} // namespace
