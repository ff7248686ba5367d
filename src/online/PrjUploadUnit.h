#pragma once

#include "LibraryRequest.h"
#include "ReplyRecord.h"

#include <QDialog>
#include <QStringList>
#include <QTemporaryFile>
#include <memory>
#include <vector>

class DialogTransfer;
class PathLabel;
class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

// The project an upload sends, as the Upload command fills it in after the save: its file,
// title, description and the captions of its answer buttons with their count.
struct UploadProject {
    QString fileName;
    QString title;
    QString explanation;
    QString buttonCount;
    QStringList buttonCaptions;
};

// The upload dialog of the online library: shows the open project's file and title, takes
// the category, the content tag, an earlier upload to overwrite and whether the stimulus
// files are replaced, and on OK posts the project file with its parameter file
// (tempParameter.ini) as one multipart request. Made by the main window, a new one for
// every upload.
class TfrmPrjUpload : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPrjUpload(QWidget* owner);
    // The longest one of the dialog's short requests may take, and the window within which
    // its project transfers must move kTransferStallBytes; the main window sets it.
    void SetRequestBound(int ms) { requestBoundMs = ms; }
    int RequestBoundMs() const { return requestBoundMs; }
    ~TfrmPrjUpload() override;

    // The project to upload; the file and title are shown, the rest is sent unseen. What
    // comes back is the dialog's result: accepted when the service took the project.
    void SetProject(const UploadProject& value);

    // The parameter file of the upload, in the settings folder.
    static QString ParameterFilePath();
    // A request or the look-ups of the showing are under way.
    bool IsWaiting() const;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    PathLabel* ProjectFileLbl = nullptr;
    QLabel* ProjectTitleLbl = nullptr;
    // Each item carries its category's number (CategoryId) and difficulty (Difficulty).
    QComboBox* CategoryComboBox = nullptr;
    QLabel* DifficultyLbl = nullptr;
    // Each item carries its content tag's id (ContentId).
    QComboBox* ContentComboBox = nullptr;
    QComboBox* uwagakiComboBox = nullptr;
    QCheckBox* chkForceUpdate = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    static constexpr int CategoryId = Qt::UserRole;
    static constexpr int Difficulty = Qt::UserRole + 1;
    static constexpr int ContentId = Qt::UserRole;
    // What SetProject gave: the file and title are shown, the rest is sent unseen.
    UploadProject project;

    void FormShow();
    void OkBtnClick();
    void CategoryComboBoxChange();
    void uwagakiComboBoxChange();
    // Progress of the upload client: a transfer direction starts with its announced size,
    // then reports the bytes moved so far.
    void IdHTTP2WorkBegin(qint64 size);
    void IdHTTP2Work(qint64 count);
    // Uploads the project; then gets 0 when the service took it, 1 when its reply failed
    // the check (IDS_10 shown), -1 when it could not be sent (no file, no connection, a
    // reply that is no answer, cancelled) with what failed for the message's detail line.
    void ProjectFileUpolad(const QString& opKind, const QString& tmvSeq,
                           const std::function<void(int, const QString&)>& then);

    // The look-ups that fill the lists, run from the event loop once the dialog is shown.
    void SetUp();
    void SetUpFromMaster(const QString& reply);
    void SetUpFromTitles(const QString& reply);
    // Posts through the transfer; then runs with the reply's text once it has come. When none
    // came, IDS_1 tells the failure and failed, when given, runs; a cancel ends the command.
    void Post(const QString& operation, const QStringList& lines,
              std::function<void(const QString& reply)> then, std::function<void()> failed = {});
    bool WriteParameterFile(const QString& opKind, const QString& tmvSeq, qint64 projectSize);
    void Message(const char* key, int kind);

    DialogTransfer* transfer = nullptr;
    LibraryConnection connection;
    int requestBoundMs = tamvik::kWindowRequestBoundMs;
    // The records of the getTmvTitleInfo reply.
    ReplyRecordList titleInfoList;
    // The record of each overwrite candidate: item k of uwagakiComboBox (k from 1) stands
    // for record uwagakiRecords[k - 1] of titleInfoList.
    std::vector<std::int32_t> uwagakiRecords;
    // The copy of the project that the upload sends; it goes when the upload is over or
    // the dialog closes.
    std::unique_ptr<QTemporaryFile> uploadCopy;
    // Bytes per step of the progress bar, for sizes beyond its range.
    int progressShift = 0;
};
