#pragma once

#include "WaveHeaderCheck.h"

#include <QString>
#include <QStringList>

#include <vector>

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

// A file whose header a command has checked already (WaveHeaderBatch), with the name the
// window shows it by: the message is made from what the check found, without reading the
// file again.
struct CheckedFile {
    QString shownName;
    WaveFileFit fit = WaveFileFit::NoAnswer; // the header's answer; the device is asked here
    WaveFileFacts facts;
};

// As above, for checked files: empty when the file plays on the output.
QString UnplayableText(const OutputSelection& output, const CheckedFile& file);
// One text for each cause among the files, the files of one cause named together; empty
// when all play.
QStringList UnplayableTexts(const OutputSelection& output, const std::vector<CheckedFile>& files);
void ShowUnplayable(QWidget* window, const OutputSelection& output, const std::vector<CheckedFile>& files);

// A stimulus as the stimulus list shows it: its row heading and its file's name ("Stimulus3:
// low.wav"), never the work folder's copy.
QString ListedStimulusName(int number, const QString& orgFileName);
