#pragma once

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QWidget;

// What the totaling options dialog hands back on OK.
struct TotalOptions {
    // Training or SD totals: the layout chosen, 0 to 2.
    int layout = 0;
    // The other methods: trials must agree completely (false: only their order).
    bool completeMatch = true;
    // The other methods: results of equal subject IDs are averaged.
    bool averageSameSubject = false;
};

// The totaling options: the layout of training and SD totals, or for the other methods
// whether trials must agree completely and whether equal subject IDs are averaged. Made
// once by the result window; its totaling command shows the panel of the project's method.
class TfrmRstDlg : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRstDlg(QWidget* owner);

    // The panel of method (0 training, 1 SD, else the other methods) is the one shown.
    void SetMethod(int method);
    // The choices of that panel as they stand.
    TotalOptions Options() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Each showing starts from the first choice of every group; the check box keeps its state.
    void FormShow();
    void Relabel();

    int method = 0;
    QWidget* pnlTraining = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QRadioButton* rdbTrnType1 = nullptr;
    QRadioButton* rdbTrnType2 = nullptr;
    QRadioButton* rdbTrnType3 = nullptr;
    QWidget* pnlSD = nullptr;
    QGroupBox* grpSDTotalType = nullptr;
    QRadioButton* rdbSDType1 = nullptr;
    QRadioButton* rdbSDType2 = nullptr;
    QRadioButton* rdbSDType3 = nullptr;
    QWidget* pnlOther = nullptr;
    QGroupBox* grpTotalType = nullptr;
    QRadioButton* rdbComplete = nullptr;
    QRadioButton* rdbOrder = nullptr;
    QCheckBox* chkOverLap = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
};
