/*
 * Looks up the main window's texts and messages by key in the single table named kTable, so
 * callers pass only a key; each key is read as Latin-1 before it is looked up.
 */
#include "MainWindowTexts.h"

#include "TextTable.h"

namespace MainWindowTexts {

namespace {
const QString kTable = QStringLiteral("TfrmMain");
}

QString Ids(const char* key) {
    return TextTable::Instance().Text(kTable, QString::fromLatin1(key));
}

UiServices::Answer ShowMessage(QWidget* parent, const char* key, UiServices::Kind kind,
                               UiServices::Buttons buttons) {
    return UiServices::Get().Message(parent, kTable, QString::fromLatin1(key), kind, buttons);
}

UiServices::Answer ShowMessage(QWidget* parent, const char* key, const QString& detail,
                               UiServices::Kind kind) {
    return UiServices::Get().Message(parent, kTable, QString::fromLatin1(key), detail, kind);
}

} // namespace MainWindowTexts
