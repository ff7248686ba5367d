// The stimulus list's commands: WAV files dropped from the desktop, insert, delete,
// clear and select all, the in-place comment edit, the drag of a stimulus number towards
// the schedule, the list's count editor, and the WAV copies of stimuli.
#include "StimulusList.h"

#include "CardUnit.h"
#include "CountEditing.h"
#include "CountEditor.h"
#include "Cproject.h"
#include "EditorShared.h"
#include "MainWindowTexts.h"
#include "PanelStatusBar.h"
#include "RunState.h"
#include "StimulusCopier.h"
#include "StringGrid.h"
#include "UiServices.h"
#include "UnplayableStimulus.h"
#include "WaveHeaderBatch.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QProgressDialog>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

namespace {

const int kFileCol = 1;
const int kCommentCol = 2;

// The files a drop takes: WAV files by their name.
bool IsWavName(const QString& path) {
    return QFileInfo(path).suffix().toLower() == QLatin1String("wav");
}

} // namespace

// The progress box of a stimulus copy: shown only once a copy has taken longer than the
// list's delay (400 ms unless set), so short copies flash nothing. It follows the copy's
// reports as they reach the window; its Cancel button asks the copy to stop.
class StimulusList::CopyProgressBox {
public:
    CopyProgressBox(QWidget* window, std::function<void()> cancel)
        : m_window(window), m_cancel(std::move(cancel)) {}
    qint64 delayMs = 400;

    void Report(qint64 copied, qint64 total) {
        if (copied == 0) {
            m_timer.start();
            Close();
            return;
        }
        if (!m_dialog && copied < total && m_timer.isValid() && m_timer.elapsed() >= delayMs) {
            m_dialog = std::make_unique<QProgressDialog>(m_window);
            m_dialog->setObjectName(QStringLiteral("dlgCopyProgress"));
            m_dialog->setWindowTitle(CProject::CopyProgressTitle);
            m_dialog->setLabelText(CProject::CopyProgressTitle);
            m_dialog->setWindowModality(Qt::WindowModal);
            // The bar is set directly: the box's own setValue runs the event loop when modal.
            m_bar = new QProgressBar(m_dialog.get());
            m_bar->setRange(0, 1000);
            m_dialog->setBar(m_bar);
            m_dialog->setAutoReset(false);
            m_dialog->setAutoClose(false);
            QObject::connect(m_dialog.get(), &QProgressDialog::canceled, m_dialog.get(),
                             [this] { m_cancel(); });
            m_dialog->show();
        }
        if (!m_dialog)
            return;
        m_bar->setValue(total > 0 ? static_cast<int>(copied * 1000 / total) : 1000);
        if (copied >= total)
            Close();
    }

    void Close() {
        if (m_dialog) {
            m_dialog->hide();
            m_dialog.release()->deleteLater(); // its Cancel may be the caller
        }
        m_bar = nullptr;
    }

private:
    QWidget* m_window;
    std::function<void()> m_cancel;
    QElapsedTimer m_timer;
    std::unique_ptr<QProgressDialog> m_dialog;
    QProgressBar* m_bar = nullptr;
};

// One drop of WAV files, or the card's new file, from the start until the last copy has
// been taken.
struct StimulusList::CopyRun {
    uint64_t number = 0; // of the runs begun
    QStringList paths;
    int next = 0; // the index of the next file in paths
    int start = 0;
    int target = 0; // the row the running copy goes to
    bool asked = false;
    bool cancelled = false;
    CProject::StimulusCopy copy;
    // What the drop's checks found of each WAV file, all read under one bound before the
    // first copy; the files the output does not play (or whose drive did not answer) are
    // told together once the drop is done.
    std::vector<WaveHeaderBatch::Result> checked;
    std::vector<CheckedFile> unplayable;
    std::optional<StatusText> status;
    // A copy for the card instead of a drop: told whether the file was taken, once the
    // run has ended.
    std::function<void(bool taken)> cardDone;
    bool cardHeld = false;
    // A WAV export instead: stimuli exportNext..exportLast (from 1) go out to exportFolder,
    // the running one to exportTarget.
    QString exportFolder;
    int exportNext = 0;
    int exportLast = 0;
    QString exportTarget;
};

StimulusList::~StimulusList() {
    // The worker stops before the project its copy goes into can go.
    if (copyRun) {
        copier->Stop();
        context.Project().DiscardStimulusCopy(copyRun->copy);
    }
}

// WAV files dropped on (col, row) of the list: each playable file goes into the first
// row from the drop row on whose file cell is empty; the list grows, after one question,
// up to the count editor's maximum. The copies run on a worker, one after the other; the
// list takes each file as its copy finishes, and the window's commands that would change
// the project or the list wait until the drop is over.
void StimulusList::DropWaveFiles(int col, int row, const QStringList& paths) {
    StringGrid* grid = asgdStimulus;
    // A save packs the copies as they are: nothing is copied into the work folder meanwhile.
    if (!grid->viewport()->acceptDrops() || copyRun || saveHeld)
        return;
    SaveUndo();
    QWidget* window = context.Window();
    window->activateWindow();
    window->raise();
    BeginCopyRun();
    copyRun->paths = paths;
    copyRun->start = std::max(col >= 1 && row >= 1 ? row : grid->Row(), grid->FixedRows());
    copyRun->status.emplace(host.StatusBar(), MainWindowTexts::Ids("IDS_276"));
    // The WAV files are checked side by side off the window thread: files from a drive
    // that stopped answering cost the drop one bound, and the window answers meanwhile.
    QStringList wavFiles;
    for (const QString& path : paths)
        if (IsWavName(path))
            wavFiles << path;
    // A drop ended meanwhile (cancelled, or the project closed) takes nothing.
    WaveHeaderBatch::Start(copyChecks, wavFiles, [this](const std::vector<WaveHeaderBatch::Result>& results) {
        copyRun->checked = results;
        DropNextFile();
    });
}

// While a copy runs, the list's commands, its count, its comments, the card and the
// window's commands that would change the project wait; the window shows that it waits.
void StimulusList::BeginCopyRun() {
    copyRun = std::make_shared<CopyRun>();
    copyRun->number = ++copyRuns;
    UpdateCount();
    copyRun->cardHeld = frmCard != nullptr && !audition.Run().cardPlaying;
    if (copyRun->cardHeld)
        frmCard->SetOwnerBusy(CommandHold::Waiting, true);
    host.ShowWaiting(true, true);
    UpdateCommands();
}

uint64_t StimulusList::CopyRunNumber() const {
    return copyRun ? copyRun->number : 0;
}

// The card's new file for row n: done hears whether it was taken, once the copy has ended.
void StimulusList::CopyForCard(int n, const QString& path, std::function<void(bool taken)> done) {
    BeginCopyRun();
    copyRun->cardDone = std::move(done);
    // The card does not ask the device, but a header that no output can play is refused
    // with its cause, as at the list's drop; it is read off the window thread.
    WaveHeaderBatch::Start(
        copyChecks, {path}, [this, n, path](const std::vector<WaveHeaderBatch::Result>& results) {
            const WaveHeaderBatch::Result& header = results.front();
            if (header.fit != WaveFileFit::Playable)
                copyRun->unplayable.push_back({QuotedFileName(path), header.fit, header.facts});
            if (header.fit != WaveFileFit::Playable || !CopyIntoRow(n, path))
                FileCopied(false, 0);
        });
}

// Starts the copy of path for row (from 1); FileCopied follows. False when the project
// cannot take the file there.
bool StimulusList::CopyIntoRow(int row, const QString& path) {
    CopyRun& run = *copyRun;
    run.target = row;
    run.copy = context.Project().PlanStimulusCopy(row - 1, path);
    if (run.copy.target.isEmpty())
        return false;
    if (run.copy.inPlace) {
        FileCopied(true, 0);
        return true;
    }
    copier->Start(
        path, run.copy.target, StimulusCopier::Target::WorkFolder,
        [this](qint64 copied, qint64 total) { copyProgress->Report(copied, total); },
        [this](bool copied, int error) { FileCopied(copied, error); });
    return true;
}

// Takes the drop's files from the next one on until one needs a copy, which then runs.
void StimulusList::DropNextFile() {
    StringGrid* grid = asgdStimulus;
    CProject& project = context.Project();
    CopyRun& run = *copyRun;
    const int count = static_cast<int>(run.paths.size());
    while (run.next < count) {
        const int i = ++run.next;
        const QString& path = run.paths.at(i - 1);
        if (!IsWavName(path))
            continue;
        CheckedFile file{QuotedFileName(path), WaveFileFit::NoAnswer, {}};
        const auto found = std::find_if(run.checked.begin(), run.checked.end(),
                                        [&](const WaveHeaderBatch::Result& r) { return r.path == path; });
        if (found != run.checked.end()) {
            file.fit = found->fit;
            file.facts = found->facts;
        }
        if (file.fit != WaveFileFit::Playable ||
            FitWaveFactsToDevice(output, file.facts) != WaveFileFit::Playable) {
            run.unplayable.push_back(file);
            continue;
        }
        const int rows = DataRows();
        int target = run.start;
        while (target <= rows && !grid->Cell(kFileCol, target).isEmpty())
            ++target;
        if (target > rows) {
            const int max = updStmNumber->Max();
            if (target > max)
                continue; // past the maximum: not registered, nothing said
            if (!run.asked) {
                if (MainWindowTexts::ShowMessage(context.Window(), "IDS_278", UiServices::Kind::Confirmation,
                                                 UiServices::Buttons::YesNo) != UiServices::Answer::Yes) {
                    EndCopyRun(false); // the status text and cursor go back; the card is not refreshed
                    return;
                }
                run.asked = true;
            }
            updStmNumber->SetPosition(target);
            project.SetStimulusCount(target);
            ResizeStimulusGrid(rows, target);
        }
        context.SetModified(true);
        stimulusUndoAvailable = true;
        run.status->Set(MainWindowTexts::Ids("IDS_279") + QString::number(i) + QLatin1Char('/') +
                        QString::number(count));
        if (CopyIntoRow(target, path))
            return;
    }
    EndCopyRun(true);
}

void StimulusList::FileCopied(bool copied, int error) {
    CopyRun& run = *copyRun;
    CProject& project = context.Project();
    copyProgress->Close();
    if (!run.exportFolder.isEmpty()) {
        // A cancel is the user's own choice: nothing to tell, and the export ends. One that
        // came after the last byte still wins: the file the export just made goes again.
        if (copied && run.cancelled)
            QFile::remove(run.exportTarget);
        else if (!copied && !run.cancelled && error != ECANCELED)
            ShowExportFailure(run.exportTarget, error);
        ExportNextFile();
        return;
    }
    // A cancel that came after the last byte still wins: the user saw the box and said stop.
    const bool taken =
        copied && !run.cancelled && !project.TakeStimulusCopy(run.target - 1, run.copy).isEmpty();
    if (!taken)
        project.DiscardStimulusCopy(run.copy);
    const QString source = run.copy.source;
    run.copy = {};
    if (run.cardDone) {
        const auto done = run.cardDone;
        EndCopyRun(false);
        done(taken);
        return;
    }
    if (taken)
        asgdStimulus->SetCell(kFileCol, run.target, FileNamePart(source));
    if (run.cancelled)
        EndCopyRun(true); // a cancelled copy ends the drop
    else
        DropNextFile();
}

void StimulusList::EndCopyRun(bool showCard) {
    const std::shared_ptr<CopyRun> run = std::move(copyRun);
    run->status.reset();
    UpdateCount();
    if (run->cardHeld && frmCard)
        frmCard->SetOwnerBusy(CommandHold::Waiting, false);
    host.ShowWaiting(false, true);
    if (!run->unplayable.empty())
        ShowUnplayable(context.Window(), output, run->unplayable);
    UpdateCommands();
    if (showCard)
        ShowCard(asgdStimulus->Row(), DataRows());
}

void StimulusList::CancelCopy() {
    if (!copyRun)
        return;
    copier->Stop();
    context.Project().DiscardStimulusCopy(copyRun->copy);
    copyRun->copy = {};
    copyProgress->Close();
    const auto cardDone = copyRun->cardDone;
    EndCopyRun(false);
    if (cardDone)
        cardDone(false);
}

namespace {

// The drag of a stimulus number out of the file column.
class StimulusGridEvents : public QObject {
public:
    StimulusGridEvents(QObject* owner, StringGrid* grid) : QObject(owner), m_grid(grid) {
        grid->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        StringGrid* grid = m_grid;
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            m_dragRow = -1;
            const QModelIndex at = grid->indexAt(mouse->position().toPoint());
            if (mouse->button() == Qt::LeftButton && at.isValid() && at.column() == kFileCol &&
                at.row() >= grid->FixedRows() && !grid->Cell(kFileCol, at.row()).isEmpty()) {
                m_dragRow = at.row();
                m_pressedAt = mouse->position().toPoint();
            }
            return false;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (m_dragRow < 0 || !(mouse->buttons() & Qt::LeftButton) ||
                (mouse->position().toPoint() - m_pressedAt).manhattanLength() <
                    QApplication::startDragDistance())
                return false;
            auto* data = new QMimeData;
            data->setData(kStimulusNumberMime, QByteArray::number(m_dragRow - grid->FixedRows() + 1));
            auto* drag = new QDrag(grid);
            drag->setMimeData(data);
            m_dragRow = -1;
            drag->exec(Qt::CopyAction);
            return true;
        }
        case QEvent::MouseButtonRelease:
            m_dragRow = -1;
            return false;
        default:
            return false;
        }
    }

private:
    StringGrid* m_grid;
    int m_dragRow = -1;
    QPoint m_pressedAt;
};

// A key on a comment cell turns the switch on, so the grid opens its editor with it; the
// arrow keys only move.
class CommentKeys : public QObject {
public:
    CommentKeys(QObject* owner, StringGrid* grid, std::function<bool()> idle)
        : QObject(owner), m_grid(grid), m_idle(std::move(idle)) {
        grid->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool arrow =
            key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
        if (!arrow && !m_grid->Editing() && m_grid->Col() == kCommentCol && m_idle())
            m_grid->SetEditing(true);
        return false;
    }

private:
    StringGrid* m_grid;
    std::function<bool()> m_idle;
};

} // namespace

// The comment editor: the snapshot is taken as it opens and the stimulus count stays put
// while it is open; a line feed (Ctrl+Enter) never goes into a comment, and Esc closes the
// editor with the text the cell had. The editing switch goes off when the edit ends.
void StimulusList::ConnectCommentEditing() {
    StringGrid* grid = asgdStimulus;
    grid->editStart = [this](int col, int row, StringGrid::EditStart& start) {
        if (col != kCommentCol || !context.EditorIdle() || copyRun)
            return false;
        SaveUndo();
        commentEditing = true;
        UpdateCount();
        start.keyFilter = [this, row](QLineEdit& editor, QKeyEvent& key) {
            const bool enter = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
            if (enter && (key.modifiers() & Qt::ControlModifier))
                return StringGrid::KeyAction::Drop;
            if (key.key() == Qt::Key_Escape) {
                const size_t index = static_cast<size_t>(row - asgdStimulus->FixedRows());
                if (index < stimulusUndo.size())
                    editor.setText(stimulusUndo[index]);
                return StringGrid::KeyAction::Commit;
            }
            return StringGrid::KeyAction::Pass;
        };
        return true;
    };
    grid->editEnd = [this](int, int, bool) {
        asgdStimulus->SetEditing(false);
        commentEditing = false;
        UpdateCount();
    };
    new CommentKeys(this, grid, [this] { return context.EditorIdle(); });
    // A double click on a comment asks the service who the user is; the rights it brings
    // back decide whether the editor opens, once the reply is in.
    connect(grid, &StringGrid::cellDoubleClicked, this, [this, grid](int col, int row) {
        if (col != kCommentCol || row < grid->FixedRows() || !context.EditorIdle() || grid->Editing())
            return;
        login.AuthenticateUser();
        login.AfterLogin([this, grid, col, row] {
            if (!login.FullUser() || !context.EditorIdle() || row >= grid->RowCount())
                return;
            grid->SetEditing(true);
            grid->setCurrentIndex(grid->model()->index(row, col));
            grid->edit(grid->model()->index(row, col));
        });
    });
    // A comment edited in place reaches the project at once.
    connect(grid, &StringGrid::cellEdited, this, [this](int col, int row) {
        CStimuli* stimuli = context.Project().GetStimuli();
        if (col != kCommentCol || row < 1 || row > stimuli->GetCount())
            return;
        (*stimuli)[row - 1].comment = asgdStimulus->Cell(col, row);
        context.SetModified(true);
        stimulusUndoAvailable = true;
    });
}

void StimulusList::InsertRow() {
    const int position = updStmNumber->Position();
    // The list never grows past what its count editor can show.
    if (position >= updStmNumber->Max())
        return;
    const int index = asgdStimulus->Row() - asgdStimulus->FixedRows();
    StoreStimulusComments();
    if (!context.Project().GetStimuli()->Insert(index))
        return;
    ResizeStimulusGrid(position, position + 1);
    updStmNumber->SetPosition(position + 1);
    ShowStimulusList();
    context.SetModified(true);
    stimulusUndoAvailable = false;
}

void StimulusList::DeleteRow() {
    if (context.Project().GetStimuli()->GetCount() <= 1) {
        MainWindowTexts::ShowMessage(context.Window(), "IDS_317", UiServices::Kind::Warning);
        return;
    }
    const int position = updStmNumber->Position();
    const int index = asgdStimulus->Row() - asgdStimulus->FixedRows();
    StoreStimulusComments();
    if (!context.Project().DeleteStimulus(index))
        return;
    ResizeStimulusGrid(position, position - 1);
    updStmNumber->SetPosition(position - 1);
    ShowStimulusList();
    context.SetModified(true);
    stimulusUndoAvailable = false;
}

void StimulusList::ClearSelection() {
    StringGrid* grid = asgdStimulus;
    const QRect selection = grid->Selection();
    SaveUndo();
    stimulusUndoAvailable = true;
    {
        StatusText status(host.StatusBar(), MainWindowTexts::Ids("IDS_415"));
        CProject& project = context.Project();
        CStimuli* stimuli = project.GetStimuli();
        for (int r = selection.top(); r <= selection.bottom(); ++r) {
            const int index = r - grid->FixedRows();
            for (int c = selection.left(); c <= selection.right(); ++c) {
                if (index >= 0 && index < stimuli->GetCount()) {
                    if (c == kFileCol) {
                        project.SetStimulusFile(index, QString(), true);
                        (*stimuli)[index].comment = grid->Cell(kCommentCol, r); // the comment survives
                        stimulusUndoAvailable = false;                          // a removal is not undone
                    } else if (c == kCommentCol) {
                        (*stimuli)[index].comment.clear();
                    }
                }
                if (c >= grid->FixedCols())
                    grid->SetCell(c, r, QString());
            }
        }
    }
    context.SetModified(true);
    ShowCard(grid->Row(), DataRows());
}

void StimulusList::SelectAll() {
    StringGrid* grid = asgdStimulus;
    if (DataRows() > 0)
        grid->SetSelection(QRect(QPoint(grid->FixedCols(), grid->FixedRows()),
                                 QPoint(grid->ColCount() - 1, grid->RowCount() - 1)));
}

// The count editor: an arrow click or a typed count with Enter resizes the list and the
// project's stimuli at once; the card follows.
void StimulusList::ConnectCount() {
    GuardCountEditor(updStmNumber, edtStmNumber, [this](int value) { ShowCard(CurrentStimulus(), value); });
    ConnectCountMember(context.Window(), {updStmNumber, edtStmNumber,
                                          [this](int position, int value) {
                                              ResizeStimulusGrid(position, value);
                                              updStmNumber->SetPosition(value);
                                              context.Project().SetStimulusCount(value);
                                              ShowCard(CurrentStimulus(), value);
                                          },
                                          [this](int before, bool) {
                                              const int count = updStmNumber->Position();
                                              context.Project().SetStimulusCount(count);
                                              ResizeStimulusGrid(before, count);
                                              ShowCard(CurrentStimulus(), count);
                                          }});
}

void StimulusList::ConnectCommands() {
    StringGrid* grid = asgdStimulus;
    copier = new StimulusCopier(this);
    copyProgress = std::make_shared<CopyProgressBox>(context.Window(), [this] {
        if (copyRun)
            copyRun->cancelled = true;
        copier->Cancel();
        copyProgress->Close();
    });
    // WAV files from the desktop go onto a data cell of the file column.
    grid->acceptsDrag = [](const QMimeData& data) { return data.hasUrls(); };
    grid->dragOver = [this, grid](int col, int row, const QMimeData&) {
        return !copyRun && !saveHeld && col == kFileCol && row >= grid->FixedRows();
    };
    grid->dragDrop = [this](int col, int row, const QMimeData& data) {
        QStringList paths;
        for (const QUrl& url : data.urls())
            if (url.isLocalFile())
                paths << url.toLocalFile();
        DropWaveFiles(col, row, paths);
    };
    new StimulusGridEvents(this, grid);
    ConnectCommentEditing();
    // No comment edit starts while something plays.
    grid->canEditCell = [this](int col, int) {
        return col == kCommentCol && context.EditorIdle() && !copyRun;
    };
    ConnectCount();

    QWidget* window = context.Window();
    connect(actStmListListen, &QAction::triggered, this, [this] { actStmListListenExecute(); });
    connect(actStmListInsRow, &QAction::triggered, this, [this] { InsertRow(); });
    connect(actStmListDelRow, &QAction::triggered, this, [this] { DeleteRow(); });
    connect(actStmListClear, &QAction::triggered, this, [this] { ClearSelection(); });
    connect(actStmListSelectAll, &QAction::triggered, this, [this] { SelectAll(); });
    connect(actStmListExportWav, &QAction::triggered, this, [this] { actStmListExportWavExecute(); });
    actStmListClear->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Delete));
    actStmListSelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    for (QAction* a : {actStmListClear, actStmListSelectAll}) {
        a->setShortcutContext(Qt::WindowShortcut);
        window->addAction(a);
    }

    connect(grid, &StringGrid::currentCellChanged, this, [this, grid](int, int row) {
        if (row >= grid->FixedRows())
            ShowCard(row, DataRows());
    });
    // A click on a heading moves no current cell; the grid reports it all the same.
    connect(grid, &StringGrid::cellClicked, this, [this, grid](int col, int row) {
        if (row < grid->FixedRows() || col < grid->FixedCols())
            ShowCard(grid->Row(), DataRows());
    });

    // The popup opens only while nothing plays; it notes the sequencer's state as it opens.
    connect(grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (context.EditorIdle())
            popStmMenu->popup(asgdStimulus->viewport()->mapToGlobal(at));
    });
    connect(popStmMenu, &QMenu::aboutToShow, this, [this] { popStmMenuPopup(); });

    // The commands follow the selection (the window tells of the keyboard's moves).
    connect(grid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { UpdateCommands(); });
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateCommands(); });
    ConnectCard();
}

void StimulusList::ExportWavFiles(int first, int last) {
    if (copyRun)
        return;
    const QString projectPath = context.Project().GetFileName();
    const QString folder = UiServices::Get().FolderName(context.Window(), MainWindowTexts::Ids("IDS_301"),
                                                        exportFolder.Offered(projectPath));
    if (folder.isEmpty())
        return;
    exportFolder.ChoseFolder(folder, projectPath);
    // The copies run on the worker as a drop's do, with the same progress box and Cancel.
    BeginCopyRun();
    copyRun->exportFolder = folder;
    copyRun->exportNext = std::max(first, 1);
    copyRun->exportLast = last;
    ExportNextFile();
}

// Starts the copy of the next stimulus of the export that has a file; the export ends after
// the last one or a cancel.
void StimulusList::ExportNextFile() {
    CopyRun& run = *copyRun;
    CProject& project = context.Project();
    CStimuli* stimuli = project.GetStimuli();
    while (!run.cancelled && run.exportNext <= run.exportLast && run.exportNext <= stimuli->GetCount()) {
        const CStimulus& stimulus = (*stimuli)[run.exportNext - 1];
        ++run.exportNext;
        if (stimulus.fileName.isEmpty())
            continue;
        const QString name = FileNamePart(stimulus.orgFileName);
        run.exportTarget = QDir(run.exportFolder).filePath(name);
        // A name from another system's archive never reaches outside the work folder.
        const bool plainNames = FileNamePart(stimulus.fileName) == stimulus.fileName &&
                                stimulus.fileName != QLatin1String("..") && !name.isEmpty() &&
                                name != QLatin1String("..") && name != QLatin1String(".");
        if (!plainNames) {
            ShowExportFailure(run.exportTarget, EINVAL);
            continue;
        }
        // The copy would end on the existing file anyway: say so before copying it all.
        if (QFileInfo(run.exportTarget).exists() || QFileInfo(run.exportTarget).isSymLink()) {
            ShowExportFailure(run.exportTarget, EEXIST);
            continue;
        }
        copier->Start(
            project.GetWorkFolder() + stimulus.fileName, run.exportTarget, StimulusCopier::Target::UserFolder,
            [this](qint64 copied, qint64 total) { copyProgress->Report(copied, total); },
            [this](bool copied, int error) { FileCopied(copied, error); });
        return;
    }
    EndCopyRun(false);
}

void StimulusList::ShowExportFailure(const QString& target, int error) {
    MainWindowTexts::ShowMessage(context.Window(), "IDS_302",
                                 QDir::toNativeSeparators(target) + QStringLiteral(": ") +
                                     QString::fromLocal8Bit(std::strerror(error)),
                                 UiServices::Kind::Error);
}

void StimulusList::actStmListExportWavExecute() {
    const QRect selection = asgdStimulus->Selection();
    ExportWavFiles(selection.top(), selection.bottom());
}

void StimulusList::SetCopyProgressDelay(int ms) {
    copyProgress->delayMs = ms;
}
