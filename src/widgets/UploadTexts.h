#pragma once

#include <QString>
#include <QStringList>

// The parameter panel's texts an upload sends with the project.
struct UploadTexts {
    QStringList methodCaptions;   // the captioned buttons of the project's method
    QStringList trainingCaptions; // the training buttons, sent with every upload
    QString explanation;
    QString buttonCount;
};

// Where the upload reads them: the parameter panel implements it; the window hands the
// panel to the online commands.
struct UploadTextSource {
    virtual UploadTexts TextsForUpload(int method) const = 0;

protected:
    ~UploadTextSource() = default;
};
