#pragma once

#include "Ctmvfile.h"
#include "IniFile.h"

#include <QFile>
#include <QString>
#include <QStringEncoder>
#include <functional>

// A copy of the project file good at bad whose entry name (as the archive holds it) has
// the bytes damage makes of its bytes. scratch is a folder for the unpacked entries.
inline bool WriteProjectWithDamagedEntry(const QString& good, const QString& bad, const QString& scratch,
                                         const QString& name,
                                         const std::function<QByteArray(const QByteArray&)>& damage) {
    CTmvFile archive;
    if (!archive.Unpack(good, scratch) ||
        !archive.SetExtensions({QStringLiteral("INI"), QStringLiteral("WAV"), QStringLiteral("TXT")}))
        return false;
    QFile entry(scratch + QLatin1Char('/') + name);
    if (!entry.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = damage(entry.readAll());
    entry.close();
    if (!entry.open(QIODevice::WriteOnly | QIODevice::Truncate) || entry.write(bytes) != bytes.size())
        return false;
    entry.close();
    return archive.Pack(scratch, bad, false);
}

// The text of bytes in UTF-32 with the mark of that byte order: an encoding the reader refuses.
// The mark's name ("UTF-32LE", "UTF-32BE") is what the reader's cause names.
inline QByteArray InUtf32(const QString& text, bool littleEndian) {
    return littleEndian
               ? QByteArray("\xFF\xFE\x00\x00", 4) + QStringEncoder(QStringEncoder::Utf32LE).encode(text)
               : QByteArray("\x00\x00\xFE\xFF", 4) + QStringEncoder(QStringEncoder::Utf32BE).encode(text);
}

// A copy of the project file good at bad whose GENERAL.INI is in UTF-32.
inline bool WriteProjectWithUtf32Entry(const QString& good, const QString& bad, const QString& scratch,
                                       bool littleEndian) {
    return WriteProjectWithDamagedEntry(good, bad, scratch, QStringLiteral("GENERAL.INI"),
                                        [littleEndian](const QByteArray& bytes) {
                                            tamvik::IniFile general;
                                            general.LoadFromBytes(bytes);
                                            return InUtf32(general.ToText(), littleEndian);
                                        });
}
