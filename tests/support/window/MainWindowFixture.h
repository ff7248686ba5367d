#pragma once

#include "Cproject.h"
#include "FakeService.h"
#include "FindControl.h"
#include "MainUnit.h"
#include "ModalScript.h"
#include "OptionIni.h"
#include "OptionUnit.h"
#include "PumpUntil.h"
#include "ScriptedUiServices.h"
#include "TestDir.h"
#include "TextTable.h"
#include "WaitUntil.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

// The save a command started has ended: the archive is written on a worker while the
// window answers.
inline bool SaveEnded(TfrmMain& w) {
    return tamvik_test::PumpUntil([&w] { return !w.IsSaving(); });
}

// A main window in a world of its own: settings, runtime, temporary and home folders in
// a fresh folder, English texts, and dialogs answered by the test.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        static const QByteArray originalTmp = qgetenv("TMPDIR");
        if (originalTmp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", originalTmp);
        root = std::make_unique<TestDir>();
        ASSERT_TRUE(root->isValid());
        for (const char* var : {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "TMPDIR", "HOME"}) {
            const QString folder = root->file(QString::fromLatin1(var).toLower());
            QDir().mkpath(folder);
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            qputenv(var, folder.toLocal8Bit());
        }
        TextTable::Instance().setLanguage(TextTable::Language::English);
        ui = std::make_unique<ScriptedUiServices>();
        BeforeWindow();
        MakeWindow();
    }

    // A new main window as the program has it once shown: the output path is found after
    // the first paint.
    void MakeWindow() {
        w = std::make_unique<TfrmMain>();
        w->PrepareOutput();
    }

    // The output device chosen as a user does: the options dialog's device list, then OK.
    void ChooseOutputDevice(const QString& entry) {
        bool found = false;
        ChangeOptions([&](TfrmOption* options) {
            const int index = Ctl<QComboBox>(*options, "cboSndDevice")->findText(entry);
            found = index >= 0;
            if (found)
                Ctl<QComboBox>(*options, "cboSndDevice")->setCurrentIndex(index);
            return found;
        });
        ASSERT_TRUE(found) << entry.toStdString() << " is not listed";
        ASSERT_EQ(w->outputDevice().Selection().soundDeviceName, entry);
    }

    // Ticks or clears "self-training" in the Options dialog and confirms it.
    void ChooseSelfTraining(bool on) {
        ChangeOptions([&](TfrmOption* options) {
            Ctl<QCheckBox>(*options, "chkSelfTraining")->setChecked(on);
            return true;
        });
        ASSERT_EQ(w->Settings().selfTraining, on);
    }

    // Opens the Options dialog through its command; `change` sets its controls and says
    // whether to confirm (OK) or to cancel. Returns once the log-in that OK sends is
    // answered and the main window is active again, as after a user's OK.
    void ChangeOptions(const std::function<bool(TfrmOption*)>& change) {
        TfrmOption* options = w->OptionsDialog();
        WhileModal(options, [&] {
            if (change(options)) {
                // The dialog keeps only whole settings: a library folder and a service
                // address, here without a login.
                auto* folder = Ctl<QLineEdit>(*options, "projectFloder");
                if (folder->text().isEmpty())
                    folder->setText(root->path());
                auto* url = Ctl<QLineEdit>(*options, "serviceUrl");
                if (url->text().isEmpty())
                    url->setText(QStringLiteral("http://127.0.0.1:9/"));
                Ctl<QPushButton>(*options, "btnOK")->click();
                EXPECT_TRUE(PumpUntil([options] { return !options->IsWaiting(); })) << "OK's check";
            } else {
                Ctl<QPushButton>(*options, "btnCancel")->click();
            }
        });
        Find<QAction>("actOptSetting")->trigger();
        ASSERT_TRUE(PumpUntil([&] { return !w->IsWaiting(); })) << "the log-in after OK";
        if (w->isVisible()) {
            w->activateWindow();
            ASSERT_TRUE(PumpUntil([&] { return QApplication::activeWindow() == w.get(); }));
        }
    }

    // A new project of `method` (0 training to 4 memory) made as a user makes one: the
    // method's item of File > New Project.
    void NewProjectByMenu(int method) {
        static const char* const items[] = {"actPrjTrn", "actPrjSdm", "actPrjPar", "actPrjCat", "actPrjMem"};
        ASSERT_TRUE(method >= 0 && method < 5) << "no method " << method;
        QAction* item = Find<QAction>(items[method]);
        ASSERT_TRUE(item && item->isEnabled()) << items[method] << " is not offered";
        // Changes to the open project are let go, as the user answers No to saving them.
        const bool asks = w->IsModified();
        if (asks)
            ui->answers.push_front(UiServices::Answer::No);
        const size_t answers = ui->answers.size();
        item->trigger();
        EXPECT_EQ(ui->answers.size(), answers - (asks ? 1 : 0)) << "the question to save the changes";
        ASSERT_EQ(w->Project().GetMethod(), method) << "no new project of method " << method;
    }

    // The sequencer's options as a user sets them in the Options dialog, then OK; each one
    // given is set, the others stay.
    struct SequencerOptions {
        std::optional<bool> checkRepetition;
        std::optional<bool> pauseEachStimulus;
        std::optional<int> feedbackTenths; // 1 to 100
    };
    void SetSequencerOptionsByDialog(const SequencerOptions& o) {
        ChangeOptions([&](TfrmOption* options) {
            if (o.checkRepetition)
                options->findChild<QCheckBox*>(QStringLiteral("chkCheck"))->setChecked(*o.checkRepetition);
            if (o.pauseEachStimulus)
                options->findChild<QCheckBox*>(QStringLiteral("chkPause"))->setChecked(*o.pauseEachStimulus);
            if (o.feedbackTenths)
                options->findChild<QSlider*>(QStringLiteral("trbFeedback"))->setValue(*o.feedbackTenths);
            return true;
        });
    }

    // What a test set up in the window's project, shown the way a project gets shown: the
    // project written to its file (a file in the test's folder if it has none) with its own
    // writer, then opened as a hand-over opens it.
    void ReopenProject() {
        CProject& project = w->Project();
        if (project.GetFileName().isEmpty())
            project.SetFileName(root->file(QStringLiteral("project.tmv")));
        const QString path = project.GetFileName();
        ASSERT_TRUE(project.Save()) << project.ErrorText().toStdString();
        ASSERT_TRUE(w->LoadProject(path));
        ASSERT_TRUE(PumpUntil([&] { return !w->IsWaiting(); })) << "the open";
        ASSERT_EQ(w->Project().GetFileName(), path) << "the project was not opened";
    }

    // Shows the window as the program does, and waits for the reply to the log-in that the
    // showing sends (the commands the rights switch wait for it).
    void ShowWindow() {
        w->show();
        ASSERT_TRUE(PumpUntil([&] { return !w->IsWaiting(); })) << "the log-in at the start";
    }

    // What a test needs in place before the window is made (an ALSA configuration, say).
    virtual void BeforeWindow() {}

    void TearDown() override {
        w.reset();
        ui.reset();
        service.reset();
    }

    template <typename T> T* Find(const char* name) const {
        T* found = w->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << "no control named " << name;
        return found;
    }

    // Runs the event loop until done() or the time is up; the default bound only detects a
    // hang.
    static bool PumpUntil(const std::function<bool()>& done, int timeoutMs = tamvik_test::kHangMs) {
        return tamvik_test::PumpUntil(done, timeoutMs);
    }

    // The same for a bound that is the behaviour itself ("it shows within a second"): the
    // bound counts this thread's own time, which load does not stretch, and a hang ends the
    // wait all the same.
    static bool PumpUntilOwn(const std::function<bool()>& done, int ownMs) {
        tamvik_test::OwnTimer own;
        QElapsedTimer wall;
        wall.start();
        while (!done()) {
            if (own.ElapsedMs() > ownMs || wall.elapsed() > tamvik_test::kHangMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(1);
        }
        return true;
    }

    // Handles every event and message posted so far: a queued marker comes after them.
    static bool DrainPosted() {
        bool reached = false;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&reached] { reached = true; }, Qt::QueuedConnection);
        return PumpUntil([&] { return reached; });
    }

    // For what must not happen: runs the event loop for the window and is true when
    // `happened` stayed false all along.
    static bool StaysFalse(const std::function<bool()>& happened, int windowMs) {
        return !PumpUntil(happened, windowMs);
    }

    static void Pump(int ms = 30) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    // Option.ini names an account that the fake service gives full rights.
    void LogInWithFullRights() {
        service = std::make_unique<fake::FakeService>();
        service->SetReply("userAuth", "API_RESULT=0,USER_AUTH=0");
        ASSERT_TRUE(SaveOptionSettings(QString(), QString::fromStdString(service->BaseUrl()),
                                       QStringLiteral("user"), QStringLiteral("secret"), QStringLiteral("0"),
                                       QString(), QString()));
    }

    QStringList ShownTexts() const {
        QStringList texts;
        for (const auto& m : ui->messages)
            texts << m.text;
        return texts;
    }

    // The system's own text of each message shown, without the line that says what failed.
    QStringList ShownHeadlines() const {
        QStringList texts;
        for (const auto& m : ui->messages)
            texts << m.text.section(QLatin1Char('\n'), 0, 0);
        return texts;
    }

    // The project saved as a user saves it (File > Save As, a new file name given): nothing
    // is left unsaved afterwards.
    void SaveAs() {
        ui->fileNames.push_back(root->file(QStringLiteral("saved%1.tmv").arg(++savedProjects)));
        const QList<QAction*> commands = w->findChildren<QAction*>(QStringLiteral("actFileSaveAsPrj"));
        ASSERT_EQ(commands.size(), 1);
        commands.front()->trigger();
        ASSERT_TRUE(SaveEnded(*w));
        ASSERT_FALSE(w->IsModified());
    }

    std::unique_ptr<TestDir> root;
    std::unique_ptr<ScriptedUiServices> ui;
    int savedProjects = 0;
    std::unique_ptr<TfrmMain> w;
    std::unique_ptr<fake::FakeService> service;
};
