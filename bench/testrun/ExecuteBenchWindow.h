#pragma once

// A test-run window on a training project of its own, registered with the fake answer
// service, for the window benchmarks. The window is started as the window tests start it:
// the output readied as after the first paint, stimuli played to ALSA's test file PCM
// (nothing is heard), the test command triggered, and message boxes answered at once.

#include "AlsaTestHome.h"
#include "Cexectable.h"
#include "Cproject.h"
#include "Csch.h"
#include "ExecuteUnit.h"
#include "FakeService.h"
#include "FindControl.h"
#include "MainUnit.h"
#include "OptionIni.h"
#include "ScriptedUiServices.h"
#include "StringGrid.h"
#include "TextTable.h"
#include "WavWriter.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

inline bool BenchPumpUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// Points the settings, runtime, temporary and home folders into `root` (call before the
// application object exists).
inline void BenchPrivateFolders(const QTemporaryDir& root) {
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "TMPDIR", "HOME"}) {
        const QString folder = root.filePath(QString::fromLatin1(var).toLower());
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ::setenv(var, folder.toLocal8Bit().constData(), 1);
    }
    ::setenv("VANTREL_DRIVERS", "/nonexistent/vantrel-drivers.ini", 1);
}

// Message boxes answered at once, as the window tests answer them, and each one told on
// stderr: nobody is there to close a box, and a bench must end rather than wait for one.
class BenchUiServices : public ScriptedUiServices {
public:
    Answer MessageText(QWidget* parent, const QString& text, const QString& caption, Kind kind,
                       Buttons buttons) override {
        std::fprintf(stderr, "a message box came up: %s\n", qPrintable(text));
        return ScriptedUiServices::MessageText(parent, text, caption, kind, buttons);
    }
};

// What a window bench has in place before its application object and main window:
// private folders, ALSA's test configuration (its default PCM is a file), English texts
// and message boxes that never wait.
struct BenchWorld {
    BenchWorld() {
        BenchPrivateFolders(root);
        alsa = std::make_unique<AlsaTestHome>();
        TextTable::Instance().setLanguage(TextTable::Language::English);
    }

    QTemporaryDir root;
    std::unique_ptr<AlsaTestHome> alsa;
    BenchUiServices ui;
};

// The test command as the user gives it, and the start's replies; the test-run window, or
// nullptr with the reason on stderr when the start showed a message box, still waits after
// `timeoutMs` or opened no window.
inline TfrmExecute* BenchStartTestRun(TfrmMain& w, const BenchUiServices& ui, int timeoutMs = 20000) {
    const size_t shown = ui.messages.size();
    Ctl<QAction>(w, "actExecShow")->trigger();
    // The start's look-ups run on the window's worker; the window is there once they are in.
    if (!BenchPumpUntil([&w] { return !w.IsWaiting(); }, timeoutMs)) {
        std::fprintf(stderr, "the test start still waits after %d ms\n", timeoutMs);
        return nullptr;
    }
    if (ui.messages.size() > shown) {
        std::fprintf(stderr, "the test start failed with a message box: %s\n",
                     qPrintable(ui.messages[shown].text));
        return nullptr;
    }
    if (!w.TestRunWindow())
        std::fprintf(stderr, "the test start opened no window\n");
    return w.TestRunWindow();
}

// A training project made as a user makes one (File > New), filled in by `fill`, and shown
// the way a project gets shown: written to root/bench.tmv with its own writer, then opened.
// False with the reason on stderr.
inline bool BenchShowNewProject(TfrmMain& w, const QTemporaryDir& root,
                                const std::function<bool(CProject&)>& fill) {
    Ctl<QAction>(w, "actPrjTrn")->trigger();
    CProject& p = w.Project();
    if (p.GetMethod() != 0) {
        std::fprintf(stderr, "File > New made no training project\n");
        return false;
    }
    p.GetGeneral()->title = QStringLiteral("Bench");
    if (!fill(p)) {
        std::fprintf(stderr, "the project was not filled in\n");
        return false;
    }
    const QString path = root.filePath("bench.tmv");
    p.SetFileName(path);
    if (!p.Save()) {
        std::fprintf(stderr, "the project was not saved: %s\n", qPrintable(p.ErrorText()));
        return false;
    }
    if (!w.LoadProject(path) || !BenchPumpUntil([&w] { return !w.IsWaiting(); }, 20000) ||
        w.Project().GetFileName() != path) {
        std::fprintf(stderr, "the project was not opened\n");
        return false;
    }
    return true;
}

// Option.ini names the fake service and its account admin / secret, and a library folder
// in root; the output is readied as the program readies it once the window is shown.
inline bool BenchUseService(TfrmMain& w, fake::FakeService& service, const QTemporaryDir& root) {
    if (!SaveOptionSettings(root.filePath("library"), QString::fromStdString(service.BaseUrl()),
                            QStringLiteral("admin"), QStringLiteral("secret"), QStringLiteral("0"), QString(),
                            QString())) {
        std::fprintf(stderr, "the service settings were not saved\n");
        return false;
    }
    w.PrepareOutput();
    return true;
}

// Opens a window over `trials` trials of one stimulus (48 kHz stereo); nullptr with the
// reason on stderr when the set-up or the start failed.
inline TfrmExecute* BenchOpenWindow(TfrmMain& w, fake::FakeService& service, const BenchWorld& world,
                                    int trials) {
    const QTemporaryDir& root = world.root;
    if (!BenchUseService(w, service, root))
        return nullptr;
    const QString wav = root.filePath("s.wav");
    const bool shown = BenchShowNewProject(w, root, [&](CProject& p) {
        if (!WriteWav(wav, WavLayout::pcm(2, 48000, 16), std::vector<uint8_t>(4800 * 4, 1)) ||
            p.SetStimulusFile(0, wav, false).isEmpty())
            return false;
        CSchedule* s = p.GetSchedule(0);
        s->SetTrialCount(trials);
        s->SetStimulusCount(1);
        for (CTrial& t : s->trials) {
            t.stimuli = {1};
            t.correctAnswer = 1;
        }
        return true;
    });
    return shown ? BenchStartTestRun(w, world.ui) : nullptr;
}
