// The main settings and language files: written at close, read and corrected at start.
#include "MainWindowFixture.h"

#include "BoxAnswerEnvironment.h"
#include "IniFile.h"
#include "MainSettings.h"
#include "SettingsFileBytes.h"

#include <QFile>
#include <QProcess>
#include <algorithm>
#include <vector>

class SettingsTest : public MainWindowTest {
protected:
    static QByteArray Bytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A settings file the program cannot read: its bytes, and the reader's cause.
    struct DamagedFile {
        QString path;
        QByteArray bytes;
        const char* cause;
    };
    // Tamvik.ini with another program's section, Option.ini and tmvlang.ini, each damaged
    // or in an encoding that is not read, written to the settings folder.
    static std::vector<DamagedFile> WriteDamagedFiles() {
        const char* const shifted = "the file's UTF-16 text is damaged (it holds an odd number of bytes)";
        const char* const utf32 =
            "the file's encoding cannot be read (it begins with the UTF-32LE byte-order mark)";
        const std::vector<DamagedFile> files{
            {MainSettingsPath(),
             Utf16WithStrayByte(
                 QStringLiteral("[General]\r\nVisible=1\r\n[Another program]\r\nKey=value\r\n")),
             shifted},
            {OptionIniPath(), Utf32(QStringLiteral("[Option]\r\nserviceUrl=http://127.0.0.1:9/\r\n")), utf32},
            {LanguageSettingsPath(), Utf16WithStrayByte(QStringLiteral("[Language]\r\nDefault=2\r\n")),
             shifted},
        };
        EXPECT_TRUE(CreateSettingsFolder());
        for (const DamagedFile& f : files)
            EXPECT_TRUE(WriteBytes(f.path, f.bytes)) << f.path.toStdString();
        return files;
    }
    void CloseWindow() {
        w->show();
        ASSERT_TRUE(PumpUntil([this] { return w->isVisible(); }));
        w->close();
        ASSERT_TRUE(PumpUntil([this] { return !w->isVisible(); }));
    }
};

TEST_F(SettingsTest, AFreshStartThenCloseWritesTheDefaults) {
    CloseWindow();
    const QByteArray bytes = Bytes(MainSettingsPath());
    ASSERT_GE(bytes.size(), 2);
    EXPECT_EQ(bytes.left(2), QByteArray("\xFF\xFE", 2)) << "UTF-16LE with a byte-order mark";
    tamvik::IniFile ini;
    ASSERT_TRUE(ini.LoadFromFile(MainSettingsPath()));
    EXPECT_EQ(ini.ReadSections(),
              (QStringList{QStringLiteral("General"), QStringLiteral("Execute"), QStringLiteral("Network"),
                           QStringLiteral("MaxNumber"), QStringLiteral("Display")}));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Network"), QStringLiteral("TermNum"), 0), 99);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("MaxNumber"), QStringLiteral("Stimulus"), 0), 200);
    EXPECT_EQ(ini.ReadString(QStringLiteral("General"), QStringLiteral("Execute"), QString()),
              QStringLiteral("1"));
    EXPECT_TRUE(QFile::exists(LanguageSettingsPath())) << "the language is stored at every close";
}

TEST_F(SettingsTest, OutOfRangeValuesAreCorrectedOnTheNextStart) {
    ASSERT_TRUE(CreateSettingsFolder());
    tamvik::IniFile ini(MainSettingsPath());
    ini.WriteInteger(QStringLiteral("Network"), QStringLiteral("TermNum"), 150);
    ini.WriteInteger(QStringLiteral("Network"), QStringLiteral("IPPortNum"), 70000);
    ini.WriteInteger(QStringLiteral("Network"), QStringLiteral("UDPInterval"), -5);
    ini.WriteInteger(QStringLiteral("MaxNumber"), QStringLiteral("Trial"), 70000);
    ini.WriteString(QStringLiteral("EXECUTE"), QStringLiteral("DelayTimes"), QStringLiteral("soon"));
    ASSERT_TRUE(ini.UpdateFile());
    MakeWindow();
    EXPECT_EQ(w->Settings().terminalCount, 99);
    EXPECT_EQ(w->Settings().ipPort, 57000);
    EXPECT_EQ(w->Settings().udpInterval, 100);
    EXPECT_EQ(w->Settings().maxTrials, MainSettings::GridRowLimit);
    EXPECT_EQ(w->Settings().delayTimes, 0) << "a delay that is no number keeps the default";
}

TEST_F(SettingsTest, TheLanguageChosenIsTheOneOfTheNextStart) {
    w->show();
    ASSERT_TRUE(PumpUntil([this] { return w->isVisible(); }));
    Find<QAction>("mnuViewLanguageJapanese")->trigger();
    Find<QAction>("mnuViewLanguageEnglish")->trigger();
    w->close();
    tamvik::IniFile ini;
    ASSERT_TRUE(ini.LoadFromFile(LanguageSettingsPath()));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Language"), QStringLiteral("Default"), 0), 2);
}

// Every settings file that cannot be read is named in one message at the start, with its
// cause and the name its bytes are kept under beside it; the program goes on with the
// defaults, and the close starts new files instead of writing over what could not be read
// (another program's section in Tamvik.ini included).
TEST_F(SettingsTest, UnreadableSettingsFilesAreSetAsideAndSaidOnceAtTheStart) {
    const std::vector<DamagedFile> files = WriteDamagedFiles();
    MakeWindow();
    w->show();
    ASSERT_TRUE(PumpUntil([this] { return w->IsStarted(); }));

    QStringList lines;
    for (const auto& f : files) {
        const QString setAside = SetAsideOf(f.path);
        EXPECT_EQ(Bytes(setAside), f.bytes) << f.path.toStdString() << " was not set aside whole";
        lines << f.path + QStringLiteral(": ") + QString::fromUtf8(f.cause) +
                     QStringLiteral(". The file is kept as ") + setAside + QLatin1Char('.');
    }
    ASSERT_EQ(ShownTexts().size(), 1) << ShownTexts().join(QLatin1Char('|')).toStdString();
    QStringList shown = ShownTexts().front().split(QLatin1Char('\n'));
    EXPECT_EQ(shown.takeFirst(),
              QStringLiteral(
                  "These settings files cannot be read; the program goes on with the default settings."));
    shown.sort();
    lines.sort();
    EXPECT_EQ(shown, lines);
    EXPECT_FALSE(w->Settings().rememberPanels) << "the defaults";

    CloseWindow();
    for (const auto& f : files)
        EXPECT_EQ(Bytes(SetAsideOf(f.path)), f.bytes)
            << f.path.toStdString() << " is not kept after the close";
    tamvik::IniFile written;
    ASSERT_TRUE(written.LoadFromFile(MainSettingsPath()));
    EXPECT_FALSE(written.SectionExists(QStringLiteral("Another program"))) << "a new file";
    EXPECT_EQ(ShownTexts().size(), 1) << "said once";
}

// The program itself, started as a user starts it, sets aside each settings file it cannot
// read before anything is written (the language file is read before its window is made)
// and says so on standard error too.
TEST_F(SettingsTest, TheProgramSetsAsideWhatItCannotReadAsItStarts) {
    const std::vector<DamagedFile> files = WriteDamagedFiles();

    QProcess program;
    QByteArray errors;
    QObject::connect(&program, &QProcess::readyReadStandardError, &program,
                     [&] { errors += program.readAllStandardError(); });
    program.setWorkingDirectory(root->path());
    // Its message boxes are written to standard error and answered as they show.
    program.setProcessEnvironment(tamvik_test::BoxAnswerEnvironment(QStringLiteral(TAMVIK_BOX_ANSWER)));
    program.start(QStringLiteral(TAMVIK_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    const auto said = [&](const auto& f) {
        const QString setAside = SetAsideOf(f.path);
        return !setAside.isEmpty() &&
               errors.contains(QFile::encodeName(f.path + QStringLiteral(" cannot be read (") +
                                                 QString::fromUtf8(f.cause) +
                                                 QStringLiteral("); set aside as ") + setAside));
    };
    EXPECT_TRUE(PumpUntil([&] {
        return std::all_of(std::begin(files), std::end(files), said) || program.state() != QProcess::Running;
    })) << errors.toStdString();
    EXPECT_EQ(program.state(), QProcess::Running) << errors.toStdString();
    for (const auto& f : files) {
        EXPECT_TRUE(said(f)) << f.path.toStdString() << ": " << errors.toStdString();
        EXPECT_EQ(Bytes(SetAsideOf(f.path)), f.bytes) << f.path.toStdString() << " was not set aside whole";
    }
    // The user is told in one message box that names each file and where it is kept.
    const QByteArray box("message box: ");
    EXPECT_TRUE(PumpUntil([&] { return errors.contains(box) || program.state() != QProcess::Running; }))
        << errors.toStdString();
    EXPECT_EQ(errors.count(box), 1) << errors.toStdString();
    const QString shown = QString::fromUtf8(errors.mid(errors.indexOf(box)));
    for (const auto& f : files)
        EXPECT_TRUE(shown.contains(f.path) && shown.contains(SetAsideOf(f.path)))
            << f.path.toStdString() << " is not named in the message: " << shown.toStdString();
    program.terminate();
    if (!program.waitForFinished(10000)) {
        program.kill();
        program.waitForFinished();
    }
}
