#pragma once

#include "Ctmvfile.h"

#include <QString>
#include <QStringList>
#include <vector>

// Entry names of a .tmv archive in directory order; "<unreadable>" when its directory does
// not read. entries, when given, receives the directory itself.
inline QStringList ArchiveEntryNames(const QString& path,
                                     std::vector<TMVARCHIVEFILEINFO>* entries = nullptr) {
    CTmvFile tmv;
    std::vector<TMVARCHIVEFILEINFO> list;
    if (!tmv.ReadDirectory(path, list))
        return {QStringLiteral("<unreadable>")};
    QStringList names;
    for (const auto& e : list)
        names.append(CTmvFile::EntryName(e));
    if (entries)
        *entries = list;
    return names;
}
