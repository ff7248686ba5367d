// tamvik-fakeservice: the tests' stand-in answer service as a program, so the program can
// be tried without a real service. It serves on 127.0.0.1 with one account that has full
// rights, keeps a project library for its lifetime, lets simulated subjects answer the
// test runs, and can write the account into the settings folder of XDG_CONFIG_HOME.
#include "FakeService.h"
#include "LocalLibrary.h"
#include "OptionIni.h"
#include "SimulatedSubjects.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <pthread.h>
#include <string>
#include <unistd.h>

namespace {

// Prints the usage text to stderr; main calls it for --help (exit status 0), for an unknown option
// (2) and for an option missing its value (2).
void Usage() {
    std::fputs("usage: tamvik-fakeservice [--port N] [--user ID] [--password PASSWORD]\n"
               "                          [--subjects N] [--repeats-differ]\n"
               "                          [--keep-records | --append-records] [--library FOLDER]\n"
               "                          [--project FILE]... [--write-settings PROJECT_FOLDER]\n"
               "Serves the answer service's operations on 127.0.0.1 (port N, or a free one).\n"
               "The account ID/PASSWORD (default operator/tamvik) has full rights; other\n"
               "logins are refused. --subjects N lets N simulated subjects (default 0) join\n"
               "every test run and answer its trials; SIGUSR1 adds one more while it runs.\n"
               "--repeats-differ: a subject answers a trial that an earlier pass of the run\n"
               "played with another answer than before.\n"
               "--keep-records: the service keeps one record per subject and trial, listed\n"
               "until a new answer overwrites it (by default a record is gone from the list\n"
               "while its subject answers again); --append-records: one record per answer.\n"
               "The project library (categories, uploaded projects, saved results) lives as\n"
               "long as the service; its archives are kept in FOLDER (default: a temporary\n"
               "folder). --project FILE puts the project archive FILE into the library's\n"
               "first category at the start, as if it had been uploaded (repeatable).\n"
               "--write-settings stores the service address, the account and\n"
               "PROJECT_FOLDER in Option.ini of the settings folder ($XDG_CONFIG_HOME).\n",
               stderr);
}

} // namespace

// Options are read first, then the stop signals are blocked, the service is started and scripted,
// and the library and subject pool are built on it. Settings are written only after that, because
// they need the bound port. The main thread then only waits for signals until SIGINT or SIGTERM
// ends the program.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int port = 0;
    std::string user = "operator";
    std::string password = "tamvik";
    QString projectFolder;
    bool writeSettings = false;
    int subjects = 0;
    fake::SimulatedSubjects::Timing timing;
    QString libraryFolder;
    QStringList projects;
    for (int i = 1; i < argc; ++i) {
        // Takes the next argument as the option's value and advances i past it, so the loop does
        // not read it again as an option. At the end of argv it prints the usage and exits with 2.
        const auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                Usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (!std::strcmp(argv[i], "--port")) {
            // atoi gives 0 for text that is not a number, and port 0 asks the service for a free
            // port.
            port = std::atoi(value());
        } else if (!std::strcmp(argv[i], "--user")) {
            user = value();
        } else if (!std::strcmp(argv[i], "--password")) {
            password = value();
        } else if (!std::strcmp(argv[i], "--subjects")) {
            subjects = std::atoi(value());
        } else if (!std::strcmp(argv[i], "--repeats-differ")) {
            timing.repeatsDiffer = true;
        } else if (!std::strcmp(argv[i], "--keep-records")) {
            timing.records = fake::SimulatedSubjects::Timing::Records::KeptAndOverwritten;
        } else if (!std::strcmp(argv[i], "--append-records")) {
            timing.records = fake::SimulatedSubjects::Timing::Records::AppendedPerAnswer;
        } else if (!std::strcmp(argv[i], "--library")) {
            // A relative folder is resolved against the working directory when the option is read.
            libraryFolder = QDir(QString::fromLocal8Bit(value())).absolutePath();
        } else if (!std::strcmp(argv[i], "--project")) {
            projects << QDir(QString::fromLocal8Bit(value())).absolutePath();
        } else if (!std::strcmp(argv[i], "--write-settings")) {
            projectFolder = QDir(QString::fromLocal8Bit(value())).absolutePath();
            writeSettings = true;
        } else {
            Usage();
            // Options read before this one are dropped; only --help ends with status 0.
            return !std::strcmp(argv[i], "--help") ? 0 : 2;
        }
    }

    // Blocked before the server's threads start, so that they inherit the mask and only
    // the wait below takes the signal.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGUSR1);
    // SIGUSR1 is blocked as well, so it waits for sigwait instead of taking its default action,
    // which would end the process.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::unique_ptr<fake::FakeService> service;
    try {
        // The constructor throws when no port can be bound; its message is printed and the program
        // exits with 1.
        service = std::make_unique<fake::FakeService>(port);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tamvik-fakeservice: %s\n", e.what());
        return 1;
    }
    // Both values are captured by copy. A handler comes before any fixed reply or default in the
    // service's script, so every userAuth request gets one of these two texts.
    service->SetHandler("userAuth", [user, password](const fake::FakeRequest& request) {
        const bool known = request.Field("USER_ID") == user && request.Field("USER_PWD") == password;
        return fake::FakeReply::Text(known ? "API_RESULT=0,API_MESSAGE=,USER_AUTH=0"
                                           : "API_RESULT=1,API_MESSAGE=E00031,USER_AUTH=1");
    });

    // Declared here so that the temporary folder outlives the library built on it; it is only used
    // when no --library was given.
    QTemporaryDir temporaryLibrary;
    if (libraryFolder.isEmpty()) {
        if (!temporaryLibrary.isValid()) {
            std::fputs("tamvik-fakeservice: cannot make a folder for the library; name one with --library\n",
                       stderr);
            return 1;
        }
        libraryFolder = temporaryLibrary.path();
    }
    // The library registers its own handlers on the service as it is built.
    fake::LocalLibrary library(*service, libraryFolder);
    for (const QString& project : projects) {
        QString error;
        // AddProject returns 0 on failure; category 1 and tag "1" are the first ones the library
        // starts with.
        if (library.AddProject(project, 1, "1", error) == 0) {
            std::fprintf(stderr, "tamvik-fakeservice: %s\n", qPrintable(error));
            // The service is stopped before the library goes, because its handlers call into the
            // library.
            service->Stop();
            return 1;
        }
    }
    // The pool looks up each project's answer style in the library and hands finished runs to it
    // to keep, so later downloads include them.
    fake::SimulatedSubjects subjectPool(
        *service, subjects, [&library](int projectSeq) { return library.StyleOf(projectSeq); },
        [&library](fake::SavedRun run) { library.Keep(std::move(run)); }, timing);

    const QString url = QString::fromStdString(service->BaseUrl());
    if (writeSettings) {
        QDir().mkpath(projectFolder);
        // The settings folder gets a trailing '/'; the address written is the bound one, which is
        // why this runs after the service started.
        if (!SaveOptionSettings(projectFolder + QLatin1Char('/'), url, QString::fromStdString(user),
                                QString::fromStdString(password), QStringLiteral("0"), QString(),
                                QString())) {
            std::fputs("tamvik-fakeservice: cannot write Option.ini (is XDG_CONFIG_HOME or HOME set?)\n",
                       stderr);
            service->Stop();
            return 1;
        }
    }
    std::printf("Answer service at %s, account %s / %s\n", url.toLocal8Bit().constData(), user.c_str(),
                password.c_str());
    std::printf("%d simulated subject(s); kill -USR1 %d adds one\n", subjects, int(getpid()));
    std::fflush(stdout);

    int signal = 0;
    // SIGUSR1 adds one subject and the wait resumes. SIGINT, SIGTERM or a failing sigwait leaves
    // the loop.
    while (sigwait(&stopSignals, &signal) == 0 && signal == SIGUSR1) {
        subjectPool.AddSubject();
        std::printf("%d simulated subject(s)\n", subjectPool.Count());
        std::fflush(stdout);
    }
    // The handlers use the library and the subjects: no request may run past them.
    service->Stop();
    return 0;
}
