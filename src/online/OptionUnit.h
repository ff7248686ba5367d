#pragma once

#include <QDialog>

class DialogTransfer;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTabWidget;
class QWidget;

// The options dialog: the service login of the environment tab, which OK checks with the
// service and stores in Option.ini, and the general, execution and playback tabs, which
// the main window's Options command fills and applies. Made once by the main window.
class TfrmOption : public QDialog {
    Q_OBJECT
public:
    explicit TfrmOption(QWidget* owner);
    ~TfrmOption() override;

    // Set by OK once the settings are stored; cleared at every showing. The dialog ends
    // with the cancel result either way, so the caller reads this flag.
    bool settingsSaved = false;

    QTabWidget* pgeOption = nullptr;
    QWidget* shtGeneral = nullptr;
    QWidget* shtExecute = nullptr;
    QWidget* shtSndPlay = nullptr;
    QWidget* shtTerminal = nullptr;
    QCheckBox* chkVisible = nullptr;
    QCheckBox* chkExecute = nullptr;
    QCheckBox* chkCheck = nullptr;
    QCheckBox* chkPause = nullptr;
    QCheckBox* chkAutoAdjust = nullptr;
    QCheckBox* chkMono2Stereo = nullptr;
    QCheckBox* chkSelfTraining = nullptr;
    QLabel* lblASIO = nullptr;
    QLabel* lblSndDriver = nullptr;
    QSlider* trbFeedback = nullptr;
    QLabel* pnlFeedback = nullptr;
    QLineEdit* edtDelayTimes = nullptr;
    QComboBox* cboSndDevice = nullptr;

    QLineEdit* projectFloder = nullptr;
    QPushButton* projectBtn = nullptr;
    QLineEdit* serviceUrl = nullptr;
    QLineEdit* userId = nullptr;
    QLineEdit* userPassWord = nullptr;
    QGroupBox* grpProxy = nullptr;
    QCheckBox* shiyoChkbox = nullptr;
    QLineEdit* addressEdit = nullptr;
    QLineEdit* portEdit = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // OK's check with the service is under way.
    bool IsWaiting() const;
    // The longest OK's check with the service may take.
    static int RequestBoundMs();

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void btnOKClick();
    void FormCloseQuery(bool& canClose);
    void projectBtnClick();
    void shiyoChkboxClick();
    void trbFeedbackChange();

    // Stores the environment tab in Option.ini; false (after saying why) when it could not.
    bool Store(const QString& proxyFlag);

    // OK's check with the service, on a worker of the dialog's own.
    DialogTransfer* transfer = nullptr;
    // False while OK is being handled: the dialog does not close under it.
    bool closeAllowed = true;
    // Cancel, Escape or a close stopped OK's check: the dialog closes once OK has returned.
    bool closeAfterCheck = false;
};
