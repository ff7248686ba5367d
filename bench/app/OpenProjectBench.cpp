// Open of a 200-stimulus project into the main window's grids, against the model's own
// open of the same archive (the reference): what the window adds is the difference.
#include "BenchSize.h"
#include "Cproject.h"
#include "MainUnit.h"
#include "ScratchHome.h"
#include "TamvikApplication.h"
#include "WavWriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Each figure is its full size unless a small run is set; then three stimuli, three trials and one
// round only check that the bench runs to its end.
const int StimulusCount = bench::Sized(200, 3);
const int TrialCount = bench::Sized(200, 3);
const int Rounds = bench::Sized(7, 1);

// A short 16-bit stereo file (0.1 s at 44.1 kHz).
double Median(std::vector<double> v) {
    // Sorting the copy and taking index size/2 gives the middle of an odd count, e.g. index 3 of 7
    // rounds, and the upper of the two middles of an even count.
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/bench-open-XXXXXX"));
    if (!scratch.isValid())
        return 1;
    const QString root = scratch.path() + QLatin1Char('/');
    UseScratchHome(scratch.path());
    TamvikApplication app(argc, argv);

    const QString archive = root + QStringLiteral("project.tmv");
    {
        CProject project;
        if (!project.New() || !project.SetStimulusCount(StimulusCount))
            return 1;
        project.SetMethod(0);
        project.GetGeneral()->title = QStringLiteral("bench");
        QDir().mkdir(root + QStringLiteral("src"));
        for (int i = 0; i < StimulusCount; ++i) {
            const QString path = root + QStringLiteral("src/%1.wav").arg(i);
            // 4410 frames of 2 channels at 2 bytes each make 17640 bytes, 0.1 s at 44100 Hz; an
            // empty path back from SetStimulusFile counts as a failed registration.
            if (!WriteWav(path, WavLayout::pcm(2, 44100, 16), std::vector<uint8_t>(4410 * 4)) ||
                project.SetStimulusFile(i, path, false).isEmpty())
                return 1;
            (*project.GetStimuli())[i].comment = QStringLiteral("comment %1").arg(i);
        }
        // The archive also carries one schedule of TrialCount trials with two stimuli each, so the
        // window's open has schedule grids to fill as well.
        CSchedule* schedule = project.AddSchedule(nullptr);
        schedule->name = QStringLiteral("Schedule1");
        schedule->SetTrialCount(TrialCount);
        schedule->SetStimulusCount(2);
        project.SetFileName(archive);
        if (!project.Save())
            return 1;
    }

    std::vector<double> model, window;
    for (int round = 0; round < Rounds; ++round) {
        {
            // The reader lives only in this block, so its project is gone before the window's open
            // is timed.
            CProject reader;
            reader.SetFileName(archive);
            QElapsedTimer t;
            t.start();
            if (!reader.Open())
                return 1;
            model.push_back(t.nsecsElapsed() / 1e6);
        }
        // A new window each round makes every load an open into empty grids; its construction
        // stays outside the timer.
        TfrmMain frmMain;
        QElapsedTimer t;
        t.start();
        if (!frmMain.LoadProject(archive))
            return 1;
        // Events the load posted are handled inside the timing, so deferred filling of the grids
        // counts toward the window's time.
        QCoreApplication::processEvents();
        window.push_back(t.nsecsElapsed() / 1e6);
    }
    const double m = Median(model);
    const double w = Median(window);
    std::printf("open of a %d-stimulus project (median of %d): model %.1f ms, into the window %.1f ms, "
                "beyond the model %.1f ms (ratio %.2f), goal below 500 ms beyond: %s\n",
                StimulusCount, Rounds, m, w, w - m, w / m, w - m < 500 ? "met" : "missed");
    return 0;
}
