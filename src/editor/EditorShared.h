#pragma once

#include "PanelStatusBar.h"

#include <QApplication>
#include <QString>
#include <functional>

class CountEdit;
class StringGrid;
class UpDown;

// Drags of stimulus numbers from the stimulus list to schedule cells carry this type; its
// data is the stimulus number in decimal.
inline const QString kStimulusNumberMime = QStringLiteral("application/x-tamvik-stimulus-number");

// The file-name part of a source path; a path made on Windows may use '\'.
QString FileNamePart(const QString& path);

// A count editor's position and text, set without its change handler: the caller
// sizes the grid itself.
void SetCountQuietly(UpDown* upDown, CountEdit* edit, int value);

// True for an integer text, or a real one when it holds the locale's decimal separator.
bool IsNumeric(const QString& text);

// The decimal separator of the user's locale, which the editors type and show.
QChar DecimalSeparator();

// Sizes a list's column of row headings to its texts, in bold too: the playing row's
// heading is bold and must not be cut then.
void FitRowHeadings(StringGrid* grid);

// Hourglass for as long as it lives.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Simple status text and hourglass for as long as it lives.
class StatusText {
public:
    StatusText(PanelStatusBar* bar, const QString& text) : m_bar(bar) {
        m_bar->SetSimplePanel(true);
        m_bar->SetSimpleText(text);
    }
    ~StatusText() {
        m_bar->SetSimpleText(QString());
        m_bar->SetSimplePanel(false);
    }
    StatusText(const StatusText&) = delete;
    StatusText& operator=(const StatusText&) = delete;
    void Set(const QString& text) { m_bar->SetSimpleText(text); }

private:
    PanelStatusBar* m_bar;
    WaitCursor m_wait;
};
