/*
 * Sets up the application object: its name, a DeferredIconStyle built from the current style's
 * name, a window-placement filter, and the stored interface language before any window is built.
 * FollowLanguage installs Qt's Japanese translator while Japanese is active and removes it
 * otherwise, tracked through m_qtTexts. notify turns an exception escaping event delivery into an
 * error message, and the static Show methods put up their messages through UiServices titled
 * Tamvik.
 */
#include "TamvikApplication.h"

#include "DeferredIconStyle.h"
#include "MainSettings.h"
#include "ScreenPlacement.h"
#include "TextTable.h"
#include "UiServices.h"
#include "WindowTexts.h"

#include <QLibraryInfo>
#include <QTranslator>
#include <exception>

TamvikApplication::TamvikApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Tamvik"));
    setStyle(new DeferredIconStyle(style()->name()));
    installEventFilter(new WindowPlacement(this));
    // The stored language from the start: the windows are built in it, not relabelled
    // from the other one when the main window first shows.
    if (const int language = StoredLanguage())
        TextTable::Instance().setLanguage(language == 1 ? TextTable::Language::Japanese
                                                        : TextTable::Language::English);
    // Called once directly so Qt's texts match the language chosen above, then again on each
    // change.
    FollowLanguage();
    connect(&TextTable::Instance(), &TextTable::languageChanged, this, &TamvikApplication::FollowLanguage);
}

void TamvikApplication::FollowLanguage() {
    const bool japanese = TextTable::Instance().language() == TextTable::Language::Japanese;
    // m_qtTexts keeps one translator at most: a second switch to Japanese installs nothing more.
    if (japanese && !m_qtTexts) {
        auto* texts = new QTranslator(this);
        // Without the translations package Qt's buttons simply stay English.
        if (texts->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            installTranslator(texts);
            m_qtTexts = texts;
        } else {
            delete texts;
        }
    } else if (!japanese && m_qtTexts) {
        removeTranslator(m_qtTexts);
        delete m_qtTexts;
        m_qtTexts = nullptr;
    }
}

bool TamvikApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowException(QStringLiteral("Unknown error."));
    }
    // After the message the event counts as unhandled, and the program keeps running.
    return false;
}

void TamvikApplication::ShowAlreadyRunning() {
    UiServices::Get().MessageText(
        nullptr, TableText(QStringLiteral("TamvikApplication"), QStringLiteral("AlreadyRunning")),
        QStringLiteral("Tamvik"), UiServices::Kind::Warning, UiServices::Buttons::Ok);
}

void TamvikApplication::ShowNotHandedOver(const QString& project) {
    UiServices::Get().MessageText(
        nullptr,
        UiServices::WithDetail(
            TableText(QStringLiteral("TamvikApplication"), QStringLiteral("NotHandedOver")), project),
        QStringLiteral("Tamvik"), UiServices::Kind::Error, UiServices::Buttons::Ok);
}

void TamvikApplication::ShowException(const QString& what) {
    // Override cursors stack: each restore pops one, so the loop clears a busy cursor however many
    // times it was set before the message shows.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    UiServices::Get().MessageText(QApplication::activeWindow(), what, QStringLiteral("Tamvik"),
                                  UiServices::Kind::Error, UiServices::Buttons::Ok);
}
