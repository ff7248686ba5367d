// A later start's hand-over: from starting the program with a project on its command line
// until the running program has that project open, against opening the same project in
// the running program directly. Prints the medians and what the hand-over adds.
#include "BenchSize.h"
#include "Cproject.h"
#include "MainUnit.h"
#include "ScratchHome.h"
#include "SingleInstance.h"
#include "TamvikApplication.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const int Rounds = bench::Sized(15, 1);

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

bool WaitFor(TfrmMain& w, const QString& path) {
    QElapsedTimer timer;
    timer.start();
    while (w.Project().GetFileName() != path) {
        if (timer.elapsed() > 30000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/bench-handover-XXXXXX"));
    if (!scratch.isValid())
        return 1;
    UseScratchHome(scratch.path());
    TamvikApplication app(argc, argv);

    const QString a = scratch.path() + QStringLiteral("/a.tmv");
    const QString b = scratch.path() + QStringLiteral("/b.tmv");
    for (const QString& path : {a, b}) {
        CProject p;
        p.New();
        p.SetMethod(1);
        p.GetGeneral()->title = QStringLiteral("Bench");
        p.SetStimulusCount(50);
        p.SetFileName(path);
        if (!p.Save())
            return 1;
    }

    SingleInstance first(SingleInstance::RuntimeFolder());
    if (!first.Listen())
        return 1;
    TfrmMain w;
    QObject::connect(&first, &SingleInstance::pathReceived, &w, &TfrmMain::OpenCopyDataPath);
    w.show();
    w.Online().SetFullUser(true);

    std::vector<double> direct, handed;
    for (int round = 0; round < Rounds; ++round) {
        // Alternate the files so that every open is a real one.
        const QString path = round % 2 ? a : b;
        QElapsedTimer timer;
        timer.start();
        w.LoadProject(path == a ? b : a);
        direct.push_back(timer.nsecsElapsed() / 1e6);

        QProcess second;
        timer.restart();
        second.start(QStringLiteral(TAMVIK_PROGRAM), {path});
        if (!WaitFor(w, path))
            return 1;
        handed.push_back(timer.nsecsElapsed() / 1e6);
        while (second.state() != QProcess::NotRunning)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const double d = Median(direct);
    const double h = Median(handed);
    std::printf(
        "hand-over of a project by a second start (offscreen, median of %d): open %.1f ms, start to open "
        "%.1f ms, hand-over adds %.1f ms, goal below 300 ms: %s\n",
        Rounds, d, h, h - d, h - d < 300 ? "met" : "missed");
    return 0;
}
