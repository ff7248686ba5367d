#pragma once

#include "StimulusPlayback.h"
#include "WaveHeaderCheck.h"

#include <QString>
#include <QStringList>
#include <vector>

class CProject;
class QWidget;
struct OutputSelection;

// What the main window tells a user whose stimulus the output cannot play: which files,
// why (the file itself, or the named output device), and for the device's causes where
// another device is chosen. The audition, the stimulus list's drops, the test start and
// a test run stopped by a stimulus all say it this way.

// The name of the device the output plays on, as the options dialog lists it.
QString OutputDeviceName(const OutputSelection& output);

// A file as a message names it: a stimulus by its number in the list (from 1) and the file
// it was taken from; any other file by itself, number 0.
struct ShownFile {
    int number = 0;
    QString file;
};

// The stimulus whose copy in project's work folder (a name the user never sees) is at
// path; any other file, and any file while there is no project, as itself.
ShownFile ShownFileOf(CProject* project, const QString& path);
// Any other file, named by its file name in quotes, as ShownStimulusName names it.
QString QuotedFileName(const QString& path);
// How a message names a file: a stimulus as the stimulus list shows it, its number and the
// name of the file it was taken from ("stimulus 3 "a.wav""); any other file by its name in
// quotes.
QString ShownStimulusName(const ShownFile& shown);

// A play that failed on its file's reads or its device (StimulusPlayback::SilentFile): the
// file named with the cause, that its reads do not return or return too slowly for the
// play (with the rates, when known), or that the output device went away or cannot be
// opened.
void ShowReadFailure(QWidget* window, const OutputSelection& output, const QString& shownName,
                     StimulusPlayback::ReadFailure cause, ReadRates rates = {});
// The rates of reads too slow for their play, as the message appends them.
QString ReadRatesText(ReadRates rates);

// A file whose header a command has checked already (WaveHeaderBatch), with the name the
// window shows it by (as ShownStimulusName gives it): the message is made from what the check
// found, without reading the file again.
struct CheckedFile {
    QString shownName;
    WaveFileFit fit = WaveFileFit::NoAnswer; // the header's answer; the device is asked here
    WaveFileFacts facts;
};

// "This device cannot play "a.wav"." and on a line below the cause, from what the check of
// the file found; empty when the file plays on the output.
QString UnplayableText(const OutputSelection& output, const CheckedFile& file);
// One text for each cause among the files, the files of one cause named together; empty
// when all play.
QStringList UnplayableTexts(const OutputSelection& output, const std::vector<CheckedFile>& files);
void ShowUnplayable(QWidget* window, const OutputSelection& output, const std::vector<CheckedFile>& files);
