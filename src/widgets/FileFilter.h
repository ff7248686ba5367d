#pragma once

#include <QString>
#include <QStringList>

// A file dialog's filter from a text table's "name|pattern|name|pattern" form: each name
// already shows its pattern, so the names alone make the dialog's filter list.
inline QString DialogFilter(const QString& tableFilter) {
    const QStringList parts = tableFilter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i < parts.size(); i += 2)
        filters << parts.at(i);
    return filters.join(QStringLiteral(";;"));
}

// The two file types a table export offers, in the order its filter lists them.
enum class TableFileType { Csv = 1, Workbook = 2 };

// Whether the file name at the end of path has an extension: a dot with something on
// either side of it.
inline bool HasExtension(const QString& path) {
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 && dot < name.size() - 1;
}

// The type a table export writes to path: the one its extension names (.csv or .xlsx, in
// any letter case), else the one of the filter chosen (fileType).
inline TableFileType TableExportType(const QString& path, int fileType) {
    if (path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        return TableFileType::Workbook;
    if (path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
        return TableFileType::Csv;
    return fileType == int(TableFileType::Workbook) ? TableFileType::Workbook : TableFileType::Csv;
}

// The file a table export writes for the name chosen: a name without an extension gets the
// one of the filter chosen (fileType); a name with one is the user's to give and stays
// as it is ("list.txt" and "v1.2" are written so, in the type chosen).
inline QString TableExportName(const QString& chosen, int fileType) {
    if (HasExtension(chosen))
        return chosen;
    return chosen + (TableExportType(QString(), fileType) == TableFileType::Workbook
                         ? QStringLiteral(".xlsx")
                         : QStringLiteral(".csv"));
}
