#include "Cinst.h"

#include "AtomicFile.h"
#include "RegularFile.h"
#include "TextCodec.h"

#include <QFileInfo>
#include <stdexcept>

namespace {

QString JoinedLines(const QStringList& lines) {
    QString text;
    for (const QString& line : lines)
        text += line + QLatin1String("\r\n");
    return text;
}

} // namespace

bool CInstruction::Load(const QString& path) {
    lines.clear();
    m_asRead.reset();
    QByteArray bytes;
    QString cause;
    if (!tamvik::ReadRegularFile(path, tamvik::MostTextFileBytes, bytes, &cause))
        throw std::runtime_error(
            (QStringLiteral("Cannot open file ") + path + QStringLiteral(": ") + cause).toStdString());
    // Text that does not decode whole is refused as every other entry is: shown and saved
    // back, its garbage would replace the instruction.
    QString text;
    tamvik::TextEncoding encoding = tamvik::TextEncoding::Utf16LE;
    if (!tamvik::DecodeWholeText(bytes, text, &cause, &encoding))
        throw std::runtime_error((QFileInfo(path).fileName() + QStringLiteral(": ") + cause).toStdString());

    // Lines end with CR LF, LF or a lone CR; a break at the very end adds no empty line.
    qsizetype pos = 0;
    const qsizetype n = text.size();
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && text[end] != QLatin1Char('\r') && text[end] != QLatin1Char('\n'))
            ++end;
        lines << text.mid(pos, end - pos);
        if (end < n && text[end] == QLatin1Char('\r') && end + 1 < n && text[end + 1] == QLatin1Char('\n'))
            ++end;
        pos = end + 1;
    }
    m_asRead = tamvik::TextAsRead::Of(bytes, encoding);
    if (m_asRead)
        m_asRead->SetUnchangedText(JoinedLines(lines));
    return true;
}

QByteArray CInstruction::Bytes() const {
    const QString text = JoinedLines(lines);
    if (m_asRead) {
        if (const std::optional<QByteArray> bytes = m_asRead->Encode(text))
            return *bytes;
    }
    return tamvik::EncodeText(text, tamvik::TextEncoding::Utf16LE);
}

bool CInstruction::Save(const QString& path) const {
    // A work-folder entry: the archive it is packed into is what is made durable.
    if (!tamvik::WriteFileInPlace(path, Bytes()))
        throw std::runtime_error("Cannot write file " + path.toStdString());
    return true;
}
