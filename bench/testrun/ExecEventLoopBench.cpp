// Event-loop latency of the test-run window's thread while a run of 200 trials with 30
// answerers polls the answer service: the answerer poll and a full answer fetch run once a
// second each, every fetch bringing 6000 answers. A 2 ms probe timer measures how late the
// loop serves it. Prints the 99th percentile of the lateness as a ratio to the goal of
// 16 ms; at most 1.0 meets it.

#include "BenchSize.h"
#include "ExecuteBenchWindow.h"
#include "TamvikApplication.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    BenchWorld world;
    TamvikApplication app(argc, argv);
    fake::FakeService service;
    int round = 0;
    service.SetHandler("returnTestResult", [&round](const fake::FakeRequest&) {
        // Answers change every round, so each fetch writes cells.
        ++round;
        std::string body;
        for (int a = 1; a <= 30; ++a)
            for (int n = 1; n <= 200; ++n)
                body += "ANSWERER_ID=S" + std::to_string(a) + ",QUESTION_NUM=" + std::to_string(n) +
                        ",ANSWER=" + std::to_string((n + a + round) % 3 + 1) + "\n";
        return fake::FakeReply::Text(body);
    });
    TfrmMain w;
    TfrmExecute* x = BenchOpenWindow(w, service, world, 200);
    if (!x || !BenchPumpUntil([&] { return Ctl<StringGrid>(*x, "asgdResponse")->ColCount() >= 34; }, 20000)) {
        std::fprintf(stderr, "the window did not start\n");
        return 1;
    }
    QTimer fetch;
    fetch.setInterval(1000);
    QObject::connect(&fetch, &QTimer::timeout, x, [x] { x->answerRequest(); });
    fetch.start();

    using Clock = std::chrono::steady_clock;
    std::vector<double> late;
    Clock::time_point last = Clock::now();
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(2);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        late.push_back(std::max(0.0, std::chrono::duration<double, std::milli>(now - last).count() - 2.0));
        last = now;
    });
    probe.start();
    BenchPumpUntil([] { return false; }, bench::Sized(15000, 2000));
    probe.stop();
    fetch.stop();
    std::sort(late.begin(), late.end());
    const double p99 = late.empty() ? 0.0 : late[size_t(double(late.size() - 1) * 0.99)];
    std::printf("%.3f\n", p99 / 16.0);
    std::fprintf(stderr, "p99 lateness %.2f ms over %zu probes, worst %.2f ms (goal 16 ms)\n", p99,
                 late.size(), late.empty() ? 0.0 : late.back());
    w.audition().Sequencer().Stop();
    delete w.TestRunWindow();
    return 0;
}
