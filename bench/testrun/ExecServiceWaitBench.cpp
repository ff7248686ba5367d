// Event-loop latency of the test-run window's thread while the answer service answers every
// request of the window after 2.5 s: the registration, the answerer poll, the announcement
// of a pass, Stop and the close, over and over. A 2 ms probe timer measures how late the
// loop serves it. Paired in the same run with the same requests made the blocking way, on
// the window's thread (as the window did them before). Prints the window's 99th percentile
// of the lateness as a ratio to the goal of 16 ms (at most 1.0 meets it); the details,
// the blocking reference included, go to stderr.

#include "BenchSize.h"
#include "ExecuteBenchWindow.h"
#include "FindControl.h"

#include "Cproject.h"
#include "ExecDlgUnit.h"
#include "TamvikApplication.h"

#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kAnswerTime = std::chrono::milliseconds(2500);

// Lateness of the ticks of a 2 ms timer over the loop's life, in milliseconds.
class Probe {
public:
    Probe() {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(2);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const Clock::time_point now = Clock::now();
            // Every tick due within a gap counts with its own lateness: a loop frozen for
            // 2.5 s keeps some 1250 ticks waiting, not one.
            const double gap = std::chrono::duration<double, std::milli>(now - last).count();
            late.push_back(std::max(0.0, gap - 2.0));
            for (double due = 4.0; due < gap; due += 2.0)
                late.push_back(gap - due);
            last = now;
        });
    }
    void Start() {
        late.clear();
        last = Clock::now();
        timer.start();
    }
    void Stop() { timer.stop(); }
    double Percentile(double p) {
        std::sort(late.begin(), late.end());
        return late.empty() ? 0.0 : late[size_t(double(late.size() - 1) * p)];
    }
    double Worst() const { return late.empty() ? 0.0 : *std::max_element(late.begin(), late.end()); }
    size_t Count() const { return late.size(); }

private:
    QTimer timer;
    std::vector<double> late;
    Clock::time_point last;
};

// A training project of four trials of stimuli 3 and 5 (1.5 s and 2.25 s), made as the
// window tests make theirs, and the test-run window opened over it; nullptr on failure.
TfrmExecute* OpenWindow(TfrmMain& w, fake::FakeService& service, const BenchWorld& world) {
    const QTemporaryDir& root = world.root;
    if (!BenchUseService(w, service, root))
        return nullptr;
    const bool shown = BenchShowNewProject(w, root, [&](CProject& p) {
        if (!p.SetStimulusCount(5))
            return false;
        for (const auto& [index, frames] : {std::pair{2, 66150u}, std::pair{4, 99225u}}) {
            const QString wav = root.filePath(QStringLiteral("s%1.wav").arg(index));
            std::vector<uint8_t> data(size_t(frames) * 2, 0);
            for (size_t i = 0; i < data.size(); i += 2)
                data[i] = 0x40;
            if (!WriteWav(wav, WavLayout::pcm(1, 44100, 16), data) ||
                p.SetStimulusFile(index, wav, false).isEmpty())
                return false;
        }
        CSchedule* s = p.GetSchedule(0);
        s->SetTrialCount(4);
        s->SetStimulusCount(2);
        for (CTrial& t : s->trials) {
            t.repeatCount = 1;
            t.startWait = 1.0;
            t.stimuli = {3, 5};
            t.intervals = {1.0};
            t.responseWait = 3.0;
            t.correctAnswer = 1;
        }
        return true;
    });
    return shown ? BenchStartTestRun(w, world.ui) : nullptr;
}

} // namespace

int main(int argc, char** argv) {
    // The stimuli "play" to a file PCM: the test start checks them against the device.
    BenchWorld world;
    TamvikApplication app(argc, argv);
    fake::FakeService service;
    std::atomic<bool> slow{false};
    // The window's requests take their time; the main window's own look-ups at the start
    // (getTmvInfo, userAuth) answer at once, as they are not the window's.
    for (const char* op : {"startTest", "returnTestResult", "prepareTest", "endTest", "blocking"}) {
        const std::string operation = op;
        service.SetHandler(op, [&slow, operation](const fake::FakeRequest&) {
            fake::FakeReply reply = fake::FakeReply::Text(operation == "returnTestResult"
                                                              ? "ANSWERER_ID=S1,QUESTION_NUM=0,ANSWER="
                                                              : "API_RESULT=0,EXEC_SEQ=1");
            if (slow)
                reply.delay = kAnswerTime;
            return reply;
        });
    }
    slow = true;
    Probe probe;

    // The blocking way: two requests on this thread while the probe runs.
    tamvik::ServiceClient blocking;
    probe.Start();
    for (int i = 0; i < 2; ++i) {
        BenchPumpUntil([] { return false; }, 200);
        blocking.PostForm(QString::fromStdString(service.OperationUrl("blocking")), "x=1");
    }
    BenchPumpUntil([] { return false; }, 200);
    probe.Stop();
    const double blockingP99 = probe.Percentile(0.99);
    const double blockingWorst = probe.Worst();

    // The window: opened, waits for its answerer, announces a pass and stops it, again and
    // again for 15 s, then closes; every request of it answered after 2.5 s.
    TfrmMain w;
    probe.Start();
    const Clock::time_point begin = Clock::now();
    TfrmExecute* x = OpenWindow(w, service, world);
    if (!x || !BenchPumpUntil([&] { return Ctl<QPushButton>(*x, "btnExecute")->isEnabled(); }, 20000)) {
        std::fprintf(stderr, "the window did not start\n");
        return 1;
    }
    int passes = 0;
    while (Clock::now() - begin < std::chrono::seconds(bench::Sized(15, 1))) {
        QTimer::singleShot(0, x, [x] { Ctl<QPushButton>(*x->findChild<TfrmExecDlg*>(), "btnOK")->click(); });
        Ctl<QPushButton>(*x, "btnExecute")->click();
        if (!BenchPumpUntil([&] { return x->WindowState() == ExecWindowReady; }, 20000)) {
            std::fprintf(stderr, "the pass was not announced\n");
            return 1;
        }
        x->findChild<QToolButton*>("sbtnStop")->click();
        if (!BenchPumpUntil(
                [&] {
                    return Ctl<QPushButton>(*x, "btnExecute")->isEnabled() &&
                           x->WindowState() == ExecWindowIdle;
                },
                20000)) {
            std::fprintf(stderr, "the pass did not stop\n");
            return 1;
        }
        ++passes;
    }
    x->findChild<QPushButton*>("btnEnd")->click();
    if (!BenchPumpUntil([&] { return w.TestRunWindow() == nullptr; }, 20000)) {
        std::fprintf(stderr, "the window did not close\n");
        return 1;
    }
    probe.Stop();
    const double windowP99 = probe.Percentile(0.99);
    std::printf("%.3f\n", windowP99 / 16.0);
    std::fprintf(
        stderr,
        "test-run window, every request answered after 2.5 s: p99 lateness %.2f ms, worst %.2f ms over "
        "%zu probes (%d passes announced and stopped, %zu requests; goal p99 < 16 ms)\n"
        "the same wait made the blocking way on this thread: p99 lateness %.2f ms, worst %.2f ms\n",
        windowP99, probe.Worst(), probe.Count(), passes, service.Requests().size(), blockingP99,
        blockingWorst);
    return 0;
}
