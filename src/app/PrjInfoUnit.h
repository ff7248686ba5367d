#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// The open project's information the dialog shows, handed in whole; title, user and
// comment come back as the user left them.
struct ProjectInformation {
    QString title;
    QString user;
    QString comment;
    // Handed in only, as the dialog shows them.
    QString created;
    QString updated;    // the last save
    bool saved = false; // false before the first save: the last save's field is off
};

// The project information dialog: title, user and comment of the open project, with its
// creation and last save dates. Made once by the main window and refilled at each showing.
class TfrmPrjInfo : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPrjInfo(QWidget* owner);

    void SetValues(const ProjectInformation& information);
    ProjectInformation Values() const;

private:
    void FormCreate();

    ProjectInformation shown;
    QLineEdit* edtPrjTitle = nullptr;
    QLineEdit* edtPrjUser = nullptr;
    QLineEdit* edtPrjComment = nullptr;
    QLineEdit* edtPrjCreate = nullptr;
    QLineEdit* edtPrjUpdate = nullptr;
    QLabel* lblPrjTitle = nullptr;
    QLabel* lblPrjUser = nullptr;
    QLabel* lblPrjComment = nullptr;
    QLabel* lblPrjCreate = nullptr;
    QLabel* lblPrjUpdate = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    // Present but never shown or filled.
    QLabel* lblSndDevice = nullptr;
    QComboBox* cboSndDevice = nullptr;
    QLabel* lblSndDriver = nullptr;
    QFrame* Bevel1 = nullptr;
};
