/*
 * Tests the settings file functions against a settings folder that each test places in its own
 * TestDir through XDG_CONFIG_HOME and HOME. It checks where the file lives, its exact bytes and
 * permission modes, how each section's reader and writer round-trip, that writers keep the other
 * sections, and how a missing or read-only file is handled. Values are read back through the same
 * functions, or through IniFile to see the sections as stored.
 */
#include "OptionIni.h"
#include "IniFile.h"
#include "TestDir.h"
#include "WithoutDacOverride.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Points the settings folder at a fresh folder for one test.
class OptionIniTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The settings path is built under "config" in the test folder; HOME points at the same
        // folder, so the fallback path also stays inside it.
        qputenv("XDG_CONFIG_HOME", m_dir.file(QStringLiteral("config")).toUtf8());
        qputenv("HOME", m_dir.path().toUtf8());
    }
    // Only XDG_CONFIG_HOME is unset here; the one test that removes HOME sets it back itself.
    void TearDown() override { qunsetenv("XDG_CONFIG_HOME"); }

    // A missing file reads as an empty array, the same as an empty file.
    QByteArray FileBytes() const {
        QFile f(OptionIniPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The stat result is not checked, so a path that cannot be stat'ed yields 0 from the zeroed
    // struct. The 0777 mask keeps only the permission bits.
    static mode_t ModeOf(const QString& path) {
        struct stat st {};
        ::stat(QFile::encodeName(path).constData(), &st);
        return st.st_mode & 0777;
    }

    TestDir m_dir;
};

QString S(const char* text) {
    return QString::fromUtf8(text);
}

} // namespace

TEST_F(OptionIniTest, SettingsFolderFollowsXdgConfigHomeThenHome) {
    EXPECT_EQ(OptionIniPath(), m_dir.file(S("config/KVR/Tamvik/Option.ini")));
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(OptionIniPath(), m_dir.file(S(".config/KVR/Tamvik/Option.ini")));
    qunsetenv("HOME");
    // With neither variable set the path is empty; the writer then refuses, and LoadOptionSettings
    // leaves its outputs as they were, so url keeps "u".
    EXPECT_EQ(OptionIniPath(), QString());
    // Without a settings folder nothing is written and outputs stay as they were.
    EXPECT_FALSE(SaveAsioSetting(S("x")));
    QString folder = S("f"), url = S("u"), id = S("i"), pwd = S("p");
    LoadOptionSettings(folder, url, id, pwd, false);
    EXPECT_EQ(url, S("u"));
    // HOME is set back here because TearDown unsets only XDG_CONFIG_HOME.
    qputenv("HOME", m_dir.path().toUtf8());
}

TEST_F(OptionIniTest, WritesUtf8WithBomAndCrLfPrivately) {
    EXPECT_FALSE(QFileInfo::exists(SettingsFolderPath()));
    ASSERT_TRUE(
        SaveOptionSettings(S("/p"), S("http://h/"), S("id"), S("パス"), S("1"), S("proxy"), S("8080")));
    // The file starts with the UTF-8 mark, keeps the keys in this order and ends each line with CR
    // LF. The section ends with an empty line, so the file ends in two CR LF pairs. The password
    // is stored as its UTF-8 bytes.
    const QByteArray expected = QByteArray("\xEF\xBB\xBF") +
                                "[Option]\r\nprojectFloder=/p\r\nserviceUrl=http://h/\r\nuserId=id\r\n"
                                "userPassWord=" +
                                S("パス").toUtf8() +
                                "\r\nshiyoFlg=1\r\nproxyAddress=proxy\r\nproxyPort=8080\r\n\r\n";
    EXPECT_EQ(FileBytes(), expected);
    // The file and every folder the save created, the intermediate one included, are closed to
    // group and others.
    EXPECT_EQ(ModeOf(OptionIniPath()), 0600u);
    EXPECT_EQ(ModeOf(SettingsFolderPath()), 0700u);
    EXPECT_EQ(ModeOf(m_dir.file(S("config/KVR"))), 0700u);

    QString folder, url, id, pwd;
    // true asks for the stored service address as it is; the address cases below show what false
    // adds.
    LoadOptionSettings(folder, url, id, pwd, true);
    EXPECT_EQ(pwd, S("パス"));
    EXPECT_EQ(folder, S("/p"));
    QString flag, address, port;
    LoadProxySettings(flag, address, port);
    EXPECT_EQ(flag + address + port, S("1proxy8080"));
}

// The file that holds the password is closed to others; the folders the user made, also
// one kept elsewhere behind a link, stay as the user made them.
TEST_F(OptionIniTest, AnExistingLooseFileBecomesPrivateAndTheUsersFoldersStayAsMade) {
    // Runs once with a real settings folder and once with a link to a folder elsewhere. The modes
    // of the file and both folders are loosened by hand before the save, and only the file's mode
    // may change.
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "linked settings folder" : "settings folder");
        const QString kept = m_dir.file(linked ? S("kept/Tamvik") : S("config/KVR/Tamvik"));
        ASSERT_TRUE(QDir().mkpath(kept));
        ASSERT_TRUE(QDir().mkpath(m_dir.file(S("config/KVR"))));
        if (linked) {
            // Clears what the first pass left where the link goes: remove takes away a link or
            // file, removeRecursively a folder.
            QFile::remove(m_dir.file(S("config/KVR/Tamvik")));
            QDir(m_dir.file(S("config/KVR/Tamvik"))).removeRecursively();
            ASSERT_TRUE(QFile::link(kept, m_dir.file(S("config/KVR/Tamvik"))));
        }
        QFile f(OptionIniPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[ASIO]\r\nasio=drv\r\n");
        f.close();
        ::chmod(QFile::encodeName(OptionIniPath()).constData(), 0644);
        ::chmod(QFile::encodeName(kept).constData(), 0755);
        ::chmod(QFile::encodeName(m_dir.file(S("config/KVR"))).constData(), 0750);
        // The loose file held only the ASIO section, so reading the driver back after this save
        // shows the section was kept when Option was added.
        ASSERT_TRUE(SaveOptionSettings(S(""), S(""), S("id"), S("pw"), S(""), S(""), S("")));
        EXPECT_EQ(ModeOf(OptionIniPath()), 0600u);
        EXPECT_EQ(ModeOf(kept), 0755u);
        EXPECT_EQ(ModeOf(m_dir.file(S("config/KVR"))), 0750u);
        EXPECT_TRUE(QFileInfo(m_dir.file(S("config/KVR/Tamvik"))).isSymLink() == linked);
        QString driver;
        LoadAsioSetting(driver);
        EXPECT_EQ(driver, S("drv"));
    }
}

TEST_F(OptionIniTest, ServiceAddressRawAndForOperations) {
    const struct {
        const char* stored;
        bool raw;
        const char* expected;
    } cases[] = {
        {"http://h/svc/", false, "http://h/svc/W0001/"},
        {"http://h/svc/", true, "http://h/svc/"},
        {"http://h/svc", false, "http://h/svcW0001/"},
        {"", false, "W0001/"},
        {"", true, ""},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(SaveOptionSettings(S(""), S(c.stored), S(""), S(""), S(""), S(""), S("")));
        QString folder, url = S("old"), id, pwd;
        LoadOptionSettings(folder, url, id, pwd, c.raw);
        EXPECT_EQ(url, S(c.expected)) << c.stored << " raw " << c.raw;
    }
}

TEST_F(OptionIniTest, WritersKeepTheOtherSections) {
    ASSERT_TRUE(SaveRdbSettings(S("[proj]"), S("1"), S("0"), S("1"), S("0")));
    ASSERT_TRUE(SaveAsioSetting(S("JACK")));
    ASSERT_TRUE(WriteOtherSetting(S("FileSaveAsPath"), S("/home/x")));
    ASSERT_TRUE(SaveOptionSettings(S("a"), S("b"), S("c"), S("d"), S("e"), S("f"), S("g")));

    tamvik::IniFile ini;
    ASSERT_TRUE(ini.LoadFromFile(OptionIniPath()));
    // Sections stay in the order they were first written, with Option added last although it was
    // saved last. The Rdb keys are built from the project name: for "[proj]" they start with
    // "proj]".
    EXPECT_EQ(ini.ReadSections(), (QStringList{S("Rdb"), S("ASIO"), S("Other"), S("Option")}));
    EXPECT_EQ(ini.ReadSection(S("Rdb")), (QStringList{S("proj]rdbPlay"), S("proj]rdbJudge"),
                                                      S("proj]rdbCorrect"), S("proj]rdbYellow")}));

    QString play, judge, correct, yellow;
    LoadRdbSettings(S("[proj]"), play, judge, correct, yellow);
    EXPECT_EQ(play + judge + correct + yellow, S("1010"));
    QString driver, other, never = S("x");
    LoadAsioSetting(driver);
    ReadOtherSetting(S("FileSaveAsPath"), other);
    // A key that was never written clears the output, unlike the call with no settings folder,
    // which left its outputs alone.
    ReadOtherSetting(S("NeverWritten"), never);
    EXPECT_EQ(driver, S("JACK"));
    EXPECT_EQ(other, S("/home/x"));
    EXPECT_EQ(never, QString());
}

TEST_F(OptionIniTest, RdbChoicesOfANameWithEqualsSignReadBack) {
    // A name holding an equals sign still gives keys that read back, and the four choices return
    // in the order saved, 1101.
    ASSERT_TRUE(SaveRdbSettings(S("a=b"), S("1"), S("1"), S("0"), S("1")));
    QString play, judge, correct, yellow;
    LoadRdbSettings(S("a=b"), play, judge, correct, yellow);
    EXPECT_EQ(play + judge + correct + yellow, S("1101"));
}

TEST_F(OptionIniTest, AMissingFileReadsEmptyAndCreatesNothing) {
    QString flag = S("x"), address = S("y"), port = S("z");
    // The outputs start non-empty to show that a missing file clears them, and reading must not
    // create the settings folder.
    LoadProxySettings(flag, address, port);
    EXPECT_EQ(flag + address + port, QString());
    EXPECT_FALSE(QFileInfo::exists(SettingsFolderPath()));
}

// A file its owner made read-only is only tightened (no one else may read the password),
// never opened for writing: the write is refused with its cause and the file stays.
TEST_F(OptionIniTest, AReadOnlyFileStaysAsItIs) {
    ASSERT_TRUE(SaveAsioSetting(S("drv")));
    const QByteArray before = FileBytes();
    ::chmod(QFile::encodeName(OptionIniPath()).constData(), 0444);
    QString cause;
    {
        const WithoutDacOverride ordinaryUser;
        EXPECT_FALSE(
            SaveOptionSettings(S(""), S("http://h/"), S("id"), S("pw"), S(""), S(""), S(""), &cause));
    }
    EXPECT_TRUE(cause.startsWith(S("the file may not be written (mode 0400"))) << cause.toStdString();
    EXPECT_EQ(FileBytes(), before);
    EXPECT_EQ(ModeOf(OptionIniPath()), 0400u);
}
