/*
 * Builds the totaling options dialog. It has three panels, each a group box of radio buttons, with
 * a check box added below the last group, and an OK/Cancel row wired to accept and reject. Every
 * label is looked up in the text table under the dialog's class name and is set again whenever the
 * language changes. SetMethod shows exactly one panel. Options reads the layout from the training
 * or SD group, and the match mode and check box whatever the method. Each showing resets the radio
 * groups to their first choice before the base class shows the dialog.
 */
#include "RstDlgUnit.h"

#include "FormParts.h"
#include "Named.h"
#include "TextTable.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The text is found by object name, so a control's label follows the name given to it by Named;
// renaming a control changes which text it gets.
QString Caption(const QObject* control) {
    return TextTable::Instance().Text(QStringLiteral("TfrmRstDlg"), control->objectName());
}

// A panel of one group box with its radio buttons, the first one chosen.
QWidget* MakePanel(QWidget* parent, const char* name, QGroupBox*& group, const char* groupName,
                   std::initializer_list<std::pair<QRadioButton**, const char*>> buttons) {
    auto* panel = Named(new QWidget(parent), name);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    // group and each button are out-parameters, so the caller's members are set here and Relabel,
    // Options and FormShow can reach them.
    group = Named(new QGroupBox(panel), groupName);
    auto* groupLayout = new QVBoxLayout(group);
    for (const auto& [button, buttonName] : buttons) {
        *button = Named(new QRadioButton(group), buttonName);
        groupLayout->addWidget(*button);
    }
    layout->addWidget(group);
    return panel;
}

} // namespace

TfrmRstDlg::TfrmRstDlg(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmRstDlg"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    pnlTraining = MakePanel(
        this, "pnlTraining", GroupBox1, "GroupBox1",
        {{&rdbTrnType1, "rdbTrnType1"}, {&rdbTrnType2, "rdbTrnType2"}, {&rdbTrnType3, "rdbTrnType3"}});
    pnlSD =
        MakePanel(this, "pnlSD", grpSDTotalType, "grpSDTotalType",
                  {{&rdbSDType1, "rdbSDType1"}, {&rdbSDType2, "rdbSDType2"}, {&rdbSDType3, "rdbSDType3"}});
    pnlOther = MakePanel(this, "pnlOther", grpTotalType, "grpTotalType",
                         {{&rdbComplete, "rdbComplete"}, {&rdbOrder, "rdbOrder"}});
    // The check box goes into pnlOther's own layout below the group box, so it is shown and hidden
    // with the other methods' panel.
    chkOverLap = Named(new QCheckBox(pnlOther), "chkOverLap");
    pnlOther->layout()->addWidget(chkOverLap);
    for (QWidget* panel : {pnlTraining, pnlSD, pnlOther})
        layout->addWidget(panel);
    layout->addStretch();
    // The buttons start without text; the Relabel call below gives them their captions.
    layout->addLayout(MakeOkCancelRow(this, QString(), QString(), btnOK, btnCancel));
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(&TextTable::Instance(), &TextTable::languageChanged, this, &TfrmRstDlg::Relabel);
    Relabel();
    // Calling FormShow here means Options already returns the first choices if it is read before
    // the dialog is ever shown.
    FormShow();
}

void TfrmRstDlg::Relabel() {
    setWindowTitle(TextTable::Instance().Text(QStringLiteral("TfrmRstDlg"), QStringLiteral("Caption")));
    // Every labelled control must be in this list. Group boxes take a title, and any other button
    // (radio, check or push) takes text.
    for (QWidget* control : std::initializer_list<QWidget*>{
             GroupBox1, rdbTrnType1, rdbTrnType2, rdbTrnType3, grpSDTotalType, rdbSDType1, rdbSDType2,
             rdbSDType3, grpTotalType, rdbComplete, rdbOrder, chkOverLap, btnOK, btnCancel}) {
        if (auto* box = qobject_cast<QGroupBox*>(control))
            box->setTitle(Caption(box));
        else if (auto* button = qobject_cast<QAbstractButton*>(control))
            button->setText(Caption(button));
    }
}

void TfrmRstDlg::SetMethod(int shownMethod) {
    method = shownMethod;
    // Any method other than 0 or 1 shows pnlOther; for example 2 or -1 both show it.
    pnlTraining->setVisible(method == 0);
    pnlSD->setVisible(method == 1);
    pnlOther->setVisible(method != 0 && method != 1);
}

TotalOptions TfrmRstDlg::Options() const {
    TotalOptions options;
    // The third choice is reached by elimination: neither of the first two checked gives 2. For
    // the other methods layout stays 0, while the two flags below are read for every method.
    if (method == 0)
        options.layout = rdbTrnType1->isChecked() ? 0 : rdbTrnType2->isChecked() ? 1 : 2;
    else if (method == 1)
        options.layout = rdbSDType1->isChecked() ? 0 : rdbSDType2->isChecked() ? 1 : 2;
    options.completeMatch = rdbComplete->isChecked();
    options.averageSameSubject = chkOverLap->isChecked();
    return options;
}

void TfrmRstDlg::FormShow() {
    rdbTrnType1->setChecked(true);
    rdbSDType1->setChecked(true);
    rdbComplete->setChecked(true);
}

void TfrmRstDlg::showEvent(QShowEvent* event) {
    // The reset comes before the base show, so the dialog never appears with the previous choices;
    // chkOverLap is not touched.
    FormShow();
    QDialog::showEvent(event);
}
