#pragma once

#include "RightsHolder.h"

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
// creation and last save dates. Made once by the main window and refilled at each showing;
// the rights decide whether title, user and comment may be edited.
class TfrmPrjInfo : public QDialog, public RightsHolder {
    Q_OBJECT
public:
    explicit TfrmPrjInfo(QWidget* owner);

    void SetValues(const ProjectInformation& information);
    ProjectInformation Values() const;

    const QWidget* RightsScope() const override { return this; }
    void SetRights(const ControlRights& granted) override;

private:
    void FormCreate();
    // The one place that enables the dialog's controls.
    void UpdateControls();

    ProjectInformation shown;
    ControlRights rights;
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
