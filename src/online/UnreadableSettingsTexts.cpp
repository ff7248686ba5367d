/*
 * Builds the texts, taken from the main window's text table, that report settings files which
 * could not be read. Each file becomes one line: a set-aside file names where it went, and a file
 * left in place names why it could not be moved.
 */
#include "UnreadableSettingsTexts.h"

#include "MainWindowTexts.h"
#include "OptionIni.h"
#include "UiServices.h"

#include <QDir>

namespace UnreadableSettingsTexts {

namespace {

QString FileLine(const UnreadableSettingsFile& file) {
    const QString path = QDir::toNativeSeparators(file.path);
    // The arguments fill the template's three lowest markers in order: path, cause, and then the
    // move cause or the set-aside path.
    if (file.setAside.isEmpty())
        return MainWindowTexts::Ids("(message: settings file left)").arg(path, file.cause, file.moveCause);
    return MainWindowTexts::Ids("(message: settings file set aside)")
        .arg(path, file.cause, QDir::toNativeSeparators(file.setAside));
}

} // namespace

QString StartMessage(const std::vector<UnreadableSettingsFile>& files) {
    if (files.empty())
        return QString();
    QString text = MainWindowTexts::Ids("(message: settings unreadable)");
    for (const UnreadableSettingsFile& file : files)
        text += QLatin1Char('\n') + FileLine(file);
    return text;
}

QString MissingOption(const char* key) {
    // Only Option.ini is checked. When it reads fine, the key's own text is returned unchanged.
    const std::optional<UnreadableSettingsFile> unreadable = UnreadableSettings(OptionIniPath());
    if (!unreadable)
        return MainWindowTexts::Ids(key);
    return UiServices::WithDetail(MainWindowTexts::Ids("(message: options unreadable)"),
                                  FileLine(*unreadable));
}

} // namespace UnreadableSettingsTexts
