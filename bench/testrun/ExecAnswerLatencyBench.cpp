// Answer latency of the test-run window: from the moment the answer service holds a
// subject's answer to the moment its cell in the answer grid shows it, while the window
// fetches the answers once a second (as it does while the sequencer waits for a trial's
// answers). Prints the worst of 20 answers as a ratio to the goal of one fetch interval
// plus 50 ms (1050 ms); at most 1.0 meets it.

#include "BenchSize.h"
#include "ExecuteBenchWindow.h"
#include "TamvikApplication.h"

#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    BenchWorld world;
    TamvikApplication app(argc, argv);
    fake::FakeService service;
    std::mutex lock;
    std::string answer; // what the service holds for S1, trial 1
    service.SetHandler("returnTestResult", [&](const fake::FakeRequest&) {
        std::lock_guard guard(lock);
        return fake::FakeReply::Text("ANSWERER_ID=S1,QUESTION_NUM=1,ANSWER=" + answer);
    });
    TfrmMain w;
    TfrmExecute* x = BenchOpenWindow(w, service, world, 4);
    if (!x ||
        !BenchPumpUntil([&] { return Ctl<StringGrid>(*x, "asgdResponse")->Cell(1, 1) == "S1"; }, 10000)) {
        std::fprintf(stderr, "the window did not start\n");
        return 1;
    }
    x->findChild<QTimer*>("userSearchTimer")->stop();
    QTimer fetch;
    fetch.setInterval(1000);
    QObject::connect(&fetch, &QTimer::timeout, x, [x] { x->answerRequest(); });
    fetch.start();

    std::mt19937 random(7);
    double worst = 0.0;
    for (int i = 0; i < bench::Sized(20, 2); ++i) {
        // The answer arrives somewhere within the fetch interval.
        BenchPumpUntil([] { return false; }, int(random() % 1000));
        const QString text = QString::number(i + 1);
        const auto held = std::chrono::steady_clock::now();
        {
            std::lock_guard guard(lock);
            answer = text.toStdString();
        }
        if (!BenchPumpUntil([&] { return Ctl<StringGrid>(*x, "asgdResponse")->Cell(1, 2) == text; }, 5000)) {
            std::fprintf(stderr, "answer %d never reached the grid\n", i + 1);
            return 1;
        }
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - held).count();
        worst = std::max(worst, ms);
    }
    std::printf("%.3f\n", worst / 1050.0);
    std::fprintf(stderr, "worst answer latency %.1f ms (goal 1050 ms)\n", worst);
    fetch.stop();
    w.audition().Sequencer().Stop();
    delete w.TestRunWindow();
    return 0;
}
