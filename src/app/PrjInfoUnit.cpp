/*
 * Shows the open project's title, user and comment in editable fields, with its creation and last
 * save dates in read-only fields. SetValues keeps the whole ProjectInformation in shown and fills
 * the fields. Values returns shown with only title, user and comment taken from the fields, so
 * created, updated and saved pass through unchanged. SetValues and SetRights both end in
 * UpdateControls, which enables the three editable fields as the rights allow and the last-save
 * row by shown.saved.
 */
#include "PrjInfoUnit.h"
#include "FormParts.h"

#include "WindowTexts.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfrmPrjInfo::TfrmPrjInfo(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint) {
    setObjectName(QStringLiteral("frmPrjInfo"));

    auto* grid = new QGridLayout(this);
    // The lambda takes the member pointers by reference, so each call sets one label and one edit
    // member. It makes the label the edit's buddy and puts the label in column 0 and the edit in
    // column 1 of row r.
    auto row = [&](QLabel*& label, const char* labelName, QLineEdit*& edit, const char* editName, int r) {
        label = Named(new QLabel(this), labelName);
        edit = Named(new QLineEdit(this), editName);
        label->setBuddy(edit);
        grid->addWidget(label, r, 0);
        grid->addWidget(edit, r, 1);
    };
    row(lblPrjTitle, "lblPrjTitle", edtPrjTitle, "edtPrjTitle", 0);
    row(lblPrjUser, "lblPrjUser", edtPrjUser, "edtPrjUser", 1);
    row(lblPrjComment, "lblPrjComment", edtPrjComment, "edtPrjComment", 2);
    row(lblPrjCreate, "lblPrjCreate", edtPrjCreate, "edtPrjCreate", 3);
    row(lblPrjUpdate, "lblPrjUpdate", edtPrjUpdate, "edtPrjUpdate", 4);
    // Tab goes from title to user to comment; the two date fields are left out of these pairs.
    setTabOrder(edtPrjTitle, edtPrjUser);
    setTabOrder(edtPrjUser, edtPrjComment);

    lblSndDevice = Named(new QLabel(this), "lblSndDevice");
    cboSndDevice = Named(new QComboBox(this), "cboSndDevice");
    lblSndDriver = Named(new QLabel(this), "lblSndDriver");
    for (QWidget* w : {static_cast<QWidget*>(lblSndDevice), static_cast<QWidget*>(cboSndDevice),
                       static_cast<QWidget*>(lblSndDriver)})
        w->hide();

    Bevel1 = Named(new QFrame(this), "Bevel1");
    Bevel1->setFrameShape(QFrame::HLine);
    // The separator spans both columns of row 5, below the five field rows and above the buttons.
    grid->addWidget(Bevel1, 5, 0, 1, 2);

    auto* buttons = MakeOkCancelRow(this, QString(), QString(), btnOK, btnCancel);
    grid->addLayout(buttons, 6, 0, 1, 2);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Made once and kept: its texts follow every language switch.
    KeepRelabelled(this, [this] {
        RelabelChildren(this, QStringLiteral("TfrmPrjInfo"));
        // The title bar shows the whole title next to its icon and buttons.
        constexpr int titleBarButtons = 120;
        QFont titleFont = font();
        titleFont.setBold(true);
        // The minimum width is the bold title's width plus 120 pixels: a title 200 pixels wide
        // gives 320.
        setMinimumWidth(QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + titleBarButtons);
    });
    // Called last because it uses edtPrjCreate and edtPrjUpdate, which the rows above create.
    FormCreate();
}

void TfrmPrjInfo::FormCreate() {
    // The date fields are made to look like plain text: read-only, with no frame, on the button
    // background.
    for (QLineEdit* edit : {edtPrjCreate, edtPrjUpdate}) {
        edit->setReadOnly(true);
        edit->setFrame(false);
        edit->setBackgroundRole(QPalette::Button);
        edit->setAutoFillBackground(true);
        // A date is shown whole, however long the locale writes it.
        connect(edit, &QLineEdit::textChanged, edit, [edit](const QString& text) {
            constexpr int textMargins = 12;
            // The minimum width follows each new text, growing or shrinking with it: a date 90
            // pixels wide gives 102.
            edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(text) + textMargins);
        });
    }
}

void TfrmPrjInfo::SetValues(const ProjectInformation& information) {
    // shown is kept so that Values can hand back the dates and saved, and so that UpdateControls
    // can read saved.
    shown = information;
    edtPrjTitle->setText(information.title);
    edtPrjUser->setText(information.user);
    edtPrjComment->setText(information.comment);
    edtPrjCreate->setText(information.created);
    // Before the first save the field is emptied, and any updated text is ignored.
    edtPrjUpdate->setText(information.saved ? information.updated : QString());
    UpdateControls();
}

void TfrmPrjInfo::SetRights(const ControlRights& granted) {
    rights = granted;
    UpdateControls();
}

void TfrmPrjInfo::UpdateControls() {
    for (QLineEdit* edit : {edtPrjTitle, edtPrjUser, edtPrjComment})
        edit->setEnabled(rights.Enables(edit));
    // A project never saved has no last save to show.
    for (QWidget* control : {static_cast<QWidget*>(lblPrjUpdate), static_cast<QWidget*>(edtPrjUpdate)})
        control->setEnabled(shown.saved);
}

ProjectInformation TfrmPrjInfo::Values() const {
    // Starting from shown keeps the fields this dialog never edits.
    ProjectInformation information = shown;
    information.title = edtPrjTitle->text();
    information.user = edtPrjUser->text();
    information.comment = edtPrjComment->text();
    return information;
}
