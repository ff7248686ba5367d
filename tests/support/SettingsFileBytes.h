#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringEncoder>

// Settings files as a damaged disk or another program leaves them, and where the program
// sets aside a file it cannot read.

// UTF-16LE with its mark and one stray byte after it: every character after it is shifted.
inline QByteArray Utf16WithStrayByte(const QString& text) {
    return QByteArray("\xFF\xFE", 2) + '\x01' +
           QByteArray(QStringEncoder(QStringEncoder::Utf16LE).encode(text));
}

// UTF-32LE with its mark, an encoding the program does not read.
inline QByteArray Utf32(const QString& text) {
    return QByteArray("\xFF\xFE\x00\x00", 4) +
           QByteArray(QStringEncoder(QStringEncoder::Utf32LE).encode(text));
}

inline bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The one file that path was set aside as ("<path>.unreadable-<date-time>"), or "" when
// there is none or more than one.
inline QString SetAsideOf(const QString& path) {
    const QFileInfo info(path);
    const QStringList names =
        info.dir().entryList({info.fileName() + QStringLiteral(".unreadable-*")}, QDir::Files | QDir::Hidden);
    return names.size() == 1 ? info.dir().filePath(names.front()) : QString();
}
