#pragma once

#include <QString>
#include <QStringList>

class QWidget;
struct OutputSelection;

// What the main window tells a user whose stimulus the output cannot play: which files,
// why (the file itself, or the named output device), and for the device's causes where
// another device is chosen. The audition, the stimulus list's drops, the test start and
// a test run stopped by a stimulus all say it this way.

// The name of the device the output plays on, as the options dialog lists it.
QString OutputDeviceName(const OutputSelection& output);

// "This device cannot play "a.wav"." and on a line below the cause; empty when the file
// plays.
QString UnplayableText(const OutputSelection& output, const QString& path);

// One warning over window for each cause among the files: the files of one cause are
// named together.
void ShowUnplayable(QWidget* window, const OutputSelection& output, const QStringList& paths);
