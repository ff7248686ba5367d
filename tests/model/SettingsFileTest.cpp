// A settings file that cannot be read is set aside with its bytes before anything is
// written to its path.
#include "SettingsFile.h"
#include "Cinst.h"
#include "FullFileSystem.h"
#include "IniFile.h"
#include "OptionIni.h"
#include "SettingsFileBytes.h"
#include "TestDir.h"
#include "TextCodec.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("XDG_CONFIG_HOME", m_dir.file(QStringLiteral("config")).toUtf8());
        ASSERT_TRUE(CreateSettingsFolder());
    }
    void TearDown() override { qunsetenv("XDG_CONFIG_HOME"); }

    static QByteArray Read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    TestDir m_dir;
};

const QString kText = QStringLiteral("[Option]\r\nserviceUrl=http://127.0.0.1:9/\r\n[Other]\r\nkept=1\r\n");

} // namespace

// Set-aside names are stamped to the second; names taken by earlier ones (here every one of
// the coming minutes) are never replaced, the next free one is used.
TEST_F(SettingsFileTest, AnUnreadableFileIsSetAsideBesideItselfNeverOverAnEarlierOne) {
    const QString path = OptionIniPath();
    const QByteArray original = Utf32(kText);
    ASSERT_TRUE(WriteBytes(path, original));
    const QDateTime now = QDateTime::currentDateTime();
    for (int s = 0; s < 60; ++s) {
        const QString stamp = now.addSecs(s).toString(QStringLiteral("yyyyMMdd-HHmmss"));
        ASSERT_TRUE(WriteBytes(path + QStringLiteral(".unreadable-") + stamp, "earlier"));
    }

    ASSERT_TRUE(SaveAsioSetting(QStringLiteral("driver")));

    tamvik::IniFile written;
    ASSERT_TRUE(written.LoadFromFile(path));
    EXPECT_EQ(written.ReadSections(), QStringList{QStringLiteral("ASIO")})
        << "a new file, not the old one's keys";
    const std::optional<UnreadableSettingsFile> found = UnreadableSettings(path);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->cause.toStdString(),
              "the file's encoding cannot be read (it begins with the UTF-32LE byte-order mark)");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Option\\.ini\\.unreadable-\\d{8}-\\d{6}-2$"))
                    .match(QFileInfo(found->setAside).fileName())
                    .hasMatch())
        << found->setAside.toStdString();
    EXPECT_EQ(Read(found->setAside), original);
    int earlier = 0;
    for (const QString& name :
         QDir(SettingsFolderPath()).entryList({QStringLiteral("Option.ini.unreadable-*")}))
        earlier += Read(SettingsFolderPath() + name) == "earlier";
    EXPECT_EQ(earlier, 60) << "an earlier set-aside file was replaced";
}

// A file that cannot be read nor be set aside (a file system turned read-only) is left as
// it is, and no writer writes over it.
TEST_F(SettingsFileTest, WhatCannotBeSetAsideIsNotWrittenOver) {
    FullFileSystem fs(1 << 20);
    if (!fs.isMounted())
        GTEST_SKIP() << fs.reason().toStdString();
    qputenv("XDG_CONFIG_HOME", fs.file(QStringLiteral("config")).toUtf8());
    ASSERT_TRUE(CreateSettingsFolder());
    const QString path = OptionIniPath();
    const QByteArray original = Utf32(kText);
    ASSERT_TRUE(WriteBytes(path, original));
    ASSERT_TRUE(fs.MakeReadOnly());
    QString cause;
    EXPECT_FALSE(SaveOptionSettings(QString(), QStringLiteral("http://h/"), QString(), QString(), QString(),
                                    QString(), QString(), &cause));
    EXPECT_EQ(cause.toStdString(),
              "the file's encoding cannot be read (it begins with the UTF-32LE byte-order "
              "mark); it could not be set aside: Read-only file system");
    EXPECT_EQ(Read(path), original);
}

// A link to a damaged settings file kept elsewhere stays a link: the damaged file is set
// aside where it is, and the next write through the link starts a new one there.
TEST_F(SettingsFileTest, ADamagedFileBehindALinkIsSetAsideWhereItIs) {
    const QString elsewhere = m_dir.file(QStringLiteral("dotfiles"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QString target = elsewhere + QStringLiteral("/Option.ini");
    const QByteArray original =
        kText.toUtf8() + "name=" + QString::fromUtf8("日本語の値です").toUtf8().chopped(1);
    ASSERT_TRUE(WriteBytes(target, original));
    ASSERT_TRUE(QFile::link(target, OptionIniPath()));

    ASSERT_TRUE(SaveAsioSetting(QStringLiteral("driver")));

    const std::optional<UnreadableSettingsFile> found = UnreadableSettings(OptionIniPath());
    ASSERT_TRUE(found);
    EXPECT_EQ(QFileInfo(found->setAside).path(), elsewhere);
    EXPECT_EQ(Read(found->setAside), original);
    EXPECT_EQ(QFileInfo(OptionIniPath()).symLinkTarget(), target);
    tamvik::IniFile written;
    ASSERT_TRUE(written.LoadFromFile(target));
    EXPECT_EQ(written.ReadSections(), QStringList{QStringLiteral("ASIO")});
}

// Shift_JIS values whose bytes happen to form a UTF-8 character or two are read as written
// in every settings file and in the instruction entry; nothing is set aside.
TEST_F(SettingsFileTest, ShiftJisValuesReadAsWrittenInEverySettingsFileAndEntry) {
    const QStringList values{QString::fromUtf8("ｱﾙｼﾞｪ"), QString::fromUtf8("範囲外"),
                             QString::fromUtf8("ﾃｽﾄ開始"), QString::fromUtf8("最大化(_X)")};
    for (const char* name : {"Option.ini", "Tamvik.ini", "tmvlang.ini", "tmvasio.ini", "history.ini"}) {
        const QString path = SettingsFilePath(QLatin1String(name));
        for (const QString& value : values) {
            SCOPED_TRACE(std::string(name) + " " + value.toStdString());
            const QString text = QStringLiteral("[Kept]\r\nvalue=") + value + QStringLiteral("\r\n");
            ASSERT_TRUE(WriteBytes(path, tamvik::EncodeText(text, tamvik::TextEncoding::Cp932)));
            tamvik::IniFile ini;
            EXPECT_TRUE(LoadSettingsFile(path, ini));
            EXPECT_EQ(ini.ReadString(QStringLiteral("Kept"), QStringLiteral("value"), QString()), value);
            EXPECT_FALSE(UnreadableSettings(path)) << "set aside";
        }
    }
    const QString entry = m_dir.file(QStringLiteral("INST.TXT"));
    for (const QString& value : values) {
        ASSERT_TRUE(WriteBytes(
            entry, tamvik::EncodeText(value + QStringLiteral("\r\n2\r\n"), tamvik::TextEncoding::Cp932)));
        CInstruction inst;
        EXPECT_NO_THROW(inst.Load(entry)) << value.toStdString();
        EXPECT_EQ(inst.lines, (QStringList{value, QStringLiteral("2")}));
    }
}

// New settings that the encoding a file was read in (a guess: it has no mark) cannot hold:
// its bytes as read are kept beside it once, the file is written in the program's own
// encoding, and the copy is handed back to be said; no copy is made for settings it holds.
TEST_F(SettingsFileTest, AGuessedFileThatCannotHoldItsNewSettingsIsKeptAsReadAndSaid) {
    const QString path = SettingsFilePath(QStringLiteral("Tamvik.ini"));
    const QByteArray bytes =
        "[Kept]\r\nvalue=" + tamvik::EncodeText(QString::fromUtf8("範囲外"), tamvik::TextEncoding::Cp932) +
        "\r\n";
    ASSERT_TRUE(WriteBytes(path, bytes));
    const auto write = [&](const QString& value) {
        return WriteSettingsFile(path, tamvik::IniFile::Encoding::Utf16LE, -1, [&](tamvik::IniFile& ini) {
            ini.WriteString(QStringLiteral("General"), QStringLiteral("folder"), value);
        });
    };
    ASSERT_TRUE(write(QString::fromUtf8("試験")));
    EXPECT_TRUE(KeptSettingsToTell().empty()) << "Shift_JIS holds the new value";
    const QByteArray heldInShiftJis = Read(path);
    EXPECT_TRUE(heldInShiftJis.startsWith(bytes)) << heldInShiftJis.toHex(' ').toStdString();

    ASSERT_TRUE(write(QString::fromUtf8("Müller 𠮷")));
    const std::vector<KeptSettingsFile> kept = KeptSettingsToTell();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].path, path);
    EXPECT_TRUE(kept[0].kept.startsWith(path + QStringLiteral(".as-read-"))) << kept[0].kept.toStdString();
    EXPECT_EQ(Read(kept[0].kept), heldInShiftJis) << "the bytes as read were not kept";
    tamvik::IniFile ini;
    ASSERT_TRUE(LoadSettingsFile(path, ini));
    EXPECT_EQ(ini.ReadString(QStringLiteral("General"), QStringLiteral("folder"), QString()),
              QString::fromUtf8("Müller 𠮷"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Kept"), QStringLiteral("value"), QString()),
              QString::fromUtf8("範囲外"));
    EXPECT_TRUE(Read(path).startsWith("\xFF\xFE")) << "not in the program's own encoding";
    ASSERT_TRUE(write(QString::fromUtf8("Müller")));
    EXPECT_TRUE(KeptSettingsToTell().empty()) << "kept more than once";
}
