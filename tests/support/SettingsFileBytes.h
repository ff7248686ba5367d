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

// Bytes of no text: the same every run.
inline QByteArray RandomBytes(int size, quint32 seed) {
    QByteArray bytes(size, '\0');
    for (char& c : bytes) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
    }
    return bytes;
}

inline bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The one file that path was set aside as ("<path>.unreadable-<date-time>"), or "" when
// there is none or more than one.
inline QString SetAsideOf(const QString& path) {
    const QFileInfo info(path);
    const QStringList names = info.dir().entryList({info.fileName() + QStringLiteral(".unreadable-*")},
                                                   QDir::Files | QDir::Hidden | QDir::System);
    return names.size() == 1 ? info.dir().filePath(names.front()) : QString();
}
