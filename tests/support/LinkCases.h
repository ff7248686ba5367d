#pragma once
// Symbolic links of the shapes users make, built in a test's folder: relative and absolute,
// one hop and chains, through linked folders, and a loop. Each case names the path a write
// goes to, the file the kernel reaches through it, and a decoy: a file of the user's where
// a reading of the link's text without the kernel's rules would land, which a write must
// leave as it was.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <unistd.h>
#include <vector>

struct LinkCase {
    const char* name;
    QString path;    // written through
    QString reached; // the file the kernel reaches ("" for a loop: nothing is written)
    QString decoy;   // "" when there is none
};

inline bool MakeLink(const QString& to, const QString& at) {
    return ::symlink(QFile::encodeName(to).constData(), QFile::encodeName(at).constData()) == 0;
}

inline bool PutBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The cases for a file named name, each in a folder of its own under root, with the files
// they reach made (but for the dangling one) and every decoy holding "decoy". Empty when
// the world could not be built.
inline std::vector<LinkCase> MakeLinkCases(const QString& root, const QString& name) {
    std::vector<LinkCase> cases;
    int n = 0;
    // base/real/settings is the real folder; base/seen links to it, as a settings folder
    // reached through a link.
    const auto world = [&](const char* caseName) {
        const QString base = root + QStringLiteral("/case%1").arg(++n);
        for (const char* folder :
             {"real/settings", "real/shared", "real/a", "real/b", "shared", "a", "elsewhere"})
            QDir().mkpath(base + QLatin1Char('/') + QLatin1String(folder));
        MakeLink(QStringLiteral("real/settings"), base + QStringLiteral("/seen"));
        LinkCase c{caseName, base + QStringLiteral("/seen/") + name, QString(), QString()};
        return std::make_pair(base, c);
    };
    const QString inSettings = QStringLiteral("/real/settings/") + name;
    {
        auto [base, c] = world("absolute, one hop");
        MakeLink(base + QStringLiteral("/shared/") + name, base + inSettings);
        c.reached = base + QStringLiteral("/shared/") + name;
        cases.push_back(c);
    }
    {
        auto [base, c] = world("relative, one hop");
        c.path = base + inSettings;
        MakeLink(QStringLiteral("../shared/") + name, base + inSettings);
        c.reached = base + QStringLiteral("/real/shared/") + name;
        cases.push_back(c);
    }
    {
        auto [base, c] = world("relative, one hop, in a linked folder");
        MakeLink(QStringLiteral("../shared/") + name, base + inSettings);
        c.reached = base + QStringLiteral("/real/shared/") + name;
        c.decoy = base + QStringLiteral("/shared/") + name;
        cases.push_back(c);
    }
    {
        auto [base, c] = world("relative, one hop, in a linked folder, to a file not yet there");
        MakeLink(QStringLiteral("../shared/") + name, base + inSettings);
        c.reached = base + QStringLiteral("/real/shared/") + name;
        c.decoy = base + QStringLiteral("/shared/") + name;
        cases.push_back(c);
    }
    {
        auto [base, c] = world("relative, one hop, in a linked folder, where its text leads nowhere");
        QDir().mkpath(base + QStringLiteral("/elsewhere/deep"));
        MakeLink(QStringLiteral("../../real/settings"), base + QStringLiteral("/elsewhere/deep/seen"));
        c.path = base + QStringLiteral("/elsewhere/deep/seen/") + name;
        MakeLink(QStringLiteral("../shared/") + name, base + inSettings);
        c.reached = base + QStringLiteral("/real/shared/") + name;
        cases.push_back(c);
    }
    {
        auto [base, c] = world("a chain of relative links, in a linked folder");
        MakeLink(QStringLiteral("../a/link2"), base + inSettings);
        MakeLink(QStringLiteral("x"), base + QStringLiteral("/real/a/link2"));
        c.reached = base + QStringLiteral("/real/a/x");
        c.decoy = base + QStringLiteral("/a/x");
        cases.push_back(c);
    }
    {
        auto [base, c] = world("a chain, absolute then relative");
        MakeLink(base + QStringLiteral("/real/b/hop"), base + inSettings);
        MakeLink(QStringLiteral("../shared/") + name, base + QStringLiteral("/real/b/hop"));
        c.reached = base + QStringLiteral("/real/shared/") + name;
        c.decoy = base + QStringLiteral("/shared/") + name;
        cases.push_back(c);
    }
    {
        auto [base, c] = world("a chain in one linked folder");
        MakeLink(QStringLiteral("second"), base + inSettings);
        MakeLink(QStringLiteral("../shared/") + name, base + QStringLiteral("/real/settings/second"));
        c.reached = base + QStringLiteral("/real/shared/") + name;
        c.decoy = base + QStringLiteral("/shared/") + name;
        cases.push_back(c);
    }
    {
        auto [base, c] = world("relative, into a linked folder");
        c.path = base + inSettings;
        MakeLink(QStringLiteral("../elsewhere"), base + QStringLiteral("/real/linked"));
        MakeLink(QStringLiteral("../linked/") + name, base + inSettings);
        c.reached = base + QStringLiteral("/elsewhere/") + name;
        cases.push_back(c);
    }
    {
        auto [base, c] = world("a loop");
        MakeLink(QStringLiteral("other"), base + inSettings);
        MakeLink(name, base + QStringLiteral("/real/settings/other"));
        cases.push_back(c);
    }
    for (const LinkCase& c : cases) {
        if (!c.reached.isEmpty() && !QString::fromLatin1(c.name).contains(QLatin1String("not yet")) &&
            !PutBytes(c.reached, "old"))
            return {};
        if (!c.decoy.isEmpty() && !PutBytes(c.decoy, "decoy"))
            return {};
    }
    return cases;
}
