// The wave-out player against aplay on the same ALSA file PCM: are the bytes identical, and
// how long does each take from the request to the first bytes at the device (median of
// several runs; the ratio is ours / aplay's).
#include "BenchSize.h"
#include "Csound.h"

#include "Messages.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <alsa/asoundlib.h>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

// The spawned aplay gets this environment, so it sees the HOME that main sets and, with it, the
// same file PCM.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

const int Runs = bench::Sized(15, 1);

// Main resets status to 0 before each play and then waits on cv until receive stores a nonzero
// value. Only WM_SOUND_STATUS messages whose wParam is 3, 4 or 5 are stored; any other message is
// ignored.
struct Finished {
    std::mutex lock;
    std::condition_variable cv;
    int status = 0;
    static void receive(void* ctx, uint32_t msg, intptr_t wParam, intptr_t) {
        auto* self = static_cast<Finished*>(ctx);
        if (msg != WM_SOUND_STATUS || (wParam != 3 && wParam != 4 && wParam != 5))
            return;
        std::lock_guard g(self->lock);
        self->status = int(wParam);
        self->cv.notify_all();
    }
};

// Polls the output file until it has bytes; returns the time that took.
double untilBytes(const QString& path, Clock::time_point from) {
    // Polling every 50 µs limits how finely the time is measured. After 10 s without bytes it
    // gives up and returns -1, and that -1 goes into the median like any other time.
    for (;;) {
        if (QFileInfo(path).size() > 0)
            return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        if (Clock::now() - from > std::chrono::seconds(10))
            return -1;
    }
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    // For an even count this takes the upper of the two middle values; for example, four sorted
    // times give index 2.
    return v[v.size() / 2];
}

} // namespace

int main() {
    QTemporaryDir dir;
    const QString out = dir.filePath("out.raw");
    // Points ALSA's default PCM at a file plugin over the null PCM, so whatever is played lands as
    // raw bytes in out.
    QFile rc(dir.filePath(".asoundrc"));
    rc.open(QIODevice::WriteOnly);
    rc.write(QStringLiteral("pcm.!default { type file slave.pcm \"null\" file \"%1\" format \"raw\" }\n")
                 .arg(out)
                 .toUtf8());
    rc.close();
    // ALSA looks for .asoundrc under HOME. Freeing the global configuration makes the next PCM
    // open read the file again with the new HOME.
    qputenv("HOME", dir.path().toUtf8());
    snd_config_update_free_global();

    // Two seconds of 16-bit stereo at 44.1 kHz.
    const uint32_t dataBytes = 44100 * 2 * 4;
    QByteArray data(int(dataBytes), 0);
    // The generator has a fixed seed and keeps the top byte of each step, so every run plays the
    // same bytes and the output can be compared with data exactly.
    uint32_t x = 5;
    for (char& c : data) {
        x = x * 1664525u + 1013904223u;
        c = char(x >> 24);
    }
    QByteArray wav("RIFF");
    auto put32 = [&](uint32_t v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&](uint16_t v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
    // The RIFF size counts "WAVE" (4), the fmt chunk (24) and the data header (8): 36 plus the
    // data. The fmt fields are PCM, 2 channels, 44100 Hz, 176,400 bytes/s, block 4, 16 bits.
    put32(36 + dataBytes);
    wav.append("WAVEfmt ");
    put32(16);
    put16(1);
    put16(2);
    put32(44100);
    put32(44100 * 4);
    put16(4);
    put16(16);
    wav.append("data");
    put32(dataBytes);
    wav.append(data);
    const QString path = dir.filePath("in.wav");
    QFile w(path);
    w.open(QIODevice::WriteOnly);
    w.write(wav);
    w.close();

    std::vector<double> ours, theirs;
    bool oursIdentical = true;
    bool aplayPrefixIdentical = true;
    qint64 aplayExtra = 0;
    Finished finished;
    const WindowHandle window = RegisterMessageReceiver(&Finished::receive, &finished);
    for (int run = 0; run < Runs; ++run) {
        QFile::remove(out);
        {
            CSound sound;
            sound.SetNotifyWindow(window);
            finished.status = 0;
            const auto t0 = Clock::now();
            sound.Play(path);
            ours.push_back(untilBytes(out, t0));
            std::unique_lock g(finished.lock);
            finished.cv.wait(g, [&] { return finished.status != 0; });
        }
        // Only the raw samples are compared; the file plugin writes no WAV header.
        oursIdentical = oursIdentical && readAll(out) == data;

        QFile::remove(out);
        const QByteArray p = path.toUtf8();
        const char* argv[] = {"aplay", "-q", p.constData(), nullptr};
        pid_t pid;
        const auto t0 = Clock::now();
        // The clock starts before the spawn, so aplay's time includes starting its process.
        if (posix_spawnp(&pid, "aplay", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
            std::fprintf(stderr, "cannot run aplay\n");
            return 1;
        }
        theirs.push_back(untilBytes(out, t0));
        int st;
        // Waiting for aplay to exit makes sure the file is complete before it is read.
        waitpid(pid, &st, 0);
        const QByteArray got = readAll(out);
        // aplay's output may be longer than the data, so only its prefix is compared. aplayExtra
        // keeps the surplus of the last run only.
        aplayPrefixIdentical = aplayPrefixIdentical && got.left(data.size()) == data;
        aplayExtra = got.size() - data.size();
    }
    UnregisterMessageReceiver(window);
    std::printf("bytes: ours %s the data chunk; aplay's first %u bytes %s it (+%lld bytes of padding)\n",
                oursIdentical ? "equal" : "DIFFER FROM", dataBytes,
                aplayPrefixIdentical ? "equal" : "DIFFER FROM", static_cast<long long>(aplayExtra));
    std::printf("time to first bytes at the device, median of %d: ours %.2f ms, aplay %.2f ms, ratio %.3f\n",
                Runs, median(ours), median(theirs), median(ours) / median(theirs));
    return 0;
}
