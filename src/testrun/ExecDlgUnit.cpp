/*
 * Builds the modal choice of trials for one pass and reads it back. SetOffer fills the range text
 * and shows the clear box only when clearing is offered. Each show picks the radio button from
 * whether that text is empty, and Choice turns the controls into a TrialChoice. The range edit
 * goes through RangeTextValidator, which judges only what a keystroke or paste adds; the random
 * count edit takes digits only. Captions come from the text table under this dialog's section and
 * are set again whenever the language changes.
 */
#include "ExecDlgUnit.h"

#include "FormParts.h"
#include "Named.h"
#include "TextTable.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <algorithm>

namespace {
const QString kWindow = QStringLiteral("TfrmExecDlg");

// What is typed or pasted into the range text: digits, and ',' or '-' only after a number
// and not next to another separator. Backspace and Delete always work, even where they
// leave a separator first or two side by side; whether the range names trials is decided
// on OK.
class RangeTextValidator : public QValidator {
public:
    // Starts from the edit's current text, so the first keystroke is compared with what is already
    // there.
    explicit RangeTextValidator(QLineEdit* edit) : QValidator(edit), shown(edit->text()) {
        // The edit is validated before it shows its new text: this is the text before.
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { shown = text; });
    }

    // Finds the common prefix (before) and common suffix (after) of the new and the shown text;
    // only the characters between them are judged.
    State validate(QString& input, int&) const override {
        // The span that differs from the shown text is what was typed over a selection
        // (or in place of nothing); a deletion types nothing.
        const qsizetype most = std::min(input.size(), shown.size());
        qsizetype before = 0;
        while (before < most && input.at(before) == shown.at(before))
            ++before;
        qsizetype after = 0;
        // Bounded by most - before, so prefix and suffix never overlap in the shorter text.
        // Example: shown "1,3", typing '-' after the comma gives "1,-3": before is 2 and after is
        // 1, so the span is the '-' alone, and its left neighbour ',' makes the text Invalid.
        while (after < most - before &&
               input.at(input.size() - 1 - after) == shown.at(shown.size() - 1 - after))
            ++after;
        const auto separator = [](QChar c) { return c == QLatin1Char(',') || c == QLatin1Char('-'); };
        // Neighbours are looked up in the whole input, so a separator typed next to an existing
        // one is refused too. Pasting "5-7" onto "1," checks '5', '-' and '7': the '-' has digits
        // on both sides, so the text is Acceptable.
        for (qsizetype i = before; i < input.size() - after; ++i) {
            const QChar c = input.at(i);
            if (separator(c)) {
                if (i == 0 || separator(input.at(i - 1)) ||
                    (i + 1 < input.size() && separator(input.at(i + 1))))
                    return Invalid;
            } else if (!(c.isDigit() && c.unicode() < 128)) {
                return Invalid;
            }
        }
        // An empty span, as after a deletion, comes straight here, so removing characters is never
        // refused.
        return Acceptable;
    }

private:
    QString shown;
};
} // namespace

TfrmExecDlg::TfrmExecDlg(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmExecDlg"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    grpRange = Named(new QGroupBox(this), "grpRange");
    auto* grid = new QGridLayout(grpRange);
    rdbAll = Named(new QRadioButton(grpRange), "rdbAll");
    rdbRange = Named(new QRadioButton(grpRange), "rdbRange");
    edtRange = Named(new QLineEdit(grpRange), "edtRange");
    edtRange->setValidator(new RangeTextValidator(edtRange));
    rdbRandom = Named(new QRadioButton(grpRange), "rdbRandom");
    edtRandomRange = Named(new QLineEdit(grpRange), "edtRandomRange");
    // The pattern also matches the empty text, so an empty count passes here.
    edtRandomRange->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    grid->addWidget(rdbAll, 0, 0, 1, 2);
    grid->addWidget(rdbRange, 1, 0);
    grid->addWidget(edtRange, 1, 1);
    grid->addWidget(rdbRandom, 2, 0);
    grid->addWidget(edtRandomRange, 2, 1);
    column->addWidget(grpRange);
    chkClear = Named(new QCheckBox(this), "chkClear");
    column->addWidget(chkClear);
    column->addLayout(MakeOkCancelRow(this, QString(), QString(), btnOK, btnCancel));
    rdbAll->setChecked(true);
    resize(250, 218);

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(rdbAll, &QRadioButton::clicked, this, &TfrmExecDlg::rdbAllClick);
    connect(rdbRange, &QRadioButton::clicked, this, &TfrmExecDlg::rdbRangeClick);
    // Labels are set now and again on each language change, looked up by each control's object
    // name.
    Relabel();
    connect(&TextTable::Instance(), &TextTable::languageChanged, this, [this] { Relabel(); });
}

void TfrmExecDlg::Relabel() {
    TextTable& table = TextTable::Instance();
    setWindowTitle(table.Text(kWindow, QStringLiteral("Caption")));
    grpRange->setTitle(table.Text(kWindow, grpRange->objectName()));
    for (QRadioButton* b : {rdbAll, rdbRange, rdbRandom})
        b->setText(table.Text(kWindow, b->objectName()));
    chkClear->setText(table.Text(kWindow, chkClear->objectName()));
    btnOK->setText(table.Text(kWindow, btnOK->objectName()));
    btnCancel->setText(table.Text(kWindow, btnCancel->objectName()));
}

void TfrmExecDlg::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormShow();
}

// Runs on every show. A range kept from the last pass, or set by SetOffer, reselects Range, and
// the random count always starts empty.
void TfrmExecDlg::FormShow() {
    if (!edtRange->text().isEmpty()) {
        rdbRange->setChecked(true);
        edtRange->setFocus();
    } else {
        rdbAll->setChecked(true);
        rdbAll->setFocus();
    }
    // Called whichever radio button is checked: it enables the range edit exactly when All is not
    // checked.
    rdbAllClick();
    edtRandomRange->clear();
}

void TfrmExecDlg::SetOffer(const TrialOffer& offer) {
    clearOffered = offer.clearOffered;
    chkClear->setHidden(!clearOffered);
    edtRange->setText(offer.range);
}

TrialChoice TfrmExecDlg::Choice() const {
    TrialChoice choice;
    choice.kind = rdbAll->isChecked()      ? TrialChoice::All
                  : rdbRandom->isChecked() ? TrialChoice::Random
                                           : TrialChoice::Range;
    choice.range = edtRange->text();
    choice.randomCount = edtRandomRange->text();
    // A tick left from a pass where clearing was offered counts for nothing once the box is
    // hidden.
    choice.clearAnswers = clearOffered && chkClear->isChecked();
    return choice;
}

void TfrmExecDlg::rdbAllClick() {
    edtRange->setEnabled(!rdbAll->isChecked());
}

void TfrmExecDlg::rdbRangeClick() {
    edtRange->setEnabled(rdbRange->isChecked());
}
