// In-place editing of schedule cells: which keys open the editor, which characters it
// takes (typed, pasted or composed), and how the text is normalised when the edit ends.
#include "CountEditor.h"
#include "EditorShared.h"
#include "MainWindowTexts.h"
#include "ScheduleCellRules.h"
#include "ScheduleEditor.h"
#include "StringGrid.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QValidator>

namespace {

using schedulecell::Kind;

// Paste and input methods go through the same rule as typing.
class CellValidator : public QValidator {
public:
    CellValidator(Kind kind, QObject* parent) : QValidator(parent), m_kind(kind) {}
    State validate(QString& input, int&) const override {
        return schedulecell::AcceptsText(m_kind, input, DecimalSeparator()) ? Acceptable : Invalid;
    }

private:
    Kind m_kind;
};

} // namespace

void ScheduleEditor::SetCountEditorsEnabled(bool enabled) {
    for (QWidget* control : {static_cast<QWidget*>(c.updTrlNumber), static_cast<QWidget*>(c.edtTrlNumber),
                             static_cast<QWidget*>(c.updPrsNumber), static_cast<QWidget*>(c.edtPrsNumber)})
        control->setEnabled(enabled);
}

void ScheduleEditor::SetLocked(bool locked) {
    SetCountEditorsEnabled(!locked);
}

// The cell editor's hooks: the snapshot is taken as it opens, "Infinity" and "Pause" are
// edited as "i" and "p", characters that do not fit the column are dropped as they are
// typed (the validator holds paste and input methods to the same rule), the count editors
// wait while it is open, and the text is normalised as it is committed. Esc closes it with
// the cell as it was.
void ScheduleEditor::ConnectCellEditor() {
    StringGrid* grid = c.asgdSchedule;
    grid->editStart = [this](int col, int row, StringGrid::EditStart& start) {
        if (!context.EditorIdle())
            return false;
        StringGrid* grid = c.asgdSchedule;
        SaveUndo();
        const Kind kind = schedulecell::KindOf(grid->Cell(col, 0));
        start.text = schedulecell::EditText(grid->Cell(col, row));
        start.validator = new CellValidator(kind, nullptr);
        start.keyFilter = [kind](QLineEdit& editor, QKeyEvent& key) {
            const QString text = key.text();
            if (text.isEmpty() || !text.at(0).isPrint())
                return StringGrid::KeyAction::Pass; // Backspace, Enter, Esc and the cursor keys
            QString rest = editor.text();
            if (editor.hasSelectedText())
                rest.remove(editor.selectionStart(), editor.selectedText().size());
            for (QChar ch : text) {
                if (!schedulecell::AcceptsChar(kind, ch, rest, DecimalSeparator()))
                    return StringGrid::KeyAction::Drop;
                rest += ch;
            }
            return StringGrid::KeyAction::Pass;
        };
        SetCountEditorsEnabled(false);
        scheduleEditing = true;
        emit EditorStateChanged();
        return true;
    };
    grid->editValidate = [this](int col, int row, QString& text) {
        // A cell committed as it was shown keeps its value: a start below one second or a
        // repeat count of 0 read from a file is not changed by an Enter that changed nothing.
        const QString shown = c.asgdSchedule->Cell(col, row);
        const bool unchanged = !shown.isEmpty() && text == schedulecell::EditText(shown);
        const auto result = unchanged ? schedulecell::Result{shown} : CellValue(col, text);
        text = result.text;
        // An emptied cell is a change as much as a typed one.
        Modified(true);
        if (result.refused)
            MainWindowTexts::ShowMessage(context.Window(), "IDS_259", UiServices::Kind::Warning);
        return true;
    };
    grid->editEnd = [this](int, int, bool) {
        scheduleEditing = false;
        SetCountEditorsEnabled(true);
        emit EditorStateChanged();
    };
}

schedulecell::Result ScheduleEditor::CellValue(int col, const QString& text) const {
    const StringGrid* grid = c.asgdSchedule;
    return schedulecell::Normalise(grid->Cell(col, 0), text, col == grid->FixedCols() + 1,
                                   DecimalSeparator());
}

// The grid edits in place while the window is idle: on the current cell a digit, the
// decimal separator, Enter, I in a repeat column or P in a time column opens the editor
// (the character typed into it, the Enter only opening it). A double click on a data cell
// opens it as well, for a user with full rights while the window waits for no reply.
void ScheduleEditor::ConnectEditing() {
    ConnectCellEditor();
    StringGrid* grid = c.asgdSchedule;
    grid->SetEditing(true);
    grid->setEditTriggers(grid->editTriggers() & ~QAbstractItemView::DoubleClicked);
    connect(grid, &StringGrid::cellDoubleClicked, this, [this](int col, int row) {
        StringGrid* grid = c.asgdSchedule;
        if (host.DoubleClickEdits() && !grid->IsEditorOpen())
            grid->edit(grid->model()->index(row, col));
    });
    grid->canEditCell = [this](int col, int row) {
        const StringGrid* grid = c.asgdSchedule;
        return col >= grid->FixedCols() && row >= grid->FixedRows() && context.EditorIdle();
    };
    grid->opensEditor = [this](int col, int, const QKeyEvent& key) {
        if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter)
            return true;
        const QString text = key.text();
        const Kind kind = schedulecell::KindOf(c.asgdSchedule->Cell(col, 0));
        const QChar ch = text.size() == 1 ? text.at(0) : QChar();
        return (ch.isDigit() && ch.unicode() < 128) || ch == DecimalSeparator() ||
               (kind == Kind::Repeat && ch.toLower() == QLatin1Char('i')) ||
               (kind == Kind::Time && ch.toLower() == QLatin1Char('p'));
    };
}
