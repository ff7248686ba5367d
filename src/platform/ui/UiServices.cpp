/*
 * Shows the program's messages and save dialogs through whichever UiServices is current: Get
 * returns the one set by Install, else a Qt-backed default. Message texts come from TextTable by
 * window and key and go to MessageText under the caption Tamvik. The save-name helpers run their
 * dialog through AskUntilReplaceable, which repeats it until the user cancels or agrees to replace
 * an existing file, so the replace question sees the final name.
 */
#include "UiServices.h"

#include "QtUiServices.h"
#include "TextTable.h"

#include <QDir>
#include <QFileInfo>

namespace {
// Set by Install; while null, Get returns its Qt default.
UiServices* g_installed = nullptr;
}

UiServices::Answer UiServices::Message(QWidget* parent, const QString& window, const QString& key, Kind kind,
                                       Buttons buttons) {
    return MessageText(parent, TextTable::Instance().Text(window, key), QStringLiteral("Tamvik"), kind,
                       buttons);
}

UiServices::Answer UiServices::Message(QWidget* parent, const QString& window, const QString& key,
                                       const QString& detail, Kind kind, Buttons buttons) {
    return MessageText(parent, WithDetail(TextTable::Instance().Text(window, key), detail),
                       QStringLiteral("Tamvik"), kind, buttons);
}

// An empty detail leaves the text as it is, with no trailing line break.
QString UiServices::WithDetail(const QString& text, const QString& detail) {
    return detail.isEmpty() ? text : text + QLatin1Char('\n') + detail;
}

QString UiServices::AskUntilReplaceable(QWidget* parent, const QString& path,
                                        const std::function<QString(const QString& offered)>& ask) {
    // No to replacing is no to that name, not to saving: the dialog comes back holding it.
    QString offered = path;
    for (;;) {
        const QString file = ask(offered);
        // An empty name is a cancelled dialog and is returned as is; only an existing file the
        // user declines to replace asks again.
        if (file.isEmpty() || MayReplace(parent, file))
            return file;
        offered = file;
    }
}

QString UiServices::SaveFileNameAsking(QWidget* parent, const QString& caption, const QString& path,
                                       const QString& filter, const QString& defaultSuffix) {
    return AskUntilReplaceable(parent, path, [&](const QString& offered) {
        const QString chosen = SaveFileName(parent, caption, offered, filter);
        // A name with any suffix is kept; "notes" with defaultSuffix "txt" becomes "notes.txt",
        // and that completed name is the one MayReplace checks.
        if (chosen.isEmpty() || !QFileInfo(chosen).suffix().isEmpty())
            return chosen;
        return chosen + QLatin1Char('.') + defaultSuffix;
    });
}

QString UiServices::SaveFileNameOfTypeAsking(QWidget* parent, const QString& caption, const QString& path,
                                             const QString& filter, int& fileType,
                                             const FileNameOfType& fileName) {
    return AskUntilReplaceable(parent, path, [&](const QString& offered) {
        const QString chosen = SaveFileNameOfType(parent, caption, offered, filter, fileType);
        // fileName builds the final name from the choice and the type just set, so the replace
        // question is asked about the name that will be written.
        return chosen.isEmpty() ? chosen : fileName(chosen, fileType);
    });
}

bool UiServices::MayReplace(QWidget* parent, const QString& path) {
    if (!QFileInfo::exists(path))
        return true;
    const QString text = TextTable::Instance()
                             .Text(QStringLiteral("UiServices"), QStringLiteral("OverwriteQuestion"))
                             .arg(QDir::toNativeSeparators(path));
    return MessageText(parent, text, QStringLiteral("Tamvik"), Kind::Confirmation, Buttons::YesNo) ==
           Answer::Yes;
}

QString UiServices::SaveFileNameOfType(QWidget* parent, const QString& caption, const QString& path,
                                       const QString& filter, int& fileType) {
    const QString chosen = SaveFileName(parent, caption, path, filter);
    const QString suffix = QFileInfo(chosen).suffix();
    const QStringList types = filter.split(QStringLiteral(";;"));
    // fileType becomes the 1-based index of the filter entry holding "*.suffix)",
    // case-insensitively, the last match winning: with "Text (*.txt);;CSV (*.csv)" and "a.CSV" it
    // is 2. No suffix or no match leaves the caller's value.
    for (qsizetype i = 0; !suffix.isEmpty() && i < types.size(); ++i)
        if (types[i].contains(QStringLiteral("*.") + suffix + QLatin1Char(')'), Qt::CaseInsensitive))
            fileType = static_cast<int>(i) + 1;
    return chosen;
}

UiServices& UiServices::Get() {
    // Built on the first call, even when something is installed, and kept for the process.
    static QtUiServices qt;
    return g_installed ? *g_installed : qt;
}

// The pointer is stored, not deleted here, so the object must outlive every Get that may return
// it; null restores the Qt default.
void UiServices::Install(UiServices* services) {
    g_installed = services;
}
