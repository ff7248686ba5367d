// In-place editing of schedule cells: which keys open the editor, which characters it
// takes (typed, pasted or composed), and how the text is normalised when the edit ends.
#include "ControlFilter.h"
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
        if (!host.WindowIdle())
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
        host.EditorStateChanged();
        return true;
    };
    grid->editValidate = [this](int col, int, QString& text) {
        StringGrid* grid = c.asgdSchedule;
        const auto result = schedulecell::Normalise(grid->Cell(col, 0), text, col == grid->FixedCols() + 1,
                                                    DecimalSeparator());
        text = result.text;
        // An emptied cell is a change as much as a typed one.
        Modified(true);
        if (result.refused)
            MainWindowTexts::ShowMessage(host.Window(), "IDS_259", UiServices::Kind::Warning);
        return true;
    };
    grid->editEnd = [this](int, int, bool) {
        scheduleEditing = false;
        c.asgdSchedule->SetEditing(false);
        SetCountEditorsEnabled(true);
        host.EditorStateChanged();
    };
}

// Keys that open the editor on the current cell: digits, the decimal separator, Enter, I
// in a repeat column and P in a time column.
class ScheduleEditor::GridKeys : public ControlFilter {
public:
    explicit GridKeys(ScheduleEditor& e) : ControlFilter(e.c.asgdSchedule), m_e(e) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        StringGrid* grid = m_e.c.asgdSchedule;
        if (event->type() == QEvent::KeyRelease) {
            // The editing option lasts no longer than the key that opened an editor.
            if (!m_e.scheduleEditing)
                grid->SetEditing(false);
            return false;
        }
        if (event->type() != QEvent::KeyPress || m_e.scheduleEditing || !m_e.host.WindowIdle())
            return false;
        const int col = grid->Col();
        const int row = grid->Row();
        if (col < grid->FixedCols() || row < grid->FixedRows())
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            grid->SetEditing(true);
            grid->edit(grid->model()->index(row, col));
            return true; // the Enter that opened the editor goes no further
        }
        const QString text = key->text();
        const Kind kind = schedulecell::KindOf(grid->Cell(col, 0));
        const QChar ch = text.size() == 1 ? text.at(0) : QChar();
        const bool opens = (ch.isDigit() && ch.unicode() < 128) || ch == DecimalSeparator() ||
                           (kind == Kind::Repeat && ch.toLower() == QLatin1Char('i')) ||
                           (kind == Kind::Time && ch.toLower() == QLatin1Char('p'));
        if (opens)
            grid->SetEditing(true); // the grid opens its editor with this key typed into it
        return false;
    }

private:
    ScheduleEditor& m_e;
};

void ScheduleEditor::ConnectEditing() {
    ConnectCellEditor();
    new GridKeys(*this);
    // A double click on a data cell opens the editor as well (TfrmMain::AllGridsDblClickCell).
}
