#include "ProjectFileStep.h"

#include "Cproject.h"

#include <exception>

bool RunProjectFileStep(CProject& project, bool (CProject::*step)(), QString& detail) {
    // A failed open gives the project its earlier file name back: the file meant is this one.
    const QString path = project.GetFileName();
    QString cause;
    try {
        if ((project.*step)())
            return true;
        detail = project.ErrorText();
        return false;
    } catch (const std::exception& e) {
        cause = QString::fromLocal8Bit(e.what());
    } catch (...) {
        cause = QStringLiteral("unknown error");
    }
    detail = path + QStringLiteral(": ") + cause;
    return false;
}
