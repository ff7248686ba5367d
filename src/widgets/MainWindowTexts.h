#pragma once

#include "UiServices.h"

#include <QString>

class QWidget;

// The main window's text table ("TfrmMain") serves the main window and every owner it is
// composed of, whichever folder an owner lies in.
namespace MainWindowTexts {

// A text of the main window's table in the active language.
QString Ids(const char* key);

// A message of the main window's table, shown over parent.
UiServices::Answer ShowMessage(QWidget* parent, const char* key, UiServices::Kind kind,
                               UiServices::Buttons buttons = UiServices::Buttons::Ok);
// With what failed ("<file>: <cause>") on a line of its own.
UiServices::Answer ShowMessage(QWidget* parent, const char* key, const QString& detail,
                               UiServices::Kind kind);

} // namespace MainWindowTexts
