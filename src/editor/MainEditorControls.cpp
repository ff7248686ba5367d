// The controls of the stimulus, parameter and schedule panels, their popup menus and the
// connections of the editor's commands.
#include "ActionLink.h"
#include "CardUnit.h"
#include "Cexectable.h"
#include "CountEditor.h"
#include "EditorControlParts.h"
#include "EditorShared.h"
#include "EditorWiring.h"
#include "MainUnit.h"
#include "Named.h"
#include "StringGrid.h"
#include "TextTable.h"

#include <QAction>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <utility>

namespace {

// The captions of the panels' own controls in the language now active.
void RelabelEditorControls(TfrmMain& w) {
    // Only the panels' own controls: the dialogs below the window have tables of their own.
    QList<QWidget*> controls;
    for (QWidget* panel : {w.pnlStimulus, w.pnlParameter, w.pnlSchedule})
        controls += panel->findChildren<QWidget*>();
    for (QWidget* control : controls) {
        const QString name = control->objectName();
        if (auto* group = qobject_cast<QGroupBox*>(control); group && name.startsWith(QLatin1String("grp")))
            group->setTitle(EditorCaption(name));
        else if (auto* radio = qobject_cast<QRadioButton*>(control);
                 radio && name.startsWith(QLatin1String("rdb")))
            radio->setText(EditorCaption(name));
        else if (auto* label = qobject_cast<QLabel*>(control); label && name.endsWith(QLatin1String("Label")))
            label->setText(EditorCaption(name.chopped(5) + QStringLiteral(".Label")));
    }
    for (QMenu* menu : {w.popSdlAllMenu, w.popSdlTabMenu, w.popSdlListMenu, w.popSdlList,
                        w.findChild<QMenu*>(QStringLiteral("popSdlTab"))})
        menu->setTitle(EditorCaption(menu->objectName()));
    for (QMenu* menu : w.findChildren<QMenu*>()) {
        const QString name = menu->objectName();
        if (name.startsWith(QLatin1String("popSdlListIns")) ||
            name.startsWith(QLatin1String("popSdlListDel")))
            menu->setTitle(EditorCaption(name.left(13)));
    }
    for (QAction* a : {w.actSdlListInsRow, w.actSdlListDelRow, w.actSdlListInsCol, w.actSdlListDelCol,
                       w.actSdlListClear, w.actSdlListSelectAll})
        a->setText(EditorCaption(a->objectName()));
}

} // namespace

void TfrmMain::CreateEditorControls() {
    // The stimulus list, the parameter panel and the questionnaire on its hidden page.
    stimulusList = std::make_unique<StimulusList>(static_cast<StimulusList::Host&>(*this), pnlStimulus);
    parameterPanel =
        std::make_unique<ParameterPanel>(static_cast<ParameterPanel::Host&>(*this), pnlParameter);
    questionnaire = std::make_unique<Questionnaire>(static_cast<Questionnaire::Host&>(*this),
                                                    parameterPanel->QuestionnairePage());

    // Schedule panel: the two count editors, the tabs and the grid.
    auto* pnlSdlPrm = Named(new QWidget(pnlSchedule), "pnlSdlPrm");
    auto* sdlPrmLayout = new QHBoxLayout(pnlSdlPrm);
    sdlPrmLayout->setContentsMargins(0, 0, 0, 0);
    sdlPrmLayout->addWidget(
        MakeCountRow(pnlSdlPrm, "edtTrlNumber", "updTrlNumber", edtTrlNumber, updTrlNumber));
    sdlPrmLayout->addWidget(
        MakeCountRow(pnlSdlPrm, "edtPrsNumber", "updPrsNumber", edtPrsNumber, updPrsNumber));
    sdlPrmLayout->addStretch();
    pnlSchedule->layout()->addWidget(pnlSdlPrm);
    tabSchedule = Named(new QTabBar(pnlSchedule), "tabSchedule");
    tabSchedule->setExpanding(false);
    tabSchedule->setContextMenuPolicy(Qt::CustomContextMenu);
    edtTabName = Named(new QLineEdit(tabSchedule), "edtTabName");
    edtTabName->hide();
    edtTabName->setProperty("Tag", 0); // 1 while a rename is open
    pnlSchedule->layout()->addWidget(tabSchedule);
    asgdSchedule = MakeEditorGrid(pnlSchedule, "asgdSchedule", 4, 11, 1);
    for (int row = 1; row < asgdSchedule->RowCount(); ++row)
        asgdSchedule->SetCell(0, row, Ids("IDS_11") + QString::number(row));
    asgdSchedule->getCellColor = [this](int col, int row, QColor& background, QColor& text) {
        asgdScheduleGetCellColor(col, row, background, text);
    };
    asgdSchedule->isBoldCell = [this](int col, int row) { return ScheduleCellHighlighted(*this, col, row); };
    asgdSchedule->isPasswordCell = [this](int col, int row) {
        return asgdScheduleIsPasswordCell(*this, col, row);
    };
    asgdSchedule->setContextMenuPolicy(Qt::CustomContextMenu);
    pnlSchedule->layout()->addWidget(asgdSchedule);

    // The grid's and the tab bar's popups, and their copies in the Edit menu whose items
    // carry the suffix "_a".
    for (auto [action, name] :
         {std::pair{&actSdlListInsRow, "actSdlListInsRow"}, std::pair{&actSdlListDelRow, "actSdlListDelRow"},
          std::pair{&actSdlListInsCol, "actSdlListInsCol"}, std::pair{&actSdlListDelCol, "actSdlListDelCol"},
          std::pair{&actSdlListClear, "actSdlListClear"},
          std::pair{&actSdlListSelectAll, "actSdlListSelectAll"}})
        *action = Named(new QAction(EditorCaption(QString::fromLatin1(name)), this), name);
    const auto fillList = [this](QMenu* menu, const char* suffix) {
        const auto name = [suffix](const char* base) { return QByteArray(base) + suffix; };
        MakePopupItem(menu, name("popSdlListListen").constData(), actSdlListListen);
        menu->addSeparator();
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
    popSdlListMenu = MakePopupMenu(this, "popSdlListMenu");
    fillList(popSdlListMenu, "");
    popSdlTabMenu = MakePopupMenu(this, "popSdlTabMenu");
    fillTab(popSdlTabMenu, "");

    // The Edit menu's schedule items: the tab commands and the List submenu.
    popSdlAllMenu = MakePopupMenu(this, "popSdlAllMenu");
    QMenu* popSdlTab = MakePopupMenu(popSdlAllMenu, "popSdlTab");
    fillTab(popSdlTab, "_a");
    popSdlAllMenu->addMenu(popSdlTab);
    popSdlList = MakePopupMenu(popSdlAllMenu, "popSdlList");
    fillList(popSdlList, "_a");
    popSdlAllMenu->addMenu(popSdlList);

    for (QMenu* menu : {popSdlAllMenu, popSdlTabMenu, popSdlListMenu})
        menu->setProperty("Tag", 0);
    popSdlListMenu->setProperty("AutoPopup", true);
}

void TfrmMain::ConnectEditorActions() {
    // Only the schedule's command carries the shortcut: it runs the stimulus audition
    // itself while the stimulus grid has the focus, and one key must name one action.
    actSdlListListen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    connect(actSdlListListen, &QAction::triggered, this, &TfrmMain::actSdlListListenExecute);

    // The schedule's popups note the sequencer's state when they open; the commands follow it.
    for (QMenu* menu : {popSdlListMenu, popSdlList})
        connect(menu, &QMenu::aboutToShow, this, [this] {
            popSdlListMenuPopup();
            UpdateEditorActions();
        });
    connect(mnuEdit, &QMenu::aboutToShow, this, [this] { UpdateEditorActions(); });
    for (QMenu* menu : {popSdlAllMenu, popSdlTabMenu})
        connect(menu, &QMenu::aboutToShow, this,
                [this, menu] { menu->setProperty("Tag", audition().SequencerState()); });

    // The grids' popups open only while nothing plays.
    const auto busy = [this] { return audition().IsBusy() || TestRunWindow() != nullptr; };
    connect(asgdSchedule, &QWidget::customContextMenuRequested, this, [this, busy](const QPoint& at) {
        if (!busy() && popSdlListMenu->property("AutoPopup").toBool())
            popSdlListMenu->popup(asgdSchedule->viewport()->mapToGlobal(at));
    });
    connect(tabSchedule, &QWidget::customContextMenuRequested, this, [this, busy](const QPoint& at) {
        if (!busy())
            popSdlTabMenu->popup(tabSchedule->mapToGlobal(at));
    });

    ConnectScheduleTabs();
    connect(&TextTable::Instance(), &TextTable::languageChanged, this,
            [this] { RelabelEditorControls(*this); });

    ConnectCountEditors(*this);
    ConnectScheduleCommands(*this);
    ConnectScheduleEditing(*this);
    ConnectClipboardCommands(*this);
    ConnectScheduleSorting(*this);
    ConnectListExport(*this);
}

void TfrmMain::UpdateEditorActions() {
    UpdateScheduleActions(*this);
    UpdateClipboardActions(*this);
    UpdateSortingActions(*this);
}
