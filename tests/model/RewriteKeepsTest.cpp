// Every file the program rewrites keeps what its user had: the bytes of what did not change
// (also when its encoding was a guess), its owner, group, mode, access control list,
// extended attributes and other names, as an ordinary user and as root; a file its user
// may write is saved, and one the user may not write is left and said.
#include "Cgen.h"
#include "Cinst.h"
#include "Cproject.h"
#include "Ctmvfile.h"
#include "IniFile.h"
#include "JapaneseCorpus.h"
#include "OptionIni.h"
#include "SettingsFile.h"
#include "SettingsFileBytes.h"
#include "TestDir.h"
#include "TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

constexpr uid_t Nobody = 65534;
constexpr uid_t Stranger = 12345; // a user of neither run, named in the list of access

// What the user set on the file: a guessed encoding, an access control list, an extended
// attribute, a second name, another user's file this user may write, a read-only file, a
// symbolic link.
enum class Shape { GuessedEncoding, AccessList, Attribute, HardLink, OthersFile, ReadOnly, Link };
const char* const ShapeNames[] = {"GuessedEncoding", "AccessList", "Attribute", "HardLink",
                                  "OthersFile",      "ReadOnly",   "Link"};

// The files rewritten: the five settings files, and a project by Save and by Save As.
const char* const Files[] = {"Option.ini",  "Tamvik.ini",  "tmvlang.ini",  "tmvasio.ini",
                             "history.ini", "ProjectSave", "ProjectSaveAs"};

struct Cell {
    int file;
    Shape shape;
    bool asUser; // an ordinary user (nobody), else root
};

void PrintTo(const Cell& cell, std::ostream* os) {
    *os << Files[cell.file] << ' ' << ShapeNames[static_cast<int>(cell.shape)]
        << (cell.asUser ? " user" : " root");
}

std::string CellName(const ::testing::TestParamInfo<Cell>& info) {
    QString name = QLatin1String(Files[info.param.file]) + QLatin1Char('_') +
                   QLatin1String(ShapeNames[static_cast<int>(info.param.shape)]) +
                   (info.param.asUser ? QStringLiteral("_User") : QStringLiteral("_Root"));
    return name.replace(QLatin1Char('.'), QLatin1Char('_')).toStdString();
}

std::vector<Cell> Cells() {
    std::vector<Cell> cells;
    for (int file = 0; file < int(std::size(Files)); ++file)
        for (int shape = 0; shape < int(std::size(ShapeNames)); ++shape)
            for (const bool asUser : {false, true})
                cells.push_back(Cell{file, static_cast<Shape>(shape), asUser});
    return cells;
}

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QByteArray Attribute(const QString& path, const char* name) {
    char value[1024];
    const ssize_t n = ::getxattr(Native(path).constData(), name, value, sizeof value);
    return n < 0 ? QByteArray("<none>") : QByteArray(value, n);
}

// An access control list in the kernel's form: the owner rw, the stranger rw, the group r,
// the mask rw, others r (shown -rw-rw-r--+).
QByteArray StrangerMayWrite() {
    QByteArray acl;
    const auto put32 = [&acl](quint32 v) {
        for (int i = 0; i < 4; ++i)
            acl += char((v >> (8 * i)) & 0xFF);
    };
    const auto entry = [&](quint16 tag, quint16 perm, quint32 id) {
        acl += char(tag & 0xFF);
        acl += char(tag >> 8);
        acl += char(perm & 0xFF);
        acl += char(perm >> 8);
        put32(id);
    };
    put32(2);
    entry(0x01, 6, 0xFFFFFFFF); // the owner
    entry(0x02, 6, Stranger);   // a named user
    entry(0x04, 4, 0xFFFFFFFF); // the owning group
    entry(0x10, 6, 0xFFFFFFFF); // the mask
    entry(0x20, 4, 0xFFFFFFFF); // others
    return acl;
}

// What is checked of the file after the rewrite: as it was before.
struct Kept {
    struct stat st {};
    QByteArray acl;
    QByteArray attribute;
    QString linkTo;
};

Kept Look(const QString& path) {
    Kept k;
    ::stat(Native(path).constData(), &k.st);
    k.acl = Attribute(path, "system.posix_acl_access");
    k.attribute = Attribute(path, "user.keep");
    k.linkTo = QFileInfo(path).symLinkTarget();
    return k;
}

// Runs write as the cell's user: in a child that became nobody, else here as root. Returns
// whether it wrote, with its cause.
bool RunAs(bool asUser, const std::function<bool(QString&)>& write, QString& cause) {
    if (!asUser)
        return write(cause);
    int pipe[2];
    if (::pipe(pipe) != 0)
        return false;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        QString why;
        const bool ok =
            ::setgroups(0, nullptr) == 0 && ::setgid(Nobody) == 0 && ::setuid(Nobody) == 0 && write(why);
        const QByteArray text = why.toUtf8();
        ssize_t ignored = ::write(pipe[1], text.constData(), static_cast<size_t>(text.size()));
        (void)ignored;
        ::_exit(ok ? 0 : 1);
    }
    ::close(pipe[1]);
    QByteArray text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, n);
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    cause = QString::fromUtf8(text);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Values whose file has no byte-order mark: the damaged path, Shift_JIS values,
// and short UTF-8 values damaged at one spot that decode whole as Shift_JIS.
std::vector<QByteArray> GuessedValues(int corpus) {
    std::vector<QByteArray> values{
        QByteArray("/home/user/\xE3\x83\x9E\xE3\x83\x80\xE3\x82\xAC\xE3\x82\xB9\xE3\x82\xAB\x83\xAB/sub.db"),
        tamvik::EncodeText(QString::fromUtf8("ｱﾙｼﾞｪ"), tamvik::TextEncoding::Cp932),
        tamvik::EncodeText(QString::fromUtf8("最大化(_X)"), tamvik::TextEncoding::Cp932),
        // Two codes of one character: decoded and encoded again it would be the other one.
        QByteArray("\x87\x90\xFA\x5B"),
    };
    JapaneseCorpus words(71);
    while (int(values.size()) < 4 + corpus) {
        const QByteArray damaged = words.DamagedUtf8(words.ShortValue());
        QString text;
        tamvik::TextEncoding read = tamvik::TextEncoding::Utf8;
        if (tamvik::DecodeWholeText(damaged, text, nullptr, &read) && read == tamvik::TextEncoding::Cp932 &&
            !damaged.contains('\r') && !damaged.contains('\n') && damaged.trimmed() == damaged)
            values.push_back(damaged);
    }
    return values;
}

class RewriteKeepsTest : public ::testing::TestWithParam<Cell> {
protected:
    void SetUp() override {
        // Every folder on the way may be entered by the ordinary user.
        ::chmod(Native(m_dir.path()).constData(), 0711);
        qputenv("XDG_CONFIG_HOME", Native(m_dir.file(QStringLiteral("config"))));
    }
    void TearDown() override { qunsetenv("XDG_CONFIG_HOME"); }

    uid_t User() const { return GetParam().asUser ? Nobody : 0; }
    bool IsProject() const { return GetParam().file >= 5; }

    // Makes the folder (and those above it up to the test's) the user's.
    void GiveFolders(const QString& folder) {
        for (QString f = folder; f.startsWith(m_dir.path() + QLatin1Char('/')); f = QFileInfo(f).path()) {
            ::chown(Native(f).constData(), User(), User());
            ::chmod(Native(f).constData(), 0755);
        }
    }

    // A project archive at path with the instruction text's bytes.
    static void MakeProject(const QString& path, const QByteArray& instruction, const QString& title) {
        CProject p;
        ASSERT_TRUE(p.New());
        p.SetMethod(0);
        p.GetGeneral()->title = title;
        p.SetFileName(path);
        ASSERT_TRUE(p.Save()) << p.ErrorText().toStdString();
        TestDir unpacked;
        CTmvFile tmv;
        tmv.SetExtensions({QStringLiteral("INI"), QStringLiteral("WAV"), QStringLiteral("TXT")});
        const QString folder = unpacked.file(QStringLiteral("x"));
        ASSERT_TRUE(tmv.Unpack(path, folder));
        ASSERT_TRUE(WriteBytes(folder + QStringLiteral("/INST.TXT"), instruction));
        ASSERT_TRUE(tmv.Pack(folder, path, false));
    }

    static QByteArray InstructionOf(const QString& archive) {
        TestDir unpacked;
        CTmvFile tmv;
        const QString folder = unpacked.file(QStringLiteral("x"));
        return tmv.Unpack(archive, folder) ? ReadAll(folder + QStringLiteral("/INST.TXT")) : QByteArray();
    }

    // One rewrite of the cell's file holding value (bytes without a mark when the shape is
    // a guessed encoding), and every check of what it keeps.
    void Rewrite(const QByteArray& value) {
        const Cell cell = GetParam();
        const QString name = QLatin1String(Files[cell.file]);
        const bool guessed = cell.shape == Shape::GuessedEncoding;
        const QByteArray line = "value=" + value;
        const QByteArray plain =
            tamvik::EncodeText(QStringLiteral("[Kept]\r\nvalue=plain\r\n"), tamvik::TextEncoding::Utf16LE);
        const QByteArray settingsBytes = guessed ? "[Kept]\r\n" + line + "\r\n" : plain;
        const QByteArray instruction =
            guessed ? "first\r\n" + value + "\r\n"
                    : tamvik::EncodeText(QStringLiteral("first\r\n"), tamvik::TextEncoding::Utf16LE);

        // Where the file lies: the settings folder, or a project folder; a link's file elsewhere.
        const QString folder = IsProject() ? m_dir.file(QStringLiteral("projects"))
                                           : m_dir.file(QStringLiteral("config/KVR/Tamvik"));
        QDir(folder).removeRecursively();
        QDir(m_dir.file(QStringLiteral("elsewhere"))).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        GiveFolders(folder);
        const QString path = folder + QLatin1Char('/') + (IsProject() ? QStringLiteral("study.tmv") : name);
        QString file = path; // what the path leads to
        if (cell.shape == Shape::Link) {
            ASSERT_TRUE(QDir().mkpath(m_dir.file(QStringLiteral("elsewhere"))));
            GiveFolders(m_dir.file(QStringLiteral("elsewhere")));
            file = m_dir.file(QStringLiteral("elsewhere/kept"));
        }
        if (IsProject()) {
            MakeProject(file, instruction, QStringLiteral("old"));
        } else {
            ASSERT_TRUE(WriteBytes(file, settingsBytes));
        }
        const QString source = m_dir.file(QStringLiteral("source.tmv"));
        if (IsProject() && cell.file == 6) {
            MakeProject(source, instruction, QStringLiteral("saved as"));
            ::chmod(Native(source).constData(), 0644);
        }
        if (cell.shape == Shape::Link) {
            ASSERT_TRUE(QFile::link(file, path));
        }
        ASSERT_EQ(::chown(Native(file).constData(), User(), User()), 0);
        ASSERT_EQ(::chmod(Native(file).constData(), 0640), 0);
        const QString otherName = folder + QStringLiteral("/other name");
        switch (cell.shape) {
        case Shape::AccessList: {
            const QByteArray acl = StrangerMayWrite();
            if (::setxattr(Native(file).constData(), "system.posix_acl_access", acl.constData(),
                           static_cast<size_t>(acl.size()), 0) != 0)
                GTEST_SKIP() << "the file system here keeps no access control lists";
            break;
        }
        case Shape::Attribute:
            if (::setxattr(Native(file).constData(), "user.keep", "kept", 4, 0) != 0)
                GTEST_SKIP() << "the file system here keeps no user attributes";
            break;
        case Shape::HardLink:
            ASSERT_EQ(::link(Native(file).constData(), Native(otherName).constData()), 0);
            break;
        case Shape::OthersFile:
            // Another user's file, every user may write it, in a folder every user may write.
            ASSERT_EQ(
                ::chown(Native(file).constData(), cell.asUser ? 0 : Stranger, cell.asUser ? 0 : Stranger), 0);
            ASSERT_EQ(::chmod(Native(file).constData(), 0666), 0);
            ASSERT_EQ(::chmod(Native(folder).constData(), 0777), 0);
            break;
        case Shape::ReadOnly:
            ASSERT_EQ(::chmod(Native(file).constData(), 0444), 0);
            break;
        default:
            break;
        }
        const Kept before = Look(path);
        const QByteArray bytesBefore = ReadAll(file);
        const bool refused = cell.shape == Shape::ReadOnly && cell.asUser;

        QString cause;
        const bool wrote = RunAs(
            cell.asUser,
            [&](QString& why) {
                if (!IsProject())
                    return WriteSettingsFile(
                        path,
                        name == QLatin1String("Option.ini") ? tamvik::IniFile::Encoding::Utf8
                                                            : tamvik::IniFile::Encoding::Utf16LE,
                        -1, [](tamvik::IniFile& ini) { ini.WriteString("Table", "changed", "new"); }, &why);
                CProject p;
                p.SetFileName(cell.file == 6 ? source : path);
                if (!p.Open()) {
                    why = p.ErrorText();
                    return false;
                }
                if (cell.file == 6)
                    p.SetFileName(path);
                else
                    p.GetGeneral()->title = QStringLiteral("new");
                const bool saved = p.Save();
                why = p.ErrorText();
                return saved;
            },
            cause);

        // The content is the new one, or the refusal is said and the file is as it was.
        if (refused) {
            EXPECT_FALSE(wrote);
            EXPECT_FALSE(cause.isEmpty()) << "refused without a word";
            EXPECT_EQ(ReadAll(file), bytesBefore);
        } else {
            ASSERT_TRUE(wrote) << cause.toStdString();
        }
        if (!refused && !IsProject()) {
            tamvik::IniFile ini;
            ASSERT_TRUE(ini.LoadFromFile(path));
            EXPECT_EQ(ini.ReadString("Table", "changed", QString()), QStringLiteral("new"));
            // The value read by a guess keeps its bytes.
            if (guessed) {
                EXPECT_TRUE(ReadAll(file).contains(line))
                    << "bytes lost: " << ReadAll(file).toHex(' ').toStdString();
            } else {
                EXPECT_EQ(ini.ReadString("Kept", "value", QString()), QStringLiteral("plain"));
            }
        }
        if (!refused && IsProject()) {
            CProject back;
            back.SetFileName(path);
            ASSERT_TRUE(back.Open()) << back.ErrorText().toStdString();
            EXPECT_EQ(back.GetGeneral()->title,
                      cell.file == 6 ? QStringLiteral("saved as") : QStringLiteral("new"));
            EXPECT_EQ(InstructionOf(path), instruction) << "the instruction's bytes changed";
        }
        // Owner, group, mode, access list, attributes, names and link as before.
        const Kept after = Look(path);
        EXPECT_EQ(after.st.st_uid, before.st.st_uid);
        EXPECT_EQ(after.st.st_gid, before.st.st_gid);
        EXPECT_EQ(after.st.st_mode & 07777, before.st.st_mode & 07777);
        EXPECT_EQ(after.acl.toHex().toStdString(), before.acl.toHex().toStdString());
        EXPECT_EQ(after.attribute, before.attribute);
        EXPECT_EQ(after.st.st_nlink, before.st.st_nlink);
        EXPECT_EQ(after.linkTo, before.linkTo);
        EXPECT_EQ(QFileInfo(path).isSymLink(), cell.shape == Shape::Link);
        if (cell.shape == Shape::HardLink) {
            EXPECT_EQ(ReadAll(otherName), ReadAll(file)) << "the other name was split off";
        }
        // Nothing of the program's left beside it.
        const QStringList names =
            QDir(QFileInfo(file).path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& left : names)
            EXPECT_FALSE(left.contains(QStringLiteral(".tamvik-tmp-"))) << left.toStdString();
    }

    TestDir m_dir;
};

} // namespace

TEST_P(RewriteKeepsTest, TheFileKeepsWhatItsUserHad) {
    if (GetParam().shape != Shape::GuessedEncoding) {
        Rewrite(QByteArray());
        return;
    }
    // The damaged-UTF-8 corpus goes through the settings files as root; each other cell takes
    // a few of its values.
    const bool corpus = !GetParam().asUser && !IsProject();
    for (const QByteArray& value : GuessedValues(corpus ? 60 : 4)) {
        SCOPED_TRACE(value.toHex(' ').toStdString());
        Rewrite(value);
        if (HasFatalFailure() || IsSkipped())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Cells, RewriteKeepsTest, ::testing::ValuesIn(Cells()), CellName);
