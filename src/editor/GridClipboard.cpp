// Cut, copy and paste of the stimulus list and the schedule grid through the system
// clipboard as tab-separated text, and the commands' actions, menu items and shortcuts.
#include "GridClipboard.h"
#include "ActionLink.h"
#include "EditorShared.h"
#include "MainWindowTexts.h"
#include "Named.h"
#include "ScheduleCellRules.h"
#include "ScheduleEditor.h"
#include "StimulusList.h"
#include "StringGrid.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QUuid>
#include <functional>

namespace {

const int kCommentCol = 2;

// Our own cells on the clipboard carry this type, its data the token of this process: the
// window system does not always say who owns the clipboard, and another process (another
// copy of the program too) puts other data there.
const QString kOwnCellsMime = QStringLiteral("application/x-tamvik-grid-cells");

const QByteArray& ProcessToken() {
    static const QByteArray token = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    return token;
}

const QMimeData* ClipboardData() {
    return QGuiApplication::clipboard()->mimeData();
}

bool ClipboardIsOurs() {
    const QMimeData* data = ClipboardData();
    return data && data->data(kOwnCellsMime) == ProcessToken();
}

bool ClipboardHasText() {
    const QMimeData* data = ClipboardData();
    return data && data->hasText();
}

// Rows at CR LF, CR or LF; a final line break adds no empty row.
QStringList SplitRows(const QString& text) {
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList rows = text.split(lineBreak);
    if (rows.size() > 1 && rows.last().isEmpty())
        rows.removeLast();
    return rows;
}

bool WithinCommentColumn(const StringGrid* grid) {
    const QRect s = grid->Selection();
    return s.left() == kCommentCol && s.right() == kCommentCol;
}

} // namespace

StringGrid* GridClipboard::ScheduleGrid() const {
    return schedule.Grid();
}

// ---- copy and cut ---------------------------------------------------------------------

void GridClipboard::Copy(bool stimulus) {
    StringGrid* grid = stimulus ? stimuli.Grid() : ScheduleGrid();
    const QRect s = grid->Selection();
    copySelection = s;
    copied = stimulus ? Source::Stimuli : Source::Schedule;
    QStringList rows;
    for (int r = s.top(); r <= s.bottom(); ++r) {
        if (stimulus) {
            rows << grid->Cell(s.right(), r);
            continue;
        }
        QStringList cells;
        for (int c = s.left(); c <= s.right(); ++c)
            cells << grid->Cell(c, r);
        rows << cells.join(QLatin1Char('\t'));
    }
    auto* data = new QMimeData;
    data->setText(rows.join(QStringLiteral("\r\n")));
    data->setData(kOwnCellsMime, ProcessToken());
    QGuiApplication::clipboard()->setMimeData(data);
    emit EditorStateChanged();
}

// The comments changed by a command: the project and the card follow them at once.
void GridClipboard::StimuliChanged() {
    StringGrid* grid = stimuli.Grid();
    stimuli.StoreStimulusComments();
    context.SetModified(true);
    stimuli.SetUndoAvailable(true);
    stimuli.ShowCard(grid->Row(), grid->RowCount() - grid->FixedRows());
    emit EditorStateChanged();
}

void GridClipboard::CutStimuli() {
    Copy(true);
    StringGrid* grid = stimuli.Grid();
    stimuli.SaveUndo();
    const QRect s = grid->Selection();
    for (int r = std::max(s.top(), grid->FixedRows()); r <= s.bottom(); ++r)
        grid->SetCell(kCommentCol, r, QString());
    StimuliChanged();
}

void GridClipboard::CutSchedule() {
    StringGrid* grid = ScheduleGrid();
    schedule.SaveUndo();
    Copy(false);
    const QRect s = grid->Selection();
    for (int c = std::max(s.left(), grid->FixedCols()); c <= s.right(); ++c) {
        const QString value = schedulecell::EmptyValue(grid->Cell(c, 0), DecimalSeparator());
        for (int r = std::max(s.top(), grid->FixedRows()); r <= s.bottom(); ++r)
            grid->SetCell(c, r, value);
    }
    schedule.CellsChanged();
}

namespace {

// ---- paste ------------------------------------------------------------------------------

// The kind mark of a schedule header: the four characters from its first "[", or from its
// start when it has none.
QString KindMark(const QString& header) {
    return header.mid(std::max<qsizetype>(header.indexOf(QLatin1Char('[')), 0), 4);
}

bool SameKind(const QString& source, const QString& target) {
    if (!source.contains(QLatin1Char('[')) && !target.contains(QLatin1Char('[')))
        return true;
    return KindMark(source) == KindMark(target);
}

// Text from another program for a column with header h: false when refused; the words of
// endless and wait become the ones the schedule store reads.
bool AcceptForeign(const QString& h, QString& v) {
    const bool repeat = h.contains(MainWindowTexts::Ids("IDS_258"));
    const bool time = h.contains(MainWindowTexts::Ids("IDS_254"));
    if (IsNumeric(v)) {
        const QChar sep = DecimalSeparator();
        const bool decimal = v.contains(sep);
        const double value = decimal ? QLocale().toDouble(v) : v.trimmed().toDouble();
        if (repeat || h.contains(QLatin1String("ID")) || h.contains(MainWindowTexts::Ids("IDS_265")))
            return !decimal && value >= 1;
        if (time)
            return value >= 0;
        return true;
    }
    const QString word = v.trimmed();
    const auto is = [&word](const char* a, const char* b) {
        return word.compare(QLatin1String(a), Qt::CaseInsensitive) == 0 ||
               word.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
    };
    if (repeat && is("i", "Infinity")) {
        v = QStringLiteral("Infinity");
        return true;
    }
    if (time && is("p", "Pause")) {
        v = QStringLiteral("Pause");
        return true;
    }
    return false;
}

// What becomes of one pasted cell.
enum class CellFate { Written, Skipped, Refused };

// Lays the clipboard's rows and cells over the grid's selection from its top left cell.
// A multi-row (multi-column) selection bounds the rows (columns) pasted; what falls
// outside the grid, the selection or into a hidden column is skipped. place(col, row,
// index of the cell in its row, text) decides each cell and writes it. True when some
// part of the text was skipped.
bool PasteCells(StringGrid* grid, const QStringList& rows,
                const std::function<CellFate(int col, int row, int index, const QString& text)>& place) {
    const QRect s = grid->Selection();
    bool partial = false;
    for (int r = 0; r < rows.size(); ++r) {
        const int row = s.top() + r;
        if (row >= grid->RowCount() || (s.bottom() != s.top() && row > s.bottom()))
            return true;
        const QStringList cells = rows.at(r).split(QLatin1Char('\t'));
        for (int c = 0; c < cells.size(); ++c) {
            const int col = s.left() + c;
            if (col >= grid->ColCount() || (s.right() != s.left() && col > s.right()) ||
                grid->IsHiddenColumn(col)) {
                partial = true;
                break;
            }
            partial = place(col, row, c, cells.at(c)) == CellFate::Skipped || partial;
        }
    }
    return partial;
}

} // namespace

void GridClipboard::PasteSchedule() {
    if (copied == Source::Stimuli || !ClipboardHasText())
        return;
    const QStringList rows = SplitRows(ClipboardData()->text());
    const bool own = ClipboardIsOurs() && copied == Source::Schedule;
    schedule.SaveUndo();
    StringGrid* grid = ScheduleGrid();
    const bool partial = PasteCells(grid, rows, [&](int col, int row, int index, const QString& text) {
        const QString header = grid->Cell(col, 0);
        QString value = text;
        if (own) {
            // The source's header is read now; a column that is gone is another kind.
            const int source = copySelection.left() + index;
            if (source < grid->FixedCols() || source >= grid->ColCount() ||
                !SameKind(grid->Cell(source, 0), header))
                return CellFate::Skipped;
        } else if (!AcceptForeign(header, value)) {
            MainWindowTexts::ShowMessage(context.Window(), "IDS_475", UiServices::Kind::Warning);
            return CellFate::Refused;
        } else {
            value = schedulecell::PastedValue(header, value.trimmed(), DecimalSeparator());
        }
        // The value as it was copied or given: the typing rule's rounding and one-second
        // start are for what is typed, and would change a stored or pasted time.
        grid->SetCell(col, row, value);
        return CellFate::Written;
    });
    if (partial)
        MainWindowTexts::ShowMessage(context.Window(), "IDS_476", UiServices::Kind::Warning);
    schedule.CellsChanged();
}

void GridClipboard::PasteStimuli() {
    if (copied == Source::Schedule || !ClipboardHasText())
        return;
    const QStringList rows = SplitRows(ClipboardData()->text());
    const bool own = ClipboardIsOurs() && copied == Source::Stimuli;
    stimuli.SaveUndo();
    StringGrid* grid = stimuli.Grid();
    const bool partial = PasteCells(grid, rows, [&](int col, int row, int index, const QString& text) {
        // Only the comment column is ever copied: its cells go into a column of the same
        // header.
        const int source = copySelection.right() + index;
        if (own && (source >= grid->ColCount() || grid->Cell(source, 0) != grid->Cell(col, 0)))
            return CellFate::Skipped;
        grid->SetCell(col, row, text);
        return CellFate::Written;
    });
    if (partial)
        MainWindowTexts::ShowMessage(context.Window(), "IDS_479", UiServices::Kind::Warning);
    // The card shows the project's comments: they follow the grid at once.
    StimuliChanged();
}

// ---- actions and menu items --------------------------------------------------------------

namespace {

// The list's items go into a popup in front of its Clear item, each named after the
// command with the popup's suffix ("_a" for the Edit menu's copies).
template <typename Commands>
void AddItems(QMenu* menu, const char* prefix, const char* suffix, const Commands& commands) {
    const QString clearName =
        QString::fromLatin1(prefix) + QStringLiteral("Clear") + QString::fromLatin1(suffix);
    QAction* before = nullptr;
    for (QAction* item : menu->actions())
        if (item->objectName() == clearName)
            before = item;
    const auto item = [&](const char* what, QAction* action) {
        auto* view = Named(new QAction(menu), (QByteArray(prefix) + what + suffix).constData());
        LinkToAction(view, action);
        menu->insertAction(before, view);
    };
    item("Undo", commands.undo);
    menu->insertSeparator(before);
    item("Cut", commands.cut);
    item("Copy", commands.copy);
    item("Paste", commands.paste);
    item("Batch", commands.batch);
    menu->insertSeparator(before);
}

} // namespace

GridClipboard::GridClipboard(OwnerContext& x, StimulusList& l, ScheduleEditor& s)
    : context(x), stimuli(l), schedule(s) {
    QWidget* window = context.Window();
    const auto make = [window](const char* name) { return Named(new QAction(window), name); };
    stm = {make("actStmListUndo"), make("actStmListCut"), make("actStmListCopy"), make("actStmListPaste"),
           make("actStmListBatch")};
    sdl = {make("actSdlListUndo"), make("actSdlListCut"), make("actSdlListCopy"), make("actSdlListPaste"),
           make("actSdlListBatch")};
}

void GridClipboard::UpdateActions() {
    // Another program's content on the clipboard ends both source marks.
    if (!ClipboardIsOurs())
        copied = Source::None;
    const bool text = ClipboardHasText();

    const StringGrid* stimulusGrid = stimuli.Grid();
    const bool stmIdle = stimuli.PopupIdle() && context.EditorIdle();
    const bool stmActive = context.ControlActive(stimulusGrid);
    const bool comments = WithinCommentColumn(stimulusGrid);
    const QRect stmSel = stimulusGrid->Selection();
    stm.undo->setEnabled(stimuli.UndoAvailable() && stmActive && comments);
    stm.cut->setEnabled(stmActive && stmIdle && comments);
    stm.copy->setEnabled(stmActive && stmIdle && comments);
    stm.paste->setEnabled(copied != Source::Schedule && text && stmActive && stmIdle && comments);
    stm.batch->setEnabled(comments && stmSel.bottom() > stmSel.top() && stmIdle);

    const StringGrid* grid = ScheduleGrid();
    const bool sdlIdle = context.EditorIdle() && schedule.ListIdle();
    const bool sdlActive = context.ControlActive(grid) && sdlIdle;
    const QRect sdlSel = grid->Selection();
    sdl.undo->setEnabled(schedule.UndoAvailable() && sdlActive);
    sdl.cut->setEnabled(sdlActive);
    sdl.copy->setEnabled(sdlActive);
    sdl.paste->setEnabled(copied != Source::Stimuli && text && sdlActive);
    sdl.batch->setEnabled(sdlSel.left() == sdlSel.right() && sdlSel.left() >= grid->FixedCols() &&
                          sdlSel.bottom() > sdlSel.top() && sdlIdle);
}

void GridClipboard::Connect() {
    AddItems(stimuli.Menu(), "popStmList", "", stm);
    AddItems(schedule.ListMenu(), "popSdlList", "", sdl);
    AddItems(schedule.ListSubmenu(), "popSdlList", "_a", sdl);

    const std::pair<QAction*, void (GridClipboard::*)()> commands[] = {
        {stm.undo, &GridClipboard::UndoStimuli},    {stm.cut, &GridClipboard::CutStimuli},
        {stm.paste, &GridClipboard::PasteStimuli},  {stm.batch, &GridClipboard::BatchChangeStimuli},
        {sdl.undo, &GridClipboard::UndoSchedule},   {sdl.cut, &GridClipboard::CutSchedule},
        {sdl.paste, &GridClipboard::PasteSchedule}, {sdl.batch, &GridClipboard::BatchChangeSchedule},
    };
    for (const auto& [action, run] : commands)
        connect(action, &QAction::triggered, this, run);
    connect(stm.copy, &QAction::triggered, this, [this] { Copy(true); });
    connect(sdl.copy, &QAction::triggered, this, [this] { Copy(false); });

    // Both lists use the same keys: each list's actions answer them only while its grid
    // (or its cell editor) has the focus, so one key always names one command.
    const std::pair<QAction * ListCommands::*, QKeySequence> keys[] = {
        {&ListCommands::undo, QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {&ListCommands::cut, QKeySequence(Qt::CTRL | Qt::Key_X)},
        {&ListCommands::copy, QKeySequence(Qt::CTRL | Qt::Key_C)},
        {&ListCommands::paste, QKeySequence(Qt::CTRL | Qt::Key_V)},
    };
    for (const auto& [command, key] : keys) {
        for (auto [commands, grid] : {std::pair{&stm, stimuli.Grid()}, std::pair{&sdl, ScheduleGrid()}}) {
            QAction* action = commands->*command;
            action->setShortcut(key);
            action->setShortcutContext(Qt::WidgetShortcut);
            grid->addAction(action);
        }
    }

    // Paste follows what the clipboard holds, whoever put it there; the stimulus list's
    // commands follow its selection as the schedule's follow the schedule grid's.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { UpdateActions(); });
    StringGrid* stimulusGrid = stimuli.Grid();
    const auto changed = [this] { emit EditorStateChanged(); };
    connect(stimulusGrid->selectionModel(), &QItemSelectionModel::selectionChanged, this, changed);
    connect(stimulusGrid, &StringGrid::currentCellChanged, this, changed);
    connect(stimulusGrid->model(), &QAbstractItemModel::modelReset, this, changed);
    connect(stimulusGrid, &StringGrid::cellEdited, this, changed);
}
