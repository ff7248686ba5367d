#pragma once

#include "Ctmvfile.h"
#include "IniFile.h"

#include <QFile>
#include <QString>
#include <QStringEncoder>

// A copy of the project file good at bad whose GENERAL.INI is in UTF-32 (with the mark of
// that byte order): an entry the reader refuses. scratch is a folder for the unpacked
// entries. The mark's name ("UTF-32LE", "UTF-32BE") is what the reader's cause names.
inline bool WriteProjectWithUtf32Entry(const QString& good, const QString& bad, const QString& scratch,
                                       bool littleEndian) {
    CTmvFile archive;
    if (!archive.Unpack(good, scratch) ||
        !archive.SetExtensions({QStringLiteral("INI"), QStringLiteral("WAV"), QStringLiteral("TXT")}))
        return false;
    const QString path = scratch + QStringLiteral("/GENERAL.INI");
    tamvik::IniFile general;
    if (!general.LoadFromFile(path))
        return false;
    const QByteArray bytes = littleEndian
                                 ? QByteArray("\xFF\xFE\x00\x00", 4) +
                                       QStringEncoder(QStringEncoder::Utf32LE).encode(general.ToText())
                                 : QByteArray("\x00\x00\xFE\xFF", 4) +
                                       QStringEncoder(QStringEncoder::Utf32BE).encode(general.ToText());
    QFile entry(path);
    if (!entry.open(QIODevice::WriteOnly | QIODevice::Truncate) || entry.write(bytes) != bytes.size())
        return false;
    entry.close();
    return archive.Pack(scratch, bad, false);
}
