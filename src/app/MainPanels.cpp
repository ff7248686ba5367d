// The main window's panels, tool bars and focus: showing and hiding the three panels,
// the title bars' buttons and colours, the edit popup shared by the edit boxes, and the
// About box.
#include "MainUnit.h"

#include "ActionLink.h"
#include "Cexectable.h"
#include "CountEditor.h"
#include "EarlyResizeFilter.h"
#include "ResultUnit.h"
#include "StringGrid.h"
#include "VersionUnit.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QResizeEvent>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

namespace {

void PaintTitle(QWidget* title, bool active) {
    QPalette palette = title->palette();
    const QPalette& app = QApplication::palette();
    palette.setColor(QPalette::Window, active ? app.color(QPalette::Highlight) : app.color(QPalette::Button));
    // The caption button's hover and pressed looks take the title's colour, so its text
    // stays readable on them.
    palette.setColor(QPalette::Button, active ? app.color(QPalette::Highlight) : app.color(QPalette::Button));
    palette.setColor(QPalette::WindowText,
                     active ? app.color(QPalette::HighlightedText) : app.color(QPalette::WindowText));
    palette.setColor(QPalette::ButtonText,
                     active ? app.color(QPalette::HighlightedText) : app.color(QPalette::ButtonText));
    title->setPalette(palette);
}

bool Within(const QWidget* widget, const QWidget* panel) {
    return widget && (widget == panel || panel->isAncestorOf(widget));
}

// Gives the splitter's first panel `first` pixels and the second panel the rest of the
// splitter as it is now: sizes adding up to another extent would be scaled by the splitter,
// and the first panel would not get its size.
void SetFirstPanelSize(QSplitter* splitter, int first) {
    const int extent = splitter->orientation() == Qt::Horizontal ? splitter->width() : splitter->height();
    splitter->setSizes({first, std::max(0, extent - first - splitter->handleWidth())});
}

} // namespace

void TfrmMain::CreatePanelCommands() {
    const auto make = [this](const char* name) {
        auto* action = new QAction(this);
        action->setObjectName(QString::fromLatin1(name));
        action->setCheckable(true);
        action->setChecked(true);
        addAction(action);
        return action;
    };
    actViewStm = make("actViewStm");
    actViewExec = make("actViewExec");
    actViewTlb = make("actViewTlb");
    actViewStmNum = make("actViewStmNum");
    actViewSdlPrm = make("actViewSdlPrm");

    // View menu: the three panels, the tool bars, the play controls, the language.
    QAction* first = mnuView->actions().value(0);
    const auto item = [this, first](const char* name, QAction* command, QMenu* menu) {
        auto* view = new QAction(menu);
        view->setObjectName(QString::fromLatin1(name));
        LinkToAction(view, command);
        if (menu == mnuView)
            mnuView->insertAction(first, view);
        else
            menu->addAction(view);
    };
    item("mnuViewStm", actViewStm, mnuView);
    item("mnuViewExec", actViewExec, mnuView);
    mnuViewTlb = new QMenu(mnuView);
    mnuViewTlb->setObjectName(QStringLiteral("mnuViewTlb"));
    item("mnuViewTlbStd", actViewTlb, mnuViewTlb);
    item("mnuViewStmNum", actViewStmNum, mnuViewTlb);
    item("mnuViewSdlPrm", actViewSdlPrm, mnuViewTlb);
    mnuView->insertMenu(mnuViewLanguage->menuAction(), mnuViewTlb);

    // The edit popup of the edit boxes.
    popEdtMenu = new QMenu(this);
    popEdtMenu->setObjectName(QStringLiteral("popEdtMenu"));
    for (const char* name : {"popEdtUndo", "popEdtCut", "popEdtCopy", "popEdtPaste"}) {
        QAction* action = popEdtMenu->addAction(QString());
        action->setObjectName(QString::fromLatin1(name));
    }
}

void TfrmMain::ConnectPanelCommands() {
    QList<StringGrid*> grids = parameterPanel->Grids();
    grids << stimulusList->Grid() << scheduleEditor->Grid() << questionnaire->Grid();
    for (StringGrid* grid : grids) {
        if (grid && !grid->getAlignment)
            grid->getAlignment = [grid](int col, int row) { return AllGridsGetAlignment(grid, col, row); };
    }
    // The resize rules of a maximised window compare the new size with the panels' sizes
    // before the layouts shrink the panels.
    resizeForesight = new EarlyResizeFilter(this, {this, pnlLeft}, [this](QWidget* resized, QSize size) {
        if (resized == this)
            FormCanResize(size.width());
        else
            pnlLeftCanResize(size.height());
    });
    connect(actViewStm, &QAction::triggered, this, &TfrmMain::actViewStmExecute);
    connect(actViewExec, &QAction::triggered, this, &TfrmMain::actViewExecExecute);
    connect(actViewSdl, &QAction::triggered, this, &TfrmMain::actViewSdlExecute);
    for (auto [action, name, shown] : {std::tuple{actViewTlb, "tlbToolBar", &toolBarShown},
                                       std::tuple{actViewStmNum, "pnlStmNumber", &stimulusCountShown},
                                       std::tuple{actViewSdlPrm, "pnlSdlPrm", &scheduleCountsShown}}) {
        QWidget* bar = findChild<QWidget*>(QString::fromLatin1(name));
        // The rights show and hide the bars as well: the bar says when it goes or comes.
        if (bar)
            bar->installEventFilter(this);
        connect(action, &QAction::triggered, this, [this, bar, shown = shown] {
            *shown = !*shown;
            if (bar)
                bar->setVisible(*shown);
            UpdatePanelCommands();
        });
    }
    connect(mnuVersion, &QAction::triggered, this, &TfrmMain::mnuVersionClick);

    connect(sbtnStmClose, &QToolButton::clicked, this, [this] { ClosePanel(actViewStm); });
    connect(sbtnPrmClose, &QToolButton::clicked, this, [this] { ClosePanel(actViewExec); });
    connect(sbtnSdlClose, &QToolButton::clicked, this, [this] { ClosePanel(actViewSdl); });
    for (auto [button, menu] :
         {std::pair{sbtnStimulus, stimulusList->Menu()}, std::pair{sbtnParameter, parameterPanel->Menu()},
          std::pair{sbtnSchedule, scheduleEditor->AllMenu()}}) {
        connect(button, &QToolButton::clicked, this,
                [button = button, menu = menu] { menu->popup(button->mapToGlobal(QPoint(0, 0))); });
    }
    for (QWidget* title : {pnlStmTitle, pnlPrmTitle, pnlSdlTitle})
        title->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &TfrmMain::FocusChanged);

    // The edit popup works on the window's focused edit box.
    const auto onEdit = [this](auto line, auto memo) {
        return [this, line, memo] {
            QWidget* focus = focusWidget();
            if (auto* edit = qobject_cast<QLineEdit*>(focus))
                (edit->*line)();
            else if (auto* text = qobject_cast<QPlainTextEdit*>(focus))
                (text->*memo)();
        };
    };
    const auto popItem = [this](const char* name) {
        return popEdtMenu->findChild<QAction*>(QString::fromLatin1(name));
    };
    connect(popItem("popEdtUndo"), &QAction::triggered, this,
            onEdit(&QLineEdit::undo, &QPlainTextEdit::undo));
    connect(popItem("popEdtCut"), &QAction::triggered, this, onEdit(&QLineEdit::cut, &QPlainTextEdit::cut));
    connect(popItem("popEdtCopy"), &QAction::triggered, this,
            onEdit(&QLineEdit::copy, &QPlainTextEdit::copy));
    connect(popItem("popEdtPaste"), &QAction::triggered, this,
            onEdit(&QLineEdit::paste, &QPlainTextEdit::paste));
    QList<QWidget*> edits = parameterPanel->EditBoxes();
    edits << questionnaire->CountBox() << stimulusList->CountControls().front()
          << scheduleEditor->EditBoxes();
    for (QWidget* edit : edits) {
        if (!edit)
            continue;
        edit->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(edit, &QWidget::customContextMenuRequested, this, [this, edit](const QPoint& at) {
            edit->setFocus();
            popEdtMenu->popup(edit->mapToGlobal(at));
        });
    }
}

void TfrmMain::UpdatePanelCommands() {
    actViewStm->setChecked(showStimulusPanel);
    actViewExec->setChecked(showParameterPanel);
    actViewSdl->setChecked(showSchedulePanel);
    actViewTlb->setChecked(toolBarShown);
    actViewStmNum->setChecked(stimulusCountShown);
    actViewSdlPrm->setChecked(scheduleCountsShown);
}

bool TfrmMain::SetPanelLayout(int code) {
    if (code < 0 || code > 3)
        return false;
    if (code == 3) {
        if (!showSchedulePanel) {
            ShowMessage("IDS_323", UiServices::Kind::Warning);
            UpdatePanelCommands();
            return false;
        }
        showStimulusPanel = showParameterPanel = false;
        pnlLeft->hide();
        UpdatePanelCommands();
        return true;
    }
    showStimulusPanel = code != 2;
    showParameterPanel = code != 1;
    pnlLeft->show();
    pnlStimulus->setVisible(showStimulusPanel);
    pnlParameter->setVisible(showParameterPanel);
    UpdatePanelCommands();
    return true;
}

// A left panel is shown when its setting says so; the left side is hidden with both.
void TfrmMain::actViewStmExecute() {
    const bool stimulus = showStimulusPanel;
    const bool parameter = showParameterPanel;
    SetPanelLayout(stimulus ? (parameter ? 2 : 3) : (parameter ? 0 : 1));
}

void TfrmMain::actViewExecExecute() {
    const bool stimulus = showStimulusPanel;
    const bool parameter = showParameterPanel;
    SetPanelLayout(parameter ? (stimulus ? 1 : 3) : (stimulus ? 0 : 2));
}

// The splitters keep a hidden panel's size and give it back as it is shown again.
void TfrmMain::actViewSdlExecute() {
    if (showSchedulePanel) {
        if (!showStimulusPanel && !showParameterPanel) {
            ShowMessage("IDS_323", UiServices::Kind::Warning);
            UpdatePanelCommands();
            return;
        }
        showSchedulePanel = false;
        pnlSchedule->hide();
    } else {
        showSchedulePanel = true;
        pnlSchedule->show();
    }
    UpdatePanelCommands();
}

void TfrmMain::ClosePanel(QAction* view) {
    UpdatePanelCommands();
    view->trigger();
}

void TfrmMain::mnuViewLanguageUpdate() {
    // The open test-run and result windows keep the language they were made in.
    mnuViewLanguage->setEnabled(TestRunWindow() == nullptr && !results->IsShown());
}

void TfrmMain::mnuVersionClick() {
    frmVersion->exec();
}

void TfrmMain::RememberFocus(const QWidget* title, QWidget* control) {
    // The first control to leave is kept until the title gives the keyboard back to it.
    if (!focusToRestore.value(title))
        focusToRestore.insert(title, control);
}

bool TfrmMain::RestoreFocus(QWidget* title) {
    // A remembered control that has gone since is forgotten (the pointer guards it).
    QPointer<QWidget> control = focusToRestore.take(title);
    if (!control)
        return false;
    control->setFocus();
    return true;
}

void TfrmMain::FocusChanged(QWidget* old, QWidget* now) {
    if (now && now->window() == this && !qobject_cast<QMenuBar*>(now))
        activeControl = now;
    if (old == stimulusList->Grid())
        RememberFocus(pnlStmTitle, old);
    else if (scheduleEditor->RemembersFocus(old))
        RememberFocus(pnlSdlTitle, old);
    else if (old && Within(old, pnlParameter))
        RememberFocus(pnlPrmTitle, old);
    PaintTitle(pnlStmTitle, Within(now, pnlStimulus));
    PaintTitle(pnlPrmTitle, Within(now, pnlParameter));
    PaintTitle(pnlSdlTitle, Within(now, pnlSchedule));
    // The editors' commands follow the control that has the keyboard.
    UpdateLeftPanelCommands();
    EditorStateChanged();
}

void TfrmMain::FormCanResize(int newWidth) {
    if (!isMaximized() || (!showStimulusPanel && !showParameterPanel) || newWidth >= pnlLeft->width())
        return;
    // The splitter has its new width once the layouts have passed the resize on.
    const int left = std::max(0, newWidth - sptHor->handleWidth() - 4);
    QMetaObject::invokeMethod(
        this, [this, left] { SetFirstPanelSize(sptHor, left); }, Qt::QueuedConnection);
}

void TfrmMain::pnlLeftCanResize(int newHeight) {
    if (!isMaximized() || !showStimulusPanel || newHeight >= pnlStimulus->height())
        return;
    const int stimulus = std::max(0, newHeight - sptVer->handleWidth() - 4);
    QMetaObject::invokeMethod(
        this, [this, stimulus] { SetFirstPanelSize(sptVer, stimulus); }, Qt::QueuedConnection);
}

Qt::Alignment TfrmMain::AllGridsGetAlignment(const StringGrid* grid, int col, int row) {
    if (col < grid->FixedCols() || row < grid->FixedRows())
        return Qt::AlignCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;
}

void TfrmMain::HoldPanels(bool held, PanelHold reach) {
    for (QToolButton* button : {sbtnStimulus, sbtnStmClose, sbtnSchedule, sbtnSdlClose})
        button->setEnabled(!held);
    stimulusList->SetCountEnabled(!held);
    scheduleEditor->SetLocked(held);
    if (reach == PanelHold::StimulusAndSchedule)
        return;
    for (QToolButton* button : {sbtnParameter, sbtnPrmClose})
        button->setEnabled(!held);
    if (reach == PanelHold::All)
        parameterPanel->SetEditorsEnabled(!held);
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) {
        const bool shown = event->type() == QEvent::ShowToParent;
        const QString name = watched->objectName();
        bool* bar = name == QLatin1String("tlbToolBar")     ? &toolBarShown
                    : name == QLatin1String("pnlStmNumber") ? &stimulusCountShown
                    : name == QLatin1String("pnlSdlPrm")    ? &scheduleCountsShown
                                                            : nullptr;
        if (bar) {
            *bar = shown;
            UpdatePanelCommands();
        }
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == pnlStmTitle) {
            if (!RestoreFocus(pnlStmTitle))
                stimulusList->Grid()->setFocus();
        } else if (watched == pnlSdlTitle) {
            if (!RestoreFocus(pnlSdlTitle))
                scheduleEditor->Grid()->setFocus();
        } else if (watched == pnlPrmTitle) {
            parameterPanel->Pages()->setFocus();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
