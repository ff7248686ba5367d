// In-place editing of the parameter panel's grids (training captions, SD word pairs,
// paired-comparison and category captions): a typed key or a double click opens one edit,
// and the count editors wait while it is open.
#include "ParameterPanel.h"

#include "CountEditing.h"
#include "CountEditor.h"
#include "EditorShared.h"
#include "ParameterPanelParts.h"
#include "StringGrid.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <functional>
#include <memory>
#include <vector>

namespace {

bool IsDataCell(const StringGrid* grid, int col, int row) {
    return col >= grid->FixedCols() && row >= grid->FixedRows() && col < grid->ColCount() &&
           row < grid->RowCount() && grid->rowHeight(row) > 0;
}

// Enter on a grid neither opens an editor nor reaches the grid.
class EnterStops : public QObject {
public:
    EnterStops(QObject* owner, StringGrid* grid) : QObject(owner), m_grid(grid) {
        grid->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || m_grid->IsEditorOpen())
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        return key == Qt::Key_Return || key == Qt::Key_Enter;
    }

private:
    StringGrid* m_grid;
};

} // namespace

// A data cell is edited in place while the window is idle: a double click, or a key that
// types (or F2) on the current cell, opens its editor.
void ParameterPanel::ConnectParameterGrid(StringGrid* grid) {
    grid->SetEditing(true);
    grid->canEditCell = [this, grid](int col, int row) {
        return IsDataCell(grid, col, row) && context.EditorIdle();
    };
    new EnterStops(this, grid);
    // A parameter-grid edit holds the count editors off: a resize under an open editor
    // would commit into a row that is gone.
    grid->editStart = [this](int, int, StringGrid::EditStart&) {
        gridEditing = true;
        UpdateEditors();
        return true;
    };
    grid->editEnd = [this, grid](int, int row, bool committed) {
        gridEditing = false;
        UpdateEditors();
        if (committed)
            context.SetModified(true);
        if (row >= grid->FixedRows() && row < grid->RowCount())
            FitParameterRow(grid, row);
    };
}

// The count editors: an arrow click or a typed count with Enter resizes the grid that
// shows the list at once.
void ParameterPanel::ConnectCounts() {
    const auto parameterGrid = [this](UpDown* upDown, CountEdit* edit, StringGrid* grid) {
        return CountMember{upDown, edit,
                           [this, upDown, grid](int position, int value) {
                               ResizeParameterGrid(grid, position, value);
                               upDown->SetPosition(value);
                           },
                           [this, upDown, grid](int before, bool) {
                               ResizeParameterGrid(grid, before, upDown->Position());
                           }};
    };
    const CountMember members[] = {
        parameterGrid(updTrnBtnNum, edtTrnBtnNum, asgdTrnBtn),
        {updSdmScale, edtSdmScale, [this](int, int value) { updSdmScale->SetPosition(value); },
         [this](int, bool up) {
             bool ok = false;
             const int typed = edtSdmScale->text().toInt(&ok);
             updSdmScale->SetPosition(ok ? typed : (up ? updSdmScale->Max() : updSdmScale->Min()));
         },
         true},
        parameterGrid(updSdmExpressNum, edtSdmExpressNum, asgdSdmExpress),
        parameterGrid(updCatCategoryNum, edtCatCategoryNum, asgdCatCategory),
    };
    for (const CountMember& m : members) {
        GuardCountEditor(m.upDown, m.edit);
        ConnectCountMember(context.Window(), m);
    }
}

void ParameterPanel::ConnectControls() {
    for (StringGrid* grid : Grids())
        ConnectParameterGrid(grid);
    ConnectCounts();
    // Choosing a page of a panel that is not the active one makes it active.
    connect(pgeParameter, &QTabWidget::tabBarClicked, this, [this] {
        const QWidget* focus = QApplication::focusWidget();
        if (focus == nullptr || !pgeParameter->parentWidget()->isAncestorOf(focus))
            pgeParameter->setFocus();
    });
    connect(memExplain, &QPlainTextEdit::textChanged, this, [this] { context.SetModified(true); });
    for (QRadioButton* r : {rdbPlayON, rdbPlayOFF, rdbJudgeON, rdbJudgeOFF, rdbCorrectON, rdbCorrectOFF,
                            rdbYellowON, rdbYellowOFF, rdbBtnHr, rdbBtnVr})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                context.SetModified(true);
        });
    connect(actPrjTrn, &QAction::triggered, this, [this] { actPrjTrnExecute(); });
    connect(actPrjSdm, &QAction::triggered, this, [this] { actPrjSdmExecute(); });
    connect(actPrjPar, &QAction::triggered, this, [this] { actPrjParExecute(); });
    connect(actPrjCat, &QAction::triggered, this, [this] { actPrjCatExecute(); });
    connect(actPrjMem, &QAction::triggered, this, [this] { actPrjMemExecute(); });
}
