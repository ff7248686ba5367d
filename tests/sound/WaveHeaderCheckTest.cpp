// The header check every file passes before it is taken or played: each value a player
// relies on, and the sizes that must stay within the file.
#include "WaveHeaderCheck.h"

#include "TestDir.h"
#include "WavWriter.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Takes the layout by value, so each case changes only its own copy and a shared base such as s16
// stays as built.
WavLayout with(WavLayout s, const std::function<void(WavLayout&)>& change) {
    change(s);
    return s;
}

} // namespace

// Each case writes its own file from a layout and a number of data bytes, then expects exactly one
// fit from CheckWaveHeader. Most cases change one field of a valid base, so that field alone
// decides the fit.
TEST(WaveHeaderCheck, EveryValueAPlayerReliesOnIsChecked) {
    using Sub = WavLayout::SubFormat;
    // Two channels of two bytes make a 4-byte frame. So 400 data bytes hold 100 frames, 402 leave
    // a 2-byte partial frame that still plays, and 3 bytes hold no frame (NoFrames).
    const WavLayout s16 = WavLayout::pcm(2, 44100, 16);
    struct Case {
        const char* what;
        WavLayout layout;
        // Sample bytes actually written. A layout may declare a different size through
        // dataSizeField, as the past-the-end cases do.
        size_t dataBytes;
        WaveFileFit fit;
    };
    // Rates of 0 and 0xFFFFFFFF both expect ChannelsRate, so the rate is bounded on both sides. A
    // data size of 0xFFFFFFFF expects DataPastEnd rather than a wrapped sum.
    const Case cases[] = {
        {"16-bit stereo", s16, 400, WaveFileFit::Playable},
        {"18-byte format chunk", with(s16, [](WavLayout& s) { s.fmtChunkSize = 18; }), 400,
         WaveFileFit::Playable},
        {"24-bit", WavLayout::pcm(2, 48000, 24), 600, WaveFileFit::Playable},
        {"32-bit integer", WavLayout::pcm(1, 48000, 32), 400, WaveFileFit::Playable},
        {"32-bit float", WavLayout::floating(2, 96000, 32), 800, WaveFileFit::Playable},
        {"64-bit float", WavLayout::floating(1, 48000, 64), 800, WaveFileFit::Playable},
        {"extensible integer", WavLayout::extensible(6, 48000, 24, Sub::Pcm), 1800, WaveFileFit::Playable},
        {"extensible float", WavLayout::extensible(2, 48000, 32, Sub::Float), 800, WaveFileFit::Playable},
        {"a trailing partial frame", s16, 402, WaveFileFit::Playable},
        {"no data chunk", with(s16, [](WavLayout& s) { s.withData = false; }), 0, WaveFileFit::Unreadable},
        {"extensible with an unknown sub-format", WavLayout::extensible(2, 48000, 16, Sub::Other), 400,
         WaveFileFit::Encoding},
        {"extensible cut to 18 bytes",
         with(WavLayout::extensible(2, 48000, 16, Sub::Pcm), [](WavLayout& s) { s.fmtChunkSize = 18; }), 400,
         WaveFileFit::FormatShort},
        {"format chunk of 14 bytes", with(s16, [](WavLayout& s) { s.fmtChunkSize = 14; }), 400,
         WaveFileFit::FormatShort},
        {"ADPCM", with(s16, [](WavLayout& s) { s.formatTag = 2; }), 400, WaveFileFit::Encoding},
        {"no channel", with(s16, [](WavLayout& s) { s.channels = 0; }), 400, WaveFileFit::ChannelsRate},
        {"rate 0", with(s16, [](WavLayout& s) { s.sampleRate = 0; }), 400, WaveFileFit::ChannelsRate},
        {"rate 0xFFFFFFFF", with(s16, [](WavLayout& s) { s.sampleRate = 0xFFFFFFFFu; }), 400,
         WaveFileFit::ChannelsRate},
        {"8-bit", WavLayout::pcm(1, 44100, 8), 400, WaveFileFit::Playable},
        {"8-bit stereo extensible", WavLayout::extensible(2, 8000, 8, Sub::Pcm), 400, WaveFileFit::Playable},
        {"4-bit", with(WavLayout::pcm(1, 44100, 4), [](WavLayout& s) { s.blockAlign = 1; }), 400,
         WaveFileFit::SampleBits},
        {"12-bit in two bytes", with(WavLayout::pcm(1, 44100, 12), [](WavLayout& s) { s.blockAlign = 2; }),
         400, WaveFileFit::SampleSize},
        {"20-bit in three bytes", with(WavLayout::pcm(1, 44100, 20), [](WavLayout& s) { s.blockAlign = 3; }),
         600, WaveFileFit::SampleSize},
        {"64-bit integer", WavLayout::pcm(1, 44100, 64), 800, WaveFileFit::SampleSize},
        {"16-bit float", WavLayout::floating(1, 44100, 16), 400, WaveFileFit::SampleSize},
        {"block align 0", with(s16, [](WavLayout& s) { s.blockAlign = 0; }), 400, WaveFileFit::BlockAlign},
        {"block align of one channel", with(s16, [](WavLayout& s) { s.blockAlign = 2; }), 400,
         WaveFileFit::BlockAlign},
        {"byte rate of one channel", with(s16, [](WavLayout& s) { s.byteRate = 44100 * 2; }), 400,
         WaveFileFit::ByteRate},
        {"data size past the end", with(s16, [](WavLayout& s) { s.dataSizeField = 4000; }), 400,
         WaveFileFit::DataPastEnd},
        {"data size 0xFFFFFFFF", with(s16, [](WavLayout& s) { s.dataSizeField = 0xFFFFFFFFu; }), 400,
         WaveFileFit::DataPastEnd},
        // Nothing to play: the file would end as it starts.
        {"data chunk of size 0", s16, 0, WaveFileFit::NoFrames},
        {"less than one frame", s16, 3, WaveFileFit::NoFrames},
        {"one frame", s16, 4, WaveFileFit::Playable},
    };
    TestDir dir;
    int n = 0;
    for (const Case& c : cases) {
        // ++n comes before use, so names run f1.wav, f2.wav and on, one per case, and no case
        // reads another's file.
        const QString path = dir.file(QStringLiteral("f%1.wav").arg(++n));
        // The assert stops the test if a file cannot be written, so a failed write is never taken
        // for a header fit.
        ASSERT_TRUE(WriteWav(path, c.layout, PatternBytes(c.dataBytes))) << c.what;
        EXPECT_EQ(CheckWaveHeader(path), c.fit) << c.what;
    }
    // A path never written gives Unreadable, the same fit as a file with no data chunk.
    EXPECT_EQ(CheckWaveHeader(dir.file("missing.wav")), WaveFileFit::Unreadable);
}

// What the check found is kept for the message that tells why.
TEST(WaveHeaderCheck, FactsHoldWhatTheHeaderSays) {
    TestDir dir;
    const QString cut = dir.file("cut.wav");
    // The header declares 4000 data bytes, but only 400 follow it.
    ASSERT_TRUE(WriteWav(cut,
                         with(WavLayout::pcm(2, 44100, 16), [](WavLayout& s) { s.dataSizeField = 4000; }),
                         PatternBytes(400)));
    WaveFileFacts facts;
    // The facts are filled even when the check fails, so a message can name both sizes.
    ASSERT_EQ(CheckWaveHeader(cut, &facts), WaveFileFit::DataPastEnd);
    EXPECT_EQ(facts.dataDeclared, 4000u);
    EXPECT_EQ(facts.dataHeld, 400u);
    // 400 held bytes divided by 4 per frame gives 100 frames, not the 1000 that the 4000 declared
    // bytes would give.
    EXPECT_EQ(facts.frames, 100u) << "frames count what the file holds";
    EXPECT_EQ(facts.rate, 44100);

    const QString shortFmt = dir.file("short.wav");
    ASSERT_TRUE(WriteWav(shortFmt,
                         with(WavLayout::extensible(2, 48000, 16, WavLayout::SubFormat::Pcm),
                              [](WavLayout& s) { s.fmtChunkSize = 18; }),
                         PatternBytes(400)));
    // The facts object from the first check is reused, so the values checked below come from this
    // second file.
    ASSERT_EQ(CheckWaveHeader(shortFmt, &facts), WaveFileFit::FormatShort);
    EXPECT_EQ(facts.formatBytes, 18u);
    // The needed size follows from the format the header names: 40 bytes for extensible. A message
    // can then set the 18 bytes found against 40.
    EXPECT_EQ(FormatChunkBytesNeeded(facts.format), 40u);
}
