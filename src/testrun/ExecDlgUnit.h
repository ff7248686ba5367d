#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// What the test-run window offers for a pass: the range of the trials selected in its
// answer grid, and whether the pass may clear its answers (there are results to lose).
struct TrialOffer {
    QString range;
    bool clearOffered = false;
};

// What the user chose for the pass on OK.
struct TrialChoice {
    enum Kind { All, Range, Random };
    Kind kind = All;
    QString range;             // Range: the trials as typed ("1-3,5")
    QString randomCount;       // Random: how many trials after a shuffle, as typed
    bool clearAnswers = false; // only where clearing was offered
};

// The choice of trials for one pass of a test run: all, a range text, or the first n
// after a shuffle. The test-run window makes it once and keeps its contents between
// passes.
class TfrmExecDlg : public QDialog {
    Q_OBJECT
public:
    explicit TfrmExecDlg(QWidget* owner);

    void SetOffer(const TrialOffer& offer);
    TrialChoice Choice() const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FormShow();
    void rdbAllClick();
    void rdbRangeClick();
    void Relabel();

    bool clearOffered = false;
    QGroupBox* grpRange = nullptr;
    QRadioButton* rdbAll = nullptr;
    QRadioButton* rdbRange = nullptr;
    QLineEdit* edtRange = nullptr;
    QRadioButton* rdbRandom = nullptr;
    QLineEdit* edtRandomRange = nullptr;
    QCheckBox* chkClear = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
};
