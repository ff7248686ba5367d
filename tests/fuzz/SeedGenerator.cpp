// Writes the seed corpora of the fuzz targets with the project's own writers, one folder per
// target under the folder given: project archives with one and with several entries, WAV
// files of each format the reader takes, the project parts as their files hold them, Option.ini
// and history.ini, stored results and the stand-in service's reply to each request.
// MakeSeeds.sh runs it into tests/fuzz/seeds.
#include "CQuestionnaireResults.h"
#include "Cproject.h"
#include "Crsp.h"
#include "Ctmvfile.h"
#include "FakeService.h"
#include "IniFile.h"
#include "LocalLibrary.h"
#include "OptionIni.h"
#include "TextCodec.h"
#include "WavWriter.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <cstdio>
#include <cstdlib>
#include <httplib.h>
#include <string>

namespace {

// The folder given on the command line, set in main before any seed is written; each target's
// seeds go into a subfolder of it named after the target.
QString seedRoot;
// Path of main's QTemporaryDir: the archives, WAV file, settings folder, history file and library
// that the seeds are read back from are made here. It goes when main returns; std::exit in Fail
// skips that destructor, so after a failure it stays.
QString scratch;

// Ends the generator with status 1 rather than aborting, so a failed step reads as an ordinary
// error exit of a build step.
[[noreturn]] void Fail(const QString& what) {
    std::fprintf(stderr, "fuzz_seed_generator: %s\n", qPrintable(what));
    std::exit(1);
}

// Makes the target's folder on each call (a no-op once it exists) and truncates, so a rerun into
// the same folder replaces a seed of the same name. A write of fewer bytes than given counts as a
// failure too.
void Seed(const char* target, const QString& name, const QByteArray& bytes) {
    const QString folder = seedRoot + QLatin1Char('/') + QLatin1String(target);
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        Fail(QStringLiteral("cannot write ") + file.fileName());
}

// Reads back a whole file made by the project's own writers, so a seed holds exactly what those
// writers produced.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("cannot read ") + path);
    return file.readAll();
}

// Saves a part into a fresh IniFile and returns its bytes in the IniFile's own default encoding,
// the form the part's file holds.
template <typename Part> QByteArray Written(const Part& part) {
    tamvik::IniFile ini;
    part.Save(ini);
    return ini.ToBytes();
}

// Takes the document by value, so setting UTF-8 leaves the caller's copy as it was; ProjectParts
// relies on this to encode the same document three ways.
QByteArray Utf8(tamvik::IniFile ini) {
    ini.SetEncoding(tamvik::IniFile::Encoding::Utf8);
    return ini.ToBytes();
}

// Like Written, but in UTF-8, so the readers get a second encoding of the same part.
template <typename Part> QByteArray WrittenUtf8(const Part& part) {
    tamvik::IniFile ini;
    part.Save(ini);
    return Utf8(ini);
}

// Files keep a fixed time, so that the archives come out the same on every run.
void Touch(const QString& path) {
    QFile file(path);
    const QDateTime when(QDate(2024, 6, 1), QTime(12, 0), QTimeZone::utc());
    // ReadWrite opens without truncating, so the contents stay while the modification time is set;
    // Archives calls this after the file's QFile has closed, so no later flush moves the time.
    if (!file.open(QIODevice::ReadWrite) || !file.setFileTime(when, QFileDevice::FileModificationTime))
        Fail(QStringLiteral("cannot set the time of ") + path);
}

// Three stimuli whose names hold a hyphen, a comma and a character outside Latin-1, and whose
// second comment holds a line break. File names come from arg with a width of 4 and zero fill: i =
// 0 gives STM0001.WAV, i = 2 gives STM0003.WAV.
CStimuli Stimuli() {
    CStimuli stimuli;
    stimuli.SetCount(3);
    const QString names[] = {QStringLiteral("tone-a.wav"), QStringLiteral("tone,b.wav"),
                             QStringLiteral("voice\u3042.wav")};
    for (int i = 0; i < 3; ++i) {
        stimuli[i].fileName = QStringLiteral("STM%1.WAV").arg(i + 1, 4, 10, QLatin1Char('0'));
        stimuli[i].orgFileName = QStringLiteral("/home/lab/stimuli/") + names[i];
        stimuli[i].comment = i == 1 ? QStringLiteral("two\nlines") : QStringLiteral("comment %1").arg(i);
        stimuli[i].orgCreateDate = 45000.25 + i;
        stimuli[i].orgUpdateDate = 45001.5 + i;
    }
    return stimuli;
}

// Four trials of two stimuli each. Trial t plays (t % 3 + 1, (t + 1) % 3 + 1): t = 0 gives 1,2, t
// = 1 gives 2,3, t = 2 gives 3,1, t = 3 gives 1,2, so every number stays within the three stimuli
// of Stimuli(). The value -1 shows up in responseWait (trial 3), repeatCount (trial 2) and
// correctAnswer (trials 0 and 2), next to ordinary values.
CSchedule Schedule() {
    CSchedule schedule;
    schedule.name = QStringLiteral("Block A");
    schedule.comment = QStringLiteral("pairs, then a repeat");
    schedule.SetStimulusCount(2);
    schedule.SetTrialCount(4);
    for (int t = 0; t < 4; ++t) {
        CTrial& trial = schedule.trials[static_cast<size_t>(t)];
        trial.stimuli = {t % 3 + 1, (t + 1) % 3 + 1};
        trial.intervals = {0.5};
        trial.startWait = t * 0.25;
        trial.responseWait = t == 3 ? -1 : 2.5;
        trial.repeatCount = t == 2 ? -1 : 1;
        trial.correctAnswer = t % 2 ? 2 : -1;
    }
    return schedule;
}

// Each part getter is checked for null, so only the parts the chosen method provides are filled
// and the function serves every method from 0 to 4 that ProjectParts asks for.
CExperimentParameter Parameters(int method) {
    CExperimentParameter parameters;
    parameters.SetMethod(method);
    if (CExpTraining* p = parameters.GetTraining()) {
        p->buttonLabels = {QStringLiteral("Same"), QStringLiteral("Different")};
        p->judge = p->correct = true;
    }
    if (CExpSD* p = parameters.GetSD())
        p->SplitScales({QStringLiteral("bright"), QStringLiteral("dark"), QStringLiteral("soft"),
                        QStringLiteral("hard")});
    if (CExpCategory* p = parameters.GetPair())
        p->buttonLabels = {QStringLiteral("A"), QStringLiteral("B")};
    if (CExpCategory* p = parameters.GetCategory()) {
        p->buttonLabels = {QStringLiteral("poor"), QStringLiteral("fair"), QStringLiteral("good")};
        p->horizontalButtons = false;
    }
    return parameters;
}

// Term kind follows the index, and choices are set only on the selection term.
CQuestionnaire Questionnaire() {
    CQuestionnaire questionnaire;
    questionnaire.SetTermCount(3);
    for (int at = 0; at < 3; ++at) {
        CQuestionnaireTerm* term = questionnaire.GetTerm(at);
        term->kind = at; // text, number, selection
        term->itemName = QStringLiteral("item%1").arg(at + 1);
        term->question = QStringLiteral("Question %1?").arg(at + 1);
        if (term->kind == QuestionnaireTermSelection)
            term->choices = {QStringLiteral("yes"), QStringLiteral("no"), QStringLiteral("maybe")};
    }
    return questionnaire;
}

// Three terminals; with serial set, the type becomes 1 and the serial part gets a baud rate and
// three ports, one per terminal, otherwise the default type stays.
CTerminalInfo Terminals(bool serial) {
    CTerminalInfo terminals;
    terminals.SetTerminalCount(3);
    if (serial) {
        terminals.type = 1;
        terminals.serial = std::make_unique<CSerialTerminalInfo>();
        terminals.serial->baudRate = 19200;
        terminals.serial->ports = {1, 2, 4};
    }
    return terminals;
}

// One stored response built on the same stimuli, schedule and parameters as the project. Each of
// three terminals answers all four trials: under method 1 as "trial/id+2", so terminal 0's first
// answer is "1/2"; otherwise (t + id) % 2 + 1, so terminal 0 answers 1,2,1,2 and terminal 1
// answers 2,1,2,1.
CResponse Response(int method) {
    CResponse response;
    response.date = 45443.5;
    response.terminalInfo = Terminals(false);
    response.stimuli = Stimuli();
    response.schedule = Schedule();
    response.experimentParameter = Parameters(method);
    for (int id = 0; id < 3; ++id) {
        CTerminalResponse answers;
        answers.id = 100 + id;
        answers.id2 = id == 2 ? -1 : 7;
        for (int t = 0; t < 4; ++t)
            answers.answers.push_back(method == 1 ? QStringLiteral("%1/%2").arg(t + 1).arg(id + 2)
                                                  : QString::number((t + id) % 2 + 1));
        response.terminalResponses.push_back(answers);
    }
    return response;
}

// Gives TmvFileFuzz two kinds of archive: one packed by hand from a single GEN.INI, and whole
// projects saved by CProject.
void Archives() {
    // One entry: a folder with one file of a registered extension.
    const QString one = scratch + QStringLiteral("/one");
    QDir().mkpath(one);
    {
        QFile file(one + QStringLiteral("/GEN.INI"));
        CProjectGeneral general;
        general.SetMethod(0);
        general.title = QStringLiteral("One entry");
        if (!file.open(QIODevice::WriteOnly) || file.write(Written(general)) < 0)
            Fail(QStringLiteral("cannot write GEN.INI"));
    }
    Touch(one + QStringLiteral("/GEN.INI"));
    CTmvFile tmv;
    tmv.SetExtensions({QStringLiteral("INI")});
    if (!tmv.Pack(one, scratch + QStringLiteral("/one.tmv"), false))
        Fail(tmv.ErrorText());
    Seed("TmvFileFuzz", QStringLiteral("one-entry.tmv"), ReadAll(scratch + QStringLiteral("/one.tmv")));

    // Whole projects: every part, a schedule, a stored response and a stimulus file.
    const QString wav = scratch + QStringLiteral("/tone.wav");
    // A mono, 8000 Hz, 16-bit file of 64 pattern bytes, given the fixed time so the project that
    // holds it packs the same on every run.
    if (!WriteWav(wav, WavLayout::pcm(1, 8000, 16), PatternBytes(64)))
        Fail(QStringLiteral("cannot write a WAV file"));
    Touch(wav);
    // Method 1 gets serial terminals and method 0 gets a stimulus file, so the three projects
    // differ in more than their method number.
    for (int method : {0, 1, 3}) {
        CProject project;
        if (!project.New())
            Fail(QStringLiteral("cannot make a project"));
        project.SetMethod(method);
        project.GetGeneral()->title = QStringLiteral("Project %1").arg(method);
        *project.GetTerminalInfo() = Terminals(method == 1);
        *project.GetExperimentParameter() = Parameters(method);
        *project.GetQuestionnaire() = Questionnaire();
        const CSchedule schedule = Schedule();
        project.AddSchedule(&schedule);
        if (method == 0) {
            project.SetStimulusCount(1);
            // An empty returned string is taken as a failed addition.
            if (project.SetStimulusFile(0, wav, false).isEmpty())
                Fail(QStringLiteral("cannot add a stimulus"));
        }
        *project.AddResponse() = Response(method);
        // project0.tmv is read again by Replies for the upload, so Archives has to run before
        // Replies.
        const QString path = scratch + QStringLiteral("/project%1.tmv").arg(method);
        project.SetFileName(path);
        if (!project.Save())
            Fail(project.ErrorText());
        Seed("TmvFileFuzz", QStringLiteral("project-method%1.tmv").arg(method), ReadAll(path));
    }
}

// The same 96 pattern bytes are written in each of ten layouts, so the seeds differ only in the
// header and chunks.
void Waves() {
    const std::vector<uint8_t> data = PatternBytes(96);
    struct Format {
        const char* name;
        WavLayout layout;
    };
    WavLayout pcm18 = WavLayout::pcm(2, 44100, 16);
    // Standard PCM has a 16-byte fmt chunk; this one declares 18.
    pcm18.fmtChunkSize = 18;
    WavLayout chunks = WavLayout::pcm(1, 22050, 16);
    // A chunk before fmt, one between fmt and data, and one after data.
    chunks.beforeFmt.push_back({"JUNK", {1, 2, 3}});
    chunks.beforeData.push_back({"LIST", {'I', 'N', 'F', 'O'}});
    chunks.afterData.push_back({"id3 ", {0, 0}});
    const Format formats[] = {
        {"pcm8-mono", WavLayout::pcm(1, 8000, 8)},
        {"pcm16-stereo", WavLayout::pcm(2, 44100, 16)},
        {"pcm24-stereo", WavLayout::pcm(2, 48000, 24)},
        {"pcm32-mono", WavLayout::pcm(1, 96000, 32)},
        {"float32-stereo", WavLayout::floating(2, 44100, 32)},
        {"float64-mono", WavLayout::floating(1, 48000, 64)},
        {"extensible-pcm24", WavLayout::extensible(2, 48000, 24, WavLayout::SubFormat::Pcm)},
        {"extensible-float32", WavLayout::extensible(4, 48000, 32, WavLayout::SubFormat::Float)},
        {"pcm16-fmt18", pcm18},
        {"pcm16-extra-chunks", chunks},
    };
    for (const Format& f : formats) {
        const std::vector<uint8_t> bytes = MakeWav(f.layout, data);
        // The file is named after the format, e.g. pcm8-mono.wav.
        Seed("WaveFileFuzz", QLatin1String(f.name) + QStringLiteral(".wav"),
             QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    }
}

void ProjectParts() {
    // Methods 0 to 4 each get a file, so every part that Parameters fills reaches the reader.
    for (int method = 0; method <= 4; ++method)
        Seed("ParametersFuzz", QStringLiteral("EXP-method%1.INI").arg(method), Written(Parameters(method)));
    Seed("ParametersFuzz", QStringLiteral("QSL.INI"), Written(Questionnaire()));
    Seed("ParametersFuzz", QStringLiteral("QSL-utf8.INI"), WrittenUtf8(Questionnaire()));

    Seed("ScheduleFuzz", QStringLiteral("SCH0001.INI"), Written(Schedule()));
    Seed("ScheduleFuzz", QStringLiteral("SCH0001-utf8.INI"), WrittenUtf8(Schedule()));
    // A default CSchedule, with no trials or stimuli set.
    Seed("ScheduleFuzz", QStringLiteral("SCH-empty.INI"), Written(CSchedule()));

    Seed("StimuliFuzz", QStringLiteral("STIMULI.INI"), Written(Stimuli()));
    Seed("StimuliFuzz", QStringLiteral("STIMULI-utf8.INI"), WrittenUtf8(Stimuli()));

    // The general part and the terminals as one document, in each encoding the reader knows.
    tamvik::IniFile project;
    CProjectGeneral general;
    general.SetMethod(2);
    // A title outside Latin-1 and a comment with a line break give the encodings something to
    // differ on.
    general.title = QStringLiteral("Listening \u8a66\u9a13");
    general.comment = QStringLiteral("two\nlines");
    general.updateDates = {45000.5, 45001.75};
    general.Save(project);
    Terminals(true).Save(project);
    Seed("IniFileFuzz", QStringLiteral("project-utf16.INI"), project.ToBytes());
    Seed("IniFileFuzz", QStringLiteral("project-utf8.INI"), Utf8(project));
    Seed("IniFileFuzz", QStringLiteral("project-cp932.INI"),
         tamvik::EncodeText(project.ToText(), tamvik::TextEncoding::Cp932));
    Seed("IniFileFuzz", QStringLiteral("TERM-network.INI"), Written(Terminals(false)));
}

// XDG_CONFIG_HOME is changed before any settings call and stays changed for the rest of the
// process.
void Settings() {
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch + QStringLiteral("/config")));
    // The chain stops at the first writer that fails, and any failure gives the same message.
    if (!CreateSettingsFolder() ||
        !SaveOptionSettings(QStringLiteral("/home/lab/projects"), QStringLiteral("https://service.example/"),
                            QStringLiteral("operator1"), QStringLiteral("secret"), QStringLiteral("1"),
                            QStringLiteral("proxy.example"), QStringLiteral("8080")) ||
        !SaveAsioSetting(QStringLiteral("JACK")) ||
        !WriteOtherSetting(QStringLiteral("Language"), QStringLiteral("English")) ||
        !SaveRdbSettings(QStringLiteral("project"), QStringLiteral("1"), QStringLiteral("0"),
                         QStringLiteral("1"), QStringLiteral("0")))
        Fail(QStringLiteral("cannot write Option.ini"));
    Seed("SettingsFuzz", QStringLiteral("Option.ini"), ReadAll(OptionIniPath()));

    const QString history = scratch + QStringLiteral("/history.ini");
    {
        tamvik::IniFile ini(history, tamvik::IniFile::Encoding::Utf8);
        // Keys and values run in step, six of each; the empty Scenario value gives the reader an
        // empty entry.
        const char* keys[] = {"Titile", "Difficult", "Category", "CategoryId", "Scenario", "Times"};
        const char* values[] = {"Tones", "1", "Listening", "1", "", "3"};
        for (int i = 0; i < 6; ++i)
            ini.WriteString(QStringLiteral("History"), QLatin1String(keys[i]), QLatin1String(values[i]));
        // The block ends the IniFile before ReadAll reads the file back.
        if (!ini.UpdateFile())
            Fail(QStringLiteral("cannot write history.ini"));
    }
    Seed("SettingsFuzz", QStringLiteral("history.ini"), ReadAll(history));
}

void StoredResults() {
    // Methods 0 and 1 give the two answer forms of Response: "trial/id" pairs and single numbers.
    for (int method : {0, 1}) {
        tamvik::IniFile ini;
        Response(method).Save(ini);
        Seed("StoredResultsFuzz", QStringLiteral("RSP-method%1.INI").arg(method), ini.ToBytes());
    }
    CQuestionnaireResults answers;
    answers.comment = QStringLiteral("after the run");
    answers.time = 45443.75;
    *answers.GetQuestionnaire() = Questionnaire();
    Seed("StoredResultsFuzz", QStringLiteral("QSR0001.INI"), Written(answers));
}

// The stand-in service's reply to each request the program makes, the library's lists with
// an uploaded project in them.
void Replies() {
    fake::FakeService service;
    fake::LocalLibrary library(service, scratch + QStringLiteral("/library"));
    httplib::Client client("127.0.0.1", service.Port());
    // Posts the form fields to "/W0001/<operation>" and fails unless a reply comes back with
    // status 200; returns the body.
    const auto ask = [&client](const std::string& operation, const httplib::Params& fields) {
        const auto reply = client.Post("/W0001/" + operation, fields);
        if (!reply || reply->status != 200)
            Fail(QStringLiteral("the stand-in service did not answer ") + QString::fromStdString(operation));
        return reply->body;
    };
    // Empty bodies give no seed file; a seed is named after its operation, e.g. userAuth.txt.
    const auto seed = [](const std::string& operation, const std::string& body) {
        if (!body.empty())
            Seed("ReplyFuzz", QString::fromStdString(operation) + QStringLiteral(".txt"),
                 QByteArray::fromStdString(body));
    };
    // These eight replies come straight from DefaultReply without a request; the known flag is not
    // looked at.
    for (const char* operation : {"userAuth", "startTest", "prepareTest", "enforcementTest", "endTest",
                                  "saveTestResult", "deleteProjectInfo", "setProjectInfo"}) {
        bool known = false;
        seed(operation, fake::FakeService::DefaultReply(operation, known).body);
    }
    seed("getTmvInfo", ask("getTmvInfo", {{"TMV_NAME", "/home/lab/projects/tones.tmv"}}));
    const QByteArray archive = ReadAll(scratch + QStringLiteral("/project0.tmv"));
    // The upload puts project0.tmv into the library, so that the list requests after it have a
    // project in their replies.
    httplib::MultipartFormDataItems upload = {
        {"PROJECT_INFO",
         "[Parameter]\nOP_KBN=1\nPROJECT_TITLE=Tones\nCATEGORY_SEQ=1\nPROJECT_NAME=tones.tmv\nTAG1_ID=1\n",
         "", "text/plain"},
        {"PROJECT_FILE", archive.toStdString(), "tones.tmv", "application/octet-stream"}};
    const auto uploaded = client.Post("/W0001/setProjectInfo", upload);
    // Success is judged by "API_RESULT=0" in the body, not by the status code.
    if (!uploaded || uploaded->body.find("API_RESULT=0") == std::string::npos)
        Fail(QStringLiteral("the stand-in service refused the upload"));
    seed("searchCategoryList", ask("searchCategoryList", {}));
    seed("getMasterInfo", ask("getMasterInfo", {}));
    seed("getProjectInfo", ask("getProjectInfo", {{"OP_KBN", "1"}}));
    seed("getTmvTitleInfo", ask("getTmvTitleInfo", {{"TMV_NAME", "tones.tmv"}, {"TMV_TITLE", "Tones"}}));
    seed("updateCategoryList",
         ask("updateCategoryList", {{"LIST_CATEGORY", "CATEGORY_NAME=Timbre,CTGR_LEVEL=3,OP_KBN=1"}}));
}

// The texts the other targets read: a trial range and selection with the trial count in front,
// category and project names behind a byte that picks the decoding, and text to paste behind
// a byte that picks the grid and one that picks the row.
void Texts() {
    // auto& keeps the array type, so sizeof counts the whole literal; dropping only the final null
    // keeps embedded zero bytes. raw("\0\0first") gives seven bytes, where a plain const char*
    // would stop at the first byte.
    const auto raw = [](auto& text) { return QByteArray(text, sizeof text - 1); };
    const auto counted = [](int count, const char* text) {
        // The count goes first as two big-endian bytes: 20 gives 0x00 0x14, 4096 gives 0x10 0x00.
        return QByteArray(1, char(count >> 8)) + char(count & 0xff) + text;
    };
    Seed("SelectionFuzz", QStringLiteral("range"), counted(20, "1-3,5,7-9"));
    Seed("SelectionFuzz", QStringLiteral("mask"), counted(8, "1,0,1,1,0,0,1,0"));
    Seed("SelectionFuzz", QStringLiteral("all"), counted(4096, "1-4096"));

    // A first byte of 0 picks UTF-8 in LibraryNameFuzz.
    Seed("LibraryNameFuzz", QStringLiteral("utf8"), raw("\0Listening\ntones.tmv"));
    const QString names = QStringLiteral("Pitch\nvoices \u8a66\u9a13.tmv");
    // A first byte of 1 picks UTF-16; the string's UTF-16 units are copied as two bytes each, in
    // the host's byte order.
    Seed("LibraryNameFuzz", QStringLiteral("utf16"),
         QByteArray(1, '\1') + QByteArray(reinterpret_cast<const char*>(names.utf16()), names.size() * 2));

    // The literal is split after "\3\0" so that the digit after it is not read into an octal
    // escape. In PasteFuzz, 3 is odd, which picks the schedule; 3 >> 1 = 1 moves one column past
    // the fixed ones, and row byte 0 picks the first row. "\1\1" picks the schedule's first column
    // and second row; "\0\0" picks the stimulus list.
    Seed("PasteFuzz", QStringLiteral("schedule-cells"),
         raw("\3\0"
             "1\t2\r\n0.5\t-1\r\n"));
    Seed("PasteFuzz", QStringLiteral("schedule-cell"),
         raw("\1\1"
             "3"));
    Seed("PasteFuzz", QStringLiteral("stimulus-comment"),
         raw("\0\0"
             "first\r\nsecond"));
}

} // namespace

// Archives runs before Replies, which uploads the archive Archives saved; Settings changes
// XDG_CONFIG_HOME for every step after it.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SEED_FOLDER\n", argv[0]);
        return 2;
    }
    QCoreApplication app(argc, argv);
    seedRoot = QString::fromLocal8Bit(argv[1]);
    // Removed when main returns; QTemporaryDir fails if no temporary folder can be made.
    QTemporaryDir temporary;
    if (!temporary.isValid())
        Fail(QStringLiteral("no temporary folder"));
    scratch = temporary.path();
    Archives();
    Waves();
    ProjectParts();
    Settings();
    StoredResults();
    Replies();
    Texts();
    return 0;
}
