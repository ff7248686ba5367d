// The schedule editor's life: its commands, controls and popups, the connections of its
// handlers, the events its commands' state follows, the count editors, the undo snapshot
// and the exchange with the schedules of a project opened or made.
#include "ScheduleEditor.h"

#include "CountEditing.h"
#include "CountEditor.h"
#include "Cproject.h"
#include "EditorControlParts.h"
#include "EditorShared.h"
#include "MainSettings.h"
#include "MainWindowTexts.h"
#include "Named.h"
#include "ShuffleUnit.h"
#include "StringGrid.h"
#include "TextTable.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
#include <QTabBar>
#include <algorithm>
#include <utility>

// Only the actions exist after construction. CreateControls must follow, since its popups take
// these actions. Connect must come after that, as it wires the grid, tabs, menus and count editors
// that CreateControls makes.
ScheduleEditor::ScheduleEditor(OwnerContext& x, Host& h, EditorAudition& a)
    : context(x), host(h), audition(a) {
    CreateActions();
}

ScheduleEditor::~ScheduleEditor() {
    // The grid outlives this editor by a little (the window's children go last): nothing
    // it calls may reach this editor any more.
    if (StringGrid* grid = c.asgdSchedule) {
        grid->getCellColor = nullptr;
        grid->isBoldCell = nullptr;
        grid->isPasswordCell = nullptr;
        grid->editStart = nullptr;
        grid->editValidate = nullptr;
        grid->editEnd = nullptr;
        grid->acceptsDrag = nullptr;
        grid->dragOver = nullptr;
        grid->dragDrop = nullptr;
    }
    delete frmShuffle;
}

// The three line edits of this editor: the trial and presentation count boxes, and the tab-name
// box, which is a hidden child of the tab bar.
QList<QWidget*> ScheduleEditor::EditBoxes() const {
    return {c.edtTrlNumber, c.edtPrsNumber, c.edtTabName};
}

// Only the grid and the tab bar qualify; a null control gives false.
bool ScheduleEditor::RemembersFocus(const QWidget* control) const {
    return control && (control == c.asgdSchedule || control == c.tabSchedule);
}

// All actions are parented to the window. The first eight get only an object name here. The second
// six also get their caption from EditorCaption by that name, and Relabel gives the same six their
// captions again when the language changes.
void ScheduleEditor::CreateActions() {
    QWidget* window = context.Window();
    for (auto [action, name] :
         {std::pair{&actSdlAllNew, "actSdlAllNew"}, std::pair{&actSdlCopyNew, "actSdlCopyNew"},
          std::pair{&actSdlDelete, "actSdlDelete"}, std::pair{&actSdlRename, "actSdlRename"},
          std::pair{&actSdlListListen, "actSdlListListen"},
          std::pair{&actSdlListSortPrs, "actSdlListSortPrs"},
          std::pair{&actSdlListSortTrl, "actSdlListSortTrl"},
          std::pair{&actSdlListSortTrlRdm, "actSdlListSortTrlRdm"}})
        *action = Named(new QAction(window), name);
    for (auto [action, name] :
         {std::pair{&actSdlListInsRow, "actSdlListInsRow"}, std::pair{&actSdlListDelRow, "actSdlListDelRow"},
          std::pair{&actSdlListInsCol, "actSdlListInsCol"}, std::pair{&actSdlListDelCol, "actSdlListDelCol"},
          std::pair{&actSdlListClear, "actSdlListClear"},
          std::pair{&actSdlListSelectAll, "actSdlListSelectAll"}})
        *action = Named(new QAction(EditorCaption(QString::fromLatin1(name)), window), name);
}

// The panel must already have a layout, which receives the count row, the tab bar and the grid in
// that order. The stimulus list and parameter panel are kept as plain pointers and are not deleted
// by this editor.
void ScheduleEditor::CreateControls(QWidget* panel, StimulusList& stimuli, ParameterPanel& parameters) {
    stimulusList = &stimuli;
    parameterPanel = &parameters;
    pnlSchedule = panel;
    // The two count editors, the tabs and the grid.
    auto* pnlSdlPrm = Named(new QWidget(panel), "pnlSdlPrm");
    auto* sdlPrmLayout = new QHBoxLayout(pnlSdlPrm);
    sdlPrmLayout->setContentsMargins(0, 0, 0, 0);
    sdlPrmLayout->addWidget(
        MakeCountRow(pnlSdlPrm, "edtTrlNumber", "updTrlNumber", c.edtTrlNumber, c.updTrlNumber));
    sdlPrmLayout->addWidget(
        MakeCountRow(pnlSdlPrm, "edtPrsNumber", "updPrsNumber", c.edtPrsNumber, c.updPrsNumber));
    sdlPrmLayout->addStretch();
    panel->layout()->addWidget(pnlSdlPrm);
    c.tabSchedule = Named(new QTabBar(panel), "tabSchedule");
    c.tabSchedule->setExpanding(false);
    c.tabSchedule->setContextMenuPolicy(Qt::CustomContextMenu);
    // The rename box is created hidden; SetUp later removes its frame and hides it again.
    c.edtTabName = Named(new QLineEdit(c.tabSchedule), "edtTabName");
    c.edtTabName->hide();
    panel->layout()->addWidget(c.tabSchedule);
    c.asgdSchedule = MakeEditorGrid(panel, "asgdSchedule", 4, 11, 1);
    // Row 0 holds the headers, so labelling starts at row 1. Each data row's fixed cell gets the
    // IDS_11 text followed by its number; for example, row 3 ends in "3".
    for (int row = 1; row < c.asgdSchedule->RowCount(); ++row)
        c.asgdSchedule->SetCell(0, row, MainWindowTexts::Ids("IDS_11") + QString::number(row));
    // The grid reaches the editor only through these callbacks, which the destructor clears.
    // ScheduleCellHighlighted decides which cells are drawn bold.
    c.asgdSchedule->getCellColor = [this](int col, int row, QColor& background, QColor& text) {
        asgdScheduleGetCellColor(col, row, background, text);
    };
    c.asgdSchedule->isBoldCell = [this](int col, int row) { return ScheduleCellHighlighted(col, row); };
    // With the self-training option, stimulus numbers of trials are not shown.
    c.asgdSchedule->isPasswordCell = [this](int col, int row) {
        // The setting is read at each call, not captured. Fixed rows such as the header stay
        // readable, and only columns whose header starts with the IDS_6 text are masked.
        return context.Settings().selfTraining && row >= c.asgdSchedule->FixedRows() &&
               c.asgdSchedule->Cell(col, 0).startsWith(MainWindowTexts::Ids("IDS_6"));
    };
    c.asgdSchedule->setContextMenuPolicy(Qt::CustomContextMenu);
    panel->layout()->addWidget(c.asgdSchedule);
    CreatePopups();
    // The shuffle form is parented to the window and deleted explicitly in the destructor.
    frmShuffle = new TfrmShuffle(context.Window());
}

// The grid's and the tab bar's popups, and their copies in the Edit menu whose items carry
// the suffix "_a".
void ScheduleEditor::CreatePopups() {
    QWidget* window = context.Window();
    // Both list menus are built by this one routine and share the same QAction objects, so
    // enabling or captioning an action changes every copy. The suffix only keeps object names
    // apart, as in popSdlListIns and popSdlListIns_a.
    const auto fillList = [this](QMenu* menu, const char* suffix) {
        const auto name = [suffix](const char* base) { return QByteArray(base) + suffix; };
        MakePopupItem(menu, name("popSdlListListen").constData(), actSdlListListen);
        menu->addSeparator();
        // Submenu captions come from the base name without its suffix, so both copies show the
        // same text.
        QMenu* insert = Named(new QMenu(EditorCaption(QStringLiteral("popSdlListIns")), menu),
                              name("popSdlListIns").constData());
        MakePopupItem(insert, name("popSdlListInsRow").constData(), actSdlListInsRow);
        MakePopupItem(insert, name("popSdlListInsCol").constData(), actSdlListInsCol);
        menu->addMenu(insert);
        QMenu* remove = Named(new QMenu(EditorCaption(QStringLiteral("popSdlListDel")), menu),
                              name("popSdlListDel").constData());
        MakePopupItem(remove, name("popSdlListDelRow").constData(), actSdlListDelRow);
        MakePopupItem(remove, name("popSdlListDelCol").constData(), actSdlListDelCol);
        menu->addMenu(remove);
        MakePopupItem(menu, name("popSdlListClear").constData(), actSdlListClear);
        MakePopupItem(menu, name("popSdlListSelectAll").constData(), actSdlListSelectAll);
        menu->addSeparator();
        MakePopupItem(menu, name("popSdlListSortTrl").constData(), actSdlListSortTrl);
        MakePopupItem(menu, name("popSdlListSortPrs").constData(), actSdlListSortPrs);
        MakePopupItem(menu, name("popSdlListSortTrlRdm").constData(), actSdlListSortTrlRdm);
    };
    const auto fillTab = [this](QMenu* menu, const char* suffix) {
        const auto name = [suffix](const char* base) { return QByteArray(base) + suffix; };
        MakePopupItem(menu, name("popSdlAllNew").constData(), actSdlAllNew);
        MakePopupItem(menu, name("popSdlCopyNew").constData(), actSdlCopyNew);
        MakePopupItem(menu, name("popSdlRename").constData(), actSdlRename);
        MakePopupItem(menu, name("popSdlDelete").constData(), actSdlDelete);
    };
    // The grid's and the tab bar's own popups take an empty suffix; the Edit menu's copies below
    // take "_a".
    c.popSdlListMenu = MakePopupMenu(window, "popSdlListMenu");
    fillList(c.popSdlListMenu, "");
    popSdlTabMenu = MakePopupMenu(window, "popSdlTabMenu");
    fillTab(popSdlTabMenu, "");

    // The Edit menu's schedule items: the tab commands and the List submenu.
    c.popSdlAllMenu = MakePopupMenu(window, "popSdlAllMenu");
    // The tab commands' copy is a submenu of the Edit menu's schedule menu. No member keeps it, so
    // Relabel finds it again by its object name popSdlTab.
    QMenu* popSdlTab = MakePopupMenu(c.popSdlAllMenu, "popSdlTab");
    fillTab(popSdlTab, "_a");
    c.popSdlAllMenu->addMenu(popSdlTab);
    c.popSdlList = MakePopupMenu(c.popSdlAllMenu, "popSdlList");
    fillList(c.popSdlList, "_a");
    c.popSdlAllMenu->addMenu(c.popSdlList);
}

// Every connection here needs the controls from CreateControls. Connect must therefore run after
// it, and only once, since each further call would make every handler fire again.
void ScheduleEditor::Connect() {
    ConnectTabs();
    ConnectCommands();
    ConnectEditing();
    ConnectCountEditors();

    // The list's popup notes the sequencer's state when it opens; its commands follow it.
    for (QMenu* menu : {c.popSdlListMenu, c.popSdlList})
        connect(menu, &QMenu::aboutToShow, this, [this] {
            // The popup's state is noted first and the signal emitted after, so whoever updates
            // the commands sees the state of this opening.
            popSdlListMenuPopup();
            emit EditorStateChanged();
        });
    // The popups open only while nothing plays.
    connect(c.asgdSchedule, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // A request while the editor is not idle is dropped; no popup opens for it later.
        if (context.EditorIdle())
            c.popSdlListMenu->popup(c.asgdSchedule->viewport()->mapToGlobal(at));
    });
    connect(c.tabSchedule, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (context.EditorIdle())
            popSdlTabMenu->popup(c.tabSchedule->mapToGlobal(at));
    });
    // A language change recaptions the menus and the six captioned actions through Relabel.
    connect(&TextTable::Instance(), &TextTable::languageChanged, this, [this] { Relabel(); });
    ConnectStateEvents();
}

// The commands' state follows the grid's selection, current cell and shape, and the
// headers that tell stimulus columns apart.
void ScheduleEditor::ConnectStateEvents() {
    StringGrid* grid = c.asgdSchedule;
    const auto changed = [this] { emit EditorStateChanged(); };
    connect(grid->selectionModel(), &QItemSelectionModel::selectionChanged, this, changed);
    connect(grid, &StringGrid::currentCellChanged, this, changed);
    connect(grid->model(), &QAbstractItemModel::modelReset, this, changed);
    // Only a change whose top-left cell lies in row 0, the header row, emits here. A range that
    // starts below it does not, however large it is.
    connect(grid->model(), &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& topLeft) {
        if (topLeft.row() == 0)
            emit EditorStateChanged();
    });
}

void ScheduleEditor::Relabel() {
    // Each menu's title is looked up by its own object name.
    for (QMenu* menu : {c.popSdlAllMenu, popSdlTabMenu, c.popSdlListMenu, c.popSdlList,
                        c.popSdlAllMenu->findChild<QMenu*>(QStringLiteral("popSdlTab"))})
        menu->setTitle(EditorCaption(menu->objectName()));
    for (QMenu* popup : {c.popSdlListMenu, c.popSdlList}) {
        for (QMenu* menu : popup->findChildren<QMenu*>()) {
            const QString name = menu->objectName();
            if (name.startsWith(QLatin1String("popSdlListIns")) ||
                name.startsWith(QLatin1String("popSdlListDel")))
                menu->setTitle(EditorCaption(name.left(13)));
        }
    }
    // Only these six actions had their captions set from EditorCaption in CreateActions, so only
    // they are recaptioned here.
    for (QAction* a : {actSdlListInsRow, actSdlListDelRow, actSdlListInsCol, actSdlListDelCol,
                       actSdlListClear, actSdlListSelectAll})
        a->setText(EditorCaption(a->objectName()));
}

// ---- count editors -------------------------------------------------------------------

// Resizes the current schedule and its grid from (presentations, trials) to the new
// counts, the grid stored first so that typed cells survive. A grid that cannot be stored
// keeps its size and its text, and both count editors show the old counts again.
void ScheduleEditor::ResizeCurrentSchedule(int oldPresentations, int oldTrials, int presentations, int trials,
                                           UpDown* moved, int value) {
    // Storing comes first so that typed cells survive. On failure, the count editors are put back
    // and the grid and schedule are left as they were.
    if (!StoreShownSchedule()) {
        SetCountsQuietly(oldPresentations, oldTrials);
        return;
    }
    // The tab is read once the grid is stored, and that same index is resized and shown.
    const int tab = c.tabSchedule->currentIndex();
    ResizeScheduleGrid(oldPresentations, oldTrials, presentations, trials);
    // The arrow path passes its up-down and new value; the typed path passes null, so no up-down
    // is moved here.
    if (moved)
        moved->SetPosition(value);
    // SetScheduleSize takes trials before presentations, the reverse of ResizeScheduleGrid's
    // order.
    SetScheduleSize(tab, trials, presentations);
    ShowSchedule(tab);
    // New columns come shown: a self-training subject still must not see the answers.
    HideAnswerColumns();
    emit EditorStateChanged();
}

// An arrow click or a typed count with Enter resizes the schedule and its grid at once.
void ScheduleEditor::ConnectCountEditors() {
    // Each count gets two handlers. The first receives the up-down's old position and new value
    // and moves that up-down itself. The second receives the count from before and reads the new
    // one from the up-down's position. In both, the count not being changed is read from its own
    // up-down.
    UpDown* trials = c.updTrlNumber;
    UpDown* presentations = c.updPrsNumber;
    GuardCountEditor(trials, c.edtTrlNumber);
    GuardCountEditor(presentations, c.edtPrsNumber);
    ConnectCountMember(context.Window(),
                       CountMember{trials, c.edtTrlNumber,
                                   [this, trials, presentations](int position, int value) {
                                       const int n = presentations->Position();
                                       // For example, with 2 presentations and 10 trials, a step
                                       // to 11 calls ResizeCurrentSchedule(2, 10, 2, 11, trials,
                                       // 11).
                                       ResizeCurrentSchedule(n, position, n, value, trials, value);
                                   },
                                   [this, trials, presentations](int before, bool) {
                                       const int n = presentations->Position();
                                       // For example, 10 trials typed as 15 with 2 presentations
                                       // gives ResizeCurrentSchedule(2, 10, 2, 15, nullptr, 0).
                                       ResizeCurrentSchedule(n, before, n, trials->Position(), nullptr, 0);
                                   }});
    ConnectCountMember(context.Window(),
                       CountMember{presentations, c.edtPrsNumber,
                                   [this, trials, presentations](int position, int value) {
                                       const int t = trials->Position();
                                       ResizeCurrentSchedule(position, t, value, t, presentations, value);
                                   },
                                   [this, trials, presentations](int before, bool) {
                                       // For a typed presentation count, every column is unhidden
                                       // before the resize, and answer columns are hidden again
                                       // after it, on top of the hiding that ResizeCurrentSchedule
                                       // does itself.
                                       c.asgdSchedule->UnHideColumnsAll();
                                       const int t = trials->Position();
                                       ResizeCurrentSchedule(before, t, presentations->Position(), t, nullptr,
                                                             0);
                                       HideAnswerColumns();
                                   }});
}

void ScheduleEditor::SetCountsQuietly(int presentations, int trials) {
    SetCountQuietly(c.updPrsNumber, c.edtPrsNumber, presentations);
    SetCountQuietly(c.updTrlNumber, c.edtTrlNumber, trials);
}

// ---- start-up and projects -------------------------------------------------------------

void ScheduleEditor::SetUp(int rowHeight) {
    MainSettings& settings = context.Settings();
    // A maximum below 1 is raised to 1 in the settings themselves, so each up-down's range is at
    // least 1 to 1. For example, a maxTrials of 0 becomes 1 and the range becomes 1 to 1.
    const auto raise = [](int16_t& member) {
        if (member < 1)
            member = 1;
        return static_cast<int>(member);
    };
    StringGrid* grid = c.asgdSchedule;
    const int fixed = grid->FixedCols();
    grid->SetColCount(fixed + 3);
    grid->SetCell(0, 0, QString());
    grid->SetCell(fixed, 0, MainWindowTexts::Ids("IDS_7"));
    grid->SetCell(fixed + 1, 0, MainWindowTexts::Ids("IDS_8"));
    grid->SetCell(fixed + 2, 0, MainWindowTexts::Ids("IDS_9"));
    const QString firstHeader = MainWindowTexts::Ids("IDS_7");
    const QFontMetrics metrics = grid->fontMetrics();
    // The default column width is the first header's text up to its first '[' plus 8 pixels. A
    // header without '[' gives indexOf -1, and left(-1) then takes the whole text.
    grid->horizontalHeader()->setDefaultSectionSize(
        metrics.horizontalAdvance(firstHeader.left(firstHeader.indexOf(QLatin1Char('[')))) + 8);
    grid->verticalHeader()->setDefaultSectionSize(rowHeight);
    // The header row is twice as high as a data row.
    grid->SetRowHeight(0, 2 * rowHeight);
    c.updPrsNumber->SetRange(1, raise(settings.maxPresentations));
    const int trialMax = raise(settings.maxTrials);
    c.updTrlNumber->SetRange(1, trialMax);
    // One presentation and ten trials to start, fewer trials if the maximum is lower: with
    // maxTrials 6 the count starts at 6.
    SetCountsQuietly(1, std::min(10, trialMax));
    // The label column fits its widest label, the one with the largest trial number, plus 4
    // pixels. For example, that is the IDS_11 text followed by "500" when the maximum is 500.
    grid->SetColWidth(
        0, metrics.horizontalAdvance(MainWindowTexts::Ids("IDS_11") + QString::number(trialMax)) + 4);
    c.edtTabName->setFrame(false);
    c.edtTabName->hide();
}

// Method 2 fixes the presentation count at exactly 2, matching the two stimuli that
// ShowProjectSchedules and NewProjectSchedule give its schedules. Every other method allows 1 up
// to maxPresentations, which is raised to 1 in the settings if it is lower.
void ScheduleEditor::SetPresentationRange(int method) {
    if (method == 2) {
        c.updPrsNumber->SetRange(2, 2);
    } else {
        int16_t& max = context.Settings().maxPresentations;
        if (max < 1)
            max = 1;
        c.updPrsNumber->SetRange(1, max);
    }
    c.updPrsNumber->update();
}

void ScheduleEditor::ResetColumns(bool training) {
    // The undo snapshot becomes a single empty cell. That fits only a grid of one data column and
    // one data row, so until SaveUndo runs, Undo returns false for any other shape.
    scheduleUndo.assign(1, std::vector<QString>(1));
    // The stimulus and interval columns come with ResizeScheduleGrid.
    StringGrid* grid = c.asgdSchedule;
    grid->UnHideColumnsAll();
    const int fixed = grid->FixedCols();
    // Training adds a fourth header column to the three every schedule has.
    grid->SetColCount(fixed + (training ? 4 : 3));
    grid->SetCell(0, 0, QString());
    grid->SetCell(fixed, 0, MainWindowTexts::Ids("IDS_7"));
    grid->SetCell(fixed + 1, 0, MainWindowTexts::Ids("IDS_8"));
    grid->SetCell(fixed + 2, 0, MainWindowTexts::Ids("IDS_9"));
    if (training)
        grid->SetCell(fixed + 3, 0, MainWindowTexts::Ids("IDS_10"));
}

void ScheduleEditor::ShowProjectSchedules() {
    CProject& project = context.Project();
    // Every project has a schedule to edit; one stored without any (the library may hold
    // such) gets an empty one, named as a new project's, so that the edits shown are saved.
    if (project.GetScheduleCount() == 0) {
        CSchedule* kept = project.AddSchedule(nullptr);
        kept->name = MainWindowTexts::Ids("IDS_131") + QStringLiteral("1");
        kept->SetStimulusCount(project.GetMethod() == 2 ? 2 : 1);
    }
    {
        const QSignalBlocker blockTabs(c.tabSchedule);
        // Tabs are emptied and refilled while the bar's signals are blocked, so no tab handler
        // runs for the intermediate indexes.
        while (c.tabSchedule->count() > 0)
            c.tabSchedule->removeTab(0);
        for (int i = 0; i < project.GetScheduleCount(); ++i)
            c.tabSchedule->addTab(project.GetSchedule(i)->name);
        c.tabSchedule->setCurrentIndex(0);
    }
    CSchedule* first = project.GetScheduleCount() > 0 ? project.GetSchedule(0) : nullptr;
    const int trials = first ? first->GetTrialCount() : 0;
    const int presentations = first ? first->GetStimulusCount() : 0;
    // The grid is resized from zero columns and rows to the first schedule's size.
    ResizeScheduleGrid(0, 0, presentations, trials);
    // The presentation range follows the project's method before the counts are shown.
    SetPresentationRange(project.GetMethod());
    SetCountsQuietly(presentations, trials);
    // Only the first schedule's cells are put into the grid; the others are shown when their tabs
    // are chosen through ShowChosenSchedule.
    if (first)
        ShowSchedule(c.tabSchedule->currentIndex());
}

// Only the tabs are cleared here; the schedule is added to the project as it stands.
// SetScheduleSize then sizes the project's last schedule, the one just added, to 10 trials and 1
// or 2 presentations by method.
void ScheduleEditor::NewProjectSchedule(const QString& name) {
    CProject& project = context.Project();
    {
        const QSignalBlocker blockTabs(c.tabSchedule);
        while (c.tabSchedule->count() > 0)
            c.tabSchedule->removeTab(0);
        c.tabSchedule->setCurrentIndex(c.tabSchedule->addTab(name));
    }
    project.AddSchedule(nullptr)->name = name;
    const int presentations = project.GetMethod() == 2 ? 2 : 1;
    SetPresentationRange(project.GetMethod());
    ResizeScheduleGrid(0, 0, presentations, 10);
    SetScheduleSize(project.GetScheduleCount() - 1, 10, presentations);
    SetCountsQuietly(presentations, 10);
}

void ScheduleEditor::ShowChosenSchedule(int tab) {
    c.asgdSchedule->UnHideColumnsAll();
    // The modified flag is taken before the grid is resized and put back after it, so showing
    // another schedule leaves the flag as it was. ShowSchedule runs after the flag is restored.
    const bool modified = context.IsModified();
    {
        // Chosen elsewhere: the tab's own change handlers stay out of it.
        const QSignalBlocker blockTabs(c.tabSchedule);
        c.tabSchedule->setCurrentIndex(tab);
    }
    // The index is read back because QTabBar keeps its old index when given one out of range. The
    // project check then skips a tab without a matching schedule.
    const int shown = c.tabSchedule->currentIndex();
    CProject& project = context.Project();
    if (shown < 0 || shown >= project.GetScheduleCount())
        return;
    CSchedule* schedule = project.GetSchedule(shown);
    // The old size comes from the count editors and the new size from the chosen schedule.
    ResizeScheduleGrid(c.updPrsNumber->Position(), c.updTrlNumber->Position(), schedule->GetStimulusCount(),
                       schedule->GetTrialCount());
    SetCountsQuietly(schedule->GetStimulusCount(), schedule->GetTrialCount());
    context.SetModified(modified);
    ShowSchedule(shown);
    if (context.Settings().selfTraining)
        HideAnswerColumns();
    emit EditorStateChanged();
}

void ScheduleEditor::ShowAddedSchedule(int tab) {
    // tab is used both as the schedule's index and as the index that SetScheduleSize and
    // ShowSchedule act on. The tab itself is appended at the end of the bar.
    CSchedule* added = context.Project().GetSchedule(tab);
    const int trials = added->GetTrialCount();
    const int positions = added->GetStimulusCount();
    {
        // The new tab is shown below; its own change handler stays out of it.
        const QSignalBlocker blockTabs(c.tabSchedule);
        c.tabSchedule->setCurrentIndex(c.tabSchedule->addTab(added->name));
    }
    ResizeScheduleGrid(c.updPrsNumber->Position(), c.updTrlNumber->Position(), positions, trials);
    SetScheduleSize(tab, trials, positions);
    SetCountsQuietly(positions, trials);
    ShowSchedule(tab);
    if (context.Settings().selfTraining)
        HideAnswerColumns();
    // Unlike ShowChosenSchedule, adding a schedule marks the project modified.
    context.SetModified(true);
    emit EditorStateChanged();
}

// ---- undo -------------------------------------------------------------------------------

void ScheduleEditor::SaveUndo() {
    // The snapshot holds data cells only, column by column as scheduleUndo[column][row], hidden
    // columns included. A grid of 5 columns with 1 fixed and 6 rows with 1 fixed gives 4 vectors
    // of 5 texts.
    const StringGrid* grid = c.asgdSchedule;
    const int cols = std::max(grid->ColCount() - grid->FixedCols(), 0);
    const int rows = std::max(grid->RowCount() - grid->FixedRows(), 0);
    scheduleUndo.assign(static_cast<size_t>(cols), std::vector<QString>(static_cast<size_t>(rows)));
    for (int col = 0; col < cols; ++col)
        for (int r = 0; r < rows; ++r)
            scheduleUndo[static_cast<size_t>(col)][static_cast<size_t>(r)] =
                grid->Cell(grid->FixedCols() + col, grid->FixedRows() + r);
}

bool ScheduleEditor::Undo() {
    StringGrid* grid = c.asgdSchedule;
    // Every data column counts, hidden ones too: the snapshot holds them all.
    const size_t cols = static_cast<size_t>(std::max(grid->ColCount() - grid->FixedCols(), 0));
    const size_t rows = static_cast<size_t>(std::max(grid->RowCount() - grid->FixedRows(), 0));
    // Undo applies only when the grid has exactly the snapshot's shape. After any change of column
    // or row count it returns false and leaves the grid alone.
    bool fits = scheduleUndo.size() == cols;
    for (const std::vector<QString>& column : scheduleUndo)
        fits = fits && column.size() == rows;
    if (!fits)
        return false;
    for (size_t col = 0; col < cols; ++col)
        for (size_t r = 0; r < rows; ++r)
            grid->SetCell(grid->FixedCols() + static_cast<int>(col), grid->FixedRows() + static_cast<int>(r),
                          scheduleUndo[col][r]);
    // There is one level only: after a restore, undo is no longer offered, though the project
    // stays marked modified.
    Modified(false);
    return true;
}

void ScheduleEditor::CellsChanged() {
    // Each cell change makes undo available again, over the last snapshot that SaveUndo took.
    Modified(true);
}

void ScheduleEditor::Modified(bool undoAvailable) {
    // The project is marked modified whatever the argument; the argument only sets whether undo is
    // offered.
    context.SetModified(true);
    scheduleUndoAvailable = undoAvailable;
    emit EditorStateChanged();
}

bool ScheduleEditor::ListIdle() const {
    // Idle means listMenuState is 0 and no cell edit is under way.
    return listMenuState == 0 && !scheduleEditing;
}
