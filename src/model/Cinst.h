#pragma once

#include "TextCodec.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// The instruction text of a project as lines, stored in the entry INST.TXT (plain text,
// UTF-16LE with byte-order mark, lines ended by CR LF). Owned by the project.
class CInstruction {
public:
    virtual ~CInstruction() = default;

    // Empties lines, then reads the file by its byte-order mark (no mark: UTF-8 when valid,
    // else CP932). Throws std::runtime_error when the file cannot be opened, or when its
    // text does not decode whole ("INST.TXT: <cause>", see DecodeWholeText); lines stay
    // empty then. Returns true otherwise.
    bool Load(const QString& path);
    // Rewrites the file in place (a work-folder entry, see WriteEntryFile). Throws
    // std::runtime_error when it cannot be written.
    bool Save(const QString& path) const;
    // The file's bytes as Save writes them: UTF-16LE with its mark, except for a file read
    // without a mark, which is written back in the encoding it was read in (its encoding was
    // a guess; see tamvik::TextAsRead) where that encoding holds the lines.
    QByteArray Bytes() const;

    QStringList lines;

private:
    std::optional<tamvik::TextAsRead> m_asRead;
};
