#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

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

// The main window's options the dialog edits, handed in whole and handed back on OK.
struct OptionValues {
    bool rememberPanels = false;
    bool rememberExecute = true;
    bool checkRepetition = false;
    bool pauseEachStimulus = false;
    bool mono2Stereo = true;
    bool autoAdjust = false;
    bool selfTraining = false;
    int feedbackTenths = 10;
    QString delayTimes;   // as typed: the main window takes it when it is a whole number
    int soundDevice = -1; // index in the list given to SetDevices; -1 when it is empty
    // Handed in only: what the open project and the output path allow.
    bool feedbackAdjustable = true;
    bool mono2StereoAvailable = true;
};

// The options dialog: the service login of the environment tab, which OK checks with the
// service and stores in Option.ini, and the general, execution and playback tabs, which
// the main window's Options command fills and applies. Made once by the main window.
class TfrmOption : public QDialog {
    Q_OBJECT
public:
    explicit TfrmOption(QWidget* owner);
    ~TfrmOption() override;

    // Fills the general, execution and playback tabs; the environment tab reads Option.ini
    // when the dialog shows.
    void SetValues(const OptionValues& values);
    // What those tabs hold now; the main window takes it once SettingsSaved().
    OptionValues Values() const;
    // The playback tab's device list, its entry selected (-1 none) and the driver kind
    // it belongs to.
    void SetDevices(const QStringList& names, int selected, const QString& driver);
    // True once OK has stored the settings; cleared at every showing. The dialog ends with
    // the cancel result either way, so the caller asks this.
    bool SettingsSaved() const { return settingsSaved; }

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

    // OK is over: the dialog may close again, and closes when close is true.
    void EndOk(bool close);
    // Stores the environment tab in Option.ini; false (after saying why) when it could not.
    bool Store(const QString& proxyFlag);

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

    bool settingsSaved = false;
    // What the output offers, as handed in: the dialog hands it back unchanged.
    bool feedbackAdjustable = true;
    bool mono2StereoAvailable = true;
    // OK's check with the service, on a worker of the dialog's own.
    DialogTransfer* transfer = nullptr;
    // False while OK is being handled: the dialog does not close under it.
    bool closeAllowed = true;
};
