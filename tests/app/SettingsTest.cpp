// The main settings and language files: written at close, read and corrected at start.
#include "MainWindowFixture.h"

#include "BoxAnswerEnvironment.h"
#include "ChannelOrderFile.h"
#include "IniFile.h"
#include "LinkCases.h"
#include "MainSettings.h"
#include "OptionIni.h"
#include "SettingsFile.h"
#include "SettingsFileBytes.h"
#include "SocketFile.h"
#include "TextCodec.h"
#include "WithoutDacOverride.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <pwd.h>
#include <sys/stat.h>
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
    // Starts the window in a settings folder the user may not write: its start message
    // names path alone, unreadable for cause and left where it is.
    void StartNamingOneFileLeftWhereItIs(const QString& path, const QString& cause) {
        MakeWindow();
        w->show();
        ASSERT_TRUE(PumpUntil([this] { return w->IsStarted(); }));
        EXPECT_EQ(
            ShownTexts().join(QLatin1Char('|')).toStdString(),
            QStringLiteral("These settings files cannot be read; the program goes on with the default "
                           "settings.\n%1: %2. It could not be set aside (Permission denied); it is left "
                           "where it is and not written.")
                .arg(path, cause)
                .toStdString());
        ui->messages.clear();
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

namespace {

// The five settings files, each with another program's section holding Japanese.
const char* const kSettingsNames[] = {"Tamvik.ini", "tmvlang.ini", "Option.ini", "history.ini",
                                      "tmvasio.ini"};

QByteArray GoodSettingsText(const char* name) {
    return (QStringLiteral("[Own]\r\nfile=%1\r\n[Another program]\r\nname=").arg(QLatin1String(name)) +
            QString::fromUtf8("日本語の値です\r\n"))
        .toUtf8();
}

// How a thing at a settings path is kept: its bytes, or what a pipe or link is.
QString KeptAs(const QString& path) {
    const QFileInfo info(path);
    if (info.isSymLink())
        return QStringLiteral("link to ") + info.symLinkTarget();
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode))
        return QStringLiteral("named pipe");
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().toHex()) : QStringLiteral("missing");
}

// The real program, started as a user starts it in the test's world; its message boxes are
// written to standard error and answered; ended when the test is done with it.
class StartedProgram {
public:
    explicit StartedProgram(const QString& folder) {
        QObject::connect(&m_process, &QProcess::readyReadStandardError, &m_process,
                         [this] { m_errors += m_process.readAllStandardError(); });
        m_process.setWorkingDirectory(folder);
        m_process.setProcessEnvironment(tamvik_test::BoxAnswerEnvironment(QStringLiteral(TAMVIK_BOX_ANSWER)));
        m_process.start(QStringLiteral(TAMVIK_PROGRAM), {});
        EXPECT_TRUE(m_process.waitForStarted(10000));
    }
    ~StartedProgram() {
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    // The text of the first message box, once it shows; "" when none shows or the program ends.
    QString FirstBox() {
        const QByteArray box("message box: ");
        tamvik_test::PumpUntil(
            [&] { return m_errors.contains(box) || m_process.state() != QProcess::Running; });
        const qsizetype at = m_errors.indexOf(box);
        return at < 0 ? QString() : QString::fromUtf8(m_errors.mid(at + box.size()));
    }
    bool Running() const { return m_process.state() == QProcess::Running; }
    const QByteArray& Errors() const { return m_errors; }

private:
    QProcess m_process;
    QByteArray m_errors;
};

} // namespace

// Whatever its damage, a settings file the program cannot read as text (or that is no
// regular file) is set aside as it is and named in the start's one message; the start
// neither waits on it nor reads it for ever. A link to a good file kept elsewhere reads.
TEST_F(SettingsTest, EveryDamagedSettingsFileIsSetAsideAndNamedAndNoneHoldsTheStart) {
    ASSERT_TRUE(CreateSettingsFolder());
    const QString folder = SettingsFolderPath();
    const QString elsewhere = root->file(QStringLiteral("dotfiles"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    enum class Kind { Bytes, Pipe, DevZero, GoodLink };
    const struct {
        const char* name;
        Kind kind;
        std::function<QByteArray(const QByteArray&)> damage;
    } damages[] = {
        {"UTF-8 cut inside a Japanese character", Kind::Bytes,
         [](const QByteArray& b) { return b.chopped(3); }},
        {"UTF-8 with a stray byte", Kind::Bytes,
         [](const QByteArray& b) { return QByteArray(b).insert(7, '\x85'); }},
        {"random bytes", Kind::Bytes,
         [](const QByteArray& b) { return RandomBytes(300, quint32(b.size())); }},
        {"UTF-8 with its mark and a bad byte", Kind::Bytes,
         [](const QByteArray& b) { return QByteArray("\xEF\xBB\xBF") + QByteArray(b).insert(20, '\xC0'); }},
        {"UTF-16 with its mark and a byte lost", Kind::Bytes,
         [](const QByteArray& b) {
             return QByteArray(Utf16WithStrayByte(QString::fromUtf8(b))).remove(2, 1).remove(9, 1);
         }},
        {"a named pipe", Kind::Pipe, nullptr},
        {"a link to /dev/zero", Kind::DevZero, nullptr},
        {"a link to a good file kept elsewhere", Kind::GoodLink, nullptr},
    };
    for (const auto& d : damages) {
        SCOPED_TRACE(d.name);
        QDir(folder).removeRecursively();
        ASSERT_TRUE(CreateSettingsFolder());
        std::vector<std::pair<QString, QString>> kept; // path, how it is kept
        for (const char* name : kSettingsNames) {
            const QString path = folder + QLatin1String(name);
            const QByteArray good = GoodSettingsText(name);
            switch (d.kind) {
            case Kind::Bytes:
                ASSERT_TRUE(WriteBytes(path, d.damage(good)));
                break;
            case Kind::Pipe:
                ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
                break;
            case Kind::DevZero:
                ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path));
                break;
            case Kind::GoodLink:
                // tmvasio.ini stays damaged, so that the start's message tells when it is done.
                if (QLatin1String(name) == QLatin1String("tmvasio.ini")) {
                    ASSERT_TRUE(WriteBytes(path, good.chopped(3)));
                } else {
                    ASSERT_TRUE(WriteBytes(elsewhere + QLatin1Char('/') + QLatin1String(name), good));
                    ASSERT_TRUE(QFile::link(elsewhere + QLatin1Char('/') + QLatin1String(name), path));
                }
                break;
            }
            kept.emplace_back(path, KeptAs(path));
        }

        StartedProgram program(root->path());
        const QString box = program.FirstBox();
        ASSERT_FALSE(box.isEmpty()) << "no message, the start hangs or ended: "
                                    << program.Errors().toStdString();
        EXPECT_TRUE(program.Running()) << program.Errors().toStdString();
        for (const auto& [path, before] : kept) {
            const bool goodLink = d.kind == Kind::GoodLink && !path.endsWith(QLatin1String("tmvasio.ini"));
            const QString setAside = SetAsideOf(path);
            if (goodLink) {
                EXPECT_TRUE(setAside.isEmpty() && !box.contains(path))
                    << path.toStdString() << " was refused";
                EXPECT_EQ(KeptAs(path), before) << path.toStdString();
                continue;
            }
            ASSERT_FALSE(setAside.isEmpty()) << path.toStdString() << " was not set aside";
            EXPECT_EQ(KeptAs(setAside), before) << path.toStdString() << " is not kept as it was";
            EXPECT_TRUE(box.contains(path + QStringLiteral(": ")) && box.contains(setAside))
                << path.toStdString() << " is not named: " << box.toStdString();
        }
    }
}

// Settings files kept elsewhere behind links (a dotfile manager's) are written where they
// are, by the close and by the options' OK, keeping every other program's section; the
// links stay links.
TEST_F(SettingsTest, SettingsFilesBehindLinksAreWrittenThroughThem) {
    ASSERT_TRUE(CreateSettingsFolder());
    const QString elsewhere = root->file(QStringLiteral("dotfiles"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const struct {
        QString path;
        const char* section; // the program's own, written
    } files[] = {
        {MainSettingsPath(), "General"}, {LanguageSettingsPath(), "Language"}, {OptionIniPath(), "Option"}};
    for (const auto& f : files) {
        const QString target = elsewhere + QLatin1Char('/') + QFileInfo(f.path).fileName();
        ASSERT_TRUE(WriteBytes(target, GoodSettingsText("kept")));
        ASSERT_TRUE(QFile::link(target, f.path));
    }
    MakeWindow();
    ChangeOptions([](TfrmOption*) { return true; });
    CloseWindow();
    for (const auto& f : files) {
        SCOPED_TRACE(f.path.toStdString());
        const QString target = elsewhere + QLatin1Char('/') + QFileInfo(f.path).fileName();
        EXPECT_EQ(QFileInfo(f.path).symLinkTarget(), target) << "no longer the link";
        tamvik::IniFile written;
        ASSERT_TRUE(written.LoadFromFile(target));
        EXPECT_TRUE(written.SectionExists(QLatin1String(f.section))) << "not written there";
        EXPECT_EQ(written.ReadString(QStringLiteral("Another program"), QStringLiteral("name"), QString()),
                  QString::fromUtf8("日本語の値です"));
        EXPECT_TRUE(SetAsideOf(f.path).isEmpty());
    }
}

// In a settings folder its owner made read-only, nothing is set aside nor written, at the
// start or at the close, and the program says so each time, naming the file and why; the
// folder keeps its permissions.
TEST_F(SettingsTest, AReadOnlySettingsFolderIsNeitherOpenedNorWritten) {
    ASSERT_TRUE(CreateSettingsFolder());
    const QString folder = SettingsFolderPath();
    const QString path = MainSettingsPath();
    const QByteArray damaged = GoodSettingsText("Tamvik.ini").chopped(3);
    ASSERT_TRUE(WriteBytes(path, damaged));
    const QString cause =
        QStringLiteral("the file's UTF-8 text is damaged (offset %1 is no part of a character)")
            .arg(damaged.size() - 2);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0500), 0);
    {
        const WithoutDacOverride ordinaryUser;
        StartNamingOneFileLeftWhereItIs(path, cause);
        w->close();
        ASSERT_TRUE(PumpUntil([this] { return !w->isVisible(); }));
    }
    EXPECT_EQ(
        ShownTexts().join(QLatin1Char('|')),
        QStringLiteral("It failed in writing of setting.\n%1: %2; it could not be set aside: Permission "
                       "denied\n%3: Permission denied")
            .arg(path, cause, LanguageSettingsPath()));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0500u) << "the folder was opened";
    EXPECT_EQ(Bytes(path), damaged);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{QStringLiteral("Tamvik.ini")}));
    ::chmod(QFile::encodeName(folder).constData(), 0700);
}

// A write killed half-way (the close's, the options' OK) leaves a temporary file beside the
// settings file, the password among its keys; the next start removes every such leftover,
// and nothing else: the user's own files that only look alike (backups with a date, a
// number or a word in hex) stay.
TEST_F(SettingsTest, LeftoversOfKilledSettingsWritesGoAtTheNextStart) {
    ASSERT_TRUE(CreateSettingsFolder());
    const QString folder = SettingsFolderPath();
    QStringList leftovers;
    for (const char* name :
         {"Option.ini", "Tamvik.ini", "tmvlang.ini", "tmvasio.ini", "history.ini", "tempParameter.ini"})
        leftovers << QStringLiteral(".%1.tamvik-tmp-%2")
                         .arg(QLatin1String(name))
                         .arg(leftovers.size() * 0x1a2b3c, 8, 16, QLatin1Char('0'));
    const QStringList others{".Option.ini.20251201",
                             ".Tamvik.ini.1",
                             ".Option.ini.cafe",
                             ".tmvlang.ini.0",
                             ".history.ini.abc",
                             ".Option.ini.1a2b3c4d",
                             ".Option.ini.tamvik-tmp-1a2b3c4",
                             ".Option.ini.tmp",
                             "Option.ini.1a2b",
                             ".notes.ini.1a"};
    for (const QString& name : leftovers + others)
        ASSERT_TRUE(WriteBytes(folder + name, "[Option]\r\nuserPassWord=secret\r\n")) << name.toStdString();
    MakeWindow();
    for (const QString& name : leftovers)
        EXPECT_FALSE(QFile::exists(folder + name)) << name.toStdString() << " was left";
    for (const QString& name : others)
        EXPECT_TRUE(QFile::exists(folder + name)) << name.toStdString() << " is the user's";
}

// In a settings folder its owner made read-only, every settings write that fails is named
// at the close in one message with its cause, the language switched to and the writes of
// the session (channel order, search history, Option.ini) too; a socket left at a settings
// file's path is named as a socket.
TEST_F(SettingsTest, EveryFailedSettingsWriteIsNamedInOneMessageAtTheClose) {
    ASSERT_TRUE(CreateSettingsFolder());
    const QString folder = SettingsFolderPath();
    const QString socket = folder + QStringLiteral("tmvasio.ini");
    ASSERT_TRUE(MakeSocketFile(socket));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0500), 0);
    const QString socketCause = QStringLiteral("it is a socket, not a regular file");
    {
        const WithoutDacOverride ordinaryUser;
        StartNamingOneFileLeftWhereItIs(socket, socketCause);
        EXPECT_FALSE(WriteChannelOrder(QStringLiteral("device"), {1, 0}));
        EXPECT_FALSE(WriteOtherSetting(QStringLiteral("FileSaveAsPath"), root->path()));
        EXPECT_FALSE(WriteSettingsFile(SettingsFilePath(QStringLiteral("history.ini")),
                                       tamvik::IniFile::Encoding::Utf8, -1, [](tamvik::IniFile&) {}));
        Find<QAction>("mnuViewLanguageJapanese")->trigger();
        Find<QAction>("mnuViewLanguageEnglish")->trigger();
        EXPECT_TRUE(ShownTexts().isEmpty()) << ShownTexts().join(QLatin1Char('|')).toStdString();
        w->close();
        ASSERT_TRUE(PumpUntil([this] { return !w->isVisible(); }));
    }
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    ASSERT_EQ(ShownTexts().size(), 1) << ShownTexts().join(QLatin1Char('|')).toStdString();
    QStringList lines = ShownTexts().front().split(QLatin1Char('\n'));
    EXPECT_EQ(lines.takeFirst(), QStringLiteral("It failed in writing of setting."));
    lines.sort();
    QStringList expected{
        socket + QStringLiteral(": ") + socketCause +
            QStringLiteral("; it could not be set aside: Permission denied"),
        OptionIniPath() + QStringLiteral(": Permission denied"),
        SettingsFilePath(QStringLiteral("history.ini")) + QStringLiteral(": Permission denied"),
        MainSettingsPath() + QStringLiteral(": Permission denied"),
        LanguageSettingsPath() + QStringLiteral(": Permission denied"),
    };
    expected.sort();
    EXPECT_EQ(lines, expected);
}

// Settings files behind links of every shape (relative and absolute, chains, a settings
// folder reached through a link) are written at the close where the kernel reaches them;
// the links stay and no decoy of the user's is touched. A file behind a link that the user
// may not write is left and named by the path that failed; one of another user that root
// writes through a link stays that user's.
TEST_F(SettingsTest, SettingsBehindLinksAreWrittenWhereTheyLeadKeepingWhatTheUserSet) {
    // The settings folder through a link: config/KVR -> ../real/KVR.
    const QString real = root->file(QStringLiteral("real"));
    ASSERT_TRUE(QDir().mkpath(real + QStringLiteral("/KVR/Tamvik")));
    ASSERT_TRUE(QDir().mkpath(real + QStringLiteral("/KVR/shared")));
    ASSERT_TRUE(QDir().mkpath(real + QStringLiteral("/KVR/a")));
    ASSERT_TRUE(QDir().mkpath(root->file(QStringLiteral("xdg_config_home/a"))));
    ASSERT_TRUE(MakeLink(QStringLiteral("../real/KVR"), root->file(QStringLiteral("xdg_config_home/KVR"))));
    ASSERT_EQ(SettingsFolderPath(), root->file(QStringLiteral("xdg_config_home/KVR/Tamvik/")));
    const QString realFolder = real + QStringLiteral("/KVR/Tamvik/");
    // Tamvik.ini -> ../shared/Tamvik.ini, which reads through the link.
    ASSERT_TRUE(WriteBytes(real + QStringLiteral("/KVR/shared/Tamvik.ini"), GoodSettingsText("Tamvik.ini")));
    ASSERT_TRUE(MakeLink(QStringLiteral("../shared/Tamvik.ini"), realFolder + QStringLiteral("Tamvik.ini")));
    // tmvlang.ini -> ../a/link2 -> x, with an unrelated x where the link's text read from
    // the path it was named by would lead.
    ASSERT_TRUE(MakeLink(QStringLiteral("../a/link2"), realFolder + QStringLiteral("tmvlang.ini")));
    ASSERT_TRUE(MakeLink(QStringLiteral("x"), real + QStringLiteral("/KVR/a/link2")));
    const QString decoy = root->file(QStringLiteral("xdg_config_home/a/x"));
    ASSERT_TRUE(WriteBytes(decoy, "the user's x"));

    MakeWindow();
    CloseWindow();
    EXPECT_TRUE(ShownTexts().isEmpty()) << ShownTexts().join(QLatin1Char('|')).toStdString();
    tamvik::IniFile written;
    ASSERT_TRUE(written.LoadFromFile(real + QStringLiteral("/KVR/shared/Tamvik.ini")));
    EXPECT_TRUE(written.SectionExists(QStringLiteral("General")));
    EXPECT_TRUE(written.SectionExists(QStringLiteral("Another program")));
    ASSERT_TRUE(written.LoadFromFile(real + QStringLiteral("/KVR/a/x")));
    EXPECT_EQ(written.ReadInteger(QStringLiteral("Language"), QStringLiteral("Default"), 0), 2);
    EXPECT_EQ(Bytes(decoy), "the user's x");
    EXPECT_TRUE(QFileInfo(MainSettingsPath()).isSymLink() && QFileInfo(LanguageSettingsPath()).isSymLink());

    // Root writes another user's files through the links: they stay that user's, with
    // their modes.
    const struct passwd* nobody = ::getpwnam("nobody");
    const bool asRoot = ::geteuid() == 0 && nobody;
    const QString shared = real + QStringLiteral("/KVR/shared/Tamvik.ini");
    if (asRoot) {
        for (const QString& file : {shared, real + QStringLiteral("/KVR/a/x")}) {
            ASSERT_EQ(::chown(QFile::encodeName(file).constData(), nobody->pw_uid, nobody->pw_gid), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);
        }
        MakeWindow();
        CloseWindow();
        EXPECT_TRUE(ShownTexts().isEmpty()) << ShownTexts().join(QLatin1Char('|')).toStdString();
        for (const QString& file : {shared, real + QStringLiteral("/KVR/a/x")}) {
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
            EXPECT_EQ(st.st_uid, nobody->pw_uid) << file.toStdString() << " became root's";
            EXPECT_EQ(st.st_mode & 07777, 0640u) << file.toStdString();
        }
        for (const QString& file : {shared, real + QStringLiteral("/KVR/a/x")})
            ASSERT_EQ(::chown(QFile::encodeName(file).constData(), ::geteuid(), ::getegid()), 0);
    }

    // The user made the shared file read-only: it is left as it was, and said, by the path
    // that failed.
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0444), 0);
    const QByteArray before = Bytes(shared);
    {
        const WithoutDacOverride ordinaryUser;
        MakeWindow();
        w->show();
        ASSERT_TRUE(PumpUntil([this] { return w->IsStarted(); }));
        w->close();
        ASSERT_TRUE(PumpUntil([this] { return !w->isVisible(); }));
    }
    const struct passwd* me = ::getpwuid(::geteuid());
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(
        ShownTexts().join(QLatin1Char('|')).toStdString(),
        QStringLiteral("It failed in writing of setting.\n%1: %2: the file may not be written (mode 0444, "
                       "owner %3); it is left as it was")
            .arg(MainSettingsPath(), shared, QString::fromLocal8Bit(me->pw_name))
            .toStdString());
    EXPECT_EQ(Bytes(shared), before);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(shared).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
}

// A settings file without a byte-order mark whose encoding the program could only guess
// (UTF-8 damaged at one spot reads whole as Shift_JIS) keeps its bytes through a start and a
// close: the value it was not asked to change is written back as it was read.
TEST_F(SettingsTest, ASettingsFileReadByAGuessKeepsItsBytesThroughAStartAndAClose) {
    ASSERT_TRUE(CreateSettingsFolder());
    const QByteArray path =
        "SubDBFile=/home/user/\xE3\x83\x9E\xE3\x83\x80\xE3\x82\xAC\xE3\x82\xB9\xE3\x82\xAB\x83"
        "\xAB/sub.db";
    ASSERT_TRUE(WriteBytes(MainSettingsPath(), "[General]\r\nUseSubDB=1\r\n" + path + "\r\n"));
    const QByteArray language =
        "[Language]\r\nDefault=2\r\n[Kept]\r\nname=" +
        tamvik::EncodeText(QString::fromUtf8("ﾃｽﾄ開始"), tamvik::TextEncoding::Cp932) + "\r\n";
    ASSERT_TRUE(WriteBytes(LanguageSettingsPath(), language));
    MakeWindow();
    CloseWindow();
    EXPECT_TRUE(ShownTexts().isEmpty()) << ShownTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(Bytes(MainSettingsPath()).contains("\r\n" + path + "\r\n"))
        << Bytes(MainSettingsPath()).toHex(' ').toStdString();
    EXPECT_EQ(Bytes(LanguageSettingsPath()), language) << "an unchanged file changed";
}
