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

// The type a table export writes: the one the chosen name's extension names (.csv or
// .xlsx, in any letter case), else the one of the filter chosen (fileType), whose
// extension the name then gets. A name and its content never disagree.
inline TableFileType TableExportType(QString& path, int fileType) {
    if (path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        return TableFileType::Workbook;
    if (path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
        return TableFileType::Csv;
    const bool workbook = fileType == int(TableFileType::Workbook);
    path += workbook ? QStringLiteral(".xlsx") : QStringLiteral(".csv");
    return workbook ? TableFileType::Workbook : TableFileType::Csv;
}
