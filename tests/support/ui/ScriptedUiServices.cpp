/*
 * Each dialog takes its answer from the front of a queue the test fills, removes it, and records
 * what it was shown. Open, save and folder dialogs share one name queue through NextFileName, so a
 * test queues names in the order the code under test asks for them. An empty queue gives Ok for
 * messages, an empty name for file dialogs and a cancel for input boxes, and it leaves the queue
 * untouched.
 */
#include "ScriptedUiServices.h"

#include <QApplication>
#include <QPrinter>

UiServices::Answer ScriptedUiServices::MessageText(QWidget*, const QString& text, const QString& caption,
                                                   Kind kind, Buttons buttons) {
    // The flag is read at the moment of the call, and any override cursor counts, not only the
    // wait cursor.
    messages.push_back({text, caption, kind, buttons, QApplication::overrideCursor() != nullptr});
    if (answers.empty())
        return Answer::Ok;
    const Answer a = answers.front();
    answers.pop_front();
    return a;
}

QString ScriptedUiServices::NextFileName(const QString& caption, const QString& start,
                                         const QString& filter) {
    // The three lists get an entry even when no name is queued, so entry i of each describes the
    // i-th file or folder dialog.
    fileDialogCaptions << caption;
    fileDialogStarts << start;
    fileDialogFilters << filter;
    if (fileNames.empty())
        return {};
    QString name = fileNames.front();
    fileNames.pop_front();
    return name;
}

QString ScriptedUiServices::OpenFileName(QWidget*, const QString& caption, const QString& folder,
                                         const QString& filter) {
    return NextFileName(caption, folder, filter);
}

QString ScriptedUiServices::SaveFileName(QWidget*, const QString& caption, const QString& path,
                                         const QString& filter) {
    return NextFileName(caption, path, filter);
}

QString ScriptedUiServices::SaveFileNameOfType(QWidget* parent, const QString& caption, const QString& path,
                                               const QString& filter, int& fileType) {
    // The name and the starting type come from UiServices' own implementation; a queued type then
    // replaces whatever type it left in fileType.
    const QString chosen = UiServices::SaveFileNameOfType(parent, caption, path, filter, fileType);
    if (!fileTypes.empty()) {
        fileType = fileTypes.front();
        fileTypes.pop_front();
    }
    return chosen;
}

QString ScriptedUiServices::FolderName(QWidget*, const QString& caption, const QString& folder) {
    // An empty filter still adds an entry to fileDialogFilters, so the list stays one entry per
    // dialog.
    return NextFileName(caption, folder, QString());
}

bool ScriptedUiServices::InputBox(QWidget*, const QString&, const QString&, QString& text) {
    if (inputs.empty())
        return false;
    text = inputs.front();
    inputs.pop_front();
    return true;
}

bool ScriptedUiServices::PrintDialog(QWidget*, QPrinter& printer, bool offerSelection, int pageCount) {
    printOfferedSelection = offerSelection;
    printPageCount = pageCount;
    printOfferedFile = printer.outputFileName();
    // A rejected dialog leaves the printer's file and the queue as they were.
    if (printAccepted && !printFileNames.empty()) {
        printer.setOutputFileName(printFileNames.front());
        printFileNames.pop_front();
    }
    // Selection is set only when the dialog was accepted and offered it; otherwise the printer's
    // range is not changed.
    if (printAccepted && offerSelection && printChoosesSelection)
        printer.setPrintRange(QPrinter::Selection);
    return printAccepted;
}

bool ScriptedUiServices::PrintSetup(QWidget*, QPrinter&) {
    // Counted whether the dialog is accepted or not.
    ++printSetupsShown;
    return printAccepted;
}
