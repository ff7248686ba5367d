#pragma once

#include "SettingsFile.h"

#include <QString>
#include <vector>

// How the main window and its owners speak of settings files that could not be read
// (LoadSettingsFile), in the main window's text table.
namespace UnreadableSettingsTexts {

// The one message of the start, a line for each file: what it is, why it cannot be read
// and where its bytes are now. Empty when files is.
QString StartMessage(const std::vector<UnreadableSettingsFile>& files);

// The text of key, which sends the user to the options for a value of Option.ini that is
// missing. When Option.ini could not be read the value is not missing: the text then
// names the file, its cause and where it was set aside instead.
QString MissingOption(const char* key);

} // namespace UnreadableSettingsTexts
