/*
 * Runs the upload dialog of the online library. On showing it removes any leftover parameter file
 * and loads the connection. When a login is stored, it chains three look-ups (categories, content
 * tags, earlier uploads of this project) that fill the lists. Choosing an earlier upload
 * preselects its category and content tag. OK checks the project's texts, asks for confirmation,
 * looks the project up with getTmvInfo, and uploads with op kind 2 and the stored TMV_SEQ or with
 * op kind 1 and 0. The upload writes the parameter file, copies the project to a temporary file
 * and posts both to setProjectInfo, driving the progress bar.
 */
#include "PrjUploadUnit.h"

#include "AtomicFile.h"
#include "DialogParts.h"
#include "DialogTransfer.h"
#include "FormParts.h"
#include "OptionIni.h"
#include "PathLabel.h"
#include "ServiceForm.h"
#include "UiServices.h"
#include "WindowTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryFile>
#include <QVBoxLayout>
#include <memory>

namespace {

const QString kWindow = QStringLiteral("TfrmPrjUpload");

constexpr int kTimeoutMs = 1080000;

// Puts '&' before each '=' of a free-text value written to the key=value parameter file; for
// example "a=b" becomes "a&=b". Only the title, file name and explanation pass through it.
QString EscapeEquals(QString value) {
    return value.replace(QLatin1Char('='), QStringLiteral("&="));
}

// The parameter file holds the user's password, so it is removed both when the dialog shows and
// when it closes. Removal happens only when a path is known and CreateSettingsFolder reports
// success.
void DeleteParameterFile() {
    const QString path = TfrmPrjUpload::ParameterFilePath();
    if (!path.isEmpty() && CreateSettingsFolder())
        QFile::remove(path);
}

} // namespace

// Every child gets an object name because relabelling looks its text up by that name under
// kWindow. The progress bar stays hidden until IdHTTP2WorkBegin shows it.
TfrmPrjUpload::TfrmPrjUpload(QWidget* owner) : QDialog(owner), transfer(new DialogTransfer(this)) {
    setObjectName(QStringLiteral("frmPrjUpload"));
    resize(560, 320);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    ProjectFileLbl = Named(new PathLabel(this), "ProjectFileLbl");
    ProjectTitleLbl = Named(new QLabel(this), "ProjectTitleLbl");
    CategoryComboBox = MakeList(this, "CategoryComboBox");
    DifficultyLbl = Named(new QLabel(this), "DifficultyLbl");
    ContentComboBox = MakeList(this, "ContentComboBox");
    uwagakiComboBox = MakeList(this, "uwagakiComboBox");
    chkForceUpdate = Named(new QCheckBox(this), "chkForceUpdate");
    form->addRow(LabelFor(ProjectFileLbl), ProjectFileLbl);
    form->addRow(LabelFor(ProjectTitleLbl), ProjectTitleLbl);
    form->addRow(LabelFor(CategoryComboBox), CategoryComboBox);
    form->addRow(LabelFor(DifficultyLbl), DifficultyLbl);
    form->addRow(LabelFor(ContentComboBox), ContentComboBox);
    form->addRow(LabelFor(uwagakiComboBox), uwagakiComboBox);
    form->addRow(chkForceUpdate);
    layout->addLayout(form);
    ProgressBar1 = Named(new QProgressBar(this), "ProgressBar1");
    ProgressBar1->hide();
    layout->addWidget(ProgressBar1);

    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    layout->addLayout(MakeOkCancelRow(this, QString(), QString(), ok, cancel));
    OkBtn = Named(ok, "OkBtn");
    CancelBtn = Named(cancel, "CancelBtn");

    connect(OkBtn, &QPushButton::clicked, this, &TfrmPrjUpload::OkBtnClick);
    // Cancel goes through reject, which ends in done, so the pending reply, the copy and the
    // parameter file are dropped there.
    connect(CancelBtn, &QPushButton::clicked, this, &TfrmPrjUpload::reject);
    // QComboBox::activated fires only on a user's choice, not on setCurrentIndex, so code that
    // changes the selection calls these handlers itself.
    connect(CategoryComboBox, &QComboBox::activated, this, &TfrmPrjUpload::CategoryComboBoxChange);
    connect(uwagakiComboBox, &QComboBox::activated, this, &TfrmPrjUpload::uwagakiComboBoxChange);

    KeepRelabelled(this, [this] { RelabelChildren(this, kWindow); });
}

TfrmPrjUpload::~TfrmPrjUpload() = default;

void TfrmPrjUpload::SetProject(const UploadProject& value) {
    project = value;
    ProjectFileLbl->SetPath(value.fileName);
    ProjectTitleLbl->setText(value.title);
}

// Empty when SettingsFolderPath gives no folder; the file name is appended with no separator
// added.
QString TfrmPrjUpload::ParameterFilePath() {
    const QString folder = SettingsFolderPath();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("tempParameter.ini");
}

void TfrmPrjUpload::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Runs after the base show event, so the dialog is on screen before its look-ups start.
    FormShow();
}

void TfrmPrjUpload::Message(const char* key, int kind) {
    UiServices::Get().Message(this, kWindow, QString::fromLatin1(key), static_cast<UiServices::Kind>(kind));
}

bool TfrmPrjUpload::IsWaiting() const {
    return transfer->Busy();
}

void TfrmPrjUpload::done(int result) {
    // Cancel, Escape and a close end the command under way: its reply is dropped.
    transfer->EndShowing();
    // Destroying the QTemporaryFile removes the project copy if an upload was still under way.
    uploadCopy.reset();
    DeleteParameterFile();
    DropFocus(this);
    QDialog::done(result);
}

// Every show starts with OK enabled. Without a stored login, IDS_10 is shown, OK is disabled and
// no look-up is posted. SetUp is handed to the transfer instead of being called here.
void TfrmPrjUpload::FormShow() {
    DeleteParameterFile();
    OkBtn->setEnabled(true);
    // requestBoundMs is read here, so SetRequestBound only takes effect when called before the
    // dialog is shown.
    connection = LibraryConnection::Load(kTimeoutMs, requestBoundMs);
    if (!connection.HasLogin()) {
        Message("IDS_10", static_cast<int>(UiServices::Kind::Error));
        OkBtn->setEnabled(false);
        return;
    }
    transfer->SetUpAfterShowing([this] { SetUp(); });
}

void TfrmPrjUpload::Post(const QString& operation, const QStringList& lines,
                         std::function<void(const QString& reply)> then, std::function<void()> failed) {
    // then and failed are moved into the reply handler, which runs after this call has returned.
    PostLibraryForm(*transfer, connection, operation, lines, {CancelBtn},
                    [this, then = std::move(then), failed = std::move(failed)](const LibraryReply& reply) {
                        if (reply.ok)
                            return then(reply.text);
                        if (reply.cancelled) // a cancel is no failure
                            return;
                        UiServices::Get().Message(this, kWindow, QStringLiteral("IDS_1"), reply.detail,
                                                  UiServices::Kind::Error);
                        if (failed)
                            failed();
                    });
}

// Each request is posted from the previous one's reply: searchCategoryList with empty name and
// level filters, then getMasterInfo, then getTmvTitleInfo. A failed category list leaves the
// dialog open after IDS_1; a failure in either later step closes it.
void TfrmPrjUpload::SetUp() {
    QStringList lines = connection.CredentialLines();
    lines << FormLine(QStringLiteral("CATEGORY_NAME"), QString())
          << FormLine(QStringLiteral("CTGR_LEVEL"), QString());
    Post(QStringLiteral("searchCategoryList"), lines, [this](const QString& reply) {
        CategoryComboBox->clear();
        ReplyRecordList records;
        ParseRecordListText(reply, records);
        for (const auto& [index, record] : records) {
            // One record passing ReplyTestA stops the fill with IDS_10 and OK disabled, and the
            // two later look-ups are never posted.
            if (ReplyTestA(record)) {
                Message("IDS_10", static_cast<int>(UiServices::Kind::Error));
                OkBtn->setEnabled(false);
                return;
            }
            CategoryComboBox->addItem(ReplyValue(record, QStringLiteral("CATEGORY_NAME")));
            // The category's CATEGORY_SEQ and CTGR_LEVEL go under the CategoryId and Difficulty
            // roles. They are read back when an earlier upload is chosen, when the difficulty is
            // shown and when the parameter file is written.
            const int item = CategoryComboBox->count() - 1;
            CategoryComboBox->setItemData(item, ReplyValue(record, QStringLiteral("CATEGORY_SEQ")),
                                          CategoryId);
            CategoryComboBox->setItemData(item, ReplyValue(record, QStringLiteral("CTGR_LEVEL")), Difficulty);
        }
        // Shared by both later look-ups: their failure rejects the dialog, so done also drops the
        // parameter file.
        const auto failed = [this] { QDialog::reject(); };
        Post(
            QStringLiteral("getMasterInfo"), connection.CredentialLines(),
            [this, failed](const QString& master) {
                SetUpFromMaster(master);
                QStringList titleLines = connection.CredentialLines();
                // The title and the full file name are the only filters given; the level, category
                // and tag are sent empty.
                titleLines << FormLine(QStringLiteral("TMV_TITLE"), ReplacePlusForService(project.title))
                           << FormLine(QStringLiteral("CTGR_LEVEL"), QString())
                           << FormLine(QStringLiteral("CATEGORY_SEQ"), QString())
                           << FormLine(QStringLiteral("TAG1_ID"), QString())
                           << FormLine(QStringLiteral("TMV_NAME"), ReplacePlusForService(project.fileName));
                Post(
                    QStringLiteral("getTmvTitleInfo"), titleLines,
                    [this](const QString& titles) { SetUpFromTitles(titles); }, failed);
            },
            failed);
    });
}

// Content items carry TAG_DETAIL_ID as addItem's user data, which is Qt::UserRole, the same role
// as ContentId. The overwrite list is reset to its item 0, which everywhere means no earlier
// upload.
void TfrmPrjUpload::SetUpFromMaster(const QString& reply) {
    ReplyRecordList records;
    ContentComboBox->clear();
    ParseRecordListText(reply, records);
    for (const auto& [index, record] : records)
        ContentComboBox->addItem(ReplyValue(record, QStringLiteral("TAG_NAME_JP")),
                                 ReplyValue(record, QStringLiteral("TAG_DETAIL_ID")));

    uwagakiComboBox->clear();
    uwagakiComboBox->setEnabled(true);
    uwagakiComboBox->addItem(TableText(kWindow, QStringLiteral("IDS_12")));
    uwagakiComboBox->setCurrentIndex(0);
    uwagakiRecords.clear();
}

// Items from 1 on are the records passing ReplyTestC, each with its titleInfoList key in
// uwagakiRecords. For example, with keys 3 and 7 passing, item 2 stands for key 7. If none pass,
// only item 0 remains and the list is disabled.
void TfrmPrjUpload::SetUpFromTitles(const QString& reply) {
    ParseRecordListText(reply, titleInfoList);
    // Only the name without its folder is compared with TMV_NAME.
    const QString fileName = QFileInfo(project.fileName).fileName();
    for (const auto& [index, record] : titleInfoList) {
        if (!ReplyTestC(record))
            continue;
        const QString name = ReplyValue(record, QStringLiteral("TMV_NAME"));
        uwagakiComboBox->addItem(name);
        uwagakiRecords.push_back(index);
        // The project's own earlier upload is the overwrite target, fixed.
        if (name == fileName) {
            uwagakiComboBox->setCurrentIndex(uwagakiComboBox->count() - 1);
            uwagakiComboBox->setEnabled(false);
        }
    }
    if (uwagakiComboBox->count() == 1)
        uwagakiComboBox->setEnabled(false);
    // Applies the selection made above, since setCurrentIndex does not emit activated.
    uwagakiComboBoxChange();
}

// Item k from 1 picks record uwagakiRecords[k - 1]. findData gives -1, meaning no selection, when
// the record's id is not listed. A missing or empty record changes nothing. Item 0, or an index
// past the records, clears both lists and the difficulty, so OK then warns until the user picks
// them.
void TfrmPrjUpload::uwagakiComboBoxChange() {
    const int item = uwagakiComboBox->currentIndex();
    if (item > 0 && static_cast<size_t>(item) <= uwagakiRecords.size()) {
        const auto found = titleInfoList.find(uwagakiRecords[static_cast<size_t>(item - 1)]);
        if (found != titleInfoList.end() && !found->second.empty()) {
            const ReplyRecord& record = found->second;
            CategoryComboBox->setCurrentIndex(
                CategoryComboBox->findData(ReplyValue(record, QStringLiteral("CATEGORY_SEQ")), CategoryId));
            ContentComboBox->setCurrentIndex(
                ContentComboBox->findData(ReplyValue(record, QStringLiteral("TAG1_ID")), ContentId));
            CategoryComboBoxChange();
        }
        return;
    }
    for (QComboBox* box : {CategoryComboBox, ContentComboBox})
        box->setCurrentIndex(-1);
    DifficultyLbl->clear();
}

void TfrmPrjUpload::CategoryComboBoxChange() {
    // With no category selected, currentData is invalid and the label becomes empty.
    DifficultyLbl->setText(CategoryComboBox->currentData(Difficulty).toString());
}

void TfrmPrjUpload::OkBtnClick() {
    // The checks run in this order and the first that fails warns and stops: empty title, no
    // category, no content, a title over 100 characters, an explanation over 500, any caption over
    // 100.
    const auto warn = [this](const char* key) { Message(key, static_cast<int>(UiServices::Kind::Warning)); };
    const QString title = project.title;
    if (title.isEmpty())
        return warn("IDS_2");
    if (CategoryComboBox->currentIndex() < 0)
        return warn("IDS_3");
    if (ContentComboBox->currentIndex() < 0)
        return warn("IDS_4");
    if (title.size() > 100)
        return warn("IDS_5");
    if (project.explanation.size() > 500)
        return warn("IDS_6");
    for (const QString& caption : project.buttonCaptions)
        if (caption.size() > 100)
            return warn("IDS_7");
    if (UiServices::Get().Message(this, kWindow, QStringLiteral("IDS_8"), UiServices::Kind::Confirmation,
                                  UiServices::Buttons::OkCancel) != UiServices::Answer::Ok)
        return;

    // OK stays disabled while the requests run; the reply handlers below re-enable it on every
    // outcome but acceptance.
    OkBtn->setEnabled(false);
    // The detail line says what failed: the address and its cause, or the local step.
    const auto failed = [this](const QString& detail) {
        UiServices::Get().Message(this, kWindow, QStringLiteral("IDS_11"), detail, UiServices::Kind::Error);
        OkBtn->setEnabled(true);
    };
    // Item 0 means a new upload, so the look-up names the project's file; otherwise it names the
    // chosen earlier upload.
    const int candidate = uwagakiComboBox->currentIndex();
    QStringList lines = connection.CredentialLines();
    lines << FormLine(QStringLiteral("TMV_TITLE"), title) << FormLine(QStringLiteral("TMV_SEQ"), QString())
          << FormLine(QStringLiteral("CATEGORY_SEQ"), CategoryComboBox->currentData(CategoryId).toString())
          << FormLine(
                 QStringLiteral("TMV_NAME"),
                 ReplacePlusForService(candidate > 0 ? uwagakiComboBox->currentText() : project.fileName));
    // The look-up may take as long as the post (its time-out is the same): Cancel and
    // Escape stop it, and a stopped look-up uploads nothing.
    PostLibraryForm(*transfer, connection, QStringLiteral("getTmvInfo"), lines, {CancelBtn},
                    [this, candidate, failed](const LibraryReply& reply) {
                        if (reply.cancelled) // a stop is no failure: nothing is uploaded
                            return OkBtn->setEnabled(true);
                        if (!reply.ok)
                            return failed(reply.detail);
                        // getTmvInfo answers with a single key/value record.
                        const ReplyRecord stored = ParseKeyValueText(reply.text);
                        // Maps ProjectFileUpolad's result: -1 shows the detail, 0 shows IDS_9 and
                        // accepts, and 1 only re-enables OK because IDS_10 was already shown.
                        const auto uploaded = [this, failed](int result, const QString& detail) {
                            if (result < 0)
                                return failed(detail);
                            if (result == 0) {
                                Message("IDS_9", static_cast<int>(UiServices::Kind::Information));
                                accept();
                                return;
                            }
                            OkBtn->setEnabled(true);
                        };
                        // Op kind 2 needs both a stored record passing ReplyTestC2 and a chosen
                        // earlier upload. Otherwise kind 1 with sequence 0 is sent, even when a
                        // choice was made that the look-up does not confirm.
                        if (ReplyTestC2(stored) && candidate > 0) {
                            // The overwrite names the stored project by the number the look-up
                            // gave: without one it would land nowhere.
                            QString noNumber;
                            // On failure noNumber holds what is wrong with the reply; it becomes
                            // the detail after the service address.
                            if (!ReplyGivesNumber(reply.text, QStringLiteral("TMV_SEQ"), noNumber))
                                return failed(connection.serviceUrl + QStringLiteral("getTmvInfo: ") +
                                              noNumber);
                            ProjectFileUpolad(QStringLiteral("2"),
                                              ReplyValue(stored, QStringLiteral("TMV_SEQ")), uploaded);
                        } else
                            ProjectFileUpolad(QStringLiteral("1"), QStringLiteral("0"), uploaded);
                    });
}

// Captions are joined into one value; for example, {"Yes", "No"} gives
// "BTN_ID:1,BTN_CAP_NAME:Yes;BTN_ID:2,BTN_CAP_NAME:No;".
bool TfrmPrjUpload::WriteParameterFile(const QString& opKind, const QString& tmvSeq, qint64 projectSize) {
    QString captions;
    for (int i = 0; i < project.buttonCaptions.size(); ++i)
        captions += QStringLiteral("BTN_ID:%1,BTN_CAP_NAME:").arg(i + 1) + project.buttonCaptions.at(i) +
                    QLatin1Char(';');
    const std::pair<const char*, QString> keys[] = {
        {"USER_ID", connection.userId},
        {"USER_PWD", connection.userPassword},
        {"OP_KBN", opKind},
        {"TMV_SEQ", tmvSeq},
        {"PROJECT_TITLE", EscapeEquals(project.title)},
        {"CATEGORY_SEQ", CategoryComboBox->currentData(CategoryId).toString()},
        {"CATEGORY_NAME", CategoryComboBox->currentText()},
        {"PROJECT_NAME", EscapeEquals(project.fileName)},
        {"TEACHING_TEXT", EscapeEquals(project.explanation)},
        {"BUTTON_NUM", project.buttonCount},
        {"TMV_SIZE", QString::number(projectSize)},
        {"BUTTON_CAP_LIST", captions},
        {"TAG1_ID", ContentComboBox->currentData(ContentId).toString()},
        {"STIMFILE_FORCE_UPDATE_FLG",
         chkForceUpdate->isChecked() ? QStringLiteral("1") : QStringLiteral("0")},
    };
    // One [Parameter] section, one key=value line per entry in the order of keys, CRLF line ends,
    // and a closing blank line.
    QString text = QStringLiteral("[Parameter]\r\n");
    for (const auto& [key, value] : keys)
        text += QLatin1String(key) + QLatin1Char('=') + value + QStringLiteral("\r\n");
    text += QStringLiteral("\r\n");
    // The file holds the password: its owner alone may read it.
    const QString path = ParameterFilePath();
    // The result is false with no path, no settings folder or a failed write. Otherwise it is the
    // result of setPermissions, which repeats the owner-only access given to the write.
    if (path.isEmpty() || !CreateSettingsFolder() ||
        !tamvik::WriteFileAtomically(path, QByteArray("\xEF\xBB\xBF") + text.toUtf8(), 0600))
        return false;
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

void TfrmPrjUpload::ProjectFileUpolad(const QString& opKind, const QString& tmvSeq,
                                      const std::function<void(int, const QString&)>& then) {
    // The project is opened only to prove it can be read and to take its size for TMV_SIZE. Every
    // local failure answers then(-1, detail) before anything is sent.
    const QString projectPath = project.fileName;
    QFile project(projectPath);
    if (projectPath.isEmpty() || !project.open(QIODevice::ReadOnly))
        return then(-1, projectPath + QStringLiteral(": ") + project.errorString());
    const qint64 size = project.size();
    project.close();
    if (!WriteParameterFile(opKind, tmvSeq, size))
        return then(-1, ParameterFilePath() + QStringLiteral(": cannot be written"));
    // The service receives a copy, so a save during the upload cannot tear the file.
    uploadCopy = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/TAMXXXXXX"));
    QTemporaryFile* copy = uploadCopy.get();
    bool copied = copy->open();
    if (copied) {
        copy->close();
        // Opening the temporary file only reserves a unique name from the XXXXXX pattern. The file
        // is then removed because QFile::copy does not overwrite an existing file.
        QFile::remove(copy->fileName());
        copied = QFile::copy(projectPath, copy->fileName());
    }
    if (!copied) {
        uploadCopy.reset();
        return then(-1, QDir::tempPath() + QStringLiteral(": cannot hold a copy of ") + projectPath);
    }
    const std::vector<tamvik::ServiceFilePart> parts{
        {QStringLiteral("PROJECT_FILE"), copy->fileName(), copy->fileName(),
         QStringLiteral("application/octet-stream")},
        {QStringLiteral("PROJECT_INFO"), ParameterFilePath(), ParameterFilePath(), QString()},
    };
    // Both parts go to setProjectInfo as one multipart post, and CancelBtn can stop it.
    const QString url = connection.serviceUrl + QStringLiteral("setProjectInfo");
    transfer->Send(
        connection.transferOptions,
        [url, parts](tamvik::ServiceClient& client) { return client.PostMultipart(url, parts); },
        [this, then, url](const tamvik::ServiceResult& reply) {
            // The copy is deleted as soon as any reply arrives.
            uploadCopy.reset();
            tamvik::ServiceResult result = reply;
            // A reply without the service's record is no word that the project was kept.
            if (!RequireServiceReply(result, url))
                return then(-1, url + QStringLiteral(": ") + result.error);
            // A reply record passing ReplyTestA is reported as a warning with IDS_10 and yields 1,
            // not -1.
            if (ReplyTestA(ParseKeyValueText(ServiceReplyText(result.body)))) {
                Message("IDS_10", static_cast<int>(UiServices::Kind::Warning));
                return then(1, QString());
            }
            then(0, QString());
        },
        {CancelBtn},
        [this, uploading = false, downloading = false](const tamvik::ServiceProgress& p) mutable {
            if (!uploading && p.uploadTotal > 0) {
                uploading = true;
                IdHTTP2WorkBegin(p.uploadTotal);
            }
            if (uploading && !downloading)
                IdHTTP2Work(p.uploaded);
            if (!downloading && p.downloaded > 0) {
                downloading = true;
                IdHTTP2WorkBegin(p.downloadTotal);
            }
            if (downloading)
                IdHTTP2Work(p.downloaded);
        });
}

// Finds the smallest right shift that brings size within int range, so the bar counts in steps of
// 2^shift bytes. For example, 5368709120 needs shift 2, giving a range of 1342177280.
void TfrmPrjUpload::IdHTTP2WorkBegin(qint64 size) {
    progressShift = 0;
    while ((size >> progressShift) > std::numeric_limits<int>::max())
        ++progressShift;
    ProgressBar1->setRange(0, static_cast<int>(size >> progressShift));
    ProgressBar1->setValue(0);
    ProgressBar1->show();
}

void TfrmPrjUpload::IdHTTP2Work(qint64 count) {
    // Uses the same shift as the range, so the value and the maximum stay in proportion.
    ProgressBar1->setValue(static_cast<int>(count >> progressShift));
}
